/*
 * Keeps up to two pooled textures as one unit, which must be released before it can be allocated
 * again. The flag, not the pointers, records that state, because the pool may return null for a
 * request it cannot meet.
 */
#include "Runtime/Renderers/StereoRenderTexture.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Renderers/RenderTexture.h"

StereoRenderTexture::~StereoRenderTexture()
{
    if (m_Allocated)
        Release();
}

void StereoRenderTexture::Allocate(const RenderTextureDesc& desc)
{
    if (m_Allocated)
    {
        ErrorString("StereoRenderTexture already allocated.");
        return;
    }
    m_Allocated = true;
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    RenderTextureDesc eye = desc;
    m_Eyes[0] = pool.GetTempBuffer(eye);
    // GetTempBuffer may rewrite the description it is given, so the second eye starts from the
    // caller's values again.
    eye = desc;
    m_Eyes[1] = desc.vrUsage == 1 ? pool.GetTempBuffer(eye) : nullptr;
}

void StereoRenderTexture::Release()
{
    if (!m_Allocated)
    {
        ErrorString("Can't release a temp StereoRenderTexture that is not allocated.");
        return;
    }
    // The pool may already be gone at shut-down; it destroyed its textures then.
    if (TempRenderTextureManager* pool = GetTempRenderTextureManagerPtr())
    {
        pool->ReleaseTempBuffer(m_Eyes[0]);
        if (m_Eyes[1] != nullptr)
            pool->ReleaseTempBuffer(m_Eyes[1]);
    }
    m_Eyes[0] = m_Eyes[1] = nullptr;
    m_Allocated = false;
}
