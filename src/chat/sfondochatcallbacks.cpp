// The callbacks the chat server calls on the chat screen. Every argument comes from the
// network: a call whose arguments do not have the expected kinds is dropped with one log line.
#include "sfondochat.h"

#include "callbacktarget.h"
#include "chatlog.h"
#include "pvtrouting.h"
#include "vars.h"

namespace {
using Kind = rtmp::CallbackTarget::ArgKind;

// Room names travel into status lines; nothing longer is a room.
constexpr int kMaxRoomName = 200;

// The leading texts of a message array: at least `count` elements, each of them a string.
std::optional<QStringList> texts(const QString &method, const rtmp::AmfValue &array, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) {
        // A strict array by position, an ECMA array by its index keys.
        const rtmp::AmfValue item =
            array.isEcmaArray() ? array.property(QString::number(i)) : array.item(i);
        if (!item.isString())
            break;
        out.append(item.toString());
    }
    if (out.size() == count)
        return out;
    qCDebug(lcChat) << "callback" << method << "dropped: its array needs" << count << "texts";
    return std::nullopt;
}
} // namespace

void sfondochat::installCallbacks() {
    rtmp::CallbackTarget &target = callbacks();
    const auto none = [&target](const char *method) {
        target.setHandler(QString::fromLatin1(method), [](const rtmp::CallArgs &) {});
    };
    const auto plain = [&target](const char *method, std::function<void()> run) {
        target.setHandler(QString::fromLatin1(method),
                          [run = std::move(run)](const rtmp::CallArgs &) { run(); });
    };
    const auto text = [&target](const char *method, std::function<void(const QString &)> run) {
        target.setHandler(QString::fromLatin1(method), {Kind::Text},
                          [run = std::move(run)](const rtmp::CallArgs &a) { run(a.text(0)); });
    };
    const auto array = [&target](const char *method, int count,
                                 std::function<void(const QStringList &)> run) {
        const QString name = QString::fromLatin1(method);
        target.setHandler(name, {Kind::TextArray},
                          [name, count, run = std::move(run)](const rtmp::CallArgs &a) {
                              if (const auto message = texts(name, a.value(0), count))
                                  run(*message);
                          });
    };

    // Cams.
    plain("publishStream", [this] { publishStream(); });
    target.setHandler(QStringLiteral("publishStreamSee"),
                      [this](const rtmp::CallArgs &a) { publishStreamSee(a.text(0)); });
    text("publishStreamStop", [this](const QString &nick) { publishStreamStop(nick); });

    // Rooms and bans.
    target.setHandler(QStringLiteral("receive_room"), {Kind::Text, Kind::Boolean},
                      [this](const rtmp::CallArgs &a) {
                          if (a.text(0).size() > kMaxRoomName)
                              qCDebug(lcChat) << "receive_room dropped: room name too long";
                          else
                              receive_room(a.text(0), a.boolean(1));
                      });
    text("movecantina", [this](const QString &room) {
        if (room.size() <= kMaxRoomName)
            movecantina(room);
    });
    array("banned", 3, [this](const QStringList &m) { banned(m); });
    array("banned_time", 3, [this](const QStringList &m) { banned(m); });

    // Public chat.
    array("receive_message", 3, [this](const QStringList &m) { receive_message(m); });
    array("receive_topic", 2, [this](const QStringList &m) { receive_topic(m); });
    array("receive_messagestanza", 2, [this](const QStringList &m) { receive_messagestanza(m); });
    text("welcome", [this](const QString &line) { welcome(line); });
    plain("user_clear", [this] { user_clear(); });
    plain("receive_muto", [this] { receive_muto(); });
    plain("leva_muto", [this] { leva_muto(); });

    // Users leaving: the watched cam and their conversation hear of it.
    text("disconnected", [this](const QString &nick) {
        WebcamStatus(nick);
        m_pvt->PvtSatus(nick, QStringLiteral(" DISCONNESSO"));
    });
    array("join_room", 2, [this](const QStringList &m) {
        WebcamStatus(m.at(0));
        m_pvt->PvtSatus(m.at(0), QStringLiteral(" esce ed entra nella stanza ") +
                                     m.at(1).left(kMaxRoomName));
    });

    // Restricted mode.
    target.setHandler(QStringLiteral("receive_debugIp"), {Kind::Boolean},
                      [](const rtmp::CallArgs &a) { vars::debug = a.boolean(0); });

    // Calls the client answers with nothing.
    for (const char *method : {"receive_msg_audio", "user_conected", "receive_ban", "banned_id",
                               "banner", "ricevo_optmp", "receive_op"})
        none(method);
}
