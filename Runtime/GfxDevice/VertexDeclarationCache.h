// The vertex declaration cache every device keeps: layouts (32-byte keys) to the back end's
// declaration objects, created once each. Lookups run on any thread: the published map is read
// without a lock, new declarations go to the pending map under the cache's mutex, and the
// owner publishes at the frame boundary (PublishPending) when no lookup is running.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <map>
#include <mutex>

class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() {}
};

class VertexDeclarationCache
{
public:
    virtual ~VertexDeclarationCache() {}
    virtual VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey& key);
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexLayoutKey& key) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

    void PublishPending();
    void Clear();
    size_t GetPublishedCount() const { return m_Published.size(); }
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    typedef std::map<VertexLayoutKey, VertexDeclaration*> Map;
    Map m_Published;
    Map m_Pending;
    std::recursive_mutex m_Mutex;
};
