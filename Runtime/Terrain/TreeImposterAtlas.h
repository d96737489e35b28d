// TreeImposterAtlas: the pictures that stand for the mesh trees beyond the cross-fade band. A
// hidden orthographic camera draws every mesh-tree prototype once into its own full-height
// column of a render texture, seen from the rendering camera's pitch and yaw, and draws them
// again only when those angles turn by 0.1 degrees or more. While the camera turns a texture
// without mip maps serves; after 16 still frames the atlas is drawn once more into a mip-mapped
// twin, which serves until the next turn. The billboard meshes cut their quads from it: one
// persistent mesh per culling leaf that lies wholly beyond the band (re-indexed only when the
// camera moves into another direction around the leaf) and one rebuilt every frame for the
// trees of partly near leaves. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Camera;
class GameObject;
class Material;
class Mesh;
class RenderTexture;
class ShaderPropertySheet;
class TreeCells;
class TreeCollection;
struct TreeCell;

// The imposter view terms from the camera's pitch (radians): 1 - cos(pitch), the squash factor
// of the mesh trees' squash plane (at least 0.1) and the smoothed value it comes from.
struct TreeViewParameters
{
    float pitchTerm;
    float squashFactor;
    float value;
};
TreeViewParameters ComputeTreeViewParameters(float pitch);

// The atlas columns of prototypes of these aspects (width over height; NaN counts as 1): one
// slot per prototype in normalised texture coordinates with a texel of margin at each side.
// Returns the atlas width in pixels (a power of two, at most 2048; the height is 256).
int32_t LayoutTreeImposterSlots(const float* aspects, size_t count, dynamic_array<Rectf>& slots);

// The view sector of a camera position around a box's rectangle: column + 3 row, column 0, 1, 2
// for x at or left of, inside, right of the box; row 0, 1, 2 for z beyond, inside, at or before.
inline int32_t ComputeTreeViewSector(const Vector3f& camera, const Vector3f& boxMin, const Vector3f& boxMax)
{
    const int32_t column = camera.x <= boxMin.x ? 0 : camera.x > boxMax.x ? 2 : 1;
    const int32_t row = camera.z > boxMax.z ? 0 : camera.z <= boxMin.z ? 2 : 1;
    return column + 3 * row;
}

class TreeImposterAtlas
{
public:
    static constexpr int32_t kSlotHeight = 256;
    static constexpr int32_t kMaximumWidth = 2048;
    static constexpr int32_t kStillFramesForMipMaps = 16;

    explicit TreeImposterAtlas(TreeCollection& trees);
    ~TreeImposterAtlas();
    TreeImposterAtlas(const TreeImposterAtlas&) = delete;
    TreeImposterAtlas& operator=(const TreeImposterAtlas&) = delete;

    // Draws the atlas again when the camera turned, or once into the mip-mapped texture after
    // 16 still frames; true when the current texture changed (its users then take it).
    bool Update(Camera& renderingCamera);
    RenderTexture* GetCurrentTexture() const { return m_UsingMipMaps ? m_MipMapped : m_Plain; }
    RenderTexture* GetPlainTexture() const { return m_Plain; }
    RenderTexture* GetMipMappedTexture() const { return m_MipMapped; }
    bool IsUsingMipMaps() const { return m_UsingMipMaps; }
    int32_t GetUnchangedFrames() const { return m_UnchangedFrames; }
    int32_t GetWidth() const { return m_Width; }
    const dynamic_array<Rectf>& GetSlots() const { return m_Slots; }
    Camera* GetCamera() const { return m_Camera; }
    // The imposter camera's world-to-camera matrix of the last drawing (identity before).
    const Matrix4x4f& GetCameraMatrix() const { return m_CameraMatrix; }
    TreeViewParameters ViewParameters() const { return ComputeTreeViewParameters(m_LastPitch); }

    // The quads of the instances, in list order, into the mesh: four vertices each (position,
    // colour, two texture coordinates), with the 16-bit triangles when withIndices.
    void BuildBillboardMesh(const TreeCells& cells, bool linearColorSpace, Mesh& mesh, const uint32_t* instances, size_t count, bool withIndices) const;
    // The leaf's quads far side first for its current view sector (kept in instance order when the
    // camera is inside its rectangle), set as the triangles of its batch mesh.
    void ReorderCellBatch(TreeCell& cell) const;
    // The shader values the billboards read: the imposter camera's axes, the squash factor, the
    // rendering camera's position with the pitch term, and the tree distance squared.
    void SetBillboardCameraParameters(ShaderPropertySheet& sheet, const Vector3f& cameraPosition, float treeDistanceSq) const;

private:
    void SetTarget(RenderTexture* texture);
    void Draw(Camera& renderingCamera);
    void RenderPrototype(const Rectf& slot, size_t prototype);

    TreeCollection& m_Trees;
    dynamic_array<Rectf> m_Slots{ kMemTerrain };
    int32_t m_Width = 0;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Plain = nullptr;
    RenderTexture* m_MipMapped = nullptr;
    float m_LastPitch;
    float m_LastYaw;
    bool m_UsingMipMaps = true;
    int32_t m_UnchangedFrames = 0;
    Matrix4x4f m_CameraMatrix;
};

// Adds the billboard mesh to the camera's renderers for this frame: identity matrix, the
// billboard material, casting and receiving shadows, submesh 0, with the billboard values.
void DrawTreeBillboardMesh(Mesh& mesh, Material* material, int32_t layer, Camera& camera, const ShaderPropertySheet& sheet);
