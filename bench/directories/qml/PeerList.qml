pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Directories

// The peer's design: the rows of a plain C++ list model (peerusermodel.h) in a ListView with
// the user list's own row delegate, under the same bar and search box, so both draw the same
// thing.
Item {
    id: peer

    width: 576
    height: 480

    required property var userModel

    // The pictures by name, as the app finds them.
    QtObject {
        id: pictures

        function pictureUrl(name) {
            return name === "" ? "" : "qrc:/pictures/" + name + ".png"
        }
    }

    function atBeginning() {
        list.positionViewAtBeginning()
    }

    function typed(text) {
        searchField.text = text
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceDim
    }

    // The same bar and search box as the user list's.
    ListBar {
        title: "Utenti"

        ActionButton {
            width: 160
            height: 40
            fill: Theme.primaryDark
            text: "Mostra: Tutti  \u25BE"
        }
    }

    TextField {
        id: searchField

        x: 8
        y: 64
        width: 560
        height: 46
        text: "Cerca per nick"
        leftPadding: 40
        font.family: Theme.fontFamily
        font.pixelSize: 16
        color: Theme.textHint
        background: Rectangle {
            radius: 23
            color: "#FFFFFF"
            border.color: Theme.divider
        }
    }

    Rectangle {
        x: 8
        y: list.y
        width: list.width
        height: list.height
        color: Theme.surface
        radius: 4
    }

    ListView {
        id: list

        x: 8
        y: 116
        width: 560
        height: 360
        clip: true
        reuseItems: true
        model: peer.userModel

        delegate: DirectoryRow {
            screen: pictures
        }
    }
}
