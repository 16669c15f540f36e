#pragma once

// Where the 800 by 480 design canvas sits on the stage: stretched to the stage width and to
// 480/800 of it, centred vertically, capped at the stage height.
struct stageLayout {
    static constexpr int designWidth = 800;
    static constexpr int designHeight = 480;

    int _large = 0;      // width of the application area, stage pixels
    double appScale = 0; // height of the application area, stage pixels
    double Ypos = 0;     // offset of the area from the top of the stage

    static stageLayout of(int stageWidth, int stageHeight);

    // Design units to stage pixels, horizontally and vertically.
    double scaleX() const { return double(_large) / designWidth; }
    double scaleY() const { return appScale / designHeight; }
};
