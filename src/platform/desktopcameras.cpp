/*
 * Runs one camera at a time in a capture session made on first use, and picks its format from the
 * modes the device lists. take() puts a new camera into the session; both take() and configure()
 * go through applyFormat(), so a configuration set before a camera is taken waits in m_config
 * until one is. attach() and detach() choose the session's sink independently of which camera
 * runs.
 */
#include "platform/desktopcameras.h"

#include "platform/logging.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <cmath>
#include <limits>
#include <tuple>

// Costs compare as (size distance, rate distance) pairs, so the rate only decides between modes
// equally far in size. Asked for 1280x720 at 30, a 1280x720 mode running at 5 to 15 costs (0, 15)
// and beats 640x480 at 30, which costs (880, 0).
int nearestCameraMode(const QList<CameraMode>& modes, const CameraConfig& config)
{
    const auto sizeDistance = [&](QSize s) {
        // Widened to 64 bits before subtracting, so neither the differences nor their sum can
        // overflow an int.
        return std::abs(qint64(s.width()) - config.size.width())
            + std::abs(qint64(s.height()) - config.size.height());
    };
    // A rate inside the mode's range costs nothing; outside, its distance to the range.
    const auto rateDistance = [&](const CameraMode& m) {
        const double rate = config.frameRate;
        if (rate < m.minFrameRate)
            return m.minFrameRate - rate;
        if (rate > m.maxFrameRate)
            return rate - m.maxFrameRate;
        return 0.0;
    };
    int best = -1;
    auto bestCost = std::make_tuple(std::numeric_limits<qint64>::max(), 0.0);
    for (int i = 0; i < modes.size(); ++i) {
        const auto cost = std::make_tuple(sizeDistance(modes[i].size), rateDistance(modes[i]));
        // Strictly less, so the first of equally near modes wins.
        if (best < 0 || cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    return best;
}

DesktopCameras::DesktopCameras(QObject* parent)
    : Cameras(parent)
{ }

QMediaCaptureSession& DesktopCameras::captureSession()
{
    if (!m_session)
        m_session = std::make_unique<QMediaCaptureSession>();
    return *m_session;
}

DesktopCameras::~DesktopCameras()
{
    if (m_camera)
        m_camera->stop();
    // m_camera is destroyed before m_session, being declared after it, so the session has to let
    // go of the camera here. A session that was never made is not created just to be cleared.
    if (m_session) {
        m_session->setCamera(nullptr);
        m_session->setVideoSink(nullptr);
    }
}

int DesktopCameras::count() const
{
    return int(QMediaDevices::videoInputs().size());
}

bool DesktopCameras::take(int index)
{
    const auto devices = QMediaDevices::videoInputs();
    if (index < 0 || index >= devices.size())
        return false;
    if (index == m_active && m_camera)
        return true;

    auto camera = std::make_unique<QCamera>(devices[index]);
    // Connected before start(), so an error while starting is logged too.
    connect(camera.get(), &QCamera::errorOccurred, this,
        [](QCamera::Error error, const QString& message) {
            qCWarning(lcCamera) << "camera error" << error << message;
        });
    captureSession().setCamera(camera.get());
    // The old camera leaves the session before it goes.
    if (m_camera)
        m_camera->stop();
    m_camera = std::move(camera);
    m_active = index;
    // Reads m_camera, so it has to follow the assignment; it precedes start() so that the format
    // is set when the camera begins to run.
    applyFormat();
    m_camera->start();
    qCInfo(lcCamera) << "took camera" << index << m_camera->cameraDevice().description();
    return true;
}

int DesktopCameras::activeIndex() const
{
    return m_active;
}

void DesktopCameras::configure(const CameraConfig& config)
{
    m_config = config;
    applyFormat();
}

CameraConfig DesktopCameras::configuration() const
{
    return m_config;
}

void DesktopCameras::attach(QVideoSink* sink)
{
    if (sink == m_sink)
        return;
    // The former sink is detached first, which also blanks it. With a null sink, attach() thus
    // amounts to a detach.
    if (m_sink)
        detach(m_sink);
    m_sink = sink;
    captureSession().setVideoSink(sink);
}

void DesktopCameras::detach(QVideoSink* sink)
{
    if (!sink)
        return;
    // A sink that is no longer the attached one is still blanked below, but the session stays as
    // it is, so a late detach cannot cut off the sink that replaced it.
    if (sink == m_sink) {
        captureSession().setVideoSink(nullptr);
        m_sink = nullptr;
    }
    sink->setVideoFrame(QVideoFrame());
}

void DesktopCameras::applyFormat()
{
    if (!m_camera)
        return;
    const auto formats = m_camera->cameraDevice().videoFormats();
    QList<CameraMode> modes;
    modes.reserve(formats.size());
    // Keeps the order of `formats`, so that the index chosen from `modes` is valid for both lists.
    for (const auto& f : formats)
        modes.append({ f.resolution(), f.minFrameRate(), f.maxFrameRate() });
    const int chosen = nearestCameraMode(modes, m_config);
    if (chosen < 0)
        return;
    m_camera->setCameraFormat(formats[chosen]);
    qCInfo(lcCamera) << "camera format" << modes[chosen].size << modes[chosen].minFrameRate
                     << modes[chosen].maxFrameRate;
}
