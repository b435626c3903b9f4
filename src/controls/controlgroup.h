#pragma once

#include "controls/control.h"

#include <initializer_list>

// A group of the MainScreen's controls is one data file, <group>controls.json here: a line
// per control with its name (the member, the property the view reads and the object name),
// its class and its look. The build writes the group's gadget from it (groupgadget.cmake),
// so a new control is one line there; what the group does as the screen opens and the
// functions beside it stay hand-written in <group>controls.cpp.

// How a control stands as its screen is made: its place and its text (none when empty).
struct ControlLook
{
    Control* control;
    qreal x;
    qreal y;
    QString text {};
};
void setLooks(std::initializer_list<ControlLook> looks);
