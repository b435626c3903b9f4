import QtQuick

// A diagnostic field: one small, quiet line at the foot of the screen. Its lines are
// joined and a long path is shortened in the middle, so the name at its end still shows
// and nothing runs past the field.
PText {
    width: 152
    height: 14
    text: control.text.replace(/\n+/g, "  ·  ")
    color: "#56637a"
    font.family: "Arial"
    font.pixelSize: 10
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.NoWrap
    elide: Text.ElideMiddle
    maximumLineCount: 1
}
