#pragma once

#include "screencontrol.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class CamsController;

// The cam overlay over the watched cam: zoom it, report its user, or go back. Each control
// first takes the handlers off all three, so that a second tap before the overlay goes does
// nothing. The cams controller owns it (_cli_cam) and removes it through _cli_camChiudi.
class cli_cam : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CamOverlay)
    QML_UNCREATABLE("made by the chat screen")
    Q_PROPERTY(ScreenControl *_zoom MEMBER _zoom CONSTANT)
    Q_PROPERTY(ScreenControl *_abuse MEMBER _abuse CONSTANT)
    Q_PROPERTY(ScreenControl *back MEMBER back CONSTANT)
    Q_PROPERTY(qreal x READ x CONSTANT)
    Q_PROPERTY(qreal y READ y CONSTANT)

public:
    // Where it opens on the 800 by 480 canvas.
    static constexpr qreal kX = 6;
    static constexpr qreal kY = 35;

    explicit cli_cam(CamsController &cams, QObject *parent = nullptr);

    qreal x() const { return kX; }
    qreal y() const { return kY; }

    ScreenControl *_zoom;
    ScreenControl *_abuse;
    ScreenControl *back;

private:
    void detachAll();
    void onZoom();
    void onAbuse();
    void onBack();

    CamsController &m_cams;
};
