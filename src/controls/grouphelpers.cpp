/*
 * Combines switches of several control groups into steps that the features share.
 */
#include "controls/grouphelpers.h"

#include "controls/maincontrols.h"
#include "controls/mainhooks.h"
#include "controls/mainstate.h"

void buttonsOffPreviewPage(MainControls& c)
{
    hideUnwired({ c.btnSendTo999, c.btnPreview, c.btnDelete, c.buttonPrev, c.buttonNext,
        c.novideosaved2, c.btnStop });
    hideVideoSwitches(c);
}

void enterPage(MainControls& c, MainState& s, MainHooks& hooks, Page page)
{
    MainHooks::call(hooks.stopCloudStream);
    // The account lines and the camera picture are opposites: Prefs shows the lines and hides
    // videoCamera, the other pages do the reverse.
    setAccountLinesOpaque(c, page == Page::Prefs);
    clearBusy(c);
    c.videoCamera->setShown(page != Page::Prefs);
    s.onPickerPage = page == Page::Picker ? 1 : 0;
    MainHooks::call(hooks.removeDeleteConfirmBox);
    c.msg_savedtocloud2->hide();
    c.msg_nothumbnail->hide();
    showPageIndicator(c, page);
}
