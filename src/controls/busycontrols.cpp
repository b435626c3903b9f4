#include "controls/busycontrols.h"

#include "controls/controlfactory.h"

BusyControls::BusyControls(const ControlFactory& make)
{
    make.makeControls(*this);
    setLooks({
        { uploadProgressBack, BusyPanelX, BusyPanelY },
        { preloader3, 200, 180 },
        { txt_mc3, 200, 180 },
        { statusmsg_connectingtocloud, 40, 400, QStringLiteral("Connecting to cloud...") },
        { statusmsg_savingtocloud, 40, 400, QStringLiteral("Saving to cloud...") },
        { statusBg_main, 0, 0 },
    });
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
    hideAll({ c.uploadProgressBack, c.preloader3, c.statusmsg_connectingtocloud,
        c.statusmsg_savingtocloud, c.statusBg_main });
}
