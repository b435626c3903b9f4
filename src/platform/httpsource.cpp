#include "platform/httpsource.h"

#include "platform/logging.h"

#include <gst/gst.h>
#include <mutex>

void preferCurlHttpSource()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The backend initialises the library itself too; a second call does nothing.
        gst_init(nullptr, nullptr);
        auto* registry = gst_registry_get();
        auto* curl = gst_registry_lookup_feature(registry, "curlhttpsrc");
        auto* soup = gst_registry_lookup_feature(registry, "souphttpsrc");
        // The source for an http:// address is the one of highest rank.
        if (curl && soup && gst_plugin_feature_get_rank(curl) > GST_RANK_MARGINAL)
            gst_plugin_feature_set_rank(soup, GST_RANK_MARGINAL);
        else if (!curl)
            qCWarning(lcPlayer) << "no curl HTTP source: streams use the libsoup one";
        if (curl)
            gst_object_unref(curl);
        if (soup)
            gst_object_unref(soup);
    });
}
