import QtQuick
import Zorvel.Shell

// Dims the whole stage under a modal panel and takes its taps, wherever the panel's screen sits.
// It lies in a screen's design (whose top-left is the screen's corner, screenY below the stage's
// top) and reaches from the stage's top to its bottom; on the stage itself, set y to 0.
Rectangle {
    id: scrim

    property RootScreen rootScreen
    signal tapped

    y: scrim.rootScreen ? -scrim.rootScreen.screenY : 0
    width: 800
    height: scrim.rootScreen ? scrim.rootScreen.stageHeight : 480
    color: Theme.scrim

    MouseArea {
        anchors.fill: parent
        Accessible.ignored: true
        onClicked: scrim.tapped()
    }
}
