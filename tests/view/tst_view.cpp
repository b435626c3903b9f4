/*
 * Drives the real application window through simulated clicks, keys and accessibility presses,
 * then checks that the drawn items, the controls behind them and the accessibility tree agree.
 * Each test gets a fresh window, moves the shell to a screen, and waits with the QTRY macros
 * because screens, replies and animations arrive through the event loop. Items are looked up by
 * object name in the visual tree, so a control's name is the link between the C++ side and the
 * view. Tests that need a service script the loopback server's answers before the action that asks
 * for them. Along the way most tests save pictures of the window, once it has settled, to
 * PELUMO_SHOT_DIR.
 */
#include "account/loginscreen.h"
#include "account/signupscreen.h"
#include "app/homescreen.h"
#include "app/mainscreen.h"
#include "app/shell.h"
#include "controls/grouphelpers.h"
#include "library/cloudplayback.h"
#include "platform/desktopcameraapp.h"
#include "platform/filechooser.h"
#include "platform/sharesheet.h"
#include "service/formanswer.h"
#include "support/fakeplatform.h"
#include "support/loopbackserver.h"
#include "support/shownitem.h"
#include "viewwindow.h"

#include <QAccessible>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs the private slots as tests, in declaration order, apart from init, cleanup and the
// _data slot, which it calls around them. The helpers sit in the plain private section so that
// they are not taken for tests.
class TestView : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and before every data row, so no screen, server script or opened link
    // carries over. If a check fails here, Qt Test skips the test body, and m_window is not used
    // unset.
    void init()
    {
        m_view = std::make_unique<ViewWindow>();
        QVERIFY(m_view->open());
        m_window = m_view->window;
    }

    // Destroys the window with everything it owns; m_window must not be used again until the next
    // init sets it.
    void cleanup() { m_view.reset(); }

    void windowIsTitledAndScalesTheDesign()
    {
        QCOMPARE(m_window->title(), QStringLiteral("Pelumo"));
        auto* design = findItem(QStringLiteral("design"));
        QVERIFY(design);
        // The design keeps its own 480 by 800 coordinates at every window size. Only its scale
        // changes, so positions compared elsewhere are in design units, not window pixels.
        QCOMPARE(design->width(), 480.0);
        QCOMPARE(design->height(), 800.0);
        m_window->resize(720, 1000); // 1.5 across, 1.25 down: the smaller wins
        // The resize reaches the scene through events, so the scale is polled for rather than read
        // at once.
        QTRY_COMPARE(design->scale(), 1.25);
        QCOMPARE(design->x(), 0.0);
        QCOMPARE(design->y(), 0.0);
    }

    void homeScreenControlsAreBound()
    {
        auto* home = qobject_cast<HomeScreen*>(m_view->shell.screen());
        QVERIFY(home);
        // Log in is not assumed to be shown as soon as the screen exists; the loop below flips the
        // shown state and needs a settled start.
        QTRY_VERIFY(home->btn_homeLogin->shown());
        for (auto* control : { home->btn_homeLogin, home->btn_homeSignup, home->msg_storeError }) {
            auto* item = findItem(control->objectName());
            QVERIFY2(item, qPrintable(control->objectName()));
            QCOMPARE(item->isVisible(), control->shown());
            // Each control is flipped and flipped back, so the binding is seen in both directions
            // whatever state it starts in. The comparison follows at once, without waiting, so the
            // view has to react to setShown synchronously.
            control->setShown(!control->shown());
            QCOMPARE(item->isVisible(), control->shown());
            control->setShown(!control->shown());
            QCOMPARE(item->x(), control->x());
            QCOMPARE(item->y(), control->y());

            auto* accessible = QAccessible::queryAccessibleInterface(item);
            QVERIFY(accessible);
            // The accessible name is the object name, and the text a user reads goes in the
            // description. The later accessibility checks rely on the same split.
            QCOMPARE(accessible->text(QAccessible::Name), control->objectName());
            QCOMPARE(accessible->text(QAccessible::Description), control->text());
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(findItem(QStringLiteral("btn_homeLogin")))
                     ->role(),
            QAccessible::Button);
        QCOMPARE(QAccessible::queryAccessibleInterface(findItem(QStringLiteral("msg_storeError")))
                     ->role(),
            QAccessible::StaticText);
        shoot(QStringLiteral("homescreen.png"));
    }

    void hoverHighlightsAndAClickGoesToTheLoginScreen()
    {
        auto* home = qobject_cast<HomeScreen*>(m_view->shell.screen());
        QTRY_VERIFY(home->btn_homeLogin->shown());
        auto* item = findItem(QStringLiteral("btn_homeLogin"));
        QVERIFY(item);
        // The item lies in the scaled design while mouse events use window coordinates; mapToScene
        // applies the scale and offset.
        const QPoint centre
            = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        // The pointer is moved first and the highlight awaited, so hover is proved apart from the
        // click.
        QTest::mouseMove(m_window, centre);
        QTRY_VERIFY(home->btn_homeLogin->highlighted());
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(m_view->shell.screenName(), QStringLiteral("LoginScreen"));
        // The shell's name changes first and the view follows, so both the arrival of the new item
        // and the removal of the old one are awaited. Two screens in the tree at once could
        // confuse later lookups by name.
        QTRY_VERIFY(findItem(QStringLiteral("LoginScreen")));
        QTRY_VERIFY(!findItem(QStringLiteral("HomeScreen")));

        // The press action of a screen reader does what a tap does.
        auto* back = findItem(QStringLiteral("btn_loginBack"));
        QVERIFY(back);
        auto* action = QAccessible::queryAccessibleInterface(back)->actionInterface();
        QVERIFY(action);
        action->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(m_view->shell.screenName(), QStringLiteral("HomeScreen"));
        QTRY_VERIFY(findItem(QStringLiteral("HomeScreen")));
    }

    // The screens go in as plain ints, which fit an int column, and are cast back to ScreenId in
    // the test. HomeScreen has no row because the test waits for the shell to leave it.
    void everyControlIsBound_data()
    {
        QTest::addColumn<int>("screen");
        QTest::newRow("LoginScreen") << int(ScreenId::Login);
        QTest::newRow("SignupScreen") << int(ScreenId::Signup);
        QTest::newRow("MainScreen") << int(ScreenId::Main);
    }

    void everyControlIsBound()
    {
        QFETCH(int, screen);
        m_view->shell.goTo(ScreenId(screen));
        QTRY_VERIFY(m_view->shell.screenName() != QStringLiteral("HomeScreen"));
        // The shell's screen can change before its item is in the tree, and the lookups in the
        // loop need the item.
        QTRY_VERIFY(findItem(m_view->shell.screenName()));
        const auto controls = m_view->shell.screen()->findChildren<Control*>();
        // Guards against passing for nothing: with an empty list the loop would check no control
        // at all.
        QVERIFY(controls.size() > 10);
        for (auto* control : controls) {
            auto* item = findItem(control->objectName());
            QVERIFY2(item, qPrintable(control->objectName()));
            // Only hiding is checked here. isVisible also depends on the parents, so a shown
            // control on a page that is not open may rightly be invisible, while a hidden one
            // never is visible. The old state is put back so that later controls are tested on an
            // unchanged screen.
            const bool was = control->shown();
            control->setShown(false);
            QVERIFY2(!item->isVisible(), qPrintable(control->objectName()));
            control->setShown(was);
            QCOMPARE(QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name),
                control->objectName());
        }
    }

    // Every control of the MainScreen is declared by exactly one group, under its own
    // name, and the view draws that very control.
    void everyMainControlIsInOneGroup()
    {
        m_view->shell.goTo(ScreenId::Main);
        QTRY_VERIFY(findItem(QStringLiteral("MainScreen")));
        auto* c = qobject_cast<MainScreen*>(m_view->shell.screen())->controls();
        QSet<QString> grouped;
        const QMetaObject* set = c->metaObject();
        // Starting at propertyOffset leaves out properties inherited from the base class, such as
        // objectName.
        for (int i = set->propertyOffset(); i < set->propertyCount(); ++i) {
            const QMetaProperty group = set->property(i);
            // Groups are gadget values held as properties of the control set; anything that is not
            // a gadget is passed over.
            if (!(group.metaType().flags() & QMetaType::IsGadget))
                continue; // a run-time label
            const QMetaObject* members = group.metaType().metaObject();
            // The variant holds the group itself, and readOnGadget reads through a pointer into
            // it, so it has to outlive the inner loop.
            const QVariant value = group.read(c);
            QVERIFY2(members->propertyCount() > 0, group.name());
            for (int j = 0; j < members->propertyCount(); ++j) {
                const QMetaProperty member = members->property(j);
                const QString name = QString::fromLatin1(member.name());
                auto* control = qvariant_cast<QObject*>(member.readOnGadget(value.constData()));
                QVERIFY2(control, qPrintable(name));
                // The member's declared name must equal the object name, because the view and
                // these tests find the control by that name.
                QCOMPARE(control->objectName(), name);
                // Names are collected across all groups, so a control listed in a second group is
                // caught here; comparing the sets at the end would not show it.
                QVERIFY2(!grouped.contains(name),
                    qPrintable(name + QStringLiteral(" is in two groups")));
                grouped.insert(name);
                auto* item = findItem(name);
                QVERIFY2(item, qPrintable(name));
                // Not every item has a "control" property. Where it is missing the variant is
                // invalid and the identity check is left out; where it exists it must be the same
                // object, not just one of the same name.
                const QVariant drawn = item->property("control");
                if (drawn.isValid())
                    QCOMPARE(qvariant_cast<QObject*>(drawn), control);
            }
        }
        // The other direction: a control that the screen made but no group lists is in this set
        // only, so the comparison fails.
        QSet<QString> made;
        for (auto* control : m_view->shell.screen()->findChildren<Control*>())
            made.insert(control->objectName());
        QCOMPARE(grouped, made);
    }

    void mainScreenPages()
    {
        m_view->shell.goTo(ScreenId::Main);
        // The cast gives null until the shell has switched to the main screen, so it is awaited
        // before the pointer is used.
        QTRY_VERIFY(qobject_cast<MainScreen*>(m_view->shell.screen()));
        auto* main = qobject_cast<MainScreen*>(m_view->shell.screen());
        auto* c = main->controls();
        QTRY_VERIFY(findItem(QStringLiteral("MainScreen")));
        // Playback later in this test needs somewhere to draw, so the view must have handed its
        // video sink to the control first.
        QTRY_VERIFY(c->videoPreview->videoSink());
        QVERIFY(c->msg_noCamera->shown());
        shoot(QStringLiteral("main-record-page.png"));

        // The recorder page: a real take on the test card, ended with Stop.
        clickOn(QStringLiteral("btnMainRecord2"));
        QTRY_VERIFY(m_view->cameraApp.property("active").toBool());
        QTRY_VERIFY(findItem(QStringLiteral("btn_recorderRecord"))->isVisible());
        shoot(QStringLiteral("recorder-page.png"));
        clickOn(QStringLiteral("btn_recorderRecord"));
        // Waits until the take is at least one second long, so that Stop ends a clip with
        // something in it. The longer timeouts here allow for real recording and playback.
        QTRY_VERIFY_WITH_TIMEOUT(m_view->cameraApp.property("seconds").toInt() >= 1, 10000);
        shoot(QStringLiteral("recorder-recording.png"));
        clickOn(QStringLiteral("btn_recorderStop"));
        QTRY_VERIFY_WITH_TIMEOUT(c->btnStop->shown(), 15000); // the clip came back and plays
        // The state's newest path must name a file that is really on disk, not just a path that
        // was set.
        QVERIFY(QFile::exists(main->state()._videoIDNewestPath));
        QTRY_VERIFY_WITH_TIMEOUT(c->btnPreview->shown(), 15000); // played to its end
        shoot(QStringLiteral("main-preview-page.png"));

        clickOn(QStringLiteral("topmenuView"));
        QTRY_VERIFY(c->btnSharecloud->shown());
        shoot(QStringLiteral("main-picker-page.png"));

        clickOn(QStringLiteral("topmenuSettings"));
        QTRY_VERIFY(c->btn_mainLogout->shown());
        shoot(QStringLiteral("main-prefs-page.png"));
    }

    void sendingViews()
    {
        m_view->shell.goTo(ScreenId::Main);
        QTRY_VERIFY(qobject_cast<MainScreen*>(m_view->shell.screen()));
        auto* c = qobject_cast<MainScreen*>(m_view->shell.screen())->controls();
        QTRY_VERIFY(findItem(QStringLiteral("MainScreen")));

        // The upload's percentage inside the busy panel's spinner.
        showBusy(*c);
        // The percentage is set by hand; no upload runs in this test.
        c->txt_mc3->setText(QStringLiteral("42"));
        auto* percent = findItem(QStringLiteral("txt_mc3"));
        QVERIFY(percent && percent->isVisible());
        QCOMPARE(QAccessible::queryAccessibleInterface(percent)->text(QAccessible::Description),
            QStringLiteral("42"));
        shoot(QStringLiteral("main-upload-progress.png"));
        clearBusy(*c);

        // A click on a switch flips it in the view.
        auto* main = qobject_cast<MainScreen*>(m_view->shell.screen());
        showVideoSwitches(*c, main->state());
        QTRY_VERIFY(findItem(QStringLiteral("checkboxNotify0"))->isVisible());
        // The switch is two controls, 0 for off and 1 for on, of which one is visible at a time.
        // The click hides the first, shows the second and sets sendNotice to 1.
        clickOn(QStringLiteral("checkboxNotify0"));
        QTRY_VERIFY(findItem(QStringLiteral("checkboxNotify1"))->isVisible());
        QVERIFY(!findItem(QStringLiteral("checkboxNotify0"))->isVisible());
        QCOMPARE(main->state().sendNotice, 1);
        shoot(QStringLiteral("main-switch-on.png"));
        hideVideoSwitches(*c);

        // The share sheet: every item named, with its text, and its buttons pressable.
        const QString link = QStringLiteral("http://127.0.0.1/s/?v=k3x9a0qz");
        m_view->shareSheet.share(
            QStringLiteral("New video msg from ann & bob"), link, QStringLiteral("Share on:"));
        QTRY_VERIFY(findItem(QStringLiteral("shareSheet"))->isVisible());
        const QList<std::pair<QString, QString>> texts = { { "txt_shareTitle", "Share on:" },
            { "txt_shareSubject", "New video msg from ann & bob" }, { "txt_shareLink", link } };
        // The texts are read through the accessibility interface, so a label that is drawn but not
        // exposed to a screen reader fails.
        for (const auto& [name, text] : texts) {
            auto* accessible = QAccessible::queryAccessibleInterface(findItem(name));
            QVERIFY2(accessible, qPrintable(name));
            QCOMPARE(accessible->role(), QAccessible::StaticText);
            QCOMPARE(accessible->text(QAccessible::Description), text);
        }
        for (const auto* name :
            { "btn_shareCopy", "btn_shareMail", "btn_shareOpen", "btn_shareClose" })
            QCOMPARE(
                QAccessible::queryAccessibleInterface(findItem(name))->role(), QAccessible::Button);
        QCOMPARE(QAccessible::queryAccessibleInterface(findItem("shareSheet"))->role(),
            QAccessible::Dialog);
        shoot(QStringLiteral("share-sheet.png"));

        press(QStringLiteral("btn_shareMail"));
        QTRY_VERIFY(!findItem(QStringLiteral("shareSheet"))); // the sheet is made only while up
        // The subject's own "&" must become %26, or it would end the subject and start a new
        // field; the bare "&" before body is the separator. Spaces become %20, and the link's "?"
        // and "=" become %3F and %3D.
        QCOMPARE(m_view->browser.opened.last().toEncoded(),
            QByteArray(
                "mailto:?subject=New%20video%20msg%20from%20ann%20%26%20bob&body=http%3A%2F%2F"
                "127.0.0.1%2Fs%2F%3Fv%3Dk3x9a0qz"));
        // Using a button closes the sheet, so it is shared anew for each of the next two buttons.
        m_view->shareSheet.share(QStringLiteral("s"), link, QStringLiteral("Share on:"));
        QTRY_VERIFY(findItem(QStringLiteral("shareSheet")));
        clickOn(QStringLiteral("btn_shareOpen"));
        QTRY_COMPARE(m_view->browser.opened.last(), QUrl(link));
        m_view->shareSheet.share(QStringLiteral("s"), link, QStringLiteral("Share on:"));
        QTRY_VERIFY(findItem(QStringLiteral("shareSheet")));
        clickOn(QStringLiteral("btn_shareCopy"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), link);
        QTRY_VERIFY(!findItem(QStringLiteral("shareSheet")));
        QTRY_VERIFY(findItem(QStringLiteral("txt_shareNotice"))->isVisible());
        shoot(QStringLiteral("link-copied.png"));
        // The notice goes by itself, before the next screens are shot.
        QTRY_VERIFY_WITH_TIMEOUT(!findItem(QStringLiteral("txt_shareNotice"))->isVisible(), 10000);

        // The file dialog opens with the chooser's title, filter and folder.
        auto* dialog = m_view->engine.rootObjects().first()->findChild<QObject*>(
            QStringLiteral("fileDialog"));
        QVERIFY(dialog);
        // Both spies are in place before the dialog opens, so no answer can be missed.
        QSignalSpy selected(&m_view->fileChooser, &FileChooser::selected);
        QSignalSpy canceled(&m_view->fileChooser, &FileChooser::canceled);
        // An empty file is enough, since only its path is compared.
        QFile clip(m_view->folders.documents() + QStringLiteral("/a.mp4"));
        QVERIFY(clip.open(QIODevice::WriteOnly));
        clip.close();
        // As if the user had picked the file: the dialog takes a selection made before it opens.
        const auto chosen = QUrl::fromLocalFile(clip.fileName());
        dialog->setProperty("selectedFile", chosen);
        m_view->fileChooser.open(QStringLiteral("Open"), QStringLiteral("Pelumo Files"),
            { QStringLiteral("*.mp4"), QStringLiteral("*.mov"), QStringLiteral("*.flv") },
            m_view->folders.documents());
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Open"));
        // The chooser's filter title and its patterns are joined into one name filter: the title,
        // then the patterns in brackets with spaces between them.
        QCOMPARE(dialog->property("nameFilters").toStringList(),
            QStringList({ "Pelumo Files (*.mp4 *.mov *.flv)" }));
        QCOMPARE(dialog->property("currentFolder").toUrl(),
            QUrl::fromLocalFile(m_view->folders.documents()));
        shoot(QStringLiteral("file-dialog.png"));
        // The dialog comes from QML and is held as a plain QObject, so its accept method is called
        // by name.
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        // Waiting for the sum of both signals ends on either answer. A wrong cancel then fails at
        // the next check instead of running into the timeout.
        QTRY_COMPARE(selected.size() + canceled.size(), 1);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().at(1).toUrl(), chosen);
        QVERIFY(!m_view->fileChooser.isActive());
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    void cloudLibraryViews()
    {
        // A list of three: a thumbnail for the second entry, none for the third.
        QTemporaryDir media;
        // Makes a plain coloured picture with a label and saves it under the media folder,
        // creating the subfolder first. A failed check returns from the lambda only, not from the
        // test.
        const auto picture
            = [&](const QString& path, QSize size, QColor colour, const QString& text) {
                  QImage image(size, QImage::Format_RGB32);
                  image.fill(colour);
                  QPainter painter(&image);
                  painter.setPen(Qt::white);
                  painter.drawText(image.rect(), Qt::AlignCenter, text);
                  // Painting is ended before the image is saved.
                  painter.end();
                  QDir().mkpath(QFileInfo(media.filePath(path)).path());
                  QVERIFY(image.save(media.filePath(path)));
              };
        picture(QStringLiteral("thumbs/r1.jpg"), { 360, 240 }, QColor(30, 110, 170), "r1");
        picture(QStringLiteral("adverts/4.png"), { 320, 50 }, QColor(220, 130, 20), "Advert 4");
        // The fields are parallel lists split at semicolons, one entry per video: r1 goes with m1,
        // Mar 10 and a count of 1. The dates contain commas, so a comma could not be the
        // separator.
        const QByteArray list = encodeForm({ { "resultMsg", "REQUEST_VALID" },
            { "videoids", "r0;r1;r2" }, { "movieids", "m0;m1;m2" },
            { "cdates", "Mar 9, 2025 3:05 AM;Mar 10, 2025 9:41 PM;Apr 1, 2025 12:00 PM" },
            { "vcount", "0;1;12" }, { "thumbsize", "360x240;360x240;360x240" },
            { "orients", "landscape;landscape;landscape" } });
        // The advert number 4 matches the picture saved above as adverts/4.png.
        const QByteArray adverts = "adslist=4&adsurllist=http%3A%2F%2F127.0.0.1%2F";
        // The answers are set before the screen is opened, so they are ready for its first
        // request.
        m_view->serveCloud(list, adverts, media.path());
        m_view->shell.goTo(ScreenId::Main);
        QTRY_VERIFY(qobject_cast<MainScreen*>(m_view->shell.screen()));
        auto* main = qobject_cast<MainScreen*>(m_view->shell.screen());
        auto* c = main->controls();
        QTRY_VERIFY(findItem(QStringLiteral("MainScreen")));
        clickOn(QStringLiteral("topmenuView"));
        QTRY_VERIFY(c->btnSharecloud->shown());
        clickOn(QStringLiteral("btnSharecloud"));
        QTRY_VERIFY(c->btnDelete->wired());

        // The list starts at r0, so one Next reaches r1, the entry with a thumbnail; the Next
        // further down reaches r2, which has none.
        clickOn(QStringLiteral("buttonNext"));
        QTRY_VERIFY(c->previewBack->hasImage() && c->advertHolder());
        auto* thumbnail = findItem(QStringLiteral("previewBack"));
        QTRY_VERIFY(thumbnail && thumbnail->isVisible());
        // The service's size: at 1.5 times, capped to the frame, it fills the frame.
        QTRY_COMPARE(thumbnail->property("paintedWidth").toReal(), 360.0);
        auto* banner = findItem(QStringLiteral("advertHolder"));
        QTRY_VERIFY(banner && banner->isVisible());
        QCOMPARE(banner->position(), QPointF(40, 130));
        // findChildren follows object ownership; the list is checked before first() because that
        // needs at least one entry.
        const auto areas = banner->findChildren<QQuickItem*>();
        QVERIFY(!areas.isEmpty());
        QCOMPARE(areas.first()->property("cursorShape").toInt(), int(Qt::PointingHandCursor));
        // A screen reader hears what the banner is, not a nameless button.
        auto* bannerAccessible = QAccessible::queryAccessibleInterface(banner);
        QCOMPARE(bannerAccessible->role(), QAccessible::Button);
        QCOMPARE(bannerAccessible->text(QAccessible::Name), QStringLiteral("advertHolder"));
        QCOMPARE(bannerAccessible->text(QAccessible::Description), QStringLiteral("Advert"));
        shoot(QStringLiteral("cloud-thumbnail-banner.png"));

        clickOn(QStringLiteral("btnDelete"));
        QTRY_VERIFY(findItem(QStringLiteral("statusmsg_areyousure"))->isVisible());
        shoot(QStringLiteral("cloud-delete-confirm.png"));
        // Answering No leaves the list of three whole, so the next step can still go on to r2.
        clickOn(QStringLiteral("btn_areyousure_no"));
        QTRY_VERIFY(!c->statusmsg_areyousure->shown());

        clickOn(QStringLiteral("buttonNext"));
        QTRY_VERIFY(c->vcountHolder() && !c->vcountHolder()->text().isEmpty());
        QTRY_VERIFY(findItem(QStringLiteral("vcountHolder")));
        shoot(QStringLiteral("cloud-no-thumbnail.png"));

        clickOn(QStringLiteral("btnPreview"));
        QTRY_VERIFY(c->btnStop->shown());
        QVERIFY(findItem(QStringLiteral("statusmsg_connectingtocloud"))->isVisible());
        shoot(QStringLiteral("cloud-connecting.png"));
        // Playback is stopped while it is still connecting, and must fall back to Idle from there.
        clickOn(QStringLiteral("btnStop"));
        QTRY_COMPARE(main->cloudPlayback().phase(), CloudPlayback::Phase::Idle);

        // A list with "0" in every field stands for no videos, and the screen shows its message
        // instead of an entry. Opening the picker and the cloud list again makes the screen ask
        // anew.
        m_view->serveCloud(
            encodeForm({ { "resultMsg", "REQUEST_VALID" }, { "videoids", "0" }, { "movieids", "0" },
                { "cdates", "0" }, { "vcount", "0" }, { "thumbsize", "0" }, { "orients", "0" } }),
            adverts, media.path());
        clickOn(QStringLiteral("topmenuView"));
        clickOn(QStringLiteral("btnSharecloud"));
        QTRY_VERIFY(c->novideosaved2->shown());
        QTRY_VERIFY(findItem(QStringLiteral("novideosaved2"))->isVisible());
        shoot(QStringLiteral("cloud-no-videos.png"));

        // Every request now gets a 503 with an empty body, which must lead to the offline message.
        m_view->server.setScript([](const LoopbackServer::Request&) {
            return LoopbackServer::Reply { 503, "" };
        });
        clickOn(QStringLiteral("topmenuView"));
        clickOn(QStringLiteral("btnSharecloud"));
        QTRY_VERIFY(c->statusmsg_offline->shown());
        QTRY_VERIFY(findItem(QStringLiteral("btn_ok_offline2"))->isVisible());
        shoot(QStringLiteral("cloud-offline.png"));
        clickOn(QStringLiteral("btn_ok_offline2"));
        QTRY_VERIFY(!c->statusmsg_offline->shown());
        // Lets go of any request the server still holds before cleanup takes the window down.
        m_view->server.releaseHeld();
    }

    void loginScreenStates()
    {
        // The password picks the answer: "hold" keeps the request open until releaseHeld, so the
        // busy state lasts long enough to be pictured, and any other password is refused at once.
        m_view->server.setScript([](const LoopbackServer::Request& request) {
            return request.formValue(QStringLiteral("passwd")) == u"hold"
                ? LoopbackServer::Reply { 200, {}, {}, LoopbackServer::Reply::Mode::Hold }
                : LoopbackServer::Reply { 200, "resultMsg=LOGIN_INVALID" };
        });
        m_view->shell.goTo(ScreenId::Login);
        QTRY_VERIFY(qobject_cast<LoginScreen*>(m_view->shell.screen()));
        auto* login = qobject_cast<LoginScreen*>(m_view->shell.screen());
        QTRY_VERIFY(findItem(QStringLiteral("LoginScreen")));
        shoot(QStringLiteral("login-form.png"));

        // Typing through the view reaches the control.
        typeInto(QStringLiteral("email_txt2"), QStringLiteral("ann@example"));
        QCOMPARE(login->email_txt2->text(), QStringLiteral("ann@example"));
        QVERIFY(login->email_txt2->focused());
        typeInto(QStringLiteral("passwd_txt2"), QStringLiteral("hold"));
        QCOMPARE(login->passwd_txt2->text(), QStringLiteral("hold"));
        // Typing in the second field must have taken the focus from the first, as key events go to
        // whichever item has it.
        QVERIFY(!login->email_txt2->focused());
        clickOn(QStringLiteral("btn_loginLogin"));
        // Checked without waiting: "ann@example" is turned down on the spot, with no request to
        // the server.
        QVERIFY(login->msg_LoginError1->shown());
        shoot(QStringLiteral("login-input-error.png"));

        // The popup background covers Log in: a click there does nothing, though the
        // address would now pass and the click comes well after the last one (the second
        // of a double click would not act anyway).
        login->email_txt2->setText(QStringLiteral("ann@example.com"));
        QTest::lastMouseTimestamp += 1000;
        clickOn(QStringLiteral("btn_loginLogin"));
        QVERIFY(login->msg_LoginError1->shown());
        QVERIFY(!login->preloader1->shown());
        // The barrier comes before the count, so that an empty list means nothing was sent rather
        // than something still on its way.
        QVERIFY(m_view->server.barrier());
        QVERIFY(m_view->server.requests().isEmpty());
        // A screen reader's press (a second click here would make a double click).
        press(QStringLiteral("btn_loginOK"));
        QTRY_VERIFY(!login->statusBg_login->shown());

        login->email_txt2->setText(QStringLiteral("ann@example.com"));
        clickOn(QStringLiteral("btn_loginLogin"));
        // Exactly one request, now held, so the screen is busy when the picture is taken.
        QTRY_COMPARE(m_view->server.requests().size(), 1);
        shoot(QStringLiteral("login-busy.png"));
        m_view->server.releaseHeld(); // an empty answer: the service is not usable
        QTRY_VERIFY(login->msg_loginUnreachable->shown());
        shoot(QStringLiteral("login-unreachable.png"));
        clickOn(QStringLiteral("btn_loginOK"));

        // Any password but "hold" gets LOGIN_INVALID, which leads to a different message from the
        // unusable answer above.
        login->passwd_txt2->setText(QStringLiteral("wrong"));
        clickOn(QStringLiteral("btn_loginLogin"));
        QTRY_VERIFY(login->msg_LoginError3->shown());
        shoot(QStringLiteral("login-refused.png"));
    }

    void signupScreenStates()
    {
        // Here the user name picks the answer: "hold" leaves the request open, and any other name
        // is told that the account exists.
        m_view->server.setScript([](const LoopbackServer::Request& request) {
            return request.formValue(QStringLiteral("username")) == u"hold"
                ? LoopbackServer::Reply { 200, {}, {}, LoopbackServer::Reply::Mode::Hold }
                : LoopbackServer::Reply { 200, "resultMsg=ACCT_EXISTS" };
        });
        m_view->shell.goTo(ScreenId::Signup);
        QTRY_VERIFY(qobject_cast<SignupScreen*>(m_view->shell.screen()));
        auto* signup = qobject_cast<SignupScreen*>(m_view->shell.screen());
        QTRY_VERIFY(findItem(QStringLiteral("SignupScreen")));
        shoot(QStringLiteral("signup-form.png"));

        signup->email_txt->setText(QStringLiteral("ann@example.com"));
        signup->username_txt->setText(QStringLiteral("hold"));
        // Three characters are too few and four are enough: "abc" brings up the input error at
        // once, and "abcd" below goes to the server.
        signup->passwd_txt->setText(QStringLiteral("abc"));
        clickOn(QStringLiteral("btn_signupSignup"));
        QVERIFY(signup->msg_signupError3->shown());
        shoot(QStringLiteral("signup-input-error.png"));
        clickOn(QStringLiteral("btn_signupOK"));

        signup->passwd_txt->setText(QStringLiteral("abcd"));
        clickOn(QStringLiteral("btn_signupSignup"));
        // A count of one also shows that the rejected form before it sent nothing.
        QTRY_COMPARE(m_view->server.requests().size(), 1);
        shoot(QStringLiteral("signup-busy.png"));
        m_view->server.releaseHeld();
        QTRY_VERIFY(signup->msg_signupUnreachable->shown());
        clickOn(QStringLiteral("btn_signupOK"));

        // With a name other than "hold" the same form is answered with ACCT_EXISTS.
        signup->username_txt->setText(QStringLiteral("ann"));
        clickOn(QStringLiteral("btn_signupSignup"));
        QTRY_VERIFY(signup->msg_signupError4a->shown());
        shoot(QStringLiteral("signup-refused.png"));
    }

