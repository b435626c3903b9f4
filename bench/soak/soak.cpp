// A long stretch of ordinary use through the real window, with a screen-reader client
// reading the tree the whole time: sign up, record and send three clips, then loop over
// the Videos tab, the cloud list (Next twice), a stream played for a while and stopped,
// the Record tab, the Prefs tab and back. Every ten loops it prints the process's resident
// memory, threads and open files; at the end, the growth per 100 loops after a warm-up.
//
//   soak LOOPS [WARMUP] [STREAM_MS]    (run under Xvfb and an accessibility session)
//
// It fails (status 3) when a step does not finish in time; the figures are for reading.

#include "app/desktopapp.h"
#include "app/mainscreen.h"
#include "platform/heaps.h"
#include "serviceprocess.h"
#include "support/fakeplatform.h"
#include "support/shownitem.h"
#include "support/sqlfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

struct Sample
{
    int loop;
    double rssMiB;
    double heapMiB; // in use: blocks handed out by the C library, mapped ones included
    double freeMiB; // held by the heaps but free: pieces not yet given back
    int threads;
    int files;
};

Sample sample(int loop)
{
    const auto heaps = mallinfo2();
    constexpr double MiB = 1024.0 * 1024.0;
    Sample s { loop, 0, double(heaps.uordblks + heaps.hblkhd) / MiB, double(heaps.fordblks) / MiB,
        0, 0 };
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const auto& line : status.readAll().split('\n')) {
            const auto fields = line.simplified().split(' ');
            if (fields.size() < 2)
                continue;
            if (fields[0] == "VmRSS:")
                s.rssMiB = fields[1].toDouble() / 1024.0;
            else if (fields[0] == "Threads:")
                s.threads = fields[1].toInt();
        }
    }
    s.files = int(QDir(QStringLiteral("/proc/self/fd"))
                      .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                      .size());
    return s;
}

// Least-squares slope of one figure over loops, in MiB per 100 loops.
double growthPer100(const std::vector<Sample>& samples, double Sample::*figure)
{
    const auto n = double(samples.size());
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& s : samples) {
        sx += s.loop;
        sy += s.*figure;
        sxx += double(s.loop) * s.loop;
        sxy += s.loop * s.*figure;
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : 100.0 * (n * sxy - sx * sy) / d;
}

// Where resident memory lies, by what mapped it: anonymous memory (the heaps, thread stacks,
// the GL driver's buffers) and the code and data of the libraries, grouped by who brought
// them in. The heaps' own figures stand beside it: what is in use and what is free in them.
void printResidentBreakdown()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    const std::vector<std::pair<const char*, std::vector<const char*>>> groups {
        { "graphics driver (Mesa, LLVM)",
            { "/dri/", "libLLVM", "libgallium", "libGL", "libEGL", "libglapi", "libgbm",
                "libdrm" } },
        { "Qt", { "libQt6" } },
        { "media backend (GStreamer, FFmpeg)", { "gstreamer", "libgst", "libav", "libsw" } },
    };
    std::vector<double> kib(groups.size() + 2, 0);
    const std::size_t anonymous = groups.size(), otherFiles = anonymous + 1;
    std::size_t current = anonymous;
    // Line by line into one buffer: the file runs to megabytes, and what this reads must not
    // move the heap it measures.
    char line[4096];
    while (smaps.readLine(line, sizeof line) > 0) {
        if (std::strncmp(line, "Rss:", 4) == 0) {
            kib[current] += std::strtod(line + 4, nullptr);
            continue;
        }
        // A mapping's first line: its address range, permissions, offset, device, inode and
        // path, which alone of these holds a slash.
        unsigned long long from = 0, to = 0;
        if (std::sscanf(line, "%llx-%llx ", &from, &to) != 2)
            continue;
        const char* path = std::strchr(line, '/');
        current = path ? otherFiles : anonymous;
        for (std::size_t g = 0; g < groups.size() && path; ++g)
            for (const char* part : groups[g].second)
                if (std::strstr(path, part))
                    current = g;
    }
    const auto heaps = mallinfo2();
    constexpr double MiB = 1024.0 * 1024.0;
    std::printf("soak: resident memory now, MiB:\n");
    std::printf("  %-40s %8.1f (heaps: in use %.1f, free %.1f)\n",
        "anonymous (heaps, stacks, driver buffers)", kib[anonymous] / 1024,
        double(heaps.uordblks + heaps.hblkhd) / MiB, double(heaps.fordblks) / MiB);
    for (std::size_t g = 0; g < groups.size(); ++g)
        std::printf("  %-40s %8.1f\n", groups[g].first, kib[g] / 1024);
    std::printf("  %-40s %8.1f\n", "other libraries and files", kib[otherFiles] / 1024);
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "soak: %s\n", what);
    std::fflush(stdout);
    std::_Exit(3);
}

