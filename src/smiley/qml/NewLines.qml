pragma ComponentBehavior: Bound
import QtQuick
import Zorvel.Smiley

// Over the foot of a chat output: shown while lines have come in below a reader who scrolled
// up; a tap brings the newest line back and the output follows it again.
Rectangle {
    id: pill
    objectName: "newLines"

    property ZorvelSmiley view: null
    property color fill: "#3949AB"

    visible: view !== null && view.newLines
    width: caption.implicitWidth + 28
    height: 30
    radius: height / 2
    color: tap.pressed ? Qt.darker(fill, 1.2) : fill
    opacity: 0.92

    Text {
        id: caption
        anchors.centerIn: parent
        text: "\u2193 Nuovi messaggi"
        color: "#FFFFFF"
        font.pixelSize: 14
        font.bold: true
    }

    TapHandler {
        id: tap
        onTapped: pill.view.showNewest()
    }
}
