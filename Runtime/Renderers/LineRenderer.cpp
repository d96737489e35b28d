/*
 * Draws lines by keeping their points and parameters in two shared copy-on-write records and
 * having jobs build the strip vertices from them. Setters unshare a record before changing it, so
 * jobs already started go on reading the old one through their own references. PrepareGeometryJobs
 * starts those jobs and leaves a chunk and a byte offset in each renderer, which FillLineNode then
 * copies into render nodes, so geometry has to be prepared before nodes are filled. Bounds are
 * derived from the points, the width and the transform, and are recomputed when points, space or
 * transform change.
 */
#include "Runtime/Renderers/LineRenderer.h"

#include "Runtime/Assets/GenericPropertyBinding.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/LineRendererDrawCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/DynamicGeometryNodes.h"
#include "Runtime/Renderers/LineBuilder.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <new>

ORVEX_DEFINE_OBJECT_CLASS(LineRenderer)

LinePoints* LinePoints::Create(MemLabelIdentifier label)
{
    void* block = AllocateMemory(sizeof(LinePoints), alignof(LinePoints), label, 0, __FILE__, __LINE__);
    return new (block) LinePoints(label);
}

// Consumes the caller's reference and returns one to use in its place, so the result must be
// stored back over the old pointer. The copy is filled before the release, since that release may
// drop the last reference.
LinePoints* LinePoints::Unshare(LinePoints* points)
{
    if (points->GetRefCount() == 1)
        return points;
    LinePoints* copy = Create(points->m_Label);
    copy->positions.assign(points->positions.begin(), points->positions.end());
    points->Release();
    return copy;
}

LineRenderer::LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererLine), m_Parameters(LineParameters::Create(label)), m_Points(LinePoints::Create(label))
{
    // No motion vectors, reflection probes or light probes until the data say otherwise.
    m_RendererData.node.flags &= 0xFC33FFu;
}

LineRenderer::~LineRenderer()
{
    // This drops only the renderer's own references; a job still building from the records keeps
    // them alive until it releases its own.
    m_Parameters->Release();
    m_Points->Release();
}

void LineRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    UpdateBounds();
}

// Clamping counts as a write, so m_Parameters may be replaced by a copy even when each value is
// already in range.
void LineRenderer::CheckConsistency() { GetParametersForWrite().Clamp(); }

void LineRenderer::ResetToDefaults()
{
    m_UseWorldSpace = true;
    const Vector3f points[2] = { Vector3f(0, 0, 0), Vector3f(0, 0, 1) };
    m_Points = LinePoints::Unshare(m_Points);
    m_Points->positions.assign(points, points + 2);
    GetParametersForWrite().ResetToDefaults();
    // Comes last because it reads both the points and the width set above. The default line of
    // width 1 gets a box centred at (0, 0, 0.5) with extents (0.5, 0.5, 1).
    UpdateBounds();
}

// Fetch the reference anew for each change and do not keep it: once a geometry job has retained
// the record, writing through an old reference would alter what that job reads.
LineParameters& LineRenderer::GetParametersForWrite()
{
    m_Parameters = LineParameters::Unshare(m_Parameters);
    return *m_Parameters;
}

// A count of 0 or 1 is accepted: the bounds are still computed, and the geometry and node steps
// skip lines with fewer than two points.
void LineRenderer::SetPositions(const Vector3f* positions, size_t count)
{
    m_Points = LinePoints::Unshare(m_Points);
    m_Points->positions.assign(positions, positions + count);
    UpdateBounds();
}

void LineRenderer::SetUseWorldSpace(bool value)
{
    m_UseWorldSpace = value;
    // The positions are not converted, only read in the other space, so both the local and the
    // world box change.
    UpdateBounds();
}

