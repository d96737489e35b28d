// The mirror: the eye textures shown on the phone's own screen after the eyes rendered, one eye
// or both side by side, fitted into the screen (letterbox) or filling it (cropped), or both eyes
// through the lens-distortion meshes the device implementation computes. Also the textured quad
// and the clear the eye texture copies share with it. Main thread.
#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Material;
class Mesh;
class RenderTexture;
class Shader;
class Texture;
class VREyeTextureManager;
struct VRDeviceRuntime;

// The distortion mirror's resources: the shader "Hidden/VR/Internal-VRDistortion", its material
// and one "DistortMesh" per eye, built from the runtime's distortion callback once and again only
// when the runtime reports them stale (after a window recreation). The meshes are a 40 x 40 grid
// in normalized screen space, eye 0 in x [0, 0.5] and eye 1 in [0.5, 1].
class VRDistortionResources
{
public:
    static constexpr int32_t kGridSize = 40;

    VRDistortionResources() = default;
    ~VRDistortionResources();
    VRDistortionResources(const VRDistortionResources&) = delete;
    VRDistortionResources& operator=(const VRDistortionResources&) = delete;

    Mesh* GetMesh(int32_t eye) const;
    Material* GetMaterial() const;

private:
    friend void PrepareDistortion(VRDistortionResources& resources, const VRDeviceRuntime& runtime);
    Shader* m_Shader = nullptr;
    bool m_ShaderSearched = false;
    int32_t m_MaterialID = 0;
    int32_t m_MeshIDs[2] = { 0, 0 };
};

// Finds the shader and makes the material once; (re)builds each eye's mesh that is missing, or
// every mesh when the runtime reports them stale.
void PrepareDistortion(VRDistortionResources& resources, const VRDeviceRuntime& runtime);
// Fills the mesh from the runtime's distortion callback for the eye.
void BuildDistortionMesh(const VRDeviceRuntime& runtime, int32_t eye, Mesh& mesh);
// Draws each eye's mesh with its texture into the target (null: the back buffer).
void DrawDistortion(VRDistortionResources& resources, Texture* eye0, Texture* eye1, RenderTexture* target);

// Fits a source rectangle of a texture into a region of the screen, both keeping their centres:
// with letterbox the destination shrinks to the image's proportions, otherwise the source is
// cropped to the region's. Texture coordinates out in source min and max, normalized target
// coordinates in destination min and max.
void FitRectangles(const Vector2f& textureSize, const Rectf& source, const Vector2f& screenSize, const Rectf& region, bool letterbox, Vector2f& sourceMin,
                   Vector2f& sourceMax, Vector2f& destinationMin, Vector2f& destinationMax);

// Draws the source part of the texture into the destination part of the target (null: the back
// buffer) with the engine's copy material (its array variant for arrays), one quad per pass; the
// source's y range upside down when flipY.
void DrawTexturedQuad(Texture* texture, const Vector2f& sourceMin, const Vector2f& sourceMax, RenderTexture* target, const Vector2f& destinationMin,
                      const Vector2f& destinationMax, bool flipY, bool isArray);
// Eye 0 into the left half of the target and eye 1 into the right half, each texture whole.
void ComposeDoubleWide(Texture* eye0, Texture* eye1, RenderTexture* target);
// The manager's current set over the whole target (null: the back buffer), eye 0 on the left
// half and eye 1 on the right: a double-wide texture as it is, the others one quad per eye.
void BlitEyesToTarget(const VREyeTextureManager& manager, RenderTexture* target);
// Clears the texture (every slice of an array) to transparent black, depth 1, stencil 0; flags
// as the device's clear takes them (7: colour, depth and stencil).
void ClearTexture(RenderTexture* texture, uint32_t flags);

// Modes 1 (left eye), 2 (right eye) and 3 (both side by side) from the manager's current set,
// and 4 (through the distortion meshes); 0 draws nothing. Option non-zero letterboxes.
void Mirror(VREyeTextureManager& manager, const VRDeviceRuntime& runtime, int32_t mode, int32_t option, const Rectf& left, const Rectf& right,
            RenderTexture* target);
