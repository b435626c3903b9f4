/*
 * Steps through the cloud list by index and displays the entry the index points at. move() changes
 * currentThumb and calls getThumbnails(), which starts a numbered image load; its callbacks show
 * the picture, or the date and view count when the load fails, as long as that number is still the
 * latest. Both displays end by noting the ids on show, which play and delete act on later. Index,
 * list and page live in the shared MainState, so the callbacks read them afresh when an answer
 * arrives.
 */
#include "library/thumbnailbrowser.h"

#include "controls/grouphelpers.h"
#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "controls/mainhooks.h"
#include "controls/mainstate.h"
#include "library/advertbanner.h"
#include "platform/imageloader.h"

#include <QImage>

using Label = MainControls::Label;

ThumbnailBrowser::ThumbnailBrowser(LibraryContext context, AdvertBanner& adverts, QObject* parent)
    : QObject(parent)
    , m_x(context)
    , m_adverts(adverts)
{
    m_x.handlers.add(QStringLiteral("onClickNextButton"), [this] { onClickNextButton(); });
    m_x.handlers.add(QStringLiteral("onClickPrevButton"), [this] { onClickPrevButton(); });
}

// The id passed in must be that of currentThumb: it picks the picture, while the labels and the
// noted ids are read at currentThumb.
void ThumbnailBrowser::getThumbnails(const QString& recordId)
{
    auto& c = m_x.c;
    m_x.s.onPickerPage = 1;
    if (m_x.s.currentThumb == 0)
        hideUnwired(c.buttonPrev);
    clearBusy(c);
    c.previewBack2->show();
    c.previewBack->show();
    c.splashBg3->hide();
    c.topBlackBarPrefs->show();
    c.topBlackBarPrefs2->show();

    // With loads 4 and 5 under way, the answer to 4 finds m_load at 5 and displays nothing.
    const auto load = ++m_load;
    const auto current = [this, load] { return load == m_load; };
    m_x.images.load({ m_x.mediaFile(QStringLiteral("/videobank/videogreetings/thumbs/"), recordId,
                          QStringLiteral(".jpg")),
        this,
        [this, current](const QImage& image) {
            // The shutdown check comes first, so even an outdated answer can end the app.
            if (!m_x.shutdownPending() && current())
                onLoaderReady999(image);
        },
        [this, current](qint64, qint64) {
            if (!m_x.shutdownPending() && current())
                onProgressStatus999();
        },
        [this, current] {
            if (current())
                onLoaderError999();
        } });
}

void ThumbnailBrowser::onProgressStatus999()
{
    clearBusy(m_x.c);
    // The user left the picker page while the picture was loading, so the preview area must not
    // stay over the new page.
    if (m_x.s.onPickerPage != 1) {
        m_x.c.previewBack2->hide();
        m_x.c.previewBack->hide();
    }
}

void ThumbnailBrowser::onLoaderError999()
{
    clearBusy(m_x.c);
    if (m_x.s.onPickerPage == 1) {
        onLoaderReadyNoThumb();
        return;
    }
    m_x.c.previewBack2->hide();
    m_x.c.previewBack->hide();
}

void ThumbnailBrowser::onLoaderReady999(const QImage& image)
{
    auto& c = m_x.c;
    auto& s = m_x.s;
    clearBusy(c);
    if (s.onPickerPage != 1) {
        c.previewBack2->hide();
        c.previewBack->hide();
        return;
    }
    showEntryButtons();
    c.previewBack->clearImage();
    c.previewBack->show();
    applyArrowRule();
    // With a picture the labels are left empty; the date and count stand in when there is no
    // picture.
    makeEntryLabels({}, {});
    noteEntryOnShow();
    showInThumbnailPanel(c, image);
}

