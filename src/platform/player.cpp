#include "platform/player.h"

#include "platform/logging.h"
#include "platform/playerengine.h"

#include <QCoreApplication>
#include <QThread>
#include <QVideoSink>
#include <vector>

namespace {

// The engine threads of players already gone, still letting go of their streams. Each new
// player reaps those that have finished; the rest are waited for when the application
// ends, so no backend outlives it.
std::vector<QThread*>& endingThreads()
{
    static std::vector<QThread*> threads;
    return threads;
}

void reapEndingThreads(bool wait)
{
    auto& threads = endingThreads();
    std::erase_if(threads, [wait](QThread* thread) {
        if (wait)
            thread->wait();
        if (!thread->isFinished())
            return false;
        delete thread;
        return true;
    });
}

void waitForEndingThreads()
{
    reapEndingThreads(true);
}

} // namespace

Player::Player(QObject* parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_engine(new PlayerEngine)
{
    static const bool routineAdded = [] {
        qAddPostRoutine(waitForEndingThreads);
        return true;
    }();
    Q_UNUSED(routineAdded);
    reapEndingThreads(false);

    m_thread->setObjectName(QStringLiteral("player"));
    m_engine->moveToThread(m_thread);
    connect(m_engine, &PlayerEngine::mediaStatusChanged, this, &Player::onMediaStatus);
    connect(m_engine, &PlayerEngine::playbackStateChanged, this, &Player::onPlaybackState);
    connect(m_engine, &PlayerEngine::errorOccurred, this, &Player::onError);
    connect(m_engine, &PlayerEngine::videoFrameChanged, this, &Player::onVideoFrame);
    m_thread->start();
}

Player::~Player()
{
    close();
    // The engine goes on its own thread, after the commands still queued for it; then the
    // thread ends.
    m_engine->deleteLater();
    m_thread->quit();
    endingThreads().push_back(m_thread);
}

template <typename Command> void Player::post(Command command)
{
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine, command] { command(*engine); }, Qt::QueuedConnection);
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
    post([source, withPicture = sink != nullptr](
             PlayerEngine& engine) { engine.play(source, withPicture); });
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

void Player::onVideoFrame(const QVideoFrame& frame)
{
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
