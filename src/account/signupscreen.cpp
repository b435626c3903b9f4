#include "account/signupscreen.h"

#include "controls/control.h"
#include "controls/navigator.h"

SignupScreen::SignupScreen(Navigator& navigator, QObject* parent)
    : Screen(QStringLiteral("SignupScreen"), parent)
    , btn_SignupBack(make(QStringLiteral("btn_SignupBack")))
    , m_navigator(navigator)
{
    btn_SignupBack->setText(QStringLiteral("Back"));
    btn_SignupBack->moveTo(20, 20);
    m_handlers.add(QStringLiteral("onButtonClickGoBack2"), [this] { onButtonClickGoBack2(); });
}

void SignupScreen::enter()
{
    btn_SignupBack->show();
    btn_SignupBack->wire(QStringLiteral("onButtonClickGoBack2"));
}

void SignupScreen::onButtonClickGoBack2()
{
    m_navigator.goTo(ScreenId::Home);
}
