#pragma once

#include <QByteArray>
#include <QString>

// `zorvel-rtmp amf0 decode|encode`: AMF0 bytes to JSON and back. A sequence of AMF0 values
// (a command body, say) is one JSON array with one element per value, so either form can be
// edited and turned back into the other.
namespace amf0command {

// Both return the output, or an empty array with *error set.
QByteArray decode(const QByteArray &amf0, bool hexInput, QString *error);
QByteArray encode(const QByteArray &json, bool hexOutput, QString *error);

} // namespace amf0command
