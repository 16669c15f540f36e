pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Directories

// The user list: its bar with the send-private and filter buttons, the search box once the
// list has been pulled, the users beneath, and the private window over it while one is open.
Item {
    id: panel

    property UserList screen
    // How far the list must be pulled past its top for a reload.
    readonly property real pullDistance: 50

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
        title: "Utenti"
        z: 2

        ActionButton {
            objectName: "_sendpvt"
            visible: panel.screen._sendpvt.visible
            width: Math.max(190, implicitWidth)
            height: 40
            fill: Theme.accent
            text: "\u2709 " + panel.screen._sendpvt.text
            onClicked: panel.screen._sendpvt.click()
        }

        ActionButton {
            objectName: "_filter"
            width: Math.max(160, implicitWidth)
            height: 40
            fill: Theme.primaryDark
            text: panel.screen._txtfilter.text + "  \u25BE"
            onClicked: panel.screen._filter.click()
        }
    }

    TextField {
        id: search

        objectName: "_search"
        Accessible.name: "Cerca per nick"
        x: 8
        y: 64
        width: panel.screen.listWidth
        height: 46
        visible: panel.screen._search.visible
        text: panel.screen._search.text
        maximumLength: 40
        leftPadding: 40
        inputMethodHints: Qt.ImhNoPredictiveText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.px(16)
        color: text === "Cerca per nick" ? Theme.textHint : Theme.textPrimary
        Material.accent: Theme.primary
        background: Rectangle {
            radius: 23
            color: "#FFFFFF"
            border.color: search.activeFocus ? Theme.primary : Theme.divider
            border.width: search.activeFocus ? 2 : 1

            Text {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2315"
                font.pixelSize: Theme.px(20)
                color: Theme.textHint
            }
        }
        onTextEdited: panel.screen._search.edit(text)
        onPressed: panel.screen._search.click()
        onActiveFocusChanged: panel.screen._search.setFocused(activeFocus)
    }

    Rectangle {
        x: 8
        y: list.y
        width: list.width
        height: list.height
        color: Theme.surface
        radius: 4
    }

    // What a pull means, above the rows.
    Text {
        objectName: "pullText"
        x: 8
        width: list.width
        y: list.y + Math.max(0, list.originY - list.contentY) / 2 - height / 2
        height: 30
        visible: panel.screen.refreshing || list.originY - list.contentY > 4
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: panel.screen.refreshing ? panel.screen.refreshText : panel.screen.pullText
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.px(14)
        font.bold: true
        color: Theme.primary
    }

    ListView {
        id: list

        property bool armed: false

        objectName: "_lista"
        x: 8
        y: search.visible ? 116 : 66
        width: panel.screen.listWidth
        height: panel.screen.listHeight - (search.visible ? 50 : 0)
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.DragOverBounds
        model: panel.screen._lista
        // The rows move down under the refreshing text while a reload runs.
        topMargin: panel.screen.refreshing ? 30 : 0
        // A list at rest keeps where the margin left it: once the reload is over the rows
        // must come back up, or a gap and the pull text stay with nothing pulled.
        onTopMarginChanged: {
            if (!dragging && !flicking)
                returnToBounds()
        }

        ScrollIndicator.vertical: ScrollIndicator {}

        onContentYChanged: {
            if (dragging && originY - contentY > panel.pullDistance)
                armed = true
        }
        onDraggingChanged: {
            if (!dragging && armed) {
                armed = false
                if (panel.screen.listening)
                    panel.screen.pickersrefresh()
            }
        }

        delegate: DirectoryRow {
            screen: panel.screen
            highlighted: index === panel.screen.highlighted
            onTapped: (row) => panel.screen.pickersChanged(row)
        }
    }

    // A search or a filter that leaves nobody.
    Text {
        objectName: "noResult"
        x: list.x
        y: list.y + 40
        width: list.width
        visible: panel.screen._lista.count === 0
        horizontalAlignment: Text.AlignHCenter
        text: "Nessun utente trovato con la tua ricerca!"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.px(16)
        color: Theme.textHint
    }

    Connections {
        target: panel.screen

        function onScrollToTopRequested() {
            list.positionViewAtBeginning()
        }

        function onRelayoutRequested() {
            list.forceLayout()
        }
    }

    // The pop-up stays open until an option or the filter button is pressed, and a tap beside
    // it reaches the row there.
    ScreenHost {
        objectName: "comboFilterHost"
        x: 576 - 10 - 160 - 50 + 220 - width
        y: 56
        z: 4
        width: Math.round(220 * Theme.textScale)
        height: 230
        screen: panel.screen._comboFilter
        design: panel.screen.comboFilterDesign
    }

    // The private window lies over the whole panel.
    ScreenHost {
        objectName: "pvtHost"
        z: 10
        width: 576
        height: 480
        screen: panel.screen._pvt
        design: panel.screen.pvtDesign
    }
}
