#include "opzionimedia.h"

#include "optionslog.h"
#include "sfondochat.h"
#include "soundvolume.h"

bool opzioniMedia::hasOutgoingStream(const sfondochat &chat) const {
    return chat.streamUp != nullptr;
}

void opzioniMedia::attachMicrophone(sfondochat &chat, bool on) {
    // The stream carries what the media layer captures; until it publishes, vars::gMIC alone
    // decides whether the next stream takes the microphone.
    (void)chat;
    qCDebug(lcOptions) << "microphone on the outgoing stream:" << on;
}

void opzioniMedia::setSoundVolume(qreal volume) {
    media::SoundVolume::instance()->setVolume(volume);
}
