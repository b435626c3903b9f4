/*
 * Takes a recording from the record button to a clip on the preview page. onBtnClickRec2 launches
 * the camera application; its answer goes to onCameraUIComplete, which renames the clip and plays
 * it, or by a cancel or an error to restoreRecordPage. Playback runs through startLocalPlayback,
 * whose player reports back to onPlayStarted for the snapshot and to endState for the return to
 * the preview controls. The clip's paths and URL are kept in the shared MainState, where
 * onPreviewClick finds the newest clip to play it again.
 */
#include "capture/capturepage.h"

#include "capture/clipfiles.h"
#include "capture/logging.h"
#include "controls/grouphelpers.h"
#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "controls/mainhooks.h"
#include "controls/mainstate.h"
#include "controls/videoid.h"
#include "platform/cameraapp.h"
#include "platform/player.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

CapturePage::CapturePage(MainControls& controls, MainState& state, CameraApp& cameraApp,
    PlayerThreads& playerThreads, MainHooks& hooks, Handlers& handlers, QObject* parent)
    : QObject(parent)
    , m_c(controls)
    , m_s(state)
    , m_cameraApp(cameraApp)
    , m_playerThreads(playerThreads)
    , m_hooks(hooks)
{
    handlers.add(QStringLiteral("onBtnClickRec2"), [this] { onBtnClickRec2(); });
    handlers.add(QStringLiteral("onPreviewClick"), [this] { onPreviewClick(); });
    handlers.add(QStringLiteral("onStop3Click"), [this] { onStop3Click(); });

    // Each launch accepts one answer: the exchange clears m_capturing as it reads it, so a second
    // signal, or one that this page did not ask for, is dropped. The two connections below work
    // the same way.
    connect(&m_cameraApp, &CameraApp::completed, this, [this](const CapturedClip& clip) {
        if (std::exchange(m_capturing, false))
            onCameraUIComplete(clip);
    });
    connect(&m_cameraApp, &CameraApp::canceled, this, [this] {
        if (std::exchange(m_capturing, false))
            onCameraUICanceled();
    });
    connect(&m_cameraApp, &CameraApp::failed, this, [this](const QString& reason) {
        if (std::exchange(m_capturing, false))
            onCameraUIError(reason);
    });
}

// Defined here, where Player is a complete type; the header only declares it, and unique_ptr needs
// the whole class to delete it.
CapturePage::~CapturePage() = default;

void CapturePage::onBtnClickRec2()
{
    hideUnwired(m_c.btnMainRecord2);
    // Set before the launch, so that an answer arriving during the call is not dropped.
    m_capturing = true;
    m_cameraApp.launchForVideo();
}

void CapturePage::onCameraUIComplete(const CapturedClip& clip)
{
    m_c.debugBox2->setText(
        clip.relativePath + u'\n' + clip.nativePath + u'\n' + clip.fileUrl.toString());
    // An answer without a real file counts as a failed take: the record page returns and MainState
    // keeps its previous clip.
    if (clip.nativePath.isEmpty() || !QFileInfo(clip.nativePath).isFile()) {
        restoreRecordPage(QStringLiteral("the camera returned no file"));
        return;
    }

    buttonsOffPreviewPage(m_c);
    buttonsOffViewfinder(m_c);
    // Must follow buttonsOffPreviewPage, which hides and unwires btnStop along with the clip
    // buttons.
    showWired(m_c.btnStop, QStringLiteral("onStop3Click"));

    // The clip gets a fresh id as its name, in place of relativePath within the full path. With
    // relativePath "a.mp4", nativePath "/clips/a.mp4" and the id "X1", the clip goes to
    // "/clips/X1.mp4" and its snapshot to "/clips/X1.jpg".
    m_s.movieName = makeVideoId();
    const auto nativePath
        = replaceFirst(clip.nativePath, clip.relativePath, m_s.movieName + QStringLiteral(".mp4"));
    m_s._videoIDNewestPath = nativePath;
    m_s.thisThumbPath
        = replaceFirst(clip.nativePath, clip.relativePath, m_s.movieName + QStringLiteral(".jpg"));
    const auto url = replaceFirst(
        clip.fileUrl.toString(), clip.relativePath, m_s.movieName + QStringLiteral(".mp4"));

    if (!moveReplacing(clip.nativePath, nativePath)) {
        qCWarning(lcCapture) << "could not move the clip to" << nativePath;
        m_c.debugBox2->setText(QStringLiteral("move failed: ") + nativePath);
    }
    // Both fields are set before playback starts; onPreviewClick later replays _videoIDNewest.
    m_s._currentFile = m_s._videoIDNewest = url;
    m_c.previewBack2->show();
    startLocalPlayback(m_s._currentFile);
}

