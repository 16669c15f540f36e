#pragma once

#include "opzionidevices.h"

// The options' device side on the chat screen's own cams: its outgoing stream and microphone,
// and the app's sound volume.
class opzioniMedia : public opzioniDevices {
public:
    bool hasOutgoingStream(const sfondochat &chat) const override;
    void attachMicrophone(sfondochat &chat, bool on) override;
    void setSoundVolume(qreal volume) override;
};