namespace linerenderer_detail
{
// Through 8 bits per channel, as the colour setters store it.
ColorRGBA Quantised(const ColorRGBA& c)
{
    const Color32 b = ToColor32(c);
    return ColorRGBA(b.r / 255.0f, b.g / 255.0f, b.b / 255.0f, b.a / 255.0f);
}

// |inverse| of the 3x3 part by cofactors; the identity when it is (nearly) singular.
Matrix4x4f Inverse3x3(const Matrix4x4f& m)
{
    const float a = m.Get(0, 0), b = m.Get(0, 1), c = m.Get(0, 2);
    const float d = m.Get(1, 0), e = m.Get(1, 1), f = m.Get(1, 2);
    const float g = m.Get(2, 0), h = m.Get(2, 1), i = m.Get(2, 2);
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    Matrix4x4f r;
    // Starting from the identity leaves the translation at zero, so callers must deal with the
    // position themselves. It is also the result for a determinant that is tiny or NaN, since the
    // negated comparison below catches both.
    r.SetIdentity();
    if (!(std::fabs(det) > 1e-30f))
        return r;
    // Each entry is a transposed cofactor over the determinant. For a scale of (2, 4, 5) the
    // determinant is 40 and the first entry is 4 * 5 / 40 = 0.5.
    const float s = 1.0f / det;
    r.Get(0, 0) = (e * i - f * h) * s;
    r.Get(0, 1) = (c * h - b * i) * s;
    r.Get(0, 2) = (b * f - c * e) * s;
    r.Get(1, 0) = (f * g - d * i) * s;
    r.Get(1, 1) = (a * i - c * g) * s;
    r.Get(1, 2) = (c * d - a * f) * s;
    r.Get(2, 0) = (d * h - e * g) * s;
    r.Get(2, 1) = (b * g - a * h) * s;
    r.Get(2, 2) = (a * e - b * d) * s;
    return r;
}

// Absolute matrix entries give the axis-aligned box that encloses the transformed one: unit
// extents turned 45 degrees about z become about 1.414 in x and y. The centre is passed in because
// the two callers treat the translation differently.
AABB TransformBox(const AABB& box, const Matrix4x4f& m, const Vector3f& centre)
{
    Vector3f extent;
    for (int row = 0; row < 3; ++row)
        extent[row] = std::fabs(m.Get(row, 0)) * box.m_Extent.x + std::fabs(m.Get(row, 1)) * box.m_Extent.y + std::fabs(m.Get(row, 2)) * box.m_Extent.z;
    return AABB(centre, extent);
}

// One line of a camera render's job: the header the device fills, then what the builder reads
// (the job holds its own references on both records).
struct LineJobRecord
{
    // The device receives these records as untyped pointers, so the header fields must stay first
    // and keep their order and types.
    void* vertexDestination;
    void* indexDestination;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t vertexStride;
    LineParameters* parameters;
    LinePoints* points;
    Matrix4x4f toAlignment;
    Matrix4x4f toWorld;
    // Points to build, one more than the record's positions when looping, as BuildLineStrip
    // expects; the positions array itself is not extended.
    uint32_t count;
    bool loop;
};

// Runs once per record and gives back the two references taken by PrepareGeometryJobs. The
// releases happen even without a destination, or the records would leak and every later write by
// their owner would make a copy.
void BuildGeometryJob(void* data)
{
    LineJobRecord& r = *static_cast<LineJobRecord*>(data);
    if (r.vertexDestination != nullptr)
        BuildLineStrip(static_cast<LineVertex*>(r.vertexDestination), *r.parameters, r.toAlignment, r.toWorld, r.points->positions.data(), r.count, r.loop);
    r.points->Release();
    r.parameters->Release();
}

// Frees the single block that holds the job records and the pointer list, so it may run only when
// no job needs its record any more.
void FreeGeometryJobData(void* block) { FreeMemory(block, kMemTempJobAlloc); }

// Clips animate the width multiplier (no clamp, no bounds update: the next change of points
// takes the new width).
constexpr int32_t kWidthBindingType = 29;
GenericPropertyBinding* s_WidthBinding = nullptr;
float WidthGetter(Object& target, const BoundCurve&)
{
    const LineRenderer* line = dynamic_pptr_cast<LineRenderer>(&target);
    return line != nullptr ? line->GetParameters().widthMultiplier : 0.0f;
}
void WidthSetter(Object& target, const BoundCurve&, float value)
{
    // Writing through the unshared record lets an animated width change while earlier jobs still
    // build with the old one.
    if (LineRenderer* line = dynamic_pptr_cast<LineRenderer>(&target))
        line->GetParametersForWrite().widthMultiplier = value;
}
// Run whenever the animation module is published: the width multiplier's binding.
void RegisterWidthBinding()
{
    RegisterSinglePropertyBinding(s_WidthBinding, LineRenderer::GetTypeStatic(), kWidthBindingType, "m_Parameters.widthMultiplier", &WidthGetter, &WidthSetter);
}
} // namespace linerenderer_detail


