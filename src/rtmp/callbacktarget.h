#pragma once

#include "callargs.h"

#include <QHash>
#include <QObject>
#include <functional>

namespace rtmp {

// What a server may call on a NetConnection: a table from method name to handler. A handler
// may state the kinds of its leading arguments; a call that lacks one of them or brings
// another kind is dropped with a debug log, as is a call of an unknown method.
//
//   callbacks->setHandler("receive_room", {ArgKind::Text, ArgKind::Boolean},
//                         [this](const CallArgs &a) { receive_room(a.text(0), a.boolean(1)); });
class CallbackTarget : public QObject {
    Q_OBJECT
public:
    enum class ArgKind { Any, Text, TextArray, Boolean, Number };
    using Handler = std::function<void(const CallArgs &)>;

    explicit CallbackTarget(QObject *parent = nullptr);

    void setHandler(const QString &method, const Handler &handler);
    void setHandler(const QString &method, const QList<ArgKind> &kinds, const Handler &handler);
    void removeHandler(const QString &method);
    void clear();
    bool hasHandler(const QString &method) const;
    QStringList methods() const;

    // Runs the handler; false when the call was dropped (unknown method, wrong arguments).
    bool invoke(const QString &method, const QList<AmfValue> &arguments);

    static bool matches(const AmfValue &value, ArgKind kind);

private:
    struct Entry {
        QList<ArgKind> kinds;
        Handler handler;
    };
    QHash<QString, Entry> m_handlers;
};

} // namespace rtmp
