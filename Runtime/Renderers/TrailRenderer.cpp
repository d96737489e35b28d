/*
 * Draws a ribbon behind a moving object from a ring of timed positions. When transforms change,
 * the scene update adds the new position, drops points older than the trail's time and refits the
 * bounds. For each camera render, PrepareGeometry expires points again, snapshots every live trail
 * into a job record and starts jobs that write the vertices into one shared chunk, which the
 * render nodes then refer to. Points and parameters are reference counted and copied on write, so
 * the main thread can change a trail while a job still reads the old data.
 */
#include "Runtime/Renderers/TrailRenderer.h"

#include "Runtime/Assets/GenericPropertyBinding.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/LineRendererDrawCallbacks.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/DynamicGeometryNodes.h"
#include "Runtime/Renderers/LineBuilder.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

ORVEX_DEFINE_OBJECT_CLASS(TrailRenderer)

namespace trailrenderer_detail
{
// Marks an empty box: the minimum starts at plus infinity and the maximum at minus infinity, so
// the first point folded in becomes both corners.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

Vector3f Min3(const Vector3f& a, const Vector3f& b) { return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)); }
Vector3f Max3(const Vector3f& a, const Vector3f& b) { return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)); }

// The scene's trails (main thread).
TrailRenderer* s_FirstInScene = nullptr;

// Without a time manager the time is 0, so points are stamped 0 and none grows old.
float CurrentTime()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}

// Target of the delayed call queued by ExpirePoints. A null object is passed over.
int32_t DestroyTrailObject(Object* object, void*)
{
    if (object != nullptr)
        DestroyObjectHighLevel(object);
    return 0;
}

// One trail of a camera render's job: the header the device fills, then what the builder reads
// (the job holds its own references on both records).
struct TrailJobRecord
{
    // PrepareGeometry leaves both destinations null and sets the vertex count and stride.
    void* vertexDestination;
    void* indexDestination;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t vertexStride;
    LineParameters* parameters;
    TrailPoints* points;
    uint32_t positionCount; // live points + 1
    // Ring index of the oldest live point.
    uint32_t start;
    // Read on the main thread when the record is made, so the job never touches the transform.
    Vector3f current;
    // Takes world positions into the space the ribbon is aligned in: the camera's for view
    // alignment, otherwise the object's own. toWorld is its inverse.
    Matrix4x4f toAlignment;
    Matrix4x4f toWorld;
};

// Unrolls the ring into a plain array and builds the strip from it. It reads only the record and
// what the record refers to, because the trail itself may change or be destroyed meanwhile.
void BuildGeometryJob(void* data)
{
    TrailJobRecord& r = *static_cast<TrailJobRecord*>(data);
    // Without a destination there is nothing to write, but the references below still have to be
    // given back.
    if (r.vertexDestination != nullptr)
    {
        // The current position, then the live points newest first.
        dynamic_array<Vector3f> positions(kMemTempJobAlloc);
        // Uninitialized is enough, as slot 0 and slots 1 to live are all written before use.
        positions.resize_uninitialized(r.positionCount);
        positions[0] = r.current;
        const dynamic_array<TrailPoint>& ring = r.points->points;
        const uint32_t capacity = static_cast<uint32_t>(ring.size());
        const uint32_t live = r.positionCount - 1;
        for (uint32_t i = 0; i < live; ++i)
        {
            // Counts back from the newest point and wraps. With capacity 4, start 3 and 3 live
            // points, the indices are 5 % 4 = 1, then 0, then 3. As i stays below live, the
            // unsigned sum never drops below start.
            const TrailPoint& p = ring[(r.start + live - 1 - i) % capacity];
            positions[i + 1] = Vector3f(p.x, p.y, p.z);
        }
        BuildLineStrip(static_cast<LineVertex*>(r.vertexDestination), *r.parameters, r.toAlignment, r.toWorld, positions.data(), r.positionCount, false);
    }
    // Matches the two Retain calls in PrepareGeometry. The record's pointers must not be used
    // after this.
    r.points->Release();
    r.parameters->Release();
}

// The label must match the one PrepareGeometry allocated with. The records die with the block and
// no destructor runs, so a member that owns something has to be released in BuildGeometryJob.
void FreeGeometryJobData(void* block) { FreeMemory(block, kMemTempJobAlloc); }

