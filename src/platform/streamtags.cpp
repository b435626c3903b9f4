#include "platform/streamtags.h"

#include <gst/gst.h>
#include <mutex>

namespace {

// A tag event with no orientation goes no further; one with it goes on with it alone.
GstPadProbeReturn keepOrientationOnly(GstPad*, GstPadProbeInfo* info, gpointer)
{
    auto* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_TAG)
        return GST_PAD_PROBE_OK;
    GstTagList* tags = nullptr;
    gst_event_parse_tag(event, &tags);
    gchar* orientation = nullptr;
    if (!tags || !gst_tag_list_get_string(tags, GST_TAG_IMAGE_ORIENTATION, &orientation))
        return GST_PAD_PROBE_DROP;
    if (gst_tag_list_n_tags(tags) > 1) {
        auto* only = gst_tag_list_new(GST_TAG_IMAGE_ORIENTATION, orientation, nullptr);
        gst_tag_list_set_scope(only, gst_tag_list_get_scope(tags));
        gst_event_unref(event);
        GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_tag(only);
    }
    g_free(orientation);
    return GST_PAD_PROBE_OK;
}

// Runs for every element added to any bin of the process: the backend builds its pipelines
// out of our sight.
gboolean onElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    auto* element = count == 2 ? GST_ELEMENT(g_value_get_object(&values[1])) : nullptr;
    if (element && GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK)) {
        if (auto* pad = gst_element_get_static_pad(element, "sink")) {
            gst_pad_add_probe(
                pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, keepOrientationOnly, nullptr, nullptr);
            gst_object_unref(pad);
        }
    }
    return TRUE;
}

} // namespace

void keepStreamTagsFromSinks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The backend initialises the library itself too; a second call does nothing.
        gst_init(nullptr, nullptr);
        g_signal_add_emission_hook(
            g_signal_lookup("element-added", GST_TYPE_BIN), 0, onElementAdded, nullptr, nullptr);
    });
}
