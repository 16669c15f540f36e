#include "librtmpamf.h"

#include <librtmp/amf.h>

#include <vector>

struct LibrtmpAmf::State {
    QByteArray input;
    bool named = false;
    AMFObject tree{};
    std::vector<char> output;
    int written = 0;
};

LibrtmpAmf::LibrtmpAmf(const QByteArray &bytes, bool named)
    : d(new State) {
    d->input = bytes;
    d->named = named;
    // librtmp takes non-const pointers but does not write through them.
    AMF_Decode(&d->tree, d->input.data(), int(d->input.size()), named);
    d->output.resize(size_t(bytes.size()) * 2 + 1024);
}

LibrtmpAmf::~LibrtmpAmf() {
    AMF_Reset(&d->tree);
}

int LibrtmpAmf::decode() const {
    AMFObject obj{};
    if (AMF_Decode(&obj, d->input.constData(), int(d->input.size()), d->named) < 0)
        return -1;
    const int count = obj.o_num;
    AMF_Reset(&obj);
    return count;
}

int LibrtmpAmf::encode() {
    char *p = d->output.data();
    char *const end = p + d->output.size();
    for (int i = 0; i < d->tree.o_num && p; ++i)
        p = AMFProp_Encode(&d->tree.o_props[i], p, end);
    d->written = p ? int(p - d->output.data()) : -1;
    return d->written;
}

QByteArray LibrtmpAmf::encoded() const {
    return d->written < 0 ? QByteArray() : QByteArray(d->output.data(), d->written);
}
