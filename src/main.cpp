/*
 * Creates the Qt application and the app's objects, then runs the event loop; DesktopAppEvents
 * installs itself on qApp, so it has to be created after QGuiApplication.
 */
#include "app/desktopapp.h"
#include "platform/appevents.h"
#include "platform/folders.h"
#include "platform/heaps.h"
#include "service/addresses.h"

#include <QGuiApplication>

int main(int argc, char* argv[])
{
    shareHeapsAcrossThreads();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Pelumo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Pelumo"));

    DesktopFolders folders;
    DesktopAppEvents appEvents;
    DesktopApp pelumo(folders, appEvents, Addresses::fromBuild());
    pelumo.start();
    return QGuiApplication::exec();
}
