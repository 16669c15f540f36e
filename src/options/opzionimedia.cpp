#include "opzionimedia.h"

#include "optionslog.h"
#include "sfondochat.h"
#include "soundvolume.h"

bool opzioniMedia::hasOutgoingStream(const sfondochat &chat) const {
    return chat.camControl().hasStreamUp();
}

void opzioniMedia::attachMicrophone(sfondochat &chat, bool on) {
    qCDebug(lcOptions) << "microphone on the outgoing stream:" << on;
    chat.camControl().attachMicrophoneToStream(on);
}

void opzioniMedia::setSoundVolume(qreal volume) {
    media::SoundVolume::instance()->setVolume(volume);
}
