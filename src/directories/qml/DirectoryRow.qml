import QtQuick
import Zorvel.Shell

// One row of a directory list: the icon, the title over the detail, and at the right a small
// mark or a text. The row is as high as its content; a tap counts on release without a drag.
Item {
    id: row

    required property int index
    required property string label
    required property string image
    required property string label2
    required property string image1
    required property string label3

    // The list's controller: it knows the pictures and hears the taps.
    property QtObject screen
    property bool highlighted: false

    signal tapped(int index)

    objectName: "row" + index
    // Read as one row: its title, its detail and its note, as plain text.
    Accessible.role: Accessible.ListItem
    Accessible.name: (label + ", " + label2 + (label3 !== "" ? ", " + label3 : ""))
                     .replace(/<[^>]*>/g, "").replace(/&nbsp;/g, " ").replace(/\s+/g, " ").trim()
    Accessible.selected: highlighted
    // A row the list keeps for reuse holds what it last showed: no reader hears it, and it
    // takes no tap.
    Accessible.ignored: index < 0
    enabled: index >= 0
    Accessible.onPressAction: tapped(index)
    width: ListView.view ? ListView.view.width : 560
    height: Math.max(64, texts.implicitHeight + 16)

    Rectangle {
        anchors.fill: parent
        color: row.highlighted ? Theme.primaryLight : (tap.pressed ? "#EEF0FA" : Theme.surface)
    }

    Image {
        id: icon

        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        sourceSize.width: 40
        sourceSize.height: 40
        fillMode: Image.PreserveAspectFit
        source: row.screen ? row.screen.pictureUrl(row.image) : ""
        asynchronous: false
    }

    Column {
        id: texts

        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: mark.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "label"
            width: parent.width
            text: row.label
            textFormat: Text.StyledText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(18)
            color: "#333333"
        }

        Text {
            objectName: "label2"
            width: parent.width
            text: row.label2
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(14)
            color: "#666666"
        }
    }

    Item {
        id: mark

        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.image1 !== "" ? 28 : (row.label3 !== "" ? markText.implicitWidth : 0)
        height: 28

        Image {
            objectName: "image1"
            anchors.fill: parent
            visible: row.image1 !== ""
            sourceSize.width: 28
            sourceSize.height: 28
            source: row.screen && row.image1 !== "" ? row.screen.pictureUrl(row.image1) : ""
        }

        Text {
            id: markText

            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            visible: row.image1 === "" && row.label3 !== ""
            text: row.label3
            textFormat: Text.StyledText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(14)
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.leftMargin: 64
        anchors.right: parent.right
        height: 1
        color: Theme.divider
    }

    MouseArea {
        id: tap

        anchors.fill: parent
        // The mark at the right is not a control of its own: the whole row takes the tap.
        onClicked: if (!row.ListView.view || !row.ListView.view.moving) row.tapped(row.index)
    }
}
