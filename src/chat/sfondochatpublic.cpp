// The public output of the chat screen with its two bounded buffers, and the server's mute.
#include "sfondochat.h"

#include "publicchat.h"
#include "zorvelsmiley.h"

void sfondochat::user_clear() {
    addToBuffer(QString(), true);
}

void sfondochat::receive_muto() {
    WebcamStato();
    m_public->setMuto(true);
}

void sfondochat::leva_muto() {
    WebcamStato();
    m_public->setMuto(false);
}

void sfondochat::addToBuffer(const QString &line, bool erase) {
    // While a panel covers the output, lines wait in the replay buffer; an erase clears
    // nothing then.
    if (!m_outputShown) {
        m_outputBuffer.hold(smiley::converStringToRich(line));
        return;
    }
    if (erase) {
        m_outputBuffer.erase();
        return;
    }
    m_outputBuffer.add(line, smiley::converStringToRich(line));
}

void sfondochat::delBufferAll() {
    m_outputBuffer.hide();
}

void sfondochat::recoverBufferAll() {
    m_outputBuffer.restore();
}
