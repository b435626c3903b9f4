/*
 * Chooses a camera and routes its picture to one of two surfaces, videoCamera for the rear side
 * and videoCamera2 for the front. startCamera sets the side in MainState, doConnect3 then shows
 * the picture, and switchCam2 changes sides; the latter two detach both surfaces before attaching
 * one. m_attached remembers the surface in use.
 */
#include "capture/viewfinder.h"

#include "capture/logging.h"
#include "controls/grouphelpers.h"
#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "controls/mainstate.h"
#include "platform/cameras.h"

Viewfinder::Viewfinder(
    MainControls& controls, MainState& state, Cameras& cameras, Handlers& handlers, QObject* parent)
    : QObject(parent)
    , m_c(controls)
    , m_s(state)
    , m_cameras(cameras)
{
    handlers.add(QStringLiteral("switchCam2"), [this] { switchCam2(); });
    // The view hands its sinks over after the screen is built; follow them.
    for (auto* surface : { m_c.videoCamera, m_c.videoCamera2 }) {
        // Only the surface in use passes on its new sink. m_attached is null until attachToSide
        // runs, so a sink that arrives earlier is picked up there.
        connect(surface, &VideoSurface::videoSinkChanged, this, [this, surface] {
            if (m_attached == surface)
                m_cameras.attach(surface->videoSink());
        });
    }
}

void Viewfinder::startCamera()
{
    m_s.cameraPresent = m_cameras.count() > 0;
    // Index 1 is taken as the front camera and index 0 as the rear one. cameraCount stops at 2,
    // even with three cameras.
    if (m_cameras.count() > 1) {
        take(1);
        m_s.cameraCount = 2;
        m_s.cameraSide = QStringLiteral("front");
        showWired(m_c.revcam_2rear, QStringLiteral("switchCam2"));
    } else {
        take(0);
        m_s.cameraCount = 1;
        m_s.cameraSide = QStringLiteral("rear");
    }
}

void Viewfinder::doConnect3()
{
    m_c.videoCamera->show();
    const bool noCamera = m_cameras.count() == 0;
    if (noCamera)
        qCInfo(lcCapture) << "no camera: the record page has no picture";
    m_c.msg_noCamera->setShown(noCamera);
    detachBoth();
    attachToSide();
}

void Viewfinder::switchCam2()
{
    m_c.previewBack->hide();
    detachBoth();
    if (m_cameras.count() < 2) {
        // A single camera stays where it is; there is no other one to ask for.
        take(0);
    } else if (m_s.cameraSide == u"front") {
        take(0);
        m_s.cameraSide = QStringLiteral("rear");
    } else {
        take(1);
        m_s.cameraSide = QStringLiteral("front");
    }
    applyCameraSwitchRule(m_c, m_s);
    attachToSide();
}

void Viewfinder::take(int index)
{
    // The configuration is applied only when the camera was really taken.
    if (m_cameras.take(index))
        m_cameras.configure(CameraConfig {});
}

void Viewfinder::detachBoth()
{
    for (auto* surface : { m_c.videoCamera, m_c.videoCamera2 })
        m_cameras.detach(surface->videoSink());
    m_attached = nullptr;
}

void Viewfinder::attachToSide()
{
    // Without a camera m_attached stays null, so later sink changes attach nothing.
    if (m_cameras.count() == 0)
        return;
    m_attached = m_s.cameraSide == u"front" ? m_c.videoCamera2 : m_c.videoCamera;
    m_cameras.attach(m_attached->videoSink());
}
