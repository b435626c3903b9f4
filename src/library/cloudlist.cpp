/*
 * Fetches the account's stored clips and turns each outcome of the request into a page state.
 * getVideoIDBrowse() raises the busy state and sends the request; its callbacks then store a new
 * list and pass the first entry to the thumbnail browser, show a bare page, or raise the offline
 * popup. The list and its index live in the shared MainState, so both are replaced together in
 * takeNewList().
 */
#include "library/cloudlist.h"

#include "controls/appstate.h"
#include "controls/grouphelpers.h"
#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "controls/mainstate.h"
#include "library/cloudlistanswer.h"
#include "library/logging.h"
#include "library/thumbnailbrowser.h"
#include "service/serviceclient.h"

CloudList::CloudList(LibraryContext context, ThumbnailBrowser& browser, QObject* parent)
    : QObject(parent)
    , m_x(context)
    , m_browser(browser)
{
    m_x.handlers.add(QStringLiteral("getVideoIDBrowse"), [this] { getVideoIDBrowse(); });
    m_x.handlers.add(
        QStringLiteral("onButtonClickOKOffline2"), [this] { onButtonClickOKOffline2(); });
}

void CloudList::getVideoIDBrowse()
{
    auto& c = m_x.c;
    c.btnSharephone->hide();
    c.btnSharecloud->hide();
    showBusy(c);
    setPlayRole(c, PlayRole::Cloud);
    m_x.s.currentThumb = 0;
    // The list on show is about to be replaced; nothing of it may be deleted meanwhile.
    m_browser.forgetEntryOnShow();
    // A thumbnail still loading belongs to the old list and must not land on the page during this
    // request.
    m_browser.dropPendingLoad();
    m_x.service.send(
        { QStringLiteral("/getvids/"), { { QStringLiteral("uid"), m_x.app.thisSenderUID() } }, this,
            [this](const FormAnswer& answer) { serverGetVideosComplete(answer); },
            [this](qint64, qint64) { serverGetVideosProgress(); },
            [this] { serverGetVideosError(); }, [this] { onUnreadableAnswer(); } });
}

void CloudList::serverGetVideosProgress()
{
    // The byte counts are not used; a progress report is just another moment to run the shutdown
    // check.
    m_x.shutdownPending();
}

void CloudList::serverGetVideosComplete(const FormAnswer& answer)
{
    if (m_x.shutdownPending())
        return;
    auto& c = m_x.c;
    auto& s = m_x.s;
    // The user may have left the picker page while the request ran, so the answer is dropped
    // before it touches the stored list.
    if (s.onPickerPage != 1) {
        leftThePage();
        return;
    }
    const auto result = answer.value(QStringLiteral("resultMsg"));
    if (result == u"REQUEST_VALID") {
        auto list = parseCloudList(answer);
        if (!list) {
            qCWarning(lcLibrary) << "cloud list answer without parallel lists";
            showBarePage();
            return;
        }
        takeNewList(std::move(*list));
        // Read from the state because `list` has been moved from. The id list "0" marks an account
        // without videos, and no thumbnail is requested for it.
        if (s.cloudVideoList.videoIDlist == u"0") {
            clearBusy(c);
            buttonsOffPreviewPage(c);
            c.novideosaved2->show();
            return;
        }
        // The index is 0 after takeNewList(), so this is the first record id; value() gives an
        // empty string where the list has no entry.
        m_browser.getThumbnails(s.cloudVideoList.vidsArray.value(s.currentThumb));
        return;
    }
    if (result == u"REQUEST_INVALID") {
        const QStringList zero { QStringLiteral("0") };
        // One "0" in each list keeps them parallel with a size of 1, so index 0 stays valid in all
        // of them.
        takeNewList({ QStringLiteral("0"), zero, zero, zero, zero, zero, zero });
        m_browser.getThumbnails(zero.first());
        return;
    }
    // Reached when resultMsg is missing or holds any other value.
    showBarePage();
}

void CloudList::takeNewList(CloudVideoList list)
{
    // The arrows of the list on show stay live while the request runs, so the index may
    // have moved past the end of this one: a new list starts at its first entry.
    m_x.s.cloudVideoList = std::move(list);
    m_x.s.currentThumb = 0;
    // Needed again after the call in getVideoIDBrowse(), as an arrow tap during the request may
    // have put an old entry on show.
    m_browser.forgetEntryOnShow();
}

void CloudList::onUnreadableAnswer()
{
    if (m_x.shutdownPending())
        return;
    qCWarning(lcLibrary) << "cloud list answer is not name/value pairs";
    if (m_x.s.onPickerPage != 1)
        leftThePage();
    else
        showBarePage();
}

void CloudList::showBarePage()
{
    clearBusy(m_x.c);
    m_x.c.previewBack2->show();
    m_x.c.previewBack->hide();
}

void CloudList::leftThePage()
{
    // Unlike showBarePage(), this hides both panels, since another page is on show.
    clearBusy(m_x.c);
    m_x.c.previewBack2->hide();
    m_x.c.previewBack->hide();
}

void CloudList::serverGetVideosError()
{
    auto& c = m_x.c;
    // The busy controls give way to the popup, which stays until its OK button is tapped.
    hideAll({ c.uploadProgressBack, c.preloader3, c.statusmsg_connectingtocloud });
    c.statusBg_main->show();
    c.statusmsg_offline->show();
    showWired(c.btn_ok_offline2, QStringLiteral("onButtonClickOKOffline2"));
}

void CloudList::onButtonClickOKOffline2()
{
    auto& c = m_x.c;
    c.statusBg_main->hide();
    c.statusmsg_offline->hide();
    hideUnwired(c.btn_ok_offline2);
    // Dismissing the popup also shows the menu again and wires it to the same handlers as
    // wireMenu().
    showWired(c.topmenuRecord, QStringLiteral("onTopRecordButton"));
    showWired(c.topmenuView, QStringLiteral("onTopViewButton"));
    showWired(c.topmenuSettings, QStringLiteral("onBtnClickPrefs2"));
}
