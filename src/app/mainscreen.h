/*
 * Declares the screen that ties the recording, sending, library and prefs features together.
 * Callers pass in a Services bundle, construct the object and then call enter(). The menu handlers
 * and the key handler act on the same controls and state that the features were given.
 */
#pragma once

#include "controls/maincontrols.h"
#include "controls/mainhooks.h"
#include "controls/mainstate.h"
#include "controls/screen.h"

#include <memory>

class AppEvents;
class AdvertBanner;
class AppState;
class Browser;
class CameraApp;
class Cameras;
class CapturePage;
class CloudList;
class CloudPlayback;
class DeleteVideo;
class DocumentsCount;
class FileChooser;
class ImageLoader;
class Folders;
class LocalBrowse;
class Navigator;
class PlayerThreads;
class PrefsPage;
class SendFlow;
class ServiceClient;
class SettingsStore;
class ShareSheet;
class ThumbnailBrowser;
class Store;
class VideoSwitches;
class Viewfinder;
struct Addresses;

// Where a logged-in user works: one set of controls whose record, picker and prefs
// pages are patterns of shown and wired controls. Entered once per run; it owns one
// object per feature and hands each only what it touches.
class MainScreen : public Screen
{
    Q_OBJECT
    Q_PROPERTY(MainControls* controls READ controls CONSTANT)

public:
    // References only, so whatever they refer to must outlive the screen. Shell::build() fills the
    // struct by position, so a member added or moved here has to be matched there.
    struct Services
    {
        Navigator& navigator;
        AppState& app;
        Store& store;
        const Addresses& addresses;
        const ServiceClient& service;
        AppEvents& appEvents;
        Cameras& cameras;
        CameraApp& cameraApp;
        Folders& folders;
        ShareSheet& shareSheet;
        FileChooser& fileChooser;
        Browser& browser;
        PlayerThreads& playerThreads;
    };

    explicit MainScreen(Services services, QObject* parent = nullptr);
    ~MainScreen() override;

    void enter() override;

    [[nodiscard]] MainControls* controls() { return &m_c; }
    [[nodiscard]] const MainState& state() const { return m_s; }
    // Hands out the live state, so a change made through it is seen by the screen's own code at
    // once.
    [[nodiscard]] MainState& state() { return m_s; }
    // The cloud playback, whose phase and retries tests read.
    [[nodiscard]] const CloudPlayback& cloudPlayback() const { return *m_cloudPlayback; }

    // The two menu handlers are registered by name in the constructor; handleKeyDown() is
    // connected to the application's key signal in registerAppEvents().
    void onTopRecordButton();
    void onTopViewButton();
    void handleKeyDown();

private:
    void initButton();
    void initData();
    void registerAppEvents();

    Services m_services;
    // Controls, state and hooks stand before the features that are built on them, so they are
    // constructed first and destroyed last.
    MainControls m_c;
    MainState m_s;
    MainHooks m_hooks;
    // Declaration order is also construction order: m_prefs needs m_settings, and m_browse needs
    // m_capture. Destruction runs in reverse, so m_thumbnails outlives the cloud list, playback
    // and deletion that use it.
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<Viewfinder> m_viewfinder;
    std::unique_ptr<CapturePage> m_capture;
    std::unique_ptr<LocalBrowse> m_browse;
    std::unique_ptr<SendFlow> m_send;
    std::unique_ptr<VideoSwitches> m_switches;
    std::unique_ptr<PrefsPage> m_prefs;
    std::unique_ptr<ImageLoader> m_images;
    std::unique_ptr<AdvertBanner> m_adverts;
    std::unique_ptr<ThumbnailBrowser> m_thumbnails;
    std::unique_ptr<CloudList> m_cloudList;
    std::unique_ptr<CloudPlayback> m_cloudPlayback;
    std::unique_ptr<DeleteVideo> m_deleteVideo;
    std::unique_ptr<DocumentsCount> m_documentsCount;
};
