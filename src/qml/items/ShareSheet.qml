import QtQuick
import Pelumo.Core as Core

// The desktop's share sheet over the whole window: the title, the subject and the link,
// with copy link, send by e-mail, open in the browser and close. It shows itself while
// the sheet is shown and keeps taps from reaching the screen underneath.
FocusScope {
    id: root

    property Core.DesktopShareSheet sheet

    objectName: "shareSheet"
    width: 480
    height: 800
    visible: sheet !== null && sheet.shown

    Accessible.role: Accessible.Dialog
    Accessible.name: objectName
    Accessible.description: sheet ? sheet.title : ""

    // The sheet takes the keyboard while it is up; Escape closes it.
    Component.onCompleted: forceActiveFocus()
    Keys.onEscapePressed: root.sheet.close()
    KeyNavigation.tab: copyButton
    KeyNavigation.backtab: closeButton

    component SheetText: Text {
        width: 420
        x: 30
        color: "white"
        font.family: "Calibri"
        font.pixelSize: 20
        wrapMode: Text.WrapAnywhere
        Accessible.role: Accessible.StaticText
        Accessible.name: objectName
        Accessible.description: text
    }

    component SheetButton: ButtonItem {
        id: button

        property string text
        signal pressed

        width: 200
        height: 60
        shownText: text
        onActivated: button.pressed()

        Image {
            anchors.fill: parent
            source: area.containsMouse ? "qrc:/art/small_button_over.svg" : "qrc:/art/small_button.svg"
            sourceSize.width: width
            sourceSize.height: height
        }
        FocusRing {}
        Text {
            anchors.centerIn: parent
            text: button.text
            color: "white"
            font.family: "Arial"
            font.pixelSize: 20
            Accessible.ignored: true
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.activated()
        }
    }

    // Everything under the sheet is out of reach while it is up; a tap beside it closes it.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onClicked: root.sheet.close()
        onWheel: (wheel) => wheel.accepted = true
        Accessible.ignored: true
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.55
    }

    Rectangle {
        id: panel
        y: 420
        width: 480
        height: 380
        radius: 24
        color: "#1a2c4e"
        border.color: "#3c5f8c"

        // Taps on the panel itself do not close the sheet.
        MouseArea { anchors.fill: parent; Accessible.ignored: true }

        SheetText {
            objectName: "txt_shareTitle"
            y: 22
            text: root.sheet ? root.sheet.title : ""
            font.pixelSize: 26
            font.bold: true
        }
        SheetText {
            objectName: "txt_shareSubject"
            y: 66
            text: root.sheet ? root.sheet.subject : ""
        }
        SheetText {
            objectName: "txt_shareLink"
            y: 100
            text: root.sheet ? root.sheet.link : ""
            color: "#9cc7ff"
            font.pixelSize: 18
        }

        // Tab goes round the sheet's buttons and never to the screen under it.
        SheetButton {
            id: copyButton
            objectName: "btn_shareCopy"
            KeyNavigation.backtab: closeButton
            x: 30
            y: 170
            text: "Copy link"
            onPressed: root.sheet.copyLink()
        }
        SheetButton {
            objectName: "btn_shareMail"
            x: 250
            y: 170
            text: "E-mail"
            onPressed: root.sheet.sendByMail()
        }
        SheetButton {
            objectName: "btn_shareOpen"
            x: 30
            y: 250
            text: "Open link"
            onPressed: root.sheet.openLink()
        }
        SheetButton {
            id: closeButton
            objectName: "btn_shareClose"
            KeyNavigation.tab: copyButton
            x: 250
            y: 250
            text: "Close"
            onPressed: root.sheet.close()
        }
    }
}
