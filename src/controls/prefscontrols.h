#pragma once

#include "controls/controlgroup.h"

struct ControlFactory;

// The prefs page: who is logged in, the version and the log-out.
struct PrefsControls
{
    Q_GADGET

public:
    PELUMO_CONTROL(Control, splashBg3);
    PELUMO_CONTROL(Control, usernameHolder);
    PELUMO_CONTROL(Control, versionHolder);
    PELUMO_CONTROL(Control, msg_logoutFailed);
    PELUMO_CONTROL(Control, btn_mainLogout);

    PrefsControls() = default;
    explicit PrefsControls(const ControlFactory& make);

    // As the screen opens: hidden, the log-out unwired.
    void onEntry();
};

// The login and version lines stay unseen (transparent) on every page but the prefs page.
void setAccountLinesOpaque(PrefsControls& c, bool opaque);
