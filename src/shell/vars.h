#pragma once

#include <QString>
#include <QStringList>

class PreferencesStore;
class Settings;
class rootSession;

namespace rtmp {
class CallbackTarget;
class NetConnection;
} // namespace rtmp

// The process-wide state every screen reads and writes. Created with the process: a return to
// the login screen keeps every field until its own writer changes it. reset() gives every field
// its initial value again, as in a fresh process, for test fixtures.
//
// The fields live in one `state` object so that reset() cannot miss one; vars names each of
// them. A new global goes into `state`, with its initial value, and gets its name below.
class vars {
    struct state {
        state();

        int _large = 0;
        int _alte = 0;
        int _keybo = 0;

        QString nick;
        QString eta;
        QString statoglobal;
        QString stato;
        QString cam;
        QString idcam = QStringLiteral("1");
        QString register_;
        QString versione;
        QString key; // the built-in default, set by the constructor

        QString room;
        QString roomlabel;
        QString roomWhere = QStringLiteral("tutti");
        bool statolocation = true;
        bool loc_room = true;

        rootSession *session = nullptr;
        PreferencesStore *local = nullptr;

        bool gMIC = true;
        bool gAUDIO = true;
        bool gPRIVACY = false;
        bool gCam = true;
        bool gSwitch = true;

        QString color = QStringLiteral("0x000000");
        bool bold = false;
        bool italic = false;
        bool autoMessage = true;
        QString filterRullo = QStringLiteral("Tutti");
        QString otherSex = QStringLiteral("Uomo");
        QStringList ignorautente;

        bool debug = true;

        QString document_location;
        QString document_location1;
        QString document_location2;
        QString document_location3;
        QString document_location4;

        QString configuredVideo1;
        QString configuredVideo4;
    };
    static inline state s;

public:
    // Screen geometry, in stage pixels (start-up).
    static inline int &_large = s._large;
    static inline int &_alte = s._alte;
    static inline int &_keybo = s._keybo;

    // Identity of the user as the servers know it.
    static inline QString &nick = s.nick;
    static inline QString &eta = s.eta;
    static inline QString &statoglobal = s.statoglobal;
    static inline QString &stato = s.stato;
    static inline QString &cam = s.cam;
    static inline QString &idcam = s.idcam;
    static inline QString &register_ = s.register_; // `register` is a C++ keyword
    static inline QString &versione = s.versione;
    // The built-in default until a device identifier is read.
    static inline QString &key = s.key;

    // Room and location.
    static inline QString &room = s.room;
    static inline QString &roomlabel = s.roomlabel;
    static inline QString &roomWhere = s.roomWhere;
    static inline bool &statolocation = s.statolocation;
    static inline bool &loc_room = s.loc_room;

    // Connections and callback targets, read through the chat session of the login (appRoot
    // owns it); null while there is no session.
    static rtmp::NetConnection *chatConnection();
    static rtmp::NetConnection *videoConnection();
    static rtmp::CallbackTarget *chatCallbacks();
    static rtmp::CallbackTarget *videoCallbacks();
    static rootSession *session() { return s.session; }
    // Only appRoot and a session that goes write it.
    static void setSession(rootSession *session) { s.session = session; }
    static inline PreferencesStore *&local = s.local;

    // Feature switches of the options screen.
    static inline bool &gMIC = s.gMIC;
    static inline bool &gAUDIO = s.gAUDIO;
    static inline bool &gPRIVACY = s.gPRIVACY;
    static inline bool &gCam = s.gCam;
    static inline bool &gSwitch = s.gSwitch;

    // Text style and lists.
    static inline QString &color = s.color;
    static inline bool &bold = s.bold;
    static inline bool &italic = s.italic;
    static inline bool &autoMessage = s.autoMessage;
    static inline QString &filterRullo = s.filterRullo;
    static inline QString &otherSex = s.otherSex;
    static inline QStringList &ignorautente = s.ignorautente;

    // False while the client is in restricted mode.
    static inline bool &debug = s.debug;

    // Endpoints: "rtmp://" + host + application path.
    static inline QString &document_location = s.document_location;
    static inline QString &document_location1 = s.document_location1;
    static inline QString &document_location2 = s.document_location2;
    static inline QString &document_location3 = s.document_location3;
    static inline QString &document_location4 = s.document_location4;

    // Every field back to its initial value (the configured addresses too). Objects the
    // pointers name are not deleted: their owners do that.
    static void reset();

    // Sets the five endpoints from the four configured hosts ("host[:port]"). The room map keeps
    // answering with these configured addresses even after document_location1 is overwritten.
    static void setHosts(const QString &chatHost1, const QString &videoHost1,
                         const QString &chatHost2, const QString &videoHost2);

    // Takes the endpoints and the device-key default from the client's settings.
    static void configure(const Settings &settings);

    // "B" when fromUser is on the ignore list (exact comparison), "" otherwise.
    static QString _checkignore(const QString &fromUser);
    // The same as a bool: true when fromUser is on the ignore list.
    static bool isIgnored(const QString &fromUser) { return _checkignore(fromUser) == u"B"; }

    // The address of the video server that serves a public room; video host 1 for any other name.
    static QString _roomMap(const QString &room);
};
