#pragma once

#include "amfvalue.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The messages the AMF benchmark encodes and decodes, as a chat client meets them.
struct AmfWorkload {
    QString name;
    // A command body is a sequence of values; a shared-object change is a sequence of
    // (slot name, value) pairs, names as bare AMF0 UTF-8 texts.
    bool named = false;
    rtmp::AmfValueList values;
    std::vector<rtmp::AmfText> names; // when named, one per value
    QByteArray bytes;                 // the AMF0 encoding
    // Decoding counts the conversion of every string to text (UTF-8 to QString's UTF-16) too,
    // on both sides: what the client pays for a long line before it can show it.
    bool convert = false;
};

// connect: the command object and nine string arguments; users: a shared-object change of 400
// slots, each [id, nick, status, age]; line: a public chat line as everyone in the room gets it;
// html: a call carrying a 96 kB HTML line (a long string), decoded and converted to text.
const std::vector<AmfWorkload> &amfWorkloads();
