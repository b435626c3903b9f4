#include "controls/prefscontrols.h"

#include "controls/controlfactory.h"

PrefsControls::PrefsControls(const ControlFactory& make)
    : splashBg3(make.control(QStringLiteral("splashBg3")))
    , usernameHolder(make.control(QStringLiteral("usernameHolder")))
    , versionHolder(make.control(QStringLiteral("versionHolder")))
    , msg_logoutFailed(make.control(QStringLiteral("msg_logoutFailed")))
    , btn_mainLogout(make.control(QStringLiteral("btn_mainLogout")))
{
    btn_mainLogout->setText(QStringLiteral("Log out"));
    msg_logoutFailed->setText(
        QStringLiteral("The account could not be removed from this device. Please try again."));

    splashBg3->moveTo(0, 70);
    usernameHolder->moveTo(40, 160);
    versionHolder->moveTo(40, 200);
    msg_logoutFailed->moveTo(40, 250);
    btn_mainLogout->moveTo(90, 340);
}

void PrefsControls::onEntry()
{
    for (auto* control : { splashBg3, usernameHolder, versionHolder, msg_logoutFailed })
        control->hide();
    hideUnwired(btn_mainLogout);
}
