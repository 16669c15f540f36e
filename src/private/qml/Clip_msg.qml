import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Private

// The list of open conversations: rows with the peer's icon, nick, last line and unread count,
// pulled down to refresh; the back and close-all buttons below. An open private window covers
// it whole.
Item {
    id: root

    property ConversationList screen

    width: 576
    height: 480

    Component.onCompleted: screen.shown()

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceDim
    }

    Card {
        id: holder

        objectName: "placeholder"
        x: 5
        y: 5
        width: 560
        height: 410

        ListView {
            id: list

            objectName: "uiList1"
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            model: root.screen.uiList1

            readonly property bool pulled: contentY < originY - 56

            onDragEnded: if (pulled) root.screen.check_new()

            ScrollIndicator.vertical: ScrollIndicator {}

            // The pull text sits above the first row and shows as the list is pulled down.
            Label {
                objectName: "pullText"
                y: -list.contentY + list.originY - 40
                width: list.width
                horizontalAlignment: Text.AlignHCenter
                visible: list.contentY < list.originY - 4
                text: list.pulled ? root.screen.pullText : "\u2193"
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.textSecondary
            }

            Connections {
                target: root.screen

                function onLayoutRequested(width, height) {
                    holder.width = width
                    holder.height = height
                    list.forceLayout()
                }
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
                color: tap.pressed ? Theme.primaryLight : "transparent"

                Image {
                    x: 9
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    fillMode: Image.PreserveAspectFit
                    source: root.screen.pictureUrl(row.image)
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
                    font.pixelSize: 17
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
                    font.pixelSize: 14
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
                    font.pixelSize: 13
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
                    onClicked: root.screen.pickersChanged(row.index)
                }
            }
        }
    }

    ActionButton {
        objectName: "back"
        x: 5
        y: 424
        width: 150
        height: 48
        text: "\u2190  " + root.screen.back.text
        fill: Theme.primary
        onClicked: root.screen.back.click()
    }

    ActionButton {
        objectName: "_removePvt"
        x: 565 - width
        y: 424
        width: 190
        height: 48
        text: "\u2715  " + root.screen._removePvt.text
        fill: Theme.accent
        onClicked: root.screen._removePvt.click()
    }

    // The private window, over the whole panel.
    ScreenHost {
        objectName: "pvtHost"
        width: 576
        height: 480
        z: 10
        screen: root.screen._pvt
        design: root.screen.pvtDesign
    }
}
