/*
 * Records a clip from the active camera through QMediaRecorder or, with no camera, from a pattern
 * that ffmpeg generates. A take goes from Closed to Ready and Recording, then through Finishing or
 * Canceling back to Closed, and the public calls act according to the stage they find. Both
 * recorders work asynchronously and meet in onTakeEnded(), which releases them, closes the page
 * and emits the outcome. Whichever of m_process and m_recorder is set tells stop(), cancel() and
 * the timers what they are dealing with.
 */
#include "platform/desktopcameraapp.h"

#include "platform/desktopcameras.h"
#include "platform/folders.h"
#include "platform/logging.h"

#include <QAudioInput>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QProcess>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

using namespace std::chrono_literals;

namespace {

// How long a take may take to be written out after it was told to end.
constexpr auto finishTimeout = 10s;
// How long the destructor waits for a killed ffmpeg to be gone.
constexpr int killWaitMs = 2000;
// How much of ffmpeg's error output is kept for the failure reason.
constexpr qsizetype logTail = 2000;

// Quality is of 100; x264's constant rate factor runs the other way (lower is better)
// and 51 is its worst.
int constantRateFactor(int quality)
{
    // Quality 100 gives 16, 80 gives 23 and 0 gives 51; values outside 0 to 100 are clamped first.
    return int(std::lround(51 - 0.35 * std::clamp(quality, 0, 100)));
}

// Five bands of 20, where a boundary belongs to the band above it: 79 is HighQuality, and
// CameraConfig's default of 80 is VeryHighQuality.
QMediaRecorder::Quality recorderQuality(int quality)
{
    if (quality < 20)
        return QMediaRecorder::VeryLowQuality;
    if (quality < 40)
        return QMediaRecorder::LowQuality;
    if (quality < 60)
        return QMediaRecorder::NormalQuality;
    if (quality < 80)
        return QMediaRecorder::HighQuality;
    return QMediaRecorder::VeryHighQuality;
}

void removeFile(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

// A recorder can end without an error and still leave no file or an empty one, so its own word is
// not enough.
bool completeFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

} // namespace

// A cap below one second is raised to one; with 0 a camera take would stop at its first tick.
DesktopCameraApp::DesktopCameraApp(Folders& folders, DesktopCameras& cameras, int maxSeconds,
    QString ffmpegProgram, QObject* parent)
    : CameraApp(parent)
    , m_folders(folders)
    , m_cameras(cameras)
    , m_maxSeconds(std::max(1, maxSeconds))
    , m_ffmpeg(std::move(ffmpegProgram))
{
    m_tick.setInterval(200ms);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        // The tick runs for camera takes; a test card's time comes from its pictures. The division
        // drops the fraction, so 1999 ms still shows 1.
        setSeconds(int(m_clock.elapsed() / 1000));
        // ffmpeg ends a test card at the cap by itself; the camera recorder is told to.
        if (m_recorder && m_stage == Stage::Recording && m_seconds >= m_maxSeconds)
            stop();
    });
    m_finishDeadline.setSingleShot(true);
    m_finishDeadline.setInterval(finishTimeout);
    connect(&m_finishDeadline, &QTimer::timeout, this, [this] {
        qCWarning(lcCamera) << "take did not finish in time";
        // A killed ffmpeg still reports `finished`, which ends the take with the log as its
        // reason, so the message is put there. The camera recorder has no kill, and its take is
        // ended directly.
        if (m_process) {
            m_processLog = QStringLiteral("the recorder did not finish the clip in time");
            m_process->kill();
        } else {
            onTakeEnded(false, QStringLiteral("the recorder did not finish the clip in time"));
        }
    });
}

DesktopCameraApp::~DesktopCameraApp()
{
    // ffmpeg has to be gone before the unfinished file is removed below, or it could still be
    // writing to it.
    killTestCard();
    if (m_recorder) {
        m_recorder->stop();
        m_cameras.captureSession().setRecorder(nullptr);
        m_cameras.captureSession().setAudioInput(nullptr);
    }
    if (m_stage == Stage::Recording || m_stage == Stage::Finishing || m_stage == Stage::Canceling)
        removeFile(m_path);
    if (isActive())
        hidePreview();
}

