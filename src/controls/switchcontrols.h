#pragma once

#include "controls/control.h"

struct ControlFactory;
struct MainState;

// The two switches of the clip on show, delivery notice and public, with their labels.
struct SwitchControls
{
    Q_GADGET
    Q_PROPERTY(Control* checkboxNotify0 MEMBER checkboxNotify0 CONSTANT)
    Q_PROPERTY(Control* checkboxNotify1 MEMBER checkboxNotify1 CONSTANT)
    Q_PROPERTY(Control* notifyMe0 MEMBER notifyMe0 CONSTANT)
    Q_PROPERTY(Control* checkboxPublic0 MEMBER checkboxPublic0 CONSTANT)
    Q_PROPERTY(Control* checkboxPublic1 MEMBER checkboxPublic1 CONSTANT)
    Q_PROPERTY(Control* makePublic0 MEMBER makePublic0 CONSTANT)

public:
    SwitchControls() = default;
    explicit SwitchControls(const ControlFactory& make);

    // As the screen opens: hidden, no clip on show.
    void onEntry();

    Control* checkboxNotify0 = nullptr;
    Control* checkboxNotify1 = nullptr;
    Control* notifyMe0 = nullptr;
    Control* checkboxPublic0 = nullptr;
    Control* checkboxPublic1 = nullptr;
    Control* makePublic0 = nullptr;
};

// Each switch shows the state the clip has; a hidden switch takes no taps.
void showVideoSwitches(SwitchControls& c, const MainState& s);
void hideVideoSwitches(SwitchControls& c);
