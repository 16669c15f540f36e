import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell

// One row of the options: the label at the left and, at its right, the row's switch, or for
// the colour row a button filled with the text colour. Pressed rows are not highlighted. The
// first row of a group carries the group's heading above it.
Item {
    id: row

    required property var modelData
    // The screen's controller, for the colour fill.
    property QtObject screen

    readonly property ScreenControl control: modelData.control
    readonly property bool colour: modelData.colour
    readonly property bool first: modelData.first

    width: ListView.view ? ListView.view.width : 540
    height: body.height + (first ? heading.height : 0)

    Text {
        id: heading

        objectName: row.first ? "heading" : ""
        visible: row.first
        x: 8
        width: parent.width - 16
        height: Math.max(40, implicitHeight + 12)
        verticalAlignment: Text.AlignBottom
        bottomPadding: 6
        text: row.modelData.heading
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: Theme.px(15)
        font.bold: true
        color: Theme.primary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Item {
        id: body

        y: row.first ? heading.height : 0
        width: parent.width
        height: Math.max(56, caption.implicitHeight + 20)

        Rectangle {
            anchors.fill: parent
            color: Theme.surface
        }

        Text {
            id: caption

            x: 16
            width: 400
            anchors.verticalCenter: parent.verticalCenter
            text: row.modelData.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(16)
            color: Theme.textPrimary
        }

        Switch {
            id: toggle

            objectName: row.control.objectName
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: !row.colour
            focusPolicy: Qt.TabFocus
            Accessible.name: row.modelData.label
            checked: row.control.checked
            // Plain shapes: the style's handle has a shadow that some renderers do not draw.
            indicator: Rectangle {
                implicitWidth: 46
                implicitHeight: 26
                x: toggle.leftPadding
                y: (toggle.height - height) / 2
                radius: 13
                color: toggle.checked ? Theme.primaryLight : "#D6D6D6"

                Rectangle {
                    x: toggle.checked ? parent.width - width - 2 : 2
                    y: 2
                    width: 22
                    height: 22
                    radius: 11
                    color: toggle.checked ? Theme.primary : "#FAFAFA"
                    border.width: toggle.checked ? 0 : 1
                    border.color: "#BDBDBD"
                }
            }
            // The controller may spring the switch back: its state is the one shown.
            onToggled: {
                row.control.toggle(checked)
                checked = Qt.binding(() => row.control.checked)
            }
        }

        Button {
            objectName: row.colour ? row.control.objectName : ""
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            visible: row.colour
            focusPolicy: Qt.TabFocus
            Accessible.name: row.modelData.label
            onClicked: row.control.click()

            background: Rectangle {
                radius: 8
                color: row.screen ? row.screen.colourFill : "black"
                border.color: Theme.divider
                border.width: 2
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            x: 16
            width: parent.width - 16
            height: 1
            color: Theme.divider
        }
    }
}
