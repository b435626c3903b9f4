#pragma once

#include "platform/cameraapp.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVideoSink>

class DesktopCameras;
class Folders;
class QAudioInput;
class QMediaRecorder;
class QProcess;

// The desktop's camera application: a recorder page over the app window. With a camera
// it records the active camera's session; without one it records a real-time test card
// with a tone through ffmpeg and shows its pictures on the page's preview as they are
// recorded, so a whole take works on a machine with no camera. Takes go to the documents
// folder and end by themselves after `maxSeconds`. The page is up from the launch until
// the take's outcome is reported. The folders and the cameras it is given outlive it.
class DesktopCameraApp : public CameraApp
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    // Up, with no take started yet.
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)
    Q_PROPERTY(bool hasCamera READ hasCamera NOTIFY hasCameraChanged)
    // With no camera: the test card's pictures reach the preview while it is recorded.
    Q_PROPERTY(bool livePicture READ hasLivePicture NOTIFY livePictureChanged)
    Q_PROPERTY(int seconds READ seconds NOTIFY secondsChanged)
    Q_PROPERTY(int maxSeconds READ maxSeconds CONSTANT)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    // The view's preview surface; the camera is shown on it while the page is up.
    Q_PROPERTY(
        QVideoSink* previewSink READ previewSink WRITE setPreviewSink NOTIFY previewSinkChanged)

public:
    static constexpr int defaultMaxSeconds = 60;
    // How many of the test card's pictures a second come back to the page.
    static constexpr int livePicturesPerSecond = 15;

    DesktopCameraApp(Folders& folders, DesktopCameras& cameras, int maxSeconds = defaultMaxSeconds,
        QString ffmpegProgram = QStringLiteral("ffmpeg"), QObject* parent = nullptr);
    // Ends a running take at once; its unfinished file is removed.
    ~DesktopCameraApp() override;

    void launchForVideo() override;
    // Starts a take; ignored unless the page is up and no take has started.
    Q_INVOKABLE void record();
    // Ends the take; `completed` follows once the file is complete.
    Q_INVOKABLE void stop();
    // Drops the take, if any, and closes the page; `canceled` follows.
    Q_INVOKABLE void cancel();

    [[nodiscard]] bool isActive() const { return m_stage != Stage::Closed; }
    [[nodiscard]] bool isReady() const { return m_stage == Stage::Ready; }
    [[nodiscard]] bool isRecording() const { return m_stage == Stage::Recording; }
    [[nodiscard]] bool hasCamera() const { return m_hasCamera; }
    [[nodiscard]] bool hasLivePicture() const { return m_livePicture; }
    [[nodiscard]] int seconds() const { return m_seconds; }
    [[nodiscard]] int maxSeconds() const { return m_maxSeconds; }
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QVideoSink* previewSink() const { return m_previewSink; }
    void setPreviewSink(QVideoSink* sink);

    // The test card's ffmpeg while it runs, else 0.
    [[nodiscard]] qint64 recorderProcessId() const;

signals:
    void activeChanged();
    void readyChanged();
    void recordingChanged();
    void hasCameraChanged();
    void livePictureChanged();
    void secondsChanged();
    void statusTextChanged();
    void previewSinkChanged();

private:
    enum class Stage { Closed, Ready, Recording, Finishing, Canceling };

    void setStage(Stage stage);
    void setSeconds(int seconds);
    [[nodiscard]] QString newTakePath() const;
    void startTestCard();
    void onLivePictures(const QByteArray& bytes);
    void startCameraRecorder();
    void onTakeEnded(bool ok, const QString& reason);
    void releaseTake();
    void showPreview();
    void hidePreview();
    void killTestCard();

    Folders& m_folders;
    DesktopCameras& m_cameras;
    const int m_maxSeconds;
    const QString m_ffmpeg;

    Stage m_stage = Stage::Closed;
    bool m_hasCamera = false;
    int m_seconds = 0;
    QString m_path;

    QProcess* m_process = nullptr; // child of this; deleted later once it has ended
    QString m_processLog;
    QSize m_liveSize;
    QByteArray m_liveBytes; // the part of a picture that has come so far
    qint64 m_livePictures = 0;
    bool m_livePicture = false;
    bool m_stopWanted = false;
    QMediaRecorder* m_recorder = nullptr; // child of this, like the audio input
    QAudioInput* m_audioInput = nullptr;

    QElapsedTimer m_clock;
    QTimer m_tick;
    QTimer m_finishDeadline;

    QPointer<QVideoSink> m_previewSink;
    QPointer<QVideoSink> m_sinkBefore;
};
