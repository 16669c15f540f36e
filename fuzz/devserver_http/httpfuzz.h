#pragma once

// What both HTTP targets check of a connection's worth of bytes.
#include "httpexchange.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace httpfuzz {

inline void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The limits the services run with, a little smaller so that inputs reach them.
inline devserver::HttpLimits limits() {
    devserver::HttpLimits l;
    l.maxHeaderBytes = 4096;
    l.maxHeaderLines = 32;
    l.maxBodyBytes = 64 * 1024;
    return l;
}

// Every answer is a status line and headers that end, with the body it announces.
inline int countAnswers(const QByteArray &out) {
    int answers = 0;
    qsizetype at = 0;
    while (at < out.size()) {
        check(out.sliced(at).startsWith("HTTP/1.1 "), "an answer that is no status line");
        check(out.size() - at >= 12, "a status line cut short");
        const QByteArray status = out.mid(at + 9, 3);
        bool ok = false;
        const int code = status.toInt(&ok);
        check(ok && code >= 100 && code <= 599, "a status that is no number");
        const qsizetype end = out.indexOf("\r\n\r\n", at);
        check(end > at, "headers without their end");
        const QByteArray head = out.mid(at, end - at).toLower();
        qsizetype length = 0;
        const qsizetype field = head.indexOf("\r\ncontent-length: ");
        if (field >= 0)
            length = head.mid(field + 18, head.indexOf('\r', field + 2) - field - 18).toLongLong();
        check(code == 100 || field >= 0, "an answer without its length");
        check(end + 4 + length <= out.size(), "a body shorter than announced");
        at = end + 4 + length;
        if (code != 100)
            ++answers;
    }
    return answers;
}

// The bytes as one connection, whole and then in pieces the input's first byte chooses, each
// time on a World of its own (the handlers keep state: a ban, a stored photo): the exchange must
// write the same either way, answers that parse, no more than it was asked.
template <typename World> void serve(const uint8_t *data, size_t size) {
    if (size < 1)
        return;
    const QByteArrayView input(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    QByteArray whole;
    {
        World world;
        whole = devserver::HttpExchange::serve(input, world.handler(), limits());
    }
    World world;
    devserver::HttpExchange exchange(world.handler(), limits(), nullptr);
    QByteArray pieces;
    const qsizetype step = 1 + data[0] % 61;
    for (qsizetype at = 0; at < input.size(); at += step)
        pieces += exchange.receive(input.sliced(at, qMin(step, input.size() - at)));
    pieces += exchange.timeOut();
    check(whole == pieces, "the answer depends on how the bytes came");
    const int answers = countAnswers(whole);
    check(answers == exchange.answered(), "answers miscounted");
    check(answers <= input.count("\n") + 1, "more answers than lines");
}

} // namespace httpfuzz
