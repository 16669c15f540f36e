#pragma once

#include <QtGlobal>

class sfondochat;

// What the options screen switches beside the app's state: the microphone of the live
// outgoing stream and the sound volume of the whole app. The app installs the implementation
// that reaches the media layer; tests install their own.
class opzioniDevices {
public:
    virtual ~opzioniDevices() = default;

    // Whether the chat screen publishes its camera right now.
    virtual bool hasOutgoingStream(const sfondochat &chat) const = 0;
    // Puts the chat screen's microphone on its outgoing stream (on) or takes the sound off it.
    virtual void attachMicrophone(sfondochat &chat, bool on) = 0;
    // The volume of every sound the app plays: 1 full, 0 silent.
    virtual void setSoundVolume(qreal volume) = 0;
};
