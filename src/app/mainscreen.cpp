/*
 * Assembles the MainScreen from its feature objects and handles what spans them: the first entry,
 * the Record and View menu buttons, and key presses. The features are given the same controls
 * (m_c) and state (m_s), and reach each other's clean-up through the functions in m_hooks. The
 * constructor only builds and connects; enter() resets the state, starts the camera, asks the
 * store for the account rows and lays out the Record page. Store values arrive later through
 * callbacks and overwrite the defaults that enter() has set.
 */
#include "app/mainscreen.h"

#include "capture/capturepage.h"
#include "capture/documentscount.h"
#include "capture/localbrowse.h"
#include "capture/viewfinder.h"
#include "controls/appstate.h"
#include "controls/grouphelpers.h"
#include "library/advertbanner.h"
#include "library/cloudlist.h"
#include "library/cloudplayback.h"
#include "library/deletevideo.h"
#include "library/thumbnailbrowser.h"
#include "platform/appevents.h"
#include "platform/folders.h"
#include "platform/imageloader.h"
#include "prefs/prefspage.h"
#include "sending/sendflow.h"
#include "sending/videoswitches.h"
#include "service/addresses.h"
#include "service/serviceclient.h"
#include "store/settingsstore.h"

#include <QLocale>
#include <QRandomGenerator>

using Label = MainControls::Label;

MainScreen::MainScreen(Services services, QObject* parent)
    : Screen(QStringLiteral("MainScreen"), parent)
    , m_services(services)
    , m_c(m_handlers, this)
    , m_settings(std::make_unique<SettingsStore>(services.store))
    , m_viewfinder(std::make_unique<Viewfinder>(m_c, m_s, services.cameras, m_handlers))
    , m_capture(std::make_unique<CapturePage>(
          m_c, m_s, services.cameraApp, services.playerThreads, m_hooks, m_handlers))
    , m_browse(std::make_unique<LocalBrowse>(m_c, m_s, services.fileChooser, *m_capture, m_hooks,
          m_handlers, services.folders.documents()))
    , m_send(std::make_unique<SendFlow>(SendFlow::Deps { m_c, m_s, services.app, services.store,
          services.service, services.folders, services.shareSheet, m_hooks, m_handlers }))
    , m_switches(
          std::make_unique<VideoSwitches>(m_c, m_s, services.app, services.service, m_handlers))
    , m_prefs(std::make_unique<PrefsPage>(
          m_c, m_s, services.app, *m_settings, m_hooks, services.navigator, m_handlers))
{
    m_handlers.add(QStringLiteral("onTopRecordButton"), [this] { onTopRecordButton(); });
    m_handlers.add(QStringLiteral("onTopViewButton"), [this] { onTopViewButton(); });
    // Has to exist before the library context below, which dereferences it.
    m_images = std::make_unique<ImageLoader>(
        services.service.network(), services.addresses.requestTimeoutMs);
    const LibraryContext library { m_c, m_s, services.app, services.navigator, services.service,
        *m_images, m_hooks, m_handlers };
    // The order follows the dependencies: the thumbnails need the adverts, and the cloud list,
    // playback and deletion need the thumbnails.
    m_adverts
        = std::make_unique<AdvertBanner>(library, services.browser, *QRandomGenerator::global());
    m_thumbnails = std::make_unique<ThumbnailBrowser>(library, *m_adverts);
    m_cloudList = std::make_unique<CloudList>(library, *m_thumbnails);
    m_cloudPlayback
        = std::make_unique<CloudPlayback>(library, *m_thumbnails, services.playerThreads);
    m_deleteVideo
        = std::make_unique<DeleteVideo>(library, *m_thumbnails, *m_adverts, services.store);
    m_documentsCount = std::make_unique<DocumentsCount>(m_c);
    // The hooks are filled last, when the objects they call have been built. They must not be
    // called while the constructor is still running.
    m_hooks.removeDeleteConfirmBox = [this] { m_deleteVideo->removeDeleteConfirmBox(); };
    // Every page entry calls it; a thumbnail still loading belongs to the page left.
    m_hooks.stopCloudStream = [this] {
        m_cloudPlayback->stopCloudStream();
        m_thumbnails->dropPendingLoad();
    };
    // Closing the player and hiding its preview belong together, so callers use the hook and not
    // the capture page directly.
    m_hooks.closeLocalPlayer = [this] {
        m_capture->closeLocalPlayer();
        m_c.videoPreview->hide();
    };
}

// Defined here because the header only forward-declares the feature classes, and a unique_ptr
// needs the complete type to delete its object.
MainScreen::~MainScreen() = default;

