#include "controls/prefscontrols.h"

// As the screen opens: hidden, the log-out unwired.
void PrefsControls::onEntry()
{
    hideAll({ splashBg3, usernameHolder, versionHolder, msg_logoutFailed });
    hideUnwired(btn_mainLogout);
}

void setAccountLinesOpaque(PrefsControls& c, bool opaque)
{
    for (auto* label : { c.usernameHolder, c.versionHolder })
        label->setOpacity(opaque ? 1 : 0);
}
