#pragma once

#include "controls/screen.h"

class Navigator;

// The log-in form.
class LoginScreen : public Screen
{
    Q_OBJECT
    Q_PROPERTY(Control* btn_loginBack MEMBER btn_loginBack CONSTANT)

public:
    explicit LoginScreen(Navigator& navigator, QObject* parent = nullptr);

    void enter() override;

    Control* btn_loginBack;

private:
    void onButtonClickGoBack();

    Navigator& m_navigator;
};
