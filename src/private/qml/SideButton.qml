import QtQuick
import Zorvel.Shell

// A tile of the private window's action column: a glyph over a caption, tinted when its
// control is in its second state, forwarding its tap to the control.
Item {
    id: tile

    property ScreenControl control
    property string glyph
    property color tint: Theme.primary

    width: 68
    height: 80
    visible: control ? control.visible : false
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: control ? control.text : ""
    Accessible.onPressAction: control.click()
    Keys.onSpacePressed: control.click()
    Keys.onReturnPressed: control.click()

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 12
        color: tap.pressed ? Qt.darker(tile.tint, 1.2)
                           : (tile.control && tile.control.checked ? Theme.accent : tile.tint)
    }

    Column {
        anchors.centerIn: parent
        spacing: 2

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.glyph
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 24
            color: "#FFFFFF"
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.control ? tile.control.text : ""
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(11)
            font.bold: true
            color: "#FFFFFF"
        }
    }

    MouseArea {
        id: tap

        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.control.click()
    }
}
