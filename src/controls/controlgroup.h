#pragma once

#include "controls/control.h"

#include <initializer_list>

// Declares one control of a group gadget: the property the view reads it by and the
// member the features use, under the one name the control also takes as its object name.
// The property is writable only so that ControlFactory::makeControls can fill it from
// the gadget's meta-object; the view never writes it.
#define PELUMO_CONTROL(Type, name)                                                                 \
    Q_PROPERTY(Type* name MEMBER name)                                                             \
    Type* name = nullptr

// How a control stands as its screen is made: its place and its text (none when empty).
struct ControlLook
{
    Control* control;
    qreal x;
    qreal y;
    QString text {};
};
void setLooks(std::initializer_list<ControlLook> looks);
