#include "platform/player.h"

#include "platform/logging.h"
#include "platform/playerengine.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QThread>
#include <QVideoSink>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Engine threads live for the whole run. Starting a thread can wait for the process's
// memory map while another engine tears down its stream, so a player takes a thread whose
// last engine is gone and a new one is started only when every thread is busy.
class EngineThreads
{
public:
    static EngineThreads& instance()
    {
        static EngineThreads threads;
        return threads;
    }

    // A thread whose last engine is gone, or a new one when every thread is busy.
    QThread* take()
    {
        std::lock_guard lock(m_mutex);
        if (m_idle.empty())
            return start();
        auto* thread = m_idle.back();
        m_idle.pop_back();
        return thread;
    }

    [[nodiscard]] bool hasSpare()
    {
        std::lock_guard lock(m_mutex);
        return !m_idle.empty();
    }

    // Called on an engine thread, so that the next player finds a thread ready.
    void addSpare()
    {
        std::lock_guard lock(m_mutex);
        if (m_idle.empty())
            m_idle.push_back(start());
    }

    // Called on the thread itself, as its engine goes.
    void giveBack(QThread* thread)
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(thread);
    }

private:
    QThread* start()
    {
        // No backend may outlive the application: its end stops every thread.
        if (m_all.empty())
            qAddPostRoutine(&EngineThreads::stopAll);
        auto& thread = m_all.emplace_back(std::make_unique<QThread>());
        thread->setObjectName(QStringLiteral("player"));
        thread->start();
        return thread.get();
    }

    static void stopAll()
    {
        auto& self = instance();
        std::vector<std::unique_ptr<QThread>> all;
        {
            std::lock_guard lock(self.m_mutex);
            all.swap(self.m_all);
        }
        // Engines still queued for deletion go as their threads finish. A backend stuck in
        // a teardown must not keep the app from ending: after the deadline its thread is
        // left to the end of the process rather than destroyed while it runs.
        for (auto& thread : all)
            thread->quit();
        const QDeadlineTimer deadline(5000);
        for (auto& thread : all) {
            if (!thread->wait(deadline)) {
                qCWarning(lcPlayer) << "a media backend did not stop in time; leaving it";
                (void)thread.release();
            }
        }
        std::lock_guard lock(self.m_mutex);
        self.m_idle.clear();
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<QThread>> m_all;
    std::vector<QThread*> m_idle;
};

} // namespace

Player::Player(QObject* parent)
    : QObject(parent)
    , m_engine(new PlayerEngine)
{
    auto& threads = EngineThreads::instance();
    auto* thread = threads.take();
    m_engine->moveToThread(thread);
    // Started on the engine's thread, after this player's commands, while the event
    // thread goes on: starting a thread can wait for a teardown elsewhere in the process.
    if (!threads.hasSpare())
        QMetaObject::invokeMethod(
            m_engine, [] { EngineThreads::instance().addSpare(); }, Qt::QueuedConnection);
    connect(
        m_engine, &QObject::destroyed, [thread] { EngineThreads::instance().giveBack(thread); });
    connect(m_engine, &PlayerEngine::mediaStatusChanged, this, &Player::onMediaStatus);
    connect(m_engine, &PlayerEngine::playbackStateChanged, this, &Player::onPlaybackState);
    connect(m_engine, &PlayerEngine::errorOccurred, this, &Player::onError);
    connect(m_engine, &PlayerEngine::videoFrameChanged, this, &Player::onVideoFrame);
}

Player::~Player()
{
    close();
    // The engine goes on its own thread, after the commands still queued for it; its
    // thread is free for the next player after that.
    m_engine->deleteLater();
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
