#pragma once

#include "controls/control.h"

struct ControlFactory;

// The top menu, the indicator of the page on show over it and the bars under it.
struct MenuControls
{
    Q_GADGET
    Q_PROPERTY(Control* topmenuRecord MEMBER topmenuRecord CONSTANT)
    Q_PROPERTY(Control* topmenuView MEMBER topmenuView CONSTANT)
    Q_PROPERTY(Control* topmenuSettings MEMBER topmenuSettings CONSTANT)
    Q_PROPERTY(Control* initRecordSwitch00 MEMBER initRecordSwitch00 CONSTANT)
    Q_PROPERTY(Control* initPickerSwitch00 MEMBER initPickerSwitch00 CONSTANT)
    Q_PROPERTY(Control* initSettingsSwitch00 MEMBER initSettingsSwitch00 CONSTANT)
    Q_PROPERTY(Control* topBlackBarPrefs MEMBER topBlackBarPrefs CONSTANT)
    Q_PROPERTY(Control* topBlackBarPrefs2 MEMBER topBlackBarPrefs2 CONSTANT)

public:
    MenuControls() = default;
    explicit MenuControls(const ControlFactory& make);

    // As the screen opens: only the record indicator shows.
    void onEntry();
    // The menu and the indicators open the three pages for the life of the screen.
    void wireMenu();

    Control* topmenuRecord = nullptr;
    Control* topmenuView = nullptr;
    Control* topmenuSettings = nullptr;
    Control* initRecordSwitch00 = nullptr;
    Control* initPickerSwitch00 = nullptr;
    Control* initSettingsSwitch00 = nullptr;
    Control* topBlackBarPrefs = nullptr;
    Control* topBlackBarPrefs2 = nullptr;
};

// Shows the indicator of one page and hides the other two.
enum class Page { Record, Picker, Prefs };
void showPageIndicator(MenuControls& c, Page page);
