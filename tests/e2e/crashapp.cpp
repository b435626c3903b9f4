// A stand-in for the app that tst_crash kills: the real core on a store folder named on
// the command line, doing one action against the service address it is given.
//
//   crashapp <folder> <service url> <media port> login|signup|upload [clip]
//
// It reports on stdout, one line each: "started" once the action's request is on its way,
// "progress <percent>" while a clip uploads, "point <label>" when a trigger in the store
// calls crash_point() (the store's worker then waits there for ever, so a kill lands
// inside that statement's transaction), and "settled" once the action's writes have
// landed.

#include "account/loginscreen.h"
#include "account/signupscreen.h"
#include "app/mainscreen.h"
#include "controls/grouphelpers.h"
#include "store/store.h"
#include "support/fakeplatform.h"
#include "support/testcore.h"

#include <QDir>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace {

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void crashPoint(sqlite3_context*, int, sqlite3_value** argv)
{
    say(QByteArray("point ") + reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    for (;;)
        ::pause();
}

int addCrashPoint(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_create_function(
        db, "crash_point", 1, SQLITE_UTF8, nullptr, crashPoint, nullptr, nullptr);
}

// The store in the folder given; documents beside it.
class GivenFolders : public Folders
{
public:
    explicit GivenFolders(const QString& root)
        : m_root(root)
    { }
    QString privateStorage() override { return ensureFolder(m_root.filePath("private")); }
    QString documents() override { return ensureFolder(m_root.filePath("documents")); }

private:
    QDir m_root;
};

// Made first, so the core can be built on it.
struct CrashAppGround
{
    explicit CrashAppGround(const QString& folder)
        : folders(folder)
    { }
    GivenFolders folders;
};

struct CrashApp : CrashAppGround, TestCore
{
    CrashApp(const QString& folder, const QString& serviceUrl, int mediaPort)
        : CrashAppGround(folder)
        , TestCore(folders,
              { serviceUrl, QStringLiteral("127.0.0.1"), mediaPort, serviceUrl, 5000,
                  QStringLiteral("http://127.0.0.1:%1").arg(mediaPort) })
    { }

    // Prints "settled" once every write issued so far has landed.
    void settle()
    {
        store.exec(
            QStringLiteral("SELECT 1"), {}, &shell, [](const StoreResult&) { say("settled"); });
    }

    // Runs `act` once `T` has been entered, and settles once the MainScreen is reached.
    template <typename T> void onScreen(std::function<void(T&)> act)
    {
        QObject::connect(&shell, &Shell::screenChanged, &shell, [this, act] {
            // The screen is entered right after it is announced.
            QTimer::singleShot(0, &shell, [this, act] {
                if (auto* screen = qobject_cast<T*>(shell.screen()))
                    act(*screen);
                else if (qobject_cast<MainScreen*>(shell.screen()))
                    settle();
            });
        });
    }

    void login()
    {
        onScreen<LoginScreen>([](LoginScreen& screen) {
            screen.email_txt2->setText(QStringLiteral("new@example.com"));
            screen.passwd_txt2->setText(QStringLiteral("secret"));
            screen.btn_loginLogin->tap();
            say("started");
        });
        store.openStore(&shell, [](const StoreResult&) {});
        shell.goTo(ScreenId::Login);
    }

    void signup()
    {
        onScreen<SignupScreen>([](SignupScreen& screen) {
            screen.email_txt->setText(QStringLiteral("new@example.com"));
            screen.username_txt->setText(QStringLiteral("newname"));
            screen.passwd_txt->setText(QStringLiteral("secret"));
            screen.btn_signupSignup->tap();
            say("started");
        });
        store.openStore(&shell, [](const StoreResult&) {});
        shell.goTo(ScreenId::Signup);
    }

    // The stored account starts up into the MainScreen; the clip is sent from there.
    void upload(const QString& clip)
    {
        QObject::connect(&shell, &Shell::screenChanged, &shell, [this, clip] {
            auto* screen = qobject_cast<MainScreen*>(shell.screen());
            if (!screen)
                return;
            auto* c = screen->controls();
            QObject::connect(c->txt_mc3, &Control::textChanged, &shell,
                [c] { say("progress " + c->txt_mc3->text().toUtf8()); });
            QObject::connect(c->debugBox1, &Control::textChanged, &shell, [this, c] {
                // The record is written right after this text is set.
                if (c->debugBox1->text() == u"upload complete")
                    QTimer::singleShot(0, &shell, [this] { settle(); });
            });
            // The account loads after entry; a press before it would send no uid.
            auto* poll = new QTimer(screen);
            QObject::connect(poll, &QTimer::timeout, screen, [this, screen, clip, poll] {
                if (shell.state()->thisSenderUID().isEmpty())
                    return;
                poll->stop();
                screen->state()._videoIDNewestPath = clip;
                screen->state()._videoIDNewest = QUrl::fromLocalFile(clip).toString();
                // As after a recording: the send button is live on the preview page.
                buttonsOnPreviewPage(*screen->controls());
                screen->controls()->btnSendTo999->tap();
                say("started");
            });
            poll->start(10);
        });
        shell.start();
    }
};

} // namespace

int main(int argc, char** argv)
{
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(addCrashPoint));
    QGuiApplication application(argc, argv);
    const auto args = application.arguments();
    if (args.size() < 5) {
        std::fputs("usage: crashapp <folder> <service url> <media port> login|signup|upload "
                   "[clip]\n",
            stderr);
        return 2;
    }
    CrashApp app(args[1], args[2], args[3].toInt());
    const auto& action = args[4];
    if (action == u"login")
        app.login();
    else if (action == u"signup")
        app.signup();
    else if (action == u"upload" && args.size() > 5)
        app.upload(args[5]);
    else
        return 2;
    return application.exec();
}
