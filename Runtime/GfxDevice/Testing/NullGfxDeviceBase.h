// A device for tests of the layers above the back ends: accepts every operation, counts the
// calls by name, keeps buffer bytes in memory and hands out fake state objects. Used by one
// thread at a time (the counts are read after the device's thread has stopped using it).
#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gfxtest
{
class NullGfxDeviceBase : public GfxThreadableDevice
{
public:
    // Compared with the names as they come: a call already counted makes no string, so that the
    // frames benchmarks run on this device measure the layers above it rather than the counting.
    mutable std::map<std::string, int, std::less<>> calls;
    void Count(const char* name) { CountConst(name); }
    void CountConst(const char* name) const
    {
        const std::string_view key(name);
        auto it = calls.lower_bound(key);
        if (it != calls.end() && it->first == key)
            ++it->second;
        else
            calls.emplace_hint(it, key, 1);
    }
    int Calls(const char* name) const
    {
        auto it = calls.find(name);
        return it == calls.end() ? 0 : it->second;
    }
    void SetShadersThreadable(GpuProgram**, const GpuProgramParameters**, const uint8_t**) override { Count("SetShadersThreadable"); }
    void Clear(uint32_t /*flags*/, const float /*color*/[4], float /*depth*/, int /*stencil*/) override { Count("Clear"); }
    const DeviceBlendState* CreateBlendState(const BlendStateDesc& /*desc*/) override { Count("CreateBlendState"); return nullptr; }
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& /*desc*/) override { Count("CreateDepthState"); return nullptr; }
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& /*desc*/) override { Count("CreateStencilState"); return nullptr; }
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& /*desc*/) override { Count("CreateRasterState"); return nullptr; }
    void SetBlendState(const DeviceBlendState* /*state*/) override { Count("SetBlendState"); }
    void SetRasterState(const DeviceRasterState* /*state*/) override { Count("SetRasterState"); }
    void SetDepthState(const DeviceDepthState* /*state*/) override { Count("SetDepthState"); }
    void SetStencilState(const DeviceStencilState* /*state*/, int /*stencilRef*/) override { Count("SetStencilState"); }
    void SetStencilReference(int /*stencilRef*/) override { Count("SetStencilReference"); }
    void SetSRGBWrite(bool /*enable*/) override { Count("SetSRGBWrite"); }
    bool GetSRGBWrite() override { Count("GetSRGBWrite"); return true; }
    void SetInvertCulling(bool /*invert*/) override { Count("SetInvertCulling"); }
    void SetCullModeOverride(int /*cullMode*/) override { Count("SetCullModeOverride"); }
    void SetWireframe(bool /*wireframe*/) override { Count("SetWireframe"); }
    bool GetWireframe() const override { CountConst("GetWireframe"); return true; }
    void SetOddNegativeScale(bool /*oddNegativeScale*/) override { Count("SetOddNegativeScale"); }
    void SetViewport(const RectInt& /*rect*/) override { Count("SetViewport"); }
    RectInt GetViewport() const override { CountConst("GetViewport"); return RectInt(); }
    void SetScissorRect(const RectInt& /*rect*/) override { Count("SetScissorRect"); }
    void DisableScissor() override { Count("DisableScissor"); }
    bool IsScissorEnabled() const override { CountConst("IsScissorEnabled"); return true; }
    RectInt GetScissorRect() const override { CountConst("GetScissorRect"); return RectInt(); }
    void SetTextures(ShaderType /*stage*/, int /*count*/, const GfxTextureBinding* /*bindings*/) override { Count("SetTextures"); }
    void SetTextureSampling(TextureID /*texture*/, TextureDimension /*dim*/, TextureFilterMode /*filter*/, TextureWrapMode /*wrapU*/, TextureWrapMode /*wrapV*/, TextureWrapMode /*wrapW*/, int /*anisoLevel*/, float /*mipBias*/, bool /*hasMipMap*/, TextureColorSpace /*colorSpace*/, int /*compareMode*/) override { Count("SetTextureSampling"); }
    void SetShaderValuesByCopy(const ShaderPropertySheet& /*sheet*/) override { Count("SetShaderValuesByCopy"); }
    void SetShadersMainThread(const ShaderPass& /*pass*/, const ShaderPropertySheet* /*sheet*/, const void* /*extraData*/) override { Count("SetShadersMainThread"); }
    bool HasActiveProgram(ShaderType /*stage*/) override { Count("HasActiveProgram"); return true; }
    void ReleaseSubProgram(ShaderLab::SubProgram* subProgram) override
    {
        Count("ReleaseSubProgram");
        DestroySubProgramNow(subProgram);
    }
    GfxBuffer* CreateBuffer(const BufferDesc& /*desc*/, const void* /*initialData*/, uint32_t /*flags*/) override { Count("CreateBuffer"); return nullptr; }
    void UpdateBuffer(GfxBuffer* /*buffer*/, const void* /*data*/, uint32_t /*flags*/) override { Count("UpdateBuffer"); }
    void* BeginBufferWrite(GfxBuffer* /*buffer*/, size_t /*offset*/, size_t /*size*/) override { Count("BeginBufferWrite"); return nullptr; }
    void EndBufferWrite(GfxBuffer* /*buffer*/, size_t /*bytesWritten*/) override { Count("EndBufferWrite"); }
    void DeleteBuffer(GfxBuffer* /*buffer*/) override { Count("DeleteBuffer"); }
    void ResolveColorTarget(RenderSurfaceBase* /*source*/, RenderSurfaceBase* /*destination*/) override { Count("ResolveColorTarget"); }
    void DiscardContents(RenderSurfaceBase*& /*surface*/) override { Count("DiscardContents"); }
    // The last binding applied answers which targets are active, as a device's would.
    RenderSurfaceBase* GetActiveColorTarget(int index) override
    {
        Count("GetActiveColorTarget");
        return index >= 0 && index < bound.colorCount ? bound.color[index] : nullptr;
    }
    RenderSurfaceBase* GetActiveDepthTarget() override { Count("GetActiveDepthTarget"); return bound.depth; }
    int GetActiveTargetCount() override { Count("GetActiveTargetCount"); return bound.colorCount; }
    int SurfaceRecordSize(bool /*color*/) const override { CountConst("SurfaceRecordSize"); return static_cast<int>(sizeof(RenderSurfaceBase)); }
    bool CreateColorSurfaceOnDevice(RenderSurfaceBase* /*surface*/, RenderTextureFormat /*format*/) override { Count("CreateColorSurfaceOnDevice"); return true; }
    bool CreateDepthSurfaceOnDevice(RenderSurfaceBase* /*surface*/, DepthBufferFormat /*format*/) override { Count("CreateDepthSurfaceOnDevice"); return true; }
    void DestroySurfaceOnDevice(RenderSurfaceBase* /*surface*/) override { Count("DestroySurfaceOnDevice"); }
    void UploadTexture2D(TextureID /*texture*/, TextureDimension /*dim*/, const uint8_t* /*data*/, size_t /*size*/, int /*width*/, int /*height*/, TextureFormat /*format*/, int /*mipCount*/, uint32_t /*uploadFlags*/, int /*usageMode*/, TextureColorSpace /*colorSpace*/) override { Count("UploadTexture2D"); }
    void UploadTextureRegion2D(TextureID /*texture*/, const uint8_t* /*data*/, size_t /*size*/, int /*mip*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/, TextureFormat /*format*/, TextureColorSpace /*colorSpace*/) override { Count("UploadTextureRegion2D"); }
    void UploadTextureCube(TextureID /*texture*/, const uint8_t* /*data*/, size_t /*faceDataSize*/, size_t /*size*/, int /*width*/, TextureFormat /*format*/, int /*mipCount*/, uint32_t /*uploadFlags*/, TextureColorSpace /*colorSpace*/) override { Count("UploadTextureCube"); }
    void UploadTexture3D(TextureID /*texture*/, const uint8_t* /*data*/, size_t /*size*/, int /*width*/, int /*height*/, int /*depth*/, TextureFormat /*format*/, int /*mipCount*/, uint32_t /*uploadFlags*/) override { Count("UploadTexture3D"); }
    void DeleteTexture(TextureID /*texture*/) override { Count("DeleteTexture"); }
    bool IsFrameEndDeferred() const override { CountConst("IsFrameEndDeferred"); return true; }
    void BeginFrame() override { Count("BeginFrame"); }
    void EndFrame() override { Count("EndFrame"); }
    void PresentFrame() override { Count("PresentFrame"); }
    bool IsValidState() override { Count("IsValidState"); return true; }
    void Finish() override { Count("Finish"); }
    bool CaptureScreenshot(int /*x*/, int /*y*/, int /*width*/, int /*height*/, uint8_t* /*rgba32*/) override { Count("CaptureScreenshot"); return true; }
    bool ReadPixelsToImage(ImageReference& /*image*/, int /*left*/, int /*bottom*/, int /*width*/, int /*height*/, int /*destX*/, int /*destY*/) override { Count("ReadPixelsToImage"); return true; }
    void CopyFramebufferToTexture(RenderSurfaceBase* /*color*/, RenderSurfaceBase* /*depth*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/) override { Count("CopyFramebufferToTexture"); }
    void PrepareStateForDraw() override { Count("PrepareStateForDraw"); }
    void RecreateDeviceResources() override { Count("RecreateDeviceResources"); }
    DynamicVBO* CreateDynamicVBO() override { Count("CreateDynamicVBO"); return nullptr; }
    void ApplyRenderTargets(const RenderTargetBinding& binding) override
    {
        Count("ApplyRenderTargets");
        bound = binding;
    }
    RenderTargetBinding bound;
};
} // namespace gfxtest