// The reset has to come first: initData() and the viewfinder work on the same state, and a later
// reset would wipe what they put there.
void MainScreen::enter()
{
    auto& app = m_services.app;
    const auto& web = m_services.addresses.webSiteBaseUrl;

    // The state, whatever an earlier screen left.
    m_s = MainState {};
    // A random number from 0 up to but not including 999999, written without an exponent and with
    // as many decimals as it takes to read back the same value, for example 4821.0375.
    m_s.movieName = QString::number(
        QRandomGenerator::global()->bounded(999999.0), 'f', QLocale::FloatingPointShortest);
    m_s.shareSubject = QStringLiteral("New video msg from ") + app.thisSenderName();
    // Only a default: initData() replaces it when the store has a viewerpage row. Both paths bring
    // their own leading slash, so the base address should not end in one.
    m_s.viewerpage = web + QStringLiteral("/s/");
    m_s.displayAdvertURL = web + QStringLiteral("/");
    app.setSharePressed(0);
    app.setShutdownApp(0);

    m_c.onEntry();

    // The camera.
    m_viewfinder->startCamera();
    m_viewfinder->doConnect3();

    initButton();
    initData();

    // The Record page as it opens: no busy panel, no switches, the top menu with Record marked.
    clearBusy(m_c);
    hideVideoSwitches(m_c);
    showAll({ m_c.topmenuRecord, m_c.topmenuView, m_c.topmenuSettings });
    showPageIndicator(m_c, Page::Record);

    // With one camera the front switch is shown but not yet wired; with none, neither is.
    if (m_s.cameraCount < 2 && m_s.cameraPresent) {
        m_c.revcam_2front->show();
        hideUnwired(m_c.revcam_2rear);
    }

    // Connects once per call, so entering the same object twice would run handleKeyDown() twice
    // for each key.
    registerAppEvents();
}

void MainScreen::initButton()
{
    showWired(m_c.btnMainRecord2, QStringLiteral("onBtnClickRec2"));
    wireMenu(m_c);
    showPageIndicator(m_c, Page::Record);
    clearBusy(m_c);
    m_c.videoCamera->show();
}

void MainScreen::initData()
{
    // selectSenderUID1cc, selectSenderName1, selectSenderViewerpage1: issued in this
    // order, each applied when it arrives; a missing row keeps the entry value.
    auto& app = m_services.app;
    // Capturing app by reference binds to the AppState itself and not to the local name, so the
    // callback may run after this function has returned.
    m_settings->selectFirstValue(QStringLiteral("uid"), this, [&app](const auto& uid) {
        if (uid)
            app.setThisSenderUID(*uid);
    });
    // Unlike its neighbours, this callback passes the result on even when the row is missing, and
    // leaves that case to onSelectedName1().
    m_settings->selectFirstValue(QStringLiteral("username"), this,
        [this](const auto& name) { m_prefs->onSelectedName1(name); });
    m_settings->selectFirstValue(QStringLiteral("viewerpage"), this, [this](const auto& page) {
        if (page)
            m_s.viewerpage = *page;
    });
}

void MainScreen::onTopRecordButton()
{
    // The local player is closed before the page changes, and its preview hidden with it; the View
    // button instead decides by the newest clip whether the preview shows.
    m_hooks.closeLocalPlayer();
    enterPage(m_c, m_s, m_hooks, Page::Record);
    m_c.btnSharephone->hide();
    m_c.btnSharecloud->hide();
    hideAll({ m_c.topBlackBarPrefs2, m_c.previewBack2, m_c.previewBack, m_c.splashBg3,
        m_c.topBlackBarPrefs, m_c.msg_logoutFailed });
    buttonsOnViewfinder(m_c, m_s);
    buttonsOffPreviewPage(m_c);
    hideUnwired(m_c.btn_mainLogout);
    for (auto label : { Label::Advert, Label::Caption, Label::ViewCount })
        m_c.removeLabel(label);
}

void MainScreen::onTopViewButton()
{
    // Read once, before enterPage() is given the state, so the preview and its buttons follow the
    // same decision. With an empty _videoIDNewest the preview is hidden and the buttons are off.
    const bool hasClip = !m_s._videoIDNewest.isEmpty();
    m_c.videoPreview->setShown(hasClip);
    enterPage(m_c, m_s, m_hooks, Page::Picker);
    m_c.btnSharephone->show();
    m_c.btnSharecloud->show();
    showAll({ m_c.previewBack2, m_c.topBlackBarPrefs, m_c.topBlackBarPrefs2 });
    m_c.previewBack->hide();
    m_c.splashBg3->hide();
    m_c.msg_logoutFailed->hide();
    buttonsOffViewfinder(m_c);
    hideUnwired(m_c.btn_mainLogout);
    // The Advert label is left alone here; onTopRecordButton() removes it along with these two.
    m_c.removeLabel(Label::Caption);
    m_c.removeLabel(Label::ViewCount);

    if (hasClip)
        buttonsOnPreviewPage(m_c);
    else
        buttonsOffPreviewPage(m_c);
    // Runs after the preview buttons are set, so btnStop ends up hidden with or without a clip.
    hideUnwired(m_c.btnStop);

    // Started again on each tap, so the count follows files added since the last visit.
    m_documentsCount->start(m_services.folders.documents());
}

void MainScreen::registerAppEvents()
{
    // Exiting, losing and regaining focus need nothing of this screen; only keys count.
    connect(&m_services.appEvents, &AppEvents::keyDown, this, &MainScreen::handleKeyDown);
}

// Which key was pressed plays no part. With sharePressed at 0 the flag becomes 1; with any other
// value it becomes 0, which also clears a 1 left by an earlier key.
void MainScreen::handleKeyDown()
{
    auto& app = m_services.app;
    app.setShutdownApp(app.sharePressed() == 0 ? 1 : 0);
}
