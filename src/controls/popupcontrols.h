#pragma once

#include "controls/popupcontrolsgadget.h"

// The gadget PopupControls, its controls and their looks, comes from popupcontrols.json
// (the build writes it); what the group does is in popupcontrols.cpp.
