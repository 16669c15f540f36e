import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell

// The app's filled button: a flat coloured pill that darkens while pressed and greys out when
// inactive. Drawn without layer effects so it looks the same on every renderer.
Button {
    id: control

    property color fill: Theme.primary
    property color pressedFill: Qt.darker(fill, 1.18)

    implicitHeight: 48
    // Reached by Tab on a desktop; a tap leaves the keyboard focus where it was.
    focusPolicy: Qt.TabFocus
    topPadding: 2
    bottomPadding: 2
    font.family: Theme.fontFamily
    font.pixelSize: Theme.px(15)
    font.bold: true
    font.capitalization: Font.MixedCase

    // Named by its caption without the glyphs around it.
    Accessible.name: text.replace(/[\u2190-\u2bff]/g, "").replace(/^\s*\+\s*/, "").trim()

    background: Rectangle {
        radius: 10
        color: !control.enabled ? "#E0E0E0" : control.down ? control.pressedFill : control.fill
    }

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? "#FFFFFF" : "#9E9E9E"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
