import QtQuick
import Zorvel.Shell

// A tile of the chat screen's menu rail: a glyph over a caption, forwarding its tap to the
// control it shows.
Item {
    id: tile

    property ScreenControl control
    property string glyph

    width: 78
    height: 84
    visible: control ? control.visible : false
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: control ? control.text : ""
    Accessible.onPressAction: control.click()
    Keys.onSpacePressed: control.click()
    Keys.onReturnPressed: control.click()

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: tap.pressed ? "#33FFFFFF" : (tap.containsMouse ? "#22FFFFFF" : "#14FFFFFF")
        border.color: "#FFFFFF"
        border.width: tile.activeFocus ? 2 : 0
    }

    Column {
        anchors.centerIn: parent
        spacing: 4

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.glyph
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 30
            color: "#FFFFFF"
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.control ? tile.control.text : ""
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(13)
            font.bold: true
            color: "#E8EAF6"
        }
    }

    MouseArea {
        id: tap

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.control.click()
    }
}
