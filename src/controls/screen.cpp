/*
 * Names a screen through its QObject name and looks its controls up among its direct children.
 */
#include "controls/screen.h"

#include "controls/control.h"

Screen::Screen(const QString& name, QObject* parent)
    : QObject(parent)
{
    setObjectName(name);
}

Control* Screen::control(const QString& name) const
{
    return findChild<Control*>(name, Qt::FindDirectChildrenOnly);
}
