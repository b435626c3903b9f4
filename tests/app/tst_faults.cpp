// Every request the app makes, against every way the network or the service can fail it:
// the app core talks to the real stand-in service through a proxy that breaks one kind of
// request at a time. In each cell the app must not crash, must not leave a busy state up,
// must keep its stored account and records whole, and must go on answering taps.

#include "account/loginscreen.h"
#include "account/signupscreen.h"
#include "app/homescreen.h"
#include "app/mainscreen.h"
#include "controls/grouphelpers.h"
#include "controls/videoid.h"
#include "platform/imageloader.h"
#include "sending/sendflow.h"
#include "serviceprocess.h"
#include "support/appfixture.h"
#include "support/faultproxy.h"
#include "support/fixtureclip.h"

#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QVideoSink>
#include <memory>

namespace {

using Fault = FaultProxy::Fault;

// Every value needs a pattern in pathOf() and a row in cell_data(); without the row its requests
// are never tested.
enum class Kind {
    AccountCheck,
    Login,
    Signup,
    CloudList,
    Thumbnail,
    Clip,
    Delete,
    Adverts,
    Banner,
    Notices,
    Upload
};

// Shorter than any wait below, so a stalled answer always runs into it.
constexpr int TimeoutMs = 1500;
// Ten times the request timeout, so a flow may run into several timeouts in a row and still settle
// in time.
constexpr int SettleMs = 15000;
// More than the loopback sockets hold between the proxy and the app; the receiving side
// grows its buffer as the app reads.
constexpr qint64 SocketSlackBytes = 16LL * 1024 * 1024;
// The account is created with this password and the log-in cells type it again, so the two must
// match.
const QString Password = QStringLiteral("secret-pw");

// The most the app takes of one answer of the kind.
qint64 replyCap(Kind kind)
{
    // Pictures and upload replies have limits of their own; the other kinds share the general
    // limit. Clips land there too, but cell() does not use the value for them.
    switch (kind) {
    case Kind::Thumbnail:
    case Kind::Banner:
        return ImageLoader::DefaultMaxBytes;
    case Kind::Upload:
        return SendFlow::MaxUploadReplyBytes;
    default:
        return ServiceClient::MaxAnswerBytes;
    }
}

// The patterns must keep related requests apart. The advert list ends at /adverts/ while a banner
// has a file name after it, and [^/]+ keeps the clip pattern from reaching into the thumbs folder.
QRegularExpression pathOf(Kind kind)
{
    switch (kind) {
    case Kind::AccountCheck:
        return QRegularExpression(QStringLiteral("^/chk2/$"));
    case Kind::Login:
        return QRegularExpression(QStringLiteral("^/login/$"));
    case Kind::Signup:
        return QRegularExpression(QStringLiteral("^/signup2/$"));
    case Kind::CloudList:
        return QRegularExpression(QStringLiteral("^/getvids/$"));
    case Kind::Thumbnail:
        return QRegularExpression(QStringLiteral("^/videobank/videogreetings/thumbs/[^/]+\\.jpg$"));
    case Kind::Clip:
        return QRegularExpression(QStringLiteral("^/videobank/videogreetings/[^/]+\\.777\\.flv$"));
    case Kind::Delete:
        return QRegularExpression(QStringLiteral("^/deletevids/$"));
    case Kind::Adverts:
        return QRegularExpression(QStringLiteral("^/adverts/$"));
    case Kind::Banner:
        return QRegularExpression(QStringLiteral("^/adverts/[^/]+\\.png$"));
    case Kind::Notices:
        return QRegularExpression(QStringLiteral("^/process/"));
    case Kind::Upload:
        return QRegularExpression(
            QStringLiteral("^/videobank/videogreetings/uservideos/uploader\\.php$"));
    }
    // An empty pattern matches every path; with all values handled above, no listed kind gets
    // here.
    return {};
}

struct Fetched
{
    // Stays 0 when no HTTP answer came, since the missing attribute converts to 0.
    int status = 0;
    QByteArray body;
};

// One request to the service, waited for; only for setting the account up.
Fetched fetch(QNetworkAccessManager& network, const QUrl& url, QHttpMultiPart* parts = nullptr,
    const QByteArray& form = {})
{
    QNetworkRequest request(url);
    QNetworkReply* reply = nullptr;
    // Multipart data goes first, then a form, and with neither it is a GET. The test is for a null
    // form, so one that is empty but not null would still be posted.
    if (parts) {
        reply = network.post(request, parts);
        // The parts must last as long as the upload reads them. Owned by the reply, they go when
        // it goes.
        parts->setParent(reply);
    } else if (!form.isNull()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
            QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = network.post(request, form);
    } else {
        reply = network.get(request);
    }
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The result of the wait is not looked at: after 60 seconds the caller gets whatever status
    // and body there are, and has to check them.
    finished.wait(60000);
    Fetched result { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
        reply->readAll() };
    reply->deleteLater();
    return result;
}

QHttpPart formPart(const QByteArray& name, const QByteArray& value)
{
    QHttpPart part;
    // The name is put between the quotes as it is, so it must be a plain field name.
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + '"');
    part.setBody(value);
    return part;
}

