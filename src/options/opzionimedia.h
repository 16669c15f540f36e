#pragma once

#include "opzionidevices.h"

// The options' device side: the chat screen's outgoing stream and microphone, and the app's
// sound volume of the media layer.
class opzioniMedia : public opzioniDevices {
public:
    bool hasOutgoingStream(const sfondochat &chat) const override;
    void attachMicrophone(sfondochat &chat, bool on) override;
    void setSoundVolume(qreal volume) override;
};
