import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Login

// The terms of use over the login screen, with the check box that hides them on later starts.
Item {
    id: root

    property TermsOverlay screen

    width: 800
    height: 480

    // Only the close button ends the terms: taps around them do nothing.
    StageScrim {
        rootScreen: root.screen ? root.screen.rootScreen : null
    }

    Card {
        anchors.fill: parent
        anchors.margins: 20

        Label {
            id: heading

            x: 28
            y: 20
            text: "Condizioni di utilizzo"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.px(Theme.titleSize)
            font.bold: true
            color: Theme.primaryDark
        }

        Flickable {
            id: terms

            anchors.top: heading.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.leftMargin: 28
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.bottom: footer.top
            anchors.bottomMargin: 8
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ScrollIndicator.vertical: ScrollIndicator {}

            Label {
                id: body

                width: terms.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                lineHeight: 1.2
                font.family: Theme.fontFamily
                font.pixelSize: Theme.px(15)
                color: Theme.textSecondary
                text: "<b>Chi può usare Zorvel.</b> La videochat è riservata ai maggiorenni: "
                      + "entrando dichiari di avere almeno 18 anni.<br><br>"
                      + "<b>Comportamento.</b> Rispetta gli altri utenti. Sono vietati insulti, "
                      + "minacce, spam, pubblicità e la diffusione di dati personali altrui, "
                      + "compresi i numeri di cellulare. I moderatori possono allontanare o "
                      + "bannare chi non rispetta le regole.<br><br>"
                      + "<b>Webcam e foto.</b> Sei responsabile di ciò che mostri in cam e delle "
                      + "foto che invii. Non pubblicare immagini di altre persone senza il loro "
                      + "consenso.<br><br>"
                      + "<b>Dati.</b> Sul dispositivo restano solo il nick, l'età e il sesso "
                      + "dell'ultimo accesso e le tue preferenze.<br><br>"
                      + "<b>Segnalazioni.</b> Puoi segnalare un utente dalla sua cam: la "
                      + "segnalazione arriva ai moderatori."
            }
        }

        Rectangle {
            anchors.bottom: footer.top
            width: parent.width
            height: 1
            color: Theme.divider
        }

        Item {
            id: footer

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 72

            TickBox {
                objectName: "_check"
                anchors.left: parent.left
                anchors.leftMargin: 28
                anchors.verticalCenter: parent.verticalCenter
                visible: root.screen._check !== null
                checked: root.screen._check ? root.screen._check.checked : false
                text: root.screen._check ? root.screen._check.text : ""
                font.family: Theme.fontFamily
                font.pixelSize: Theme.px(13)
                font.italic: true
                onToggled: root.screen._check.toggle(checked)
            }

            ActionButton {
                objectName: "_bntprivacy"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 132
                height: 48
                text: root.screen._bntprivacy.text
                onClicked: root.screen._bntprivacy.click()
            }
        }
    }
}
