#pragma once

#include "permissions.h"

#include <QHash>
#include <QList>

// Test double: capabilities and statuses set by the test. A request is answered on the next
// event-loop turn with the configured answer, or held until answer() when set to manual.
class FakePermissions : public Permissions {
    Q_OBJECT
public:
    explicit FakePermissions(QObject *parent = nullptr);

    bool hasCamera() const override { return m_has.value(Kind::Camera, true); }
    bool hasMicrophone() const override { return m_has.value(Kind::Microphone, true); }
    bool hasGallery() const override { return m_has.value(Kind::Gallery, true); }
    Status status(Kind kind) const override;
    bool request(Kind kind) override;

    void setHas(Kind kind, bool present) { m_has[kind] = present; }
    void setStatus(Kind kind, Status status) { m_status[kind] = status; }
    // The answer a request gets; a granted answer also sets the status to Granted.
    void setAnswer(Kind kind, bool granted) { m_answer[kind] = granted; }
    void setFailRequests(bool fail) { m_failRequests = fail; }
    void setManualAnswers(bool manual) { m_manual = manual; }
    // Answers the oldest held request of that kind.
    void answer(Kind kind, bool granted);

    QList<Kind> requested() const { return m_requested; }

private:
    void deliver(Kind kind, bool granted);

    QHash<Kind, bool> m_has;
    QHash<Kind, Status> m_status;
    QHash<Kind, bool> m_answer;
    QList<Kind> m_requested;
    QList<Kind> m_held;
    bool m_failRequests = false;
    bool m_manual = false;
};
