// The window as a user meets it: real mouse events at the items' positions, found by
// object name, and what the user then sees (the topmost item at a point, the window's
// picture against a stored reference).
#include "account/loginscreen.h"
#include "account/signupscreen.h"
#include "app/mainscreen.h"
#include "app/shell.h"
#include "controls/grouphelpers.h"
#include "doubleclick.h"
#include "library/cloudplayback.h"
#include "platform/desktopcameraapp.h"
#include "platform/filechooser.h"
#include "platform/sharesheet.h"
#include "service/formanswer.h"
#include "support/fakeplatform.h"
#include "support/loopbackserver.h"
#include "viewwindow.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <functional>

namespace {

// The window's picture and a reference match when at most `fraction` of the pixels
// differ by more than `tolerance` in any channel; fonts and antialiasing may move a few.
struct Likeness
{
    // A channel has to differ by more than this to count: 40 apart still passes as the same
    // colour, 41 does not.
    int tolerance = 40;
    // Of a full 480 × 800 picture, 384,000 pixels, up to 1,920 may differ; of one cut to 480 ×
    // 700, up to 1,680.
    double fraction = 0.005;
};

// Compares pixel by pixel and returns the share that differ, from 0.0 to 1.0. A pixel counts once,
// however many of its channels are off.
double differingFraction(const QImage& shot, const QImage& reference, int tolerance)
{
    // Pictures of unequal size count as wholly different. The loop below also relies on this,
    // since it uses the width and height of one picture to index the rows of both.
    if (shot.size() != reference.size())
        return 1.0;
    // A grabbed window and a loaded file may have different pixel formats. In this 32-bit format a
    // scan line can be read as an array of QRgb.
    const QImage a = shot.convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The largest of the three channel differences decides. With a tolerance of 40, (30,
            // 110, 170) against (30, 150, 170) gives 40 and is not counted; against (30, 151, 170)
            // it gives 41 and is.
            const int d = std::max({ std::abs(qRed(pa[x]) - qRed(pb[x])),
                std::abs(qGreen(pa[x]) - qGreen(pb[x])), std::abs(qBlue(pa[x]) - qBlue(pb[x])) });
            differing += d > tolerance ? 1 : 0;
        }
    }
    return double(differing) / (double(a.width()) * a.height());
}

// Makes a one-colour video frame by laying a QImage over the frame's own memory and filling that,
// so no pixels are copied. It relies on BGRX8888 and Format_RGB32 having the same byte order, as
// they do on a little-endian machine.
QVideoFrame solidFrame(QSize size, QColor colour)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRX8888));
    // The frame's bits can be reached only between map() and unmap().
    frame.map(QVideoFrame::WriteOnly);
    // The image borrows the mapped memory and must not be used after unmap(). The frame's own line
    // length is passed on because its rows may be padded beyond width × 4 bytes.
    QImage image(
        frame.bits(0), size.width(), size.height(), frame.bytesPerLine(0), QImage::Format_RGB32);
    image.fill(colour);
    frame.unmap();
    return frame;
}

} // namespace