// Which of the trail system's watches the transform carries (watched) or has pending (changed).
bool TransformInTrailSystem(const TrailRenderer& trail, bool changed)
{
    // The system is negative when the kind has none; the check also keeps the shift below valid.
    const int32_t system = GetRendererKindUpdateTable().GetSystem(kRendererTrail);
    const Transform* transform = trail.GetGameObjectPtr() != nullptr ? trail.GetTransformPtr() : nullptr;
    if (system < 0 || transform == nullptr)
        return false;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return false;
    // One word per transform, one bit per system: system 3 is tested with 1 << 3 = 8.
    const uint32_t* bits = changed ? access.hierarchy->changedSystems : access.hierarchy->interestedSystems;
    return (bits[access.index] & (1u << system)) != 0;
}

// Every trail on the game object takes its transform's position (main thread, before the bounds).
void TakePositionsOnGameObject(GameObject& go)
{
    // Several trails can sit on one object and share its transform. The cast gives null for other
    // components, which are skipped.
    for (size_t c = 0; c < go.GetComponentCount(); ++c)
        if (TrailRenderer* trail = dynamic_pptr_cast<TrailRenderer>(&go.GetComponentAtIndex(c)))
            trail->UpdateFromTransform();
}

// The batch's data: first the trails whose transforms moved take their positions, so that the
// bounds computed from the same changes cover the new points.
RendererUpdateData* MakeTrailBatchData(CullingScene& scene, MemLabelIdentifier label)
{
    // The list is walked in place, so nothing called from here may add a trail to the scene or
    // remove one.
    for (TrailRenderer* trail = s_FirstInScene; trail != nullptr; trail = trail->GetNextInScene())
        if (TransformInTrailSystem(*trail, true))
            trail->UpdateFromTransform();
    return MakeDefaultRendererBatchData(scene, label);
}

// One renderer's data: a watched transform takes its position first, as in the batch.
RendererUpdateData* MakeTrailSingleData(CullingScene& scene, Renderer& renderer, MemLabelIdentifier label)
{
    // Tests whether the transform is watched, not whether it has a change pending, so the position
    // is taken even when nothing is marked as moved.
    if (TrailRenderer* trail = dynamic_pptr_cast<TrailRenderer>(&renderer); trail != nullptr && TransformInTrailSystem(*trail, false))
        TakePositionsOnGameObject(trail->GetGameObject());
    return MakeDefaultRendererSingleData(scene, renderer, label);
}

// Clips animate the width multiplier.
constexpr int32_t kWidthBindingType = 30;
// Filled in by RegisterWidthBinding and given back in CleanupClass.
GenericPropertyBinding* s_WidthBinding = nullptr;
float WidthGetter(Object& target, const BoundCurve&)
{
    const TrailRenderer* trail = dynamic_pptr_cast<TrailRenderer>(&target);
    return trail != nullptr ? trail->GetParameters().widthMultiplier : 0.0f;
}
// Writes through GetParametersForWrite, so a job that is still reading the old parameters is not
// disturbed. The value is stored as it comes, without clamping.
void WidthSetter(Object& target, const BoundCurve&, float value)
{
    if (TrailRenderer* trail = dynamic_pptr_cast<TrailRenderer>(&target))
        trail->GetParametersForWrite().widthMultiplier = value;
}
// Run whenever the animation module is published: the width multiplier's binding.
void RegisterWidthBinding()
{
    RegisterSinglePropertyBinding(s_WidthBinding, TrailRenderer::GetTypeStatic(), kWidthBindingType, "m_Parameters.widthMultiplier", &WidthGetter, &WidthSetter);
}
} // namespace trailrenderer_detail

// The caller owns the returned reference and gives it back with Release.
TrailPoints* TrailPoints::Create(MemLabelIdentifier label)
{
    void* block = AllocateMemory(sizeof(TrailPoints), alignof(TrailPoints), label, 0, __FILE__, __LINE__);
    return new (block) TrailPoints(label);
}

// Gives a ring that only the caller refers to. A sole owner gets the same object back; otherwise
// the contents are copied and the caller's reference moves to the copy. The caller must store the
// result in place of its old pointer.
TrailPoints* TrailPoints::Unshare(TrailPoints* points)
{
    if (points->GetRefCount() == 1)
        return points;
    TrailPoints* copy = Create(points->m_Label);
    copy->points.assign(points->points.begin(), points->points.end());
    // Comes after the copy, because the job holding the other reference may have dropped it by now
    // and this release could then free the source.
    points->Release();
    return copy;
}

