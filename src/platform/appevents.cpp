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
    // item tree; look at it once, where the window gets it. The window delivers it here
    // and now, so whether an item took it is known after; it is not delivered twice.
    if (event->type() != QEvent::KeyPress || m_delivering || !qobject_cast<QWindow*>(watched))
        return false;
    m_delivering = true;
    watched->event(event);
    m_delivering = false;
    if (!event->isAccepted())
        emit keyDown();
    return true;
}
