#pragma once

#include "controls/busycontrols.h"
#include "controls/menucontrols.h"
#include "controls/previewcontrols.h"
#include "controls/recordcontrols.h"
#include "controls/switchcontrols.h"

class MainControls;
struct MainHooks;
struct MainState;

// Switches of MainScreen controls across groups that every feature uses; each group's
// own switches are declared with the group. Showing a button wires it (and so its
// highlight pair); hiding one unwires it.

// The clip buttons, the browse arrows, the empty-list notice and the switches go.
void buttonsOffPreviewPage(MainControls& c);

// What entering any of the three pages starts with: the cloud stream and a delete
// confirmation go, the busy panel and the notices of the last page clear, the camera
// shows but on the settings page, whose login and version lines the others keep unseen,
// and the page's indicator shows.
void enterPage(MainControls& c, MainState& s, MainHooks& hooks, Page page);
