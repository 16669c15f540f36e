// A connection to the admin interface carrying anything: requests with or without the token,
// to every operation, with any JSON, pipelined or cut short. The chat service behind it has two
// users in a room and is made afresh for each input.
#include "httpfuzz.h"

#include "adminhttp.h"
#include "chatpeer.h"
#include "chatservice.h"
#include "moderation.h"
#include "webhost.h"

#include "manualclock.h"
#include "rtmpserver.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

class SilentPeer : public devserver::ChatPeer {
public:
    void invoke(const QString &, const rtmp::AmfValueList &) override {}
    void drop() override {}
    QString address() const override { return QStringLiteral("fuzz"); }
};

rtmp::AmfValueList login(const QString &nick) {
    return {nick, "UomoC", "30", "", "guestAndroid", "android:4", "", "", "key-" + nick};
}

// The seeds carry this token.
const QByteArray token = "fuzz";

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zorvel.*=false"));
    return 0;
}

// The interface over a chat service with two users in a room, made afresh.
struct World {
    ManualClock clock;
    QTemporaryDir state;
    rtmp::RtmpServer objects;
    devserver::ChatService chat{&clock, &objects};
    SilentPeer anna, bruno;
    devserver::Moderation moderation{&chat};
    devserver::WebHost web{state.path(), &clock};
    devserver::AdminHttp admin{&moderation, &web, token, &clock};

    World() {
        chat.enter(&anna, "videozorvelchat", "I_3_Zorvel_", login("@anna"));
        chat.enter(&bruno, "videozorvelchat", "I_3_Zorvel_", login("@bruno"));
    }
    ~World() {
        chat.leave(&bruno);
        chat.leave(&anna);
    }
    devserver::HttpHandler handler() {
        return [this](const devserver::HttpRequest &request) { return admin.handle(request); };
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    httpfuzz::serve<World>(data, size);
    return 0;
}