// Starts with a ring of no slots and an inverted, empty box; the first AddPosition makes the first
// slot.
TrailRenderer::TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererTrail), m_Points(TrailPoints::Create(label)),
      m_BoxMin(trailrenderer_detail::kInfinity, trailrenderer_detail::kInfinity, trailrenderer_detail::kInfinity),
      m_BoxMax(-trailrenderer_detail::kInfinity, -trailrenderer_detail::kInfinity, -trailrenderer_detail::kInfinity),
      m_Parameters(LineParameters::Create(label))
{
    // No motion vectors, reflection probes or light probes until the data say otherwise.
    m_RendererData.node.flags &= 0xFC33FFu;
}

TrailRenderer::~TrailRenderer()
{
    // Gives up only the trail's own references; a job still running holds its own and keeps both
    // records alive until it ends.
    m_Parameters->Release();
    m_Points->Release();
}

void TrailRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    // Made from code: the trail starts where the object is.
    if ((awakeMode & 4) != 0 && GetGameObjectPtr() != nullptr)
        AddPosition(CurrentPosition());
}

// Clamps a private copy if a job shares the parameters.
void TrailRenderer::CheckConsistency() { GetParametersForWrite().Clamp(); }

void TrailRenderer::ResetToDefaults()
{
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    GetParametersForWrite().ResetToDefaults();
    // Unshared before clearing, so a job in flight keeps its points.
    m_Points = TrailPoints::Unshare(m_Points);
    m_Points->points.clear();
    // With no slots, count and capacity are both 0, which sends the next AddPosition down its
    // growing path and never to a modulo by zero.
    m_Head = m_Start = m_Count = 0;
    m_BoxMin = Vector3f(trailrenderer_detail::kInfinity, trailrenderer_detail::kInfinity, trailrenderer_detail::kInfinity);
    m_BoxMax = -m_BoxMin;
}

// Converts the older stored form, two widths and five colours, into line parameters. The locals
// hold width 1 and opaque white before the reads.
void TrailRenderer::ReadVersion1Fields(transfer::SafeRead& transfer)
{
    float startWidth = 1.0f, endWidth = 1.0f;
    DeprecatedTrailColors colors;
    for (Color32& c : colors.colors)
        c = Color32(255, 255, 255, 255);
    transfer.Transfer(startWidth, "m_StartWidth");
    transfer.Transfer(endWidth, "m_EndWidth");
    transfer.Transfer(colors, "m_Colors");
    m_Parameters->SetFromWidths(startWidth, endWidth);
    m_Parameters->SetFromColors(colors.colors, 5);
}

// Splits the parameters from any job that shares them before handing out a reference. Don't keep
// that reference across PrepareGeometry: a job would then share the record, and writes would reach
// it.
LineParameters& TrailRenderer::GetParametersForWrite()
{
    m_Parameters = LineParameters::Unshare(m_Parameters);
    return *m_Parameters;
}

// Index 0 is the oldest live point and m_Count - 1 the newest. With start 3 and 4 slots, index 2
// is slot 5 % 4 = 1. The ring must not be empty.
const TrailPoint& TrailRenderer::GetPoint(int32_t i) const
{
    return m_Points->points[static_cast<size_t>((m_Start + i) % static_cast<int32_t>(m_Points->points.size()))];
}

