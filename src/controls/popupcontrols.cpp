#include "controls/popupcontrols.h"

#include "controls/controlfactory.h"

PopupControls::PopupControls(const ControlFactory& make)
{
    make.makeControls(*this);
    setLooks({
        { statusmsg_areyousure, 20, 330, QStringLiteral("Are you sure?") },
        { btn_areyousure_yes, 60, 430, QStringLiteral("Yes") },
        { btn_areyousure_no, 250, 430, QStringLiteral("No") },
        { statusmsg_offline, 20, 330,
            QStringLiteral("Cannot reach the cloud. Please try again later.") },
        { btn_ok_offline2, 140, 430, QStringLiteral("OK") },
    });
}

void PopupControls::onEntry()
{
    hideAll({ statusmsg_areyousure, btn_areyousure_yes, btn_areyousure_no, statusmsg_offline,
        btn_ok_offline2 });
}
