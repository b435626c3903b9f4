#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class QAudioOutput;
class QVideoSink;

// The media backend of one Player, on a thread of its own: opening, stopping and tearing
// down a stream block for up to a second inside the backend, and none of that may stall
// the event thread. Commands arrive as queued calls; reports leave as signals, which
// reach the Player queued. The pictures go to a surface of the engine's own, so the
// view's surface is only ever touched on the event thread; the engine keeps the newest
// one and tells the Player once, until the Player takes it.
//
// Closing takes two steps. The backend stops a stream by seeking it back to its start,
// and an FLV demuxer answers that seek from its own streaming thread, fetching the clip's
// end to look for an index and then its start again; a teardown that meets one of those
// seeks waits for good (GStreamer 1.22). So the stream is stopped first and torn down a
// while later, once the demuxer is done.
class PlayerEngine : public QObject
{
    Q_OBJECT

public:
    PlayerEngine();
    ~PlayerEngine() override;

    void play(const QUrl& source, bool withPicture, bool withSound);
    void pause();
    void close();
    // Closes, then goes once closed.
    void closeAndDelete();
    // The newest picture, or none if it was taken already. Called on the Player's thread.
    [[nodiscard]] QVideoFrame takeFrame();

signals:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void playbackStateChanged(QMediaPlayer::PlaybackState state);
    void errorOccurred(QMediaPlayer::Error error, const QString& message);
    // A picture is waiting for takeFrame(); not emitted again until it is taken.
    void frameReady();

private:
    // Made on the engine's thread, so that the backend's message watch runs there too.
    void ensurePlayer(bool withSound);
    // On the backend's streaming thread.
    void onVideoFrame(const QVideoFrame& frame);
    void dropFrame();
    // The second step of closing: the stream is torn down, and what waited for it runs.
    void finishClose();

    struct Opening
    {
        QUrl source;
        bool withPicture = false;
        bool withSound = false;
    };

    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QMediaPlayer> m_player;
    std::mutex m_frameMutex;
    QVideoFrame m_frame;
    bool m_frameTold = false;
    // Between the two steps of closing; read on the streaming thread too.
    std::atomic<bool> m_closing = false;
    QTimer m_settle;
    // A stream asked for while the last one closes.
    std::optional<Opening> m_next;
    bool m_deleteWhenClosed = false;
};