// Colours do not affect the bounds, so neither colour setter updates them.
void LineRenderer::SetStartColor(const ColorRGBA& color) { GetParametersForWrite().SetStartColor(linerenderer_detail::Quantised(color)); }
void LineRenderer::SetEndColor(const ColorRGBA& color) { GetParametersForWrite().SetEndColor(linerenderer_detail::Quantised(color)); }

uint32_t LineRenderer::GetVertexCount() const
{
    // Takes the number of positions without the extra looping point, which the function accounts
    // for itself: 4 looping points give 10 vertices without corners or caps. The buffer size and
    // the node's vertex count both come from here, so points, loop flag, corners and caps must not
    // change between geometry and node preparation.
    return LineStripVertexCount(static_cast<uint32_t>(m_Points->positions.size()), m_Parameters->numCornerVertices, m_Parameters->numCapVertices, m_Loop);
}

// Computes the box of the points in the space they are given in, then converts it to get the other
// one of the local and world boxes. Without a game object the transform counts as the identity.
void LineRenderer::UpdateBounds()
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    Matrix4x4f world;
    if (transform != nullptr)
        world = transform->GetLocalToWorldMatrix();
    else
        world.SetIdentity();
    const dynamic_array<Vector3f>& p = m_Points->positions;
    if (p.empty())
    {
        // With no points there is no first one to start the minimum and maximum from, so both
        // boxes shrink to a point, the world one at the transform's position.
        SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        m_RendererData.worldAABB = AABB(world.GetPosition(), Vector3f(0, 0, 0));
        return;
    }
    Vector3f lo = p[0], hi = p[0];
    for (const Vector3f& v : p)
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    // Half the width is added on all three axes, because a ribbon facing the camera can extend in
    // any direction.
    const float grow = m_Parameters->widthMultiplier * 0.5f;
    const AABB box((hi + lo) * 0.5f, (hi - lo) * 0.5f + Vector3f(grow, grow, grow));
    if (m_UseWorldSpace)
    {
        // World positions ignore the transform, so the local box has to undo it: with the
        // transform at (10, 0, 0) and no rotation or scale, a world centre of (12, 0, 0) becomes
        // (2, 0, 0). The position is subtracted first because the inverse has no translation.
        const Matrix4x4f inverse = linerenderer_detail::Inverse3x3(world);
        SetLocalAABB(linerenderer_detail::TransformBox(box, inverse, inverse.MultiplyVector3(box.m_Center - world.GetPosition())));
        m_RendererData.worldAABB = box;
    }
    else
    {
        SetLocalAABB(box);
        m_RendererData.worldAABB = linerenderer_detail::TransformBox(box, world, world.MultiplyPoint3(box.m_Center));
    }
}

