#include "controls/menucontrols.h"

#include "controls/controlfactory.h"

MenuControls::MenuControls(const ControlFactory& make)
{
    make.makeControls(*this);
    setLooks({
        { topmenuRecord, 0, 0, QStringLiteral("Record") },
        { topmenuView, 160, 0, QStringLiteral("Videos") },
        { topmenuSettings, 320, 0, QStringLiteral("Prefs") },
        { initRecordSwitch00, 0, 0, QStringLiteral("Record") },
        { initPickerSwitch00, 160, 0, QStringLiteral("Videos") },
        { initSettingsSwitch00, 320, 0, QStringLiteral("Prefs") },
        { topBlackBarPrefs, 0, 70 },
        { topBlackBarPrefs2, 0, 76 },
    });
}

void MenuControls::onEntry()
{
    hideAll({ initPickerSwitch00, initSettingsSwitch00, topBlackBarPrefs, topBlackBarPrefs2,
        topmenuRecord, topmenuView, topmenuSettings });
    initRecordSwitch00->show();
}

void MenuControls::wireMenu()
{
    showWired(topmenuRecord, QStringLiteral("onTopRecordButton"));
    showWired(topmenuView, QStringLiteral("onTopViewButton"));
    showWired(topmenuSettings, QStringLiteral("onBtnClickPrefs2"));
    initRecordSwitch00->wire(QStringLiteral("onTopRecordButton"));
    initPickerSwitch00->wire(QStringLiteral("onTopViewButton"));
    initSettingsSwitch00->wire(QStringLiteral("onBtnClickPrefs2"));
}

void showPageIndicator(MenuControls& c, Page page)
{
    c.initRecordSwitch00->setShown(page == Page::Record);
    c.initPickerSwitch00->setShown(page == Page::Picker);
    c.initSettingsSwitch00->setShown(page == Page::Prefs);
}
