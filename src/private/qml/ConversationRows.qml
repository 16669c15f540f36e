pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Private

// The rows of the conversation list: the peer's icon, nick, last line and unread count, pulled
// down to refresh. Kept from one list to the next by ConversationRowsSlot; `screen` is the list
// that shows it now, or null between two lists.
ListView {
    id: list

    property ConversationList screen

    objectName: "uiList1"
    clip: true
    boundsBehavior: Flickable.DragOverBounds

    readonly property bool pulled: contentY < originY - 56

    onDragEnded: if (pulled && screen) screen.check_new()

    ScrollIndicator.vertical: ScrollIndicator {}

    // The pull text sits above the first row and shows as the list is pulled down.
    Label {
        objectName: "pullText"
        y: -list.contentY + list.originY - 40
        width: list.width
        horizontalAlignment: Text.AlignHCenter
        visible: list.contentY < list.originY - 4
        text: list.pulled && list.screen ? list.screen.pullText : "\u2193"
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.px(14)
        color: Theme.textSecondary
    }

    delegate: Rectangle {
        id: row

        required property int index
        required property string label
        required property string image
        required property string label2
        required property string label3

        objectName: "row" + index
        width: ListView.view.width
        height: 66
        Accessible.role: Accessible.ListItem
        Accessible.name: (label + ", " + label2 + (label3 !== "" ? ", " + label3 : ""))
                         .replace(/<[^>]*>/g, "").replace(/\s+/g, " ").trim()
        Accessible.onPressAction: if (list.screen) list.screen.pickersChanged(index)
        color: tap.pressed ? Theme.primaryLight : "transparent"

        Image {
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            fillMode: Image.PreserveAspectFit
            source: PrivatePictures.url(row.image)
        }

        Text {
            objectName: "label"
            x: 50
            y: 10
            width: 200
            elide: Text.ElideRight
            text: row.label
            textFormat: Text.StyledText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(17)
            font.bold: true
            color: Theme.textPrimary
        }

        Text {
            objectName: "label3"
            x: parent.width - 212
            y: 12
            width: 200
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
            text: row.label3
            textFormat: Text.StyledText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(14)
            font.bold: true
            color: Theme.accent
        }

        Text {
            objectName: "label2"
            x: 50
            y: 37
            width: parent.width - 62
            elide: Text.ElideRight
            text: row.label2
            textFormat: Text.StyledText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(13)
            color: Theme.textSecondary
        }

        Rectangle {
            anchors.bottom: parent.bottom
            x: 50
            width: parent.width - 50
            height: 1
            color: Theme.divider
        }

        MouseArea {
            id: tap

            anchors.fill: parent
            onClicked: if (list.screen) list.screen.pickersChanged(row.index)
        }
    }
}
