/*
 * Converts between a run of AMF0 values and one JSON array, with optional hex text on the AMF0
 * side. The error pointer is written only on failure and must not be null then.
 */
#include "amf0command.h"

#include "amf0.h"
#include "amfjson.h"

namespace amf0command {

QByteArray decode(const QByteArray &input, bool hexInput, QString *error) {
    QByteArray bytes = input;
    if (hexInput) {
        const QByteArray digits = input.simplified().replace(' ', QByteArray());
        bytes = QByteArray::fromHex(digits);
        // fromHex() skips characters that are not hex digits, so the bytes are turned back and
        // compared to catch them. "02 00 01 61" passes as 4 bytes.
        if (digits.size() % 2 || bytes.toHex() != digits.toLower()) {
            *error = QStringLiteral("the input is not hexadecimal");
            return {};
        }
    }
    QString decodeError;
    const auto values = rtmp::Amf0Decoder::decodeAll(bytes, &decodeError);
    if (!values) {
        *error = QStringLiteral("not AMF0: ") + decodeError;
        return {};
    }
    return rtmp::amfToJson(rtmp::AmfValue::strictArray(*values), rtmp::AmfJsonFormat::Indented) +
           '\n';
}

QByteArray encode(const QByteArray &json, bool hexOutput, QString *error) {
    QString parseError;
    const auto value = rtmp::amfFromJson(json, &parseError);
    if (!value) {
        *error = QStringLiteral("not JSON: ") + parseError;
        return {};
    }
    if (!value->isStrictArray()) {
        *error = QStringLiteral("expected a JSON array of values, one per AMF0 value");
        return {};
    }
    const QByteArray bytes = rtmp::Amf0Encoder::encodeAll(value->items());
    // Raw output gets no newline, which would be one more byte of AMF0 data; decode() strips the
    // spaces and newline of the hex form.
    return hexOutput ? bytes.toHex(' ') + '\n' : bytes;
}

} // namespace amf0command