void LineRenderer::ApplyTransformUpdate(const RendererUpdateData& data)
{
    ApplyWorldMatrix(GetRenderWorldMatrix(), data.frame);
    // Needed even for world-space points: they stay put, but their local box shifts as the
    // transform moves. It runs before StoreNodeBounds so that the node gets the new bounds.
    UpdateBounds();
    StoreNodeBounds(data);
}

int32_t LineRenderer::FillLineNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    // The same limit as in PrepareGeometryJobs, which skips such lines and leaves their chunk and
    // offset untouched, so a node here would point at geometry that was not built for it.
    if (m_Points->positions.size() < 2)
        return -1;
    DynamicGeometryNodeData geometry;
    geometry.chunk = m_Chunk;
    geometry.vertexOffset = m_VertexOffset;
    geometry.vertexCount = GetVertexCount();
    return FillDynamicGeometryNode(*this, nodes, record, geometry);
}

int32_t LineRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) { return FillLineNode(nodes, record); }

void LineRenderer::PrepareNodesMainThread(RenderNodePrepareContext& context) { PrepareNodes(context, false); }

void LineRenderer::PrepareNodesJob(RenderNodePrepareContext& context) { PrepareNodes(context, true); }

// The main thread and job callbacks share this path and differ only in onJob. The first function
// filters out lines with too few points, the second fills the node of a line that passed.
void LineRenderer::PrepareNodes(RenderNodePrepareContext& context, bool onJob)
{
    PrepareDynamicGeometryNodes<LineRenderer>(
        context, kRendererLine, onJob, [](const LineRenderer& line) { return line.m_Points->positions.size() >= 2; },
        [&](LineRenderer& line, const VisibleRendererRecord& record) { return line.FillLineNode(context.nodes, record); });
}

