#pragma once

#include <QString>
#include <QtPlugin>

// What the modules above the chat screen ask of its cams: the user list and the private window
// choose the watched user and report it, the private routing asks who is watched, the options
// switch the camera, the front camera and the microphone of the own stream. The chat screen's
// cams controller implements it; the modules reach it through the chat screen's camControl().
class camsControl {
public:
    virtual ~camsControl() = default;

    // Start watching a user (hasCam: the status code ends in "C").
    virtual void Selezioneuser(const QString &nick, bool hasCam, const QString &age,
                               const QString &id) = 0;
    // Report the watched user and stop watching it.
    virtual void abuso() = 0;
    // The watched user's nick; empty when none.
    virtual QString nickCheGuardo() const = 0;
    // The camera switch: off while on, on while off.
    virtual void attaattacacam() = 0;
    // The front-camera switch; gives the new vars::gSwitch.
    virtual bool _switchCam() = 0;
    // Whether the own camera is published right now.
    virtual bool hasStreamUp() const = 0;
    // The microphone switch: myMic, or no microphone, on the own stream while it exists.
    virtual void attachMicrophoneToStream(bool on) = 0;
};

#define camsControl_iid "zorvel.chat.camsControl"
Q_DECLARE_INTERFACE(camsControl, camsControl_iid)