void DesktopCameraApp::launchForVideo()
{
    if (isActive()) {
        qCInfo(lcCamera) << "launch ignored: the recorder is up";
        return;
    }
    // A camera that is already active is kept; otherwise the first one is tried. The result
    // decides between camera and test card for the whole take, preview included.
    const bool hasCamera = m_cameras.activeIndex() >= 0 || m_cameras.take(0);
    if (hasCamera != m_hasCamera) {
        m_hasCamera = hasCamera;
        emit hasCameraChanged();
    }
    setSeconds(0);
    setStage(Stage::Ready);
    showPreview();
}

void DesktopCameraApp::record()
{
    if (m_stage != Stage::Ready)
        return;
    m_path = newTakePath();
    // The take then ends straight from Ready, with a failure and no file to remove.
    if (m_path.isEmpty()) {
        onTakeEnded(false, QStringLiteral("there is no documents folder to keep the clip in"));
        return;
    }
    m_stopWanted = false;
    setSeconds(0);
    // The stage is set before the recorder starts, because a start can fail at once and end the
    // take inside the call. Set afterwards, it would reopen a page that had just closed.
    setStage(Stage::Recording);
    if (m_hasCamera)
        startCameraRecorder();
    else
        startTestCard();
}

void DesktopCameraApp::stop()
{
    if (m_stage != Stage::Recording)
        return;
    setStage(Stage::Finishing);
    // The deadline starts before the recorder is told to stop: if the take ends inside that call,
    // releaseTake() stops the timer, and a later start would leave it running with no take.
    m_finishDeadline.start();
    if (m_recorder) {
        m_recorder->stop();
        return;
    }
    if (!m_process)
        return;
    // "q" lets ffmpeg write the index and move it to the front; a kill would not.
    if (m_process->state() == QProcess::Running)
        m_process->write("q");
    else
        m_stopWanted = true;
}

void DesktopCameraApp::cancel()
{
    switch (m_stage) {
    case Stage::Closed:
    case Stage::Canceling:
        return;
    case Stage::Ready:
        // Nothing is being recorded yet, so the outcome can be given at once. The stage is closed
        // first, so a listener may launch again from its handler.
        setStage(Stage::Closed);
        hidePreview();
        emit canceled();
        return;
    case Stage::Recording:
    case Stage::Finishing:
        // This stage overrules whatever the recorder reports next: onTakeEnded() removes the file
        // and emits canceled even if the clip was finished. That is also why ffmpeg may simply be
        // killed here.
        setStage(Stage::Canceling);
        // Coming from Finishing, this restarts the full ten seconds.
        m_finishDeadline.start();
        // The outcome follows once the recorder has let go of the file.
        if (m_recorder)
            m_recorder->stop();
        else if (m_process)
            m_process->kill();
        return;
    }
}

QString DesktopCameraApp::statusText() const
{
    switch (m_stage) {
    case Stage::Closed:
        return {};
    case Stage::Ready:
        return m_hasCamera ? tr("Ready to record") : tr("Ready to record the test card");
    case Stage::Recording:
        return tr("Recording");
    case Stage::Finishing:
        return tr("Saving the clip…");
    case Stage::Canceling:
        return tr("Canceling…");
    }
    return {};
}

void DesktopCameraApp::setPreviewSink(QVideoSink* sink)
{
    if (sink == m_previewSink)
        return;
    // hidePreview() works on m_previewSink, so the old sink must give the camera back before the
    // pointer changes.
    if (isActive())
        hidePreview();
    m_previewSink = sink;
    if (isActive())
        showPreview();
    emit previewSinkChanged();
}

qint64 DesktopCameraApp::recorderProcessId() const
{
    return m_process ? m_process->processId() : 0;
}

void DesktopCameraApp::setStage(Stage stage)
{
    if (stage == m_stage)
        return;
    // The flags follow from the stage, so their old values are taken before it changes. Listeners
    // are told afterwards and already read the new stage.
    const bool wasActive = isActive();
    const bool wasReady = isReady();
    const bool wasRecording = isRecording();
    m_stage = stage;
    if (wasActive != isActive())
        emit activeChanged();
    if (wasReady != isReady())
        emit readyChanged();
    if (wasRecording != isRecording())
        emit recordingChanged();
    emit statusTextChanged();
}

