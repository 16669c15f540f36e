#include "vars.h"

#include "rootsession.h"
#include "settings.h"

#include <array>

namespace {

enum class videoHost { first, second };

struct roomRow {
    const char16_t *room;
    videoHost host;
};

// Public rooms and the video server of each; walked in this order, first exact match wins.
constexpr std::array<roomRow, 27> roomTable{{
    {u"Zorvel", videoHost::first},          {u"Zorvel Vip", videoHost::first},
    {u"I 3 Zorvel", videoHost::first},      {u"Zorvel Game", videoHost::first},
    {u"Incontri", videoHost::first},        {u"I Mitici 20", videoHost::first},
    {u"I Mitici 30", videoHost::first},     {u"I Mitici 40", videoHost::first},
    {u"I Mitici centro", videoHost::first}, {u"I Mitici nord", videoHost::first},
    {u"I Mitici sud", videoHost::first},    {u"I Mitici singol", videoHost::first},
    {u"Sesso", videoHost::second},          {u"Sesso 2", videoHost::second},
    {u"Sesso 3", videoHost::second},        {u"Sesso 4", videoHost::second},
    {u"Zorvel Prive", videoHost::second},   {u"Coppie", videoHost::second},
    {u"Coppie 2", videoHost::second},       {u"Coppie 3", videoHost::second},
    {u"Donne sposate", videoHost::second},  {u"Solo donne", videoHost::second},
    {u"Solo donne 2", videoHost::second},   {u"Uomini sposati", videoHost::second},
    {u"Solo uomini", videoHost::second},    {u"Solo uomini 2", videoHost::second},
    {u"Solo uomini 3", videoHost::second},
}};

QString endpoint(const QString &host, QLatin1StringView path) {
    return QLatin1StringView("rtmp://") + host + path;
}

} // namespace

// Also runs during static initialisation, so builtInDeviceKey() must not depend on globals of
// other source files being ready.
vars::state::state()
    : key(Settings::builtInDeviceKey()) {}

void vars::reset() {
    // Assigns into the existing object: the public names are references to its fields and stay
    // bound.
    s = state();
}

rtmp::NetConnection *vars::chatConnection() {
    return s.session ? s.session->chatConnection() : nullptr;
}

rtmp::NetConnection *vars::videoConnection() {
    return s.session ? s.session->videoConnection() : nullptr;
}

rtmp::CallbackTarget *vars::chatCallbacks() {
    return s.session ? s.session->chatCallbacks() : nullptr;
}

rtmp::CallbackTarget *vars::videoCallbacks() {
    return s.session ? s.session->videoCallbacks() : nullptr;
}

void vars::setHosts(const QString &chatHost1, const QString &videoHost1, const QString &chatHost2,
                    const QString &videoHost2) {
    document_location = endpoint(chatHost1, QLatin1StringView("/videozorvelchat"));
    document_location1 = endpoint(videoHost1, QLatin1StringView("/videozorvel"));
    // The second chat host serves two applications, which is how four hosts give five endpoints.
    document_location2 = endpoint(chatHost2, QLatin1StringView("/videozorvelpvt"));
    document_location3 = endpoint(chatHost2, QLatin1StringView("/videozorvel"));
    document_location4 = endpoint(videoHost2, QLatin1StringView("/videozorvel"));
    // Copied by value, so later writes to the public endpoints leave the room map alone.
    s.configuredVideo1 = document_location1;
    s.configuredVideo4 = document_location4;
}

void vars::configure(const Settings &settings) {
    setHosts(settings.chatHost1(), settings.videoHost1(), settings.chatHost2(),
             settings.videoHost2());
    key = settings.deviceKey();
}

QString vars::_checkignore(const QString &fromUser) {
    return ignorautente.contains(fromUser, Qt::CaseSensitive) ? QStringLiteral("B") : QString();
}

QString vars::_roomMap(const QString &room) {
    for (const roomRow &row : roomTable) {
        // Case matters: "Coppie" gives video host 2, while "coppie" matches no row and falls
        // through to video host 1.
        if (room == QStringView(row.room))
            return row.host == videoHost::first ? s.configuredVideo1 : s.configuredVideo4;
    }
    return s.configuredVideo1;
}
