pragma Singleton
import QtQuick
import Zorvel.Shell

// The app's palette and type scale, shared by every screen's design.
QtObject {
    readonly property color primary: "#3949AB"
    readonly property color primaryDark: "#283593"
    readonly property color primaryDeep: "#1A237E"
    readonly property color primaryLight: "#C5CAE9"
    readonly property color accent: "#E53935"
    readonly property color accentDark: "#B71C1C"
    readonly property color surface: "#FFFFFF"
    readonly property color surfaceDim: "#F4F5FB"
    readonly property color divider: "#E0E0E0"
    readonly property color textPrimary: "#212121"
    readonly property color textSecondary: "#616161"
    readonly property color textHint: "#9E9E9E"
    readonly property color scrim: "#99000000"
    readonly property color stage: "#141B47"

    // Left to right, over the full canvas width.
    readonly property Gradient backdrop: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0.0; color: "#1A237E" }
        GradientStop { position: 1.0; color: "#3F51B5" }
    }

    readonly property string fontFamily: "DejaVu Sans"
    // Every text size of the designs goes through px(): the system's large text grows them all.
    readonly property real textScale: TextScale.factor
    function px(size: real): int {
        return Math.round(size * textScale)
    }
    readonly property int titleSize: 22
    readonly property int bodySize: 17
    readonly property int captionSize: 13
    readonly property int cardRadius: 14
}
