#include "platform/player.h"

#include "platform/logging.h"
#include "platform/playerengine.h"
#include "platform/playerthreads.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QVideoSink>

void Player::EngineDeleter::operator()(PlayerEngine* engine) const
{
    // The engine goes on its own thread, after the commands still queued for it and once
    // its stream is closed; its thread is free for the next player after that.
    QMetaObject::invokeMethod(
        engine, [engine] { engine->closeAndDelete(); }, Qt::QueuedConnection);
}

Player::Player(PlayerThreads& threads, QObject* parent)
    : QObject(parent)
    , m_engine(new PlayerEngine)
{
    threads.adopt(*m_engine);
    connect(m_engine.get(), &PlayerEngine::mediaStatusChanged, this, &Player::onMediaStatus);
    connect(m_engine.get(), &PlayerEngine::playbackStateChanged, this, &Player::onPlaybackState);
    connect(m_engine.get(), &PlayerEngine::errorOccurred, this, &Player::onError);
    connect(m_engine.get(), &PlayerEngine::frameReady, this, &Player::onFrameReady);
}

Player::~Player()
{
    close();
}

template <typename Command> void Player::post(Command command)
{
    QMetaObject::invokeMethod(
        m_engine.get(), [engine = m_engine.get(), command] { command(*engine); },
        Qt::QueuedConnection);
}

void Player::play(const QUrl& source, QVideoSink* sink)
{
    ++m_playback;
    m_playing = true;
    m_started = false;
    m_ended = false;
    m_state = QMediaPlayer::StoppedState;
    m_lastFrame = QVideoFrame();
    m_sink = sink;
    // The devices are read here, on the event thread, where the backend keeps their list.
    post([source, withPicture = sink != nullptr,
             withSound = !QMediaDevices::audioOutputs().isEmpty()](
             PlayerEngine& engine) { engine.play(source, withPicture, withSound); });
    emitLater(&Player::connected);
}

void Player::pause()
{
    post([](PlayerEngine& engine) { engine.pause(); });
}

void Player::close()
{
    ++m_playback;
    m_playing = false;
    m_ended = false;
    m_lastFrame = QVideoFrame();
    if (m_sink)
        m_sink->setVideoFrame(QVideoFrame());
    m_sink = nullptr;
    post([](PlayerEngine& engine) { engine.close(); });
}

void Player::setVideoSink(QVideoSink* sink)
{
    m_sink = sink;
}

void Player::onMediaStatus(QMediaPlayer::MediaStatus status)
{
    if (!m_playing)
        return;
    switch (status) {
    case QMediaPlayer::BufferedMedia:
        emit bufferFull();
        break;
    case QMediaPlayer::EndOfMedia:
        m_ended = true;
        if (m_sink && m_lastFrame.isValid())
            m_sink->setVideoFrame(m_lastFrame);
        emit playStopped();
        break;
    case QMediaPlayer::InvalidMedia:
        emit streamNotFound();
        break;
    default:
        break;
    }
}

void Player::onPlaybackState(QMediaPlayer::PlaybackState state)
{
    if (!m_playing)
        return;
    m_state = state;
    // Without a surface there is no picture to wait for.
    if (state == QMediaPlayer::PlayingState && !m_sink)
        started();
}

void Player::onError(QMediaPlayer::Error error, const QString& message)
{
    if (!m_playing)
        return;
    qCInfo(lcPlayer) << "player error" << error << message;
    if (error == QMediaPlayer::ResourceError || error == QMediaPlayer::FormatError)
        emit streamNotFound();
    else
        emit asyncError(message);
}

void Player::onFrameReady()
{
    const auto frame = m_engine->takeFrame();
    // The backend blanks its surface at the end; the clip's last picture stays on ours.
    if (!m_playing || !m_sink || !frame.isValid())
        return;
    m_lastFrame = frame;
    // Reported before the picture goes out: whoever sees it may close this playback.
    if (m_state == QMediaPlayer::PlayingState)
        started();
    m_sink->setVideoFrame(frame);
}

void Player::started()
{
    if (m_started)
        return;
    m_started = true;
    // What listens to the start may take its time; it runs after the picture is shown.
    emitLater(&Player::playStarted);
}

void Player::emitLater(void (Player::*signal)())
{
    QMetaObject::invokeMethod(
        this,
        [this, signal, playback = m_playback] {
            if (playback == m_playback)
                emit(this->*signal)();
        },
        Qt::QueuedConnection);
}
