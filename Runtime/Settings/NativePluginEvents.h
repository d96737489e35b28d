// The broadcaster through which the graphics device and the audio module reach statically
// linked native plugins: device life-cycle events, render events and audio effect
// definitions. This program registers no plugin; device events still reach the global
// gfxDeviceEvent callbacks. The plugin list must not change while devices run.
#pragma once

#include <cstdint>

struct NativePluginRecord
{
    int32_t (*getAudioEffectDefinitions)(void** definitions) = nullptr;
    void (*onGfxDeviceEvent)(void* context, int32_t rendererKind, int32_t eventType) = nullptr;
    void (*onRenderEvent)(int32_t eventID) = nullptr;
    void* unused[3] = { nullptr, nullptr, nullptr };
};

enum GfxDeviceEventType : int32_t
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};

// What the executing graphics device offers the render-event dispatch; the device library
// hands it in (none: no device exists).
struct NativePluginDeviceHooks
{
    bool (*deviceExists)() = nullptr;
    void (*pluginEventPrologue)() = nullptr;
    void (*pluginEventEpilogue)() = nullptr;
};
void SetNativePluginDeviceHooks(const NativePluginDeviceHooks& hooks);
const NativePluginDeviceHooks& GetNativePluginDeviceHooks();

void RegisterNativePlugin(const NativePluginRecord& record);
void ClearNativePlugins();
int32_t GetNativePluginCount();
int32_t GetNativePluginAudioEffectDefinitions(int32_t index, void** definitions);
void InvokeGfxDeviceEventCallbacks(void* context, int32_t rendererKind, int32_t eventType);
void InvokeRenderEventCallbacks(int32_t eventID);
int32_t GetCurrentNativePluginRenderer();