// The origin when there is no game object or transform.
Vector3f TrailRenderer::CurrentPosition() const
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// Adds the newest point unless it lies too close to the last one. It leaves the bounds alone;
// UpdateFromTransform folds the point in. While points are live, m_Head is always slot (m_Start +
// m_Count - 1) % capacity.
void TrailRenderer::AddPosition(const Vector3f& p)
{
    if (m_Count != 0)
    {
        const TrailPoint& newest = m_Points->points[static_cast<size_t>(m_Head)];
        const Vector3f d = p - Vector3f(newest.x, newest.y, newest.z);
        // Squared lengths save a square root: with a minimum of 0.1, a move of 0.05 (0.0025
        // against 0.01) is refused and one of 0.2 (0.04) is taken. Written as a negated
        // greater-than, it also refuses a NaN distance, and a minimum of 0 still refuses an
        // unmoved position.
        if (!(Dot(d, d) > m_MinVertexDistance * m_MinVertexDistance))
            return;
    }
    // Done after the distance test, so a refused point costs no copy, and before the ring
    // reference is taken, since it may replace m_Points.
    m_Points = TrailPoints::Unshare(m_Points);
    dynamic_array<TrailPoint>& ring = m_Points->points;
    const int32_t capacity = static_cast<int32_t>(ring.size());
    // A free slot means the capacity is at least 1. After all points have expired, m_Start is one
    // past m_Head, so the new point lands exactly on m_Start.
    if (m_Count != capacity)
        m_Head = (m_Head + 1) % capacity;
    else
    {
        // Full (or empty): the live points in age order go to the front of a ring one larger.
        dynamic_array<TrailPoint> ordered(kMemTempAlloc);
        // With 3 slots and start 1, slots 1, 2, 0 become 0, 1, 2; the ring grows to 4 and the new
        // point goes to slot 3. For an empty ring the loop doesn't run, so the modulo is never
        // taken with 0.
        ordered.resize_uninitialized(static_cast<size_t>(m_Count));
        for (int32_t i = 0; i < m_Count; ++i)
            ordered[static_cast<size_t>(i)] = ring[static_cast<size_t>((m_Start + i) % capacity)];
        // Memory doubles while the size, which is the ring's modulus, grows by one, so most growth
        // steps need no new allocation.
        if (ring.capacity() < ring.size() + 1)
            ring.reserve(std::max<size_t>(1, ring.capacity() * 2));
        ring.resize_uninitialized(ring.size() + 1);
        std::copy(ordered.begin(), ordered.end(), ring.begin());
        m_Start = 0;
        m_Head = m_Count;
    }
    ++m_Count;
    ring[static_cast<size_t>(m_Head)] = TrailPoint{ p.x, p.y, p.z, trailrenderer_detail::CurrentTime() };
}

// Points are stored in the order of their times, so the walk from the oldest stops at the first
// one still alive. With a time of 5, a point made at 2 lives up to and including 7.
void TrailRenderer::ExpirePoints(bool fromTransformUpdate)
{
    const float now = trailrenderer_detail::CurrentTime();
    const int32_t capacity = static_cast<int32_t>(m_Points->points.size());
    while (m_Count > 0)
    {
        const TrailPoint& oldest = m_Points->points[static_cast<size_t>(m_Start)];
        if (!(now > oldest.time + m_Time))
        {
            // Remembers that the trail has had a living point, so that a trail which never had one
            // doesn't destroy its object.
            m_HadLivePoints = true;
            return;
        }
        m_Start = (m_Start + 1) % capacity;
        --m_Count;
        // A point that goes may have held a side of the box, which can shrink only by refitting.
        m_BoundsDirty = true;
    }
    // Reached only when no point is left, and acted on only from PrepareGeometry, never from a
    // transform update. The destruction is delayed because that caller goes on using the trail
    // after this returns.
    if (!fromTransformUpdate && m_Autodestruct && m_HadLivePoints && IsWorldPlaying() && GetGameObjectPtr() != nullptr)
        GetDelayedCallManager().CallDelayed(&trailrenderer_detail::DestroyTrailObject, GetGameObject().GetInstanceID(), nullptr, nullptr, 0x43, -100.0f,
                                            0.0f);
}

// The position is added before the old points expire, and the box is brought up to date last, so
// it covers exactly what remains.
void TrailRenderer::UpdateFromTransform()
{
    const Vector3f position = CurrentPosition();
    AddPosition(position);
    ExpirePoints(true);
    if (m_BoundsDirty)
    {
        // With no live point the box shrinks to the current position.
        if (m_Count == 0)
            m_BoxMin = m_BoxMax = position;
        else
        {
            m_BoxMin = m_BoxMax = Vector3f(GetPoint(0).x, GetPoint(0).y, GetPoint(0).z);
            for (int32_t i = 1; i < m_Count; ++i)
            {
                const TrailPoint& p = GetPoint(i);
                m_BoxMin = trailrenderer_detail::Min3(m_BoxMin, Vector3f(p.x, p.y, p.z));
                m_BoxMax = trailrenderer_detail::Max3(m_BoxMax, Vector3f(p.x, p.y, p.z));
            }
        }
        m_BoundsDirty = false;
    }
    else if (m_Count > 0)
    {
        // Folds in the newest point even when AddPosition refused the current one. This is how the
        // point added in AwakeAfterLoad, which doesn't touch the box, gets into it.
        const TrailPoint& p = m_Points->points[static_cast<size_t>(m_Head)];
        m_BoxMin = trailrenderer_detail::Min3(m_BoxMin, Vector3f(p.x, p.y, p.z));
        m_BoxMax = trailrenderer_detail::Max3(m_BoxMax, Vector3f(p.x, p.y, p.z));
    }
}

