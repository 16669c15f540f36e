#include "jpegcheck.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace devserver {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    bool warned = false;
};

[[noreturn]] void onError(j_common_ptr info) {
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are how the decoder says it made data up (a picture cut short, a broken scan):
// the first one ends the check.
void onMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    if (!errors->warned) {
        errors->warned = true;
        (*info->err->format_message)(info, errors->message);
    }
}

bool standalone(quint8 marker) {
    return marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

} // namespace

int JpegCheck::countScans(const QByteArray &bytes) {
    const auto *data = reinterpret_cast<const quint8 *>(bytes.constData());
    const qsizetype size = bytes.size();
    int scans = 0;
    qsizetype pos = 0;
    while (pos + 1 < size) {
        if (data[pos] != 0xFF)
            return -1;
        quint8 marker = data[pos + 1];
        pos += 2;
        while (marker == 0xFF && pos < size) // fill bytes
            marker = data[pos++];
        if (marker == 0xD9)
            return scans;
        if (standalone(marker))
            continue;
        if (pos + 2 > size)
            return -1;
        const qsizetype length = (qsizetype(data[pos]) << 8) | data[pos + 1];
        if (length < 2 || pos + length > size)
            return -1;
        pos += length;
        if (marker != 0xDA)
            continue;
        ++scans;
        // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a
        // restart.
        while (pos + 1 < size) {
            if (data[pos] == 0xFF && data[pos + 1] != 0x00 &&
                !(data[pos + 1] >= 0xD0 && data[pos + 1] <= 0xD7) && data[pos + 1] != 0xFF)
                break;
            ++pos;
        }
    }
    return -1;
}

QString JpegCheck::problem(const QByteArray &bytes) const {
    if (!bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("not a JPEG");
    // The decoder makes up the rest of a picture cut short; its end marker cannot be made up.
    if (!bytes.endsWith("\xFF\xD9"))
        return QStringLiteral("the JPEG has no end");
    const int scans = countScans(bytes);
    if (scans < 0)
        return QStringLiteral("the JPEG's markers are broken");
    if (scans == 0)
        return QStringLiteral("the JPEG has no picture data");
    if (scans > maxScans)
        return QStringLiteral("the JPEG has %1 scans, more than %2").arg(scans).arg(maxScans);

    jpeg_decompress_struct info = {};
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    std::vector<JSAMPLE> row;
    // Nothing with a destructor lives across the jump below but `row`, made before it.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return QStringLiteral("the JPEG does not decode: %1")
            .arg(QString::fromLatin1(errors.message));
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = 256L * 1024 * 1024;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return QStringLiteral("not a JPEG picture");
    }
    const JDIMENSION width = info.image_width;
    const JDIMENSION height = info.image_height;
    if (width == 0 || height == 0) {
        jpeg_destroy_decompress(&info);
        return QStringLiteral("not a JPEG picture");
    }
    if (width > JDIMENSION(maxSide) || height > JDIMENSION(maxSide)) {
        jpeg_destroy_decompress(&info);
        return QStringLiteral("picture of %1x%2 is too large").arg(width).arg(height);
    }
    // An eighth of the size: every coefficient is still read and checked, the pixels are cheap.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    row.resize(size_t(info.output_width) * size_t(info.output_components));
    JSAMPROW rows[1] = {row.data()};
    while (info.output_scanline < info.output_height && !errors.warned) {
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
    }
    const bool whole = info.output_scanline == info.output_height;
    if (whole && !errors.warned)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (errors.warned)
        return QStringLiteral("the JPEG is not whole: %1").arg(QString::fromLatin1(errors.message));
    if (!whole)
        return QStringLiteral("the JPEG decodes fewer rows than its %1").arg(height);
    return {};
}

} // namespace devserver