// Each test row gets a new window. The helpers use QVERIFY and QTRY_VERIFY, which on failure
// return only from the function they stand in, so a caller has to look at
// QTest::currentTestFailed() after a helper and leave by itself. Without that, a test would go on
// clicking in a window that never reached the expected screen.
class TestUserView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, not just once per test function, so no row sees
    // the screen or the requests left by another.
    void init()
    {
        m_view = std::make_unique<ViewWindow>();
        QVERIFY(m_view->open());
        m_window = m_view->window;
        // From here on a test may count on the home screen being there.
        QTRY_VERIFY(item(QStringLiteral("btn_homeLogin")));
    }

    void cleanup()
    {
        // The view goes before the directory, because serveCloud() was given that directory's
        // path. Left to the members' own destruction the order would be the reverse, as m_media is
        // declared last.
        m_view.reset();
        m_media.reset();
    }

    // Each row is one thing a user does and what must follow from it.
    void userMeetsTheView_data()
    {
        QTest::addColumn<QString>("scenario");
        // Each string is both the row's name and the key that userMeetsTheView() looks up, so a
        // new scenario has to be added here and in the map there with exactly the same text.
        for (const auto* row : { "thumbnail covers the last picture, drawn at its scale",
                 "video is fitted with bars", "double click on Log in", "double click on Sign up",
                 "double click on record", "double tap on the form popup's OK",
                 "delete box leaves Next active", "delete box leaves Play active",
                 "delete box leaves Send active", "delete box leaves the menu active",
                 "form popup still blocks Log in", "caption and counts on the page's top line",
                 "upload percentage with a sign", "popup buttons do not highlight",
                 "account labels are dark grey", "popups over the forms" })
            QTest::newRow(row) << QString::fromLatin1(row);
    }

    void userMeetsTheView()
    {
        QFETCH(QString, scenario);
        // Building the map runs nothing; each entry only wraps a call, and just the one picked by
        // the row is made.
        const std::map<QString, std::function<void()>> scenarios = {
            { "thumbnail covers the last picture, drawn at its scale",
                [this] { thumbnailCoversTheLastPicture(); } },
            { "video is fitted with bars", [this] { videoIsFitted(); } },
            { "double click on Log in",
                [this] { doubleClickOnAHomeButton("btn_homeLogin", "LoginScreen"); } },
            { "double click on Sign up",
                [this] { doubleClickOnAHomeButton("btn_homeSignup", "SignupScreen"); } },
            { "double click on record", [this] { doubleClickOnRecord(); } },
            { "double tap on the form popup's OK", [this] { doubleTapOnOk(); } },
            { "delete box leaves Next active", [this] { deleteBoxLeaves("buttonNext"); } },
            { "delete box leaves Play active", [this] { deleteBoxLeaves("btnPreview"); } },
            { "delete box leaves Send active", [this] { deleteBoxLeaves("btnSendTo999"); } },
            { "delete box leaves the menu active", [this] { deleteBoxLeaves("topmenuRecord"); } },
            { "form popup still blocks Log in", [this] { formPopupBlocks(); } },
            { "caption and counts on the page's top line", [this] { labelsOnTheTopLine(); } },
            { "upload percentage with a sign", [this] { percentageWithSign(); } },
            { "popup buttons do not highlight", [this] { popupButtonsDoNotHighlight(); } },
            { "account labels are dark grey", [this] { accountLabelsDarkGrey(); } },
            { "popups over the forms", [this] { popupsOverTheForms(); } },
        };
        // A name missing from the map makes at() throw instead of letting the row pass without
        // doing anything.
        scenarios.at(scenario)();
    }

    // A layout regression shows as a picture that no longer matches its reference. After
    // an intended change of the look, PELUMO_UPDATE_REFERENCES=1 rewrites the references.
    void screensMatchTheirReferences_data()
    {
        QTest::addColumn<QString>("screen");
        for (const auto* row : { "home", "login-unreachable", "signup-error", "cloud-entry",
                 "cloud-delete-confirm", "prefs" })
            QTest::newRow(row) << QString::fromLatin1(row);
    }

    void screensMatchTheirReferences()
    {
        QFETCH(QString, screen);
        // The whole window is compared unless a branch below cuts this down.
        QRect compared(0, 0, 480, 800);
        if (screen == u"home") {
            QTRY_VERIFY(visible(QStringLiteral("btn_homeSignup")));
        } else if (screen == u"login-unreachable") {
            // Both fields are filled, so a request does go out, and the empty answer to it brings
            // up the unreachable message.
            showLoginPopup(QStringLiteral("ann@example.com"), QStringLiteral("secret"));
            if (QTest::currentTestFailed())
                return;
        } else if (screen == u"signup-error") {
            goTo(QStringLiteral("btn_homeSignup"), QStringLiteral("email_txt"));
            if (QTest::currentTestFailed())
                return;
            // Sent with nothing typed in the form, which is enough to bring up the error popup.
            click(QStringLiteral("btn_signupSignup"));
            QTRY_VERIFY(visible(QStringLiteral("btn_signupOK")));
        } else if (screen != u"home") {
            // The diagnostic lines at the foot of the MainScreen show temporary paths.
            compared.setHeight(700);
            if (screen == u"prefs") {
                openMainScreen();
                if (QTest::currentTestFailed())
                    return;
                auto* c = qobject_cast<MainScreen*>(m_view->shell.screen())->controls();
                QTRY_VERIFY(!c->usernameHolder->text().isEmpty()); // the account is loaded
                click(QStringLiteral("topmenuSettings"));
                // The text fades in; waiting for full opacity keeps a half-faded page out of the
                // picture.
                QTRY_COMPARE(item(QStringLiteral("usernameHolder"))->opacity(), 1.0);
            } else {
                // Both cloud pictures start from the same two entries without thumbnails; the
                // delete one only adds the confirmation box on top.
                openCloudList(QStringLiteral("r0;r1"), false);
                if (QTest::currentTestFailed())
                    return;
                if (screen == u"cloud-delete-confirm") {
                    click(QStringLiteral("btnDelete"));
                    QTRY_VERIFY(visible(QStringLiteral("btn_areyousure_yes")));
                }
            }
        }
        // The cut is made here, before saving, so the stored reference has the same size as the
        // shot; otherwise differingFraction() would report 1.0.
        const QImage shot = settledPicture().copy(compared);
        const QString name = screen + QStringLiteral(".png");
        // The shot is saved before anything is compared, so that a failing run leaves its picture
        // behind to be looked at.
        QDir().mkpath(QStringLiteral(PELUMO_SHOT_DIR));
        shot.save(QDir(QStringLiteral(PELUMO_SHOT_DIR)).filePath(name));
        const QString referencePath = QDir(QStringLiteral(PELUMO_REFERENCE_DIR)).filePath(name);
        // Only whether the variable is set counts, not its value: setting it to 0 rewrites the
        // references too. The row then ends without a comparison.
        if (qEnvironmentVariableIsSet("PELUMO_UPDATE_REFERENCES")) {
            QVERIFY(shot.save(referencePath));
            return;
        }
        const QImage reference(referencePath);
        // A reference that is missing or cannot be read loads as a null image. Stopping here names
        // its path, where the comparison would only report 100 % difference.
        QVERIFY2(!reference.isNull(), qPrintable(referencePath));
        const Likeness likeness;
        const double differing = differingFraction(shot, reference, likeness.tolerance);
        QVERIFY2(differing <= likeness.fraction,
            qPrintable(QStringLiteral("%1: %2 % of the pixels differ from the reference")
                           .arg(name)
                           .arg(differing * 100, 0, 'f', 2)));
    }

