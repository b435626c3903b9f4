#include "controls/popupcontrols.h"

#include "controls/controlfactory.h"

PopupControls::PopupControls(const ControlFactory& make)
    : statusmsg_areyousure(make.control(QStringLiteral("statusmsg_areyousure")))
    , btn_areyousure_yes(make.control(QStringLiteral("btn_areyousure_yes")))
    , btn_areyousure_no(make.control(QStringLiteral("btn_areyousure_no")))
    , statusmsg_offline(make.control(QStringLiteral("statusmsg_offline")))
    , btn_ok_offline2(make.control(QStringLiteral("btn_ok_offline2")))
{
    statusmsg_areyousure->setText(QStringLiteral("Are you sure?"));
    btn_areyousure_yes->setText(QStringLiteral("Yes"));
    btn_areyousure_no->setText(QStringLiteral("No"));
    statusmsg_offline->setText(QStringLiteral("Cannot reach the cloud. Please try again later."));
    btn_ok_offline2->setText(QStringLiteral("OK"));

    statusmsg_areyousure->moveTo(20, 330);
    btn_areyousure_yes->moveTo(60, 430);
    btn_areyousure_no->moveTo(250, 430);
    statusmsg_offline->moveTo(20, 330);
    btn_ok_offline2->moveTo(140, 430);
}

void PopupControls::onEntry()
{
    for (auto* control : { statusmsg_areyousure, btn_areyousure_yes, btn_areyousure_no,
             statusmsg_offline, btn_ok_offline2 })
        control->hide();
}
