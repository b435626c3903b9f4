/*
 * Puts the menu in its opening state, wires it to the page handlers and picks the page indicator
 * that shows; wireMenu() has to follow onEntry(), which would hide the menu buttons again.
 */
#include "controls/menucontrols.h"

// As the screen opens: only the record indicator shows.
void MenuControls::onEntry()
{
    hideAll({ initPickerSwitch00, initSettingsSwitch00, topBlackBarPrefs, topBlackBarPrefs2,
        topmenuRecord, topmenuView, topmenuSettings });
    initRecordSwitch00->show();
}

void wireMenu(MenuControls& c)
{
    showWired(c.topmenuRecord, QStringLiteral("onTopRecordButton"));
    showWired(c.topmenuView, QStringLiteral("onTopViewButton"));
    showWired(c.topmenuSettings, QStringLiteral("onBtnClickPrefs2"));
    // Wired without being shown, as showPageIndicator() decides which indicator is visible.
    c.initRecordSwitch00->wire(QStringLiteral("onTopRecordButton"));
    c.initPickerSwitch00->wire(QStringLiteral("onTopViewButton"));
    c.initSettingsSwitch00->wire(QStringLiteral("onBtnClickPrefs2"));
}

void showPageIndicator(MenuControls& c, Page page)
{
    c.initRecordSwitch00->setShown(page == Page::Record);
    c.initPickerSwitch00->setShown(page == Page::Picker);
    c.initSettingsSwitch00->setShown(page == Page::Prefs);
}
