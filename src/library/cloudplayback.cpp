/*
 * Drives one streamed playback through the phases Idle, Connecting, Loading and Playing and back
 * to Idle. A press on play fixes the clip's URL, and each attempt gets a fresh Player whose
 * signals move the phase on: a missing clip starts the retry timer, a full buffer clears the busy
 * display, and the end of play brings browsing back. Stop and a natural end keep the player, with
 * its picture on the surface, so Idle does not mean that no player exists; the next press or
 * stopCloudStream() discards it.
 */
#include "library/cloudplayback.h"

#include "controls/grouphelpers.h"
#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "controls/mainhooks.h"
#include "controls/mainstate.h"
#include "library/logging.h"
#include "library/thumbnailbrowser.h"
#include "platform/player.h"

#include <algorithm>

using Label = MainControls::Label;

CloudPlayback::CloudPlayback(LibraryContext context, ThumbnailBrowser& browser,
    PlayerThreads& playerThreads, QObject* parent)
    : QObject(parent)
    , m_x(context)
    , m_browser(browser)
    , m_playerThreads(playerThreads)
{
    m_retry.setSingleShot(true);
    // A retry enters at the stream step, so the phase stays Loading and the buttons stay as the
    // first attempt set them.
    connect(&m_retry, &QTimer::timeout, this, &CloudPlayback::connectPreviewStream22);
    m_x.handlers.add(
        QStringLiteral("onPreviewClickStreaming"), [this] { onPreviewClickStreaming(); });
    m_x.handlers.add(QStringLiteral("onStop3Click22"), [this] { onStop3Click22(); });
}

CloudPlayback::~CloudPlayback() = default;

void CloudPlayback::onPreviewClickStreaming()
{
    // The cloud role comes with the cloud button, before any entry is on show; an entry
    // without a video id names no clip.
    const auto& entry = m_browser.entryOnShow();
    if (!entry || entry->movieId.isEmpty()) {
        qCInfo(lcLibrary) << "play pressed with no cloud clip on show";
        return;
    }
    auto& c = m_x.c;
    MainHooks::call(m_x.hooks.removeDeleteConfirmBox);
    c.msg_savedtocloud2->hide();
    c.msg_nothumbnail->hide();

    showBusy(c);
    c.statusmsg_connectingtocloud->show();
    c.statusmsg_savingtocloud->hide();
    c.statusBg_main->hide();

    c.previewBack2->show();
    c.previewBack->hide();
    hideUnwired(c.buttonPrev);
    hideUnwired(c.buttonNext);
    // A thumbnail still on its way would bring the entry's buttons and picture back over the
    // video.
    m_browser.dropPendingLoad();
    m_browser.clearEntry();
    c.removeLabel(Label::Advert);

    thisVideoURL = m_x.mediaFile(
        QStringLiteral("/videobank/videogreetings/"), m_x.s.movieName, QStringLiteral(".777.flv"));
    // An earlier clip may still be waiting for its retry or sit paused; both end here, and the
    // pauses start from 1000 ms again.
    m_retry.stop();
    m_nextRetryMs = FirstRetryMs;
    discardPlayer();
    m_phase = Phase::Connecting;
    // The connection opens no server: it is ready on the next turn of the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Stop or a page change before that turn leaves Idle, and no stream may start then. Of
            // two presses queued together, the first call moves on to Loading and the second does
            // nothing.
            if (m_phase == Phase::Connecting)
                nc22PlayStatusHandler();
        },
        Qt::QueuedConnection);
}

void CloudPlayback::nc22PlayStatusHandler()
{
    auto& c = m_x.c;
    m_phase = Phase::Loading;
    showWired(c.btnStop, QStringLiteral("onStop3Click22"));
    hideUnwired({ c.btnPreview, c.btnSendTo999, c.btnDelete });
    hideVideoSwitches(c);
    connectPreviewStream22();
}

