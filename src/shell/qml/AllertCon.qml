import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell

// The network-loss dialog laid over the chat screen. Its title and message are fixed here;
// the whole back control takes the user to the login screen.
Item {
    id: root

    property AllertConDialog screen

    width: 800
    height: 480

    Rectangle {
        anchors.fill: parent
        color: Theme.scrim
    }

    MouseArea {
        anchors.fill: parent
        Accessible.ignored: true
    }

    Card {
        anchors.centerIn: parent
        width: 480
        // Room for the button under the text, however large the text is drawn.
        height: Math.max(300, texts.implicitHeight + 2 * 26 + back.height + 18)

        Column {
            id: texts

            anchors.fill: parent
            anchors.margins: 26
            spacing: 14

            Rectangle {
                width: 56
                height: 56
                radius: 28
                color: "#FFEBEE"

                Label {
                    anchors.centerIn: parent
                    text: "!"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.px(32)
                    font.bold: true
                    color: Theme.accent
                }
            }

            Label {
                objectName: "title"
                width: parent.width
                text: "Connessione interrotta"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.px(Theme.titleSize)
                font.bold: true
                color: Theme.textPrimary
            }

            Label {
                objectName: "msg"
                width: parent.width
                text: "La rete del dispositivo è cambiata e la chat non è più raggiungibile. "
                      + "Torna alla pagina iniziale per entrare di nuovo."
                wrapMode: Text.Wrap
                lineHeight: 1.15
                font.family: Theme.fontFamily
                font.pixelSize: Theme.px(Theme.bodySize)
                color: Theme.textSecondary
            }
        }

        ActionButton {
            id: back

            objectName: "back"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 18
            text: root.screen ? root.screen.back.text : ""
            width: 170
            onClicked: root.screen.back.click()
        }
    }
}
