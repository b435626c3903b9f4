#include "controls/prefscontrols.h"

#include "controls/controlfactory.h"

PrefsControls::PrefsControls(const ControlFactory& make)
{
    make.makeControls(*this);
    setLooks({
        { splashBg3, 0, 70 },
        { usernameHolder, 40, 160 },
        { versionHolder, 40, 200 },
        { msg_logoutFailed, 40, 250,
            QStringLiteral(
                "The account could not be removed from this device. Please try again.") },
        { btn_mainLogout, 90, 340, QStringLiteral("Log out") },
    });
}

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
