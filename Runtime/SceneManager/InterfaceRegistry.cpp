/*
 * Keeps a process-wide map from 128-bit identifiers to interface pointers and serves it through a
 * static table of functions. The static initialisation pass creates the map and then registers the
 * graphics interface; where that pass has not run, the first request for the table does both. No
 * lock guards the map, so registrations must not overlap with lookups on other threads. Cleanup
 * frees the map, while the function tables are static and stay valid.
 */
#include "Runtime/SceneManager/InterfaceRegistry.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Memory/MemoryManager.h"

#include <map>

namespace interfaceregistry_detail
{
// Nodes under the permanent label: the registry lives until static cleanup.
template<class T>
struct PermanentAllocator
{
    typedef T value_type;
    PermanentAllocator() = default;
    template<class U>
    PermanentAllocator(const PermanentAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateMemory(n * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemPermanent, 0, __FILE__, __LINE__)); }
    void deallocate(T* p, size_t) { FreeMemory(p, kMemPermanent); }
    // The allocator has no state, so any two instances are equal and may free each other's nodes.
    template<class U>
    bool operator==(const PermanentAllocator<U>&) const { return true; }
};

typedef std::map<InterfaceGUID, void*, std::less<InterfaceGUID>, PermanentAllocator<std::pair<const InterfaceGUID, void*>>> InterfaceMap;

InterfaceMap* s_Interfaces = nullptr;
int32_t s_Renderer = 0;

void EnsureStorage()
{
    if (s_Interfaces == nullptr)
        s_Interfaces = ORVEX_NEW(InterfaceMap, kMemPermanent)();
}

void* GetInterface(const InterfaceGUID* guid)
{
    // Before the storage exists and after its cleanup, a lookup gives null just as for an unknown
    // identifier.
    if (guid == nullptr || s_Interfaces == nullptr)
        return nullptr;
    auto it = s_Interfaces->find(*guid);
    return it != s_Interfaces->end() ? it->second : nullptr;
}

void RegisterInterface(const InterfaceGUID* guid, void* interfacePointer)
{
    if (guid == nullptr)
        return;
    // Makes a registration independent of the initialisation pass: the map is created here if
    // nothing has done so yet.
    EnsureStorage();
    // The first registration stays.
    s_Interfaces->emplace(*guid, interfacePointer);
}

void* GetInterfaceSplit(uint64_t high, uint64_t low)
{
    const InterfaceGUID guid{ high, low };
    return GetInterface(&guid);
}

void RegisterInterfaceSplit(uint64_t high, uint64_t low, void* interfacePointer)
{
    const InterfaceGUID guid{ high, low };
    RegisterInterface(&guid, interfacePointer);
}

int32_t GetRenderer() { return s_Renderer; }
void RegisterDeviceEventCallback(GraphicsDeviceEventCallback callback) { GetGlobalCallbacks().gfxDeviceEvent.Register(callback); }
void UnregisterDeviceEventCallback(GraphicsDeviceEventCallback callback) { GetGlobalCallbacks().gfxDeviceEvent.Unregister(callback); }

InterfaceRegistry s_Registry = { &GetInterface, &RegisterInterface, &GetInterfaceSplit, &RegisterInterfaceSplit };
GraphicsInterface s_Graphics = { &GetRenderer, &RegisterDeviceEventCallback, &UnregisterDeviceEventCallback };

void InitializeStorage(void*) { EnsureStorage(); }
void CleanupStorage(void*)
{
    if (s_Interfaces == nullptr)
        return;
    s_Interfaces->clear();
    ORVEX_DELETE(s_Interfaces, kMemPermanent);
    // Null again, so the next GetInterfaceRegistry call builds a new map that holds only the
    // graphics interface.
    s_Interfaces = nullptr;
}
void RegisterGraphics(void*) { RegisterInterfaceSplit(kGraphicsInterfaceGUIDHigh, kGraphicsInterfaceGUIDLow, &s_Graphics); }

// The storage comes before the interface the engine registers itself.
const StaticInitCleanupRegistration s_StorageRegistration(&InitializeStorage, &CleanupStorage, -1);
// Needs no cleanup of its own: the entry goes with the map, and s_Graphics is static.
const StaticInitCleanupRegistration s_GraphicsRegistration(&RegisterGraphics, nullptr, 0);
} // namespace interfaceregistry_detail

InterfaceRegistry* GetInterfaceRegistry()
{
    using namespace interfaceregistry_detail;
    // Programs that do not run the static initialisation pass (tools, tests) still find the
    // engine's own interface.
    if (s_Interfaces == nullptr)
    {
        EnsureStorage();
        // If the initialisation pass runs later, it finds the map present, and registering the
        // same identifier again changes nothing.
        RegisterGraphics(nullptr);
    }
    return &s_Registry;
}
GraphicsInterface* GetGraphicsInterface() { return &interfaceregistry_detail::s_Graphics; }
void SetGraphicsRendererIdentifier(int32_t renderer) { interfaceregistry_detail::s_Renderer = renderer; }
