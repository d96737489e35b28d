/*
 * Finds or creates one declaration per layout key, using a published map read without the lock and
 * a pending map guarded by it. PublishPending and Clear change the published map, so neither may
 * overlap a lookup on another thread.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexLayoutKey& key)
{
    Map::const_iterator published = m_Published.find(key);
    if (published != m_Published.end())
        return published->second;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    Map::const_iterator pending = m_Pending.find(key);
    if (pending != m_Pending.end())
        return pending->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(key);
    m_Pending.emplace(key, declaration);
    return declaration;
}

void VertexDeclarationCache::PublishPending()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (const auto& entry : m_Pending)
        m_Published.insert(entry);
    m_Pending.clear();
}

void VertexDeclarationCache::Clear()
{
    // Moves pending entries over first, so that one loop destroys them too.
    PublishPending();
    for (const auto& entry : m_Published)
        DestroyVertexDeclaration(entry.second);
    m_Published.clear();
}
