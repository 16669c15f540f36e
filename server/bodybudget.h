#pragma once

#include <QtGlobal>

namespace devserver {

// The bytes that the request bodies of one service may hold at once, across all its
// connections: a body is taken from it before its first byte is stored and given back when the
// request is answered or its connection goes.
class BodyBudget {
public:
    explicit BodyBudget(qint64 totalBytes)
        : m_total(totalBytes) {}

    bool take(qint64 bytes) {
        if (bytes < 0 || bytes > m_total - m_used)
            return false;
        m_used += bytes;
        return true;
    }
    void give(qint64 bytes) { m_used = qMax<qint64>(0, m_used - bytes); }

    qint64 used() const { return m_used; }
    qint64 total() const { return m_total; }
    void setTotal(qint64 bytes) { m_total = bytes; }

private:
    qint64 m_total;
    qint64 m_used = 0;
};

} // namespace devserver
