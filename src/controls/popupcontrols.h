#pragma once

#include "controls/control.h"

struct ControlFactory;

// The two popups over the pages: the delete confirmation and the offline notice.
struct PopupControls
{
    Q_GADGET
    Q_PROPERTY(Control* statusmsg_areyousure MEMBER statusmsg_areyousure CONSTANT)
    Q_PROPERTY(Control* btn_areyousure_yes MEMBER btn_areyousure_yes CONSTANT)
    Q_PROPERTY(Control* btn_areyousure_no MEMBER btn_areyousure_no CONSTANT)
    Q_PROPERTY(Control* statusmsg_offline MEMBER statusmsg_offline CONSTANT)
    Q_PROPERTY(Control* btn_ok_offline2 MEMBER btn_ok_offline2 CONSTANT)

public:
    PopupControls() = default;
    explicit PopupControls(const ControlFactory& make);

    // As the screen opens: neither popup is up.
    void onEntry();

    Control* statusmsg_areyousure = nullptr;
    Control* btn_areyousure_yes = nullptr;
    Control* btn_areyousure_no = nullptr;
    Control* statusmsg_offline = nullptr;
    Control* btn_ok_offline2 = nullptr;
};