void ThumbnailBrowser::onLoaderReadyNoThumb()
{
    auto& c = m_x.c;
    const auto& s = m_x.s;
    if (s.onPickerPage != 1)
        return;
    clearBusy(c);
    showEntryButtons();
    hideUnwired(c.buttonNext);
    hideUnwired(c.buttonPrev);
    c.previewBack->clearImage();
    c.previewBack->hide();
    c.previewBack2->show();
    applyArrowRule();
    const auto& list = s.cloudVideoList;
    // A count of 12 reads "Viewed 12 times". value() gives an empty text for an index outside the
    // list.
    makeEntryLabels(list.cdatesArray.value(s.currentThumb) + QStringLiteral(" PT"),
        QStringLiteral("Viewed ") + list.vcountArray.value(s.currentThumb)
            + QStringLiteral(" times"));
    noteEntryOnShow();
}

void ThumbnailBrowser::showEntryButtons()
{
    auto& c = m_x.c;
    showWired(c.btnSendTo999, QStringLiteral("onShareClick"));
    c.btnPreview->show();
    // The role matters to delete as well: onBtnDeleteConfirm() goes by play's handler name before
    // it sends anything.
    setPlayRole(c, PlayRole::Cloud);
    showWired(c.btnDelete, QStringLiteral("onBtnDeleteClick"));
    setAccountLinesOpaque(c, false);
    showVideoSwitches(c, m_x.s);
}

// Of three entries, index 0 gets the next arrow, index 1 both and index 2 the previous one; a list
// of one or none gets no arrows.
void ThumbnailBrowser::applyArrowRule()
{
    auto& c = m_x.c;
    const auto count = m_x.s.cloudVideoList.size();
    const auto current = m_x.s.currentThumb;
    if (count > 1 && current > 0)
        showWired(c.buttonPrev, QStringLiteral("onClickPrevButton"));
    else
        hideUnwired(c.buttonPrev);
    if (count <= 1 || current + 1 >= count)
        hideUnwired(c.buttonNext);
    else
        showWired(c.buttonNext, QStringLiteral("onClickNextButton"));
}

void ThumbnailBrowser::makeEntryLabels(const QString& date, const QString& count)
{
    m_x.c.makeLabel(Label::Caption, date)->moveTo(20, 3);
    m_x.c.makeLabel(Label::ViewCount, count)->moveTo(310, 3);
}

// Play builds its URL from movieName and delete sends the Entry, so both are set from the same
// index. An index outside the list gives empty ids, which those two refuse.
void ThumbnailBrowser::noteEntryOnShow()
{
    const auto& s = m_x.s;
    const auto& list = s.cloudVideoList;
    m_x.s.movieName = list.movieIDArray.value(s.currentThumb);
    m_onShow = Entry { list.vidsArray.value(s.currentThumb), m_x.s.movieName };
}

void ThumbnailBrowser::clearEntry()
{
    m_x.c.previewBack->clearImage();
    m_x.c.removeLabel(Label::Caption);
    m_x.c.removeLabel(Label::ViewCount);
}

void ThumbnailBrowser::onClickNextButton()
{
    move(+1);
}

void ThumbnailBrowser::onClickPrevButton()
{
    move(-1);
}

void ThumbnailBrowser::move(int step)
{
    auto& c = m_x.c;
    auto& s = m_x.s;
    // The arrows stay live while the next thumbnail loads; a quick second press must
    // not leave the list.
    const int target = s.currentThumb + step;
    if (target < 0 || target >= s.cloudVideoList.size())
        return;
    // An open delete question was asked about the entry being left.
    MainHooks::call(m_x.hooks.removeDeleteConfirmBox);
    showPageIndicator(c, Page::Picker);
    setAccountLinesOpaque(c, false);
    clearEntry();
    if (step > 0)
        showWired(c.buttonPrev, QStringLiteral("onClickPrevButton"));
    // The index must change before the load starts, because getThumbnails() tests it for 0 and the
    // display reads it.
    s.currentThumb = target;
    getThumbnails(s.cloudVideoList.vidsArray.at(target));
    m_adverts.getAdverts();
}