void DesktopCameraApp::setSeconds(int seconds)
{
    if (seconds == m_seconds)
        return;
    m_seconds = seconds;
    emit secondsChanged();
}

QString DesktopCameraApp::newTakePath() const
{
    const auto folder = m_folders.documents();
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    // The inner quotes mark VID_ as plain text within the date format. A second take in the same
    // second gets the ending _2.mp4, a third _3.mp4.
    const auto stem
        = QDateTime::currentDateTime().toString(QStringLiteral("'VID_'yyyyMMdd_hhmmss"));
    auto path = dir.filePath(stem + QStringLiteral(".mp4"));
    // Two takes in one second must not write over each other.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.mp4").arg(stem).arg(n));
    return path;
}

// Runs ffmpeg on a generated picture and a 440 Hz tone. -re paces both inputs at real time;
// without it the clip would be produced as fast as the machine allows, and the time shown would
// race ahead.
void DesktopCameraApp::startTestCard()
{
    const auto config = m_cameras.configuration();
    // Kept for the whole take, since the raw pictures can be cut apart only by the size ffmpeg was
    // started with.
    m_liveSize = config.size;
    // The pattern is split: one branch is encoded into the clip, the other comes back as
    // raw pictures for the page to show, so the user sees what is being recorded.
    QStringList args { QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
        QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc2=size=%1x%2:rate=%3")
            .arg(config.size.width())
            .arg(config.size.height())
            .arg(config.frameRate),
        QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=44100"), QStringLiteral("-filter_complex"),
        QStringLiteral("[0:v]split=2[clip][live];[live]fps=%1,format=bgra[shown]")
            .arg(livePicturesPerSecond),
        QStringLiteral("-map"), QStringLiteral("[clip]"), QStringLiteral("-map"),
        QStringLiteral("1:a"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
        QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
        QStringLiteral("yuv420p"), QStringLiteral("-crf"),
        QString::number(constantRateFactor(config.quality)), QStringLiteral("-g"),
        QString::number(std::max(1, config.keyFrameInterval)) };
    // The limit comes on top of the rate factor, which still sets the quality. 16000 bytes per
    // second become 128000 bits for both options, which makes the buffer one second long.
    if (config.bandwidth > 0) {
        // Bandwidth is in bytes per second.
        const auto bits = QString::number(qint64(config.bandwidth) * 8);
        args << QStringLiteral("-maxrate") << bits << QStringLiteral("-bufsize") << bits;
    }
    // -t applies to one output, so it is given twice. The inputs have no end, and without the
    // second one ffmpeg would go on feeding the pipe past the cap.
    args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-movflags")
         << QStringLiteral("+faststart") << QStringLiteral("-t") << QString::number(m_maxSeconds)
         << QStringLiteral("-y") << m_path << QStringLiteral("-map") << QStringLiteral("[shown]")
         << QStringLiteral("-f") << QStringLiteral("rawvideo") << QStringLiteral("-t")
         << QString::number(m_maxSeconds) << QStringLiteral("pipe:1");

    m_processLog.clear();
    // Part of a picture left from an earlier take would shift every picture of this one.
    m_liveBytes.clear();
    m_livePictures = 0;
    m_process = new QProcess(this);
    m_process->setProgram(m_ffmpeg);
    m_process->setArguments(args);
    connect(m_process, &QProcess::readyReadStandardOutput, this,
        [this, process = m_process] { onLivePictures(process->readAllStandardOutput()); });
    connect(m_process, &QProcess::readyReadStandardError, this, [this, process = m_process] {
        m_processLog += QString::fromLocal8Bit(process->readAllStandardError());
        if (m_processLog.size() > logTail)
            m_processLog = m_processLog.right(logTail);
    });
    // A stop asked for while ffmpeg was still starting could not be written then, so it is passed
    // on now.
    connect(m_process, &QProcess::started, this, [this] {
        if (m_stopWanted)
            m_process->write("q");
    });
    // A program that fails to start emits no `finished`, so this is the place where such a take
    // ends.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors end in `finished` as well.
        if (error != QProcess::FailedToStart)
            return;
        onTakeEnded(false,
            QStringLiteral("cannot start the test-card recorder %1: %2")
                .arg(m_ffmpeg, m_process->errorString()));
    });
    connect(
        m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            qCInfo(lcCamera) << "test card ended" << exitCode << status;
            // A crash or a kill is not a normal exit and counts as a failure whatever the exit
            // code says.
            const bool ok = status == QProcess::NormalExit && exitCode == 0;
            const auto log = m_processLog.trimmed();
            onTakeEnded(ok,
                log.isEmpty()
                    ? QStringLiteral("the test-card recorder ended with code %1").arg(exitCode)
                    : log);
        });
    qCInfo(lcCamera) << "test card take" << m_path;
    m_process->start();
}