// Serves both as the condition the cells wait for and as their final check. A new busy display has
// to be added here, or a cell could neither wait for it nor notice it left up.
bool busyShown(const MainControls& c)
{
    return c.uploadProgressBack->shown() || c.preloader3->shown()
        || c.statusmsg_connectingtocloud->shown() || c.statusmsg_savingtocloud->shown();
}

bool shownAndWired(const Control* control, const QString& handler)
{
    return control->shown() && control->handlerName() == handler;
}

// The app core of one cell, its addresses pointing at the two proxies.
struct Core
{
    explicit Core(Addresses addresses)
        : app(std::move(addresses))
    { }

    // Sets the pointers to the screen and its controls, which the other members rely on. On false
    // the caller must stop, since the controls may still be null.
    bool startMain(const Rows& account, bool withStreamSurface)
    {
        main = app.startOnMain(account, SettleMs);
        if (!main || !app.senderLoaded(account))
            return false;
        c = main->controls();
        // Only the clip cells play video, and they need a sink for the frames as there is no
        // visible output.
        if (withStreamSurface)
            c->videoPreview2->setVideoSink(&streamSink);
        return true;
    }

    // The picker page, the cloud button, and the first entry with its buttons.
    bool openCloud()
    {
        c->topmenuView->tap();
        c->btnSharecloud->tap();
        // Waiting for the wired Delete button as well as for the index and the movie name means
        // the caller can act on the entry at once.
        return QTest::qWaitFor(
            [&] {
                return !busyShown(*c) && main->state().currentThumb == 0
                    && !main->state().movieName.isEmpty()
                    && shownAndWired(c->btnDelete, QStringLiteral("onBtnDeleteClick"));
            },
            SettleMs);
    }

    int myVideos()
    {
        app.settingsOnDisk(); // lets every earlier write land
        const auto rows
            = sqlRows(app.store.filePath(), QStringLiteral("SELECT COUNT(*) FROM myvideos"));
        // A query that fails gives -1, which can never pass for the 0 or 1 records the cells
        // expect.
        return rows && !rows->isEmpty() ? rows->first().value(0).toInt() : -1;
    }

    AppFixture app;
    QVideoSink streamSink;
    // Both pointers are borrowed from the app and stay null until startMain(). The form cells
    // never call it and must not use them.
    MainScreen* main = nullptr;
    MainControls* c = nullptr;
};

} // namespace

// The two types are test data columns and so have to travel through QVariant.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(FaultProxy::Fault)

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cell_data();
    void cell();

private:
    [[nodiscard]] Addresses addresses() const;
    [[nodiscard]] Rows account() const;
    void arm(Kind kind, Fault fault);
    [[nodiscard]] int faulted() const;
    [[nodiscard]] int openFaults() const;
    [[nodiscard]] qint64 hugeBytesSent() const;

    void onForm(Kind kind, Fault fault);
    void onMainScreen(Kind kind, Fault fault);

    // Declared before the service, so the folder with its log file is removed only after the
    // service is gone.
    QTemporaryDir m_logs;
    std::unique_ptr<pelumo::ServiceProcess> m_service;
    std::unique_ptr<FaultProxy> m_serviceProxy;
    std::unique_ptr<FaultProxy> m_mediaProxy;
    // The account made in initTestCase(); the cells share it and only read it.
    QString m_uid;
    QString m_email;
    // Numbers the sign-up cells so that each one uses an address of its own.
    int m_signups = 0;
};

