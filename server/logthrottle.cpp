#include "logthrottle.h"

#include "clock.h"

#include <QMutexLocker>

#include <cstdio>
#include <memory>

namespace devserver {

LogThrottle::LogThrottle(Clock *clock)
    : m_clock(clock) {}

QString LogThrottle::shapeOf(const QString &category, const QString &message) {
    QString shape = category + QLatin1Char(':');
    shape.reserve(shape.size() + message.size());
    bool inNumber = false;
    for (const QChar c : message) {
        if (c.isDigit()) {
            if (!inNumber)
                shape += QLatin1Char('#');
            inNumber = true;
            continue;
        }
        inNumber = false;
        shape += c;
    }
    return shape;
}

void LogThrottle::roll(qint64 second, QStringList *out) {
    if (second == m_second)
        return;
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it) {
        const int held = it.value() - perSecond;
        if (held > 0)
            out->append(QStringLiteral("%1 more lines like \"%2\" in the last second")
                            .arg(held)
                            .arg(m_example.value(it.key())));
    }
    if (m_heldAll > 0)
        out->append(QStringLiteral("%1 more lines held back in the last second").arg(m_heldAll));
    m_seen.clear();
    m_example.clear();
    m_second = second;
    m_written = 0;
    m_heldAll = 0;
}

QStringList LogThrottle::take(const QString &category, const QString &message) {
    QMutexLocker lock(&m_mutex);
    QStringList out;
    roll(m_clock->nowMs() / 1000, &out);
    const QString shape = shapeOf(category, message);
    int &count = m_seen[shape];
    ++count;
    if (count > perSecond) {
        if (count == perSecond + 1)
            m_example.insert(shape, message.left(120));
        return out;
    }
    if (m_written >= allPerSecond) {
        ++m_heldAll;
        return out;
    }
    ++m_written;
    out.append(message);
    return out;
}

namespace {

std::unique_ptr<LogThrottle> s_throttle;

void throttledHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    const QString category = QString::fromLatin1(context.category ? context.category : "default");
    const QStringList lines = s_throttle->take(category, message);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Summaries are plain information, whatever the line that brought them out.
        const bool own = i == lines.size() - 1 && lines.at(i) == message;
        const QString text = qFormatLogMessage(own ? type : QtInfoMsg, context, lines.at(i));
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    std::fflush(stderr);
}

} // namespace

void installLogThrottle(Clock *clock) {
    s_throttle = std::make_unique<LogThrottle>(clock);
    qInstallMessageHandler(throttledHandler);
}

} // namespace devserver
