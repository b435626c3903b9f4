#include "controls/recordcontrols.h"

#include "controls/controlfactory.h"
#include "controls/mainstate.h"

RecordControls::RecordControls(const ControlFactory& make)
    : btnMainRecord2(make.control(QStringLiteral("btnMainRecord2")))
    , revcam_2front(make.control(QStringLiteral("revcam_2front")))
    , revcam_2rear(make.control(QStringLiteral("revcam_2rear")))
    , videoCamera(make.control<VideoSurface>(QStringLiteral("videoCamera")))
    , videoCamera2(make.control<VideoSurface>(QStringLiteral("videoCamera2")))
    , msg_noCamera(make.control(QStringLiteral("msg_noCamera")))
{
    btnMainRecord2->setText(QStringLiteral("Record"));
    revcam_2front->setText(QStringLiteral("Front camera"));
    revcam_2rear->setText(QStringLiteral("Rear camera"));
    msg_noCamera->setText(QStringLiteral("No camera on this device"));

    videoCamera->moveTo(60, 120);
    videoCamera2->moveTo(60, 120);
    msg_noCamera->moveTo(60, 220);
    btnMainRecord2->moveTo(190, 560);
    revcam_2front->moveTo(360, 578);
    revcam_2rear->moveTo(360, 578);
}

void RecordControls::onEntry()
{
    msg_noCamera->hide();
    for (auto* control : { btnMainRecord2, revcam_2front, revcam_2rear })
        hideUnwired(control);
}

void applyCameraSwitchRule(RecordControls& c, const MainState& s)
{
    if (!s.cameraPresent) {
        hideUnwired(c.revcam_2front);
        hideUnwired(c.revcam_2rear);
        return;
    }
    const bool front = s.cameraSide == u"front";
    Control* offered = front ? c.revcam_2rear : c.revcam_2front;
    Control* other = front ? c.revcam_2front : c.revcam_2rear;
    showWired(offered, QStringLiteral("switchCam2"));
    hideUnwired(other);
}

void buttonsOnViewfinder(RecordControls& c, const MainState& s)
{
    showWired(c.btnMainRecord2, QStringLiteral("onBtnClickRec2"));
    applyCameraSwitchRule(c, s);
}

void buttonsOffViewfinder(RecordControls& c)
{
    for (auto* control : { c.btnMainRecord2, c.revcam_2front, c.revcam_2rear })
        hideUnwired(control);
}
