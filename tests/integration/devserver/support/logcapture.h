/*
 * Diverts Qt's process-wide message handler into a list for the lifetime of one object, then puts
 * the previous handler back. One capture at a time: the static pointer holds a single target.
 */
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Collects every log message of the process while it lives ("category: message"), and passes
// none on.
class LogCapture {
public:
    LogCapture() {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines;

    QStringList containing(const QString &text) const { return lines.filter(text); }

private:
    // Qt takes a plain function, so the message finds its object through the static pointer.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message) {
        if (s_current)
            s_current->lines.append(QString::fromLatin1(context.category) + QStringLiteral(": ") +
                                    message);
    }

    static inline LogCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};
