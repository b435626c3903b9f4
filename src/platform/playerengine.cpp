#include "platform/playerengine.h"

#include "platform/heaps.h"
#include "platform/httpsource.h"
#include "platform/streamtags.h"

#include <QAudioOutput>
#include <QVideoSink>
#include <utility>

namespace {
// The demuxer's look at the clip's end takes two round trips to the service and some tens
// of milliseconds on a loaded machine; the backend gives no sign of when it is over
// (stopped, it shows no picture). Longer, and the teardown would meet the next stream's
// start more often.
constexpr int SettleMs = 300;
} // namespace

// The timer is a child, so that it moves to the engine's thread with the engine.
PlayerEngine::PlayerEngine()
    : m_settle(this)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &PlayerEngine::finishClose);
}

PlayerEngine::~PlayerEngine()
{
    // Only when the engine's thread ends with a close under way: no time to wait then.
    if (m_player)
        m_player->setSource(QUrl());
    // The player holds on to its outputs until it goes.
    m_player.reset();
    m_sink.reset();
    m_audio.reset();
    // A stream's buffers and decoder pictures have just gone, on this thread.
    giveBackFreeHeap();
}

void PlayerEngine::ensurePlayer(bool withSound)
{
    if (m_player)
        return;
    preferCurlHttpSource();
    keepStreamTagsFromSinks();
    m_sink = std::make_unique<QVideoSink>();
    m_player = std::make_unique<QMediaPlayer>();
    // With no sound device the backend still builds a sound branch, ending in a sink that
    // waits on the clock; now and then that branch was left out of a teardown, which then
    // waited for it for good. Without a device there is nothing to hear: no branch.
    if (withSound) {
        m_audio = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_audio.get());
    }
    // Direct: the backend delivers pictures on its streaming thread and waits for this
    // handler only briefly.
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, &PlayerEngine::onVideoFrame,
        Qt::DirectConnection);
    connect(
        m_player.get(), &QMediaPlayer::mediaStatusChanged, this, &PlayerEngine::mediaStatusChanged);
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this,
        &PlayerEngine::playbackStateChanged);
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this, &PlayerEngine::errorOccurred);
}

void PlayerEngine::play(const QUrl& source, bool withPicture, bool withSound)
{
    if (m_closing) {
        m_next = Opening { source, withPicture, withSound };
        return;
    }
    ensurePlayer(withSound);
    dropFrame();
    m_player->setVideoSink(withPicture ? m_sink.get() : nullptr);
    m_player->setSource(source);
    m_player->play();
}

void PlayerEngine::pause()
{
    if (m_player && !m_closing)
        m_player->pause();
}

void PlayerEngine::close()
{
    m_next.reset();
    if (!m_player || m_closing)
        return;
    dropFrame();
    // A stream at its end or never started is stopped already: nothing seeks it.
    if (m_player->playbackState() == QMediaPlayer::StoppedState) {
        m_player->setSource(QUrl());
        return;
    }
    // The surface stays linked: relinking it re-plays and seeks the stream. Pictures that
    // still arrive are dropped by the Player.
    m_closing = true;
    m_player->stop();
    m_settle.start();
}

void PlayerEngine::closeAndDelete()
{
    m_deleteWhenClosed = true;
    close();
    if (!m_closing)
        deleteLater();
}

void PlayerEngine::finishClose()
{
    m_closing = false;
    // Stopped already, so this only tears the stream down.
    m_player->setSource(QUrl());
    dropFrame();
    if (m_deleteWhenClosed) {
        deleteLater();
        return;
    }
    if (auto next = std::exchange(m_next, std::nullopt))
        play(next->source, next->withPicture, next->withSound);
}

QVideoFrame PlayerEngine::takeFrame()
{
    std::lock_guard lock(m_frameMutex);
    m_frameTold = false;
    return std::exchange(m_frame, QVideoFrame());
}

void PlayerEngine::onVideoFrame(const QVideoFrame& frame)
{
    if (m_closing)
        return;
    bool tell = false;
    {
        std::lock_guard lock(m_frameMutex);
        m_frame = frame;
        tell = !std::exchange(m_frameTold, true);
    }
    // Queued to the Player: a picture that comes while the last is still unseen replaces it.
    if (tell)
        emit frameReady();
}

void PlayerEngine::dropFrame()
{
    std::lock_guard lock(m_frameMutex);
    m_frame = QVideoFrame();
}
