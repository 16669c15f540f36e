pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell

// The filter pop-up of a directory list: a card of buttons under the list's filter button.
// A tap elsewhere on the card does nothing.
Item {
    id: popup

    property QtObject screen

    width: 220
    height: card.height

    Component.onCompleted: screen.shown()

    Card {
        id: card

        width: parent.width
        height: column.implicitHeight + 16

        MouseArea {
            anchors.fill: parent
            Accessible.ignored: true
        }

        Column {
            id: column

            x: 8
            y: 8
            width: parent.width - 16
            spacing: 2

            Repeater {
                model: popup.screen ? popup.screen.buttons : []

                ItemDelegate {
                    required property var modelData

                    objectName: modelData.objectName
                    width: column.width
                    height: 46
                    focusPolicy: Qt.NoFocus
                    text: modelData.text
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.text
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.px(16)
                    onClicked: modelData.click()
                }
            }
        }
    }
}
