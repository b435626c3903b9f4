#pragma once

#include "controls/controlgroup.h"

struct ControlFactory;

// The busy panel with its spinner and percentage, the status lines under it and the
// dimmed background that the popups share.
struct BusyControls
{
    Q_GADGET

public:
    PELUMO_CONTROL(Control, uploadProgressBack);
    PELUMO_CONTROL(Control, preloader3);
    PELUMO_CONTROL(Control, txt_mc3);
    PELUMO_CONTROL(Control, statusmsg_connectingtocloud);
    PELUMO_CONTROL(Control, statusmsg_savingtocloud);
    PELUMO_CONTROL(Control, statusBg_main);

    BusyControls() = default;
    explicit BusyControls(const ControlFactory& make);

    // As the screen opens: cleared, the panel off screen until it is first shown.
    void onEntry();

    // Where the busy panel stands while it is on screen: inside the preview frame, clear of
    // the switches and buttons under it.
    static constexpr qreal BusyPanelX = 140;
    static constexpr qreal BusyPanelY = 160;
};

// The busy panel and spinner, with the status lines and dimmed background when cleared.
void showBusy(BusyControls& c);
void clearBusy(BusyControls& c);
