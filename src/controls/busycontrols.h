#pragma once

#include "controls/busycontrolsgadget.h"

// The gadget BusyControls, its controls and their looks, comes from busycontrols.json
// (the build writes it); what the group does is declared here.

// Where the busy panel stands while it is on screen: inside the preview frame, clear of the
// switches and buttons under it. Its look in busycontrols.json puts it there too.
constexpr qreal busyPanelX = 140;
constexpr qreal busyPanelY = 160;

// The busy panel and spinner, with the status lines and dimmed background when cleared.
void showBusy(BusyControls& c);
void clearBusy(BusyControls& c);
