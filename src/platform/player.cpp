#include "platform/player.h"

#include <QAudioOutput>
#include <QLoggingCategory>
#include <QVideoSink>

Q_LOGGING_CATEGORY(lcPlayer, "pelumo.platform.player")

Player::Player(QObject* parent)
    : QObject(parent)
    , m_audio(std::make_unique<QAudioOutput>())
    , m_player(std::make_unique<QMediaPlayer>())
{
    m_player->setAudioOutput(m_audio.get());

    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
        [this](QMediaPlayer::MediaStatus status) {
            switch (status) {
            case QMediaPlayer::BufferedMedia:
                emit bufferFull();
                break;
            case QMediaPlayer::EndOfMedia:
                m_ended = true;
                if (auto* sink = m_player->videoSink(); sink && m_lastFrame.isValid())
                    sink->setVideoFrame(m_lastFrame);
                emit playStopped();
                break;
            case QMediaPlayer::InvalidMedia:
                emit streamNotFound();
                break;
            default:
                break;
            }
        });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error error, const QString& message) {
            qCInfo(lcPlayer) << "player error" << error << message;
            if (error == QMediaPlayer::ResourceError || error == QMediaPlayer::FormatError)
                emit streamNotFound();
            else
                emit asyncError(message);
        });
}

Player::~Player()
{
    close();
}

void Player::play(const QUrl& source, QVideoSink* sink)
{
    ++m_playback;
    m_started = false;
    m_ended = false;
    m_lastFrame = QVideoFrame();
    m_player->setVideoSink(sink);
    if (sink) {
        // The first picture on the surface is what "started" means to the user.
        connect(sink, &QVideoSink::videoFrameChanged, this, [this, sink](const QVideoFrame& frame) {
            if (!frame.isValid()) {
                // The backend blanks the surface at the end; the clip's last picture stays.
                if (m_ended && m_lastFrame.isValid())
                    sink->setVideoFrame(m_lastFrame);
                return;
            }
            m_lastFrame = frame;
            if (m_started || m_player->playbackState() != QMediaPlayer::PlayingState)
                return;
            m_started = true;
            // The backend's streaming thread waits on this handler only briefly and fails the
            // stream when the wait runs out; what listens to the start runs after it returns.
            QMetaObject::invokeMethod(
                this,
                [this, playback = m_playback] {
                    if (playback == m_playback)
                        emit playStarted();
                },
                Qt::QueuedConnection);
        });
    }
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this,
        [this](QMediaPlayer::PlaybackState state) {
            // Without a surface there is no picture to wait for.
            if (state == QMediaPlayer::PlayingState && !m_player->videoSink() && !m_started) {
                m_started = true;
                emit playStarted();
            }
        });
    QMetaObject::invokeMethod(this, &Player::connected, Qt::QueuedConnection);
    m_player->setSource(source);
    m_player->play();
}

void Player::pause()
{
    m_player->pause();
}

void Player::close()
{
    ++m_playback;
    m_ended = false;
    m_lastFrame = QVideoFrame();
    if (auto* sink = m_player->videoSink())
        disconnect(sink, nullptr, this, nullptr);
    m_player->stop();
    m_player->setVideoSink(nullptr);
    m_player->setSource(QUrl());
}

void Player::setVideoSink(QVideoSink* sink)
{
    m_player->setVideoSink(sink);
}
