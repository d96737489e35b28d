// The line renderer: a polyline through stored points drawn as a camera-facing (or
// transform-aligned) ribbon. Its points and parameters live in two shared copy-on-write
// records, so that the geometry job of a camera render reads a stable snapshot on a job thread
// while the main thread changes the renderer. Each camera render builds every visible line's
// strip into one dynamic-buffer chunk (PrepareGeometryJobs); each line's node draws its range.
// Main thread, except BuildGeometryJob (job threads).
//
// Done here: the records, the stored form, bounds, node fill, geometry jobs, the colour setters.
// Not done here: the renderer update system's per-kind table (bounds follow the points and the
// scene membership; a moved transform is picked up at the next change of points), the
// animation binding of the width (no generic property binding exists yet).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Renderers/LineParameters.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/ThreadSharedObject.h"

struct RenderNodePrepareContext;

// The points of a line (shared like its parameters).
class LinePoints : public ThreadSharedObject
{
public:
    static LinePoints* Create(MemLabelIdentifier label);
    static LinePoints* Unshare(LinePoints* points);
    void Release() { ThreadSharedObject::Release(m_Label); }

    dynamic_array<Vector3f> positions;

private:
    explicit LinePoints(MemLabelIdentifier label) : positions(label), m_Label(label) {}
    ~LinePoints() override = default;
    friend class ThreadSharedObject;
    MemLabelIdentifier m_Label;
};

class LineRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
public:
    static constexpr int32_t kClassID = 120;

    explicit LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LineRenderer() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // The renderer's fields, then the points, the parameters and the two flags (no alignment
    // after them). Reads take the records for write first.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Renderer::Transfer(transfer);
        if (transfer.IsReading())
        {
            m_Points = LinePoints::Unshare(m_Points);
            m_Parameters = LineParameters::Unshare(m_Parameters);
        }
        transfer.Transfer(m_Points->positions, "m_Positions");
        transfer.Transfer(*m_Parameters, "m_Parameters");
        transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
        transfer.Transfer(m_Loop, "m_Loop");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // ---- BaseRenderer
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;

    const LineParameters& GetParameters() const { return *m_Parameters; }
    LineParameters& GetParametersForWrite();
    const dynamic_array<Vector3f>& GetPositions() const { return m_Points->positions; }
    void SetPositions(const Vector3f* positions, size_t count);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool value);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool value) { m_Loop = value; }
    // The internal calls' colour setters (the colour goes through 8 bits per channel first).
    void SetStartColor(const ColorRGBA& color);
    void SetEndColor(const ColorRGBA& color);

    // The strip's vertex count with the current points and parameters.
    uint32_t GetVertexCount() const;
    // Where this line's vertices lie after the last camera render's job.
    const DynamicVBOChunkHandle& GetGeometryChunk() const { return m_Chunk; }
    uint32_t GetVertexOffset() const { return m_VertexOffset; }

    // Bounds from the points (extended by half the width multiplier in every axis).
    void UpdateBounds();
    // A moved transform: the world matrices roll and the bounds are rebuilt from the points, so
    // a world-space line's box stays on its points and a local-space one follows the transform.
    void ApplyTransformUpdate(const RendererUpdateData& data) override;

    static void InitializeClass();
    static void CleanupClass();
    // The kind-6 geometry hook: one device job for the visible lines of a camera render.
    static void PrepareGeometryJobs(BaseRenderer* const* renderers, uint32_t count, Camera* camera, const Matrix4x4f& worldToCamera);
    // The queue builder's preparation of a run of line renderers.
    static void PrepareNodesMainThread(RenderNodePrepareContext& context);
    static void PrepareNodesJob(RenderNodePrepareContext& context);

protected:
    void OnAddedToScene() override { UpdateBounds(); }

private:
    int32_t FillLineNode(RenderNode* nodes, const VisibleRendererRecord& record);
    static void PrepareNodes(RenderNodePrepareContext& context, bool onJob);

    bool m_UseWorldSpace = true;
    bool m_Loop = false;
    LineParameters* m_Parameters = nullptr;
    LinePoints* m_Points = nullptr;
    DynamicVBOChunkHandle m_Chunk; // of the last camera render's job
    uint32_t m_VertexOffset = 0;
};

// Registers LineRenderer (after Renderer); hand it to AddClassRegistrationFunction.
void RegisterLineRendererClasses();
