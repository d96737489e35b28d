#include "Runtime/Settings/NativePluginEvents.h"

#include "Runtime/Core/GlobalCallbacks.h"

#include <vector>

namespace nativepluginevents_detail
{
std::vector<NativePluginRecord>& Plugins()
{
    static std::vector<NativePluginRecord> s_Plugins;
    return s_Plugins;
}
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
    const std::vector<NativePluginRecord>& plugins = nativepluginevents_detail::Plugins();
    if (index < 0 || index >= static_cast<int32_t>(plugins.size()) || plugins[static_cast<size_t>(index)].getAudioEffectDefinitions == nullptr)
        return 0;
    return plugins[static_cast<size_t>(index)].getAudioEffectDefinitions(definitions);
}

void InvokeGfxDeviceEventCallbacks(void* context, int32_t rendererKind, int32_t eventType)
{
    if (eventType == kGfxDeviceEventInitialize)
        nativepluginevents_detail::s_CurrentRenderer = rendererKind;
    GetGlobalCallbacks().gfxDeviceEvent.Invoke(eventType);
    std::vector<NativePluginRecord>& plugins = nativepluginevents_detail::Plugins();
    // The size is read again after each call.
    for (size_t i = 0; i < plugins.size(); ++i)
        if (plugins[i].onGfxDeviceEvent != nullptr)
            plugins[i].onGfxDeviceEvent(context, rendererKind, eventType);
}

void InvokeRenderEventCallbacks(int32_t eventID)
{
    const NativePluginDeviceHooks& hooks = nativepluginevents_detail::s_DeviceHooks;
    if (hooks.deviceExists == nullptr || !hooks.deviceExists())
        return;
    std::vector<NativePluginRecord>& plugins = nativepluginevents_detail::Plugins();
    for (size_t i = 0; i < plugins.size(); ++i)
    {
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