void CapturePage::onCameraUICanceled()
{
    restoreRecordPage(QStringLiteral("capture canceled"));
}

void CapturePage::onCameraUIError(const QString& reason)
{
    restoreRecordPage(QStringLiteral("capture failed: ") + reason);
}

// The common end of a take that gave no clip. The outcome replaces whatever debugBox2 showed,
// including the paths that onCameraUIComplete writes there first.
void CapturePage::restoreRecordPage(const QString& outcome)
{
    m_c.debugBox2->setText(outcome);
    buttonsOffPreviewPage(m_c);
    buttonsOnViewfinder(m_c, m_s);
}

void CapturePage::startLocalPlayback(const QString& url)
{
    // The previous playback is released, not left paused behind the new one.
    m_player = std::make_unique<Player>(m_playerThreads);
    // The view may take its surface away (at exit, say); the player lets go of it then.
    connect(m_c.videoPreview, &VideoSurface::videoSinkChanged, m_player.get(),
        [this] { m_player->setVideoSink(m_c.videoPreview->videoSink()); });
    // The signals are connected before play() so that an early one is not missed. They end with
    // this player, so a replaced player no longer reaches the page.
    connect(m_player.get(), &Player::playStarted, this, &CapturePage::onPlayStarted);
    connect(m_player.get(), &Player::playStopped, this, &CapturePage::endState);
    connect(m_player.get(), &Player::asyncError, this,
        [](const QString& message) { qCInfo(lcCapture) << "local player:" << message; });
    m_c.videoPreview->show();
    m_player->play(QUrl(url), m_c.videoPreview->videoSink());
}

void CapturePage::closeLocalPlayer()
{
    // Without a player there is nothing to close, so a repeated call does no harm.
    if (!m_player)
        return;
    m_player->pause();
    m_player->close();
    // Deleting the player also ends its videoSinkChanged connection, whose lambda would otherwise
    // use an empty m_player.
    m_player.reset();
}

void CapturePage::onPlayStarted()
{
    m_c.preloader3->hide();
    m_c.uploadProgressBack->hide();
    // Without a thumbnail path the clip plays without leaving a snapshot. With one, each start of
    // playback writes the picture again over the last.
    if (m_s.thisThumbPath.isEmpty())
        return;
    auto* sink = m_c.videoPreview->videoSink();
    const auto image
        = snapshot(sink ? sink->videoFrame() : QVideoFrame(), m_c.videoPreview->size());
    // A failed write is only logged; playback goes on.
    if (!image.save(m_s.thisThumbPath, "JPEG", 90))
        qCInfo(lcCapture) << "snapshot not written to" << m_s.thisThumbPath;
}

QImage CapturePage::snapshot(const QVideoFrame& frame, QSize surfaceSize)
{
    // The green ground stays wherever no picture is drawn, and fills the whole image when the
    // frame is invalid or cannot be converted.
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    const auto picture = frame.isValid() ? frame.toImage() : QImage();
    if (!picture.isNull()) {
        QPainter painter(&image);
        // The frame is scaled to the surface's size, not to the image's. A 400 × 300 surface
        // leaves 80 pixels green at the right and 20 at the bottom; whatever exceeds 480 × 320 is
        // cut off.
        painter.drawImage(QRect(QPoint(0, 0), surfaceSize), picture);
    }
    return image;
}

