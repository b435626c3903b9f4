#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QUrl>
#include <memory>

class CameraApp;
class Handlers;
class MainControls;
class Player;
class PlayerThreads;
class QVideoFrame;
struct CapturedClip;
struct MainHooks;
struct MainState;

// The road from the record button through the camera application to a clip that
// plays back, leaves its snapshot and ends on the preview page. Also plays any local
// clip (a chosen file) the same way.
class CapturePage : public QObject
{
    Q_OBJECT

public:
    CapturePage(MainControls& controls, MainState& state, CameraApp& cameraApp,
        PlayerThreads& playerThreads, MainHooks& hooks, Handlers& handlers,
        QObject* parent = nullptr);
    ~CapturePage() override;

    void onBtnClickRec2();
    void onCameraUIComplete(const CapturedClip& clip);
    void onCameraUICanceled();
    void onCameraUIError(const QString& reason);
    void onPreviewClick();
    void onStop3Click();

    // Starts a local playback of `url` on videoPreview, releasing the previous one.
    void startLocalPlayback(const QString& url);
    // Plays `url` from the start with its file name as caption, the preview controls and
    // switches hidden and Stop up.
    void playWithCaption(const QString& url);
    // Pauses and closes the local player and takes it off videoPreview.
    void closeLocalPlayer();

    // The snapshot: 480 × 320, green, the surface's picture top-left at its own size.
    [[nodiscard]] static QImage snapshot(const QVideoFrame& frame, QSize surfaceSize);

private:
    void onPlayStarted();
    void endState();
    // The preview page's buttons and switches, back after a take or a stopped play.
    void restorePreviewControls();
    void restoreRecordPage(const QString& outcome);

    MainControls& m_c;
    MainState& m_s;
    CameraApp& m_cameraApp;
    PlayerThreads& m_playerThreads;
    MainHooks& m_hooks;
    std::unique_ptr<Player> m_player;
    bool m_capturing = false;
};
