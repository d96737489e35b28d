// Fixtures of the GUI element tests: a recording main device whose pass applications are named
// by their vertex program's code (with the sheet, the matrices and the sRGB-write state each one
// met), which also records its clears and immediate-mode draws, an 800 x 600 screen, a GUI-texture shader of named passes in the shader name map, and
// textures and game objects destroyed with the scope. The element manager starts empty.
#pragma once

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/GUIElements/GUILayer.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Passes/ShaderProgram.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace guitest
{
inline void RegisterGUITestClasses()
{
    cameratest::RegisterTestCameraClasses();
    AddClassRegistrationFunction(&RegisterShadingClasses);
    AddClassRegistrationFunction(&RegisterGUIElementClasses);
}

class GUIDevice : public gfxtest::DrawRecordingDevice
{
public:
    struct Applied
    {
        std::string pass; // the vertex program's code
        const ShaderPropertySheet* sheet;
        Matrix4x4f projection, view;
        bool sRGBWrite;
        Matrix4x4f world;
    };
    // Pass applications reach SetShadersMainThread, with the sheet, on a device that is not threadable.
    GUIDevice() { m_IsThreadable = false; }
    GpuProgram* CreateGpuProgram(int, const GpuProgramSource& source, CreateGpuProgramOutput&) override
    {
        m_Programs.push_back(std::make_unique<GpuProgram>());
        m_Names[m_Programs.back().get()] = source.text;
        return m_Programs.back().get();
    }
    void DestroyGpuProgram(GpuProgram*) override {}
    void SetShadersMainThread(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void*) override
    {
        const std::string name = pass.subPrograms[1] != nullptr ? m_Names[pass.subPrograms[1]->GetGpuProgram()] : std::string();
        applied.push_back(Applied{ name, sheet, GetProjectionMatrix(), GetViewMatrix(), sRGBWrite, GetWorldMatrix() });
    }
    // Buffers with memory behind them, so meshes drawn now reach DrawBuffers.
    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void* initialData, uint32_t) override
    {
        auto buffer = std::make_unique<gfxtest::MemoryBuffer>();
        buffer->m_Desc = desc;
        buffer->bytes.assign(static_cast<size_t>(desc.size), 0);
        if (initialData != nullptr)
            std::memcpy(buffer->bytes.data(), initialData, buffer->bytes.size());
        m_Buffers.push_back(std::move(buffer));
        return m_Buffers.back().get();
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t) override { return static_cast<gfxtest::MemoryBuffer*>(buffer)->bytes.data() + offset; }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t) override
    {
        auto& bytes = static_cast<gfxtest::MemoryBuffer*>(buffer)->bytes;
        if (data != nullptr)
            std::memcpy(bytes.data(), data, bytes.size());
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        for (auto& b : m_Buffers)
            if (b.get() == buffer)
                b.reset();
    }
    void SetSRGBWrite(bool enable) override { sRGBWrite = enable; }
    bool GetSRGBWrite() override { return sRGBWrite; }
    void Clear(uint32_t flags, const float color[4], float, int) override
    {
        Count("Clear");
        clears.push_back(Cleared{ flags, ColorRGBA(color[0], color[1], color[2], color[3]) });
    }
    // Immediate mode: each draw with its colour (the last one given), the pass applied last, and
    // its vertices' positions and first texture coordinates.
    void ImmBegin(PrimitiveTopology topology, uint32_t) override
    {
        immediate.push_back(Immediate{ topology, ColorRGBA(1, 1, 1, 1), applied.empty() ? std::string() : applied.back().pass, {} });
    }
    void ImmColor(float r, float g, float b, float a) override
    {
        if (!immediate.empty())
            immediate.back().colour = ColorRGBA(r, g, b, a);
    }
    void ImmTexCoordAll(float x, float y, float) override
    {
        m_ImmU = x;
        m_ImmV = y;
    }
    void ImmVertex(float x, float y, float) override
    {
        if (!immediate.empty())
            immediate.back().vertices.push_back(ImmediateVertexRecord{ x, y, m_ImmU, m_ImmV });
    }
    void ImmEnd() override {}

    struct Cleared
    {
        uint32_t flags;
        ColorRGBA colour;
    };
    struct ImmediateVertexRecord
    {
        float x, y, u, v;
    };
    struct Immediate
    {
        PrimitiveTopology topology;
        ColorRGBA colour;
        std::string pass;
        std::vector<ImmediateVertexRecord> vertices;
    };
    std::vector<Applied> applied;
    std::vector<Cleared> clears;
    std::vector<Immediate> immediate;
    bool sRGBWrite = true;

private:
    std::vector<std::unique_ptr<GpuProgram>> m_Programs;
    std::map<const GpuProgram*, std::string> m_Names;
    std::vector<std::unique_ptr<gfxtest::MemoryBuffer>> m_Buffers;
    float m_ImmU = 0, m_ImmV = 0;
};

