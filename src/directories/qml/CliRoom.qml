pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Directories

// The room list: its bar with the view pop-up's button and the create button, the rooms
// beneath, and the private room panel over the whole screen while it is open.
Item {
    id: panel

    property RoomList screen

    width: 576
    height: 480

    Component.onCompleted: screen.shown()

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceDim
    }

    ListBar {
        id: bar

        back: panel.screen.back
        title: "Stanze"
        z: 2

        ActionButton {
            objectName: "_filter"
            width: Math.max(160, implicitWidth)
            height: 40
            fill: Theme.primaryDark
            text: panel.screen._txtfilter.text + "  \u25BE"
            onClicked: panel.screen._filter.click()
        }

        ActionButton {
            objectName: "create_room_pvt"
            width: Math.max(140, implicitWidth)
            height: 40
            fill: Theme.accent
            text: "+ " + panel.screen.create_room_pvt.text
            onClicked: panel.screen.create_room_pvt.click()
        }
    }

    Rectangle {
        x: 8
        y: 66
        width: list.width
        height: list.height
        color: Theme.surface
        radius: 4
    }

    ListView {
        id: list

        objectName: "_lista"
        x: 8
        y: 66
        width: panel.screen.listWidth
        height: panel.screen.listHeight
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.screen._lista

        ScrollIndicator.vertical: ScrollIndicator {}

        delegate: DirectoryRow {
            screen: panel.screen
            highlighted: index === panel.screen.highlighted
            onTapped: (row) => panel.screen.pickersChanged(row)
        }
    }

    Connections {
        target: panel.screen

        function onScrollToTopRequested() {
            list.positionViewAtBeginning()
        }

        function onRelayoutRequested() {
            list.width = panel.screen.listWidth
            list.height = panel.screen.listHeight
            list.forceLayout()
        }
    }

    // The pop-up stays open until an option or the filter button is pressed, and a tap beside
    // it reaches the row there.
    ScreenHost {
        objectName: "comboFilterHost"
        x: 576 - 10 - 140 - 8 - 160 + 220 - width
        y: 56
        z: 4
        width: Math.round(220 * Theme.textScale)
        height: 180
        screen: panel.screen._comboFilter
        design: panel.screen.comboFilterDesign
    }

    // The creation panel covers the whole screen, from its left edge.
    ScreenHost {
        objectName: "pvtPanelHost"
        x: -224
        z: 10
        screen: panel.screen._clip_room_pvt
        design: panel.screen.pvtPanelDesign
    }
}
