// StereoRenderTexture: the one or two temporary render textures (one per eye) a stereo camera
// stack renders into, taken from the temporary pool and returned to it. Each camera-stack render
// state holds one pair by value. Main thread.
#pragma once

#include "Runtime/Renderers/TempRenderTextureManager.h"

class RenderTexture;

class StereoRenderTexture
{
public:
    StereoRenderTexture() = default;
    // A pair still allocated goes back to the pool.
    ~StereoRenderTexture();
    StereoRenderTexture(const StereoRenderTexture&) = delete;
    StereoRenderTexture& operator=(const StereoRenderTexture&) = delete;

    // Eye 0 from the pool, and eye 1 too for VR usage 1 (two eye textures).
    void Allocate(const RenderTextureDesc& desc);
    void Release();
    bool IsEmpty() const { return m_Eyes[0] == nullptr; }
    bool IsAllocated() const { return m_Allocated; }
    // The eye's texture; both eyes share eye 0 without a second texture.
    RenderTexture* GetEye(int32_t index) const { return m_Eyes[1] != nullptr && index == 1 ? m_Eyes[1] : m_Eyes[0]; }

private:
    RenderTexture* m_Eyes[2] = { nullptr, nullptr };
    bool m_Allocated = false;
};