private:
    // Puts a magenta picture on the clip's surface first, then opens a cloud entry with a
    // thumbnail over it. What shows is checked twice: by which item is on top at chosen points,
    // and by the colours in the grabbed window.
    void thumbnailCoversTheLastPicture()
    {
        auto* main = pickerPageWithALocalClip();
        if (!main)
            return;
        // The last picture of the clip watched before stays on its surface.
        main->controls()->videoPreview->videoSink()->setVideoFrame(
            solidFrame({ 360, 240 }, Qt::magenta));
        // The list has to be on the server before the click on btnSharecloud asks for it.
        serveCloudList(QStringLiteral("r0"));
        if (QTest::currentTestFailed())
            return;
        click(QStringLiteral("btnSharecloud"));
        QTRY_VERIFY(main->controls()->previewBack->hasImage());
        auto* thumbnail = item(QStringLiteral("previewBack"));
        QTRY_VERIFY(thumbnail && thumbnail->isVisible());
        // Waits for the image to be loaded: until then its painted size and the pixels tested
        // below are not settled.
        QTRY_COMPARE(thumbnail->property("status").toInt(), 1); // ready
        // Corners, edges and centre of the 360 × 240 frame at (60, 120) show the
        // thumbnail or its bars, never the surface beneath.
        for (const QPoint at : { QPoint(62, 122), QPoint(417, 122), QPoint(62, 357),
                 QPoint(417, 357), QPoint(240, 240), QPoint(64, 240), QPoint(415, 240) }) {
            // Stacking is asked of the item tree rather than of colours, so a surface that happens
            // to be black would still be found out.
            auto* top = topmostAt(at);
            QVERIFY2(top && !isWithin(top, item(QStringLiteral("videoPreview"))),
                qPrintable(
                    QStringLiteral("the clip's surface shows at %1,%2").arg(at.x()).arg(at.y())));
        }
        // A landscape 160 × 106 thumbnail at 1.5 times its size, from the frame's corner:
        // 240 across, the rest of the frame black.
        const QImage shot = m_window->grabWindow();
        // 160 × 106 at 1.5 is 240 × 159, so from the corner (60, 120) the thumbnail reaches x =
        // 300 and y = 279. At y = 240, x = 64 and x = 296 lie just inside its two sides, while x =
        // 415 lies in the black rest of the frame.
        QCOMPARE(QColor(shot.pixel(64, 240)), QColor(30, 110, 170));
        QCOMPARE(QColor(shot.pixel(296, 240)), QColor(30, 110, 170));
        QCOMPARE(QColor(shot.pixel(415, 240)), QColor(Qt::black));
        QCOMPARE(thumbnail->property("paintedWidth").toReal(), 240.0);
        QCOMPARE(thumbnail->property("paintedHeight").toReal(), 159.0);
    }

    void videoIsFitted()
    {
        auto* main = pickerPageWithALocalClip();
        if (!main)
            return;
        // A portrait clip: all of its height shows, with bars at the sides.
        main->controls()->videoPreview->videoSink()->setVideoFrame(
            solidFrame({ 120, 240 }, Qt::red));
        auto* surface = item(QStringLiteral("videoPreview"));
        // The surface is a wrapper; its first child is the item that draws the video and has the
        // contentRect property. A child put before it would break this line.
        auto* output = surface->childItems().first();
        // The clip is as high as the 360 × 240 frame and so keeps its size. The bars share the
        // remaining 360 − 120 = 240, which puts its left edge at 120.
        QTRY_COMPARE(output->property("contentRect").toRectF(), QRectF(120, 0, 120, 240));
    }

    // The second click of the pair lands when the next screen is already up, at a point where that
    // screen has a link. It must neither open the link nor move on to another screen, while a
    // later single click must open it.
    void doubleClickOnAHomeButton(const char* button, const char* nextScreen)
    {
        const QString name = QString::fromLatin1(button);
        const QString screen = QString::fromLatin1(nextScreen);
        QTRY_VERIFY(visible(name));
        // Taken before the first click, since centreOf() finds the button by name and the last
        // click below has to hit this same point on the next screen.
        const QPoint at = centreOf(name);
        doubleClickAcross(at, [&] { return item(screen) != nullptr; });
        if (QTest::currentTestFailed())
            return;
        // Nothing is expected to happen, so there is no condition to wait for; the pause gives an
        // unwanted effect time to appear before the checks.
        QTest::qWait(50);
        QCOMPARE(m_view->shell.screenName(), screen);
        QVERIFY2(m_view->browser.opened.isEmpty(),
            qPrintable(m_view->browser.opened.value(0).toString() + " was opened"));
        // A click there after the double-click interval follows the link under it.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, at);
        // Exactly one URL shows two things at once: the link really was under the pointer, and the
        // double click had not opened it.
        QTRY_COMPARE(m_view->browser.opened.size(), 1);
    }

    void doubleClickOnRecord()
    {
        openMainScreen();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(visible(QStringLiteral("btnMainRecord2")));
        // The camera application comes up between the two clicks, its Record button
        // under the pointer.
        const QPoint at = centreOf(QStringLiteral("btnMainRecord2"));
        // The second click is sent once the recorder's button is showing, so it arrives at the
        // recorder and not at the page beneath.
        doubleClickAcross(at, [&] { return visible(QStringLiteral("btn_recorderRecord")); });
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(50);
        QVERIFY(m_view->cameraApp.isActive());
        // The first click must have opened the camera application, and the second must not have
        // started it recording.
        QVERIFY(!m_view->cameraApp.isRecording());
        // A later click there records.
        click(QStringLiteral("btn_recorderRecord"));
        QTRY_VERIFY(m_view->cameraApp.isRecording());
        m_view->cameraApp.cancel();
    }

    void doubleTapOnOk()
    {
        showLoginPopup(QStringLiteral("ann@example.com"), QStringLiteral("secret"));
        if (QTest::currentTestFailed())
            return;
        // The one request of the log-in itself, as the count to compare with after the double tap.
        QCOMPARE(m_view->server.requests().size(), 1);
        // The second tap falls on the form after the popup has closed. If it set off another
        // log-in, the request count below would be 2.
        doubleClickAcross(centreOf(QStringLiteral("btn_loginOK")),
            [&] { return !visible(QStringLiteral("statusBg_login")); });
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(50);
        QCOMPARE(m_view->server.requests().size(), 1);
    }

    // Opens the delete confirmation over a cloud entry and checks both sides of it: what lies
    // under the box takes no tap, while the named control outside still works and closes the box
    // as it does so.
    void deleteBoxLeaves(const char* name)
    {
        const QString control = QString::fromLatin1(name);
        // Three entries, so that Next has somewhere to go from the first one.
        openCloudList(QStringLiteral("r0;r1;r2"), true);
        if (QTest::currentTestFailed())
            return;
        auto* main = qobject_cast<MainScreen*>(m_view->shell.screen());
        auto* c = main->controls();
        click(QStringLiteral("btnDelete"));
        QTRY_VERIFY(visible(QStringLiteral("statusmsg_areyousure")));
        // The box is solid: the switch hidden under it takes no tap.
        QVERIFY(sceneRect(QStringLiteral("statusBg_main_panel"))
                    .contains(sceneRect(QStringLiteral("checkboxNotify0"))));
        // (Its top strip: Yes covers the rest.)
        const QRectF hidden = sceneRect(QStringLiteral("checkboxNotify0"));
        // Makes sure the tap below tests the right thing: 26 across and 4 down from the switch's
        // corner is a point on the box, not on its Yes button, which would confirm the deletion.
        QVERIFY(!sceneRect(QStringLiteral("btn_areyousure_yes"))
                     .contains(hidden.topLeft() + QPointF(26, 4)));
        QTest::mouseClick(
            m_window, Qt::LeftButton, {}, (hidden.topLeft() + QPointF(26, 4)).toPoint());
        QTest::qWait(50);
        // The switch is a pair of items. The first still showing and the second still hidden means
        // the tap changed nothing.
        QVERIFY(visible(QStringLiteral("checkboxNotify0")));
        QVERIFY(!visible(QStringLiteral("checkboxNotify1")));
        QVERIFY(visible(control));
        click(control);
        // Each control leaves its own trace: Next moves from entry 0 to 1, Play takes the playback
        // out of idle, Send counts one share, and the menu brings up the record page. The last
        // branch takes any other name, so a further control needs a branch of its own.
        if (control == u"buttonNext")
            QTRY_COMPARE(main->state().currentThumb, 1);
        else if (control == u"btnPreview")
            QTRY_VERIFY(main->cloudPlayback().phase() != CloudPlayback::Phase::Idle);
        else if (control == u"btnSendTo999")
            QTRY_COMPARE(m_view->shell.state()->sharePressed(), 1);
        else
            QTRY_VERIFY(visible(QStringLiteral("initRecordSwitch00")));
        QTRY_VERIFY(!c->statusmsg_areyousure->shown());
        m_view->server.releaseHeld();
    }

    // First brings the popup up with empty fields, then fills them behind it. With filled fields a
    // click that got through to Log in would send a request, so an empty request list shows that
    // the popup stopped it and not the empty-field check.
    void formPopupBlocks()
    {
        goTo(QStringLiteral("btn_homeLogin"), QStringLiteral("email_txt2"));
        if (QTest::currentTestFailed())
            return;
        click(QStringLiteral("btn_loginLogin"));
        QTRY_VERIFY(visible(QStringLiteral("btn_loginOK")));
        auto* login = qobject_cast<LoginScreen*>(m_view->shell.screen());
        // Set directly, because the popup is over the form and the fields cannot be reached by
        // clicking.
        login->email_txt2->setText(QStringLiteral("ann@example.com"));
        login->passwd_txt2->setText(QStringLiteral("secret"));
        click(QStringLiteral("btn_loginLogin"));
        QTest::qWait(50);
        QVERIFY(m_view->server.requests().isEmpty());
    }

    void labelsOnTheTopLine()
    {
        openCloudList(QStringLiteral("r0;r1"), false);
        if (QTest::currentTestFailed())
            return;
        // The two bars are taken as one rectangle, so that its bottom edge is the lower of the
        // two.
        const QRectF bars = sceneRect(QStringLiteral("topBlackBarPrefs"))
                                .united(sceneRect(QStringLiteral("topBlackBarPrefs2")));
        const QRectF date = sceneRect(QStringLiteral("cdatesHolder"));
        const QRectF count = sceneRect(QStringLiteral("vcountHolder"));
        QCOMPARE(date.height(), 30.0);
        QCOMPARE(count.height(), 30.0);
        QCOMPARE(date.x(), 20.0);
        QCOMPARE(count.x(), 310.0);
        QCOMPARE(date.y(), count.y());
        // QRectF's bottom() is y plus height, so this is a gap of exactly 3 below the bars.
        QCOMPARE(date.y(), bars.bottom() + 3);

        // A local clip's caption sits where the date does.
        auto* main = qobject_cast<MainScreen*>(m_view->shell.screen());
        // Has to be set before the click on the menu, so that the page opens with a local clip as
        // its newest.
        main->state()._videoIDNewest
            = QUrl::fromLocalFile(m_view->folders.documents() + "/a.mp4").toString();
        click(QStringLiteral("topmenuView"));
        QTRY_VERIFY(visible(QStringLiteral("btnPreview")));
        click(QStringLiteral("btnPreview"));
        QTRY_VERIFY(visible(QStringLiteral("cdatesHolder")));
        // Position and size must both match the date's rectangle measured above, although the text
        // is another.
        QCOMPARE(sceneRect(QStringLiteral("cdatesHolder")), date);
    }

    void percentageWithSign()
    {
        openMainScreen();
        if (QTest::currentTestFailed())
            return;
        auto* c = qobject_cast<MainScreen*>(m_view->shell.screen())->controls();
        // Brings up the busy display, to which the percentage belongs; the text is set only
        // afterwards.
        showBusy(*c);
        c->txt_mc3->setText(QStringLiteral("42"));
        QTRY_VERIFY(visible(QStringLiteral("txt_mc3")));
        // The number's own text must stay bare, as the sign is a separate item beside it.
        QCOMPARE(
            item(QStringLiteral("txt_mc3"))->property("text").toString(), QStringLiteral("42"));
        auto* sign = item(QStringLiteral("txt_mc3_sign"));
        QVERIFY(sign && sign->isVisible());
        QCOMPARE(sign->property("text").toString(), QStringLiteral("%"));
        // The sign follows the number on its line.
        QTRY_COMPARE(sceneRect(QStringLiteral("txt_mc3_sign")).left(),
            sceneRect(QStringLiteral("txt_mc3")).right());
        QCOMPARE(sceneRect(QStringLiteral("txt_mc3_sign")).center().y(),
            sceneRect(QStringLiteral("txt_mc3")).center().y());
    }

    void popupButtonsDoNotHighlight()
    {
        // Empty fields bring up the popup without any request being sent.
        showLoginPopup({}, {});
        if (QTest::currentTestFailed())
            return;
        auto* ok = item(QStringLiteral("btn_loginOK"));
        QTest::mouseMove(m_window, centreOf(QStringLiteral("btn_loginOK")));
        // Long enough for a highlight that grows the button to have begun; a check straight after
        // the move could pass too early.
        QTest::qWait(200);
        QCOMPARE(ok->scale(), 1.0);
        // It still shows the pointing hand: nothing over the page takes the cursor.
        QTRY_COMPARE(m_window->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!qobject_cast<LoginScreen*>(m_view->shell.screen())->btn_loginOK->highlighted());
    }

    void accountLabelsDarkGrey()
    {
        openMainScreen();
        if (QTest::currentTestFailed())
            return;
        auto* c = qobject_cast<MainScreen*>(m_view->shell.screen())->controls();
        QTRY_VERIFY(!c->usernameHolder->text().isEmpty());
        click(QStringLiteral("topmenuSettings"));
        // The labels are checked once the page has faded in fully.
        QTRY_COMPARE(item(QStringLiteral("usernameHolder"))->opacity(), 1.0);
        for (const auto* name : { "usernameHolder", "versionHolder" })
            QCOMPARE(item(QString::fromLatin1(name))->property("color").value<QColor>(),
                QColor(QStringLiteral("darkgrey")));
    }

    void popupsOverTheForms()
    {
        // The longest message, on both forms.
        showLoginPopup(QStringLiteral("ann@example.com"), QStringLiteral("secret"));
        if (QTest::currentTestFailed())
            return;
        checkPopupGeometry(QStringLiteral("msg_loginUnreachable"), QStringLiteral("statusBg_login"),
            QStringLiteral("email_txt2"), QStringLiteral("btn_loginOK"),
            QStringLiteral("btn_loginLogin"));
        if (QTest::currentTestFailed())
            return;

        // The popup has to be closed before the form behind it can be used; then Back leads to the
        // home screen, where the sign-up form is opened.
        click(QStringLiteral("btn_loginOK"));
        click(QStringLiteral("btn_loginBack"));
        QTRY_VERIFY(visible(QStringLiteral("btn_homeSignup")));
        goTo(QStringLiteral("btn_homeSignup"), QStringLiteral("email_txt"));
        if (QTest::currentTestFailed())
            return;
        // The empty answer that showLoginPopup() set on the server still holds, so signing up ends
        // in the unreachable message as well.
        auto* signup = qobject_cast<SignupScreen*>(m_view->shell.screen());
        signup->email_txt->setText(QStringLiteral("ann@example.com"));
        signup->username_txt->setText(QStringLiteral("ann"));
        signup->passwd_txt->setText(QStringLiteral("secret"));
        click(QStringLiteral("btn_signupSignup"));
        QTRY_VERIFY(visible(QStringLiteral("msg_signupUnreachable")));
        checkPopupGeometry(QStringLiteral("msg_signupUnreachable"),
            QStringLiteral("statusBg_signup"), QStringLiteral("email_txt"),
            QStringLiteral("btn_signupOK"), QStringLiteral("btn_signupSignup"));
        if (QTest::currentTestFailed())
            return;
    }

    // Takes the object names of one form's parts, so that both forms go through the same checks.
    // The popup's panel is found by adding _panel to the background's name.
    void checkPopupGeometry(const QString& message, const QString& background, const QString& email,
        const QString& ok, const QString& action)
    {
        auto* text = item(message);
        QVERIFY(text && text->isVisible());
        QCOMPARE(text->property("lineCount").toInt(), 1);
        // The message must not run out of its own item on either side.
        QVERIFY(text->property("paintedWidth").toReal() <= text->width());
        const QRectF panel = sceneRect(background + QStringLiteral("_panel"));
        // The item may be wider than its text, so the empty margins are taken off first, the text
        // being taken as centred. An item 400 wide with 300 painted loses 50 at each side, and
        // only the middle 300 has to lie inside the panel.
        QVERIFY(panel.contains(sceneRect(message).adjusted(
            (text->width() - text->property("paintedWidth").toReal()) / 2, 0,
            -(text->width() - text->property("paintedWidth").toReal()) / 2, 0)));
        QVERIFY(panel.contains(sceneRect(ok)));
        // The panel's edges never cut through the e-mail field: it covers it or clears it.
        const QRectF field = sceneRect(email);
        QVERIFY2(panel.contains(field) || !panel.intersects(field),
            qPrintable(QStringLiteral("%1 cuts %2").arg(background, email)));
        // With OK clear of the button below, a tap too many on OK cannot land on the form's action
        // once the popup is gone.
        QVERIFY2(!sceneRect(ok).intersects(sceneRect(action)),
            qPrintable(QStringLiteral("%1 lies over %2").arg(ok, action)));
    }

    // --- Steps a user takes ---

    void goTo(const QString& homeButton, const QString& shownThen)
    {
        // Waiting first matters: click() on an item that is not there would go to the window's
        // corner instead.
        QTRY_VERIFY(visible(homeButton));
        click(homeButton);
        QTRY_VERIFY(visible(shownThen));
    }

    // Log in with these fields against a service that gives an empty answer (or, with
    // empty fields, no request at all): the form's message popup comes up.
    void showLoginPopup(const QString& email, const QString& password)
    {
        // The script is set before the form is opened, so it is in place for whatever the click on
        // Log in sends.
        m_view->server.setScript([](const LoopbackServer::Request&) {
            return LoopbackServer::Reply { 200, "" };
        });
        goTo(QStringLiteral("btn_homeLogin"), QStringLiteral("email_txt2"));
        if (QTest::currentTestFailed())
            return;
        auto* login = qobject_cast<LoginScreen*>(m_view->shell.screen());
        login->email_txt2->setText(email);
        login->passwd_txt2->setText(password);
        click(QStringLiteral("btn_loginLogin"));
        QTRY_VERIFY(visible(QStringLiteral("btn_loginOK")));
        // With an empty e-mail another message shows, so only a filled form is held to the
        // unreachable one.
        QTRY_VERIFY(email.isEmpty() || visible(QStringLiteral("msg_loginUnreachable")));
    }

    // The picker page with a local clip as the newest, its surface on show; null (and the
    // test failed) when the page did not come up.
    MainScreen* pickerPageWithALocalClip()
    {
        openMainScreen();
        if (QTest::currentTestFailed())
            return nullptr;
        auto* main = qobject_cast<MainScreen*>(m_view->shell.screen());
        main->state()._videoIDNewest = QStringLiteral("file:///clip.mp4");
        click(QStringLiteral("topmenuView"));
        // QTRY_VERIFY cannot be used here: it returns without a value, and this method has to
        // return a pointer. The failure is recorded by hand and null tells the caller to stop.
        if (!QTest::qWaitFor([this] { return visible(QStringLiteral("videoPreview")); }, 5000)) {
            QTest::qFail("the clip's surface did not show", __FILE__, __LINE__);
            return nullptr;
        }
        return main;
    }

    void openMainScreen()
    {
        // Set before the screen changes, so that requests made by the MainScreen as it opens
        // already get this answer.
        m_view->server.setScript([](const LoopbackServer::Request&) {
            return LoopbackServer::Reply { 200, "resultMsg=ACCT_INVALID" };
        });
        // Goes straight to the screen through the shell, without a log-in.
        m_view->shell.goTo(ScreenId::Main);
        QTRY_VERIFY(item(QStringLiteral("MainScreen")));
        QTRY_VERIFY(visible(QStringLiteral("topmenuView")));
    }

    // A cloud list whose entries have no thumbnail, except r0 when asked.
    void serveCloudList(const QString& ids, bool thumbnails = true)
    {
        const auto count = ids.split(';').size();
        // Makes one value per id, numbered from 0: with three ids, m%1 becomes m0;m1;m2. The lists
        // in the answer run in parallel, so each must have as many entries as there are ids.
        const auto repeat = [&](const QString& item) {
            QStringList items;
            for (int i = 0; i < count; ++i)
                items << item.arg(i);
            return items.join(';');
        };
        const QByteArray list = encodeForm({ { "resultMsg", "REQUEST_VALID" }, { "videoids", ids },
            { "movieids", repeat(QStringLiteral("m%1")) },
            { "cdates", repeat(QStringLiteral("Mar %1, 2025 3:05 AM")) },
            { "vcount", repeat(QStringLiteral("%1")) },
            { "thumbsize", repeat(QStringLiteral("160x106")) },
            { "orients", repeat(QStringLiteral("landscape")) } });
        // Replacing the pointer deletes the directory of an earlier call together with its
        // pictures.
        m_media = std::make_unique<QTemporaryDir>();
        if (thumbnails) {
            QImage picture(160, 106, QImage::Format_RGB32);
            picture.fill(QColor(30, 110, 170));
            // save() does not create missing directories.
            QDir().mkpath(m_media->filePath(QStringLiteral("thumbs")));
            // PNG data under a .jpg name: PNG loses nothing, so the exact colour (30, 110, 170)
            // that thumbnailCoversTheLastPicture() looks for survives. Whatever loads it has to go
            // by the content and not by the suffix.
            QVERIFY(picture.save(m_media->filePath(QStringLiteral("thumbs/r0.jpg")), "PNG"));
        }
        m_view->serveCloud(list, "adslist=&adsurllist=", m_media->path());
    }

    void openCloudList(const QString& ids, bool thumbnails)
    {
        openMainScreen();
        if (QTest::currentTestFailed())
            return;
        // Comes after openMainScreen(), which sets an answer of its own on the server, and before
        // the click that asks for the list.
        serveCloudList(ids, thumbnails);
        if (QTest::currentTestFailed())
            return;
        click(QStringLiteral("topmenuView"));
        QTRY_VERIFY(visible(QStringLiteral("btnSharecloud")));
        click(QStringLiteral("btnSharecloud"));
        auto* c = qobject_cast<MainScreen*>(m_view->shell.screen())->controls();
        // The page's buttons can show before the list has arrived. A wired delete button and an
        // existing count label mean that an entry is loaded and can be acted on.
        QTRY_VERIFY(c->btnDelete->wired() && c->vcountHolder());
        QTRY_VERIFY(visible(QStringLiteral("vcountHolder")));
    }

    // --- What the user sees ---

    // The window's picture once the pointer has left every control and nothing moves.
    QImage settledPicture()
    {
        // The far corner, (478, 798) in a 480 × 800 window, so that no control is drawn hovered.
        QTest::mouseMove(m_window, QPoint(m_window->width() - 2, m_window->height() - 2));
        QImage previous = m_window->grabWindow();
        QDeadlineTimer deadline(5000);
        for (;;) {
            QTest::qWait(50);
            QImage current = m_window->grabWindow();
            // Two equal pictures taken 50 ms apart count as settled. If something is still moving
            // after 5 s, the latest picture is returned all the same and the caller's comparison
            // decides.
            if (current == previous || deadline.hasExpired())
                return current;
            previous = std::move(current);
        }
    }

    // Null when no item has the name; hidden items are found as well, so use visible() to ask
    // whether one shows.
    [[nodiscard]] QQuickItem* item(const QString& name) const
    {
        return findIn(m_window->contentItem(), name);
    }

    // isVisible() is also false when a parent is hidden. It ignores opacity and anything lying on
    // top, so a covered or fully transparent item still counts as visible.
    [[nodiscard]] bool visible(const QString& name) const
    {
        auto* found = item(name);
        return found && found->isVisible();
    }

    // Searches depth first, a parent before its children. When two items share a name the first
    // one met wins.
    static QQuickItem* findIn(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name)
            return item;
        for (auto* child : item->childItems())
            if (auto* found = findIn(child, name))
                return found;
        return nullptr;
    }

    // The item's rectangle in window coordinates, with any scaling or moving by its parents
    // included. A missing item gives an empty rectangle at (0, 0), so wait for the item before
    // relying on the result.
    [[nodiscard]] QRectF sceneRect(const QString& name) const
    {
        auto* found = item(name);
        return found ? found->mapRectToScene(QRectF(0, 0, found->width(), found->height()))
                     : QRectF();
    }

    [[nodiscard]] QPoint centreOf(const QString& name) const
    {
        return sceneRect(name).center().toPoint();
    }

    // Fills in the window. The leading :: is needed because this method hides the free function of
    // the same name.
    void doubleClickAcross(QPoint at, const std::function<bool()>& between)
    {
        ::doubleClickAcross(m_window, at, between);
    }

    // The event goes to the window at the item's centre, not to the item, so whatever lies on top
    // there receives it. That is what lets the tests check that a popup blocks the form.
    void click(const QString& name)
    {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(name));
    }

    // The item drawn on top at a point of the window: the last shown child (by stacking
    // order) that contains it, followed down the tree.
    [[nodiscard]] QQuickItem* topmostAt(QPoint at) const
    {
        QQuickItem* item = m_window->contentItem();
        for (;;) {
            auto children = item->childItems();
            // Children of equal z are drawn in their order in the list, so the sort has to be
            // stable to keep it.
            std::stable_sort(children.begin(), children.end(),
                [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
            QQuickItem* top = nullptr;
            // Goes from the last drawn to the first and stops at the first child that qualifies.
            for (auto it = children.crbegin(); it != children.crend() && !top; ++it) {
                auto* child = *it;
                // Passed over are children that are hidden or fully transparent, and the item
                // named tapGuard, so the walk goes on to what lies beneath them.
                if (!child->isVisible() || child->opacity() == 0.0
                    || child->objectName() == u"tapGuard")
                    continue;
                // The left and top edges belong to the item, the right and bottom ones do not: a
                // child 360 wide holds x from 0 up to but not including 360. A child that sticks
                // out of its parent is not found there, as the parent must contain the point
                // first.
                const QPointF local = child->mapFromScene(at);
                if (local.x() >= 0 && local.y() >= 0 && local.x() < child->width()
                    && local.y() < child->height())
                    top = child;
            }
            // No child holds the point, so this item is the answer. At worst that is the window's
            // content item, never null.
            if (!top)
                return item;
            item = top;
        }
    }

    // An item counts as being within itself, so the surface is recognised as well as anything it
    // contains. A null item gives false.
    static bool isWithin(QQuickItem* item, QQuickItem* ancestor)
    {
        for (; item; item = item->parentItem())
            if (item == ancestor)
                return true;
        return false;
    }

    // Owns the window under test and the fakes around it; made in init() and dropped in cleanup()
    // for every row.
    std::unique_ptr<ViewWindow> m_view;
    // Borrowed from m_view and set again by each init(), so it is of use only while that view
    // exists.
    QQuickWindow* m_window = nullptr;
    // Holds the pictures served as cloud media, and must live as long as the view may still ask
    // for them. It stays null in tests that serve no list.
    std::unique_ptr<QTemporaryDir> m_media;
};

// The class is declared in a .cpp file, so its generated moc code has to be included after it at
// the end.
QTEST_MAIN(TestUserView)
#include "tst_userview.moc"