class Soak
{
public:
    Soak(TempFolders& folders, const pelumo::ServiceProcess& service)
        : m_serviceDb(QString::fromStdString((service.dataDir() / "pelumo.db").string()))
        , m_app(folders, m_events,
              Addresses { QString::fromStdString(service.serviceUrl()), QStringLiteral("127.0.0.1"),
                  service.mediaPort(), QString::fromStdString(service.serviceUrl()), 30000,
                  QStringLiteral("http://127.0.0.1:%1").arg(service.mediaPort()) })
    {
        m_app.start();
        m_window = m_app.window();
        if (!m_window || !QTest::qWaitForWindowExposed(m_window))
            fail("the window did not come up");
    }

    void signUp()
    {
        waitFor("btn_homeSignup");
        click("btn_homeSignup");
        type("email_txt", QStringLiteral("soak@example.com"));
        type("username_txt", QStringLiteral("Soak"));
        type("passwd_txt", QStringLiteral("soak-pass-1"));
        click("btn_signupSignup");
        waitFor("MainScreen", 20000);
    }

    void recordAndSend()
    {
        click("topmenuRecord");
        click("btnMainRecord2");
        click("btn_recorderRecord");
        until([&] { return m_app.cameraApp().property("seconds").toInt() >= 8; }, 30000,
            "the recorder did not run");
        click("btn_recorderStop");
        waitFor("btnSendTo999", 30000);
        const int before = storedClips();
        click("btnSendTo999");
        until([&] { return storedClips() > before; }, 60000, "the upload did not end");
    }

    // Waits until the service has made the clips the app streams.
    void waitForCloud(int clips)
    {
        until([&] { return storedClips(" WHERE state = 'ready'") >= clips; }, 120000,
            "the service did not make every clip");
        until(
            [&] {
                toPickerPage();
                click("btnSharecloud");
                return QTest::qWaitFor(
                    [&] { return main()->state().cloudVideoList.size() >= clips; }, 5000);
            },
            120000, "the cloud list never held every clip");
        toPickerPage();
    }

    // Where every loop ends: the picker page with no entry shown. By way of the Prefs tab,
    // as after a send the Videos tab of the picker page takes no taps.
    void toPickerPage()
    {
        click("topmenuSettings");
        waitFor("btn_mainLogout", 20000);
        click("topmenuView");
        waitFor("btnSharecloud", 20000);
    }

    void loop(int streamMs)
    {
        click("topmenuView");
        click("btnSharecloud");
        until(
            [&] {
                const auto& s = main()->state();
                return shown("btnPreview") && s.currentThumb == 0
                    && s.movieName == s.cloudVideoList.movieIDArray.value(0);
            },
            20000, "the cloud list did not come");
        for (int i = 0; i < 2; ++i) {
            const auto before = main()->state().movieName;
            click("buttonNext");
            until([&] { return main()->state().movieName != before && shown("btnPreview"); }, 20000,
                "Next did not move");
        }
        click("btnPreview");
        waitFor("btnStop", 20000);
        QTest::qWait(streamMs);
        click("btnStop");
        waitFor("btnPreview", 20000);
        click("topmenuRecord");
        waitFor("btnMainRecord2", 20000);
        click("topmenuSettings");
        waitFor("btn_mainLogout", 20000);
        click("topmenuView");
        waitFor("btnSharecloud", 20000);
    }

private:
    int storedClips(const char* where = "") const
    {
        const auto rows = sqlRows(
            m_serviceDb, QStringLiteral("SELECT count(*) FROM clips") + QLatin1String(where));
        return rows && !rows->isEmpty() ? rows->first().value(0).toInt() : 0;
    }

    MainScreen* main()
    {
        auto* screen = qobject_cast<MainScreen*>(m_app.shell().screen());
        if (!screen)
            fail("the MainScreen is gone");
        return screen;
    }

    [[nodiscard]] QQuickItem* item(const char* name) const
    {
        return shownItem(m_window->contentItem(), QString::fromLatin1(name));
    }

    [[nodiscard]] bool shown(const char* name) const { return item(name) != nullptr; }

    void waitFor(const char* name, int ms = 10000)
    {
        if (!QTest::qWaitFor([&] { return shown(name); }, ms)) {
            std::fprintf(stderr, "soak: %s never showed\n", name);
            m_window->grabWindow().save(QDir::temp().filePath(QStringLiteral("soak-failed.png")));
            fail("a step did not finish");
        }
    }

