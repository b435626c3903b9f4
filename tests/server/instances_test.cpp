// Two instances on one PostgreSQL database and one media folder, as two machines behind one
// address would run: any request may reach either, and either may finish the other's work.

#include "support.h"
#include "support/process.h"

#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace pelumo;
using namespace pelumo::test;

namespace {

// Runs server processes on one shared database and media folder, sends a request to one and checks
// the outcome on the other. The fixture makes the folder and database afresh for each test, and
// the tests start the processes they need from it. One test compares the two directly, one kills
// the first in the middle of a transcode, and one kills it behind nginx while clients keep
// sending. The nginx wrapper takes its upstream ports from running instances, so both must be
// started before it is built. A log is read only once its process has been stopped or killed.
class TwoInstances : public testing::Test
{
protected:
    // The database is created by its member initializer before this body runs. A throw here keeps
    // the test body from starting.
    TwoInstances()
    {
        // mkdtemp overwrites the six X's in place, so the string must be writable and holds the
        // real folder name afterwards.
        std::string pattern
            = (std::filesystem::temp_directory_path() / "pelumo-shared-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make the shared folder");
        m_media = pattern;
    }
    // Runs after the test body has returned, when the services held in its local variables are
    // already gone, so none of them loses its folder while in use.
    ~TwoInstances() override { std::filesystem::remove_all(m_media); }

    // One instance on the shared database and folder; its log goes to log(name).
    [[nodiscard]] std::unique_ptr<ServiceProcess> instance(
        const std::string& name, std::vector<std::string> args = {})
    {
        // The caller's arguments stay in front and the shared ones follow. The lease is kept short
        // because a dead instance's job can be taken over only once it ends, and the tests wait
        // for that.
        args.insert(args.end(), { "--database", m_database, "--job-lease", "4" });
        ServiceProcess::Options options = withArgs(args);
        // Set after withArgs has built the options, so that both instances get the same folder.
        options.dataDir = m_media;
        options.logFile = log(name);
        return std::make_unique<ServiceProcess>(options);
    }

    // The log lies beside the shared folder, not in it: for a folder pelumo-shared-Ab12Cd,
    // instance a writes pelumo-shared-Ab12Cd-a.log next to it.
    [[nodiscard]] std::filesystem::path log(const std::string& name) const
    {
        return m_media.parent_path() / (m_media.filename().string() + "-" + name + ".log");
    }

    // Removing the folder does not take the logs along, as they lie outside it. Removing a log
    // that was never written is no error, so a test may start just one instance.
    void TearDown() override
    {
        std::filesystem::remove(log("a"));
        std::filesystem::remove(log("b"));
    }

    // Counts matches that overlap too, since each search resumes one character after the last
    // match: "aa" is found twice in "aaa".
    static int count(const std::string& text, const std::string& part)
    {
        int found = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    }

    std::filesystem::path m_media;
    // gtest builds a new fixture for each test, so accounts, clips and jobs of one test are not
    // seen by another.
    std::string m_database = PgCluster::shared().createDatabase();
};

// Whether an ffmpeg process has that file open as its input.
bool ffmpegReads(const std::filesystem::path& file)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Process folders in /proc are named by number alone; entries such as "self" or "meminfo"
        // are passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The arguments in cmdline are each ended by a NUL. Including that NUL in the prefix makes
        // the first argument match "ffmpeg" exactly, not a longer name that starts the same. The
        // file is then looked for anywhere in the arguments.
        const std::string argv = readProcessFile(entry.path() / "cmdline");
        if (argv.starts_with(std::string("ffmpeg") + '\0')
            && argv.find(file.string()) != std::string::npos)
            return true;
    }
    return false;
}

