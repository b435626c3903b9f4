/*
 * Opens the curl library at run time and hands out a table of its functions, or null if it cannot
 * be used. load() goes in three steps: open the library, look up each function, start it. A
 * failure at any step gives no table, so a caller that gets a pointer has every function looked up
 * here. curlLibrary() keeps the first result for good, a failure included: no later call tries
 * again.
 */
#include "sending/curllibrary.h"

#include "sending/logging.h"

#include <QLibrary>
#include <optional>

namespace {

// The cast takes its type from the variable passed in, so a name paired with the wrong field still
// compiles and goes wrong only when called.
template <typename Function> bool resolve(QLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

std::optional<CurlLibrary> load()
{
    // Kept for the process's life: the library is never unloaded.
    static QLibrary library(QStringLiteral("curl"), 4);
    if (!library.load()) {
        qCWarning(lcSending) << "the transfer library did not load:" << library.errorString();
        return std::nullopt;
    }
    CurlLibrary curl {};
    using GlobalInit = decltype(&curl_global_init);
    // Needed only here, so it stays a local and is not looked up into the table.
    GlobalInit globalInit = nullptr;
    // The chain stops at the first name not found, so the error text logged below is about that
    // one.
    const bool found = resolve(library, "curl_global_init", globalInit)
        && resolve(library, "curl_easy_init", curl.easy_init)
        && resolve(library, "curl_easy_cleanup", curl.easy_cleanup)
        && resolve(library, "curl_easy_setopt", curl.easy_setopt)
        && resolve(library, "curl_easy_getinfo", curl.easy_getinfo)
        && resolve(library, "curl_easy_strerror", curl.easy_strerror)
        && resolve(library, "curl_mime_init", curl.mime_init)
        && resolve(library, "curl_mime_free", curl.mime_free)
        && resolve(library, "curl_mime_addpart", curl.mime_addpart)
        && resolve(library, "curl_mime_name", curl.mime_name)
        && resolve(library, "curl_mime_filename", curl.mime_filename)
        && resolve(library, "curl_mime_type", curl.mime_type)
        && resolve(library, "curl_mime_data", curl.mime_data)
        && resolve(library, "curl_mime_data_cb", curl.mime_data_cb)
        && resolve(library, "curl_slist_append", curl.slist_append)
        && resolve(library, "curl_slist_free_all", curl.slist_free_all)
        && resolve(library, "curl_multi_init", curl.multi_init)
        && resolve(library, "curl_multi_cleanup", curl.multi_cleanup)
        && resolve(library, "curl_multi_add_handle", curl.multi_add_handle)
        && resolve(library, "curl_multi_remove_handle", curl.multi_remove_handle)
        && resolve(library, "curl_multi_perform", curl.multi_perform)
        && resolve(library, "curl_multi_poll", curl.multi_poll)
        && resolve(library, "curl_multi_wakeup", curl.multi_wakeup)
        && resolve(library, "curl_multi_info_read", curl.multi_info_read);
    if (!found) {
        qCWarning(lcSending) << "the transfer library lacks a function:" << library.errorString();
        return std::nullopt;
    }
    // curl wants its global set-up done before other calls, so the table is not handed out until
    // this succeeds.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        qCWarning(lcSending) << "the transfer library did not start";
        return std::nullopt;
    }
    return curl;
}

} // namespace

const CurlLibrary* curlLibrary()
{
    // Loaded and started once, before any thread uses it; the first caller waits for it.
    static const std::optional<CurlLibrary> curl = load();
    // Points into the static above: callers share the one table and must not free it.
    return curl ? &*curl : nullptr;
}
