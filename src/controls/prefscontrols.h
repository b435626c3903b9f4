#pragma once

#include "controls/control.h"

struct ControlFactory;

// The prefs page: who is logged in, the version and the log-out.
struct PrefsControls
{
    Q_GADGET
    Q_PROPERTY(Control* splashBg3 MEMBER splashBg3 CONSTANT)
    Q_PROPERTY(Control* usernameHolder MEMBER usernameHolder CONSTANT)
    Q_PROPERTY(Control* versionHolder MEMBER versionHolder CONSTANT)
    Q_PROPERTY(Control* msg_logoutFailed MEMBER msg_logoutFailed CONSTANT)
    Q_PROPERTY(Control* btn_mainLogout MEMBER btn_mainLogout CONSTANT)

public:
    PrefsControls() = default;
    explicit PrefsControls(const ControlFactory& make);

    // As the screen opens: hidden, the log-out unwired.
    void onEntry();

    Control* splashBg3 = nullptr;
    Control* usernameHolder = nullptr;
    Control* versionHolder = nullptr;
    Control* msg_logoutFailed = nullptr;
    Control* btn_mainLogout = nullptr;
};