void DesktopCameraApp::onLivePictures(const QByteArray& bytes)
{
    m_liveBytes += bytes;
    // BGRA takes four bytes a pixel and the pipe carries no padding: at 360 by 240 a line is 1440
    // bytes and a picture 345600.
    const qsizetype lineBytes = qsizetype(m_liveSize.width()) * 4;
    const qsizetype pictureBytes = lineBytes * m_liveSize.height();
    if (pictureBytes <= 0)
        return;
    // Pipe chunks do not follow picture borders. With 800000 bytes held, two pictures are whole,
    // the second is shown, and the remaining 108800 bytes wait for the next chunk.
    const qsizetype whole = m_liveBytes.size() / pictureBytes;
    if (whole == 0)
        return;
    m_livePictures += whole;
    // Only the newest picture is shown; the older ones still count towards the time.
    if (m_previewSink) {
        const auto* newest = m_liveBytes.constData() + (whole - 1) * pictureBytes;
        QVideoFrame frame(QVideoFrameFormat(m_liveSize, QVideoFrameFormat::Format_BGRA8888));
        if (frame.map(QVideoFrame::WriteOnly)) {
            // Copied line by line, because the frame's own lines may be padded to more than
            // lineBytes.
            for (int y = 0; y < m_liveSize.height(); ++y)
                std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0),
                    newest + y * lineBytes, size_t(lineBytes));
            frame.unmap();
            m_previewSink->setVideoFrame(frame);
        }
    }
    m_liveBytes.remove(0, whole * pictureBytes);
    // Signalled once per take, at the first whole picture, whether or not there is a sink to show
    // it on.
    if (!m_livePicture) {
        m_livePicture = true;
        emit livePictureChanged();
    }
    // The time shown is that of the newest picture the recorder has taken in, so it runs
    // from the first one and never shows more than the clip holds.
    setSeconds(int((m_livePictures - 1) / livePicturesPerSecond));
}

void DesktopCameraApp::startCameraRecorder()
{
    const auto config = m_cameras.configuration();
    m_recorder = new QMediaRecorder(this);
    m_audioInput = new QAudioInput(this);

    QMediaFormat format(QMediaFormat::MPEG4);
    format.setVideoCodec(QMediaFormat::VideoCodec::H264);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    if (format.isSupported(QMediaFormat::Encode))
        m_recorder->setMediaFormat(format);
    else
        qCInfo(lcCamera) << "no H.264/AAC MP4 encoder; the backend picks the format";
    m_recorder->setQuality(recorderQuality(config.quality));
    // With a bandwidth the bit rate governs the encoder, converted from bytes to bits; without one
    // the quality set above does.
    if (config.bandwidth > 0) {
        m_recorder->setEncodingMode(QMediaRecorder::AverageBitRateEncoding);
        m_recorder->setVideoBitRate(config.bandwidth * 8);
    } else {
        m_recorder->setEncodingMode(QMediaRecorder::ConstantQualityEncoding);
    }
    m_recorder->setVideoResolution(config.size);
    m_recorder->setVideoFrameRate(config.frameRate);
    m_recorder->setOutputLocation(QUrl::fromLocalFile(m_path));

    connect(m_recorder, &QMediaRecorder::recorderStateChanged, this,
        [this](QMediaRecorder::RecorderState state) {
            // The clock starts when the recorder reports that it is recording, so its start-up
            // time does not count towards the cap.
            if (state == QMediaRecorder::RecordingState) {
                m_clock.start();
                m_tick.start();
            } else if (state == QMediaRecorder::StoppedState) {
                // The backend may have written to another name than the one asked for, and the
                // checks and any removal must act on the real file.
                const auto actual = m_recorder->actualLocation().toLocalFile();
                if (!actual.isEmpty())
                    m_path = actual;
                onTakeEnded(true, {});
            }
        });
    // An error and a stop may both be reported for one take; the first to arrive ends it, and
    // releaseTake() cuts off the other.
    connect(m_recorder, &QMediaRecorder::errorOccurred, this,
        [this](QMediaRecorder::Error error, const QString& message) {
            qCWarning(lcCamera) << "recorder error" << error << message;
            onTakeEnded(false, message);
        });

    auto& session = m_cameras.captureSession();
    session.setAudioInput(m_audioInput);
    session.setRecorder(m_recorder);
    qCInfo(lcCamera) << "camera take" << m_path;
    m_recorder->record();
}

