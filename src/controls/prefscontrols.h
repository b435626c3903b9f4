#pragma once

#include "controls/prefscontrolsgadget.h"

// The gadget PrefsControls, its controls and their looks, comes from prefscontrols.json
// (the build writes it); what the group does is declared here.

// The login and version lines stay unseen (transparent) on every page but the prefs page.
void setAccountLinesOpaque(PrefsControls& c, bool opaque);
