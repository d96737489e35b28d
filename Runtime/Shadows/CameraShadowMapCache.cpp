/*
 * Keeps one shadow map record per light key and hands the recorded textures back to the temporary
 * render texture pool when it is cleared or destroyed.
 */
#include "Runtime/Shadows/CameraShadowMapCache.h"

#include "Runtime/Renderers/TempRenderTextureManager.h"

CameraShadowMapCache::~CameraShadowMapCache() { Clear(); }

const CameraShadowMapRecord* CameraShadowMapCache::Find(int32_t lightKey) const
{
    const auto found = m_Records.find(lightKey);
    return found != m_Records.end() ? &found->second : nullptr;
}

bool CameraShadowMapCache::Insert(int32_t lightKey, const CameraShadowMapRecord& record) { return m_Records.emplace(lightKey, record).second; }

void CameraShadowMapCache::Clear()
{
    if (m_Records.empty())
        return;
    // The pool can be null here; the records are then dropped without a release.
    TempRenderTextureManager* pool = GetTempRenderTextureManagerPtr();
    for (auto& entry : m_Records)
        if (entry.second.shadowMap != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(entry.second.shadowMap);
    m_Records.clear();
}
