import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Chat

// The frame a menu button opens while its panel has no content of its own: a title bar with
// the back control over an empty sheet.
Item {
    id: frame

    property PanelFrameScreen screen

    width: 576
    height: 480

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceDim
    }

    Rectangle {
        id: bar

        width: parent.width
        height: 60
        color: Theme.primary

        ToolButton {
            objectName: "back"
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 52
            height: 52
            focusPolicy: Qt.TabFocus
            Accessible.name: frame.screen.back.text !== "" ? frame.screen.back.text : "Indietro"
            onClicked: frame.screen.back.click()

            contentItem: Text {
                text: "\u2190"
                font.family: Theme.fontFamily
                font.pixelSize: 28
                color: "#FFFFFF"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        Label {
            x: 66
            anchors.verticalCenter: parent.verticalCenter
            text: frame.screen ? frame.screen.title : ""
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(20)
            font.bold: true
            color: "#FFFFFF"
        }
    }

    Label {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 30
        text: "Niente da mostrare per ora"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.px(Theme.bodySize)
        color: Theme.textHint
    }
}
