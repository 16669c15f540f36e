import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Login

// The login screen: the brand on the left, the form on a card on the right; the pickers and the
// terms overlay lie over the whole screen while they are open.
Item {
    id: root

    property LoginScreen screen

    width: 800
    height: 480

    Component.onCompleted: screen.shown()

    // The backdrop is clipped to the screen so that its edges stay clean; the overlays are not,
    // since they dim the whole stage.
    Item {
        anchors.fill: parent
        clip: true

        Rectangle {
            anchors.fill: parent
            gradient: Theme.backdrop
        }

        // Soft discs behind the brand.
        Rectangle {
            x: -90
            y: 262
            width: 210
            height: 210
            radius: 105
            color: "#14FFFFFF"
        }
        Rectangle {
            x: 262
            y: 14
            width: 130
            height: 130
            radius: 65
            color: "#0FFFFFFF"
        }
    }

    Column {
        x: 40
        width: 340
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        ZorvelLogo {
            width: 104
            height: 104
        }

        Label {
            text: "Zorvel"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(54)
            font.bold: true
            font.letterSpacing: 1
            color: "#FFFFFF"
        }

        Label {
            width: parent.width
            text: "Video chat dal vivo: stanze pubbliche, webcam e messaggi privati."
            wrapMode: Text.Wrap
            lineHeight: 1.2
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(16)
            color: Theme.primaryLight
        }

        Row {
            spacing: 8
            topPadding: 6

            Repeater {
                model: ["Chat", "Webcam", "Privati"]

                Rectangle {
                    required property string modelData

                    width: chip.implicitWidth + 24
                    height: 28
                    radius: 14
                    color: "#26FFFFFF"

                    Label {
                        id: chip

                        anchors.centerIn: parent
                        text: parent.modelData
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.px(13)
                        color: "#FFFFFF"
                    }
                }
            }
        }
    }

    Card {
        id: card

        x: 420
        y: 38
        width: 348
        height: 404

        Column {
            anchors.fill: parent
            anchors.margins: 24
            anchors.topMargin: 20
            spacing: 10

            Label {
                text: "Entra in chat"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.px(Theme.titleSize)
                font.bold: true
                color: Theme.textPrimary
            }

            Column {
                width: parent.width
                spacing: 4

                Label {
                    text: "Nick"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.px(12)
                    color: Theme.primary
                }

                TextField {
                    id: nameField

                    objectName: "inputName"
                    Accessible.name: "Nick"
                    width: parent.width
                    topPadding: 8
                    bottomPadding: 8
                    text: root.screen.inputName.text
                    readOnly: !root.screen.inputName.editable
                    enabled: root.screen.inputName.selectable
                    selectByMouse: root.screen.inputName.selectable
                    inputMethodHints: Qt.ImhNoPredictiveText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.px(Theme.bodySize)
                    color: text === "Il tuo nome" ? Theme.textHint : Theme.textPrimary
                    Material.accent: Theme.primary
                    onTextEdited: root.screen.inputName.edit(text)
                    onAccepted: root.screen._entra.click()
                    onActiveFocusChanged: root.screen.inputName.setFocused(activeFocus)

                    Connections {
                        target: root.screen.inputName

                        function onFocusRequested() {
                            nameField.forceActiveFocus()
                        }

                        function onCaretRequested(pos) {
                            nameField.deselect()
                            nameField.cursorPosition = pos
                        }
                    }
                }
            }

            PickerField {
                width: parent.width
                caption: "Età"
                input: root.screen.inputEta
                button: root.screen._combtoeta
                placeholder: "Scegli l'età"
            }

            PickerField {
                width: parent.width
                caption: "Sesso"
                input: root.screen.inputsesso
                button: root.screen._combtosesso
                placeholder: "Scegli il sesso"
            }

            Item {
                width: 1
                height: 4
            }

            ActionButton {
                objectName: "_entra"
                width: parent.width
                height: 52
                text: root.screen._entra.text
                visible: root.screen._entra.visible
                enabled: root.screen._entra.enabled
                fill: Theme.primary
                font.pixelSize: Theme.px(16)
                onClicked: root.screen._entra.click()
            }

            ActionButton {
                objectName: "_entra_rosse"
                width: parent.width
                height: 52
                text: root.screen._entra_rosse.text
                visible: root.screen._entra_rosse.visible
                enabled: root.screen._entra_rosse.enabled
                fill: Theme.accent
                onClicked: root.screen._entra_rosse.click()
            }
        }
    }

    ScreenHost {
        objectName: "etaHost"
        screen: root.screen._eta
        design: Qt.resolvedUrl("Eta.qml")
        z: 10 + root.screen.stack.items.indexOf(screen)
    }

    ScreenHost {
        objectName: "sessoHost"
        screen: root.screen._sesso
        design: Qt.resolvedUrl("Sesso.qml")
        z: 10 + root.screen.stack.items.indexOf(screen)
    }

    ScreenHost {
        objectName: "privacyHost"
        screen: root.screen._privacy
        design: Qt.resolvedUrl("Privacy.qml")
        z: 10 + root.screen.stack.items.indexOf(screen)
    }
}
