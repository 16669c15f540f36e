#pragma once

// A chat screen with the directories and options modules installed, on test doubles of the
// device and without any connection, for the panels' unit tests.

#include "alert.h"
#include "approot.h"
#include "chatmodule.h"
#include "chatscreens.h"
#include "directoriesmodule.h"
#include "manualclock.h"
#include "pvtowner.h"
#include "pvtrouting.h"
#include "sfondochat.h"
#include "sharedobject.h"
#include "testplatform.h"
#include "utility.h"
#include "vars.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

// The private routing of the chat screen as a recorder: which conversations exist, and every
// window made and conversation closed.
class recordingPvtRouting : public pvtRouting {
public:
    void PvtSatus(const QString &, const QString &) override {}
    void chiudiAllPvt() override { open.clear(); }
    void chiudiPvt(const QString &nick) override {
        closed.append(nick);
        open.remove(nick);
    }
    bool existPvt(const QString &nick) const override { return open.contains(nick); }
    void readPvtCount(const QString &nick) override { read.append(nick); }
    int CountTotale() const override { return 0; }
    QObject *conversationModel() const override { return nullptr; }
    void emptyHistory() override {}
    QObject *newPvtWindow(pvtOwner &owner, const QString &nick, const QString &status) override {
        auto *host = dynamic_cast<QObject *>(&owner);
        auto *window = new QObject(host);
        window->setObjectName(QStringLiteral("clip_pvt"));
        windows.append({nick, status});
        open.insert(nick);
        return window;
    }
    QUrl pvtWindowDesign() const override { return QUrl(QStringLiteral("qrc:/test/Pvt.qml")); }

    QSet<QString> open;
    QStringList closed;
    QStringList read;
    QList<QPair<QString, QString>> windows;
};

class recordingPvtModule : public chatModule {
public:
    std::unique_ptr<pvtRouting> newPvtRouting(sfondochat &) override {
        auto routing = std::make_unique<recordingPvtRouting>();
        last = routing.get();
        return routing;
    }
    recordingPvtRouting *last = nullptr;
};

// A fresh process's vars, with the user @io in "Roma".
inline void resetPanelVars() {
    vars::reset();
    vars::nick = QStringLiteral("@io");
    vars::room = QStringLiteral("Roma");
}

struct chatFixture {
    // Without start, appRoot waits for its design (a UI test's window) and no chat screen is
    // made yet.
    explicit chatFixture(QList<chatModule *> extra = {}, bool start = true) {
        resetPanelVars();
        platform = makeTestPlatform();
        // Modules of the test first: one that routes private lines takes the place of the
        // recording routing.
        for (chatModule *module : extra)
            modules.add(module);
        modules.add(&pvt);
        modules.add(&directories);
        root = std::make_unique<appRoot>(*platform, screens);
        if (!start)
            return;
        root->start(QSize(800, 480));
        chat = new sfondochat(*root, modules, root.get());
        chat->shown();
    }
    ~chatFixture() {
        root.reset();
        platform.reset();
    }

    template <typename T> T *panel() const { return qobject_cast<T *>(chat->panel()); }
    ManualClock &clock() const { return *platform->manualClock; }
    recordingPvtRouting &routing() const { return *pvt.last; }
    // The open alert's message, empty without one.
    QString alertText() const {
        auto *open = qobject_cast<alert *>(root->alertScreen());
        return open ? open->msg() : QString();
    }

    std::unique_ptr<TestPlatform> platform;
    recordingPvtModule pvt;
    directoriesModule directories;
    chatModules modules;
    chatScreens screens{modules};
    std::unique_ptr<appRoot> root;
    sfondochat *chat = nullptr;
};

// A slot of a shared object snapshot.
inline rtmp::SharedObjectSlot slot(const QString &name, const rtmp::AmfValue &value) {
    return {name, value};
}

// A "users" slot of the usual shape.
inline rtmp::SharedObjectSlot user(int id, const QString &nick, const QString &status,
                                   const QString &age = QStringLiteral("30")) {
    return {QString::number(id), rtmp::AmfValue::strictArray({double(id), nick, status, age})};
}
