#pragma once

#include "controls/recordcontrolsgadget.h"

// The gadget RecordControls, its controls and their looks, comes from recordcontrols.json
// (the build writes it); what the group does is declared here.

struct MainState;

void buttonsOnViewfinder(RecordControls& c, const MainState& s);
void buttonsOffViewfinder(RecordControls& c);

// While the front camera is active the rear switch is offered, and the other way round.
void applyCameraSwitchRule(RecordControls& c, const MainState& s);