void CloudPlayback::connectPreviewStream22()
{
    discardPlayer();
    m_player = std::make_unique<Player>(m_playerThreads);
    // The view may take its surface away (at exit, say); the player lets go of it then.
    connect(m_x.c.videoPreview2, &VideoSurface::videoSinkChanged, m_player.get(),
        [player = m_player.get(), surface = m_x.c.videoPreview2] {
            player->setVideoSink(surface->videoSink());
        });
    connect(m_player.get(), &Player::streamNotFound, this, &CloudPlayback::onStreamNotFound);
    connect(m_player.get(), &Player::bufferFull, this, &CloudPlayback::onBufferFull);
    connect(m_player.get(), &Player::playStopped, this, &CloudPlayback::onPlayStopped);
    connect(m_player.get(), &Player::asyncError, this,
        [](const QString& message) { qCInfo(lcLibrary) << "cloud player:" << message; });
    m_x.c.videoPreview2->show();
    m_player->play(thisVideoURL, m_x.c.videoPreview2->videoSink());
}

void CloudPlayback::onStreamNotFound()
{
    if (m_phase != Phase::Loading)
        return;
    qCInfo(lcLibrary) << thisVideoURL << "not found; next attempt in" << m_nextRetryMs << "ms";
    // The failed player is no longer heard while the timer runs, so a late playStopped from it
    // cannot end the wait.
    stopListening();
    m_retry.start(m_nextRetryMs);
    // The pauses run 1000, 2000, 4000 and then 5000 ms, because 8000 is over the limit.
    m_nextRetryMs = std::min(m_nextRetryMs * 2, LongestRetryMs);
}

void CloudPlayback::onBufferFull()
{
    m_phase = Phase::Playing;
    clearBusy(m_x.c);
}

void CloudPlayback::onPlayStopped()
{
    auto& c = m_x.c;
    stopListening();
    m_phase = Phase::Idle;
    clearBusy(c);
    hideUnwired(c.btnStop);
    c.removeLabel(Label::Advert);
    m_browser.clearEntry();
    restoreBrowsing();
    hideUnwired(c.btnMainRecord2);
}

void CloudPlayback::onStop3Click22()
{
    m_retry.stop();
    if (m_player)
        m_player->pause();
    stopListening();
    m_phase = Phase::Idle;
    clearBusy(m_x.c);
    restoreBrowsing();
    hideUnwired(m_x.c.btnStop);
}

void CloudPlayback::restoreBrowsing()
{
    auto& c = m_x.c;
    m_browser.showEntryButtons();
    // Both arrows appear whatever the position; the answer to the load below sets them by the ends
    // of the list.
    showWired(c.buttonPrev, QStringLiteral("onClickPrevButton"));
    showWired(c.buttonNext, QStringLiteral("onClickNextButton"));
    c.previewBack2->show();
    c.previewBack->show();
    const auto& s = m_x.s;
    m_browser.getThumbnails(s.cloudVideoList.vidsArray.value(s.currentThumb));
}

void CloudPlayback::stopCloudStream()
{
    // After Stop or the clip's end the phase is Idle but a paused or finished player remains, so
    // both are tested.
    if (m_phase == Phase::Idle && !m_player)
        return;
    m_retry.stop();
    discardPlayer();
    m_phase = Phase::Idle;
    m_x.c.videoPreview2->hide();
    m_x.c.btnStop->unwire(QStringLiteral("onStop3Click22"));
}

void CloudPlayback::stopListening()
{
    if (m_player)
        disconnect(m_player.get(), nullptr, this, nullptr);
}

void CloudPlayback::discardPlayer()
{
    if (!m_player)
        return;
    stopListening();
    // This connection has the player as its receiver, so stopListening() does not cut it. Left in
    // place, it could hand a sink to a closed player that awaits deletion.
    disconnect(m_x.c.videoPreview2, nullptr, m_player.get(), nullptr);
    m_player->close();
    // It may be reporting right now; it goes once that report has returned.
    m_player.release()->deleteLater();
}
