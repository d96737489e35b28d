// The sky behind a camera that clears with its skybox: the `Skybox` component (a camera's own sky
// material), RenderSkybox, the two static sky meshes (a cube drawn face by face for six-pass sky
// shaders, a tessellated sphere for the rest) and the sun constants the sky shaders read. The
// environment capture of the global illumination draws sky materials with DrawSkyboxFace and
// DrawSkyboxSphere too. Main thread, drawing through the main device.
//
// A sky shader draws the sphere even with six passes when its active subshader carries the tag
// "SkyboxMesh" = "Sphere" (the single-mesh sky shaders).
#pragma once

#include "Runtime/Objects/Object.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

class Camera;
class GfxDevice;
class Material;
class Shader;

class Skybox : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Skybox, Behaviour)
public:
    static constexpr int32_t kClassID = 45;

    explicit Skybox(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Skybox() override;

    // A sky needs no per-frame work.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Null when unset or gone.
    Material* GetMaterial() const;
    void SetMaterial(Material* material);

private:
    PPtr<Material> m_CustomSkybox;
};

void RegisterSkyboxClasses();

// The camera's sky: its enabled Skybox component's material, else the render settings'.
Material* GetCameraSkyboxMaterial(const Camera& camera);

// Draws the sky for the camera (nothing for a null material), its world, view and projection
// matrices restored afterwards.
void RenderSkybox(Material* material, const Camera& camera);
// Face k of the cube (z+, z-, x+, x-, y+, y-) with pass k; the sphere with every pass of type
// ALWAYS, VERTEX or FORWARDBASE. Both skip passes the material disables.
void DrawSkyboxFace(Material& material, int32_t face);
void DrawSkyboxSphere(Material& material);
// Whether the shader's active subshader is marked as a single-mesh sky shader.
bool IsSingleMeshSkyShader(const Shader* shader);
// The sun's colour and direction, no vertex lights and the ambient harmonics, for the sky shaders.
void SetupSkyboxLighting(GfxDevice& device);
// Frees the two meshes (they are made again on the next draw). Run before the device goes.
void ReleaseSkyboxMeshes();

// The sphere as built (positions, three floats per vertex); made on first use.
int32_t GetSkyboxSphereTriangleCount();
const float* GetSkyboxSpherePositions();
