import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell

// The alert dialog: a full-area panel holding a card with the title, the message and the close
// control. A wait shows its close control greyed out. The stage dims what lies below it.
Item {
    id: root

    property AlertDialog screen

    width: 800
    height: 480

    // Swallows taps meant for the screen below.
    MouseArea {
        anchors.fill: parent
        Accessible.ignored: true
    }

    Card {
        id: card

        anchors.centerIn: parent
        width: 460
        height: Math.min(parent.height - 48, content.implicitHeight + 48)

        Column {
            id: content

            anchors.fill: parent
            anchors.margins: 24
            spacing: 14

            Label {
                objectName: "title"
                width: parent.width
                text: root.screen ? root.screen.title : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.px(Theme.titleSize)
                font.bold: true
                color: Theme.primaryDark
            }

            Rectangle {
                width: parent.width
                height: 2
                radius: 1
                color: Theme.primaryLight
            }

            Label {
                objectName: "msg"
                width: parent.width
                text: root.screen ? root.screen.msg : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.15
                font.family: Theme.fontFamily
                font.pixelSize: Theme.px(Theme.bodySize)
                color: Theme.textPrimary
            }

            Item {
                width: parent.width
                height: 52

                ActionButton {
                    objectName: "bnt_chiudi"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    text: root.screen ? root.screen.bnt_chiudi.text : ""
                    enabled: root.screen ? root.screen.bnt_chiudi.enabled : false
                    width: 120
                    onClicked: root.screen.bnt_chiudi.click()
                }
            }
        }
    }
}
