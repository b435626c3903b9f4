#pragma once

#include "platform/cameras.h"

#include <QList>
#include <QMediaCaptureSession>
#include <QPointer>
#include <QSize>
#include <QVideoSink>
#include <memory>

class QCamera;

// One mode a camera offers: a picture size and the frame rates it can run at.
struct CameraMode
{
    QSize size;
    float minFrameRate = 0;
    float maxFrameRate = 0;
};

// The mode of `modes` nearest to `config`: the exact size if any mode has it, else the
// nearest size; among those the frame rate closest to the asked one. -1 when empty.
[[nodiscard]] int nearestCameraMode(const QList<CameraMode>& modes, const CameraConfig& config);

// The desktop's cameras through Qt Multimedia. The taken camera runs in one capture
// session, which shows it on at most one sink and which the recorder records from.
class DesktopCameras : public Cameras
{
    Q_OBJECT

public:
    explicit DesktopCameras(QObject* parent = nullptr);
    ~DesktopCameras() override;

    [[nodiscard]] int count() const override;
    bool take(int index) override;
    [[nodiscard]] int activeIndex() const override;
    void configure(const CameraConfig& config) override;
    [[nodiscard]] CameraConfig configuration() const override;
    void attach(QVideoSink* sink) override;
    void detach(QVideoSink* sink) override;

    // The session of the active camera; a recorder set on it records that camera.
    // Made on first use: starting the media backend is too slow for the app's start-up.
    [[nodiscard]] QMediaCaptureSession& captureSession();
    // The sink the camera is shown on now, if any.
    [[nodiscard]] QVideoSink* attachedSink() const { return m_sink; }

private:
    void applyFormat();

    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    QPointer<QVideoSink> m_sink;
    CameraConfig m_config;
    int m_active = -1;
};
