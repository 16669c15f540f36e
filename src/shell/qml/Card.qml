pragma ComponentBehavior: Bound
import QtQuick
import Zorvel.Shell

// A raised white surface: rounded, with a soft shadow drawn from plain rectangles so it shows
// on the software renderer too.
Item {
    id: card

    default property alias content: surface.data
    property alias color: surface.color
    property real radius: Theme.cardRadius

    Repeater {
        model: 3

        Rectangle {
            required property int index

            x: -index
            y: 2 + index
            width: card.width + 2 * index
            height: card.height + index
            radius: card.radius + index
            color: Qt.rgba(0, 0, 0, 0.10 - index * 0.03)
        }
    }

    Rectangle {
        id: surface

        anchors.fill: parent
        radius: card.radius
        color: Theme.surface
        clip: true
    }
}
