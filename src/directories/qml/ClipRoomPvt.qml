import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Directories

// The private room panel: over the whole screen, a card with the note, the name field and
// the create and back buttons.
Item {
    id: panel

    property PrivateRoomPanel screen

    width: 800
    height: 480

    Component.onCompleted: screen.shown()

    Rectangle {
        anchors.fill: parent
        color: Theme.scrim
    }

    MouseArea {
        anchors.fill: parent
        Accessible.ignored: true
        onClicked: name.focus = false
    }

    Card {
        x: (parent.width - width) / 2
        y: 40
        width: 460
        height: 360

        Label {
            id: heading

            x: 24
            y: 18
            text: "Crea una stanza privata"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(22)
            font.bold: true
            color: Theme.primaryDark
        }

        Text {
            id: note

            objectName: "info"
            x: 24
            anchors.top: heading.bottom
            anchors.topMargin: 12
            width: parent.width - 48
            height: 84
            text: panel.screen.info.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(15)
            color: text.startsWith("Errore:") ? Theme.accentDark : Theme.textSecondary
        }

        TextField {
            id: name

            objectName: "imputpvt"
            Accessible.name: "Nome della stanza privata"
            x: 24
            anchors.top: note.bottom
            anchors.topMargin: 12
            width: parent.width - 48
            height: 52
            placeholderText: "Nome della stanza"
            text: panel.screen.imputpvt.text
            maximumLength: 64
            inputMethodHints: Qt.ImhNoPredictiveText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(18)
            Material.accent: Theme.primary
            onTextEdited: panel.screen.imputpvt.edit(text)
            onActiveFocusChanged: panel.screen.imputpvt.setFocused(activeFocus)
            onAccepted: panel.screen.btn_creaPvt.click()
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 22
            spacing: 12

            ActionButton {
                objectName: "back"
                width: 140
                fill: Theme.textSecondary
                text: panel.screen.back.text
                onClicked: panel.screen.back.click()
            }

            ActionButton {
                objectName: "btn_creaPvt"
                width: 180
                fill: Theme.primary
                text: panel.screen.btn_creaPvt.text
                onClicked: panel.screen.btn_creaPvt.click()
            }
        }
    }

    Connections {
        target: Qt.inputMethod

        function onVisibleChanged() {
            if (Qt.inputMethod.visible && name.activeFocus)
                panel.screen.onDisplayAreaChangeMove()
            else if (!Qt.inputMethod.visible)
                panel.screen.onDisplayAreaChange()
        }
    }
}
