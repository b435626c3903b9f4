import QtQuick

// A popup message: one line of Calibri 22, white, centred on the popup background;
// a text too long for the box is drawn smaller rather than wrapped.
PText {
    popup: true
    width: 440
    wrapMode: Text.NoWrap
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: 14
}
