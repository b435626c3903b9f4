#pragma once

#include "controls/debugcontrolsgadget.h"

// The gadget DebugControls, its controls and their looks, comes from debugcontrols.json
// (the build writes it); what the group does is in debugcontrols.cpp.