void DesktopCameraApp::onTakeEnded(bool ok, const QString& reason)
{
    // A report that comes after the take was closed is dropped, so one take does not give two
    // outcomes.
    if (m_stage == Stage::Closed)
        return;
    // Remembered because setStage() overwrites it, and a canceled take has to be told from a
    // finished one below.
    const auto stage = m_stage;
    // The recorder is released and the page closed before the outcome goes out, so a listener may
    // launch again from its handler.
    releaseTake();
    setStage(Stage::Closed);
    hidePreview();

    if (stage == Stage::Canceling) {
        removeFile(m_path);
        emit canceled();
        return;
    }
    if (!ok || !completeFile(m_path)) {
        removeFile(m_path);
        // A recorder that reported success but left no usable file gets this text, and so does a
        // failure that came without a reason.
        const auto why = ok || reason.isEmpty() ? QStringLiteral("the clip is empty") : reason;
        qCWarning(lcCamera) << "take failed:" << why;
        emit failed(why);
        return;
    }
    const QFileInfo info(m_path);
    CapturedClip clip { info.fileName(), QDir::toNativeSeparators(info.absoluteFilePath()),
        QUrl::fromLocalFile(info.absoluteFilePath()) };
    qCInfo(lcCamera) << "take complete" << clip.nativePath << info.size() << "bytes";
    emit completed(clip);
}

void DesktopCameraApp::releaseTake()
{
    if (m_livePicture) {
        m_livePicture = false;
        emit livePictureChanged();
    }
    m_tick.stop();
    m_finishDeadline.stop();
    if (m_process) {
        // We may be inside one of its signals.
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    if (m_recorder) {
        // Cut off first, so that nothing the recorder reports while it is taken off the session
        // comes back into this object.
        m_recorder->disconnect(this);
        m_cameras.captureSession().setRecorder(nullptr);
        m_cameras.captureSession().setAudioInput(nullptr);
        // The recorder may be the sender of the signal that ended the take.
        m_recorder->deleteLater();
        m_audioInput->deleteLater();
        m_recorder = nullptr;
        m_audioInput = nullptr;
    }
}

void DesktopCameraApp::showPreview()
{
    if (!m_hasCamera || !m_previewSink)
        return;
    // The sink that had the camera is remembered for hidePreview(). If the camera is already on
    // the preview sink, noting it would make the page hand the camera back to itself.
    if (m_cameras.attachedSink() != m_previewSink)
        m_sinkBefore = m_cameras.attachedSink();
    m_cameras.attach(m_previewSink);
}

void DesktopCameraApp::hidePreview()
{
    if (!m_hasCamera || !m_previewSink)
        return;
    m_cameras.detach(m_previewSink);
    // Whoever showed the camera before the page came up shows it again.
    if (m_sinkBefore)
        m_cameras.attach(m_sinkBefore);
    // Forgotten once served, so a second hide does not attach it again.
    m_sinkBefore = nullptr;
}

// Used by the destructor, which cannot leave the work to the event loop: it waits up to two
// seconds for the process to end and deletes it directly. The signals are cut first, since
// `finished` can arrive during that wait and would call into an object being destroyed.
void DesktopCameraApp::killTestCard()
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(killWaitMs);
    }
    delete m_process;
    m_process = nullptr;
}