void CapturePage::restorePreviewControls()
{
    hideUnwired(m_c.btnStop);
    m_c.btnPreview->show();
    setPlayRole(m_c, PlayRole::Local);
    showWired(m_c.btnSendTo999, QStringLiteral("onShareClick"));
    showWired(m_c.btnDelete, QStringLiteral("onBtnDeleteClick"));
    showWired(m_c.buttonPrev, QStringLiteral("onClickPrevButton"));
    showWired(m_c.buttonNext, QStringLiteral("onClickNextButton"));
    m_c.previewBack2->show();
    showVideoSwitches(m_c, m_s);
}

// Runs when the player reports that playback has stopped. Unlike onStop3Click, it also removes the
// labels and puts the last frame in the thumbnail panel.
void CapturePage::endState()
{
    m_c.preloader3->hide();
    m_c.uploadProgressBack->hide();
    restorePreviewControls();
    for (auto label : { MainControls::Label::Advert, MainControls::Label::Caption,
             MainControls::Label::ViewCount })
        m_c.removeLabel(label);
    // The panel shows this clip's own last picture, never one left there by the cloud
    // list; with no picture it stays empty.
    auto* sink = m_c.videoPreview->videoSink();
    const QVideoFrame frame = sink ? sink->videoFrame() : QVideoFrame();
    showInThumbnailPanel(m_c, frame.isValid() ? frame.toImage() : QImage());
    m_c.previewBack->show();
    hideUnwired(m_c.btnMainRecord2);
    showPageIndicator(m_c, Page::Picker);
}

void CapturePage::onStop3Click()
{
    // The player is only paused and stays in m_player until the next playback replaces it or
    // closeLocalPlayer releases it.
    if (m_player)
        m_player->pause();
    hideAll({ m_c.preloader3, m_c.statusmsg_connectingtocloud, m_c.statusmsg_savingtocloud,
        m_c.statusBg_main });
    restorePreviewControls();
}

void CapturePage::onPreviewClick()
{
    // Nothing to play: no busy indicator that nothing would take down.
    if (m_s._videoIDNewest.isEmpty())
        return;
    m_c.btnSharephone->hide();
    m_c.btnSharecloud->hide();
    MainHooks::call(m_hooks.removeDeleteConfirmBox);
    m_c.msg_savedtocloud2->hide();
    m_c.msg_nothumbnail->hide();
    // The busy panel stays up until onPlayStarted, endState or onStop3Click hides it.
    showBusy(m_c);
    m_c.previewBack->moveTo(-360, 0);
    m_c.previewBack2->show();
    m_c.previewBack->hide();
    // The browse arrows come back with restorePreviewControls, when playback ends or is stopped.
    hideUnwired(m_c.buttonNext);
    hideUnwired(m_c.buttonPrev);
    m_c.debugBox3->setText(m_s._videoIDNewest);
    playWithCaption(m_s._videoIDNewest);
}

void CapturePage::playWithCaption(const QString& url)
{
    // Labels left by an earlier playback go first, so the new caption does not join them.
    for (auto label : { MainControls::Label::Caption, MainControls::Label::Advert,
             MainControls::Label::ViewCount })
        m_c.removeLabel(label);
    m_c.makeLabel(MainControls::Label::Caption, QUrl(url).fileName())->moveTo(20, 3);
    hideAll({ m_c.btnPreview, m_c.btnSendTo999, m_c.btnDelete });
    hideVideoSwitches(m_c);
    showWired(m_c.btnStop, QStringLiteral("onStop3Click"));
    startLocalPlayback(url);
}