// Turns the box of live points into renderer bounds. UpdateFromTransform must have run for the
// same change, or the newest point is not covered.
void TrailRenderer::ApplyTransformUpdate(const RendererUpdateData& data)
{
    const Matrix4x4f world = GetRenderWorldMatrix();
    ApplyWorldMatrix(world, data.frame);
    const bool empty = m_BoxMin.x == trailrenderer_detail::kInfinity || m_BoxMin.y == trailrenderer_detail::kInfinity ||
                       m_BoxMin.z == trailrenderer_detail::kInfinity || m_BoxMax.x == -trailrenderer_detail::kInfinity ||
                       m_BoxMax.y == -trailrenderer_detail::kInfinity || m_BoxMax.z == -trailrenderer_detail::kInfinity;
    const Vector3f position = world.GetPosition();
    Vector3f lo = empty ? Vector3f(0, 0, 0) : m_BoxMin, hi = empty ? Vector3f(0, 0, 0) : m_BoxMax;
    // The strip ends at the object itself, which may have moved on from the newest point by less
    // than the minimum distance, so its position belongs in the box.
    lo = trailrenderer_detail::Min3(lo, position);
    hi = trailrenderer_detail::Max3(hi, position);
    // The ribbon reaches half its width to each side. With a multiplier of 2, a box from 0 to 4
    // has centre 2 and half size 2 + 1 = 3, so it covers -1 to 5.
    const float grow = m_Parameters->widthMultiplier * 0.5f;
    SetWorldAndLocalBounds(AABB((hi + lo) * 0.5f, (hi - lo) * 0.5f + Vector3f(grow, grow, grow)), world);
    StoreNodeBounds(data);
}

// The first key's value times the multiplier, as 0.5 * 2 = 1; a curve without keys gives 0.
float TrailRenderer::GetStartWidth() const
{
    const AnimationCurve& curve = m_Parameters->widthCurve;
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value * m_Parameters->widthMultiplier : 0.0f;
}

float TrailRenderer::GetEndWidth() const
{
    const AnimationCurve& curve = m_Parameters->widthCurve;
    return curve.GetKeyCount() > 0 ? curve.GetKey(curve.GetKeyCount() - 1).value * m_Parameters->widthMultiplier : 0.0f;
}

void TrailRenderer::SetStartWidth(float width)
{
    LineParameters& parameters = GetParametersForWrite();
    AnimationCurve& curve = parameters.widthCurve;
    // Divides the multiplier out so that GetStartWidth answers the width that was set: 3 with a
    // multiplier of 2 is stored as 1.5. A zero multiplier can't be divided by, so the width is
    // stored as it is.
    const float value = parameters.widthMultiplier != 0.0f ? width / parameters.widthMultiplier : width;
    if (curve.GetKeyCount() == 0)
    {
        const Keyframe key{ 0.0f, value, 0.0f, 0.0f };
        curve.Assign(&key, &key + 1);
        return;
    }
    curve.GetKey(0).value = value;
    // The key was changed through a reference, which the curve can't notice, so its cached
    // evaluation has to be dropped by hand.
    curve.InvalidateCache();
}

void TrailRenderer::SetEndWidth(float width)
{
    LineParameters& parameters = GetParametersForWrite();
    AnimationCurve& curve = parameters.widthCurve;
    const float value = parameters.widthMultiplier != 0.0f ? width / parameters.widthMultiplier : width;
    // With one key or none the end width gets a key of its own at the end of the trail, so that
    // setting it never moves the start width.
    if (curve.GetKeyCount() < 2)
    {
        // Time 1 is the old end of the trail, so a sole key at time 0 stays in place as the start.
        curve.AddKey(Keyframe{ 1.0f, value, 0.0f, 0.0f });
        return;
    }
    curve.GetKey(curve.GetKeyCount() - 1).value = value;
    curve.InvalidateCache();
}

