import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell

// The title bar of a directory panel: the back control, a title and, at the right, the
// panel's own buttons (its children).
Rectangle {
    id: bar

    property ScreenControl back
    property string title
    default property alias buttons: row.data

    width: 576
    height: 60
    color: Theme.primary

    ToolButton {
        objectName: "back"
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 52
        height: 52
        focusPolicy: Qt.TabFocus
        Accessible.name: bar.back ? bar.back.text : "Indietro"
        onClicked: bar.back.click()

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
        width: row.x - x - 8
        // With large text the buttons take room: the title shrinks before it would be cut.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 14
        elide: Text.ElideRight
        text: bar.title
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.px(20)
        font.bold: true
        color: "#FFFFFF"
    }

    Row {
        id: row

        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
