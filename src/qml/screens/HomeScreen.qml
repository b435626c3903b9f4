import QtQuick
import "../items"
import Pelumo.Core as Core

// The first screen: background art, the name, and the two buttons.
Item {
    id: root

    required property Core.HomeScreen screen
    property Core.AppState appState
    // Set by the window while an overlay is over the screen.
    property bool underOverlay: false

    objectName: "HomeScreen"

    // The first screen's art is drawn off the event thread, beside the rest of start-up.
    Image {
        anchors.fill: parent
        source: "qrc:/art/home_background.png"
        sourceSize.width: 480
        sourceSize.height: 800
        asynchronous: true
    }

    Image {
        id: logo
        x: 140
        y: 150
        width: 200
        height: 180
        source: "qrc:/art/logo.svg"
        sourceSize.width: 200
        sourceSize.height: 180
        asynchronous: true
    }

    Text {
        id: title
        anchors.horizontalCenter: parent.horizontalCenter
        y: 350
        text: "Pelumo"
        color: "white"
        font.family: "Calibri"
        font.pixelSize: 64
        font.bold: true
        Accessible.role: Accessible.StaticText
        Accessible.name: "txt_homeTitle"
        Accessible.description: text
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 430
        text: "Short video messages"
        color: "#d0d8e8"
        font.family: "Calibri"
        font.pixelSize: 24
        Accessible.role: Accessible.StaticText
        Accessible.name: "txt_homeTagline"
        Accessible.description: text
    }

    PButton { control: root.screen.btn_homeLogin }
    PButton { control: root.screen.btn_homeSignup }

    PText {
        control: root.screen.msg_storeError
        width: 400
    }

    LayerCover { overlay: root.underOverlay }
}
