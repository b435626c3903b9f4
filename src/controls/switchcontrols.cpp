#include "controls/switchcontrols.h"

#include "controls/controlfactory.h"
#include "controls/mainstate.h"

SwitchControls::SwitchControls(const ControlFactory& make)
    : checkboxNotify0(make.control(QStringLiteral("checkboxNotify0")))
    , checkboxNotify1(make.control(QStringLiteral("checkboxNotify1")))
    , notifyMe0(make.control(QStringLiteral("notifyMe0")))
    , checkboxPublic0(make.control(QStringLiteral("checkboxPublic0")))
    , checkboxPublic1(make.control(QStringLiteral("checkboxPublic1")))
    , makePublic0(make.control(QStringLiteral("makePublic0")))
{
    checkboxNotify0->setText(QStringLiteral("Delivery notice off"));
    checkboxNotify1->setText(QStringLiteral("Delivery notice on"));
    notifyMe0->setText(QStringLiteral("Notify me"));
    checkboxPublic0->setText(QStringLiteral("Public off"));
    checkboxPublic1->setText(QStringLiteral("Public on"));
    makePublic0->setText(QStringLiteral("Public"));

    checkboxNotify0->moveTo(50, 418);
    checkboxNotify1->moveTo(50, 418);
    notifyMe0->moveTo(108, 420);
    checkboxPublic0->moveTo(270, 418);
    checkboxPublic1->moveTo(270, 418);
    makePublic0->moveTo(328, 420);
}

void SwitchControls::onEntry()
{
    hideVideoSwitches(*this);
}

void showVideoSwitches(SwitchControls& c, const MainState& s)
{
    const bool notify = s.sendNotice == 1;
    const bool isPublic = s.makePublicVal == 1;
    showWired(notify ? c.checkboxNotify1 : c.checkboxNotify0,
        notify ? QStringLiteral("doCheckbox1Button") : QStringLiteral("doCheckbox0Button"));
    hideUnwired(notify ? c.checkboxNotify0 : c.checkboxNotify1);
    showWired(isPublic ? c.checkboxPublic1 : c.checkboxPublic0,
        isPublic ? QStringLiteral("doCheckboxPublic1Button")
                 : QStringLiteral("doCheckboxPublic0Button"));
    hideUnwired(isPublic ? c.checkboxPublic0 : c.checkboxPublic1);
    c.notifyMe0->show();
    c.makePublic0->show();
}

void hideVideoSwitches(SwitchControls& c)
{
    for (auto* control :
        { c.checkboxNotify0, c.checkboxNotify1, c.checkboxPublic0, c.checkboxPublic1 })
        hideUnwired(control);
    c.notifyMe0->hide();
    c.makePublic0->hide();
}
