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
