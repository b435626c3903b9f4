#pragma once

#include "controls/controlgroup.h"
#include "controls/videosurface.h"

struct ControlFactory;
struct MainState;

// The record page: the viewfinder, the record button and the camera switches.
struct RecordControls
{
    Q_GADGET

public:
    PELUMO_CONTROL(Control, btnMainRecord2);
    PELUMO_CONTROL(Control, revcam_2front);
    PELUMO_CONTROL(Control, revcam_2rear);
    PELUMO_CONTROL(VideoSurface, videoCamera);
    PELUMO_CONTROL(VideoSurface, videoCamera2);
    PELUMO_CONTROL(Control, msg_noCamera);

    RecordControls() = default;
    explicit RecordControls(const ControlFactory& make);

    // As the screen opens: the buttons hidden and unwired, the no-camera notice hidden.
    void onEntry();
};

void buttonsOnViewfinder(RecordControls& c, const MainState& s);
void buttonsOffViewfinder(RecordControls& c);

// While the front camera is active the rear switch is offered, and the other way round.
void applyCameraSwitchRule(RecordControls& c, const MainState& s);