    template <typename Done> void until(Done done, int ms, const char* what)
    {
        if (!QTest::qWaitFor(done, ms)) {
            m_window->grabWindow().save(QDir::temp().filePath(QStringLiteral("soak-failed.png")));
            fail(what);
        }
    }

    void click(const char* name)
    {
        waitFor(name);
        auto* target = item(name);
        const auto centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        // Far apart in time from the last click, so no two make a double click.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint(), 600);
    }

    void type(const char* name, const QString& text)
    {
        click(name);
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    const QString m_serviceDb;
    FakeAppEvents m_events;
    DesktopApp m_app;
    QQuickWindow* m_window = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    shareHeapsAcrossThreads();
    QGuiApplication application(argc, argv);
    const auto args = application.arguments();
    const int loops = args.value(1, QStringLiteral("300")).toInt();
    const int warmup = args.value(2, QStringLiteral("30")).toInt();
    const int streamMs = args.value(3, QStringLiteral("2000")).toInt();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // The screen-reader client, reading the whole tree over and over.
    QProcess reader;
    if (qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS")
        || qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        reader.setProgram(QStringLiteral("/usr/bin/python3"));
        reader.setArguments({ QStringLiteral(PELUMO_A11Y_WATCH),
            QString::number(QCoreApplication::applicationPid()), QStringLiteral("soak-pass-1") });
        reader.setStandardOutputFile(QProcess::nullDevice());
        reader.start();
        if (!reader.waitForStarted())
            fail("the accessibility client did not start");
    }

    pelumo::ServiceProcess service;
    TempFolders folders;
    {
        Soak soak(folders, service);
        soak.signUp();
        for (int i = 0; i < 3; ++i)
            soak.recordAndSend();
        soak.waitForCloud(3);
        std::printf("soak: %d loops, warm-up %d, stream %d ms%s\n", loops, warmup, streamMs,
            reader.state() == QProcess::Running ? ", accessibility client reading" : "");
        std::printf("%6s %10s %8s %6s %10s %10s\n", "loop", "rss_MiB", "threads", "files",
            "heap_MiB", "free_MiB");
        std::vector<Sample> after;
        const auto print = [](const Sample& s) {
            std::printf("%6d %10.1f %8d %6d %10.1f %10.1f\n", s.loop, s.rssMiB, s.threads, s.files,
                s.heapMiB, s.freeMiB);
        };
        // The most threads seen up to the end of the warm-up: a single sample may catch the
        // moment the media backend's idle threads have gone, a dozen fewer than usual.
        int warmupThreads = 0;
        // Every loop is sampled for the slope, where a single sample lies anywhere in a band
        // of some MiB; every tenth is printed.
        const auto take = [&](int loop) {
            const auto s = sample(loop);
            if (loop % 10 == 0 || loop == loops)
                print(s);
            if (loop <= warmup)
                warmupThreads = std::max(warmupThreads, s.threads);
            if (loop > 0 && loop >= warmup)
                after.push_back(s);
            if (loop == warmup)
                printResidentBreakdown();
        };
        take(0);
        for (int i = 1; i <= loops; ++i) {
            soak.loop(streamMs);
            take(i);
        }
        if (after.empty())
            fail("no samples after the warm-up: give more loops than the warm-up");
        const double growth = growthPer100(after, &Sample::rssMiB);
        std::printf("soak: %d loops without a crash\n", loops);
        std::printf(
            "soak: resident memory growth after loop %d: %.2f MiB per 100 loops\n", warmup, growth);
        // Beside it, what lives in the heaps: growth here is data kept, not pieces left free.
        std::printf("soak: heap in use growth after loop %d: %.2f MiB per 100 loops\n", warmup,
            growthPer100(after, &Sample::heapMiB));
        std::printf("goal soak-growth: ratio %.2f (goal <= 2 MiB per 100 loops) %s\n", growth,
            growth <= 2.0 ? "met" : "missed");
        // A stream whose teardown never ends keeps its pipeline's threads (a score of them).
        int moreThreads = 0;
        for (const auto& s : after)
            moreThreads = std::max(moreThreads, s.threads - warmupThreads);
        std::printf("goal soak-threads: ratio %d (goal <= 8 more threads than up to loop %d) %s\n",
            moreThreads, warmup, moreThreads <= 8 ? "met" : "missed");
        printResidentBreakdown();
    }
    if (reader.state() == QProcess::Running) {
        reader.closeWriteChannel();
        if (!reader.waitForFinished(30000)) {
            reader.kill();
            reader.waitForFinished();
        }
    }
    return 0;
}
