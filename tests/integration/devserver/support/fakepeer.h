#pragma once

#include "chatpeer.h"

#include <QList>
#include <QString>

// A chat connection that records what the server calls on it.
class FakePeer : public devserver::ChatPeer {
public:
    struct Call {
        QString method;
        rtmp::AmfValueList args;
    };

    explicit FakePeer(QString name = QStringLiteral("fake"))
        : m_name(std::move(name)) {}

    void invoke(const QString &method, const rtmp::AmfValueList &args) override {
        calls.append({method, args});
    }
    void drop() override { ++drops; }
    QString address() const override { return m_name; }
    QString origin() const override { return originAddress; }

    // Calls of that method, oldest first.
    QList<Call> of(const QString &method) const {
        QList<Call> out;
        for (const Call &c : calls) {
            if (c.method == method)
                out.append(c);
        }
        return out;
    }
    QStringList methods() const {
        QStringList out;
        for (const Call &c : calls)
            out.append(c.method);
        return out;
    }

    QList<Call> calls;
    int drops = 0;
    QString originAddress; // empty: a peer inside the server

private:
    QString m_name;
};
