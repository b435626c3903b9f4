#include "controls/busycontrols.h"

#include "controls/controlfactory.h"

BusyControls::BusyControls(const ControlFactory& make)
    : uploadProgressBack(make.control(QStringLiteral("uploadProgressBack")))
    , preloader3(make.control(QStringLiteral("preloader3")))
    , txt_mc3(make.control(QStringLiteral("txt_mc3")))
    , statusmsg_connectingtocloud(make.control(QStringLiteral("statusmsg_connectingtocloud")))
    , statusmsg_savingtocloud(make.control(QStringLiteral("statusmsg_savingtocloud")))
    , statusBg_main(make.control(QStringLiteral("statusBg_main")))
{
    statusmsg_connectingtocloud->setText(QStringLiteral("Connecting to cloud..."));
    statusmsg_savingtocloud->setText(QStringLiteral("Saving to cloud..."));

    uploadProgressBack->moveTo(BusyPanelX, BusyPanelY);
    preloader3->moveTo(200, 180);
    txt_mc3->moveTo(200, 180);
    statusmsg_connectingtocloud->moveTo(40, 400);
    statusmsg_savingtocloud->moveTo(40, 400);
    statusBg_main->moveTo(0, 0);
}

void BusyControls::onEntry()
{
    clearBusy(*this);
    uploadProgressBack->moveTo(-1000, -1000);
}

void showBusy(BusyControls& c)
{
    c.uploadProgressBack->moveTo(BusyControls::BusyPanelX, BusyControls::BusyPanelY);
    c.uploadProgressBack->show();
    c.preloader3->show();
}

void clearBusy(BusyControls& c)
{
    for (auto* control : { c.uploadProgressBack, c.preloader3, c.statusmsg_connectingtocloud,
             c.statusmsg_savingtocloud, c.statusBg_main })
        control->hide();
}
