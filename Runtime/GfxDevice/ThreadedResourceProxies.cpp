/*
 * Keeps one vertex declaration cache for all clients, counted by Acquire and Release under a lock,
 * and turns its proxies into device declarations. The cache makes proxies that hold just the
 * layout key; ResolveVertexDeclaration later asks the executing device for the real object.
 */
#include "Runtime/GfxDevice/ThreadedResourceProxies.h"

#include <mutex>

namespace threadedproxies_detail
{
std::mutex s_CacheLock;
ThreadedVertexDeclarationCache* s_Cache = nullptr;
std::atomic<int> s_CacheRefs{ 0 };
} // namespace threadedproxies_detail

VertexDeclaration* ResolveVertexDeclaration(VertexDeclaration* proxy, GfxDevice& device)
{
    ThreadedVertexDeclaration* t = dynamic_cast<ThreadedVertexDeclaration*>(proxy);
    if (t == nullptr)
        return proxy; // already a device declaration (or none)
    // A null answer is not remembered, so the next call asks the device again.
    if (t->deviceDeclaration == nullptr)
        t->deviceDeclaration = device.GetVertexDeclaration(t->key);
    return t->deviceDeclaration;
}

// Clear has to run here: from the base destructor, the virtual DestroyVertexDeclaration would no
// longer reach this class.
ThreadedVertexDeclarationCache::~ThreadedVertexDeclarationCache() { Clear(); }

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexLayoutKey& key) { return new ThreadedVertexDeclaration(key); }

// The device declaration a proxy holds belongs to the real device's own cache.
void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration) { delete declaration; }

ThreadedVertexDeclarationCache* AcquireThreadedVertexDeclarationCache()
{
    using namespace threadedproxies_detail;
    std::lock_guard<std::mutex> lock(s_CacheLock);
    if (s_Cache == nullptr)
        s_Cache = new ThreadedVertexDeclarationCache();
    s_CacheRefs.fetch_add(1);
    return s_Cache;
}

void ReleaseThreadedVertexDeclarationCache()
{
    using namespace threadedproxies_detail;
    std::lock_guard<std::mutex> lock(s_CacheLock);
    if (s_Cache == nullptr)
        return;
    // fetch_sub returns the count before the decrement, so 1 marks the last holder.
    if (s_CacheRefs.fetch_sub(1) == 1)
    {
        delete s_Cache;
        s_Cache = nullptr;
    }
}

int GetThreadedVertexDeclarationCacheRefCount() { return threadedproxies_detail::s_CacheRefs.load(); }

// Adds no reference, so the pointer lasts only while some holder has yet to release the cache.
ThreadedVertexDeclarationCache* GetSharedThreadedVertexDeclarationCache()
{
    std::lock_guard<std::mutex> lock(threadedproxies_detail::s_CacheLock);
    return threadedproxies_detail::s_Cache;
}
