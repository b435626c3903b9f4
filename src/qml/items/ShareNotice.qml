import QtQuick
import Pelumo.Core as Core

// The share sheet's short word once it has closed ("Link copied"): a pill low on the
// screen, clear of the buttons, that takes no taps and fades away by itself.
Rectangle {
    id: root

    property Core.DesktopShareSheet sheet
    readonly property string notice: sheet ? sheet.notice : ""

    objectName: "txt_shareNotice"
    x: (480 - width) / 2
    y: 686
    width: Math.max(160, label.implicitWidth + 48)
    height: 44
    radius: height / 2
    color: "#1a2c4e"
    border.color: "#3c5f8c"
    opacity: notice !== "" ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 180 } }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: objectName
    Accessible.description: label.text

    Text {
        id: label
        anchors.centerIn: parent
        // Kept while it fades out.
        text: root.notice !== "" ? root.notice : text
        color: "white"
        font.family: "Calibri"
        font.pixelSize: 20
        Accessible.ignored: true
    }
}
