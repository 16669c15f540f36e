import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell

// The input row of a conversation: the smiley button, the input line and the send button, each
// showing the control of the same name on the screen's controller. The screen places the row;
// a button declared inside it lies among the row's own.
Item {
    id: row

    // The screen's controller: its composer (with _input, sendBTN and btn_add_smi), and its
    // focusCleared() and softKeyboardRequested().
    property QtObject screen
    readonly property QtObject composer: screen ? screen.composer : null
    property string inputName
    property int inputWidth
    property int maxLength: 32767

    height: 44

    Rectangle {
        objectName: "btn_add_smi"
        width: 44
        height: 44
        radius: 22
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "Faccine"
        Accessible.onPressAction: row.composer.btn_add_smi.click()
        Keys.onSpacePressed: row.composer.btn_add_smi.click()
        color: smiTap.pressed ? Theme.primaryLight : "#FFFFFF"
        border.color: Theme.divider

        Text {
            anchors.centerIn: parent
            text: "\u263A"
            font.family: Theme.fontFamily
            font.pixelSize: 28
            color: Theme.primary
        }

        MouseArea {
            id: smiTap

            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onPressed: if (row.composer.btn_add_smi._sendfake.visible) smiCatcher.forceActiveFocus()
            onClicked: row.composer.btn_add_smi.click()
        }

        TextInput {
            id: smiCatcher

            objectName: "_sendfake"
            Accessible.ignored: true
            anchors.fill: parent
            visible: row.composer.btn_add_smi._sendfake.visible
            readOnly: true
            selectByMouse: false
            color: "transparent"
            text: row.composer.btn_add_smi._sendfake.text
            onActiveFocusChanged: row.composer.btn_add_smi._sendfake.setFocused(activeFocus)
        }
    }

    TextField {
        id: input

        objectName: "_input"
        Accessible.name: row.inputName
        x: 52
        width: row.inputWidth
        height: 44
        topPadding: 8
        bottomPadding: 8
        leftPadding: 14
        rightPadding: 14
        text: row.composer._input.text
        maximumLength: row.maxLength
        readOnly: !row.composer._input.editable
        inputMethodHints: Qt.ImhNoPredictiveText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.px(16)
        color: text === "Scrivi qualcosa..." ? Theme.textHint : Theme.textPrimary
        Material.accent: Theme.primary
        background: Rectangle {
            radius: 22
            color: "#FFFFFF"
            border.color: input.activeFocus ? Theme.primary : Theme.divider
            border.width: input.activeFocus ? 2 : 1
        }
        onTextEdited: row.composer._input.edit(text)
        onActiveFocusChanged: row.composer._input.setFocused(activeFocus)
        Keys.onPressed: (event) => row.composer.onKeyEvent(event.key)

        Connections {
            target: row.composer._input

            function onFocusRequested() {
                input.forceActiveFocus()
            }

            function onCaretRequested(pos) {
                input.deselect()
                input.cursorPosition = pos
            }
        }
    }

    ActionButton {
        objectName: "sendBTN"
        x: input.x + input.width + 8
        width: row.width - x
        height: 44
        visible: row.composer.sendBTN.visible
        text: row.composer.sendBTN.text
        fill: Theme.primary
        onClicked: row.composer.sendBTN.click()

        // Look 2: a focus catcher over the button while the soft keyboard is open.
        TextInput {
            objectName: "_sendfake"
            Accessible.ignored: true
            anchors.fill: parent
            visible: row.composer.sendBTN.look === 2
            readOnly: true
            selectByMouse: false
            color: "transparent"
            onActiveFocusChanged: row.composer.sendBTN._sendfake.setFocused(activeFocus)

            MouseArea {
                anchors.fill: parent
                onPressed: parent.forceActiveFocus()
                onClicked: row.composer.sendBTN.click()
            }
        }
    }

    Connections {
        target: row.screen

        function onFocusCleared() {
            input.focus = false
        }

        function onSoftKeyboardRequested() {
            Qt.inputMethod.show()
        }
    }

    Connections {
        target: Qt.inputMethod

        function onVisibleChanged() {
            if (Qt.inputMethod.visible && input.activeFocus)
                row.composer.onDisplayAreaChangeMove()
            else if (!Qt.inputMethod.visible)
                row.composer.onDisplayAreaChange()
        }
    }
}
