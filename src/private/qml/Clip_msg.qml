import QtQuick
import Zorvel.Shell
import Zorvel.Private

// The list of open conversations: its rows (ConversationRows.qml), pulled down to refresh; the
// back and close-all buttons below. An open private window covers it whole.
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

        ConversationRowsSlot {
            id: rows

            anchors.fill: parent
            screen: root.screen
        }

        Connections {
            target: root.screen

            function onLayoutRequested(width, height) {
                holder.width = width
                holder.height = height
                rows.forceLayout()
            }
        }
    }

    ActionButton {
        objectName: "back"
        x: 5
        y: 424
        width: Math.max(150, implicitWidth)
        height: 48
        text: "\u2190  " + root.screen.back.text
        fill: Theme.primary
        onClicked: root.screen.back.click()
    }

    ActionButton {
        objectName: "_removePvt"
        x: 565 - width
        y: 424
        width: Math.max(190, implicitWidth)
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
