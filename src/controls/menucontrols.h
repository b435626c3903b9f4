#pragma once

#include "controls/controlgroup.h"

struct ControlFactory;

// The top menu, the indicator of the page on show over it and the bars under it.
struct MenuControls
{
    Q_GADGET

public:
    PELUMO_CONTROL(Control, topmenuRecord);
    PELUMO_CONTROL(Control, topmenuView);
    PELUMO_CONTROL(Control, topmenuSettings);
    PELUMO_CONTROL(Control, initRecordSwitch00);
    PELUMO_CONTROL(Control, initPickerSwitch00);
    PELUMO_CONTROL(Control, initSettingsSwitch00);
    PELUMO_CONTROL(Control, topBlackBarPrefs);
    PELUMO_CONTROL(Control, topBlackBarPrefs2);

    MenuControls() = default;
    explicit MenuControls(const ControlFactory& make);

    // As the screen opens: only the record indicator shows.
    void onEntry();
    // The menu and the indicators open the three pages for the life of the screen.
    void wireMenu();
};

// Shows the indicator of one page and hides the other two.
enum class Page { Record, Picker, Prefs };
void showPageIndicator(MenuControls& c, Page page);