void TestFaults::initTestCase()
{
    pelumo::ServiceProcess::Options options;
    options.logFile = (m_logs.path() + QStringLiteral("/service.log")).toStdString();
    m_service = std::make_unique<pelumo::ServiceProcess>(options);
    // Each proxy stands before one port of the service, so there is one for the form requests and
    // one for the media.
    m_serviceProxy = std::make_unique<FaultProxy>(quint16(m_service->servicePort()));
    m_mediaProxy = std::make_unique<FaultProxy>(quint16(m_service->mediaPort()));
    // A port of 0 means that a proxy is not listening, and no cell could work.
    QVERIFY(m_serviceProxy->port() && m_mediaProxy->port());
    // These addresses belong to the service itself. The account and its clips are set up past the
    // proxies.
    const QString serviceUrl = QString::fromStdString(m_service->serviceUrl());
    const QString mediaUrl = QString::fromStdString(m_service->mediaUrl());

    // One account with two clips the service has finished with.
    QNetworkAccessManager network;
    m_email = QStringLiteral("faults@example.com");
    const auto signup = fetch(network, QUrl(serviceUrl + QStringLiteral("/signup2/")), nullptr,
        encodeForm({ { "username", "ann" }, { "email", m_email }, { "passwd", Password } }));
    const auto created = FormAnswer::decode(signup.body);
    QVERIFY2(created && created->text(QStringLiteral("resultMsg")) == u"ACCT_CREATED",
        signup.body.constData());
    m_uid = created->text(QStringLiteral("uid"));

    QTemporaryDir clips;
    const auto clipPath = QDir(clips.path()).filePath(QStringLiteral("take.mp4"));
    QVERIFY(makeFixtureClip(clipPath));
    // Two clips are the least that let the Next button lead somewhere, which the advert and banner
    // cells depend on.
    for (int i = 0; i < 2; ++i) {
        auto* parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        parts->append(formPart("vid", makeVideoId().toUtf8()));
        parts->append(formPart("uid", m_uid.toUtf8()));
        parts->append(formPart("sendNotice", "0"));
        parts->append(formPart("sndr", "ann"));
        // setBodyDevice() does not take the file over. As a child of the parts it stays open for
        // the upload and is freed along with them and the reply.
        auto* file = new QFile(clipPath, parts);
        QVERIFY(file->open(QIODevice::ReadOnly));
        QHttpPart filePart;
        filePart.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("video/mp4"));
        filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
            QByteArrayLiteral("form-data; name=\"uploadfile\"; filename=\"take.mp4\""));
        filePart.setBodyDevice(file);
        parts->append(filePart);
        const auto uploaded = fetch(network,
            QUrl(mediaUrl + QStringLiteral("/videobank/videogreetings/uservideos/uploader.php")),
            parts);
        QCOMPARE(uploaded.status, 200);
    }
    // An accepted upload is not yet a finished clip. This asks again until the list holds two
    // records and the thumbnail and the clip file of each answer 200.
    const auto ready = [&] {
        const auto listed = FormAnswer::decode(fetch(network,
            QUrl(serviceUrl + QStringLiteral("/getvids/")), nullptr,
            encodeForm({ { "uid", m_uid } })).body);
        if (!listed)
            return false;
        const auto records = listed->text(QStringLiteral("videoids")).split(u';');
        const auto movies = listed->text(QStringLiteral("movieids")).split(u';');
        // Splitting an empty text still gives one empty item, so comparing with 2 also covers a
        // list that has nothing in it yet.
        if (records.size() != 2)
            return false;
        for (int i = 0; i < 2; ++i) {
            const auto base = mediaUrl + QStringLiteral("/videobank/videogreetings/");
            if (fetch(network, QUrl(base + QStringLiteral("thumbs/") + records[i] + ".jpg")).status
                    != 200
                || fetch(network, QUrl(base + movies[i] + QStringLiteral(".777.flv"))).status
                    != 200)
                return false;
        }
        return true;
    };
    QVERIFY2(QTest::qWaitFor(ready, 60000), "the service did not finish the two clips");
}

void TestFaults::cleanupTestCase()
{
    // The proxies go first, as they forward to the service.
    m_serviceProxy.reset();
    m_mediaProxy.reset();
    m_service.reset();
}

