/*
 * Presents each of two clip settings as a pair of checkboxes, one shown and wired, the other
 * hidden and unwired, as MainState says.
 */
#include "controls/switchcontrols.h"

#include "controls/mainstate.h"

// As the screen opens: hidden, no clip on show.
void SwitchControls::onEntry()
{
    hideVideoSwitches(*this);
}

void showVideoSwitches(SwitchControls& c, const MainState& s)
{
    // Only 1 counts as on. With sendNotice 1 and makePublicVal 0, checkboxNotify1 and
    // checkboxPublic0 show, each wired to the handler for the state on show.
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
    hideUnwired({ c.checkboxNotify0, c.checkboxNotify1, c.checkboxPublic0, c.checkboxPublic1 });
    hideAll({ c.notifyMe0, c.makePublic0 });
}
