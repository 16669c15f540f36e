import QtQuick
import Zorvel.Shell
import Zorvel.Chat

// The cam overlay over the watched cam: zoom, report, back.
Rectangle {
    id: overlay

    property CamOverlay controller

    objectName: "cli_cam"
    x: controller ? controller.x : 6
    y: controller ? controller.y : 35
    width: 201
    height: 158
    radius: 10
    color: "#D90D1333"
    border.color: "#66FFFFFF"

    Column {
        anchors.centerIn: parent
        width: parent.width - 20
        spacing: 8

        ActionButton {
            objectName: "_zoom"
            width: parent.width
            height: 40
            text: "\u2922  " + overlay.controller._zoom.text
            fill: Theme.primary
            onClicked: overlay.controller._zoom.click()
        }
        ActionButton {
            objectName: "_abuse"
            width: parent.width
            height: 40
            text: "\u26A0  " + overlay.controller._abuse.text
            fill: Theme.accent
            onClicked: overlay.controller._abuse.click()
        }
        ActionButton {
            objectName: "back"
            width: parent.width
            height: 40
            text: overlay.controller.back.text
            fill: "#5C6BC0"
            onClicked: overlay.controller.back.click()
        }
    }
}