Addresses TestFaults::addresses() const
{
    // The app is given the proxies' addresses, never the service's own, so each request to these
    // addresses passes a place where it can be broken.
    return { m_serviceProxy->baseUrl(), QStringLiteral("127.0.0.1"), m_mediaProxy->port(),
        m_serviceProxy->baseUrl(), TimeoutMs,
        QStringLiteral("http://127.0.0.1:%1").arg(m_mediaProxy->port()) };
}

Rows TestFaults::account() const
{
    // The order of the rows matters: onMainScreen() compares them with the first rows of the
    // stored settings. The viewer page names the service directly, since the tests only store it.
    return { { "uid", m_uid }, { "username", "ann" }, { "rectime", "60" },
        { "viewerpage", QString::fromStdString(m_service->serviceUrl()) + "/s/" } };
}

void TestFaults::arm(Kind kind, Fault fault)
{
    // The rule goes to both proxies, so callers need not know which of them sees the path; the
    // other just never matches it.
    m_serviceProxy->setRule(pathOf(kind), fault);
    m_mediaProxy->setRule(pathOf(kind), fault);
}

int TestFaults::faulted() const
{
    // Whichever proxy took the requests, the cells want one number, as they do for the two sums
    // below.
    return m_serviceProxy->faulted() + m_mediaProxy->faulted();
}

int TestFaults::openFaults() const
{
    // Cells need this next to faulted(): one says that a request was hit, the other that none of
    // those is still going on.
    return m_serviceProxy->openFaults() + m_mediaProxy->openFaults();
}

qint64 TestFaults::hugeBytesSent() const
{
    return m_serviceProxy->hugeBytesSent() + m_mediaProxy->hugeBytesSent();
}

void TestFaults::cell_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Fault>("fault");
    // Eleven kinds times seven faults make 77 cells, each with a row name such as "log-in, stall".
    const std::pair<Kind, const char*> kinds[] = { { Kind::AccountCheck, "account check" },
        { Kind::Login, "log-in" }, { Kind::Signup, "sign-up" }, { Kind::CloudList, "cloud list" },
        { Kind::Thumbnail, "thumbnail" }, { Kind::Clip, "clip" }, { Kind::Delete, "delete" },
        { Kind::Adverts, "adverts" }, { Kind::Banner, "banner" }, { Kind::Notices, "notices" },
        { Kind::Upload, "upload" } };
    const std::pair<Fault, const char*> faults[] = { { Fault::Refused, "refused" },
        { Fault::ResetInBody, "reset in body" }, { Fault::Http500, "HTTP 500 page" },
        { Fault::NotForm, "not name/value pairs" }, { Fault::Stall, "stall" },
        { Fault::HugeBody, "100 MB body" }, { Fault::HugeUnsized, "100 MB body, no length" } };
    for (const auto& [kind, kindName] : kinds) {
        for (const auto& [fault, faultName] : faults)
            QTest::addRow("%s, %s", kindName, faultName) << kind << fault;
    }
}

void TestFaults::cell()
{
    QFETCH(Kind, kind);
    QFETCH(Fault, fault);
    // The proxies and the service live through all the cells while the app is new in each.
    // Resetting before the app starts keeps the last cell's rule and counts out of this one.
    m_serviceProxy->reset();
    m_mediaProxy->reset();
    // Every cell breaks a request on purpose; the app says so, and nothing else.
    allowAppWarnings(QRegularExpression(
        QStringLiteral("failed: |answer is not name/value pairs|^cloud list answer without")));
    // Log-in and sign-up need an app without an account; every other kind needs one that is
    // already logged in.
    if (kind == Kind::Login || kind == Kind::Signup)
        onForm(kind, fault);
    else
        onMainScreen(kind, fault);
    // A failed check inside a helper only leaves that helper, so the cell has to stop here by
    // itself.
    if (QTest::currentTestFailed())
        return;
    // The byte count below says something only for the two faults that send an oversized body.
    if (fault != Fault::HugeBody && fault != Fault::HugeUnsized)
        return;
    // The player streams the clip as it likes; every other reply is cut off at its cap.
    // Up to a cap each waits in the reply and in the network thread, and the sockets
    // between hold the rest of what the host could send.
    const qint64 bound = kind == Kind::Clip ? FaultProxy::HugeBodyBytes - 1
                                            : faulted() * (2 * replyCap(kind) + SocketSlackBytes);
    // The limit grows with the number of broken requests: two of them may take four caps plus 32
    // MiB. For a clip the limit is one byte less than a full body, over all its requests together.
    QVERIFY2(hugeBytesSent() <= bound,
        qPrintable(QStringLiteral("%1 bytes of the huge body were sent to %2 requests")
                       .arg(hugeBytesSent())
                       .arg(faulted())));
}

