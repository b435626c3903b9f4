#pragma once

#include "controls/screen.h"

class Navigator;

// The sign-up form.
class SignupScreen : public Screen
{
    Q_OBJECT
    Q_PROPERTY(Control* btn_SignupBack MEMBER btn_SignupBack CONSTANT)

public:
    explicit SignupScreen(Navigator& navigator, QObject* parent = nullptr);

    void enter() override;

    Control* btn_SignupBack;

private:
    void onButtonClickGoBack2();

    Navigator& m_navigator;
};
