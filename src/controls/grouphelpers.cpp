#include "controls/grouphelpers.h"

#include "controls/maincontrols.h"
#include "controls/mainhooks.h"
#include "controls/mainstate.h"

#include <QImage>

void showWired(Control* control, const QString& handler)
{
    control->show();
    control->wire(handler);
}

void hideUnwired(Control* control)
{
    control->hide();
    control->unwire();
}

void applyCameraSwitchRule(MainControls& c, const MainState& s)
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

void buttonsOnViewfinder(MainControls& c, const MainState& s)
{
    showWired(c.btnMainRecord2, QStringLiteral("onBtnClickRec2"));
    applyCameraSwitchRule(c, s);
}

void buttonsOffViewfinder(MainControls& c)
{
    for (auto* control : { c.btnMainRecord2, c.revcam_2front, c.revcam_2rear })
        hideUnwired(control);
}

void setPlayRole(MainControls& c, PlayRole role)
{
    c.btnPreview->wire(role == PlayRole::Local ? QStringLiteral("onPreviewClick")
                                               : QStringLiteral("onPreviewClickStreaming"));
}

void buttonsOnPreviewPage(MainControls& c)
{
    showWired(c.btnSendTo999, QStringLiteral("onShareClick"));
    c.btnPreview->show();
    setPlayRole(c, PlayRole::Local);
    showWired(c.btnDelete, QStringLiteral("onBtnDeleteClick"));
}

void buttonsOffPreviewPage(MainControls& c)
{
    for (auto* control : { c.btnSendTo999, c.btnPreview, c.btnDelete, c.buttonPrev, c.buttonNext,
             c.novideosaved2, c.btnStop })
        hideUnwired(control);
    hideVideoSwitches(c);
}

void showVideoSwitches(MainControls& c, const MainState& s)
{
    const bool notify = s.sendNotice == 1;
    const bool isPublic = s.makePublicVal == 1;
    showWired(notify ? c.checkboxNotify1 : c.checkboxNotify0,
        notify ? QStringLiteral("doCheckbox1Button") : QStringLiteral("doCheckbox0Button"));
    hideUnwired(notify ? c.checkboxNotify0 : c.checkboxNotify1);
    showWired(isPublic ? c.checkboxPublic1 : c.checkboxPublic0,
        isPublic ? QStringLiteral("doCheckboxPublic1Button")
                 : QStringLiteral("doCheckboxPublic0Button"));
    hideUnwired(isPublic ? c.checkboxPublic0 : c.checkboxPublic1);
    c.notifyMe0->show();
    c.makePublic0->show();
}

void hideVideoSwitches(MainControls& c)
{
    for (auto* control :
        { c.checkboxNotify0, c.checkboxNotify1, c.checkboxPublic0, c.checkboxPublic1 })
        hideUnwired(control);
    c.notifyMe0->hide();
    c.makePublic0->hide();
}

void showBusy(MainControls& c)
{
    c.uploadProgressBack->moveTo(MainControls::BusyPanelX, MainControls::BusyPanelY);
    c.uploadProgressBack->show();
    c.preloader3->show();
}

void clearBusy(MainControls& c)
{
    for (auto* control : { c.uploadProgressBack, c.preloader3, c.statusmsg_connectingtocloud,
             c.statusmsg_savingtocloud, c.statusBg_main })
        control->hide();
}

void showPageIndicator(MainControls& c, Page page)
{
    c.initRecordSwitch00->setShown(page == Page::Record);
    c.initPickerSwitch00->setShown(page == Page::Picker);
    c.initSettingsSwitch00->setShown(page == Page::Prefs);
}

void enterPage(MainControls& c, MainState& s, MainHooks& hooks, Page page)
{
    MainHooks::call(hooks.stopCloudStream);
    for (auto* label : { c.usernameHolder, c.versionHolder })
        label->setOpacity(page == Page::Prefs ? 1 : 0);
    clearBusy(c);
    c.videoCamera->setShown(page != Page::Prefs);
    s.onPickerPage = page == Page::Picker ? 1 : 0;
    MainHooks::call(hooks.removeDeleteConfirmBox);
    c.msg_savedtocloud2->hide();
    c.msg_nothumbnail->hide();
    showPageIndicator(c, page);
}

void showInThumbnailPanel(MainControls& c, const QImage& picture)
{
    c.previewBack->moveTo(0, 0);
    c.previewBack->setScale(picture.width() > picture.height() ? 1.5 : 2.6);
    c.previewBackImage()->setImage(picture);
}
