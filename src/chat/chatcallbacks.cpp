// The callbacks the chat server calls on the chat screen. Every argument comes from the
// network: a call whose arguments do not have the expected kinds is dropped with one log line.
#include "chatcallbacks.h"

#include "callbacktarget.h"
#include "chatlog.h"
#include "publicchat.h"
#include "pvtrouting.h"
#include "sfondochat.h"
#include "utility.h"
#include "vars.h"

namespace {
using Kind = rtmp::CallbackTarget::ArgKind;
using Field = rtmp::CallField;

// Every field is bounded by the one table of callfields.h, then made one shown line.
QStringList oneLine(QStringList fields) {
    for (QString &field : fields)
        field = utility::oneLine(field);
    return fields;
}
} // namespace

void installChatCallbacks(sfondochat &chat, rtmp::CallbackTarget &target) {
    sfondochat *screen = &chat;
    const auto none = [&target](const char *method) {
        target.setHandler(QString::fromLatin1(method), [](const rtmp::CallArgs &) {});
    };
    const auto plain = [&target](const char *method, std::function<void()> run) {
        target.setHandler(QString::fromLatin1(method),
                          [run = std::move(run)](const rtmp::CallArgs &) { run(); });
    };
    const auto text = [&target](const char *method, Field field,
                                std::function<void(const QString &)> run) {
        const QString name = QString::fromLatin1(method);
        target.setHandler(
            name, {Kind::Text}, [name, field, run = std::move(run)](const rtmp::CallArgs &a) {
                if (const auto value = a.field(0, field))
                    run(utility::oneLine(*value));
                else
                    qCDebug(lcChat) << "callback" << name << "dropped: field too long";
            });
    };
    const auto array = [&target](const char *method, std::initializer_list<Field> fields,
                                 std::function<void(const QStringList &)> run) {
        const QString name = QString::fromLatin1(method);
        const QList<Field> kinds(fields);
        target.setHandler(
            name, {Kind::TextArray}, [name, kinds, run = std::move(run)](const rtmp::CallArgs &a) {
                if (const auto message = rtmp::CallFields::leading(a.value(0), kinds))
                    run(oneLine(*message));
                else
                    qCDebug(lcChat) << "callback" << name << "dropped: its array needs"
                                    << kinds.size() << "fields of their kinds";
            });
    };

    // Cams.
    CamsController *cams = chat.cams();
    plain("publishStream", [cams] { cams->publishStream(); });
    target.setHandler(QStringLiteral("publishStreamSee"), [cams](const rtmp::CallArgs &a) {
        cams->publishStreamSee(a.field(0, Field::Text).value_or(QString()));
    });
    text("publishStreamStop", Field::Nick,
         [cams](const QString &nick) { cams->publishStreamStop(nick); });

    // Rooms and bans.
    target.setHandler(QStringLiteral("receive_room"), {Kind::Text, Kind::Boolean},
                      [screen](const rtmp::CallArgs &a) {
                          if (const auto room = a.field(0, Field::Room))
                              screen->receive_room(utility::oneLine(*room), a.boolean(1));
                          else
                              qCDebug(lcChat) << "receive_room dropped: room name too long";
                      });
    text("movecantina", Field::Room, [screen](const QString &room) { screen->movecantina(room); });
    // [time of day, nick (not read), reason]
    array("banned", {Field::Text, Field::Unread, Field::Text},
          [screen](const QStringList &m) { screen->banned(m); });
    array("banned_time", {Field::Text, Field::Unread, Field::Text},
          [screen](const QStringList &m) { screen->banned(m); });

    // Public chat.
    PublicChat *lines = &chat.publicChat();
    array("receive_message", {Field::Nick, Field::Line, Field::Status},
          [lines](const QStringList &m) { lines->receive_message(m); });
    // [nick (not read), text]
    array("receive_topic", {Field::Unread, Field::Line},
          [lines](const QStringList &m) { lines->receive_topic(m); });
    array("receive_messagestanza", {Field::Line, Field::Line},
          [lines](const QStringList &m) { lines->receive_messagestanza(m); });
    text("welcome", Field::Line, [lines](const QString &line) { lines->welcome(line); });
    plain("user_clear", [screen] { screen->user_clear(); });
    plain("receive_muto", [screen] { screen->receive_muto(); });
    plain("leva_muto", [screen] { screen->leva_muto(); });

    // Users leaving: the watched cam and their conversation hear of it.
    text("disconnected", Field::Nick, [screen](const QString &nick) {
        screen->cams()->WebcamStatus(nick);
        screen->pvt().PvtSatus(nick, QStringLiteral(" DISCONNESSO"));
    });
    array("join_room", {Field::Nick, Field::Room}, [screen](const QStringList &m) {
        screen->cams()->WebcamStatus(m.at(0));
        screen->pvt().PvtSatus(m.at(0), QStringLiteral(" esce ed entra nella stanza ") + m.at(1));
    });

    // Restricted mode.
    target.setHandler(QStringLiteral("receive_debugIp"), {Kind::Boolean},
                      [](const rtmp::CallArgs &a) { vars::debug = a.boolean(0); });

    // Calls the client answers with nothing.
    for (const char *method : {"receive_msg_audio", "user_conected", "receive_ban", "banned_id",
                               "banner", "ricevo_optmp", "receive_op"})
        none(method);
}
