#pragma once

#include "amfvalue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace rtmp {

// JSON form of AMF values, for debugging tools. It keeps AMF0's distinctions, so that JSON read
// back encodes to the same AMF0 bytes (references aside: they are written out in full).
//
//   AMF                      JSON
//   number                   number; NaN and infinities as {"$number":"NaN"},
//                            {"$number":"Infinity"}, {"$number":"-Infinity"}
//   boolean                  true / false
//   string, long string      string (the encoder picks the long form past 65535 bytes)
//   null                     null
//   undefined                {"$undefined":true}
//   unsupported              {"$unsupported":true}
//   strict array             array
//   object                   object, members in property order (duplicates kept); an object
//                            whose first property name starts with "$" is written
//                            {"$object":{...}}
//   ECMA array               {"$ecma":{...}}, plus "count":n when the announced count is not
//                            the number of properties
//   typed object             {"$typed":"Class","props":{...}}
//   date                     {"$date":ms}, plus "tz":minutes when the timezone is not 0
//   XML document             {"$xml":"<text/>"}
//   byte array (AMF3)        {"$bytes":"base64"}
//
// Reading JSON: a JSON object whose first member name starts with "$" is one of the tagged forms
// above (an unknown tag is an error); any other JSON object is an AMF0 object. Inside "$ecma",
// "$object" and "props" the member names are taken as they are. Numbers are read as doubles
// (beyond the double range: infinity). Text must be well-formed UTF-8 (AMF strings that are not
// are written with U+FFFD for the bad bytes). Nesting is bounded (depth 200).
enum class AmfJsonFormat { Compact, Indented };

QByteArray amfToJson(const AmfValue &value, AmfJsonFormat format = AmfJsonFormat::Indented);
std::optional<AmfValue> amfFromJson(QByteArrayView json, QString *error = nullptr);

} // namespace rtmp
