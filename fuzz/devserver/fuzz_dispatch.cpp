// Feeds the chat service what a broken or hostile client could send: an AMF0 command body
// (name, transaction id, command object, arguments) as a call of a connected user, and the same
// arguments as the arguments of a connect.
#include "chatpeer.h"
#include "chatservice.h"
#include "moderation.h"

#include "amf0.h"
#include "manualclock.h"
#include "rtmpserver.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace {

class SilentPeer : public devserver::ChatPeer {
public:
    void invoke(const QString &, const rtmp::AmfValueList &args) override {
        received += args.size();
    }
    void drop() override { ++drops; }
    QString address() const override { return QStringLiteral("fuzz"); }
    qsizetype received = 0;
    int drops = 0;
};

rtmp::AmfValueList login(const QString &nick) {
    return {nick, "UomoC", "30", "", "guestAndroid", "android:4", "", "", "key-" + nick};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zorvel.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static ManualClock clock;
    // Shared objects only; never listens. One per input: the rooms an input names each get their
    // users object, which lives as long as the server, so a server kept across inputs grew
    // without bound (hundreds of MB a minute) with rooms no one could enter again.
    rtmp::RtmpServer objects;
    rtmp::AmfLimits limits;
    limits.maxDepth = 16;
    limits.maxElements = 4096;
    limits.maxTotalValues = 65536;
    const auto values = rtmp::Amf0Decoder::decodeAll(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), nullptr, limits);
    if (!values || values->isEmpty())
        return 0;

    devserver::ChatService chat(&clock, &objects);
    SilentPeer a, b, c;
    chat.enter(&a, "videozorvelchat", "I_3_Zorvel_", login("@anna"));
    chat.enter(&b, "videozorvelchat", "I_3_Zorvel_", login("@bruno"));

    const QString method = values->at(0).toString();
    const rtmp::AmfValueList args = values->mid(qMin<qsizetype>(3, values->size()));
    chat.call(&a, method, args);
    chat.call(&a, method, *values);
    // The same values as a connect, into a public and a private room.
    if (chat.admit("videozorvelchat", "I_3_Zorvel_", args).ok)
        chat.enter(&c, "videozorvelchat", "I_3_Zorvel_", args);
    chat.admit("videozorvelpvt", method, *values);
    // And as what the admin interface hands on.
    devserver::Moderation moderation(&chat);
    moderation.invoke(1, method, args);
    chat.leave(&c);
    chat.leave(&b);
    chat.leave(&a);
    return 0;
}
