#pragma once

// Helpers shared by the service tests: fixture clips made by ffmpeg, form requests and
// answers, uploads, and a look into the data folder's database.

#include "pgcluster.h"
#include "serviceprocess.h"
#include "store/database.h"

#include <chrono>
#include <filesystem>
#include <httplib.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelumo {
// How a row's engine shows in test names and messages.
void PrintTo(Engine engine, std::ostream* out);
} // namespace pelumo

namespace pelumo::test {

// Launch options with extra flags.
ServiceProcess::Options withArgs(std::vector<std::string> args);

// The engines a suite runs on, one row each.
inline constexpr Engine engines[] = { Engine::Sqlite, Engine::Postgres };
std::string nameOf(Engine engine);
// The options for a service on that engine: on PostgreSQL, a new database of this test
// process's own cluster (started at the first use, stopped at the end).
ServiceProcess::Options onEngine(Engine engine, ServiceProcess::Options options = {});
// The "--database" a service was started with; empty for the SQLite file in its data folder.
std::string databaseOf(const ServiceProcess& service);

// Clips made once per test process. tinyClip is what the app's recorder makes (H.264/AAC in
// MP4, landscape); portraitClip is the same upright-tall; otherCodecClip needs re-encoding.
const std::filesystem::path& tinyClip();
const std::filesystem::path& portraitClip();
const std::filesystem::path& otherCodecClip();
// H.264/AAC clips of a few seconds: 640x360 at 15 frames a second, and 320x240 at a frame
// every two seconds.
const std::filesystem::path& fewSecondsClip();
const std::filesystem::path& sparseClip();
// fewSecondsClip() followed by 12 MiB of bytes that often begin a multipart delimiter.
const std::filesystem::path& paddedClip();
// About 2 MB of random noise in H.264 (copied, not re-encoded): every output is about as big.
const std::filesystem::path& noiseClip();
const std::filesystem::path& notAVideo();
// 400 kB: over the cap of a service started with "--max-upload 200000".
const std::filesystem::path& largeFile();

// Runs a program without a shell and returns its exit status; stdout goes to output if given.
int runProgram(std::vector<std::string> args, const std::filesystem::path& output = {});

// A "Vm...:" line of /proc/PID/status ("VmRSS:", "VmHWM:"), in KiB.
long memoryKib(pid_t pid, const std::string& field);

// A decoded form answer with its HTTP status.
struct Answer
{
    int status = 0;
    std::map<std::string, std::string> fields;
    std::string body;

    [[nodiscard]] std::string operator[](const std::string& name) const;
};

std::map<std::string, std::string> decodeForm(const std::string& body);

// source: the local address to connect from; the service on 127.0.0.1 answers any of 127/8,
// so tests can play several clients.
Answer postForm(const std::string& baseUrl, const std::string& path,
    const std::vector<std::pair<std::string, std::string>>& fields, const std::string& source = {});
// A POST with no body, values in the query (the two notices).
int postQuery(const std::string& baseUrl, const std::string& pathAndQuery);

struct Fetched
{
    int status = 0;
    std::string body;
    std::string contentType;
};
Fetched get(
    const std::string& baseUrl, const std::string& path, const httplib::Headers& headers = {});

// A desktop browser's User-Agent.
inline constexpr const char* browserAgent
    = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/120.0.0.0 Safari/537.36";
// The viewer page's report of a play, as its script sends it (from the site's own origin,
// unless another is given); the HTTP status.
int reportView(const std::string& siteUrl, const std::string& vid, const std::string& viewer,
    const std::string& userAgent = browserAgent, const std::string& origin = {});
// A viewer id as a browser makes one: 32 hex digits, here from a small number.
std::string viewerId(int n);

// Signs up and returns the new user id.
std::string signUp(const ServiceProcess& service, const std::string& email,
    const std::string& name = "Ann", const std::string& password = "secret");

struct UploadParts
{
    std::string vid;
    std::string uid;
    std::string sendNotice = "0";
    std::string sender = "Ann";
    std::filesystem::path file;
};
// Status and body of the upload, to the service's media port or to another address.
Fetched upload(const ServiceProcess& service, const UploadParts& parts);
Fetched upload(const std::string& mediaUrl, const UploadParts& parts);

// Waits (polling, with a deadline) until the media port serves the path; false on timeout.
bool waitForMedia(const ServiceProcess& service, const std::string& path,
    std::chrono::seconds limit = std::chrono::seconds(60));
bool waitForMedia(const std::string& mediaUrl, const std::string& path,
    std::chrono::seconds limit = std::chrono::seconds(60));
// The same for the clip's FLV.
bool waitUntilServed(const ServiceProcess& service, const std::string& vid,
    std::chrono::seconds limit = std::chrono::seconds(60));

// Uploads a clip and waits until all its files are served, the WebM too; returns its record
// id.
std::string uploadReady(const ServiceProcess& service, const std::string& uid,
    const std::string& vid, const std::filesystem::path& file = tinyClip());

// Rows of a query against the service's database, each row's columns joined by "|"; the
// SQLite file in its data folder, or the PostgreSQL database it was started on.
std::vector<std::string> query(const ServiceProcess& service, const std::string& sql);
std::vector<std::string> queryPostgres(const std::string& address, const std::string& sql);
std::vector<std::string> query(const std::filesystem::path& dataDir, const std::string& sql);

// Every file under the data folder except the database's own, relative, sorted.
std::vector<std::string> listFiles(const std::filesystem::path& dataDir);

// Runs ffprobe on a file and returns "codec_type:codec_name" for each stream.
std::vector<std::string> streamsOf(const std::filesystem::path& file);

std::string readFile(const std::filesystem::path& file);

// A file under /proc/PID: empty once the process has gone, as it may while being read.
std::string readProcessFile(const std::filesystem::path& file);

} // namespace pelumo::test
