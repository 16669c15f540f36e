/*
 * Keeps handlers by method name and dispatches calls to them. invoke() finds the entry, checks the
 * arguments through matches() against the kinds stored by setHandler(), and only then wraps them
 * in a CallArgs for the handler.
 */
#include "callbacktarget.h"

#include "rtmplog.h"

namespace rtmp {

CallbackTarget::CallbackTarget(QObject *parent)
    : QObject(parent) {}

void CallbackTarget::setHandler(const QString &method, const Handler &handler) {
    // With no kinds, invoke() checks nothing and the handler must cope with missing arguments.
    setHandler(method, {}, handler);
}

void CallbackTarget::setHandler(const QString &method, const QList<ArgKind> &kinds,
                                const Handler &handler) {
    // An empty std::function is never stored, as calling one throws; it removes the method's entry
    // instead.
    if (handler)
        m_handlers.insert(method, Entry{kinds, handler});
    else
        m_handlers.remove(method);
}

void CallbackTarget::removeHandler(const QString &method) {
    m_handlers.remove(method);
}

void CallbackTarget::clear() {
    m_handlers.clear();
}

bool CallbackTarget::hasHandler(const QString &method) const {
    return m_handlers.contains(method);
}

QStringList CallbackTarget::methods() const {
    return m_handlers.keys();
}

bool CallbackTarget::matches(const AmfValue &value, ArgKind kind) {
    switch (kind) {
    case ArgKind::Any:
        return true;
    case ArgKind::Text:
        return value.isString();
    case ArgKind::TextArray:
        // Elements are not checked: an array of numbers passes too.
        return value.isStrictArray() || value.isEcmaArray();
    case ArgKind::Boolean:
        return value.isBool();
    case ArgKind::Number:
        return value.isNumber();
    }
    return false;
}

bool CallbackTarget::invoke(const QString &method, const QList<AmfValue> &arguments) {
    const auto it = m_handlers.constFind(method);
    if (it == m_handlers.constEnd()) {
        qCDebug(lcRtmp) << "no handler for server call" << method;
        return false;
    }
    const QList<ArgKind> &kinds = it->kinds;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        // The size test must come first, as it guards arguments[i]. Even Any needs its argument
        // present, while extra ones pass: two kinds accept three arguments.
        if (i >= arguments.size() || !matches(arguments[i], kinds[i])) {
            qCDebug(lcRtmp) << "server call" << method << "dropped: argument" << i
                            << (i < arguments.size() ? arguments[i].toDebugString()
                                                     : QStringLiteral("missing"));
            return false;
        }
    }
    // The handler may replace or remove itself; keep it alive for the call.
    const Handler handler = it->handler;
    // The handler may change m_handlers, so `it` and `kinds` must not be used after this call.
    handler(CallArgs(arguments));
    return true;
}

} // namespace rtmp
