// The mirror: the eye textures shown on the phone's own screen after the eyes rendered, one eye
// or both side by side, fitted into the screen (letterbox) or filling it (cropped).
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

struct VRFittedRects
{
    Vector2f sourceMin, sourceMax;           // texture coordinates
    Vector2f destinationMin, destinationMax; // normalized target coordinates
};

// Fits a source rectangle of a texture into a region of the screen, both keeping their centres:
// with letterbox the destination shrinks to the image's proportions, otherwise the source is
// cropped to the region's.
VRFittedRects FitVRRectangles(const Vector2f& textureSize, const Rectf& source, const Vector2f& screenSize, const Rectf& region, bool letterbox);

// Draws the source part of the texture into the destination part of the target (null: the back
// buffer) with the engine's copy material (its array variant for arrays).
void DrawVRTexturedQuad(Texture* texture, const VRFittedRects& rects, RenderTexture* target, bool flipY, bool isArray);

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

    void Prepare(const VRDeviceRuntime& runtime);
    void Draw(Texture* eye0, Texture* eye1, RenderTexture* target);
    Mesh* GetMesh(int32_t eye) const;
    Material* GetMaterial() const;

private:
    Shader* m_Shader = nullptr;
    bool m_ShaderSearched = false;
    int32_t m_MaterialID = 0;
    int32_t m_MeshIDs[2] = { 0, 0 };
};

// Fills the mesh from the runtime's distortion callback for the eye.
void BuildVRDistortionMesh(const VRDeviceRuntime& runtime, int32_t eye, Mesh& mesh);

// Modes 1 (left eye), 2 (right eye) and 3 (both side by side) from the manager's current set,
// and 4 (through the distortion meshes); 0 draws nothing.
void MirrorVREyes(VREyeTextureManager& manager, const VRDeviceRuntime& runtime, const Rectf& left, const Rectf& right, RenderTexture* target);
