#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <memory>

class QAudioOutput;
class QVideoSink;

// A video player for a local file URL or an HTTP address played while it downloads.
// It reports its state as:
//   connected      - ready to play (it opens no server), reported once, first;
//   playStarted    - the picture is moving;
//   bufferFull     - enough of the clip is held to play on;
//   playStopped    - the clip has played to its end;
//   streamNotFound - the file cannot be found or read.
// One Player serves one playback; make a new one for the next.
class Player : public QObject
{
    Q_OBJECT

public:
    explicit Player(QObject* parent = nullptr);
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
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QMediaPlayer> m_player;
    // Counts play() and close() calls, so a start reported late belongs to the current one.
    quint64 m_playback = 0;
    bool m_started = false;
    bool m_ended = false;
    QVideoFrame m_lastFrame;
};
