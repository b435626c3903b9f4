#pragma once

#include <QObject>
#include <QSize>

class QVideoSink;

// What every camera the app takes is asked for. Where a camera has no exact mode the
// size is kept and the frame rate gives way. Quality (of 100, no bandwidth limit) and
// the key-frame interval travel with the configuration to whatever records from it.
struct CameraConfig
{
    QSize size { 360, 240 };
    int frameRate = 30;
    int quality = 80;
    int bandwidth = 0;
    int keyFrameInterval = 15;

    friend bool operator==(const CameraConfig&, const CameraConfig&) = default;
};

// The phone's cameras: listed, taken by index, configured, shown on a video sink.
class Cameras : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] virtual int count() const = 0;
    // Makes camera `index` the active one; false (and no change) when there is none.
    virtual bool take(int index) = 0;
    [[nodiscard]] virtual int activeIndex() const = 0;
    // Applies `config` to the active camera.
    virtual void configure(const CameraConfig& config) = 0;
    [[nodiscard]] virtual CameraConfig configuration() const = 0;
    // Shows the active camera's picture on `sink`, and on no other sink.
    virtual void attach(QVideoSink* sink) = 0;
    // Stops showing the camera on `sink` and clears its last picture.
    virtual void detach(QVideoSink* sink) = 0;
};
