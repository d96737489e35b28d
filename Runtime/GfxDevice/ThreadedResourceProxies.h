// Client-side stand-ins for device objects that the render thread creates later: state
// records, render surface records, buffer records, pose buffer records, compute handle records
// and vertex declarations. Each carries what the main thread needs and one slot for the real
// device's object; the main thread writes everything but that slot, the thread executing the
// device (the worker, or the owner in pass-through) writes only the slot.
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <atomic>
#include <cstring>
#include <map>

// A state descriptor compared byte by byte: descriptors that differ anywhere, gaps included,
// are different states.
template<class Desc>
struct RawDescriptorKey
{
    uint8_t bytes[sizeof(Desc)];
    explicit RawDescriptorKey(const Desc& desc) { std::memcpy(bytes, &desc, sizeof(Desc)); }
    bool operator<(const RawDescriptorKey& o) const { return std::memcmp(bytes, o.bytes, sizeof(Desc)) < 0; }
};

// The descriptor copy comes first, so the worker passes the record itself as the descriptor.
template<class Desc, class DeviceState>
struct ClientStateRecord
{
    Desc desc;
    const DeviceState* deviceState = nullptr;
};
typedef ClientStateRecord<BlendStateDesc, DeviceBlendState> ClientBlendState;
typedef ClientStateRecord<DepthStateDesc, DeviceDepthState> ClientDepthState;
typedef ClientStateRecord<StencilStateDesc, DeviceStencilState> ClientStencilState;
typedef ClientStateRecord<RasterStateDesc, DeviceRasterState> ClientRasterState;

template<class Desc, class DeviceState>
using ClientStateMap = std::map<RawDescriptorKey<Desc>, ClientStateRecord<Desc, DeviceState>>;

// Tracking of a bound surface's contents while frame statistics run.
enum SurfaceTrackingState : int32_t
{
    kSurfaceTrackNothing = 0,
    kSurfaceTrackCleared = 1,
    kSurfaceTrackDrawn = 2,
    kSurfaceTrackUnboundWithContents = 3,
};

// The client's render surface record: the common fields, the device's own record behind it,
// the value word of user records and the tracking state.
struct ClientSurfaceRecord
{
    RenderSurfaceBase common;
    RenderSurfaceBase* deviceSurface;
    int32_t value;
    int32_t tracking;
};
static_assert(sizeof(RenderSurfaceBase) == 32, "the common surface fields are 32 bytes");
static_assert(sizeof(ClientSurfaceRecord) == 48, "a client surface record is 48 bytes");

inline ClientSurfaceRecord* AsClientSurface(RenderSurfaceBase* s) { return reinterpret_cast<ClientSurfaceRecord*>(s); }
inline RenderSurfaceBase* DeviceSurfaceOf(RenderSurfaceBase* s) { return s != nullptr ? AsClientSurface(s)->deviceSurface : nullptr; }

class ThreadedBuffer : public GfxBuffer
{
public:
    ~ThreadedBuffer() override {}
    uint8_t* staging = nullptr;
    uint64_t stagedOffset = 0;
    uint64_t stagedSize = 0;
    GfxBuffer* deviceBuffer = nullptr;
};
inline GfxBuffer* DeviceBufferOf(GfxBuffer* b) { return b != nullptr ? static_cast<ThreadedBuffer*>(b)->deviceBuffer : nullptr; }

struct ClientComputeProgram
{
    ComputeProgramHandle handle = nullptr;
};
struct ClientConstantBuffer
{
    ConstantBufferHandle handle = nullptr;
    uint32_t size = 0;
};
inline ComputeProgramHandle DeviceComputeProgramOf(ComputeProgramHandle h)
{
    return h != nullptr ? static_cast<ClientComputeProgram*>(h)->handle : nullptr;
}
inline ConstantBufferHandle DeviceConstantBufferOf(ConstantBufferHandle h)
{
    return h != nullptr ? static_cast<ClientConstantBuffer*>(h)->handle : nullptr;
}

class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexLayoutKey& k) : key(k) {}
    ~ThreadedVertexDeclaration() override {}
    VertexDeclaration* deviceDeclaration = nullptr;
    VertexLayoutKey key;
};

// The executing device's declaration behind a proxy, made on first use and kept in the proxy.
VertexDeclaration* ResolveVertexDeclaration(VertexDeclaration* proxy, GfxDevice& device);

// The cache every client shares: declarations are proxies, resolved lazily on the device.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override;
    VertexDeclaration* CreateVertexDeclaration(const VertexLayoutKey& key) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
// The shared cache: the first Acquire creates it, the last Release destroys it.
ThreadedVertexDeclarationCache* AcquireThreadedVertexDeclarationCache();
void ReleaseThreadedVertexDeclarationCache();
int GetThreadedVertexDeclarationCacheRefCount();
ThreadedVertexDeclarationCache* GetSharedThreadedVertexDeclarationCache();
