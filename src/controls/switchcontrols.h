#pragma once

#include "controls/controlgroup.h"

struct ControlFactory;
struct MainState;

// The two switches of the clip on show, delivery notice and public, with their labels.
struct SwitchControls
{
    Q_GADGET

public:
    PELUMO_CONTROL(Control, checkboxNotify0);
    PELUMO_CONTROL(Control, checkboxNotify1);
    PELUMO_CONTROL(Control, notifyMe0);
    PELUMO_CONTROL(Control, checkboxPublic0);
    PELUMO_CONTROL(Control, checkboxPublic1);
    PELUMO_CONTROL(Control, makePublic0);

    SwitchControls() = default;
    explicit SwitchControls(const ControlFactory& make);

    // As the screen opens: hidden, no clip on show.
    void onEntry();
};

// Each switch shows the state the clip has; a hidden switch takes no taps.
void showVideoSwitches(SwitchControls& c, const MainState& s);
void hideVideoSwitches(SwitchControls& c);
