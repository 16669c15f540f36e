#pragma once

#include <QRect>
#include <QSize>

// Where the 800 by 480 design canvas sits on the stage: stretched to the stage width and to
// 480/800 of it, centred vertically, capped at the stage height.
struct stageLayout {
    static constexpr int designWidth = 800;
    static constexpr int designHeight = 480;

    int _large = 0;      // width of the application area, stage pixels
    double appScale = 0; // height of the application area, stage pixels
    double Ypos = 0;     // offset of the area from the top of the stage

    static stageLayout of(int stageWidth, int stageHeight);

    // Where the stage lies in a desktop window. A phone's screen is the stage; a window may be
    // made wider than the canvas's 5:3, and stretching the canvas across it would distort every
    // picture, so the stage keeps that aspect with bars at the sides, centred. A taller window
    // is the whole stage (the layout letterboxes it).
    static QRect stageInWindow(QSize window);

    // Design units to stage pixels, horizontally and vertically.
    double scaleX() const { return double(_large) / designWidth; }
    double scaleY() const { return appScale / designHeight; }
};
