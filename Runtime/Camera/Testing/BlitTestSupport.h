// The environment of the blit and camera render-texture tests: a recording device installed as
// the main device, the global shader context, and a script mapper holding the blit's copy
// shaders (one pass each, with a "_MainTex"); everything put back when the scope ends.
#pragma once

#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <memory>
#include <vector>

namespace blittest
{
// A shader of that name with the given number of plain passes and a "_MainTex".
inline Shader* CopyShader(shadertest::Objects& objects, const char* name, int passes)
{
    std::vector<SerializedPass> list;
    for (int i = 0; i < passes; ++i)
        list.push_back(shadertest::SimplePass(""));
    SerializedShader parsed = shadertest::ShaderWith(name, { list });
    shadertest::AddProperty(parsed, "_MainTex", 4, 0);
    return objects.MakeShader(parsed);
}

class BlitEnvironment
{
public:
    BlitEnvironment(GfxDevice& device, shadertest::Objects& objects) : m_Previous(GetMainGfxDevice()), m_Device(&device)
    {
        cameratest::EnsureCameraObjectModel();
        SetMainGfxDevice(&device);
        CreateGlobalShaderContext();
        mapper.reset(new shadertest::MapperScope(objects));
        for (const char* name : { "Hidden/BlitCopy", "Hidden/BlitCopyDepth", "Hidden/VR/BlitCopyFromTexArray" })
            mapper->mapper->AddShader(CopyShader(objects, name, 1), core::string(name));
    }
    ~BlitEnvironment()
    {
        CleanupBlitMaterials();
        RenderTexture::SetActive(nullptr);
        GetTempRenderTextureManager().ReleaseAll();
        mapper.reset();
        gfxtest::GiveBackMainDevice(m_Device, m_Previous);
    }
    BlitEnvironment(const BlitEnvironment&) = delete;
    BlitEnvironment& operator=(const BlitEnvironment&) = delete;

    std::unique_ptr<shadertest::MapperScope> mapper;

private:
    GfxDevice* m_Previous;
    GfxDevice* m_Device;
};
} // namespace blittest
