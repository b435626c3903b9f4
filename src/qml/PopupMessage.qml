import QtQuick

// A popup message: Calibri 22, white, centred on the popup background.
PText {
    width: 400
}