// Records one job for each line with at least two points, starts them together and notes in each
// renderer where its vertices will lie. All entries must be line renderers, as the casts are
// unchecked; the registration under kRendererLine provides for that.
void LineRenderer::PrepareGeometryJobs(BaseRenderer* const* renderers, uint32_t count, Camera* /*camera*/, const Matrix4x4f& worldToCamera)
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr || count == 0)
        return;
    // One block: the records, then the pointers the device takes (one per record and the block
    // itself last, for the clean-up).
    const size_t recordBytes = (sizeof(linerenderer_detail::LineJobRecord) * count + 15) & ~size_t(15);
    // Sized for all count lines, though short ones are skipped below. Rounding the records up to a
    // multiple of 16, as 100 would become 112, keeps the pointers behind them aligned.
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(recordBytes + sizeof(void*) * (count + 1), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    linerenderer_detail::LineJobRecord* records = reinterpret_cast<linerenderer_detail::LineJobRecord*>(block);
    void** pointers = reinterpret_cast<void**>(block + recordBytes);
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(worldToCamera, cameraToWorld);
    uint32_t recorded = 0, offset = 0;
    // The pointer list stays on the stack while it needs fewer than 2,000 bytes.
    constexpr uint32_t kStackLines = (2000 - 1) / sizeof(LineRenderer*);
    // With 8-byte pointers this is 1999 / 8 = 249 lines; larger batches use the temporary array
    // instead.
    LineRenderer* lines[kStackLines];
    dynamic_array<LineRenderer*> moreLines(kMemTempAlloc);
    if (count > kStackLines)
        moreLines.resize_uninitialized(count);
    LineRenderer** recordedLines = count > kStackLines ? moreLines.data() : lines;
    for (uint32_t i = 0; i < count; ++i)
    {
        LineRenderer& line = static_cast<LineRenderer&>(*static_cast<Renderer*>(renderers[i]));
        const uint32_t n = static_cast<uint32_t>(line.m_Points->positions.size());
        if (n < 2)
            continue;
        // Indexed by recorded rather than i, so skipped lines leave no gaps in the records or the
        // pointers.
        linerenderer_detail::LineJobRecord& r = *new (&records[recorded]) linerenderer_detail::LineJobRecord();
        // These references let the owner change or drop its records while the job runs: a setter
        // then sees a count above 1 and writes to a copy. BuildGeometryJob releases them.
        line.m_Points->Retain();
        line.m_Parameters->Retain();
        r.parameters = line.m_Parameters;
        r.points = line.m_Points;
        r.count = n + (line.m_Loop ? 1u : 0u);
        r.loop = line.m_Loop;
        // The transform as it is now: the renderer's stored matrix may predate a move.
        const Transform* transform = line.GetGameObjectPtr() != nullptr ? line.GetTransformPtr() : nullptr;
        Matrix4x4f world;
        if (transform != nullptr)
            world = transform->GetLocalToWorldMatrix();
        else
            world.SetIdentity();
        if (line.m_Parameters->alignment == kLineAlignView)
        {
            // Alignment space is camera space here, so the ribbon can be turned towards the
            // viewer, and the finished vertices go back through the inverse.
            r.toAlignment = worldToCamera;
            r.toWorld = cameraToWorld;
        }
        else
        {
            r.toWorld = world;
            Matrix4x4f::InvertAffine(world, r.toAlignment);
        }
        // Local positions pass through the world matrix first and then into the alignment space.
        // With the transform alignment the two cancel out, up to rounding.
        if (!line.m_UseWorldSpace)
            r.toAlignment = r.toAlignment * world;
        r.vertexDestination = r.indexDestination = nullptr;
        r.vertexCount = line.GetVertexCount();
        r.indexCount = 0;
        r.vertexStride = kDynamicGeometryVertexStride;
        // A byte offset that assumes the lines lie in the chunk back to back, in the order of the
        // pointers. With a 24-byte stride, lines of 4 and 10 vertices start at 0 and 96, and the
        // next one at 336.
        line.m_VertexOffset = offset;
        offset += r.vertexCount * kDynamicGeometryVertexStride;
        pointers[recorded] = &r;
        recordedLines[recorded++] = &line;
    }
    if (recorded == 0)
    {
        // No job was started, so the clean-up callback will not run and the block is freed here.
        // No references are outstanding either, as they are taken only for recorded lines.
        FreeMemory(block, kMemTempJobAlloc);
        return;
    }
    pointers[recorded] = block;
    DynamicVBOChunkHandle chunk;
    // From here on the jobs may run and the clean-up may free the block, so the code below uses
    // the separate list of renderers and reads neither records nor pointers.
    device->StartChunkGeometryJobs(&linerenderer_detail::BuildGeometryJob, &linerenderer_detail::FreeGeometryJobData, nullptr, pointers, recorded, kPrimitiveTriangleStrip, &chunk);
    for (uint32_t i = 0; i < recorded; ++i)
        recordedLines[i]->m_Chunk = chunk;
}

void LineRenderer::InitializeClass()
{
    // Data saved with the field name m_WorldSpace still loads into m_UseWorldSpace.
    RegisterFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    RegisterRenderNodeKindCallbacks(kRendererLine, &PrepareNodesMainThread, &PrepareNodesJob);
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererLine].Register(&PrepareGeometryJobs);
    AddAnimationBindingRegistration(&linerenderer_detail::RegisterWidthBinding);
}

void LineRenderer::CleanupClass()
{
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererLine].Unregister(&PrepareGeometryJobs);
    // The registration goes before the binding it creates, so that publishing the animation module
    // cannot bring the binding back after its release.
    RemoveAnimationBindingRegistration(&linerenderer_detail::RegisterWidthBinding);
    ReleaseSinglePropertyBinding(linerenderer_detail::s_WidthBinding, linerenderer_detail::kWidthBindingType);
}

void RegisterLineRendererClasses()
{
    RegisterObjectClass<LineRenderer>("LineRenderer", LineRenderer::kClassID,
                                      ObjectClassOptions{ .initializeClass = &LineRenderer::InitializeClass, .cleanupClass = &LineRenderer::CleanupClass });
}
