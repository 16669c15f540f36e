// Built twice: against Debian's shared librtmp, and (with LIBRTMP_PEER_FACTORY set and the AMF
// functions renamed) against its AMF code compiled with ours.
#include "amfpeer.h"

#include <librtmp/amf.h>

#include <QString>

#include <vector>

#ifndef LIBRTMP_PEER_FACTORY
#define LIBRTMP_PEER_FACTORY makeLibrtmpShared
#endif

namespace {

// Every string of the tree as text: what the client does with a line before showing it.
qsizetype convertStrings(const AMFObject &obj) {
    qsizetype chars = 0;
    for (int i = 0; i < obj.o_num; ++i) {
        const AMFObjectProperty &prop = obj.o_props[i];
        switch (prop.p_type) {
        case AMF_STRING:
        case AMF_LONG_STRING: {
            const QString text =
                QString::fromUtf8(prop.p_vu.p_aval.av_val, prop.p_vu.p_aval.av_len);
            chars += text.size();
            break;
        }
        case AMF_OBJECT:
        case AMF_ECMA_ARRAY:
        case AMF_STRICT_ARRAY:
            chars += convertStrings(prop.p_vu.p_object);
            break;
        default:
            break;
        }
    }
    return chars;
}

class LibrtmpAmf final : public AmfPeer {
public:
    LibrtmpAmf(const QByteArray &bytes, bool named)
        : m_input(bytes)
        , m_named(named) {
        // librtmp takes non-const pointers but does not write through them.
        AMF_Decode(&m_tree, m_input.data(), int(m_input.size()), named);
        m_output.resize(size_t(bytes.size()) * 2 + 1024);
    }
    ~LibrtmpAmf() override { AMF_Reset(&m_tree); }

    int decode() const override {
        AMFObject obj{};
        if (AMF_Decode(&obj, m_input.constData(), int(m_input.size()), m_named) < 0)
            return -1;
        const int count = obj.o_num;
        AMF_Reset(&obj);
        return count;
    }
    qsizetype decodeConverted() const override {
        AMFObject obj{};
        if (AMF_Decode(&obj, m_input.constData(), int(m_input.size()), m_named) < 0)
            return -1;
        const qsizetype chars = convertStrings(obj);
        AMF_Reset(&obj);
        return chars;
    }
    int encode() override {
        char *p = m_output.data();
        char *const end = p + m_output.size();
        for (int i = 0; i < m_tree.o_num && p; ++i)
            p = AMFProp_Encode(&m_tree.o_props[i], p, end);
        m_written = p ? int(p - m_output.data()) : -1;
        return m_written;
    }
    QByteArray encoded() const override {
        return m_written < 0 ? QByteArray() : QByteArray(m_output.data(), m_written);
    }

private:
    QByteArray m_input;
    bool m_named;
    AMFObject m_tree{};
    std::vector<char> m_output;
    int m_written = 0;
};

} // namespace

std::unique_ptr<AmfPeer> LIBRTMP_PEER_FACTORY(const QByteArray &bytes, bool named) {
    return std::make_unique<LibrtmpAmf>(bytes, named);
}
