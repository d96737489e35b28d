// Fixtures of the render loop tests: a null main device with memory behind its buffers, fake GPU
// programs (the source text of each applied pass is recorded, so a test sees which passes drew)
// and a record of every DrawBuffers; and a scene of a camera looking along +z from
// (0, 0, -3) at mesh renderers near the origin, destroyed with its scope.
#pragma once

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <string>
#include <vector>

namespace renderlooptest
{
inline void RegisterRenderLoopTestClasses()
{
    cameratest::RegisterTestCameraClasses();
    AddClassRegistrationFunction(&RegisterShadingClasses);
    AddClassRegistrationFunction(&RegisterMeshClasses);
    AddClassRegistrationFunction(&RegisterRendererClasses);
    AddClassRegistrationFunction(&RegisterMeshRendererClasses);
}

class RenderLoopDevice : public gfxtest::CountingGfxDevice
{
public:
    struct Draw
    {
        DrawRange range;
        Matrix4x4f world;
    };
    RenderLoopDevice() : m_Previous(GetMainGfxDevice()) { SetMainGfxDevice(this); }
    ~RenderLoopDevice() override { gfxtest::GiveBackMainDevice(this, m_Previous); }
    GpuProgram* CreateGpuProgram(int, const GpuProgramSource& source, CreateGpuProgramOutput&) override
    {
        GpuProgram* program = new GpuProgram();
        programs.push_back(Program{ program, source.text });
        return program;
    }
    void ExecuteAsync(int count, GfxDeviceAsyncFunc func, GfxDeviceAsyncCommandArgs** args, void* userData, const JobFence& depends) override
    {
        jobCounts.push_back(count);
        gfxtest::CountingGfxDevice::ExecuteAsync(count, func, args, userData, depends);
    }
    // Asked per draw: answered without the null device's call count.
    bool HasActiveProgram(ShaderType stage) override { return stage == kShaderVertex; }
    VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey&) override { return DeviceDeclaration(); }
    void DestroyGpuProgram(GpuProgram* program) override
    {
        programs.erase(std::remove_if(programs.begin(), programs.end(), [program](const Program& p) { return p.program == program; }), programs.end());
        delete program;
    }
    void SetShadersThreadable(GpuProgram* stages[kShaderTypeCount], const GpuProgramParameters**, const uint8_t**) override
    {
        for (const Program& p : programs)
            if (p.program == stages[1])
                applied.push_back(p.text);
    }
    void DrawBuffers(GfxBuffer*, const VertexStreamBinding*, int, const DrawRange* ranges, int rangeCount, VertexDeclaration*, uint32_t) override
    {
        for (int i = 0; i < rangeCount; ++i)
            draws.push_back(Draw{ ranges[i], m_WorldMatrix });
    }
    // Whether a pass applied so far has programs whose source holds the text.
    bool Applied(const char* text) const
    {
        for (const std::string& s : applied)
            if (s.find(text) != std::string::npos)
                return true;
        return false;
    }

    struct Program
    {
        const GpuProgram* program;
        std::string text;
    };
    std::vector<Program> programs;
    std::vector<std::string> applied; // the vertex program's source of each applied pass
    std::vector<Draw> draws;
    std::vector<int> jobCounts; // of each ExecuteAsync

private:
    GfxDevice* m_Previous;
};

// A pass whose programs' source text names it.
inline SerializedPass NamedPass(const char* text, const char* lightMode)
{
    return shadertest::NormalPass(text, { shadertest::Variant("", text) }, { shadertest::Variant("", text) }, lightMode);
}

class Scene
{
public:
    Scene() : m_Screen(64, 64)
    {
        cameratest::EnsureCameraObjectModel();
        GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        go->GetTransform().SetPosition(Vector3f(0, 0, -3));
        camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
        camera->SetClearFlags(kCameraClearSolidColor);
    }
    ~Scene()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
        GetCameraManager().Clear();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A mesh of one triangle per submesh, near the origin.
    Mesh* MakeMesh(uint32_t subMeshes)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_Made.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> p;
        for (uint32_t s = 0; s < subMeshes; ++s)
        {
            p.push_back(Vector3f(-0.5f, -0.5f, 0.1f * s));
            p.push_back(Vector3f(0.5f, -0.5f, 0.1f * s));
            p.push_back(Vector3f(0.0f, 0.5f, 0.1f * s));
        }
        mesh->SetVertices(p.data(), static_cast<uint32_t>(p.size()));
        mesh->SetSubMeshCount(subMeshes);
        for (uint32_t s = 0; s < subMeshes; ++s)
        {
            const uint16_t indices[3] = { uint16_t(s * 3), uint16_t(s * 3 + 1), uint16_t(s * 3 + 2) };
            mesh->SetIndices(indices, 3, s, kPrimitiveTriangles, Mesh::kIndices16Bit);
        }
        return mesh;
    }
    // A game object with a mesh filter (when mesh is given) and a mesh renderer with the materials.
    MeshRenderer& MakeRenderer(Mesh* mesh, const std::vector<Material*>& materials, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = CreateGameObject("Renderer", "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        go->GetTransform().SetPosition(position);
        if (mesh != nullptr)
            static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()))->SetSharedMesh(mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        renderer->SetMaterialCount(static_cast<int32_t>(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(materials[i], static_cast<int32_t>(i));
        renderer->UpdateTransformInfo();
        return *renderer;
    }
    // One frame of the camera manager's on-screen cameras.
    void Render() { GetCameraManager().RenderCameras(0); }

    Camera* camera = nullptr;
    shadertest::Objects shaders;

private:
    cameratest::ScopedScreen m_Screen;
    std::vector<int32_t> m_Made;
};
} // namespace renderlooptest
