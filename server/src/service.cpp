/*
 * Builds the service from its options and runs it. The constructor sets up the database, stores
 * and transcoder; listen() then binds both ports, builds the API objects with the resulting links,
 * registers the routes and resumes unfinished transcodes. start() must come after listen(), as
 * there are no routes before it, and serves each port on a thread of its own until stop(). The
 * wrappers here give the routes one shared rule: a DatabaseUnavailable becomes a 503 with a retry
 * hint.
 */
#include "service.h"

#include "front/forms.h"
#include "front/httpsettings.h"
#include "store/schema.h"
#include "support/log.h"

#include <chrono>
#include <optional>
#include <set>

namespace pelumo {
namespace {

// The folder is made first because the default SQLite file lies in it. The dereference needs an
// address that parseDatabaseAddress() accepts, which parseOptions() has checked; an Options filled
// in by other code must keep that rule.
DatabaseAddress databaseOf(const Options& options)
{
    std::filesystem::create_directories(options.data);
    if (options.database.empty())
        return { Engine::Sqlite, (options.data / "pelumo.db").string() };
    return *parseDatabaseAddress(options.database);
}

// A database that does not answer within its deadlines is a passing state: the client is
// told to try again in a moment rather than that the request failed.
void answerBusy(const std::string& path, const DatabaseUnavailable& error, http::Response& res)
{
    logLine(LogLevel::Warning, LogCategory::Store,
        "database unavailable on " + path + ": " + error.what());
    // Drops whatever the handler had put into the response before it failed, so this must come
    // before the header is set.
    res = {};
    res.set_header("Retry-After", "2");
    sendText(res, 503, "database busy, try again in a moment");
}

// Catches DatabaseUnavailable only; other exceptions pass on to the caller. The returned handler
// owns the one it wraps.
http::Handler busyWhenStalled(http::Handler handler)
{
    return [handler = std::move(handler)](const http::Request& req, http::Response& res) {
        try {
            handler(req, res);
        } catch (const DatabaseUnavailable& error) {
            answerBusy(req.path, error, res);
        }
    };
}

// The same for a streamed body, whose route meets the database before the body, while its
// parts arrive and once it is in.
class BusyWhenStalledReceiver : public http::BodyReceiver
{
public:
    BusyWhenStalledReceiver(std::unique_ptr<http::BodyReceiver> receiver, std::string path)
        : m_receiver(std::move(receiver))
        , m_path(std::move(path))
    { }

    bool receive(const char* data, std::size_t size) override
    {
        try {
            return m_receiver->receive(data, size);
        } catch (const DatabaseUnavailable& error) {
            // Checks of the parts run as they arrive; the rest of the body is not wanted.
            m_stalled = error;
            return false;
        }
    }

    void finish(bool complete, http::Response& res) override
    {
        // The wrapped receiver failed in receive(), so its own finish() is skipped and the kept
        // error gives the answer.
        if (m_stalled) {
            busyAndClose(*m_stalled, res);
            return;
        }
        try {
            m_receiver->finish(complete, res);
        } catch (const DatabaseUnavailable& error) {
            if (complete)
                answerBusy(m_path, error, res);
            else
                busyAndClose(error, res);
        }
    }

private:
    std::unique_ptr<http::BodyReceiver> m_receiver;
    std::string m_path;
    // A copy of the error caught in receive(), which has no response to write to; finish() turns
    // it into the answer.
    std::optional<DatabaseUnavailable> m_stalled;

