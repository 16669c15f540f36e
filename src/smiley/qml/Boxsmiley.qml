pragma ComponentBehavior: Bound
import QtQuick

// The smiley picker: 27 pictures in rows of ten over the input line, and `back` to close it.
// The logic lives in the controller (a BoxsmileyController made by the hosting screen).
Item {
    id: box
    objectName: "boxsmiley"

    property var controller: null

    width: 505
    height: 155

    // Set up once, whether the controller comes with the box or is handed to it after it is
    // made (a Loader's design binds it once loaded).
    property bool setUp: false
    function setUpOnce() {
        if (controller && !setUp) {
            setUp = true
            controller.setup()
        }
    }
    onControllerChanged: setUpOnce()
    Component.onCompleted: setUpOnce()

    // Soft shadow under the panel.
    Rectangle {
        anchors.fill: panel
        anchors.topMargin: 3
        anchors.leftMargin: 1
        anchors.rightMargin: -1
        anchors.bottomMargin: -3
        radius: panel.radius
        color: "#26000000"
    }

    Rectangle {
        id: panel
        anchors.fill: parent
        radius: 10
        color: "#FDFDFD"
        border.color: "#D5D9E0"
        border.width: 1
    }

    Repeater {
        model: box.controller ? box.controller.smileys : []

        delegate: Item {
            id: cell
            required property var modelData
            objectName: modelData.code
            Accessible.role: Accessible.Button
            Accessible.name: "Faccina " + modelData.code.replace(/:/g, "")
            Accessible.onPressAction: box.controller.insertSmiley(modelData.code)
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height

            Rectangle {
                anchors.centerIn: parent
                width: 42
                height: 42
                radius: 21
                color: tap.pressed ? "#D6E4FF" : "#EEF3FB"
                visible: tap.containsMouse || tap.pressed
            }

            // A still picture: animated ones stand at their first frame here.
            Image {
                anchors.fill: parent
                source: cell.modelData.source
                sourceSize.width: cell.width
                sourceSize.height: cell.height
                fillMode: Image.PreserveAspectFit
                smooth: true
                asynchronous: false
            }

            MouseArea {
                id: tap
                anchors.fill: parent
                anchors.margins: -8
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                enabled: box.controller ? box.controller.listening : false
                onClicked: box.controller.insertSmiley(cell.modelData.code)
            }
        }
    }

    // `back` takes the free cell at the end of the last row.
    Item {
        id: back
        objectName: "back"
        Accessible.role: Accessible.Button
        Accessible.name: "Chiudi"
        Accessible.onPressAction: box.controller.removeList()
        x: 9 * 50 + 5
        y: 2 * 50 + 5
        width: 32
        height: 32

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: backTap.pressed ? "#C9CED6" : (backTap.containsMouse ? "#E2E5EA" : "#EEF0F3")
            border.color: "#C3C8D0"
        }
        Repeater {
            model: [45, -45]
            delegate: Rectangle {
                required property int modelData
                anchors.centerIn: parent
                width: 14
                height: 2
                radius: 1
                color: "#5A6270"
                rotation: modelData
            }
        }
        MouseArea {
            id: backTap
            anchors.fill: parent
            anchors.margins: -6
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            enabled: box.controller ? box.controller.listening : false
            onClicked: box.controller.removeList()
        }
    }
}
