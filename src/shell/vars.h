#pragma once

#include <QString>
#include <QStringList>

class QObject;
class PreferencesStore;
class Settings;

// The process-wide state every screen reads and writes. Created with the process and never reset:
// a return to the login screen keeps every field until its own writer changes it.
class vars {
public:
    // Screen geometry, in stage pixels (start-up).
    static inline int _large = 0;
    static inline int _alte = 0;
    static inline int _keybo = 0;

    // Identity of the user as the servers know it.
    static inline QString nick;
    static inline QString eta;
    static inline QString statoglobal;
    static inline QString stato;
    static inline QString cam;
    static inline QString idcam = QStringLiteral("1");
    static inline QString register_; // `register` is a C++ keyword
    static inline QString versione;
    static QString key; // the built-in default until a device identifier is read

    // Room and location.
    static inline QString room;
    static inline QString roomlabel;
    static inline QString roomWhere = QStringLiteral("tutti");
    static inline bool statolocation = true;
    static inline bool loc_room = true;

    // Connections and callback targets; owned by the connect step and the chat screen.
    static inline QObject *chatConnection = nullptr;
    static inline QObject *videoConnection = nullptr;
    static inline QObject *chatCallbacks = nullptr;
    static inline QObject *videoCallbacks = nullptr;
    static inline PreferencesStore *local = nullptr;

    // Feature switches of the options screen.
    static inline bool gMIC = true;
    static inline bool gAUDIO = true;
    static inline bool gPRIVACY = false;
    static inline bool gCam = true;
    static inline bool gSwitch = true;

    // Text style and lists.
    static inline QString color = QStringLiteral("0x000000");
    static inline bool bold = false;
    static inline bool italic = false;
    static inline bool autoMessage = true;
    static inline QString filterRullo = QStringLiteral("Tutti");
    static inline QString otherSex = QStringLiteral("Uomo");
    static inline QStringList ignorautente;

    // False while the client is in restricted mode.
    static inline bool debug = true;

    // Endpoints: "rtmp://" + host + application path.
    static inline QString document_location;
    static inline QString document_location1;
    static inline QString document_location2;
    static inline QString document_location3;
    static inline QString document_location4;

    // Sets the five endpoints from the four configured hosts ("host[:port]"). The room map keeps
    // answering with these configured addresses even after document_location1 is overwritten.
    static void setHosts(const QString &chatHost1, const QString &videoHost1,
                         const QString &chatHost2, const QString &videoHost2);

    // Takes the endpoints and the device-key default from the client's settings.
    static void configure(const Settings &settings);

    // "B" when fromUser is on the ignore list (exact comparison), "" otherwise.
    static QString _checkignore(const QString &fromUser);

    // The address of the video server that serves a public room; video host 1 for any other name.
    static QString _roomMap(const QString &room);

private:
    static inline QString m_configuredVideo1;
    static inline QString m_configuredVideo4;
};
