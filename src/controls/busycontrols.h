#pragma once

#include "controls/control.h"

struct ControlFactory;

// The busy panel with its spinner and percentage, the status lines under it and the
// dimmed background that the popups share.
struct BusyControls
{
    Q_GADGET
    Q_PROPERTY(Control* uploadProgressBack MEMBER uploadProgressBack CONSTANT)
    Q_PROPERTY(Control* preloader3 MEMBER preloader3 CONSTANT)
    Q_PROPERTY(Control* txt_mc3 MEMBER txt_mc3 CONSTANT)
    Q_PROPERTY(Control* statusmsg_connectingtocloud MEMBER statusmsg_connectingtocloud CONSTANT)
    Q_PROPERTY(Control* statusmsg_savingtocloud MEMBER statusmsg_savingtocloud CONSTANT)
    Q_PROPERTY(Control* statusBg_main MEMBER statusBg_main CONSTANT)

public:
    BusyControls() = default;
    explicit BusyControls(const ControlFactory& make);

    // As the screen opens: cleared, the panel off screen until it is first shown.
    void onEntry();

    Control* uploadProgressBack = nullptr;
    Control* preloader3 = nullptr;
    Control* txt_mc3 = nullptr;
    Control* statusmsg_connectingtocloud = nullptr;
    Control* statusmsg_savingtocloud = nullptr;
    Control* statusBg_main = nullptr;

    // Where the busy panel stands while it is on screen: inside the preview frame, clear of
    // the switches and buttons under it.
    static constexpr qreal BusyPanelX = 140;
    static constexpr qreal BusyPanelY = 160;
};

// The busy panel and spinner, with the status lines and dimmed background when cleared.
void showBusy(BusyControls& c);
void clearBusy(BusyControls& c);
