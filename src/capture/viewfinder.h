#pragma once

#include <QObject>
#include <QPointer>

class Cameras;
class Handlers;
class MainControls;
class VideoSurface;
struct MainState;

// The live picture of the record page: picks the camera at entry, configures it, shows
// it on the surface of its side and flips sides on request.
class Viewfinder : public QObject
{
    Q_OBJECT

public:
    Viewfinder(MainControls& controls, MainState& state, Cameras& cameras, Handlers& handlers,
        QObject* parent = nullptr);

    void startCamera();
    void doConnect3();
    void switchCam2();

private:
    void take(int index);
    void detachBoth();
    void attachToSide();

    MainControls& m_c;
    MainState& m_s;
    Cameras& m_cameras;
    QPointer<VideoSurface> m_attached;
};
