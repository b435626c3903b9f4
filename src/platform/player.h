#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <memory>

class PlayerEngine;
class PlayerThreads;
class QVideoSink;

// A video player for a local file URL or an HTTP address played while it downloads.
// It reports its state as:
//   connected      - ready to play (it opens no server), reported once, first;
//   playStarted    - the picture is moving;
//   bufferFull     - enough of the clip is held to play on;
//   playStopped    - the clip has played to its end;
//   streamNotFound - the file cannot be found or read.
// One Player serves one playback; make a new one for the next. Every call returns at
// once: the media backend runs on a thread of the pool given, which goes on after the
// Player only for as long as the backend takes to let go of its stream. The pool must
// outlive the Player. The surface is given the newest picture only: on a busy event
// thread pictures are dropped, never queued.
class Player : public QObject
{
    Q_OBJECT

public:
    explicit Player(PlayerThreads& threads, QObject* parent = nullptr);
    ~Player() override;

    void play(const QUrl& source, QVideoSink* sink);
    void pause();
    // Stops and lets go of the source and the sink.
    void close();
    void setVideoSink(QVideoSink* sink);

signals:
    void connected();
    void playStarted();
    void bufferFull();
    void playStopped();
    void streamNotFound();
    // Other errors of the media backend, for the log.
    void asyncError(const QString& message);

private:
    void onMediaStatus(QMediaPlayer::MediaStatus status);
    void onPlaybackState(QMediaPlayer::PlaybackState state);
    void onError(QMediaPlayer::Error error, const QString& message);
    void onFrameReady();
    void started();
    template <typename Command> void post(Command command);
    // Emits `signal` on a later turn of the event loop, unless another playback began first.
    void emitLater(void (Player::*signal)());

    struct EngineDeleter
    {
        void operator()(PlayerEngine* engine) const;
    };
    std::unique_ptr<PlayerEngine, EngineDeleter> m_engine;
    QPointer<QVideoSink> m_sink;
    QMediaPlayer::PlaybackState m_state = QMediaPlayer::StoppedState;
    // Counts play() and close() calls, so a report that arrives late belongs to the
    // current one or is dropped.
    quint64 m_playback = 0;
    bool m_playing = false;
    bool m_started = false;
    bool m_ended = false;
    QVideoFrame m_lastFrame;
};
