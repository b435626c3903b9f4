/*
 * Shows, hides and wires the record button and the two camera switches; the switches are set from
 * MainState at the time of the call, so a change there needs another applyCameraSwitchRule().
 */
#include "controls/recordcontrols.h"

#include "controls/mainstate.h"

// As the screen opens: the buttons hidden and unwired, the no-camera notice hidden.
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
    // Any value other than "front" counts as the rear side, so one switch is offered whatever the
    // string holds.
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
