import QtQuick
import Zorvel.Shell
import Zorvel.Media
import Zorvel.Chat

// One video area of the cams column: the picture of its camera or stream on a dark frame, and
// the state of its cam written in the middle while there is no picture (at its foot while the
// picture plays, unless it only says that the picture is on its way).
Item {
    id: area

    property PlacedControl place
    // The camera or the stream's player; null keeps the last picture until clearPicture().
    property QtObject source
    property bool videoVisible: true
    property string status
    property bool statusVisible: true
    property string cover
    property string accessibleName

    signal tapped()

    // The watched cam's panel while it covers the canvas (the cams controller's zoomed).
    property bool zoomed: false
    readonly property bool pictureUp: area.videoVisible && view.hasPicture
    readonly property var busyTexts: ["Loading...", "Stiamo attivando la tua cam"]

    function clearPicture() {
        view.clear()
    }

    x: place ? place.x : 0
    y: place ? place.y : 0
    width: place ? place.width : 199
    height: place ? place.height : 166

    Rectangle {
        anchors.fill: parent
        radius: area.zoomed ? 0 : 10
        color: area.zoomed ? "#000000" : "#0D1333"
        border.color: "#3949AB"
        border.width: area.zoomed ? 0 : 1
    }

    // A camera drawn from plain rectangles, dimmed: the area has no picture.
    Item {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -14
        width: 54
        height: 34
        opacity: 0.35
        visible: !area.pictureUp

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

    VideoView {
        id: view

        objectName: area.objectName + "_view"
        anchors.fill: parent
        anchors.margins: area.zoomed ? 0 : 3
        source: area.source
        visible: area.videoVisible
        // Painted black until its first picture: the frame shows through till then.
        opacity: hasPicture ? 1 : 0
    }

    // The cover or the status: in the middle without a picture, on a strip at the foot over one.
    Rectangle {
        readonly property string shown: area.cover !== "" ? area.cover
                                                          : area.statusVisible ? area.status : ""
        readonly property bool onPicture: area.pictureUp && area.cover === ""

        visible: shown !== "" && !(onPicture && area.busyTexts.indexOf(shown) >= 0)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: onPicture ? 3 : 10
        width: parent.width - (onPicture ? 6 : 16)
        height: caption.implicitHeight + 8
        radius: 6
        color: onPicture ? "#A0000000" : "transparent"

        Text {
            id: caption

            objectName: area.objectName + "_status"
            anchors.centerIn: parent
            width: parent.width - 8
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: parent.shown
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(area.zoomed ? 20 : 13)
            color: area.cover !== "" ? "#FFE082" : "#E8EAF6"
        }
    }

    MouseArea {
        anchors.fill: parent
        Accessible.role: Accessible.Button
        Accessible.name: area.accessibleName
        Accessible.description: area.status
        Accessible.onPressAction: area.tapped()
        onClicked: area.tapped()
    }
}
