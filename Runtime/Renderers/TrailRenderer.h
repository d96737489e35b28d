// The trail renderer: a ribbon behind a moving game object. It records the object's world
// position whenever the object has moved at least the minimum vertex distance, forgets
// positions older than its lifetime, and each camera render turns the live positions (newest
// first, led by the object's current position) into a strip through the line builder it shares
// with the line renderer. Points and parameters are copy-on-write records, so a geometry job
// reads a stable snapshot while the main thread moves on. With autodestruct the game object
// goes once every point has expired after one was alive.
//
// Threads: point intake and expiry run on the main thread (the renderer update's pre-cull step
// and the camera's geometry preparation); the transform update (bounds) may run on a job of the
// renderer update, touching only its own renderer; BuildGeometryJob runs on job threads.
#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Renderers/LineParameters.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <type_traits>

struct RenderNodePrepareContext;

struct TrailPoint
{
    float x, y, z;
    float time; // the time manager's time when recorded
};

// The ring of recorded points (its size is the ring's capacity).
class TrailPoints : public ThreadSharedObject
{
public:
    static TrailPoints* Create(MemLabelIdentifier label);
    static TrailPoints* Unshare(TrailPoints* points);
    void Release() { ThreadSharedObject::Release(m_Label); }

    dynamic_array<TrailPoint> points;

private:
    explicit TrailPoints(MemLabelIdentifier label) : points(label), m_Label(label) {}
    ~TrailPoints() override = default;
    friend class ThreadSharedObject;
    MemLabelIdentifier m_Label;
};

// The five colours of old trail data ("m_Color[0]" ... "m_Color[4]").
struct DeprecatedTrailColors
{
    Color32 colors[5];
    static const char* GetTypeString() { return "DeprecatedColors"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = { "m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]" };
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(colors[i], kNames[i]);
    }
};

class TrailRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
public:
    static constexpr int32_t kClassID = 96;

    explicit TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TrailRenderer() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Renderer::Transfer(transfer);
        transfer.SetVersion(2);
        if (transfer.IsReading())
            m_Parameters = LineParameters::Unshare(m_Parameters);
        transfer.Transfer(m_Time, "m_Time");
        transfer.Transfer(*m_Parameters, "m_Parameters");
        transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
        transfer.Transfer(m_Autodestruct, "m_Autodestruct");
        if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
            if (transfer.StoredVersionAtMost(1))
                ReadVersion1Fields(transfer);
        if (transfer.IsReading() && !m_Autodestruct)
            m_HadLivePoints = false;
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // ---- BaseRenderer
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    void ApplyTransformUpdate(const RendererUpdateData& data) override;

    // Records p when it lies further than the minimum vertex distance from the newest point.
    void AddPosition(const Vector3f& p);
    // Forgets the points older than the lifetime; may schedule the game object's destruction.
    void ExpirePoints(bool fromTransformUpdate);
    // The per-frame intake: the current position, expiry, the points box.
    void UpdateFromTransform();

    const LineParameters& GetParameters() const { return *m_Parameters; }
    LineParameters& GetParametersForWrite();
    int32_t GetPointCount() const { return m_Count; }
    // Live point i, 0 the oldest.
    const TrailPoint& GetPoint(int32_t i) const;
    uint32_t GetCapacity() const { return static_cast<uint32_t>(m_Points->points.size()); }
    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool on) { m_Autodestruct = on; }
    // The internal calls' widths: the first (last) key of the width curve times the multiplier.
    float GetStartWidth() const;
    void SetStartWidth(float width);
    float GetEndWidth() const;
    void SetEndWidth(float width);

    // 2n + 2c(n - 1) + (4k + 10 with caps, else 2) for n live points.
    static uint32_t VertexCount(int32_t livePoints, const LineParameters& parameters);
    const DynamicVBOChunkHandle& GetGeometryChunk() const { return m_Chunk; }
    TrailRenderer* GetNextInScene() const { return m_NextInScene; }
    uint32_t GetVertexOffset() const { return m_VertexOffset; }

    static void InitializeClass();
    static void CleanupClass();
    // The kind-5 geometry hook: expiry, then one device job for the live trails of a render.
    static void PrepareGeometry(BaseRenderer* const* renderers, uint32_t count, Camera* camera, const Matrix4x4f& worldToCamera);
    static void PrepareNodesMainThread(RenderNodePrepareContext& context);
    static void PrepareNodesJob(RenderNodePrepareContext& context);

protected:
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;

private:
    void ReadVersion1Fields(transfer::SafeRead& transfer);
    int32_t FillTrailNode(RenderNode* nodes, const VisibleRendererRecord& record);
    static void PrepareNodes(RenderNodePrepareContext& context, bool onJob);
    Vector3f CurrentPosition() const;

    bool m_BoundsDirty = true;
    bool m_HadLivePoints = false;
    TrailPoints* m_Points = nullptr;
    int32_t m_Head = 0;
    int32_t m_Start = 0;
    int32_t m_Count = 0;
    Vector3f m_BoxMin, m_BoxMax;
    LineParameters* m_Parameters = nullptr;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
    DynamicVBOChunkHandle m_Chunk; // of the last camera render's job
    uint32_t m_VertexOffset = 0;
    // The scene's trails, for the per-frame intake.
    TrailRenderer* m_NextInScene = nullptr;
    TrailRenderer* m_PreviousInScene = nullptr;
    bool m_InScene = false;
};

// Registers TrailRenderer (after Renderer); hand it to AddClassRegistrationFunction.
void RegisterTrailRendererClasses();
