import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Chat

// One video area of the cams column: a dark frame with the state of its cam written in the
// middle. The picture itself comes with the media layer.
Item {
    id: area

    property PlacedControl place
    property string status
    property string cover
    property bool own: false

    signal tapped()

    x: place ? place.x : 0
    y: place ? place.y : 0
    z: place ? place.z : 0
    width: place ? place.width : 199
    height: place ? place.height : 166
    visible: place ? place.visible : true

    Rectangle {
        anchors.fill: parent
        radius: area.width > 400 ? 0 : 10
        color: "#0D1333"
        border.color: "#3949AB"
        border.width: 1
    }

    // A camera drawn from plain rectangles, dimmed: the area holds no picture yet.
    Item {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -14
        width: 54
        height: 34
        opacity: 0.35

        Rectangle {
            width: 38
            height: 34
            radius: 7
            color: "#C5CAE9"
        }
        Rectangle {
            x: 40
            y: 8
            width: 14
            height: 18
            radius: 3
            color: "#C5CAE9"
        }
        Rectangle {
            x: 11
            y: 9
            width: 16
            height: 16
            radius: 8
            color: "#0D1333"
        }
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: parent.width - 16
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: area.cover !== "" ? area.cover : area.status
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: "#C5CAE9"
    }

    MouseArea {
        anchors.fill: parent
        onClicked: area.tapped()
    }
}
