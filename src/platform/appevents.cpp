#include "platform/appevents.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

DesktopAppEvents::DesktopAppEvents(QObject* parent)
    : AppEvents(parent)
{
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppEvents::exiting);
    connect(
        qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                emit focusRegained();
            else
                emit focusLost();
        });
}

void DesktopAppEvents::quit()
{
    QCoreApplication::quit();
}

bool DesktopAppEvents::eventFilter(QObject* watched, QEvent* event)
{
    // A key event reaches the application filter once per receiver on its way up the
    // item tree; count it once, where the window gets it.
    if (event->type() == QEvent::KeyPress && qobject_cast<QWindow*>(watched))
        emit keyDown();
    return false;
}
