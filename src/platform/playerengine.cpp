#include "platform/playerengine.h"

#include "platform/heaps.h"
#include "platform/httpsource.h"

#include <QAudioOutput>
#include <QVideoSink>
#include <utility>

PlayerEngine::PlayerEngine() = default;

PlayerEngine::~PlayerEngine()
{
    close();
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
    ensurePlayer(withSound);
    dropFrame();
    m_player->setVideoSink(withPicture ? m_sink.get() : nullptr);
    m_player->setSource(source);
    m_player->play();
}

void PlayerEngine::pause()
{
    if (m_player)
        m_player->pause();
}

void PlayerEngine::close()
{
    if (!m_player)
        return;
    // Straight from playing to nothing. A stop first pauses the pipeline and seeks it back
    // to the start, which fetches the clip again from its first byte and relinks nothing
    // but buffers; tearing that down while it refills now and then left the teardown
    // waiting for good. The surface stays linked for the same reason; pictures that still
    // arrive are dropped by the Player.
    m_player->setSource(QUrl());
    dropFrame();
}

QVideoFrame PlayerEngine::takeFrame()
{
    std::lock_guard lock(m_frameMutex);
    m_frameTold = false;
    return std::exchange(m_frame, QVideoFrame());
}

void PlayerEngine::onVideoFrame(const QVideoFrame& frame)
{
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
