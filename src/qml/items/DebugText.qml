import QtQuick

// A diagnostic field: small, quiet, out of the way.
PText {
    width: 150
    height: 26
    clip: true
    color: "#7f8ba0"
    font.family: "Arial"
    font.pixelSize: 10
    horizontalAlignment: Text.AlignLeft
    wrapMode: Text.NoWrap
}
