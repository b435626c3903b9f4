#include "controls/popupcontrols.h"

// As the screen opens: neither popup is up.
void PopupControls::onEntry()
{
    hideAll({ statusmsg_areyousure, btn_areyousure_yes, btn_areyousure_no, statusmsg_offline,
        btn_ok_offline2 });
}
