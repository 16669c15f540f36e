// What a Qt developer would write for the same login screen: one window on the 800 by 480 canvas,
// a Material card with the title, the nick field, the age and sex choices and the two entry
// buttons, beside the app's name and tagline.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

ApplicationWindow {
    width: 800
    height: 480
    visible: true
    Material.theme: Material.Light
    Material.primary: "#3949AB"
    Material.accent: "#E53935"
    color: "#3949AB"

    Column {
        x: 32
        y: 150
        width: 360
        spacing: 12
        Label {
            text: "Zorvel"
            color: "white"
            font.pixelSize: 44
            font.bold: true
        }
        Label {
            width: parent.width
            text: "Video chat dal vivo: stanze pubbliche, webcam e messaggi privati."
            color: "white"
            wrapMode: Text.WordWrap
            font.pixelSize: 16
        }
    }

    Pane {
        x: 420
        y: 38
        width: 348
        height: 404
        Material.elevation: 6
        Material.background: "white"

        ColumnLayout {
            anchors.fill: parent
            spacing: 10
            Label {
                text: "Entra in chat"
                font.pixelSize: 20
                font.bold: true
            }
            Label {
                text: "Nick"
                font.pixelSize: 12
                color: Material.primary
            }
            TextField {
                Layout.fillWidth: true
                placeholderText: "Il tuo nome"
                inputMethodHints: Qt.ImhNoPredictiveText
            }
            ComboBox {
                Layout.fillWidth: true
                displayText: currentIndex < 0 ? "Scegli l'età" : currentText
                currentIndex: -1
                model: 82
            }
            ComboBox {
                Layout.fillWidth: true
                displayText: currentIndex < 0 ? "Scegli il sesso" : currentText
                currentIndex: -1
                model: ["Uomo", "Donna", "Coppia"]
            }
            Button {
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                text: "Entra"
                highlighted: true
            }
            Button {
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                text: "Entra nelle stanze per adulti"
                Material.background: Material.accent
                Material.foreground: "white"
            }
        }
    }
}
