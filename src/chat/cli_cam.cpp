/*
 * Turns a tap on the cam overlay into calls on the chat screen that owns it. Each handler
 * detaches, acts and closes in that order, so nothing here touches the overlay once its removal
 * has been asked for.
 */
#include "cli_cam.h"

#include "sfondochat.h"

cli_cam::cli_cam(sfondochat &chat, QObject *parent)
    : QObject(parent)
    , _zoom(new ScreenControl(QStringLiteral("_zoom"), this, QStringLiteral("Ingrandisci")))
    , _abuse(new ScreenControl(QStringLiteral("_abuse"), this, QStringLiteral("Segnala")))
    , back(new ScreenControl(QStringLiteral("back"), this, QStringLiteral("Indietro")))
    , m_chat(chat) {
    setObjectName(QStringLiteral("cli_cam"));
    connect(_zoom, &ScreenControl::clicked, this, &cli_cam::onZoom);
    connect(_abuse, &ScreenControl::clicked, this, &cli_cam::onAbuse);
    connect(back, &ScreenControl::clicked, this, &cli_cam::onBack);
}

// Drops only the connections that end at this overlay; other listeners of the controls keep
// theirs.
void cli_cam::detachAll() {
    for (ScreenControl *control : {_zoom, _abuse, back})
        control->disconnect(this);
}

void cli_cam::onZoom() {
    detachAll();
    m_chat.allargacam();
    m_chat._cli_camChiudi();
}

void cli_cam::onAbuse() {
    detachAll();
    m_chat.abuso();
    m_chat._cli_camChiudi();
}

void cli_cam::onBack() {
    detachAll();
    m_chat._cli_camChiudi();
}