void TestFaults::onForm(Kind kind, Fault fault)
{
    Core core(addresses());
    // Nothing is stored yet, so the app comes up on the home screen and not on the MainScreen.
    core.app.shell.start();
    QTRY_VERIFY(
        core.app.screen<HomeScreen>() && core.app.screen<HomeScreen>()->btn_homeLogin->shown());
    auto* home = core.app.screen<HomeScreen>();
    const bool login = kind == Kind::Login;
    (login ? home->btn_homeLogin : home->btn_homeSignup)->tap();

    // The two forms name their controls differently. Collecting them under common names lets the
    // steps after the tap be written once for both.
    Control* action = nullptr;
    Control* spinner = nullptr;
    Control* message = nullptr;
    Control* ok = nullptr;
    Control* cover = nullptr;
    Control* back = nullptr;
    if (login) {
        QTRY_VERIFY(core.app.screen<LoginScreen>());
        auto* screen = core.app.screen<LoginScreen>();
        // These are the real account's details, so without the fault the log-in would have no
        // reason to be turned down.
        screen->email_txt2->setText(m_email);
        screen->passwd_txt2->setText(Password);
        action = screen->btn_loginLogin;
        spinner = screen->preloader1;
        message = screen->msg_loginUnreachable;
        ok = screen->btn_loginOK;
        cover = screen->statusBg_login;
        back = screen->btn_loginBack;
    } else {
        QTRY_VERIFY(core.app.screen<SignupScreen>());
        auto* screen = core.app.screen<SignupScreen>();
        // An earlier cell's request may have reached the service before its answer was broken, so
        // an address used once could already be taken.
        screen->email_txt->setText(QStringLiteral("new%1@example.com").arg(++m_signups));
        screen->username_txt->setText(QStringLiteral("bea"));
        screen->passwd_txt->setText(Password);
        action = screen->btn_signupSignup;
        spinner = screen->preloader2;
        message = screen->msg_signupUnreachable;
        ok = screen->btn_signupOK;
        cover = screen->statusBg_signup;
        back = screen->btn_SignupBack;
    }

    // Armed only now, with the form filled in, so that the next request is the one to break.
    arm(kind, fault);
    action->tap();
    // No events run between the tap and this check, so the spinner must go up in the tap itself.
    QVERIFY(spinner->shown());
    // The popup says the service cannot be reached, and OK closes it.
    QTRY_VERIFY_WITH_TIMEOUT(message->shown() && ok->shown() && ok->enabled(), SettleMs);
    // Shows that the popup came from the broken request and not from some other failure.
    QVERIFY(faulted() > 0);
    QVERIFY(!spinner->shown());
    ok->tap();
    QVERIFY(!cover->shown() && !message->shown());
    // The form has to be usable again, or the user could not make a second attempt.
    QVERIFY(action->enabled());
    // The popup may be up before the broken connection has ended, so this waits for that before
    // the stored data is read.
    QTRY_COMPARE_WITH_TIMEOUT(openFaults(), 0, SettleMs);

    // Nothing of an account was stored.
    QCOMPARE(core.app.settingsOnDisk(), Rows {});
    // The empty settings are compared first, and no clip may have been recorded either.
    QCOMPARE(core.myVideos(), 0);

    back->tap();
    // The screen is looked up again, because the one found at the start may be gone by now.
    QTRY_VERIFY(core.app.screen<HomeScreen>());
}

