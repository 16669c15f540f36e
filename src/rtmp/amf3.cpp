#include "amf3.h"

namespace rtmp {

struct Amf3Decoder::Private {
    QString error = QStringLiteral("not implemented");
};

Amf3Decoder::Amf3Decoder(const QByteArray &, const AmfLimits &) : d(new Private) {}
Amf3Decoder::Amf3Decoder(const QByteArray &, qsizetype, qsizetype, const AmfLimits &)
    : d(new Private)
{
}
Amf3Decoder::Amf3Decoder(QByteArrayView, const AmfLimits &) : d(new Private) {}
Amf3Decoder::~Amf3Decoder() = default;
std::optional<AmfValue> Amf3Decoder::read() { return std::nullopt; }
std::optional<AmfValueList> Amf3Decoder::readAll() { return std::nullopt; }
bool Amf3Decoder::atEnd() const { return true; }
qsizetype Amf3Decoder::position() const { return 0; }
qsizetype Amf3Decoder::remaining() const { return 0; }
bool Amf3Decoder::hasError() const { return true; }
QString Amf3Decoder::errorString() const { return d->error; }
std::optional<AmfValue> Amf3Decoder::decode(const QByteArray &, QString *, const AmfLimits &)
{
    return std::nullopt;
}

struct Amf3Encoder::Private {
    QByteArray out;
};
Amf3Encoder::Amf3Encoder() : d(new Private) {}
Amf3Encoder::~Amf3Encoder() = default;
void Amf3Encoder::write(const AmfValue &) {}
qsizetype Amf3Encoder::size() const { return d->out.size(); }
QByteArray Amf3Encoder::data() const { return d->out; }
QByteArray Amf3Encoder::take() { return std::exchange(d->out, {}); }
QByteArray Amf3Encoder::encode(const AmfValue &) { return {}; }

} // namespace rtmp
