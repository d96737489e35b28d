// What the Metal device publishes to native plug-ins: a table of nine functions registered
// with the plug-in interface registry under its 128-bit identifier, and the autorelease-pool
// runner the render thread's executor runs in. The table's functions run on the executing
// thread; the objects they return are autoreleased (entries 1-4 and 7-9).
#pragma once

#include <cstdint>

struct RenderSurfaceBase;

struct MetalPluginInterface
{
    void* (*MetalBundle)();
    void* (*MetalDevice)();
    void* (*CurrentCommandBuffer)();
    void* (*CurrentCommandEncoder)();
    void (*EndCurrentCommandEncoder)();
    RenderSurfaceBase* (*AsMetalSurface)(RenderSurfaceBase* handle);
    void* (*TextureFromSurface)(RenderSurfaceBase* surface);
    void* (*ResolveTextureFromSurface)(RenderSurfaceBase* surface);
    void* (*StencilTextureFromSurface)(RenderSurfaceBase* surface);
};

constexpr uint64_t kMetalPluginInterfaceGUIDHigh = 0x992c8eaea95811e5ULL;
constexpr uint64_t kMetalPluginInterfaceGUIDLow = 0x9a62c4b5b9876117ULL;

MetalPluginInterface& GetMetalPluginInterface();
// Registers the table (done once at static initialisation; callable again, as tests do).
void RegisterMetalPluginInterface();

// Calls object->*method(userData) inside an autorelease pool: what it autoreleases is released
// when the call returns.
void RunInAutoreleasePoolThunk(void (*call)(void* object, void* method, void* userData), void* object, void* method, void* userData);
template<class T> void RunInAutoreleasePool(T* object, void (T::*method)(void*), void* userData)
{
    struct Call
    {
        void (T::*method)(void*);
    } call{ method };
    RunInAutoreleasePoolThunk([](void* o, void* m, void* u) { (static_cast<T*>(o)->*(static_cast<Call*>(m)->method))(u); }, object, &call, userData);
}