void TestFaults::onMainScreen(Kind kind, Fault fault)
{
    Core core(addresses());
    const auto stored = account();
    // The account check is made during start-up, so its rule must be set before the app starts.
    // The other kinds start undisturbed and arm their rule later.
    if (kind == Kind::AccountCheck) {
        arm(kind, fault);
        // Start-up goes on to the MainScreen without the service.
        QVERIFY(core.startMain(stored, false));
    } else {
        QVERIFY(core.startMain(stored, kind == Kind::Clip));
    }
    auto* c = core.c;
    auto& s = core.main->state();

    // True once at least one request was broken and none of them is still open; a stalled one
    // therefore counts only after the app has given it up.
    const auto faultDone = [&] { return faulted() > 0 && openFaults() == 0; };
    // Stays 0 except where an upload counts as done in spite of its odd answer.
    int uploadsRecorded = 0;
    switch (kind) {
    case Kind::AccountCheck:
        QTRY_VERIFY_WITH_TIMEOUT(faultDone(), SettleMs);
        break;
    case Kind::CloudList:
        arm(kind, fault);
        c->topmenuView->tap();
        c->btnSharecloud->tap();
        // Either the offline popup, whose OK gives the menu back, or the bare page.
        QTRY_VERIFY_WITH_TIMEOUT(faultDone() && !busyShown(*c), SettleMs);
        // Which of the two comes depends on the fault. After the popup, the cover must go as well,
        // or it would still lie over the menu.
        if (c->statusmsg_offline->shown()) {
            QVERIFY(shownAndWired(c->btn_ok_offline2, QStringLiteral("onButtonClickOKOffline2")));
            c->btn_ok_offline2->tap();
            QVERIFY(!c->statusmsg_offline->shown() && !c->statusBg_main->shown());
        }
        break;
    case Kind::Thumbnail:
        // The first thumbnail is fetched while the page opens, so the rule comes before
        // openCloud(), which must still succeed.
        arm(kind, fault);
        // The entry comes without its picture.
        QVERIFY(core.openCloud());
        QTRY_VERIFY_WITH_TIMEOUT(faultDone(), SettleMs);
        QVERIFY(!c->previewBack->hasImage());
        break;
    case Kind::Clip: {
        QVERIFY(core.openCloud());
        // Set after the page has opened, so that the entry is on show and only its playback is
        // broken.
        arm(kind, fault);
        c->btnPreview->tap();
        // The player gives up and tries again, or keeps waiting; Stop ends either.
        QTRY_VERIFY_WITH_TIMEOUT(
            faulted() > 0 && (!busyShown(*c) || faulted() > 1 || fault == Fault::Stall), SettleMs);
        // While the app is still waiting for the clip, the user must have a way out.
        if (busyShown(*c))
            QVERIFY(shownAndWired(c->btnStop, QStringLiteral("onStop3Click22")));
        // Stop is tapped only if it is still there, since the player may have given up by itself.
        if (c->btnStop->shown())
            c->btnStop->tap();
        QTRY_VERIFY_WITH_TIMEOUT(
            shownAndWired(c->btnDelete, QStringLiteral("onBtnDeleteClick")), SettleMs);
        // Play must be wired for streaming again, so the entry can be tried once more.
        QVERIFY(shownAndWired(c->btnPreview, QStringLiteral("onPreviewClickStreaming")));
        break;
    }
    case Kind::Delete: {
        QVERIFY(core.openCloud());
        arm(kind, fault);
        c->btnDelete->tap();
        // The box opens within the tap on Delete, so Yes can be tapped straight away.
        c->btn_areyousure_yes->tap();
        // The entry on show again, or the next one if the answer counted as done.
        QTRY_VERIFY_WITH_TIMEOUT(faultDone() && !busyShown(*c)
                && shownAndWired(c->btnDelete, QStringLiteral("onBtnDeleteClick")),
            SettleMs);
        // Whatever became of the request, the box must be gone and its Yes unable to send a second
        // delete.
        QVERIFY(!c->statusmsg_areyousure->shown() && !c->btn_areyousure_yes->wired());
        break;
    }
    case Kind::Adverts:
    case Kind::Banner:
        QVERIFY(core.openCloud());
        arm(kind, fault);
        QVERIFY(shownAndWired(c->buttonNext, QStringLiteral("onClickNextButton")));
        // Moving to the second entry makes the app ask for adverts. In the banner cells that
        // answer arrives whole and only its picture is broken.
        c->buttonNext->tap();
        QTRY_VERIFY_WITH_TIMEOUT(faultDone() && s.currentThumb == 1
                && shownAndWired(c->btnDelete, QStringLiteral("onBtnDeleteClick")),
            SettleMs);
        // In both cases the entry is shown in full, just without an advert.
        QVERIFY(!c->advertHolder());
        break;
    case Kind::Notices: {
        QVERIFY(core.openCloud());
        arm(kind, fault);
        // Both values are 0 or 1 and also decide which of the paired checkboxes is on show. With
        // sendNotice at 0 the tap goes to checkboxNotify0, and 1 - 0 = 1 is expected next.
        const int notice = s.sendNotice;
        const int makePublic = s.makePublicVal;
        (notice ? c->checkboxNotify1 : c->checkboxNotify0)->tap();
        (makePublic ? c->checkboxPublic1 : c->checkboxPublic0)->tap();
        // Checked before any answer can arrive: the switches follow the tap and do not wait for
        // the service.
        QCOMPARE(s.sendNotice, 1 - notice);
        QCOMPARE(s.makePublicVal, 1 - makePublic);
        // Two switches were tapped, so two requests must have been broken, which faultDone() would
        // not ask for.
        QTRY_VERIFY_WITH_TIMEOUT(faulted() >= 2 && openFaults() == 0, SettleMs);
        // The switch still flips back.
        (s.sendNotice ? c->checkboxNotify1 : c->checkboxNotify0)->tap();
        QCOMPARE(s.sendNotice, notice);
        break;
    }
    case Kind::Upload: {
        const auto path = QDir(core.app.folders.documents()).filePath(QStringLiteral("take.mp4"));
        QVERIFY(makeFixtureClip(path));
        // The clip is put in place as the newest one by hand, which spares the cell a recording.
        s._videoIDNewestPath = path;
        s._videoIDNewest = QUrl::fromLocalFile(path).toString();
        // Brings up the buttons of the preview page, among them the send button tapped below.
        buttonsOnPreviewPage(*c);
        arm(kind, fault);
        c->btnSendTo999->tap();
        QTRY_VERIFY_WITH_TIMEOUT(faultDone() && !busyShown(*c), SettleMs);
        // The first press shares nothing under any of the faults.
        QVERIFY(core.app.shareSheet.shared.isEmpty());
        // The second press tells the outcomes apart: it shares a link if the clip counts as
        // uploaded, and uploads again if not.
        c->btnSendTo999->tap();
        if (fault == Fault::NotForm) {
            // The upload host's 200 counts, whatever its text: the clip is recorded as sent
            // and the next press shares its link.
            QTRY_COMPARE(core.app.shareSheet.shared.size(), 1);
            uploadsRecorded = 1;
            break;
        }
        // The failed upload does not block the next press: it uploads again.
        QTRY_VERIFY_WITH_TIMEOUT(faulted() > 1 && openFaults() == 0 && !busyShown(*c), SettleMs);
        break;
    }
    case Kind::Login:
    // cell() hands these two to onForm(), so getting here means the split there was changed.
    case Kind::Signup:
        QFAIL("not a MainScreen request");
    }

    QVERIFY(!busyShown(*c));
    // The stored account is whole and no record claims an upload.
    // The account check may append what the service says of the account; nothing else.
    const auto rows = core.app.settingsOnDisk();
    // The account has four rows, and the first four on disk must equal them in order and value.
    QCOMPARE(rows.mid(0, stored.size()), stored);
    // Later rows may repeat a key: a "rectime" from the service comes after the stored one and
    // does not replace it on disk.
    for (const auto& [key, value] : rows.mid(stored.size()))
        QVERIFY2(key == u"rectime" || key == u"viewerpage", qPrintable(key));
    // One record is expected only for the upload whose 200 counted; a failed one must leave none.
    QCOMPARE(core.myVideos(), uploadsRecorded);

    // The top menu still runs its page entries.
    c->topmenuRecord->tap();
    // The page flag is 0 on the record page and 1 on the picker page, so going there and back
    // shows that both menu entries still work.
    QCOMPARE(s.onPickerPage, 0);
    QVERIFY(c->initRecordSwitch00->shown());
    c->topmenuView->tap();
    QCOMPARE(s.onPickerPage, 1);
    QVERIFY(c->initPickerSwitch00->shown() && c->btnSharecloud->shown());
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
