#include "library/deletevideo.h"

#include "controls/appstate.h"
#include "controls/grouphelpers.h"
#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "controls/mainstate.h"
#include "library/advertbanner.h"
#include "library/logging.h"
#include "service/serviceclient.h"

DeleteVideo::DeleteVideo(LibraryContext context, ThumbnailBrowser& browser, AdvertBanner& adverts,
    Store& store, QObject* parent)
    : QObject(parent)
    , m_x(context)
    , m_browser(browser)
    , m_adverts(adverts)
    , m_records(store)
{
    m_x.handlers.add(QStringLiteral("onBtnDeleteClick"), [this] { onBtnDeleteClick(); });
    m_x.handlers.add(QStringLiteral("onBtnDeleteCancel"), [this] { onBtnDeleteCancel(); });
    m_x.handlers.add(QStringLiteral("onBtnDeleteConfirm"), [this] { onBtnDeleteConfirm(); });
}

void DeleteVideo::onBtnDeleteClick()
{
    auto& c = m_x.c;
    c.statusmsg_areyousure->show();
    showWired(c.btn_areyousure_no, QStringLiteral("onBtnDeleteCancel"));
    showWired(c.btn_areyousure_yes, QStringLiteral("onBtnDeleteConfirm"));
    c.statusBg_main->show();
    setAccountLinesOpaque(c, false);
}

void DeleteVideo::onBtnDeleteCancel()
{
    removeDeleteConfirmBox();
}

void DeleteVideo::removeDeleteConfirmBox()
{
    auto& c = m_x.c;
    // The dimmed background may belong to the offline popup instead.
    if (!c.statusmsg_areyousure->shown() && !c.btn_areyousure_yes->wired())
        return;
    c.statusmsg_areyousure->hide();
    hideUnwired(c.btn_areyousure_no);
    hideUnwired(c.btn_areyousure_yes);
    c.statusBg_main->hide();
}

void DeleteVideo::onBtnDeleteConfirm()
{
    auto& c = m_x.c;
    removeDeleteConfirmBox();
    setAccountLinesOpaque(c, false);

    // Only a cloud entry on show is deleted, never one a local clip's preview hides, and
    // never one without the ids that name it.
    const auto& entry = m_browser.entryOnShow();
    if (!entry || c.btnPreview->handlerName() != u"onPreviewClickStreaming"
        || entry->recordId.isEmpty() || entry->movieId.isEmpty()) {
        qCInfo(lcLibrary) << "delete pressed with no cloud entry on show";
        return;
    }
    const auto deleted = *entry;
    m_x.service.send({ QStringLiteral("/deletevids/"),
        { { QStringLiteral("senderid"), m_x.app.thisSenderUID() },
            { QStringLiteral("recid"), deleted.recordId },
            { QStringLiteral("videoid"), deleted.movieId } },
        this, [this, deleted](const FormAnswer&) { serverDeleteComplete(deleted); },
        [this](qint64, qint64) { serverDeleteProgress(); }, [this] { serverDeleteErrorHandler(); },
        // The answer is not read: any answer that arrives counts.
        [this, deleted] { serverDeleteComplete(deleted); } });
}

void DeleteVideo::serverDeleteProgress()
{
    clearBusy(m_x.c);
}

void DeleteVideo::serverDeleteComplete(const ThumbnailBrowser::Entry& deleted)
{
    auto& c = m_x.c;
    auto& s = m_x.s;
    auto& list = s.cloudVideoList;
    clearBusy(c);
    // Its viewer link answers nothing now: a send of its clip uploads it again.
    m_records.markDeleted(deleted.movieId);

    qsizetype at = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.vidsArray.at(i) == deleted.recordId
            && list.movieIDArray.value(i) == deleted.movieId) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        qCInfo(lcLibrary) << "deleted entry is no longer in the list";
        return;
    }
    for (auto* items : { &list.vidsArray, &list.orientsArray, &list.movieIDArray, &list.cdatesArray,
             &list.vcountArray, &list.thumbsizeArray })
        items->removeAt(at);
    const auto n = list.size();
    // The entry on show stays on show; on the deleted one, the next takes its place.
    if (s.currentThumb > at)
        --s.currentThumb;
    if (n <= 1)
        s.currentThumb = 0;
    else if (s.currentThumb >= n)
        s.currentThumb = int(n - 1);
    if (m_browser.entryOnShow() == deleted)
        m_browser.forgetEntryOnShow();

    // Another page is on screen: the list changes, the page does not.
    if (s.onPickerPage != 1)
        return;
    m_browser.clearEntry();
    c.previewBack->hide();
    m_adverts.getAdverts();
    if (n == 0) {
        clearBusy(c);
        buttonsOffPreviewPage(c);
        c.novideosaved2->show();
        return;
    }
    showCurrentEntry();
}

void DeleteVideo::serverDeleteErrorHandler()
{
    // As after a success, a page other than the picker page is left untouched.
    if (m_x.s.onPickerPage != 1)
        return;
    m_browser.clearEntry();
    m_x.c.previewBack->hide();
    showCurrentEntry();
}

void DeleteVideo::showCurrentEntry()
{
    const auto& s = m_x.s;
    // For an index outside the list, value() gives an empty id where at() would fail.
    m_browser.getThumbnails(s.cloudVideoList.vidsArray.value(s.currentThumb));
}
