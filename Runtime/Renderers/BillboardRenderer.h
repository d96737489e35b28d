// The billboard renderer: places a billboard asset in the scene. No camera-facing geometry is
// built on the CPU: every vertex carries the billboard's world position, its 2D corner and its
// scale and yaw, and the shader turns the corner towards the camera from the per-camera vectors
// SetBillboardCameraParams publishes. Many billboards of one asset draw in one call, their
// vertices written by geometry jobs. Main thread, except the vertex jobs (job threads).
//
// Done here: the asset link, bounds and the scale-and-yaw placement from the transform, the
// node and its draw callbacks, batching, the camera vectors and keyword (with the scope that
// restores them after a render from another view). Not done here: the renderer update system's
// per-kind table (placement follows scene entry and asset changes).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Renderers/BillboardAsset.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstddef>
#include <cstdint>

class ShaderPropertySheet;

class BillboardRenderer : public Renderer, public AssetUser
{
    ORVEX_DECLARE_OBJECT_CLASS(BillboardRenderer, Renderer)
public:
    static constexpr int32_t kClassID = 227;

    explicit BillboardRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~BillboardRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Renderer::Transfer(transfer);
        transfer.Transfer(m_Billboard, "m_Billboard");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // ---- BaseRenderer: one slot, the asset's material.
    int32_t GetMaterialCount() const override;
    int32_t GetMaterial(int32_t index) const override;
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;

    void SetBillboard(BillboardAsset* asset);
    BillboardAsset* GetCachedAsset() const { return m_CachedAsset; }
    int32_t GetBillboardID() const { return m_Billboard.GetInstanceID(); }
    // Resolves m_Billboard; a new asset moves the user link and the local bounds.
    void RefreshAsset();
    // The asset told its users it changed or is going away.
    void OnAssetChanged() override { UpdateLocalBounds(); }
    void OnAssetDeleted() override;
    void UpdateLocalBounds();
    // Scale, yaw, world matrix (scale and translation only) and bounds from the transform.
    void UpdateTransformState(int32_t frame);

    float GetScaleX() const { return m_Params[0]; }
    float GetScaleY() const { return m_Params[1]; }
    float GetRotation() const { return m_Params[2]; }
    // The tree wind's clock value that the billboard shader sways by (0 without wind).
    float GetWindValue() const { return m_Params[3]; }
    void SetWindValue(float value) { m_Params[3] = value; }

    static void InitializeClass();

protected:
    void OnAddedToScene() override { UpdateTransformState(-1); }
    void ApplyTransformUpdate(const RendererUpdateData& data) override;

private:
    PPtr<BillboardAsset> m_Billboard;
    AssetUserListNode m_AssetUser;
    BillboardAsset* m_CachedAsset = nullptr;
    float m_Params[4] = { 1, 1, 0, 0 }; // scale x, scale y, yaw, wind value
};

// ---- Drawing

// A billboard node of the renderer: the renderer's common data, then node data holding a
// reference on the asset's geometry, the four parameters (scale x, scale y, yaw, wind value)
// and the owner's instance ID, with the billboard draw callbacks. Returns the node's index.
int32_t FillBillboardRenderNode(BaseRenderer& renderer, RenderNode* nodes, const VisibleRendererRecord& record, BillboardAsset& asset,
                                const float params[4], int32_t rendererInstanceID);

// One billboard being drawn.
struct BillboardInstance
{
    const SharedBillboardData* data;
    float position[3];
    float params[4];
};

// A batch: instances [first, first + count) of the ordered list, all of one asset.
struct BillboardBatch
{
    const SharedBillboardData* data;
    uint32_t first;
    uint32_t count;
};

// Orders the drawable instances (positive scales, drawable geometry) into batches: a batch takes
// the first remaining instance and every later one of the same asset until it holds
// 65535 / vertex count; the others keep their order for the batches after it. order receives
// instance indices, batch by batch.
void FormBillboardBatches(const BillboardInstance* instances, size_t count, dynamic_array<uint32_t>& order, dynamic_array<BillboardBatch>& batches);

// The job split of a batch of m billboards: m / 512 jobs (at least one), each of m / jobs
// billboards, the last also the remainder. Writes (first, count) pairs relative to the batch.
void SplitBillboardJobs(uint32_t m, dynamic_array<uint32_t>& firsts, dynamic_array<uint32_t>& counts);

// Vertices (36 bytes: position, corner, parameters) and indices of instances[first, end) of
// the ordered list; index i of billboard k becomes i + baseVertex + k * V.
void FillBillboardGeometry(const BillboardInstance* instances, const uint32_t* order, uint32_t first, uint32_t end, uint32_t baseVertex,
                           float* vertices, uint16_t* indices);

// "orvex_BillboardInfo", "orvex_BillboardSize" and "orvex_BillboardImageTexCoords".
void SetBillboardMaterialProperties(ShaderPropertySheet& sheet, const SharedBillboardData& data);

void DrawBillboard(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh);
void DrawBillboardBatch(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags);

// The camera-facing axes of a view (world-to-camera matrix): tangent, normal and the yaw angle
// in [0, 2 pi), written as "orvex_BillboardTangent", "orvex_BillboardNormal" and
// "orvex_BillboardCameraParams" (camera position and angle).
struct BillboardCameraAxes
{
    Vector3f tangent;
    Vector3f normal;
    float angle;
};
BillboardCameraAxes ComputeBillboardCameraAxes(const Matrix4x4f& worldToCamera);

void RegisterBillboardRendererClasses();

struct BuiltinShaderParamValues;
struct ShaderKeywordSet;
// What billboard shaders read of the view they are drawn from: "BILLBOARD_FACE_CAMERA_POS" set in
// the keyword set when they turn towards the camera's position rather than against its viewing
// axis, and the three camera vectors in the device's built-in values.
void SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values, bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                              const Vector3f& cameraPosition);

// For renders from another view inside a camera's (shadow maps): the camera's keyword bit and
// vectors come back when the scope ends, if Set changed them.
class BillboardCameraParamsScope
{
public:
    BillboardCameraParamsScope(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values);
    ~BillboardCameraParamsScope();
    BillboardCameraParamsScope(const BillboardCameraParamsScope&) = delete;
    BillboardCameraParamsScope& operator=(const BillboardCameraParamsScope&) = delete;
    void Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);

private:
    ShaderKeywordSet& m_Keywords;
    BuiltinShaderParamValues& m_Values;
    bool m_SavedFaceCameraPosition;
    float m_SavedVectors[3][4];
    bool m_Modified = false;
};