// Two distinct loopback ports free at the time of asking: both are held until both are
// known, as a port let go can be handed out again at once.
std::array<int, 2> freePorts()
{
    std::array<int, 2> fds {};
    std::array<int, 2> ports {};
    for (std::size_t i = 0; i < fds.size(); ++i) {
        fds[i] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, which asks the kernel to pick a free one; getsockname then tells
        // which it was.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname reads this as the room available and writes back the length used, so it must
        // be set before the call.
        socklen_t length = sizeof address;
        ::bind(fds[i], reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fds[i], reinterpret_cast<sockaddr*>(&address), &length);
        ports[i] = ntohs(address.sin_port);
    }
    // From here on the ports are free for others as well, so a caller must be ready for its own
    // bind to fail.
    for (const int fd : fds)
        ::close(fd);
    return ports;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at each position and the
// loop would not end. Text without a match comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A private nginx in its own folder, in one process, running the example deployment with the
// two instances' ports and free loopback ports of its own put in. Stopped in its destructor,
// and by the kernel should this process die first.
class Nginx
{
public:
    // Returns only once nginx answers on both ports. When it throws, the destructor does not run,
    // but each failed attempt has already been stopped, so no process is left behind.
    Nginx(const std::filesystem::path& folder, const ServiceProcess& a, const ServiceProcess& b)
        : m_folder(folder)
    {
        std::filesystem::create_directories(m_folder);
        // A port found free may be taken by another program before nginx binds it; nginx
        // then ends at once, and starts again on other ports.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Each attempt picks new ports, because the old ones may be what made the last attempt
            // fail.
            const auto ports = freePorts();
            m_servicePort = ports[0];
            m_mediaPort = ports[1];
            start(a, b);
            if (accepting())
                return;
            // If accepting() already saw the process end, this does nothing; otherwise it ends a
            // process that is running but not answering.
            stop();
        }
        throw std::runtime_error("nginx did not start: " + readFile(m_folder / "error.log"));
    }
    ~Nginx() { stop(); }
    // A copy would hold the same process id, and both destructors would signal and wait for it.
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    [[nodiscard]] std::string serviceUrl() const
    {
        return "http://127.0.0.1:" + std::to_string(m_servicePort);
    }
    [[nodiscard]] std::string mediaUrl() const
    {
        return "http://127.0.0.1:" + std::to_string(m_mediaPort);
    }

private:
    void start(const ServiceProcess& a, const ServiceProcess& b)
    {
        // Read anew for each attempt, since the replacements below need the example's original
        // ports to be in the text.
        std::string site = readFile(PELUMO_NGINX_EXAMPLE);
        const auto port = [](int number) { return std::to_string(number); };
        site = replaced(site, "127.0.0.1:8080", "127.0.0.1:" + port(a.servicePort()));
        site = replaced(site, "127.0.0.1:8081", "127.0.0.1:" + port(a.mediaPort()));
        site = replaced(site, "127.0.0.1:9080", "127.0.0.1:" + port(b.servicePort()));
        site = replaced(site, "127.0.0.1:9081", "127.0.0.1:" + port(b.mediaPort()));
        // The semicolon keeps the match to the whole directive, so "listen 8080;" would not be
        // touched. The new address is bound to loopback, where the tests reach it.
        site = replaced(site, "listen 80;", "listen 127.0.0.1:" + port(m_servicePort) + ";");
        site = replaced(site, "listen 81;", "listen 127.0.0.1:" + port(m_mediaPort) + ";");
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // disk before nginx is started.
        std::ofstream(m_folder / "pelumo.conf") << site;
        const std::string at = m_folder.string() + "/";
        // With the daemon and the master process off, the forked process is nginx itself, so the
        // signal and the wait in stop() reach the one that holds the ports. The pid file, the logs
        // and the temporary folders go into the private folder, so no system path has to be
        // writable.
        std::ofstream(m_folder / "nginx.conf")
            << "daemon off;\nmaster_process off;\npid " << at << "nginx.pid;\nerror_log " << at
            << "error.log;\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n"
            << "  client_body_temp_path " << at << "body;\n  proxy_temp_path " << at
            << "proxy;\n  fastcgi_temp_path " << at << "fastcgi;\n  uwsgi_temp_path " << at
            << "uwsgi;\n  scgi_temp_path " << at << "scgi;\n  include " << at
            << "pelumo.conf;\n}\n";
        // The error log is also given on the command line, as nginx may need to report a fault
        // before it has read the configuration.
        const std::vector<std::string> args { "/usr/sbin/nginx", "-p", at, "-e", at + "error.log",
            "-c", at + "nginx.conf" };
        // Built before the fork: in a program that may have several threads, the child should make
        // nothing but plain system calls until it runs nginx.
        const std::vector<char*> argv = execArgv(args);
        const pid_t parent = ::getpid();
        // If the fork fails, the id is -1; accepting() then gives up after its first unanswered
        // request and the constructor tries again.
        m_pid = ::fork();
        if (m_pid == 0) {
            // The kernel's signal covers only a parent that dies after this call. A parent that
            // died between the fork and here shows as a changed parent id, and the child leaves at
            // once. It uses _exit so that the test program's exit handlers and buffered output are
            // not run a second time.
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
                ::_exit(126);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }

    // May be called repeatedly: the id is cleared at the end, so a second call returns at once.
    void stop()
    {
        // kill() takes 0 as the caller's own process group and -1 as every process it may signal,
        // so neither may get through.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // A signal can interrupt the wait, which is then resumed. Waiting to the end also collects
        // the child, so it does not linger as a zombie.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        m_pid = -1;
    }

    // Whether nginx itself, not another program on its ports, answers on both within a few
    // seconds.
    [[nodiscard]] bool accepting()
    {
        // One deadline covers both ports together, and it is looked at only after a request that
        // failed to show nginx.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (const int port : { m_servicePort, m_mediaPort }) {
            for (;;) {
                httplib::Client client("127.0.0.1", port);
                const auto answer = client.Get("/");
                // The status does not matter, so an error page counts as well; the Server header
                // alone tells nginx from a stranger on the port.
                if (answer && answer->get_header_value("Server").starts_with("nginx"))
                    break;
                int status = 0;
                // With WNOHANG the call returns 0 while the child still runs, so the loop goes on
                // without blocking.
                if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
                    m_pid = -1; // it ended: gone, and not to be signalled again
                if (m_pid <= 0 || std::chrono::steady_clock::now() > deadline)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return true;
    }

    std::filesystem::path m_folder;
    int m_servicePort = 0;
    int m_mediaPort = 0;
    // -1 while there is no child to signal or wait for.
    pid_t m_pid = -1;
};

} // namespace

TEST_F(TwoInstances, ShareAccountsClipsViewsTheThrottleAndDeletes)
{
    const auto a = instance("a");
    const auto b = instance("b");

    const std::string uid = signUp(*a, "ann@example.com", "Ann", "secret");
    // The account was made on a and is used on b, so the log-in depends on what the two share.
    const Answer login = postForm(
        b->serviceUrl(), "/login/", { { "email", "ann@example.com" }, { "passwd", "secret" } });
    EXPECT_EQ(login["resultMsg"], "LOGIN_VALID");
    EXPECT_EQ(login["uid"], uid);

    ASSERT_EQ(upload(*a, { "abc12345", uid, "0", "Ann", tinyClip() }).status, 200);
    // The clip was sent to a but is awaited on b; either of them may have done the transcode.
    ASSERT_TRUE(waitUntilServed(*b, "abc12345"));
    const auto listOn = [&](const ServiceProcess& service) {
        return postForm(service.serviceUrl(), "/getvids/", { { "uid", uid } });
    };
    const Answer listed = listOn(*b);
    EXPECT_EQ(listed["movieids"], "abc12345");
    EXPECT_EQ(listed["vcount"], "0");
    // Needed twice below: the thumbnail is named after it, and the delete request must carry it
    // beside the clip's own id.
    const std::string recid = listed["videoids"];
    EXPECT_EQ(get(b->mediaUrl(), "/videobank/videogreetings/abc12345.mp4").status, 200);
    EXPECT_EQ(get(b->mediaUrl(), "/videobank/videogreetings/thumbs/" + recid + ".jpg").status, 200);

    // Each instance's cached listing follows a view counted on the other.
    EXPECT_EQ(reportView(a->serviceUrl(), "abc12345", viewerId(1)), 204);
    // b had already answered this question with 0, so an answer kept from then would fail here.
    EXPECT_EQ(listOn(*b)["vcount"], "1");
    EXPECT_EQ(listOn(*a)["vcount"], "1");
    // One viewer a day, whichever instance it reaches.
    EXPECT_EQ(reportView(b->serviceUrl(), "abc12345", viewerId(1)), 204);
    EXPECT_EQ(listOn(*a)["vcount"], "1");
    EXPECT_EQ(reportView(b->serviceUrl(), "abc12345", viewerId(2)), 204);
    EXPECT_EQ(listOn(*a)["vcount"], "2");

    // A second account takes the failed log-ins, so that Ann's stays usable for the rest of the
    // test.
    signUp(*a, "bob@example.com", "Bob", "secret");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(postForm(a->serviceUrl(), "/login/",
                      { { "email", "bob@example.com" }, { "passwd", "wrong" } })["resultMsg"],
            "LOGIN_INVALID");
    }
    // The password is right this time, and b has seen no failure itself: the refusal can come only
    // from the five attempts counted on a.
    EXPECT_EQ(postForm(b->serviceUrl(), "/login/",
                  { { "email", "bob@example.com" }, { "passwd", "secret" } })["resultMsg"],
        "LOGIN_INVALID");
    b->stop();
    // A refused log-in and a wrong password give the same answer, so the log is what tells them
    // apart. b is started again afterwards because the delete goes to it.
    EXPECT_NE(readFile(log("b")).find("login refused unseen"), std::string::npos);
    b->restart();

    const Answer removed = postForm(b->serviceUrl(), "/deletevids/",
        { { "senderid", uid }, { "recid", recid }, { "videoid", "abc12345" } });
    EXPECT_EQ(removed["resultMsg"], "DELETE_VALID");
    // The delete went to b, and a must drop the clip from its listing, its media and its page. A
    // listing without clips answers "0".
    EXPECT_EQ(listOn(*a)["movieids"], "0");
    EXPECT_EQ(get(a->mediaUrl(), "/videobank/videogreetings/abc12345.777.flv").status, 404);
    EXPECT_EQ(get(a->serviceUrl(), "/s/?v=abc12345").body.find("abc12345.mp4"), std::string::npos);
}

