import QtQuick

// Shows the design of whatever controller its owner holds, or nothing. The design gets the
// controller as its initial `screen`, so its bindings never see it missing.
Loader {
    id: host

    property QtObject screen: null
    property url design

    function reload() {
        source = ""
        if (screen && String(design) !== "")
            setSource(design, { "screen": screen })
    }

    width: 800
    height: 480
    onScreenChanged: reload()
    onDesignChanged: reload()
    Component.onCompleted: reload()
}
