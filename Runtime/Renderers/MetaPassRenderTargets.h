// The render-target entries of the global illumination's meta-pass services over the temporary
// pool and RenderTexture::SetActive. The GI glue's adapter derives from this class and adds the
// device and meta-pass entries. Main thread.
#pragma once

#include "Runtime/RenderGlue/MetaPassReadback.h"

class MetaPassRenderTargets : public renderglue::MetaPassServices
{
public:
    // depthBits 0, 16 or 24; flags are the pool's options; readWrite 1 linear, 2 sRGB;
    // dimension 4 asks for a cube, 5 for a 2D array.
    void* GetTempBuffer(int32_t width, int32_t height, int32_t depthBits, int32_t colorFormat, int32_t flags, int32_t readWrite, int32_t dimension,
                        int32_t samples) override;
    void ReleaseTempBuffer(void* renderTexture) override;
    void SetActiveRenderTarget(void* renderTexture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags) override;
};
