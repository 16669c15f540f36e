#pragma once

#include "amfvalue.h"
#include "approot.h"
#include "callbacktarget.h"
#include "chatmodule.h"
#include "chatscreens.h"
#include "clip_msg.h"
#include "clip_pvt.h"
#include "fakephotoplatform.h"
#include "privatemodule.h"
#include "privaterouting.h"
#include "sfondochat.h"
#include "testplatform.h"
#include "textrenderer.h"
#include "vars.h"
#include "zorvelsmiley.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

// A chat screen with private conversations installed, on test doubles and without a chat
// connection: the user is @me, a man with his camera off.
class PrivateFixture {
public:
    PrivateFixture() {
        vars::nick = QStringLiteral("@me");
        vars::stato = vars::statoglobal = QStringLiteral("Uomo");
        vars::cam.clear();
        vars::otherSex = QStringLiteral("Uomo");
        vars::ignorautente.clear();
        vars::autoMessage = true;
        vars::gPRIVACY = false;
        modules.add(&module);
        root = std::make_unique<appRoot>(*platform, screens);
        chat = new sfondochat(*root, modules, root.get());
        chat->shown();
    }
    ~PrivateFixture() { root.reset(); }

    privateRouting &routing() const { return dynamic_cast<privateRouting &>(chat->pvt()); }

    // A server call through the chat screen's callback target.
    bool call(const QString &method, const QList<rtmp::AmfValue> &args) const {
        return vars::chatCallbacks()->invoke(method, args);
    }
    void pvt(const QString &sender, const QString &line, const QString &status = "Donna") const {
        call(QStringLiteral("receive_pvt"), {rtmp::AmfValue::strictArray({sender, line, status})});
    }
    void mypvt(const QString &peer, const QString &line) const {
        call(QStringLiteral("receive_mypvt"), {rtmp::AmfValue::strictArray({peer, line})});
    }

    // The conversation list, opened through the message button and set up.
    clip_msg *openList() const {
        chat->panels()._btn_msg->click();
        auto *list = qobject_cast<clip_msg *>(chat->panels()._clip_msg());
        if (list)
            list->shown();
        return list;
    }
    // The private window for nick, opened from the list's row.
    clip_pvt *openWindow(clip_msg *list, const QString &nick, const QString &status = "Donna") {
        list->createPvt(nick, status);
        if (list->_pvt())
            list->_pvt()->shown();
        return list->_pvt();
    }

    static QString text(const smiley::zorvelSmiley *view) {
        QString shown = view->textfield()->text();
        shown.remove(view->placeholder());
        shown.remove(smiley::TextRenderer::kSeparator);
        return shown;
    }
    // The view's paragraphs, each trimmed.
    static QStringList lines(const smiley::zorvelSmiley *view) {
        QStringList out;
        for (const QString &line : text(view).split(QChar(0x2029)))
            out << line.trimmed();
        return out;
    }
    QString publicOutput() const { return text(chat->_output); }
    // What the badge binds to: the unread total of the conversations.
    int badge() const { return chat->conversations()->property("unreadTotal").toInt(); }
    std::optional<RowRecord> row(const QString &nick) const {
        for (const RowRecord &r : routing().listPvt()) {
            if (r.label == nick)
                return r;
        }
        return std::nullopt;
    }
    // Lets deferred work (list refreshes, deletions) run.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<TestPlatform> platform = makeTestPlatform();
    FakePhotoPlatform photos;
    privateModule module{photos};
    chatModules modules;
    chatScreens screens{modules};
    std::unique_ptr<appRoot> root;
    sfondochat *chat = nullptr;
};
