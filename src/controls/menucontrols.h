#pragma once

#include "controls/menucontrolsgadget.h"

// The gadget MenuControls, its controls and their looks, comes from menucontrols.json
// (the build writes it); what the group does is declared here.

// The menu and the indicators open the three pages for the life of the screen.
void wireMenu(MenuControls& c);

// Shows the indicator of one page and hides the other two.
enum class Page { Record, Picker, Prefs };
void showPageIndicator(MenuControls& c, Page page);
