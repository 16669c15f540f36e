import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Private

// The photo viewer: the sender's nick over the photo, shown within 500 by 360 and centred in
// the viewer's area, a loading note until it arrives, and the close button.
Item {
    id: root

    property PhotoViewer screen

    width: 590
    height: 514

    Rectangle {
        anchors.fill: parent
        color: "#F2141B47"
    }

    // The viewer takes every tap.
    MouseArea {
        anchors.fill: parent
    }

    Label {
        objectName: "titile"
        x: 24
        y: 22
        width: parent.width - 150
        elide: Text.ElideRight
        text: root.screen.titile.text
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 18
        font.bold: true
        color: "#FFFFFF"
    }

    ActionButton {
        objectName: "chiudi"
        x: parent.width - width - 24
        y: 14
        width: 110
        height: 42
        text: "\u2715  " + root.screen.chiudi.text
        fill: Theme.accent
        onClicked: root.screen.chiudi.click()
    }

    Rectangle {
        objectName: "frame"
        visible: root.screen.imageLoader.width > 0
        x: root.screen.imageLoader.x - 4
        y: root.screen.imageLoader.y - 4
        width: root.screen.imageLoader.width + 8
        height: root.screen.imageLoader.height + 8
        radius: 4
        color: "#FFFFFF"
    }

    PhotoView {
        objectName: "imageLoader"
        x: root.screen.imageLoader.x
        y: root.screen.imageLoader.y
        width: root.screen.imageLoader.width
        height: root.screen.imageLoader.height
        picture: root.screen.picture
    }

    Column {
        objectName: "infoload"
        anchors.centerIn: parent
        spacing: 14
        visible: root.screen.infoload.visible

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: root.screen.infoload.text !== "Si è verificato un errore!"
            visible: running
            Material.accent: "#FFFFFF"
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.screen.infoload.text
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 17
            color: "#FFFFFF"
        }
    }
}
