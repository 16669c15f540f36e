/*
 * Forwards the options' device switches to the chat screen's stream and the app-wide sound volume,
 * keeping no state, so each answer reflects the chat at that moment.
 */
#include "opzionimedia.h"

#include "optionslog.h"
#include "sfondochat.h"
#include "soundvolume.h"

bool opzioniMedia::hasOutgoingStream(const sfondochat &chat) const {
    return chat.streamUp != nullptr;
}

void opzioniMedia::attachMicrophone(sfondochat &chat, bool on) {
    qCDebug(lcOptions) << "microphone on the outgoing stream:" << on;
    chat.attachMicrophoneToStream(on);
}

void opzioniMedia::setSoundVolume(qreal volume) {
    media::SoundVolume::instance()->setVolume(volume);
}
