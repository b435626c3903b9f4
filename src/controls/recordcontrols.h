#pragma once

#include "controls/control.h"
#include "controls/videosurface.h"

struct ControlFactory;
struct MainState;

// The record page: the viewfinder, the record button and the camera switches.
struct RecordControls
{
    Q_GADGET
    Q_PROPERTY(Control* btnMainRecord2 MEMBER btnMainRecord2 CONSTANT)
    Q_PROPERTY(Control* revcam_2front MEMBER revcam_2front CONSTANT)
    Q_PROPERTY(Control* revcam_2rear MEMBER revcam_2rear CONSTANT)
    Q_PROPERTY(VideoSurface* videoCamera MEMBER videoCamera CONSTANT)
    Q_PROPERTY(VideoSurface* videoCamera2 MEMBER videoCamera2 CONSTANT)
    Q_PROPERTY(Control* msg_noCamera MEMBER msg_noCamera CONSTANT)

public:
    RecordControls() = default;
    explicit RecordControls(const ControlFactory& make);

    // As the screen opens: the buttons hidden and unwired, the no-camera notice hidden.
    void onEntry();

    Control* btnMainRecord2 = nullptr;
    Control* revcam_2front = nullptr;
    Control* revcam_2rear = nullptr;
    VideoSurface* videoCamera = nullptr;
    VideoSurface* videoCamera2 = nullptr;
    Control* msg_noCamera = nullptr;
};

void buttonsOnViewfinder(RecordControls& c, const MainState& s);
void buttonsOffViewfinder(RecordControls& c);

// While the front camera is active the rear switch is offered, and the other way round.
void applyCameraSwitchRule(RecordControls& c, const MainState& s);
