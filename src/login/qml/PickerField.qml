import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell

// A field that shows a picked value, with the picker button over its whole area: a tap anywhere
// on it counts as a tap on the button.
Item {
    id: field

    property ScreenControl input
    property ScreenControl button
    property string placeholder
    property string caption

    implicitHeight: 58

    Label {
        id: captionLabel

        text: field.caption
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.px(12)
        color: Theme.primary
    }

    Rectangle {
        anchors.fill: box
        anchors.topMargin: -2
        radius: 8
        color: Theme.surfaceDim
        border.color: pick.pressed ? Theme.primary : Theme.divider
        border.width: pick.pressed ? 2 : 1
    }

    Item {
        id: box

        anchors.top: captionLabel.bottom
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Text {
            objectName: field.input ? field.input.objectName : ""
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: chevron.left
            anchors.verticalCenter: parent.verticalCenter
            text: field.input ? field.input.text : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(Theme.bodySize)
            color: text === field.placeholder ? Theme.textHint : Theme.textPrimary
        }

        // A chevron made of two strokes.
        Item {
            id: chevron

            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 8

            Rectangle {
                x: -0.5
                y: 3
                width: 9
                height: 2
                radius: 1
                rotation: 40
                color: Theme.textSecondary
            }

            Rectangle {
                x: 5.5
                y: 3
                width: 9
                height: 2
                radius: 1
                rotation: -40
                color: Theme.textSecondary
            }
        }
    }

    AbstractButton {
        id: pick

        objectName: field.button ? field.button.objectName : ""
        anchors.fill: parent
        focusPolicy: Qt.TabFocus
        enabled: field.button ? field.button.enabled : false
        // "Età: 25 anni", or the placeholder while nothing is picked.
        Accessible.role: Accessible.Button
        Accessible.name: field.caption + ": " + (field.input ? field.input.text : "")
        onClicked: field.button.click()
    }
}
