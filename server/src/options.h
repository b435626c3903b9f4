#pragma once

#include "support/log.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelumo {

struct Options
{
    std::filesystem::path data;
    // "sqlite:PATH" or "postgresql://..."; empty: the SQLite file inside data.
    std::string database;
    std::string bind = "127.0.0.1";
    int servicePort = 8080;
    int mediaPort = 81;
    std::uint64_t maxUpload = 1ULL << 30;
    int serviceWorkers = 16;
    int mediaWorkers = 16;
    int transcodeWorkers = 2;
    int transcodeTimeout = 600;
    // How long a claimed transcode job stays this instance's without a renewal.
    int jobLease = 60;
    int requestTimeout = 10;
    int rectime = 60;
    // Where clients reach the two ports; built from bind and the ports when empty.
    std::string publicUrl;
    std::string mediaUrl;
    // Reverse proxies whose X-Forwarded-For names the client, as numeric addresses.
    std::vector<std::string> trustedProxies;
    LogLevel logLevel = LogLevel::Info;
};

struct ParsedOptions
{
    std::optional<Options> options; // nothing when the program should not run
    std::string message; // help text or the reason for refusing
    bool help = false;
};

[[nodiscard]] ParsedOptions parseOptions(const std::vector<std::string>& args);
[[nodiscard]] std::string usage();

} // namespace pelumo
