#pragma once

#include "amfvalue.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace rtmp {

class NetConnection;
class RtmpSession;
class SharedObjectMessage;

// One entry of a sync event's change list.
struct SharedObjectChange {
    enum Code { Clear, Change, Delete };
    Code code = Change;
    QString name;
    AmfValue oldValue; // Change (when the slot existed) and Delete
};

struct SharedObjectSlot {
    QString name;
    AmfValue value;
};

// A remote shared object that the client only reads. connect() sends Use; the server's
// UseSuccess, Clear and Change events build the slot table, and every shared object message
// from the server ends in one sync(). The first sync (firstSync true) follows the server's
// answer to Use and therefore carries all slots when the server sends them with it, as
// servers do. Later Change, Remove and Clear events update the table and raise further syncs;
// Status events raise status(). close() sends Release.
class SharedObject : public QObject {
    Q_OBJECT
public:
    explicit SharedObject(const QString &name, bool persistent = false, QObject *parent = nullptr);
    ~SharedObject() override;

    QString name() const { return m_name; }
    bool persistent() const { return m_persistent; }

    // How often the client would send its own changes; it sends none, so this is kept only.
    void setUpdateRate(double rate) { m_updateRate = rate; }
    double updateRate() const { return m_updateRate; }

    // False (and nothing sent) when the connection is not connected.
    bool connect(NetConnection *connection);
    void close();
    bool isConnected() const { return m_used; }

    // Slots in the order they first arrived.
    QList<SharedObjectSlot> data() const;
    AmfValue value(const QString &slot) const;
    bool contains(const QString &slot) const { return m_index.contains(slot); }
    qsizetype size() const { return m_index.size(); }

signals:
    void sync(const QList<rtmp::SharedObjectChange> &changes, bool firstSync);
    void status(const QString &code, const QString &level);

private:
    void onMessage(const SharedObjectMessage &message);
    // Returns the old value (undefined for a new slot).
    AmfValue setSlot(const QString &slot, const AmfValue &value);
    AmfValue removeSlot(const QString &slot);
    void clearSlots();

    QString m_name;
    bool m_persistent;
    double m_updateRate = -1;
    QPointer<RtmpSession> m_session;
    bool m_used = false;
    bool m_synced = false;
    quint32 m_version = 0;
    // Slots in arrival order; removed ones leave a gap until the list is compacted, so a
    // large table updates in constant time per event.
    QList<SharedObjectSlot> m_slots;
    QList<bool> m_removed;
    QHash<QString, qsizetype> m_index;
};

} // namespace rtmp