// Sizes both the job's record and the render node, so the two agree only if the point count and
// parameters are the same at both times.
uint32_t TrailRenderer::VertexCount(int32_t livePoints, const LineParameters& parameters)
{
    // The strip runs through the live points and the current position.
    return LineStripVertexCount(static_cast<uint32_t>(livePoints) + 1, parameters.numCornerVertices, parameters.numCapVertices, false);
}

// Links the trail in at the head of the list that MakeTrailBatchData walks. A second call changes
// nothing.
void TrailRenderer::OnAddedToScene()
{
    if (m_InScene)
        return;
    m_InScene = true;
    m_PreviousInScene = nullptr;
    m_NextInScene = trailrenderer_detail::s_FirstInScene;
    if (m_NextInScene != nullptr)
        m_NextInScene->m_PreviousInScene = this;
    trailrenderer_detail::s_FirstInScene = this;
}

// Unlinks in constant time. The first trail has no predecessor, so there the list's head moves on
// instead. Clearing the links lets the trail be added again later.
void TrailRenderer::OnRemovedFromScene()
{
    if (!m_InScene)
        return;
    m_InScene = false;
    if (m_PreviousInScene != nullptr)
        m_PreviousInScene->m_NextInScene = m_NextInScene;
    else
        trailrenderer_detail::s_FirstInScene = m_NextInScene;
    if (m_NextInScene != nullptr)
        m_NextInScene->m_PreviousInScene = m_PreviousInScene;
    m_NextInScene = m_PreviousInScene = nullptr;
}

// Answers -1 when there is nothing to draw. The chunk and offset are those PrepareGeometry stored
// last, so it has to run before the nodes of the same render are filled.
int32_t TrailRenderer::FillTrailNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    if (m_Count == 0)
        return -1;
    DynamicGeometryNodeData geometry;
    geometry.chunk = m_Chunk;
    geometry.vertexOffset = m_VertexOffset;
    geometry.vertexCount = VertexCount(m_Count, *m_Parameters);
    return FillDynamicGeometryNode(*this, nodes, record, geometry);
}

int32_t TrailRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) { return FillTrailNode(nodes, record); }

void TrailRenderer::PrepareNodesMainThread(RenderNodePrepareContext& context) { PrepareNodes(context, false); }

void TrailRenderer::PrepareNodesJob(RenderNodePrepareContext& context) { PrepareNodes(context, true); }

// Shared by the main-thread and job entry points, which differ only in the flag passed on. Trails
// without live points are filtered out before a node is filled.
void TrailRenderer::PrepareNodes(RenderNodePrepareContext& context, bool onJob)
{
    PrepareDynamicGeometryNodes<TrailRenderer>(
        context, kRendererTrail, onJob, [](const TrailRenderer& trail) { return trail.m_Count != 0; },
        [&](TrailRenderer& trail, const VisibleRendererRecord& record) { return trail.FillTrailNode(context.nodes, record); });
}

