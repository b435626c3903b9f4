import QtQuick

// Keeps what lies under the topmost layer off the Tab chain and off the accessibility
// bus, as it is out of sight or out of reach: the whole screen under an overlay (the
// recorder, the share sheet), and all but the popup's own items while the screen's popup
// (a form's message, the delete box, the offline notice) is up. Taps are the tap rule's
// business, not this. It marks every item of its screen that has a `covered` property;
// items with `popup: true` belong to the popup.
Item {
    id: cover

    property bool overlay: false
    property bool popup: false

    function mark(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child === cover)
                continue
            if ("covered" in child) {
                const inPopup = child["popup"] === true
                child["covered"] = Qt.binding(() => cover.overlay || (cover.popup && !inPopup))
            }
            mark(child)
        }
    }

    Component.onCompleted: mark(parent)
}
