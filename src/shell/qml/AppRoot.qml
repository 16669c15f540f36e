import QtQuick
import QtQuick.Window
import Zorvel.Shell

// The stage. Its root item carries the canvas scale, so every screen, overlay and popup is laid
// out in units of the 800 by 480 canvas and stretched to the application area.
Window {
    id: stage

    required property RootScreen app

    width: 800
    height: 480
    visible: true
    title: "Zorvel"
    color: Theme.stage

    // Scaled first, then moved right past the bars of a window wider than the stage.
    contentItem.transform: [
        Scale {
            xScale: stage.app.scaleX
            yScale: stage.app.scaleY
        },
        Translate {
            x: stage.app.stageX
        }
    ]

    Component.onCompleted: app.start(stage)

    // Fills the stage around the application area; screens draw the same horizontal gradient
    // so the edges meet without a seam.
    Rectangle {
        z: -1
        width: 800
        height: stage.app.stageHeight
        gradient: Theme.backdrop
    }

    ScreenHost {
        objectName: "loginHost"
        screen: stage.app._login
        design: stage.app.loginDesign
        y: stage.app.screenY
        z: stage.app.stack.items.indexOf(screen)
    }

    ScreenHost {
        objectName: "chatHost"
        screen: stage.app._sfondochat
        design: stage.app.chatDesign
        y: stage.app.chatY
        z: stage.app.stack.items.indexOf(screen)
    }

    // While an alert is up the whole stage is dimmed and takes no taps, as under a modal dialog
    // on a phone; on a tall stage the alert's own area covers only part of it.
    StageScrim {
        objectName: "alertScrim"
        visible: stage.app._alert !== null
        rootScreen: stage.app
        y: 0
        z: alertHost.z - 0.5
    }

    // The alert sits at the stage's corner, whatever the screens' offset.
    ScreenHost {
        id: alertHost
        objectName: "alertHost"
        screen: stage.app._alert
        design: Qt.resolvedUrl("Alert.qml")
        y: 0
        z: stage.app.stack.items.indexOf(screen)
    }
}
