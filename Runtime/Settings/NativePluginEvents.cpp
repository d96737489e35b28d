/*
 * Passes device and render events on to the registered plugin records, in registration order, and
 * looks up audio effect definitions by list index. The records, the device hooks and the last
 * initialised renderer kind are file-level state without a lock, so registration and dispatch must
 * not overlap. Device events reach the global callbacks before the records; render events go to
 * the records alone, and only while the hooks report a device.
 */
#include "Runtime/Settings/NativePluginEvents.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/StaticInitialize.h"

namespace nativepluginevents_detail
{
typedef dynamic_array<NativePluginRecord> PluginList;
// Made empty by the static initialisation pass (or by a first use before it, a device made
// early by a test), freed by the static clean-ups.
StaticLazyGlobal<PluginList> s_Plugins(kMemManager, 16, "", "", kStaticLazyGlobalDeferred);
PluginList& Plugins() { return s_Plugins.Get(); }
NativePluginDeviceHooks s_DeviceHooks;
int32_t s_CurrentRenderer = 0;
} // namespace nativepluginevents_detail

void SetNativePluginDeviceHooks(const NativePluginDeviceHooks& hooks)
{
    nativepluginevents_detail::s_DeviceHooks = hooks;
}
const NativePluginDeviceHooks& GetNativePluginDeviceHooks() { return nativepluginevents_detail::s_DeviceHooks; }

void RegisterNativePlugin(const NativePluginRecord& record)
{
    nativepluginevents_detail::Plugins().push_back(record);
}

void ClearNativePlugins()
{
    nativepluginevents_detail::Plugins().clear();
}

int32_t GetNativePluginCount()
{
    return static_cast<int32_t>(nativepluginevents_detail::Plugins().size());
}

int32_t GetNativePluginAudioEffectDefinitions(int32_t index, void** definitions)
{
    const nativepluginevents_detail::PluginList& plugins = nativepluginevents_detail::Plugins();
    // An index outside the list, or a record without this function, gives 0 and leaves definitions
    // unwritten.
    if (index < 0 || index >= static_cast<int32_t>(plugins.size()) || plugins[static_cast<size_t>(index)].getAudioEffectDefinitions == nullptr)
        return 0;
    return plugins[static_cast<size_t>(index)].getAudioEffectDefinitions(definitions);
}

void InvokeGfxDeviceEventCallbacks(void* context, int32_t rendererKind, int32_t eventType)
{
    // Stored before any callback runs, so a callback that asks for the current renderer already
    // gets the new kind. A shutdown keeps the old one.
    if (eventType == kGfxDeviceEventInitialize)
        nativepluginevents_detail::s_CurrentRenderer = rendererKind;
    GetGlobalCallbacks().gfxDeviceEvent.Invoke(eventType);
    nativepluginevents_detail::PluginList& plugins = nativepluginevents_detail::Plugins();
    // The size is read again after each call.
    for (size_t i = 0; i < plugins.size(); ++i)
        if (plugins[i].onGfxDeviceEvent != nullptr)
            plugins[i].onGfxDeviceEvent(context, rendererKind, eventType);
}

void InvokeRenderEventCallbacks(int32_t eventID)
{
    // A reference, not a copy: hooks replaced by a callback apply from the next read in the loop.
    const NativePluginDeviceHooks& hooks = nativepluginevents_detail::s_DeviceHooks;
    if (hooks.deviceExists == nullptr || !hooks.deviceExists())
        return;
    nativepluginevents_detail::PluginList& plugins = nativepluginevents_detail::Plugins();
    for (size_t i = 0; i < plugins.size(); ++i)
    {
        // Tested before the prologue, so a record without a render callback causes no prologue and
        // epilogue pair.
        if (plugins[i].onRenderEvent == nullptr)
            continue;
        if (hooks.pluginEventPrologue != nullptr)
            hooks.pluginEventPrologue();
        plugins[i].onRenderEvent(eventID);
        if (hooks.pluginEventEpilogue != nullptr)
            hooks.pluginEventEpilogue();
    }
}

int32_t GetCurrentNativePluginRenderer()
{
    return nativepluginevents_detail::s_CurrentRenderer;
}
