#include "controls/menucontrols.h"

#include "controls/controlfactory.h"

MenuControls::MenuControls(const ControlFactory& make)
    : topmenuRecord(make.control(QStringLiteral("topmenuRecord")))
    , topmenuView(make.control(QStringLiteral("topmenuView")))
    , topmenuSettings(make.control(QStringLiteral("topmenuSettings")))
    , initRecordSwitch00(make.control(QStringLiteral("initRecordSwitch00")))
    , initPickerSwitch00(make.control(QStringLiteral("initPickerSwitch00")))
    , initSettingsSwitch00(make.control(QStringLiteral("initSettingsSwitch00")))
    , topBlackBarPrefs(make.control(QStringLiteral("topBlackBarPrefs")))
    , topBlackBarPrefs2(make.control(QStringLiteral("topBlackBarPrefs2")))
{
    topmenuRecord->setText(QStringLiteral("Record"));
    topmenuView->setText(QStringLiteral("Videos"));
    topmenuSettings->setText(QStringLiteral("Prefs"));
    initRecordSwitch00->setText(QStringLiteral("Record"));
    initPickerSwitch00->setText(QStringLiteral("Videos"));
    initSettingsSwitch00->setText(QStringLiteral("Prefs"));

    topmenuRecord->moveTo(0, 0);
    topmenuView->moveTo(160, 0);
    topmenuSettings->moveTo(320, 0);
    initRecordSwitch00->moveTo(0, 0);
    initPickerSwitch00->moveTo(160, 0);
    initSettingsSwitch00->moveTo(320, 0);
    topBlackBarPrefs->moveTo(0, 70);
    topBlackBarPrefs2->moveTo(0, 76);
}

void MenuControls::onEntry()
{
    for (auto* control : { initPickerSwitch00, initSettingsSwitch00, topBlackBarPrefs,
             topBlackBarPrefs2, topmenuRecord, topmenuView, topmenuSettings })
        control->hide();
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