    // The rest of the body may still be on its way; it is no next request.
    void busyAndClose(const DatabaseUnavailable& error, http::Response& res) const
    {
        answerBusy(m_path, error, res);
        res.set_header("Connection", "close");
    }
};

http::StreamingHandler busyWhenStalled(http::StreamingHandler handler)
{
    return [handler = std::move(handler)](const http::Request& req,
               http::Response& res) -> std::unique_ptr<http::BodyReceiver> {
        try {
            auto receiver = handler(req, res);
            if (!receiver)
                return nullptr;
            return std::make_unique<BusyWhenStalledReceiver>(std::move(receiver), req.path);
        } catch (const DatabaseUnavailable& error) {
            answerBusy(req.path, error, res);
            return nullptr;
        }
    };
}

// Before any store reads it.
Database& upToDate(Database& database)
{
    migrate(*database.acquire());
    return database;
}

std::string defaultUrl(const std::string& configured, const std::string& bind, int port)
{
    if (!configured.empty())
        return configured;
    const std::string host = bind == "0.0.0.0" ? "127.0.0.1" : bind;
    return "http://" + host + ":" + std::to_string(port);
}

} // namespace

// Members are constructed in the order the header declares them, and that order matters:
// m_database precedes its users, and upToDate() migrates the schema while m_accounts is built,
// before the other stores get the database. The count passed to the database covers all worker
// threads together, 16 + 16 + 2 = 34 by default.
Service::Service(const Options& options)
    : m_options(options)
    , m_database(databaseOf(options),
          static_cast<std::size_t>(
              options.serviceWorkers + options.mediaWorkers + options.transcodeWorkers))
    , m_accounts(upToDate(m_database))
    , m_clips(m_database)
    , m_throttle(m_database)
    , m_files(options.data)
    , m_jobs(m_database, std::chrono::seconds(options.jobLease))
    , m_transcoder(m_clips, m_files, m_jobs, options.transcodeWorkers,
          std::chrono::seconds(options.transcodeTimeout))
{
    const std::chrono::seconds requestTimeout(options.requestTimeout);
    configureServer(m_service, options.serviceWorkers, serviceMaxBody, requestTimeout);
    // Part headers and the small fields need a little room beside the file itself.
    configureServer(m_media, options.mediaWorkers, options.maxUpload + 64 * 1024, requestTimeout);
    m_service.setTrustedProxies(options.trustedProxies);
    m_media.setTrustedProxies(options.trustedProxies);
}

Service::~Service()
{
    // The server threads must be joined before the members their handlers use go away; a
    // std::thread destroyed while still joinable would also terminate the program.
    stop();
}

bool Service::listen()
{
    m_servicePort = m_service.bind(m_options.bind, m_options.servicePort);
    m_mediaPort = m_media.bind(m_options.bind, m_options.mediaPort);
    if (m_servicePort <= 0 || m_mediaPort <= 0) {
        logLine(LogLevel::Error, LogCategory::Service,
            "cannot listen on " + m_options.bind + " (ports "
                + std::to_string(m_options.servicePort) + ", " + std::to_string(m_options.mediaPort)
                + ")");
        return false;
    }
    // The links use the ports bind() returned, not the configured ones, so they are right when
    // port 0 asked for any free one. They must be set before routes(), which passes them to the
    // API objects.
    m_links.site = defaultUrl(m_options.publicUrl, m_options.bind, m_servicePort);
    m_links.media = defaultUrl(m_options.mediaUrl, m_options.bind, m_mediaPort);
    routes();
    recover();
    return true;
}

void Service::routes()
{
    // The handlers below hold references to the objects made here, so none of these pointers may
    // be replaced while the routes are in use.
    m_accountApi = std::make_unique<AccountApi>(
        m_accounts, m_throttle, m_links, m_options.rectime, m_options.serviceWorkers);
    m_libraryApi = std::make_unique<LibraryApi>(m_accounts, m_clips, m_files);
    m_uploadApi = std::make_unique<UploadApi>(
        m_accounts, m_clips, m_files, m_transcoder, m_options.maxUpload);
    m_mediaApi = std::make_unique<MediaApi>(m_clips, m_files);
    m_website = std::make_unique<Website>(m_clips, m_files, m_links);
    m_adverts = std::make_unique<Adverts>(m_links.site);

    using Req = http::Request;
    using Res = http::Response;
    auto& accounts = *m_accountApi;
    auto& library = *m_libraryApi;
    auto& media = *m_mediaApi;
    auto& site = *m_website;
    auto& adverts = *m_adverts;
    // These shorthands put the database guard around a route, so a new route should go through
    // them rather than call the server directly.
    const auto post = [this](const std::string& pattern, http::Handler handler) {
        m_service.Post(pattern, busyWhenStalled(std::move(handler)));
    };
    const auto get = [this](const std::string& pattern, http::Handler handler) {
        m_service.Get(pattern, busyWhenStalled(std::move(handler)));
    };
    const auto getMedia = [this](const std::string& pattern, http::Handler handler) {
        m_media.Get(pattern, busyWhenStalled(std::move(handler)));
    };

    // The two the app asks most often: answered from memory where that holds.
    const auto postQuick
        = [this](const std::string& pattern, http::QuickHandler quick, http::Handler handler) {
              // Only the full handler gets the guard; the quick one is passed on as it is, so a
              // DatabaseUnavailable thrown there would not become a 503 here.
              m_service.Post(pattern, std::move(quick), busyWhenStalled(std::move(handler)));
          };
    postQuick(
        "/chk2/", [&](const Req& q, Res& s) { return accounts.checkKnown(q, s); },
        [&](const Req& q, Res& s) { accounts.check(q, s); });
    post("/login/", [&](const Req& q, Res& s) { accounts.login(q, s); });
    post("/signup2/", [&](const Req& q, Res& s) { accounts.signup(q, s); });
    postQuick(
        "/getvids/", [&](const Req& q, Res& s) { return library.listKnown(q, s); },
        [&](const Req& q, Res& s) { library.list(q, s); });
    post("/deletevids/", [&](const Req& q, Res& s) { library.remove(q, s); });
    post(
        "/process/processSendConfirm.cfm", [&](const Req& q, Res& s) { library.sendNotice(q, s); });
    post("/process/processMakePublic.cfm", [&](const Req& q, Res& s) { library.makePublic(q, s); });
    post("/adverts/", [&](const Req& q, Res& s) { adverts.list(q, s); });
    get(R"(/adverts/([0-9]{1,9})\.png)", [&](const Req& q, Res& s) { adverts.banner(q, s); });
    get("/", [&](const Req& q, Res& s) { site.page(q, s); });
    get("/s/", [&](const Req& q, Res& s) { site.viewer(q, s); });
    get("/s/player.js", [&](const Req&, Res& s) { site.playerScript(s); });
    post("/s/view", [&](const Req& q, Res& s) { site.reportView(q, s); });
    get("/oembed", [&](const Req& q, Res& s) { site.oembed(q, s); });
    get("/favicon.svg", [&](const Req&, Res& s) { site.favicon(s); });
    get("/favicon.ico", [&](const Req&, Res& s) { site.favicon(s); });
    get("/robots.txt", [&](const Req&, Res& s) { site.robots(s); });

    auto& uploads = *m_uploadApi;
    // The explicit StreamingHandler type picks the overload that also guards the receiver while
    // the body arrives.
    m_media.PostStreamed("/videobank/videogreetings/uservideos/uploader.php",
        busyWhenStalled(
            http::StreamingHandler([&](const Req& q, Res& s) { return uploads.upload(q, s); })));
    getMedia(R"(/videobank/videogreetings/thumbs/([0-9]{1,10})\.jpg)",
        [&](const Req& q, Res& s) { media.thumbnail(q, s); });
    getMedia(R"(/videobank/videogreetings/previews/([0-9a-z]{8})\.jpg)",
        [&](const Req& q, Res& s) { media.preview(q, s); });
    getMedia(R"(/videobank/videogreetings/([0-9a-z]{8})\.777\.flv)",
        [&](const Req& q, Res& s) { media.flv(q, s); });
    getMedia(R"(/videobank/videogreetings/([0-9a-z]{8})\.mp4)",
        [&](const Req& q, Res& s) { media.mp4(q, s); });
    getMedia(R"(/videobank/videogreetings/([0-9a-z]{8})\.webm)",
        [&](const Req& q, Res& s) { media.webm(q, s); });
}

// Picks up work left unfinished, before start() lets requests in. The sweep comes before the jobs
// are resumed, so it does not run alongside a transcode resumed here.
void Service::recover()
{
    const auto all = m_clips.allVideos();
    const auto pending = m_clips.pendingVideos();
    m_files.sweep({ all.begin(), all.end() }, { pending.begin(), pending.end() },
        m_database.engine() != Engine::Sqlite);
    for (const auto& vid : pending) {
        // Without its original a clip cannot be transcoded again, so it is marked failed rather
        // than left pending for the next start.
        if (m_files.hasOriginal(vid)) {
            m_transcoder.resume(JobKind::Playable, vid);
        } else {
            logLine(LogLevel::Warning, LogCategory::Media,
                "clip " + vid + " lost its original; marked failed");
            m_clips.markFailed(vid);
        }
    }
    if (!pending.empty())
        logLine(LogLevel::Info, LogCategory::Media,
            "resuming " + std::to_string(pending.size()) + " unfinished transcodes");
    for (const auto& vid : m_clips.waitingForWebm())
        m_transcoder.resume(JobKind::Webm, vid);
}

void Service::start()
{
    m_serviceThread = std::thread([this] { m_service.run(); });
    m_mediaThread = std::thread([this] { m_media.run(); });
    // The sockets already queue connections; waiting here makes stop() certain to end the
    // accept loops, which it cannot do before they run.
    while (!m_service.is_running() || !m_media.is_running())
        std::this_thread::yield();
}

void Service::stop()
{
    // Both servers are told to stop before either is waited for, so they wind down together. The
    // joinable() checks let this run without a start() before it, and a second time from the
    // destructor.
    m_service.stop();
    m_media.stop();
    if (m_serviceThread.joinable())
        m_serviceThread.join();
    if (m_mediaThread.joinable())
        m_mediaThread.join();
}

} // namespace pelumo
