#include "Brindlewick/capture/voice/MicrophoneProbe.h"

#include <QtGlobal>

#include <optional>

#include <gst/gst.h>

namespace {

// The sound server lists what each output plays as a source of its own.
bool isOutputMonitor(GstDevice* device)
{
    GstStructure* properties = gst_device_get_properties(device);
    if (!properties)
        return false;
    const gchar* deviceClass = gst_structure_get_string(properties, "device.class");
    const bool monitor = deviceClass && g_str_equal(deviceClass, "monitor");
    gst_structure_free(properties);
    return monitor;
}

} // namespace

MicrophoneProbe::Finding MicrophoneProbe::finding()
{
    // A microphone once found is trusted: a recording that then fails says
    // so. Without one, each call looks again, so that one plugged in later is
    // used; the log hears of its absence once, until one is found.
    static std::optional<Finding> last;
    if (last == Finding::present)
        return *last;
    const Finding finding = look();
    if (finding == Finding::absent && last != Finding::absent)
        qInfo("No microphone found: voice recordings cannot start");
    last = finding;
    return finding;
}

MicrophoneProbe::Finding MicrophoneProbe::look()
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return Finding::unknown;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    gchar** providers = gst_device_monitor_get_providers(monitor);
    const bool listed = providers && providers[0];
    g_strfreev(providers);
    bool microphone = false;
    if (listed) {
        // Without start() the providers are asked once, and nothing keeps
        // watching afterwards.
        GList* devices = gst_device_monitor_get_devices(monitor);
        for (GList* item = devices; item && !microphone; item = item->next)
            microphone = !isOutputMonitor(GST_DEVICE(item->data));
        g_list_free_full(devices, gst_object_unref);
    }
    gst_object_unref(monitor);
    if (!listed)
        return Finding::unknown;
    return microphone ? Finding::present : Finding::absent;
}
