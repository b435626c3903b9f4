import QtQuick

// What every button shares with the keyboard and the screen reader: a button named after
// its object name and described by its shown text, on the Tab chain; Enter, Space and the
// reader's press action do what a tap does. A button says what a tap does in onActivated.
Item {
    id: root

    property string shownText
    signal activated()

    Accessible.role: Accessible.Button
    Accessible.name: objectName
    Accessible.description: shownText
    Accessible.onPressAction: root.activated()

    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space)
            return
        event.accepted = true
        root.activated()
    }
}
