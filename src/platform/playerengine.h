#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QUrl>
#include <QVideoFrame>
#include <memory>

class QAudioOutput;
class QVideoSink;

// The media backend of one Player, on a thread of its own: opening, stopping and tearing
// down a stream block for up to a second inside the backend, and none of that may stall
// the event thread. Commands arrive as queued calls; reports and pictures leave as
// signals, which reach the Player queued. The pictures go to a surface of the engine's
// own, so the view's surface is only ever touched on the event thread.
class PlayerEngine : public QObject
{
    Q_OBJECT

public:
    PlayerEngine();
    ~PlayerEngine() override;

    void play(const QUrl& source, bool withPicture, bool withSound);
    void pause();
    void close();

signals:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void playbackStateChanged(QMediaPlayer::PlaybackState state);
    void errorOccurred(QMediaPlayer::Error error, const QString& message);
    void videoFrameChanged(const QVideoFrame& frame);

private:
    // Made on the engine's thread, so that the backend's message watch runs there too.
    void ensurePlayer(bool withSound);

    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QMediaPlayer> m_player;
};
