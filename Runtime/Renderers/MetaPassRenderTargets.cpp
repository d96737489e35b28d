/*
 * Passes the meta pass's render-target requests on to the temporary pool and
 * RenderTexture::SetActive, turning the untyped handles back into RenderTexture pointers.
 */
#include "Runtime/Renderers/MetaPassRenderTargets.h"

#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"

void* MetaPassRenderTargets::GetTempBuffer(int32_t width, int32_t height, int32_t depthBits, int32_t colorFormat, int32_t flags, int32_t readWrite,
                                           int32_t dimension, int32_t samples)
{
    // The dimension alone decides these two bits, so a caller's own cube or array bit cannot
    // contradict it: flags 0x21 with dimension 4 become 0x1.
    uint32_t options = static_cast<uint32_t>(flags) & ~(0x1u | 0x20u);
    if (dimension == kTexDimCube)
        options |= 0x1u;
    else if (dimension == kTexDim2DArray)
        options |= 0x20u;
    return GetTempRenderTextureManager().GetTempBuffer(width, height, DepthFormatFromBits(depthBits), colorFormat, options, readWrite, 0, samples);
}

void MetaPassRenderTargets::ReleaseTempBuffer(void* renderTexture)
{
    // Without a pool the release does nothing.
    if (TempRenderTextureManager* pool = GetTempRenderTextureManagerPtr())
        pool->ReleaseTempBuffer(static_cast<RenderTexture*>(renderTexture));
}

void MetaPassRenderTargets::SetActiveRenderTarget(void* renderTexture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags)
{
    RenderTexture::SetActive(static_cast<RenderTexture*>(renderTexture), mipLevel, cubeFace, depthSlice, flags);
}