TEST_F(TwoInstances, AnInstanceKilledMidTranscodeLeavesTheClipToTheOther)
{
    // a runs alone at first, so it is certain to be the one that takes the job.
    auto a = instance("a");
    const std::string uid = signUp(*a, "ann@example.com");
    // An original that is a pipe nobody writes: A's ffmpeg waits on it until A dies.
    const auto original = m_media / "originals" / "slow1234.upload";
    // Opening a pipe for reading blocks until somebody opens it for writing, which holds the
    // transcode for as long as the test needs. The folder is not made by this test, so the step
    // comes after the start of a.
    ASSERT_EQ(::mkfifo(original.c_str(), 0600), 0);
    queryPostgres(m_database,
        "INSERT INTO clips (recid, vid, uid, sender, created, state, plan, width, height,"
        " duration_ms, orient, thumbsize, send_notice) VALUES (91, 'slow1234', "
            + uid
            + ", 'Ann', 1700000000, 'pending', 'copy', 360, 240, 1000, 'landscape',"
              " '160x106', 0)");
    // Queued last, because a may take the job as soon as it is there, and by then both the clip's
    // row and its original must exist. The empty owner and zero lease mark it as taken by nobody.
    queryPostgres(m_database,
        "INSERT INTO jobs (vid, kind, attempts, lease_until, owner, queued)"
        " VALUES ('slow1234', 'playable', 0, 0, '', 0)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ffmpegReads(original) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asked once more because the loop also ends at the deadline.
    ASSERT_TRUE(ffmpegReads(original)) << "A never started the transcode";
    // Started only now, so that it cannot have taken the job before a did.
    const auto b = instance("b");
    // The real upload under the same name; A's ffmpeg still holds the pipe.
    std::filesystem::remove(original);
    std::filesystem::copy_file(tinyClip(), original);
    // Still the first attempt: b is running by now, but has not taken the job from a living owner.
    EXPECT_EQ(queryPostgres(m_database, "SELECT attempts FROM jobs WHERE vid = 'slow1234'"),
        std::vector<std::string> { "1" });

    // A killed process cannot hand its job back, so b has to wait for the lease to end.
    a->kill9();
    ASSERT_TRUE(waitUntilServed(*b, "slow1234"));
    EXPECT_EQ(queryPostgres(m_database, "SELECT state FROM clips WHERE vid = 'slow1234'"),
        std::vector<std::string> { "ready" });
    // Awaited before the jobs are looked at, since the job for this second format stays in the
    // table until it is done.
    ASSERT_TRUE(waitForMedia(*b, "/videobank/videogreetings/slow1234.webm"));
    EXPECT_TRUE(queryPostgres(m_database, "SELECT * FROM jobs").empty());
    b->stop();
    // The logs are counted together, so the sum of 1 rules out both a clip finished twice and one
    // finished by nobody.
    EXPECT_EQ(count(readFile(log("a")) + readFile(log("b")), "transcode slow1234 ready"), 1);
    EXPECT_FALSE(std::filesystem::exists(original));
}

TEST_F(TwoInstances, BehindNginxTheOtherAnswersOnceOneIsKilled)
{
    const std::vector<std::string> proxied { "--trusted-proxy", "127.0.0.1" };
    auto a = instance("a", proxied);
    const auto b = instance("b", proxied);
    // Declared after the instances, so it is stopped before they are.
    const Nginx nginx(m_media.parent_path() / (m_media.filename().string() + "-nginx"), *a, *b);
    const std::string site = nginx.serviceUrl();

    const Answer created = postForm(site, "/signup2/",
        { { "username", "Ann" }, { "email", "ann@example.com" }, { "passwd", "secret" } });
    ASSERT_EQ(created["resultMsg"], "ACCT_CREATED") << created.body;
    UploadParts parts;
    parts.uid = created["uid"];
    parts.vid = "prox1234";
    parts.file = tinyClip();
    const Fetched uploaded = upload(nginx.mediaUrl(), parts);
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;

    // Log-ins and sign-ups through the proxy without pause, before and after the kill, from
    // four clients: the killed instance's unsettled log-in places are each client's own.
    struct Outcome
    {
        // Taken before the request goes out, so that requests already under way at the kill are
        // not counted as sent after it.
        std::chrono::steady_clock::time_point sent;
        bool succeeded = false;
        std::string email; // of a sign-up told it succeeded
        std::string answer; // status and body, to say why one failed
    };
    // Guards the outcomes, which four threads add to while the test thread asks for their number.
    std::mutex mutex;
    std::vector<Outcome> outcomes;
    std::atomic<bool> stop = false;
    std::vector<std::jthread> traffic;
    for (int t = 0; t < 4; ++t) {
        // The thread's number is copied, as the loop variable changes while the thread runs.
        traffic.emplace_back([&, t] {
            const std::string source = "127.0.0." + std::to_string(2 + t);
            for (int i = 0; !stop; ++i) {
                Outcome outcome;
                outcome.sent = std::chrono::steady_clock::now();
                if (i % 2 == 0) {
                    const Answer login = postForm(site, "/login/",
                        { { "email", "ann@example.com" }, { "passwd", "secret" } }, source);
                    outcome.succeeded = login.status == 200 && login["resultMsg"] == "LOGIN_VALID";
                    outcome.answer = "login " + std::to_string(login.status) + " " + login.body;
                } else {
                    const std::string email
                        = "user" + std::to_string(t) + "-" + std::to_string(i) + "@example.com";
                    const Answer signup = postForm(site, "/signup2/",
                        { { "username", "U" }, { "email", email }, { "passwd", "secret" } },
                        source);
                    outcome.succeeded
                        = signup.status == 200 && signup["resultMsg"] == "ACCT_CREATED";
                    if (outcome.succeeded)
                        outcome.email = email;
                    outcome.answer = "signup " + std::to_string(signup.status) + " " + signup.body;
                }
                // Held only to store the result, never during a request, so the clients do not
                // slow each other down.
                const std::lock_guard lock(mutex);
                outcomes.push_back(outcome);
            }
        });
    }
    const auto answered = [&] {
        const std::lock_guard lock(mutex);
        return outcomes.size();
    };
    // Returns quietly at the deadline as well; too few answers then show in the checks on the
    // counts.
    const auto waitForAnswers = [&](std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (answered() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    // Makes sure the traffic is flowing before the kill.
    waitForAnswers(20);
    a->kill9();
    const auto killed = std::chrono::steady_clock::now();
    const std::size_t atKill = answered();
    // With 23 answers at the kill, this waits for 83 in all.
    waitForAnswers(atKill + 60);
    stop = true;
    // Joins the threads, each finishing the request it is in. After this the outcomes can be read
    // without the lock.
    traffic.clear();

    int after = 0;
    int failedAfter = 0;
    std::vector<std::string> accounts;
    for (const Outcome& outcome : outcomes) {
        if (outcome.sent > killed) {
            ++after;
            failedAfter += outcome.succeeded ? 0 : 1;
            if (!outcome.succeeded)
                std::cout << "failed after the kill: " << outcome.answer.substr(0, 200) << "\n";
        }
        if (!outcome.email.empty())
            accounts.push_back(outcome.email);
    }
    std::cout << outcomes.size() << " requests through nginx, " << after << " sent after the kill, "
              << failedAfter << " of them failed\n";
    // Without this, no failures among no requests would pass as a success.
    EXPECT_GE(after, 60);
    EXPECT_EQ(failedAfter, 0);
    // Every account the proxy reported made is there, whichever instance made it.
    for (const std::string& email : accounts) {
        // The first instance is dead by now, so these log-ins are answered by the survivor, also
        // for accounts the other one made.
        EXPECT_EQ(
            postForm(site, "/login/", { { "email", email }, { "passwd", "secret" } })["resultMsg"],
            "LOGIN_VALID")
            << email;
    }
    // So is the clip: the survivor takes over its transcode once the dead one's lease ends.
    EXPECT_TRUE(waitForMedia(nginx.mediaUrl(), "/videobank/videogreetings/prox1234.777.flv"));
    const Answer listed = postForm(site, "/getvids/", { { "uid", parts.uid } });
    EXPECT_EQ(listed["movieids"], "prox1234");
}
