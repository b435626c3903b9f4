#pragma once

#include "controls/switchcontrolsgadget.h"

// The gadget SwitchControls, its controls and their looks, comes from switchcontrols.json
// (the build writes it); what the group does is declared here.

struct MainState;

// Each switch shows the state the clip has; a hidden switch takes no taps.
void showVideoSwitches(SwitchControls& c, const MainState& s);
void hideVideoSwitches(SwitchControls& c);
