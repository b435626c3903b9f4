#pragma once

#include "controls/control.h"

#include <QMetaObject>

class Handlers;

// Makes the controls of one group of a screen: each on the screen's handler table and
// owned by the object that holds the group.
struct ControlFactory
{
    const Handlers& handlers;
    QObject* owner;

    // Makes every control that the group gadget declares, each of its property's class
    // and named as its property.
    template <typename Group> void makeControls(Group& group) const
    {
        makeControls(Group::staticMetaObject, &group);
    }

private:
    void makeControls(const QMetaObject& group, void* gadget) const;
    [[nodiscard]] Control* control(const QMetaObject& type, const QString& name) const;
};