// Snapshots each trail on the main thread and leaves the vertex work to jobs. Without a device or
// trails it returns before anything is allocated or retained.
void TrailRenderer::PrepareGeometry(BaseRenderer* const* renderers, uint32_t count, Camera*, const Matrix4x4f& worldToCamera)
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr || count == 0)
        return;
    using trailrenderer_detail::TrailJobRecord;
    // One block: the records, then the pointers the device takes (one per record and the block
    // itself last, for the clean-up).
    const size_t recordBytes = (sizeof(TrailJobRecord) * count + 15) & ~size_t(15);
    // Sized for all the trails, though those without points use no record. The records' size is
    // rounded up to a multiple of 16, so 100 bytes would take 112, which keeps the pointers behind
    // them aligned.
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(recordBytes + sizeof(void*) * (count + 1), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    TrailJobRecord* records = reinterpret_cast<TrailJobRecord*>(block);
    void** pointers = reinterpret_cast<void**>(block + recordBytes);
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(worldToCamera, cameraToWorld);
    dynamic_array<TrailRenderer*> taking(kMemTempAlloc);
    taking.reserve(count);
    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The callback is registered for the trail kind alone, which is what makes the unchecked
        // cast valid.
        TrailRenderer& trail = static_cast<TrailRenderer&>(*static_cast<Renderer*>(renderers[i]));
        // Expires first, so that the count, start and vertex offset below all describe the same
        // set of points.
        trail.ExpirePoints(false);
        if (trail.m_Count == 0)
            continue;
        // taking.size() indexes the records, the pointers and the list alike, so skipped trails
        // leave no gaps. It moves on only with the push_back at the end of the loop.
        TrailJobRecord& r = *new (&records[taking.size()]) TrailJobRecord();
        // From here until the job releases them the reference counts are above 1, so AddPosition
        // and GetParametersForWrite make copies instead of changing what the job reads.
        trail.m_Points->Retain();
        trail.m_Parameters->Retain();
        r.parameters = trail.m_Parameters;
        r.points = trail.m_Points;
        r.positionCount = static_cast<uint32_t>(trail.m_Count) + 1;
        r.start = static_cast<uint32_t>(trail.m_Start);
        r.current = trail.CurrentPosition();
        if (trail.m_Parameters->alignment == kLineAlignView)
        {
            r.toAlignment = worldToCamera;
            r.toWorld = cameraToWorld;
        }
        else
        {
            const Transform* transform = trail.GetGameObjectPtr() != nullptr ? trail.GetTransformPtr() : nullptr;
            // Without a transform the alignment space is the world itself.
            if (transform != nullptr)
                r.toWorld = transform->GetLocalToWorldMatrix();
            else
                r.toWorld.SetIdentity();
            Matrix4x4f::InvertAffine(r.toWorld, r.toAlignment);
        }
        r.vertexDestination = r.indexDestination = nullptr;
        r.vertexCount = VertexCount(trail.m_Count, *trail.m_Parameters);
        r.indexCount = 0;
        r.vertexStride = kDynamicGeometryVertexStride;
        // A byte offset within the chunk that all the trails share: after a trail of 10 vertices
        // the next starts at 10 times the stride.
        trail.m_VertexOffset = offset;
        offset += r.vertexCount * kDynamicGeometryVertexStride;
        pointers[taking.size()] = &r;
        taking.push_back(&trail);
    }
    if (taking.empty())
    {
        // No job will start, so the clean-up callback never runs and the block has to be freed
        // here.
        FreeMemory(block, kMemTempJobAlloc);
        return;
    }
    pointers[taking.size()] = block;
    DynamicVBOChunkHandle chunk;
    // Once the jobs start, the records belong to them and may already be freed when this returns.
    // The loop below therefore touches only the trails.
    device->StartChunkGeometryJobs(&trailrenderer_detail::BuildGeometryJob, &trailrenderer_detail::FreeGeometryJobData, nullptr, pointers,
                                   static_cast<uint32_t>(taking.size()), kPrimitiveTriangleStrip, &chunk);
    for (TrailRenderer* trail : taking)
        trail->m_Chunk = chunk;
}

// Connects the trail kind to the node, geometry and scene update tables, with data makers that
// take new positions before the bounds are computed.
void TrailRenderer::InitializeClass()
{
    RegisterRenderNodeKindCallbacks(kRendererTrail, &PrepareNodesMainThread, &PrepareNodesJob);
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererTrail].Register(&PrepareGeometry);
    GetRendererKindUpdateTable().RegisterKind(kRendererTrail, &UpdateRendererTransforms, &trailrenderer_detail::MakeTrailBatchData,
                                              &trailrenderer_detail::MakeTrailSingleData, &ReleaseDefaultRendererData);
    AddAnimationBindingRegistration(&trailrenderer_detail::RegisterWidthBinding);
}

void TrailRenderer::CleanupClass()
{
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererTrail].Unregister(&PrepareGeometry);
    // Puts the default data makers back in place of the trail's own, so the table no longer leads
    // to the trail list.
    GetRendererKindUpdateTable().RegisterKind(kRendererTrail, &UpdateRendererTransforms, &MakeDefaultRendererBatchData, &MakeDefaultRendererSingleData,
                                              &ReleaseDefaultRendererData);
    // The registration goes before the binding is released, so that publishing the animation
    // module again can't bring the binding back.
    RemoveAnimationBindingRegistration(&trailrenderer_detail::RegisterWidthBinding);
    ReleaseSinglePropertyBinding(trailrenderer_detail::s_WidthBinding, trailrenderer_detail::kWidthBindingType);
}

// Hands InitializeClass and CleanupClass over as the class's hooks instead of calling them here.
void RegisterTrailRendererClasses()
{
    RegisterObjectClass<TrailRenderer>("TrailRenderer", TrailRenderer::kClassID,
                                       ObjectClassOptions{ .initializeClass = &TrailRenderer::InitializeClass, .cleanupClass = &TrailRenderer::CleanupClass });
}
