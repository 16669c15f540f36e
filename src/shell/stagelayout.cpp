#include "stagelayout.h"

#include <cmath>

namespace {
double roundHalfUp(double v) {
    return std::floor(v + 0.5);
}
} // namespace

stageLayout stageLayout::of(int stageWidth, int stageHeight) {
    stageLayout l;
    l._large = stageWidth;
    l.appScale = roundHalfUp(double(designHeight) * stageWidth / designWidth);
    l.Ypos = roundHalfUp((stageHeight - l.appScale) / 2);
    if (l.appScale > stageHeight) {
        // Too wide for the stage: fill it and let the canvas stretch unevenly.
        l.Ypos = 0;
        l.appScale = stageHeight;
    }
    return l;
}

QRect stageLayout::stageInWindow(QSize window) {
    const int w = window.width();
    const int h = window.height();
    if (w <= 0 || h <= 0 || qint64(w) * designHeight <= qint64(h) * designWidth)
        return QRect(0, 0, qMax(w, 0), qMax(h, 0));
    const int width = int(roundHalfUp(double(h) * designWidth / designHeight));
    return QRect((w - width) / 2, 0, width, h);
}
