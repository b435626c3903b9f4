import QtQuick
import QtQuick.Dialogs
import Pelumo.Core as Core

// The desktop's file chooser: a file dialog that opens while the chooser is active and
// reports the choice or the cancel back to it.
FileDialog {
    id: dialog

    property Core.DesktopFileChooser chooser

    objectName: "fileDialog"
    title: chooser ? chooser.title : ""
    nameFilters: chooser && chooser.nameFilter !== "" ? [chooser.nameFilter] : []
    currentFolder: chooser ? chooser.folder : ""
    fileMode: FileDialog.OpenFile

    onAccepted: chooser.accept(selectedFile)
    onRejected: chooser.reject()

    readonly property bool wanted: chooser !== null && chooser.active
    onWantedChanged: {
        if (wanted)
            open()
        else if (visible)
            close()
    }
    // Made in the background, the dialog may come after the chooser was opened.
    Component.onCompleted: if (wanted) open()
}
