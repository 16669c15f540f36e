import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Smiley
import Zorvel.Chat

// The chat screen: the cams column on the left, the menu rail, the public output with its
// room banner and the input row; a panel lies over the rail and the output while it is open.
// What lies over what is the screen's stacking order: each layer takes its z from it, and the
// screen's own items (backdrop, captions, rail, output, input row) are its lowest layer.
Item {
    id: root

    property ChatScreen screen

    width: 800
    height: 480
    clip: true

    Component.onCompleted: screen.shown()

    // The cams column and the rail sit on the app's backdrop; the chat on a light sheet.
    Rectangle {
        z: root.screen.stacking.chat.z
        width: 306
        height: parent.height
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#1A237E" }
            GradientStop { position: 1.0; color: "#283593" }
        }
    }

    Rectangle {
        z: root.screen.stacking.chat.z
        x: 306
        width: parent.width - x
        height: parent.height
        color: Theme.surfaceDim
    }

    // Watched cam and its caption.
    Label {
        objectName: "User_selezionato"
        z: root.screen.stacking.chat.z
        x: root.screen.User_selezionato.x + 2
        y: root.screen.User_selezionato.y
        width: root.screen.User_selezionato.width - 4
        height: root.screen.User_selezionato.height
        verticalAlignment: Text.AlignVCenter
        // Long nicks and the empty caption shrink to the column's width before they are cut.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        elide: Text.ElideRight
        text: root.screen.User_selezionato.text !== "" ? root.screen.User_selezionato.text
                                                       : "Nessun nick selezionato!"
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.px(14)
        font.bold: root.screen.User_selezionato.text !== ""
        color: root.screen.User_selezionato.text !== "" ? "#FFFFFF" : Theme.primaryLight
    }

    CamArea {
        id: watched

        objectName: "_convideo"
        accessibleName: "Cam che guardi"
        place: root.screen._convideo
        z: root.screen.stacking.watchedCam.z
        source: root.screen.cams.videoSource
        zoomed: root.screen.cams.zoomed
        videoVisible: root.screen._video.visible
        status: root.screen.txt_status.text !== "" ? root.screen.txt_status.text
                                                   : "Tocca un utente con la cam per guardarla"
        statusVisible: root.screen.txt_status.visible
        cover: root.screen.txt_sensibile.text
        onTapped: root.screen.cams._cli_camFun()

        Connections {
            target: root.screen.cams

            function onVideoCleared() {
                watched.clearPicture()
            }
        }
    }

    Loader {
        objectName: "camOverlayHost"
        z: root.screen.stacking.camOverlay.z
        active: root.screen.cams._cli_cam !== null
        sourceComponent: CliCam {}
        // Bound from here: the loaded design does not see this file's ids.
        onLoaded: item.controller = Qt.binding(() => root.screen.cams._cli_cam)
    }

    // Own cam and its caption.
    Label {
        objectName: "my_nick"
        z: root.screen.stacking.chat.z
        x: root.screen.my_nick.x + 2
        y: root.screen.my_nick.y
        width: root.screen.my_nick.width - 4
        height: root.screen.my_nick.height
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: root.screen.my_nick.text
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.px(14)
        font.bold: true
        color: "#FFFFFF"
    }

    CamArea {
        id: own

        objectName: "mycam"
        accessibleName: "La tua cam"
        place: root.screen.mycam
        z: root.screen.stacking.ownCam.z
        source: root.screen.cams.mycamSource
        videoVisible: root.screen.mycam.visible
        status: root.screen.txt_Mystatus.text

        Connections {
            target: root.screen.cams

            function onPreviewCleared() {
                own.clearPicture()
            }
        }
    }

    // Between the two cams: the unread badge and the exit button, reachable while a panel
    // is open.
    Item {
        x: 7
        y: 207
        width: 199
        height: 46
        z: root.screen.stacking.chat.z

        Rectangle {
            objectName: "_count"
            // The unread total of the conversations; hidden at 0.
            readonly property int total: root.screen.conversations
                                         ? root.screen.conversations.unreadTotal : 0
            visible: total !== 0
            x: 0
            anchors.verticalCenter: parent.verticalCenter
            width: 88
            height: 34
            radius: 17
            color: Theme.accent

            Label {
                objectName: "count"
                anchors.centerIn: parent
                text: "\u2709 " + parent.total
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.px(15)
                font.bold: true
                color: "#FFFFFF"
            }
        }

        Rectangle {
            objectName: "_exit"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 96
            height: 38
            radius: 19
            visible: root.screen.panels._exit.visible
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: root.screen.panels._exit.text
            Accessible.onPressAction: root.screen.panels._exit.click()
            Keys.onSpacePressed: root.screen.panels._exit.click()
            color: exitTap.pressed ? "#33FFFFFF" : "#1FFFFFFF"
            border.color: "#66FFFFFF"

            Label {
                anchors.centerIn: parent
                text: "\u2715  " + root.screen.panels._exit.text
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.px(14)
                font.bold: true
                color: "#FFFFFF"
            }

            MouseArea {
                id: exitTap

                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.screen.panels._exit.click()
            }
        }
    }

    // The menu rail, wholly under a panel while one is open.
    Column {
        z: root.screen.stacking.chat.z
        x: 225
        y: 12
        spacing: 10

        MenuButton {
            objectName: "_btn_usr"
            control: root.screen.panels._btn_usr
            glyph: "\u263A"
        }
        MenuButton {
            objectName: "_btn_msg"
            control: root.screen.panels._btn_msg
            glyph: "\u2709"
        }
        MenuButton {
            objectName: "_btn_room"
            control: root.screen.panels._btn_room
            glyph: "\u2302"
        }
        MenuButton {
            objectName: "_audio"
            control: root.screen.panels._audio
            glyph: "\u2699"
        }
    }

    // The public output.
    Rectangle {
        z: root.screen.stacking.chat.z
        x: 306
        width: 494
        height: 428
        color: "#FFFFFF"
        visible: root.screen.composer._input.visible

        Rectangle {
            width: 1
            height: parent.height
            color: Theme.divider
        }
    }

    ViewSlot {
        objectName: "outputSlot"
        z: root.screen.stacking.chat.z
        Accessible.role: Accessible.StaticText
        Accessible.name: "Chat pubblica"
        x: 310
        y: 4
        width: 490
        height: 420
        view: root.screen._output
    }

    NewLines {
        x: 310 + (490 - width) / 2
        y: 4 + 420 - height - 8
        // Over the output, in the screen's own layer: declared after it.
        z: root.screen.stacking.chat.z
        view: root.screen._output
        fill: Theme.primary
    }

    // The room banner: a tile at the foot of the menu rail, so that it covers no line.
    Rectangle {
        objectName: "_info_room"
        x: root.screen._info_room.x
        y: root.screen._info_room.y
        z: root.screen.stacking.banner.z
        width: root.screen._info_room.width
        height: root.screen._info_room.height
        radius: 14
        visible: root.screen._info_room.visible
        Accessible.role: Accessible.Button
        Accessible.name: root.screen.labelstanza.text
        Accessible.onPressAction: root.screen._info_room.click()
        color: "#33000000"
        border.color: "#40FFFFFF"

        // The caption ("Stanza:", "Sei nella stanza:") over the room's name, which shrinks to
        // the tile's width.
        Column {
            objectName: "labelstanza"
            anchors.centerIn: parent
            width: parent.width - 8
            spacing: 3

            readonly property string text: root.screen.labelstanza.text
            readonly property int cut: text.indexOf(": ")

            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: parent.cut < 0 ? "" : parent.text.substring(0, parent.cut + 1)
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.px(11)
                color: Theme.primaryLight
            }

            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                elide: Text.ElideRight
                text: parent.cut < 0 ? parent.text : parent.text.substring(parent.cut + 2)
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.px(15)
                font.bold: true
                color: "#FFFFFF"
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.screen._info_room.click()
        }
    }

    // The input row: smiley button, the input line, the send button.
    ComposerRow {
        z: root.screen.stacking.chat.z
        y: 432
        x: 310
        width: 486
        visible: root.screen.composer._input.visible
        screen: root.screen
        inputName: "Messaggio pubblico"
        inputWidth: 336
    }

    // The smiley picker over the output.
    Loader {
        objectName: "smileyHost"
        x: 306
        y: 249
        z: root.screen.stacking.smileyPicker.z
        active: root.screen.composer.clip_smi !== null
        sourceComponent: Boxsmiley {}
        onLoaded: item.controller = Qt.binding(() => root.screen.composer.clip_smi)
    }

    // The open panel covers the rail and the chat.
    ScreenHost {
        objectName: "panelHost"
        x: 224
        width: 576
        z: root.screen.stacking.panel.z
        screen: root.screen.panels.panel
        design: root.screen.panels.panelDesign
    }

    // Network-loss dialogs, over everything on the screen; the newest, made last, on top.
    Item {
        objectName: "dialogsLayer"
        z: root.screen.stacking.dialogs.z
        width: 800
        height: 480

        Repeater {
            model: root.screen._clip_alert

            ScreenHost {
                required property var modelData

                screen: modelData
                design: "qrc:/qt/qml/Zorvel/Shell/AllertCon.qml"
            }
        }
    }
}