private:
    // The item's centre in window coordinates, with the design's scale applied. A name that is not
    // found gives a null point, which mouseClick takes as the middle of the window, so a caller
    // should make sure that the item exists first.
    QPoint centreOf(const QString& name) const
    {
        auto* item = findItem(name);
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint()
                    : QPoint();
    }

    // Acts through the accessibility interface as a screen reader would, without the mouse, so it
    // needs no position and cannot count towards a double click. The item must offer an action
    // interface.
    void press(const QString& name)
    {
        auto* item = findItem(name);
        QVERIFY(item);
        QAccessible::queryAccessibleInterface(item)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
    }

    void clickOn(const QString& name)
    {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(name));
    }

    // The click gives the field the focus; the keys then go to the window, which passes them to
    // the focused item. Characters are cut down to Latin-1, so the text must stay within that set.
    void typeInto(const QString& name, const QString& text)
    {
        clickOn(name);
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    // Searches the visual tree, which is what a user and a screen reader see.
    QQuickItem* findItem(const QString& name) const
    {
        // Hidden items are found too, which lets the tests ask a found item whether it is visible.
        // A null result means that there is no such item in the tree at all.
        return findItemIn(m_window->contentItem(), name, HiddenItems::Searched);
    }

    // The window's picture once the art drawn off the event thread is in and nothing
    // moves any more (or, where something always moves, after a short while).
    void shoot(const QString& file)
    {
        QDir().mkpath(QStringLiteral(PELUMO_SHOT_DIR));
        // The first picture only serves for comparison; at least one more is taken before anything
        // is saved.
        QImage previous = m_window->grabWindow();
        QDeadlineTimer deadline(1500);
        for (;;) {
            // Waiting runs the event loop, so pending drawing and animation can go on between
            // pictures. With 60 ms a round and 1500 ms in all, there are at most about 25 rounds.
            QTest::qWait(60);
            QImage current = m_window->grabWindow();
            // Two equal pictures in a row mean that the window has settled. At the deadline the
            // last two may differ, and the earlier of them is saved.
            if (current == previous || deadline.hasExpired())
                break;
            previous = std::move(current);
        }
        QVERIFY(previous.save(QDir(QStringLiteral(PELUMO_SHOT_DIR)).filePath(file)));
    }

    std::unique_ptr<ViewWindow> m_view;
    // Borrowed from m_view and valid only while that lives.
    QQuickWindow* m_window = nullptr;
};

// Supplies main with a GUI application object. The moc output is included below because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestView)
#include "tst_view.moc"
