// The native plugin interface registry: engine services looked up by 128-bit identifiers
// through one process-wide table of four functions, and the graphics interface the engine
// registers at start-up (renderer identifier, device-event callbacks). Registration happens
// on the main thread during start-up and plugin loading; lookups from any thread afterwards.
#pragma once

#include <cstdint>

struct InterfaceGUID
{
    uint64_t high;
    uint64_t low;

    bool operator<(const InterfaceGUID& other) const { return high != other.high ? high < other.high : low < other.low; }
};

struct InterfaceRegistry
{
    void* (*GetInterface)(const InterfaceGUID* guid);
    void (*RegisterInterface)(const InterfaceGUID* guid, void* interfacePointer);
    void* (*GetInterfaceSplit)(uint64_t high, uint64_t low);
    void (*RegisterInterfaceSplit)(uint64_t high, uint64_t low, void* interfacePointer);
};

typedef void (*GraphicsDeviceEventCallback)(int32_t eventType);

struct GraphicsInterface
{
    int32_t (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(GraphicsDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(GraphicsDeviceEventCallback callback);
};

constexpr uint64_t kGraphicsInterfaceGUIDHigh = 0x7CBA0A9CA4DDB544ULL;
constexpr uint64_t kGraphicsInterfaceGUIDLow = 0x8C5AD4926EB17B11ULL;

InterfaceRegistry* GetInterfaceRegistry();
GraphicsInterface* GetGraphicsInterface();
// The graphics device stores its renderer identifier here when it is initialised.
void SetGraphicsRendererIdentifier(int32_t renderer);
