#include "cli_cam.h"

#include "camscontroller.h"

cli_cam::cli_cam(CamsController &cams, QObject *parent)
    : QObject(parent)
    , _zoom(new ScreenControl(QStringLiteral("_zoom"), this, QStringLiteral("Ingrandisci")))
    , _abuse(new ScreenControl(QStringLiteral("_abuse"), this, QStringLiteral("Segnala")))
    , back(new ScreenControl(QStringLiteral("back"), this, QStringLiteral("Indietro")))
    , m_cams(cams) {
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
    m_cams.allargacam();
    m_cams._cli_camChiudi();
}

void cli_cam::onAbuse() {
    detachAll();
    m_cams.abuso();
    m_cams._cli_camChiudi();
}

void cli_cam::onBack() {
    detachAll();
    m_cams._cli_camChiudi();
}
