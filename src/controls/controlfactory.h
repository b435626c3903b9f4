#pragma once

#include "controls/control.h"

class Handlers;

// Makes the controls of one group of a screen: each on the screen's handler table and
// owned by the object that holds the group.
struct ControlFactory
{
    const Handlers& handlers;
    QObject* owner;

    template <typename T = Control> [[nodiscard]] T* control(const QString& name) const
    {
        return new T(name, handlers, owner);
    }
};
