#include "account/loginscreen.h"

#include "controls/control.h"
#include "controls/navigator.h"

LoginScreen::LoginScreen(Navigator& navigator, QObject* parent)
    : Screen(QStringLiteral("LoginScreen"), parent)
    , btn_loginBack(make(QStringLiteral("btn_loginBack")))
    , m_navigator(navigator)
{
    btn_loginBack->setText(QStringLiteral("Back"));
    btn_loginBack->moveTo(20, 20);
    m_handlers.add(QStringLiteral("onButtonClickGoBack"), [this] { onButtonClickGoBack(); });
}

void LoginScreen::enter()
{
    btn_loginBack->show();
    btn_loginBack->wire(QStringLiteral("onButtonClickGoBack"));
}

void LoginScreen::onButtonClickGoBack()
{
    m_navigator.goTo(ScreenId::Home);
}
