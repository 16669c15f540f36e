pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Options

// The options screen: the fixed bar with the back control, the grouped list of switches
// beneath it, and the colour palette over everything while it is open.
Item {
    id: panel

    property OptionsScreen screen

    width: 576
    height: 480

    Component.onCompleted: screen.shown()

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceDim
    }

    ListView {
        id: list

        objectName: "_lista"
        x: 18
        y: 64
        width: panel.screen.listWidth
        height: panel.screen.listHeight
        clip: true
        reuseItems: false
        boundsBehavior: Flickable.StopAtBounds
        model: panel.screen.rows
        ScrollIndicator.vertical: ScrollIndicator {}

        delegate: OptionRow {
            screen: panel.screen
        }
    }

    // _fix: stays above the list, which scrolls beneath it.
    Rectangle {
        objectName: "_fix"
        width: parent.width
        height: 60
        color: Theme.primary

        ToolButton {
            objectName: "back"
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 52
            height: 52
            focusPolicy: Qt.TabFocus
            Accessible.name: panel.screen.back.text !== "" ? panel.screen.back.text : "Indietro"
            onClicked: panel.screen.back.click()

            contentItem: Text {
                text: "\u2190"
                font.family: Theme.fontFamily
                font.pixelSize: 28
                color: "#FFFFFF"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        Label {
            x: 64
            anchors.verticalCenter: parent.verticalCenter
            text: panel.screen._fix.text
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(20)
            font.bold: true
            color: "#FFFFFF"
        }
    }

    // The palette, in its own size over the whole screen; the first release picks.
    Image {
        objectName: "piker"
        z: 10
        width: 576
        height: 480
        visible: panel.screen.pickerOpen
        source: visible ? panel.screen.palette : ""

        MouseArea {
            anchors.fill: parent
            Accessible.role: Accessible.Graphic
            Accessible.name: "Tavolozza dei colori"
            onReleased: (mouse) => panel.screen.setValue(mouse.x, mouse.y)
        }
    }
}
