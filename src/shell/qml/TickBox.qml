import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell

// A check box with its caption, drawn from plain shapes (no images to decode at start-up).
AbstractButton {
    id: control

    checkable: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.CheckBox
    Accessible.name: text.replace(/<[^>]*>/g, "")
    implicitWidth: box.width + 10 + caption.implicitWidth
    implicitHeight: 40

    Rectangle {
        id: box

        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        radius: 3
        color: control.checked ? Theme.primary : "transparent"
        border.width: 2
        border.color: control.checked ? Theme.primary : Theme.textSecondary

        // The tick: a short and a long stroke.
        Rectangle {
            visible: control.checked
            x: 3.5
            y: 9.5
            width: 6
            height: 2.4
            radius: 1
            rotation: 45
            color: "#FFFFFF"
        }
        Rectangle {
            visible: control.checked
            x: 6.5
            y: 8
            width: 10.5
            height: 2.4
            radius: 1
            rotation: -50
            color: "#FFFFFF"
        }
    }

    Text {
        id: caption

        anchors.left: box.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: Theme.textSecondary
    }
}
