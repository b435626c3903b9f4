import QtQuick

// The art behind a form screen, with the screen's title.
Item {
    id: root

    property string title
    property string titleName
    // Under the topmost layer: off the Tab chain and off the accessibility bus.
    property bool covered: false

    anchors.fill: parent

    Image {
        anchors.fill: parent
        source: "qrc:/art/home_background.png"
        sourceSize.width: 480
        sourceSize.height: 800
    }

    Image {
        x: 196
        y: 76
        width: 88
        height: 79
        source: "qrc:/art/logo.svg"
        sourceSize.width: width
        sourceSize.height: height
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        text: root.title
        color: "white"
        font.family: "Calibri"
        font.pixelSize: 34
        font.bold: true
        Accessible.ignored: root.covered
        Accessible.role: Accessible.StaticText
        Accessible.name: root.titleName
        Accessible.description: text
    }
}
