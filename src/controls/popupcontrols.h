#pragma once

#include "controls/controlgroup.h"

struct ControlFactory;

// The two popups over the pages: the delete confirmation and the offline notice.
struct PopupControls
{
    Q_GADGET

public:
    PELUMO_CONTROL(Control, statusmsg_areyousure);
    PELUMO_CONTROL(Control, btn_areyousure_yes);
    PELUMO_CONTROL(Control, btn_areyousure_no);
    PELUMO_CONTROL(Control, statusmsg_offline);
    PELUMO_CONTROL(Control, btn_ok_offline2);

    PopupControls() = default;
    explicit PopupControls(const ControlFactory& make);

    // As the screen opens: neither popup is up.
    void onEntry();
};
