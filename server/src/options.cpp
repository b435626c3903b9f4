/*
 * Turns the command line into an Options value or a message that says why the program should not
 * run. parseOptions() walks the arguments in pairs of flag and value, checks values with the
 * helpers here, and fills a local Options whose defaults stand for flags not given. That value is
 * handed out only after the whole line has passed, so a caller sees either complete options or
 * none.
 */
#include "options.h"

#include "front/forwarding.h"
#include "store/database.h"

#include <charconv>
#include <limits>

namespace pelumo {
namespace {

// The whole text must be one number: from_chars() takes no leading space or plus sign, and
// stopping early, as at the x of 80x, counts as a failure. Both bounds are inclusive, and out
// keeps its old value when the text is refused.
template <typename Number>
bool parseNumber(const std::string& text, Number low, Number high, Number& out)
{
    Number value {};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool isUrl(const std::string& text)
{
    // The bare scheme fails as well, since it ends with a slash. A port and a path may follow the
    // host; the refused characters rule out a query or fragment.
    return (text.starts_with("http://") || text.starts_with("https://")) && !text.ends_with("/")
        && text.find_first_of(" \"'<>,;&?#") == std::string::npos;
}

} // namespace

std::string usage()
{
    // The defaults are typed out here by hand, so a change to one in Options needs the same change
    // in this text; 1073741824, for one, is 1ULL << 30.
    return "usage: pelumo-service --data DIR [options]\n"
           "\n"
           "  --data DIR              data folder (database, uploads, clips); created if missing\n"
           "  --database DB           sqlite:PATH (default: pelumo.db inside DIR), or a\n"
           "                          postgresql:// address that several instances share\n"
           "  --bind ADDR             address both ports listen on (default 127.0.0.1)\n"
           "  --service-port N        accounts, library, notices, adverts, web site (default "
           "8080)\n"
           "  --media-port N          upload, thumbnails, clips (default 81); 0 = any free port\n"
           "  --max-upload BYTES      largest accepted upload (default 1073741824)\n"
           "  --service-workers N     request threads of the service port (default 16)\n"
           "  --media-workers N       request threads of the media port (default 16)\n"
           "  --transcode-workers N   clips made at the same time (default 2)\n"
           "  --transcode-timeout S   time limit of one clip's transcode in seconds (default 600)\n"
           "  --job-lease S           how long another instance waits before taking over the\n"
           "                          transcode of one that stopped answering (default 60)\n"
           "  --request-timeout S     time for a request's head and form body, in seconds "
           "(default 10)\n"
           "  --rectime S             longest recording the app offers, in seconds (default 60)\n"
           "  --public-url URL        how clients reach the service port (default "
           "http://BIND:PORT)\n"
           "  --media-url URL         how browsers reach the media port (default "
           "http://BIND:PORT)\n"
           "  --trusted-proxy ADDR    a reverse proxy's address, whose X-Forwarded-For names\n"
           "                          the client; may be given more than once\n"
           "  --log-level LEVEL       least level logged: info, warning or error (default info)\n"
           "  --help                  this text\n"
           "\n"
           "When both ports listen, one line goes to stdout:\n"
           "  pelumo-service listening service=PORT media=PORT\n";
}

ParsedOptions parseOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Help wins over whatever follows it, even a bad option, but an error earlier on the line
        // has already returned.
        if (flag == "--help" || flag == "-h") {
            parsed.help = true;
            parsed.message = usage();
            return parsed;
        }
        // The flags below all take a value, so a last argument without one is refused before its
        // name is looked at; hence the double wording.
        if (i + 1 >= args.size()) {
            parsed.message = "unknown option or missing value: " + flag;
            return parsed;
        }
        // The next argument is taken as the value whatever it looks like, so "--data --bind" makes
        // --bind the data folder. A repeated flag overwrites the earlier value, except
        // --trusted-proxy, which adds to a list.
        const std::string& value = args[++i];
        bool ok = true;
        // Some branches store the value before checking it. A refused value returns below and
        // options never leaves this function, so the stored text is not seen. databaseOf() in the
        // service relies on the database check here when it dereferences the parse result.
        if (flag == "--data")
            options.data = value;
        else if (flag == "--database")
            ok = parseDatabaseAddress(options.database = value).has_value();
        else if (flag == "--bind")
            options.bind = value;
        else if (flag == "--service-port")
            ok = parseNumber(value, 0, 65535, options.servicePort);
        else if (flag == "--media-port")
            ok = parseNumber(value, 0, 65535, options.mediaPort);
        else if (flag == "--max-upload")
            ok = parseNumber<std::uint64_t>(
                value, 1, std::numeric_limits<std::int64_t>::max(), options.maxUpload);
        else if (flag == "--service-workers")
            ok = parseNumber(value, 1, 1024, options.serviceWorkers);
        else if (flag == "--media-workers")
            ok = parseNumber(value, 1, 1024, options.mediaWorkers);
        else if (flag == "--transcode-workers")
            ok = parseNumber(value, 1, 64, options.transcodeWorkers);
        else if (flag == "--transcode-timeout")
            ok = parseNumber(value, 1, 86400, options.transcodeTimeout);
        else if (flag == "--job-lease")
            ok = parseNumber(value, 1, 3600, options.jobLease);
        else if (flag == "--request-timeout")
            ok = parseNumber(value, 1, 3600, options.requestTimeout);
        else if (flag == "--rectime")
            ok = parseNumber(value, 1, 3600, options.rectime);
        else if (flag == "--public-url")
            ok = isUrl(options.publicUrl = value);
        else if (flag == "--media-url")
            ok = isUrl(options.mediaUrl = value);
        else if (flag == "--trusted-proxy") {
            const auto address = numericAddress(value);
            ok = address.has_value();
            if (ok)
                options.trustedProxies.push_back(*address);
        } else if (flag == "--log-level") {
            const auto level = parseLogLevel(value);
            ok = level.has_value();
            if (ok)
                options.logLevel = *level;
        } else {
            parsed.message = "unknown option: " + flag;
            return parsed;
        }
        // An empty value is refused for every flag, including those such as --bind that have no
        // check of their own.
        if (!ok || value.empty()) {
            parsed.message = "bad value for " + flag + ": " + value;
            return parsed;
        }
    }
    if (options.data.empty()) {
        parsed.message = "--data DIR is required";
        return parsed;
    }
    parsed.options = options;
    return parsed;
}

} // namespace pelumo
