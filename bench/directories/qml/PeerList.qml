pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Zorvel.Shell
import Zorvel.Directories

// The peer: the user list as a QML developer would write it on a ListModel filled from
// JavaScript. The snapshot comes in as an array of [id, nick, status, age] entries; the rows
// are built, sorted and appended in one call, and a search filters them again in JavaScript.
// The delegate is the user list's own row, so both draw the same thing.
Item {
    id: peer

    width: 576
    height: 480

    property var rows: []

    // The pictures by name, as the app finds them.
    QtObject {
        id: pictures

        function pictureUrl(name) {
            return name === "" ? "" : "qrc:/pictures/" + name + ".png"
        }
    }

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                   .replace(/"/g, "&quot;")
    }

    function row(nick, status, age) {
        return {
            nick: nick,
            label: "<font color='#333333'>" + escaped(nick) + "</font>",
            image: status,
            label2: "<font color='#666666'><b>  " + escaped(age) + " ANNI </b></font>",
            image1: "",
            label3: ""
        }
    }

    function show(list) {
        model.clear()
        model.append(list)
    }

    function load(entries, room) {
        const users = []
        for (const entry of entries) {
            if (!Array.isArray(entry) || entry.length < 4 || typeof entry[1] !== "string"
                    || typeof entry[2] !== "string" || entry[1] === "" || entry[2] === "")
                continue
            users.push(row(entry[1], entry[2], String(entry[3])))
        }
        // The nicks in the order of their code units, each followed by "</font>".
        users.sort((a, b) => {
            const x = a.nick + "</font>", y = b.nick + "</font>"
            return x < y ? -1 : x > y ? 1 : 0
        })
        const header = {
            nick: "",
            label: "<font color='#333333'> Utenti on-line: " + users.length + "</font>",
            image: "info",
            label2: "<font color='#666666'><b>  Nella stanza: " + escaped(room) + "  </b></font>",
            image1: "",
            label3: ""
        }
        rows = [header].concat(users)
        show(rows)
        list.positionViewAtBeginning()
    }

    function search(typed) {
        searchField.text = typed
        const needle = typed.toLowerCase()
        show(rows.filter((r, i) => (i === 0 ? " utenti on-line: " + (rows.length - 1)
                                            : r.nick.toLowerCase()).indexOf(needle) >= 0))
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
        model: ListModel {
            id: model
        }

        delegate: DirectoryRow {
            screen: pictures
        }
    }
}
