// A stand-in for the chat screen's cam column, on the 800 by 480 canvas: the watched cam panel
// with its status line, and the own preview with the own nick under it.
import QtQuick
import Zorvel.Media

Item {
    id: root
    width: 800
    height: 480
    property QtObject watched
    property QtObject own
    property bool zoomed: false

    Rectangle { anchors.fill: parent; color: "#e8e8e8" }

    Rectangle {
        objectName: "_convideo"
        x: root.zoomed ? 0 : 7
        y: root.zoomed ? 0 : 31
        width: root.zoomed ? 800 : 199
        height: root.zoomed ? 482 : 166
        z: 1
        color: "black"
        VideoView {
            objectName: "_video"
            anchors.fill: parent
            source: root.watched
        }
        Text {
            objectName: "txt_status"
            anchors { left: parent.left; bottom: parent.bottom; margins: 4 }
            text: "@bot 27"
            color: "white"
            font.pixelSize: 12
        }
    }

    VideoView {
        objectName: "mycam"
        x: 7
        y: 240
        width: 199
        height: 166
        z: 2
        source: root.own
    }
    Text {
        objectName: "my_nick"
        x: 7
        y: 410
        text: "@io"
        font.pixelSize: 14
    }
}
