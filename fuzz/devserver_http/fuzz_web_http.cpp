// A connection to the web host carrying anything: the remote flag, photo uploads (any body,
// any name) and downloads, pipelined or cut short, on a state folder made for each pass.
#include "httpfuzz.h"

#include "webhost.h"

#include "manualclock.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zorvel.*=false"));
    return 0;
}

namespace {

// The web host on a state folder of its own, which goes with it.
struct World {
    ManualClock clock;
    QTemporaryDir state;
    devserver::WebHost web{state.path(), &clock};

    devserver::HttpHandler handler() {
        return [this](const devserver::HttpRequest &request) {
            devserver::HttpResponse response = web.handle(request);
            // An upload's check runs here rather than on a worker thread.
            if (response.offLoop)
                response = response.offLoop()();
            // A download gives back a stored photo whole, never more than a photo may be.
            httpfuzz::check(response.body.size() <= devserver::WebHost::maxPhotoBytes,
                            "a body larger than a photo");
            return response;
        };
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    httpfuzz::serve<World>(data, size);
    return 0;
}
