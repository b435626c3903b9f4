/*
 * Filters the application's events and turns presses into one flag, which signals only when it
 * flips.
 */
#include "keyboarduse.h"

#include <QCoreApplication>
#include <QKeyEvent>

KeyboardUse::KeyboardUse(QObject* parent)
    : QObject(parent)
{
    // The application object must exist by now: instance() is null before that.
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyboardUse::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // A modifier held alone (Ctrl for a screenshot, say) is no use of the keyboard.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
            break;
        default:
            setActive(true);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        setActive(false);
        break;
    default:
        break;
    }
    // Reached for every event, handled or not: returning true would keep the event from its
    // receiver.
    return false;
}

void KeyboardUse::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
}