class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 800; }
    int32_t GetHeight() const override { return 600; }
};

// A shader of the named passes (each pass's programs hold its name as their code).
inline Shader* MakeNamedPassShader(shadertest::Objects& objects, const char* name, const std::vector<std::string>& passes)
{
    std::vector<SerializedPass> list;
    for (const std::string& pass : passes)
        list.push_back(shadertest::NormalPass(pass.c_str(), { shadertest::Variant("", pass.c_str()) }, { shadertest::Variant("", pass.c_str()) }));
    SerializedShader parsed = shadertest::ShaderWith(name, { list });
    shadertest::AddProperty(parsed, "_MainTex", 4, 0);
    return objects.MakeShader(parsed);
}

class GUIScene
{
public:
    explicit GUIScene(std::vector<std::string> guiPasses = { "gui" })
        : m_Caps(GetGraphicsCapabilities()), m_Previous(GetMainGfxDevice()), m_Screen(800, 600), m_Mapper(shaders)
    {
        cameratest::EnsureCameraObjectModel();
        SetMainGfxDevice(&device);
        SetScreenManager(new FixedScreen());
        GetGraphicsCapabilities().gl.npotSupport = 2;
        guiShader = MakeNamedPassShader(shaders, "Hidden/Internal-GUITexture", guiPasses);
        m_Mapper.mapper->AddShader(guiShader, core::string("Hidden/Internal-GUITexture"));
        GUITexture::CleanupClass();
        DestroyGUIElementManager();
        CreateGUIElementManager();
    }
    ~GUIScene()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
        GUITexture::CleanupClass();
        DestroyGUIElementManager();
        CreateGUIElementManager();
        GetCameraManager().Clear();
        DestroyScreenManager();
        // What holds objects of this scene's device (the text cache's meshes, which outlive the
        // scene) lets go of them as it does for the main device, so a later device never meets them.
        gfxtest::GiveBackMainDevice(&device, m_Previous);
        GetGraphicsCapabilities() = m_Caps;
    }
    GUIScene(const GUIScene&) = delete;
    GUIScene& operator=(const GUIScene&) = delete;

    Texture2D* MakeTexture(int32_t width, int32_t height, bool mipmaps = false)
    {
        Texture2D* texture = Object::Produce<Texture2D>(0, kMemBaseObject);
        m_Made.push_back(texture->GetInstanceID());
        texture->ResetToDefaults();
        texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        texture->InitTexture(width, height, kTexFormatRGBA32, mipmaps ? Texture2D::kInitMipmaps : 0u);
        return texture;
    }
    GUITexture& MakeElement(Texture* texture, const Vector3f& position = Vector3f(0.5f, 0.5f, 0), const Vector3f& scale = Vector3f(1, 1, 1),
                            uint32_t layer = 0)
    {
        GameObject* go = CreateGameObject("GUI", "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        go->SetLayer(layer);
        go->GetTransform().SetLocalPosition(position);
        go->GetTransform().SetLocalScale(scale);
        GUITexture* element = static_cast<GUITexture*>(AddComponent(*go, GUITexture::GetTypeStatic()));
        if (texture != nullptr)
            element->SetTexture(texture);
        return *element;
    }
    // A camera with a GUI layer; the camera's pixel rectangle covers the normalized viewport.
    GUILayer& MakeLayer(const Rectf& viewport = Rectf(0, 0, 1, 1))
    {
        GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        Camera* camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
        camera->SetNormalizedViewportRect(viewport);
        return *static_cast<GUILayer*>(AddComponent(*go, GUILayer::GetTypeStatic()));
    }
    Camera& CameraOf(GUILayer& layer) { return *layer.GetGameObject().QueryComponent<Camera>(); }
    void Render(GUILayer& layer)
    {
        Camera& camera = CameraOf(layer);
        layer.RenderGUILayer(camera.GetCullingMask(), camera.GetPixelRect(), GetGlobalShaderContext());
    }
    // The elements whose sheets the applied passes carried, in order.
    std::vector<const GUITexture*> DrawnElements(const std::vector<const GUITexture*>& candidates) const
    {
        std::vector<const GUITexture*> out;
        for (const GUIDevice::Applied& a : device.applied)
            for (const GUITexture* c : candidates)
                if (c->GetPropertySheet() == a.sheet)
                    out.push_back(c);
        return out;
    }
    template<class T>
    T* Keep(T* object)
    {
        m_Made.push_back(object->GetInstanceID());
        return object;
    }

    GUIDevice device;
    shadertest::Objects shaders;
    Shader* guiShader = nullptr;

private:
    GraphicsCaps m_Caps;
    GfxDevice* m_Previous;
    cameratest::ScopedScreen m_Screen;
    shadertest::MapperScope m_Mapper;
    std::vector<int32_t> m_Made;
};
} // namespace guitest
