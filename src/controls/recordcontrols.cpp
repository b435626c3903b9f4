#include "controls/recordcontrols.h"

#include "controls/controlfactory.h"
#include "controls/mainstate.h"

RecordControls::RecordControls(const ControlFactory& make)
{
    make.makeControls(*this);
    setLooks({
        { btnMainRecord2, 190, 560, QStringLiteral("Record") },
        { revcam_2front, 360, 578, QStringLiteral("Front camera") },
        { revcam_2rear, 360, 578, QStringLiteral("Rear camera") },
        { videoCamera, 60, 120 },
        { videoCamera2, 60, 120 },
        { msg_noCamera, 60, 220, QStringLiteral("No camera on this device") },
    });
}

void RecordControls::onEntry()
{
    msg_noCamera->hide();
    buttonsOffViewfinder(*this);
}

void applyCameraSwitchRule(RecordControls& c, const MainState& s)
{
    if (!s.cameraPresent) {
        hideUnwired({ c.revcam_2front, c.revcam_2rear });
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
    hideUnwired({ c.btnMainRecord2, c.revcam_2front, c.revcam_2rear });
}
