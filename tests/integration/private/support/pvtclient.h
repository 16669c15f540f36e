#pragma once

#include "approot.h"
#include "chatmodule.h"
#include "chatscreens.h"
#include "fakephotoplatform.h"
#include "privatemodule.h"
#include "testplatform.h"

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class clip_msg;
class clip_pvt;
class privateRouting;
class sfondochat;

namespace smiley {
class zorvelSmiley;
}

// One client of ours with private conversations, as the app assembles it: the real login and
// chat screens over loopback RTMP, the real HTTPS client trusting the server's CA file, a photo
// gallery that picks the file a test names, and test doubles for the rest of the device. vars
// is process-wide, so a process holds one of these at a time.
class PvtClient {
public:
    // settingsFile: the client.ini that the development server writes.
    explicit PvtClient(const QString &settingsFile);
    ~PvtClient();

    // Logs in through the login screen; false when the chat screen did not come.
    bool logIn(const QString &nick, const QString &sex = QStringLiteral("Donna"));

    sfondochat *chat() const;
    privateRouting *routing() const;
    // The conversation list, opened through the message button when it is not open.
    clip_msg *list();
    clip_pvt *window() const;

    // The window of peer over the list, opened as a tap on its row would (or through the list's
    // own steps when there is no row yet).
    clip_pvt *open(const QString &peer);
    // Types a line into the open window and sends it.
    void send(const QString &text);
    // The window's back and close controls, the ignore toggle, the list's close-all.
    void back();
    void closeWindow();
    void ignore();
    void closeAll();
    void setBlocked(bool blocked);
    // Picks the file in the window's gallery; the photo is scaled, uploaded and announced.
    void pickPhoto(const QString &file);
    // Taps the last photo link of the open window; the viewer opens and loads.
    bool tapLastPhotoLink();

    // Everything a test checks, as one object: badge, rows, histories, texts.
    QJsonObject state() const;
    static QString plain(const smiley::zorvelSmiley *view);

    QTemporaryDir preferences;
    std::unique_ptr<Platform> device;
    std::unique_ptr<TestPlatform> platform;
    FakePhotoPlatform photos;
    privateModule module{photos};
    chatModules modules;
    chatScreens screens{modules};
    std::unique_ptr<appRoot> root;
};
