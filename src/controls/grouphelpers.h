#pragma once

#include <QString>

class Control;
class QImage;
class MainControls;
struct MainHooks;
struct MainState;

// Switches of groups of MainScreen controls that every feature uses. Showing a button
// wires it (and so its highlight pair); hiding one unwires it.

void buttonsOnViewfinder(MainControls& c, const MainState& s);
void buttonsOffViewfinder(MainControls& c);
void buttonsOnPreviewPage(MainControls& c);
void buttonsOffPreviewPage(MainControls& c);

// While the front camera is active the rear switch is offered, and the other way round.
void applyCameraSwitchRule(MainControls& c, const MainState& s);

// The play button plays the newest local clip or the stored clip on show, never both.
enum class PlayRole { Local, Cloud };
void setPlayRole(MainControls& c, PlayRole role);

// The delivery-notice and public switches with their labels.
void showVideoSwitches(MainControls& c, const MainState& s);
void hideVideoSwitches(MainControls& c);

// The busy panel and spinner, with the status lines and dimmed background when cleared.
void showBusy(MainControls& c);
void clearBusy(MainControls& c);

// Shows the indicator of one page and hides the other two.
enum class Page { Record, Picker, Prefs };
void showPageIndicator(MainControls& c, Page page);

// What entering any of the three pages starts with: the cloud stream and a delete
// confirmation go, the busy panel and the notices of the last page clear, the camera
// shows but on the settings page, whose login and version lines the others keep unseen,
// and the page's indicator shows.
void enterPage(MainControls& c, MainState& s, MainHooks& hooks, Page page);

// Puts a picture into the thumbnail panel at the panel's place, scaled by 1.5 when it is
// landscape and by 2.6 otherwise (the view caps it to the frame, keeping its shape); an
// empty picture leaves the panel empty.
void showInThumbnailPanel(MainControls& c, const QImage& picture);

// Shows or hides and wires or unwires in one step.
void showWired(Control* control, const QString& handler);
void hideUnwired(Control* control);
