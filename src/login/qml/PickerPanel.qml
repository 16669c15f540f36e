pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Login

// A picker over the whole stage: a card with a title and a scrolling list of large rows, opened
// at the chosen row. Rows are recycled while scrolling, a pressed row is not highlighted, and a
// tap counts on release; a tap outside the card closes the picker without a pick.
Item {
    id: panel

    property PickerList screen
    property int cardHeight: 420
    property color rowColor: Theme.textPrimary

    width: 800
    height: 480

    StageScrim {
        objectName: "pickerScrim"
        rootScreen: panel.screen ? panel.screen.rootScreen : null
        onTapped: panel.screen.dismiss()
    }

    Card {
        anchors.centerIn: parent
        width: 340
        height: panel.cardHeight

        // Taps on the card off the rows are not taps outside.
        MouseArea {
            anchors.fill: parent
            Accessible.ignored: true
        }

        Label {
            id: heading

            x: 24
            height: 60
            verticalAlignment: Text.AlignVCenter
            text: panel.screen ? panel.screen.title : ""
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(20)
            font.bold: true
            color: Theme.primaryDark
        }

        Rectangle {
            anchors.top: heading.bottom
            width: parent.width
            height: 1
            color: Theme.divider
        }

        ListView {
            objectName: "_lista"
            anchors.top: heading.bottom
            anchors.topMargin: 1
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            clip: true
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            model: panel.screen ? panel.screen._lista : null

            Component.onCompleted: positionViewAtIndex(panel.screen.initialRow, ListView.Center)

            ScrollIndicator.vertical: ScrollIndicator {}

            delegate: Item {
                id: row

                required property int index
                required property string label

                objectName: "row" + index
                width: ListView.view.width
                height: 56
                Accessible.role: Accessible.ListItem
                Accessible.name: label.replace(/<[^>]*>/g, "")
                Accessible.onPressAction: panel.screen.rowTapped(index)

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.label
                    textFormat: Text.StyledText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.px(24)
                    color: panel.rowColor
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.leftMargin: 24
                    anchors.right: parent.right
                    height: 1
                    color: "#EEEEEE"
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: panel.screen.rowTapped(row.index)
                }
            }
        }
    }
}
