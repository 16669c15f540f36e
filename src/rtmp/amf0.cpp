#include "amf0.h"

namespace rtmp {

struct Amf0Decoder::Private {
    QString error = QStringLiteral("not implemented");
};

Amf0Decoder::Amf0Decoder(const QByteArray &, const AmfLimits &) : d(new Private) {}
Amf0Decoder::Amf0Decoder(const QByteArray &, qsizetype, qsizetype, const AmfLimits &)
    : d(new Private)
{
}
Amf0Decoder::Amf0Decoder(QByteArrayView, const AmfLimits &) : d(new Private) {}
Amf0Decoder::~Amf0Decoder() = default;
std::optional<AmfValue> Amf0Decoder::read() { return std::nullopt; }
std::optional<AmfValueList> Amf0Decoder::readAll() { return std::nullopt; }
std::optional<AmfText> Amf0Decoder::readUtf8() { return std::nullopt; }
bool Amf0Decoder::atEnd() const { return true; }
qsizetype Amf0Decoder::position() const { return 0; }
qsizetype Amf0Decoder::remaining() const { return 0; }
bool Amf0Decoder::hasError() const { return true; }
QString Amf0Decoder::errorString() const { return d->error; }
std::optional<AmfValue> Amf0Decoder::decode(const QByteArray &, QString *, const AmfLimits &)
{
    return std::nullopt;
}
std::optional<AmfValueList> Amf0Decoder::decodeAll(const QByteArray &, QString *,
                                                   const AmfLimits &)
{
    return std::nullopt;
}

Amf0Encoder::Amf0Encoder() = default;
Amf0Encoder::~Amf0Encoder() = default;
void Amf0Encoder::write(const AmfValue &) {}
void Amf0Encoder::writeAll(const AmfValueList &) {}
void Amf0Encoder::writeUtf8(const AmfText &) {}
qsizetype Amf0Encoder::size() const { return m_size; }
QByteArray Amf0Encoder::data() const { return m_buffer.first(m_size); }
QByteArray Amf0Encoder::take() { return {}; }
QByteArray Amf0Encoder::encode(const AmfValue &) { return {}; }
QByteArray Amf0Encoder::encodeAll(const AmfValueList &) { return {}; }

} // namespace rtmp
