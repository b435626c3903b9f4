/*
 * Drives a running service from outside and checks what it left behind. Clips are encoded by
 * ffmpeg or written by hand into one temporary folder per process, then sent over HTTP; the
 * results are read back by polling the media address, by SQL on the service's own database and by
 * walking its data folder. Which database is asked follows from the launch flags, so onEngine and
 * databaseOf have to agree on them. Transport failures in the HTTP helpers come back as status 0,
 * while failed set-up steps such as sign-up or a bad query throw.
 */
#include "support.h"

#include "pgcluster.h"
#include "support/pairs.h"
#include "support/process.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sqlite3.h>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <thread>

// POSIX leaves this declaration to the program. Handing it to posix_spawnp gives the child the
// test's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace pelumo {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Engine, not in pelumo::test.
void PrintTo(Engine engine, std::ostream* out)
{
    *out << test::nameOf(engine);
}
} // namespace pelumo

namespace pelumo::test {
namespace {

// A folder for this process's fixtures, removed at exit.
const fs::path& fixtureDir()
{
    struct Dir
    {
        fs::path path;
        Dir()
        {
            // mkdtemp replaces the six X's in place, so it needs a writable string, and the final
            // name is read from that same buffer afterwards.
            std::string pattern = (fs::temp_directory_path() / "pelumo-fixtures-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                throw std::runtime_error("cannot make a fixture folder");
            path = pattern;
        }
        ~Dir()
        {
            // The error_code overload keeps a failed removal from throwing out of a destructor at
            // process exit.
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    static const Dir dir;
    return dir.path;
}

// Password hashing and transcodes under a sanitizer on a busy machine take seconds; the
// library's five-second default would turn a slow answer into a missing one.
httplib::Client clientOf(const std::string& baseUrl)
{
    httplib::Client client(baseUrl);
    client.set_read_timeout(std::chrono::seconds(60));
    client.set_write_timeout(std::chrono::seconds(60));
    return client;
}

} // namespace

// Returns -1 both when the program could not be started and when a signal ended it, so callers
// need only compare with 0. Standard input is /dev/null, which keeps a tool such as ffmpeg from
// waiting on the terminal. Without an output path the child writes to the test's own stdout.
int runProgram(std::vector<std::string> args, const fs::path& output)
{
    const std::vector<char*> argv = execArgv(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!output.empty())
        posix_spawn_file_actions_addopen(
            &actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Made the first time a test asks for it; a later ask of the same name finds the same file.
const fs::path& makeClip(const std::string& name, std::vector<std::string> encode)
{
    static std::mutex mutex;
    static std::map<std::string, fs::path> made;
    // Held while ffmpeg runs, so a second thread asking for the same clip waits for the finished
    // file instead of starting another encode. Clips of different names are made one after another
    // too.
    const std::lock_guard lock(mutex);
    const auto found = made.find(name);
    if (found != made.end())
        return found->second;
    const fs::path out = fixtureDir() / name;
    std::vector<std::string> args = { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i" };
    args.insert(args.end(), encode.begin(), encode.end());
    args.push_back(out.string());
    // The throw comes before the name is recorded, so a later ask tries again. The reference
    // returned below stays good as more clips are added, because std::map does not move its
    // entries.
    if (runProgram(args) != 0)
        throw std::runtime_error("ffmpeg could not make " + name);
    return made.emplace(name, out).first->second;
}

std::string percentDecode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the percent sign; a "%" nearer the end is copied as it is. In
        // "%41b", "41" becomes "A", i moves to 2 and the loop goes on at "b".
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// An H.264/AAC test picture with a tone, as the app records.
const fs::path& h264Clip(const std::string& name, const std::string& size, const std::string& rate,
    const std::string& seconds)
{
    return makeClip(name,
        { "testsrc=size=" + size + ":rate=" + rate, "-f", "lavfi", "-i", "sine", "-t", seconds,
            "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac" });
}

} // namespace

ServiceProcess::Options withArgs(std::vector<std::string> args)
{
    ServiceProcess::Options options;
    options.extraArgs = std::move(args);
    return options;
}

// The names also become test name suffixes in INSTANTIATE_TEST_SUITE_P, where GoogleTest accepts
// only letters, digits and underscores.
std::string nameOf(Engine engine)
{
    return engine == Engine::Sqlite ? "Sqlite" : "Postgres";
}

// Each call for PostgreSQL asks for another database, so services started from separate calls do
// not share rows. The flag goes in front of the caller's own, where databaseOf, which takes the
// first match, finds it.
ServiceProcess::Options onEngine(Engine engine, ServiceProcess::Options options)
{
    if (engine == Engine::Postgres) {
        options.extraArgs.insert(
            options.extraArgs.begin(), { "--database", PgCluster::shared().createDatabase() });
    }
    return options;
}

// An absent flag, a flag with no value after it and a "sqlite:" value all give an empty string,
// which query() takes to mean the file in the data folder.
std::string databaseOf(const ServiceProcess& service)
{
    const auto& args = service.extraArgs();
    const auto flag = std::find(args.begin(), args.end(), "--database");
    return flag != args.end() && flag + 1 != args.end() && !flag[1].starts_with("sqlite:")
        ? flag[1]
        : std::string();
}

const fs::path& tinyClip()
{
    return h264Clip("tiny.mp4", "360x240", "15", "1");
}

const fs::path& portraitClip()
{
    return h264Clip("portrait.mp4", "240x360", "15", "1");
}

// MPEG-4 Part 2 video in an AVI, with no sound: the encoding test expects a single video stream
// from it.
const fs::path& otherCodecClip()
{
    return makeClip(
        "other.avi", { "testsrc=size=320x240:rate=15", "-t", "1", "-c:v", "mpeg4", "-an" });
}

const fs::path& fewSecondsClip()
{
    return h264Clip("few-seconds.mp4", "640x360", "15", "4");
}

const fs::path& sparseClip()
{
    // Half a frame a second for six seconds makes three pictures, at 0, 2 and 4 seconds.
    return h264Clip("sparse.mp4", "320x240", "0.5", "6");
}

const fs::path& paddedClip()
{
    static const fs::path file = [] {
        const fs::path out = fixtureDir() / "padded.mp4";
        // An MP4 box the demuxer skips: its size, "free", then what it holds.
        std::string padding;
        // The product wraps at 32 bits, which scatters the numbers: i = 1 gives 2654435761 and i =
        // 2 gives 1013904226. Every third piece, from i = 0, ends in a bare "\r" and the others in
        // "\r\n-", so a delimiter search meets different false starts. The loop ends at the first
        // piece that reaches 12 MiB, so the padding may run a little over.
        for (std::uint32_t i = 0; padding.size() < (12u << 20); ++i)
            padding += "\r\n--" + std::to_string(i * 2654435761u) + (i % 3 ? "\r\n-" : "\r");
        // The box size counts its own eight header bytes and is written big-endian. For a padding
        // of exactly 12582912 bytes it would be 12582920, or 00 C0 00 08. The initializer list
        // keeps that leading zero byte, which a C string would end at.
        const auto size = static_cast<std::uint32_t>(padding.size() + 8);
        std::string box = { static_cast<char>(size >> 24), static_cast<char>(size >> 16),
            static_cast<char>(size >> 8), static_cast<char>(size) };
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before its path is handed out.
        std::ofstream(out, std::ios::binary)
            << readFile(fewSecondsClip()) << box << "free" << padding;
        return out;
    }();
    return file;
}

// Quantizer 0 is lossless in x264, so the random brightness cannot be squeezed away: 320 x 240 x
// 20 frames is 1536000 bytes of it. The two colour planes are constant and add next to nothing.
const fs::path& noiseClip()
{
    return makeClip("noise.mp4",
        { "nullsrc=s=320x240:r=10,geq=random(1)*255:128:128", "-t", "2", "-c:v", "libx264", "-crf",
            "0", "-pix_fmt", "yuv420p" });
}

const fs::path& notAVideo()
{
    static const fs::path file = [] {
        const fs::path out = fixtureDir() / "notes.mp4";
        std::ofstream(out) << "These are plain words, not a video.\n";
        return out;
    }();
    return file;
}

const fs::path& largeFile()
{
    static const fs::path file = [] {
        const fs::path out = fixtureDir() / "large.mp4";
        // The zeros alone exceed a 200000-byte cap, whatever size the encoder gave the clip in
        // front of them.
        std::ofstream(out, std::ios::binary) << readFile(tinyClip()) << std::string(400000, '\0');
        return out;
    }();
    return file;
}

// The marker lets a test tell a field that was not sent from one sent empty.
std::string Answer::operator[](const std::string& name) const
{
    const auto found = fields.find(name);
    return found == fields.end() ? std::string("<absent>") : found->second;
}

std::map<std::string, std::string> decodeForm(const std::string& body)
{
    std::map<std::string, std::string> fields;
    // Pairs are split before decoding, so an escaped "&" stays inside its value: "a=1%262" gives a
    // = "1&2". A repeated name keeps its last value.
    forEachPair(body, '&', [&](std::string_view name, std::string_view value) {
        fields[percentDecode(name)] = percentDecode(value);
    });
    return fields;
}

Answer postForm(const std::string& baseUrl, const std::string& path,
    const std::vector<std::pair<std::string, std::string>>& fields, const std::string& source)
{
    httplib::Client client = clientOf(baseUrl);
    if (!source.empty())
        client.set_interface(source);
    httplib::Params params;
    for (const auto& [name, value] : fields)
        params.emplace(name, value);
    const auto result = client.Post(path.c_str(), params);
    Answer answer;
    if (!result)
        return answer;
    answer.status = result->status;
    answer.body = result->body;
    // The whole header is compared, so an answer with a charset parameter leaves fields empty; its
    // text is still in body.
    if (result->get_header_value("Content-Type") == "application/x-www-form-urlencoded")
        answer.fields = decodeForm(result->body);
    return answer;
}

int postQuery(const std::string& baseUrl, const std::string& pathAndQuery)
{
    httplib::Client client = clientOf(baseUrl);
    const auto result = client.Post(pathAndQuery.c_str(), "", "application/x-www-form-urlencoded");
    return result ? result->status : 0;
}

Fetched get(const std::string& baseUrl, const std::string& path, const httplib::Headers& headers)
{
    httplib::Client client = clientOf(baseUrl);
    const auto result = client.Get(path.c_str(), headers);
    if (!result)
        return {};
    return { result->status, result->body, result->get_header_value("Content-Type") };
}

int reportView(const std::string& siteUrl, const std::string& vid, const std::string& viewer,
    const std::string& userAgent, const std::string& origin)
{
    httplib::Client client = clientOf(siteUrl);
    const httplib::Headers headers
        = { { "User-Agent", userAgent }, { "Origin", origin.empty() ? siteUrl : origin } };
    // The body is joined without escaping, so vid and viewer must hold only characters that are
    // plain in a form.
    const auto result = client.Post("/s/view", headers, "v=" + vid + "&viewer=" + viewer,
        "application/x-www-form-urlencoded;charset=UTF-8");
    return result ? result->status : 0;
}

std::string viewerId(int n)
{
    // 32 digits and the terminating zero. viewerId(255) is thirty zeros followed by "ff".
    char id[33];
    std::snprintf(id, sizeof id, "%032x", n);
    return id;
}

std::string signUp(const ServiceProcess& service, const std::string& email, const std::string& name,
    const std::string& password)
{
    const Answer answer = postForm(service.serviceUrl(), "/signup2/?k=1",
        { { "username", name }, { "email", email }, { "passwd", password } });
    if (answer["resultMsg"] != "ACCT_CREATED")
        throw std::runtime_error("sign-up failed: " + answer.body);
    return answer["uid"];
}

Fetched upload(const ServiceProcess& service, const UploadParts& parts)
{
    return upload(service.mediaUrl(), parts);
}

Fetched upload(const std::string& mediaUrl, const UploadParts& parts)
{
    httplib::Client client = clientOf(mediaUrl);
    // The file is declared as video/mp4 whatever it holds, so the AVI and the text fixture go out
    // under that type as well.
    httplib::MultipartFormDataItems items = {
        { "vid", parts.vid, "", "" },
        { "uid", parts.uid, "", "" },
        { "sendNotice", parts.sendNotice, "", "" },
        { "sndr", parts.sender, "", "" },
        { "uploadfile", readFile(parts.file), parts.file.filename().string(), "video/mp4" },
    };
    const auto result = client.Post("/videobank/videogreetings/uservideos/uploader.php", items);
    // The transport error goes in the body, for the failure message.
    if (!result)
        return { 0, httplib::to_string(result.error()), {} };
    return { result->status, result->body, result->get_header_value("Content-Type") };
}

bool waitUntilServed(
    const ServiceProcess& service, const std::string& vid, std::chrono::seconds limit)
{
    return waitForMedia(service, "/videobank/videogreetings/" + vid + ".777.flv", limit);
}

bool waitForMedia(
    const ServiceProcess& service, const std::string& path, std::chrono::seconds limit)
{
    return waitForMedia(service.mediaUrl(), path, limit);
}

// The limit is checked only between requests, so one slow answer can overrun it. A limit of zero
// or less returns false without asking, as can happen when a caller passes what is left of a
// shared deadline. HEAD avoids fetching the media on every round.
bool waitForMedia(const std::string& mediaUrl, const std::string& path, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    httplib::Client client = clientOf(mediaUrl);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto result = client.Head(path.c_str());
        if (result && result->status == 200)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string uploadReady(const ServiceProcess& service, const std::string& uid,
    const std::string& vid, const fs::path& file)
{
    const Fetched sent = upload(service, { vid, uid, "0", "Ann", file });
    if (sent.status != 200)
        throw std::runtime_error("upload failed: " + std::to_string(sent.status) + " " + sent.body);
    // The WebM too: it is made in the background and would change the data folder later.
    if (!waitUntilServed(service, vid)
        || !waitForMedia(service, "/videobank/videogreetings/" + vid + ".webm"))
        throw std::runtime_error("clip never became ready: " + vid);
    // The id is pasted into the SQL as it is, so it must not contain a quote.
    const auto rows = query(service, "SELECT recid FROM clips WHERE vid = '" + vid + "'");
    return rows.empty() ? std::string() : rows.front();
}

std::vector<std::string> query(const ServiceProcess& service, const std::string& sql)
{
    const std::string database = databaseOf(service);
    if (database.empty())
        return query(service.dataDir(), sql);
    return queryPostgres(database, sql);
}

std::vector<std::string> queryPostgres(const std::string& address, const std::string& sql)
{
    const std::unique_ptr<PGconn, decltype(&PQfinish)> connection(
        PQconnectdb(address.c_str()), &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot reach the service's database");
    // PQexec runs several statements in one call and returns the last one's result, which lets a
    // test create a function and its trigger together. Commands without rows are accepted and give
    // an empty list. Declared after the connection, the result is cleared before the connection
    // closes.
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(connection.get(), sql.c_str()), &PQclear);
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw std::runtime_error(
            "bad test query: " + std::string(PQresultErrorMessage(result.get())));
    std::vector<std::string> rows;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        std::string text;
        // Columns join as in "copy|ready". A NULL reads as an empty string here, and the SQLite
        // version below matches that.
        for (int column = 0; column < PQnfields(result.get()); ++column)
            text += (column ? "|" : "") + std::string(PQgetvalue(result.get(), row, column));
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> query(const fs::path& dataDir, const std::string& sql)
{
    sqlite3* db = nullptr;
    const fs::path file = dataDir / "pelumo.db";
    // Without the CREATE flag a missing database is an error instead of a new, empty file. SQLite
    // can hand back a handle even when opening fails, so it is closed before the throw.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open the service's database");
    }
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(db, sqlite3_close);
    // The service may be writing to the same file; wait up to five seconds for its lock instead of
    // failing at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("bad test query: ") + sqlite3_errmsg(db));
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const auto* text = sqlite3_column_text(statement, column);
            row += (column ? "|" : "")
                + std::string(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(row);
    }
    // Must come before owner closes the database: sqlite3_close refuses while a statement is still
    // open.
    sqlite3_finalize(statement);
    return rows;
}

std::vector<std::string> listFiles(const fs::path& dataDir)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dataDir)) {
        const std::string name = fs::relative(entry.path(), dataDir).string();
        // The prefix also drops SQLite's side files, such as "pelumo.db-wal". Names are relative
        // to the data folder, so only entries at its top level can match.
        if (entry.is_regular_file() && !name.starts_with("pelumo.db"))
            files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> streamsOf(const fs::path& file)
{
    // Each call overwrites this one file, so calls must not overlap.
    const fs::path out = fixtureDir() / "streams.txt";
    std::vector<std::string> streams;
    if (runProgram({ "ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name",
                       "-of", "csv=p=0", file.string() },
            out)
        != 0)
        return streams;
    std::istringstream lines(readFile(out));
    std::string line;
    while (std::getline(lines, line)) {
        const auto comma = line.find(',');
        if (comma != std::string::npos)
            streams.push_back(line.substr(comma + 1) + ":" + line.substr(0, comma));
    }
    return streams;
}

// A file that cannot be opened reads as empty, with no error.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::string readProcessFile(const fs::path& file)
{
    // The C++ library throws from inside the stream when the read fails (ESRCH).
    try {
        return readFile(file);
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

// The field must include its colon, since the number is parsed right after it: stol skips the
// blanks and stops before "kB". A process that has gone has no such line and ends in the throw.
long memoryKib(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field))
            return std::stol(line.substr(field.size()));
    }
    throw std::runtime_error("no " + field + " for pid " + std::to_string(pid));
}

} // namespace pelumo::test
