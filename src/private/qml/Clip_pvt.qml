import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Smiley
import Zorvel.Chat
import Zorvel.Private

// The private window: the actions on the peer in a column on the left, the conversation with
// the peer's nick over it, the input row below; the smiley picker and the photo viewer lie
// over it while open.
Item {
    id: root

    property PvtWindow screen

    width: 576
    height: 480

    Component.onCompleted: screen.shown()

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceDim
    }

    // Taps on the sheet go nowhere under it.
    MouseArea {
        anchors.fill: parent
        Accessible.ignored: true
    }

    Column {
        x: 4
        y: 4
        spacing: 5

        SideButton {
            objectName: "view"
            control: root.screen.view
            glyph: "\u25C9"
        }
        SideButton {
            objectName: "_ignora"
            control: root.screen._ignora
            glyph: "\u2298"
        }
        SideButton {
            objectName: "report"
            control: root.screen.report
            glyph: "\u2691"
            tint: "#F57C00"
        }
        SideButton {
            objectName: "close"
            control: root.screen.close
            glyph: "\u2715"
            tint: Theme.accent
        }
        SideButton {
            objectName: "back"
            control: root.screen.back
            glyph: "\u2190"
            tint: Theme.primaryDark
        }
    }

    Rectangle {
        x: 76
        y: 4
        width: 495
        height: 420
        radius: 6
        color: "#FFFFFF"
        border.color: Theme.divider
    }

    ViewSlot {
        objectName: "outputSlot"
        Accessible.role: Accessible.StaticText
        Accessible.name: "Conversazione privata"
        x: 76
        y: 4
        width: 495
        height: 420
        view: root.screen._output
    }

    Rectangle {
        objectName: "_info_room"
        x: 86
        y: 10
        z: 2
        width: nickLabel.implicitWidth + 28
        height: 30
        radius: 15
        visible: root.screen._info_room.visible
        Accessible.role: Accessible.Button
        Accessible.name: root.screen.labelstanza.text
        Accessible.onPressAction: root.screen._info_room.click()
        color: "#E63949AB"

        Label {
            id: nickLabel

            objectName: "labelstanza"
            anchors.centerIn: parent
            text: "\u2709  " + root.screen.labelstanza.text
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(14)
            font.bold: true
            color: "#FFFFFF"
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.screen._info_room.click()
        }
    }

    // The input row: smiley button, the input line, send or photo.
    ComposerRow {
        x: 76
        y: 430
        width: 495
        screen: root.screen
        inputName: "Messaggio privato"
        inputWidth: 340
        maxLength: root.screen.maxInput

        ActionButton {
            objectName: "btn_add_upload"
            x: 400
            width: 95
            height: 44
            visible: root.screen.btn_add_upload.visible
            enabled: root.screen.btn_add_upload.enabled
            text: "\u25A3 Foto"
            fill: "#0099CC"
            onClicked: root.screen.btn_add_upload.click()
        }
    }

    // The smiley picker over the conversation.
    Loader {
        objectName: "smileyHost"
        x: 70
        y: 270
        z: 20
        active: root.screen.composer.clip_smi !== null
        sourceComponent: Boxsmiley {}
        // Bound from here: the loaded design does not see this file's ids.
        onLoaded: item.controller = Qt.binding(() => root.screen.composer.clip_smi)
    }

    // The photo viewer over the whole window.
    Loader {
        objectName: "fotoDownHost"
        x: -14
        z: 30
        active: root.screen._fotoDown !== null
        sourceComponent: FotoDown {}
        onLoaded: item.screen = Qt.binding(() => root.screen._fotoDown)
    }
}
