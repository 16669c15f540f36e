import QtQuick
import Zorvel.Shell

// The app's mark: a speech bubble holding a video camera. Built from plain shapes so it stays
// sharp at any scale of the canvas.
Item {
    id: logo

    readonly property real u: width / 100

    implicitWidth: 120
    implicitHeight: 120

    Rectangle {
        anchors.fill: parent
        radius: 26 * logo.u
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#FF5A5F" }
            GradientStop { position: 1.0; color: Theme.accentDark }
        }
    }

    // The bubble's tail, then the bubble over it.
    Rectangle {
        x: 24 * logo.u
        y: 56 * logo.u
        width: 18 * logo.u
        height: 18 * logo.u
        rotation: 45
        color: "#FFFFFF"
    }

    Rectangle {
        x: 16 * logo.u
        y: 20 * logo.u
        width: 68 * logo.u
        height: 48 * logo.u
        radius: 12 * logo.u
        color: "#FFFFFF"
    }

    // The camera: body and lens.
    Rectangle {
        x: 29 * logo.u
        y: 33 * logo.u
        width: 27 * logo.u
        height: 22 * logo.u
        radius: 4 * logo.u
        color: Theme.accent
    }

    Item {
        x: 57 * logo.u
        y: 33 * logo.u
        width: 14 * logo.u
        height: 22 * logo.u
        clip: true

        Rectangle {
            x: 4 * logo.u
            y: (22 - 15.6) / 2 * logo.u
            width: 15.6 * logo.u
            height: 15.6 * logo.u
            rotation: 45
            color: Theme.accent
        }
    }
}
