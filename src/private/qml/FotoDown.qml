import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Private

// The photo viewer: the sender's nick over the photo, shown within 500 by 360 and centred in
// the viewer's area, a loading note until it arrives, and the close button.
Item {
    id: root

    property PhotoViewer screen
    // The host binds the viewer after making this item and drops it before taking the item
    // away: every binding reads through these, which hold while there is none.
    readonly property rect place: screen ? screen.imageLoader : Qt.rect(0, 0, 0, 0)
    readonly property string loadingText: screen ? screen.infoload.text : ""

    width: 590
    height: 514

    Rectangle {
        anchors.fill: parent
        color: "#F2141B47"
    }

    // The viewer takes every tap.
    MouseArea {
        anchors.fill: parent
        Accessible.ignored: true
    }

    Label {
        objectName: "titile"
        x: 24
        y: 22
        width: parent.width - 150
        elide: Text.ElideRight
        text: root.screen ? root.screen.titile.text : ""
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.px(18)
        font.bold: true
        color: "#FFFFFF"
    }

    ActionButton {
        objectName: "chiudi"
        x: parent.width - width - 24
        y: 14
        width: Math.max(110, implicitWidth)
        height: 42
        text: "\u2715  " + (root.screen ? root.screen.chiudi.text : "")
        fill: Theme.accent
        onClicked: if (root.screen) root.screen.chiudi.click()
    }

    Rectangle {
        objectName: "frame"
        visible: root.place.width > 0
        x: root.place.x - 4
        y: root.place.y - 4
        width: root.place.width + 8
        height: root.place.height + 8
        radius: 4
        color: "#FFFFFF"
    }

    PhotoView {
        objectName: "imageLoader"
        x: root.place.x
        y: root.place.y
        width: root.place.width
        height: root.place.height
        picture: root.screen ? root.screen.picture : undefined
    }

    Column {
        objectName: "infoload"
        anchors.centerIn: parent
        spacing: 14
        visible: root.screen !== null && root.screen.infoload.visible

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: root.loadingText !== "Si è verificato un errore!"
            visible: running
            Material.accent: "#FFFFFF"
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.loadingText
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(17)
            color: "#FFFFFF"
        }
    }
}
