#include "controls/busycontrols.h"

// As the screen opens: cleared, the panel off screen until it is first shown.
void BusyControls::onEntry()
{
    clearBusy(*this);
    uploadProgressBack->moveTo(-1000, -1000);
}

void showBusy(BusyControls& c)
{
    c.uploadProgressBack->moveTo(busyPanelX, busyPanelY);
    c.uploadProgressBack->show();
    c.preloader3->show();
}

void clearBusy(BusyControls& c)
{
    hideAll({ c.uploadProgressBack, c.preloader3, c.statusmsg_connectingtocloud,
        c.statusmsg_savingtocloud, c.statusBg_main });
}
