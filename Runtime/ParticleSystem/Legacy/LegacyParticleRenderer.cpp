/*
 * Draws an emitter's particles as textured quads. ApplyTransformUpdate derives the renderer's
 * bounds from the emitter, and AddAsRenderNode takes a snapshot of the particles, frame table,
 * settings and current camera for the render queue. RenderParticles later works from that snapshot
 * alone: it has GenerateLegacyParticleQuads write world-space vertices into a dynamic chunk and
 * draws them. FreeParticleCopy then gives back the particle copy. The frame table is built by
 * RebuildUVFrameTable after loading, so changed tile counts show up only once that has run again.
 */
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Data/ChannelLayout.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/ParticleGeometry.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

ORVEX_DEFINE_OBJECT_CLASS(ParticleRenderer)

namespace legacyrenderer_detail
{
// Bytes per vertex: position 12, normal 12, colour 4 and texture coordinates 8. QuadFormat and the
// Put calls in GenerateLegacyParticleQuads must agree with it.
constexpr uint32_t kStride = 36;

VertexFormat* QuadFormat()
{
    // Built on the first call and kept for later ones; C++ runs the initializer of a local static
    // once even when threads race.
    static VertexFormat* s_Format = [] {
        // The low byte is the component format and the bits from 8 up are the component count, so
        // 3 << 8 means three components. Zero words are unused channels.
        const uint16_t words[kShaderChannelCount] = { kChannelFormatFloat | (3 << 8), kChannelFormatFloat | (3 << 8), kChannelFormatUNorm8 | (4 << 8),
                                                      kChannelFormatFloat | (2 << 8), 0, 0, 0, 0 };
        ChannelInfo channels[kShaderChannelCount];
        // The mask 0x0F switches on the first four channels, matching the four filled words.
        BuildChannelLayout(0x0F, words, channels);
        return GetMeshVertexFormatManager().GetVertexFormat(channels);
    }();
    return s_Format;
}

// Columns 0 to 2 are the matrix's axes, with any scale still in them.
Vector3f Column(const Matrix4x4f& m, int c) { return Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c)); }

void FreeParticleCopy(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    // Only the particle copy is released here. The draw data and the frame table were allocated
    // from the queue and are not freed by this callback.
    const RenderNode& node = queue.GetNodes()[nodeIndex];
    LegacyParticleDrawData* data = static_cast<LegacyParticleDrawData*>(node.customData);
    if (data != nullptr && data->particles != nullptr)
    {
        FreeMemory(const_cast<LegacyParticle*>(data->particles), kMemTempJobAlloc);
        // Clearing the pointer turns a second call into a no-op and makes RenderParticles skip the
        // node.
        data->particles = nullptr;
    }
}

inline uint8_t* Put(uint8_t* out, const void* data, size_t bytes)
{
    // A byte copy puts no alignment demand on the output. The result points just past the written
    // bytes, so calls can be chained.
    std::memcpy(out, data, bytes);
    return out + bytes;
}
// A sorted billboard's key: the particle's camera-space depth and its index.
struct DepthKey
{
    float depth;
    int32_t index;
};
// Keys of a draw below this many bytes are sorted on the stack.
constexpr size_t kStackSortKeyBytes = 2000;
} // namespace legacyrenderer_detail

using namespace legacyrenderer_detail;

// ---- Quads ----------------------------------------------------------------------------------------

void GenerateLegacyParticleQuads(uint8_t* out, const LegacyParticleDrawData& d)
{
    // P takes particle positions to world space; particles simulated in world space are there
    // already.
    Matrix4x4f P;
    if (d.useWorldSpace)
        P.SetIdentity();
    else
        P = d.particleToWorld;
    Matrix4x4f C;
    // C is camera to world. Its columns supply the billboard axes, and the stretched modes use it
    // to bring their corners back.
    Matrix4x4f::InvertFull(d.worldToCamera, C);
    const Vector3f camRight = Column(C, 0), camUp = Column(C, 1), normal = Column(C, 2);
    // Camera-space z of a world point. It is negative in front of the camera, which the sort order
    // and the sign of maxSizeSlope both rely on.
    auto depth = [&](const Vector3f& w) { return d.worldToCamera.Get(2, 0) * w.x + d.worldToCamera.Get(2, 1) * w.y + d.worldToCamera.Get(2, 2) * w.z + d.worldToCamera.Get(2, 3); };
    Vector3f right = camRight, up = camUp;
    const bool flat = d.renderMode == LegacyParticleRenderMode::HorizontalBillboard || d.renderMode == LegacyParticleRenderMode::VerticalBillboard;
    if (d.renderMode == LegacyParticleRenderMode::HorizontalBillboard)
    {
        // The quad lies in the plane of P's x and z axes. The columns are not normalized, so a
        // scaled transform scales the quad too.
        right = Column(P, 0);
        up = Column(P, 2);
    }
    else if (d.renderMode == LegacyParticleRenderMode::VerticalBillboard)
    {
        Matrix4x4f rotation;
        QuaternionToMatrix(d.cameraRotation, rotation);
        const Vector3f F = P.MultiplyVector3(rotation.MultiplyVector3(Vector3f(0, 0, 1)));
        up = Column(P, 1);
        const Vector3f r = Cross(up, F);
        const float l = Magnitude(r);
        // When up and F are almost parallel there is no sideways direction to normalize. The zero
        // vector then flattens the quad instead of dividing by almost nothing.
        right = l > 0.00001f ? r * (1.0f / l) : Vector3f(0, 0, 0);
    }
    // Particle space straight to camera space: P applies first, then the view matrix.
    const Matrix4x4f Q = d.worldToCamera * P;
    // Back to front: sorted by camera depth, farthest first. A draw of a few particles sorts its
    // keys on the stack; the keys of more, and the sorted copy, take the thread's temporary
    // allocator, so no draw reaches the heap.
    dynamic_array<LegacyParticle> sorted(kMemTempAlloc);
    // Points at the snapshot, or at the sorted copy below; the snapshot itself is not reordered.
    const LegacyParticle* particles = d.particles;
    if (d.renderMode == LegacyParticleRenderMode::SortedBillboard && d.particleCount > 0)
    {
        const size_t n = static_cast<size_t>(d.particleCount);
        DepthKey stackKeys[kStackSortKeyBytes / sizeof(DepthKey)];
        dynamic_array<DepthKey> tempKeys(kMemTempAlloc);
        DepthKey* keys = stackKeys;
        // With 8-byte keys the stack array holds 250, and the test sends exactly 250 particles to
        // the temporary array already; 249 stay on the stack.
        if (n * sizeof(DepthKey) >= kStackSortKeyBytes)
        {
            tempKeys.resize_uninitialized(n);
            keys = tempKeys.data();
        }
        for (size_t i = 0; i < n; ++i)
        {
            const Vector3f& p = d.particles[i].position;
            // The translation term is left out because it adds the same amount to every key and
            // cannot change the order.
            keys[i] = DepthKey{ Q.Get(2, 0) * p.x + Q.Get(2, 1) * p.y + Q.Get(2, 2) * p.z, static_cast<int32_t>(i) };
        }
        // Ascending z is farthest first, since -10 lies behind -2. Particles at equal depth come
        // out in no defined order.
        std::sort(keys, keys + n, [](const DepthKey& a, const DepthKey& b) { return a.depth < b.depth; });
        sorted.resize_uninitialized(n);
        for (size_t i = 0; i < n; ++i)
            sorted[i] = d.particles[keys[i].index];
        particles = sorted.data();
    }
    for (int32_t i = 0; i < d.particleCount; ++i)
    {
        const LegacyParticle& p = particles[i];
        Vector3f c[4];
        // Half the particle's size, because corners are offset to both sides of the centre. The
        // cap is linear in depth: offset 0, slope -0.01 and z = -50 allow a size of 0.5, so a
        // particle of size 2 gets 0.25.
        auto limited = [&](float z) { return std::min(p.size, d.maxSizeOffset + d.maxSizeSlope * z) * 0.5f; };
        if (d.renderMode == LegacyParticleRenderMode::StretchedAhead || d.renderMode == LegacyParticleRenderMode::Stretched)
        {
            // With a nonzero scale, streaks follow the motion relative to the camera.
            const Vector3f v = p.velocity - d.cameraVelocity * d.cameraVelocityScale;
            const float v2 = Dot(v, v);
            // The streak v * L is velocityScale times the speed plus lengthScale times the size
            // long. Speed 4, size 1, scales 0 and 2 give L = 0.5 and a length of 2. Near zero
            // speed L is 0, which avoids the division and puts the tail on the head.
            const float L = v2 > 0.00001f ? d.velocityScale + d.lengthScale * p.size / std::sqrt(v2) : 0.0f;
            const Vector3f head = Q.MultiplyPoint3(p.position);
            if (d.renderMode == LegacyParticleRenderMode::StretchedAhead)
            {
                // The tail lies ahead of the particle along its motion. The quad is widened in the
                // camera's xy plane, at right angles to the streak as seen on screen.
                const Vector3f tail = Q.MultiplyPoint3(p.position + v * L);
                float ex = tail.x - head.x, ey = tail.y - head.y;
                // A streak seen end-on has no screen direction, so the x axis stands in and the
                // division below stays away from zero.
                if (ex * ex + ey * ey < 0.00001f)
                {
                    ex = 1.0f;
                    ey = 0.0f;
                }
                // One factor both normalizes the direction and applies the half width, which is
                // capped at the tail's depth.
                const float k = limited(tail.z) / std::sqrt(ex * ex + ey * ey);
                const Vector3f side(-ey * k, ex * k, 0.0f);
                c[0] = head + side;
                c[1] = tail + side;
                c[2] = tail - side;
                c[3] = head - side;
            }
            else
            {
                // Here the tail trails behind the particle, the opposite of the branch above.
                const Vector3f tail = Q.MultiplyPoint3(p.position - v * L);
                Vector3f g = head;
                // Components near zero are pushed out to 0.01 with their sign kept, so a head on a
                // camera axis still gives a usable line of sight.
                for (int a = 0; a < 3; ++a)
                    if (std::fabs(g[a]) < 0.01f)
                        g[a] = g[a] < 0.0f ? -0.01f : 0.01f;
                const Vector3f e = head - tail;
                // These are x and y of the cross product of g and e: a direction perpendicular to
                // both the line of sight and the streak. The z part is dropped, which keeps the
                // width in the camera's xy plane.
                float wx = e.z * g.y - e.y * g.z, wy = e.x * g.z - e.z * g.x;
                const float wl = std::sqrt(wx * wx + wy * wy);
                // Head and tail on one line of sight: the side turns to the camera's x axis.
                if (!(wl > 0.0f))
                {
                    wx = 1.0f;
                    wy = 0.0f;
                }
                else
                {
                    wx /= wl;
                    wy /= wl;
                }
                const float h = limited(tail.z);
                const Vector3f side(wx * h, wy * h, 0.0f);
                c[0] = head + side;
                c[1] = tail + side;
                c[2] = tail - side;
                c[3] = head - side;
            }
            // The stretched corners were built in camera space, while the vertices are drawn with
            // an identity world matrix, so they go back to world space.
            for (Vector3f& corner : c)
                corner = C.MultiplyPoint3(corner);
        }
        else
        {
            const Vector3f W = P.MultiplyPoint3(p.position);
            const bool turned = p.rotation != 0.0f;
            // An unturned flat quad is measured half a diagonal farther from the camera, 0.7071
            // times its size. With a perspective camera that raises the size cap; with an
            // orthographic one the slope is 0 and nothing changes.
            const float z = flat && !turned ? depth(W) - 0.70710677f * p.size : depth(W);
            const float h = limited(z);
            Vector3f R = right * h, U = up * h;
            if (turned)
            {
                const float co = std::cos(p.rotation), s = std::sin(p.rotation);
                // Rotation is in radians and turns both axes within their plane. A quarter turn
                // makes R = -up and U = right, so the image's top edge moves to the right.
                R = (right * co - up * s) * h;
                U = (up * co + right * s) * h;
            }
            // Corners run top left, top right, bottom right, bottom left, the order of the uv
            // table below.
            c[0] = W - R + U;
            c[1] = W + R + U;
            c[2] = W + R - U;
            c[3] = W - R - U;
        }
        // The full texture, used when there is no frame table. On stretched quads u runs from head
        // to tail, since corners 0 and 3 are the head.
        float uv[4][2] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
        if (d.frameCount > 0 && d.uvFrames != nullptr)
        {
            const float t = p.startEnergy != 0.0f ? p.energy / p.startEnergy : 0.0f;
            // Energy counts down, so this is the share of life already spent. A zero start energy
            // or a negative ratio counts as fully spent.
            const float life = t >= 0.0f ? 1.0f - std::min(t, 1.0f) : 1.0f;
            // With 4 frames and 2 cycles totalFrames is 8: life 0.6 gives 4.8, cut to 4, and the
            // remainder 0 selects the first frame of the second cycle.
            const uint32_t frame = static_cast<uint32_t>(static_cast<float>(d.totalFrames) * life) % static_cast<uint32_t>(d.frameCount);
            const float* r = d.uvFrames + 4 * frame;
            // A table entry is left, bottom, width and height; it is unfolded here in corner
            // order.
            const float rect[4][2] = { { r[0], r[1] + r[3] }, { r[0] + r[2], r[1] + r[3] }, { r[0] + r[2], r[1] }, { r[0], r[1] } };
            std::memcpy(uv, rect, sizeof(uv));
        }
        for (int k = 0; k < 4; ++k)
        {
            // The write order is the channel order of QuadFormat, and the four sizes add up to
            // kStride.
            out = Put(out, &c[k], 12);
            out = Put(out, &normal, 12);
            out = Put(out, &p.color, 4);
            out = Put(out, uv[k], 8);
        }
    }
}

// ---- Component --------------------------------------------------------------------------------------

ParticleRenderer::ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(label, mode, kRendererLegacyParticle), m_UVFrames(kMemParticles) {}

ParticleRenderer::~ParticleRenderer() = default;

void ParticleRenderer::ResetToDefaults()
{
    Renderer::ResetToDefaults();
    // These values also apply to fields that a transfer does not fill, such as yTile and cycles
    // when old data is read.
    m_CameraVelocityScale = 0.0f;
    m_StretchParticles = LegacyParticleRenderMode::Billboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = LegacyUVAnimation();
}

void ParticleRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // The negated comparison is also true for NaN, which therefore becomes 0; the cycles test
    // below works the same way.
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0.0f;
    if (m_UVAnimation.xTile < 2)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile < 2)
        m_UVAnimation.yTile = 1;
    if (!(m_UVAnimation.cycles > 0.0f))
        m_UVAnimation.cycles = 0.0f;
}

void ParticleRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    // Loading may have changed the tile counts, so the table is derived again after the base class
    // has finished.
    RebuildUVFrameTable();
}

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    // Old layouts are handled in the safe read alone; for the other transfer types this branch is
    // not even compiled.
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
    {
        // Version 1 stored only the frame count along x.
        if (transfer.StoredVersionAtMost(1))
        {
            // The old count goes into xTile under its former name. The early return leaves yTile
            // and cycles at their current values and does not look for the newer block.
            transfer.Transfer(m_UVAnimation.xTile, "m_AnimatedTextureCount");
            return;
        }
    }
    transfer.Transfer(m_UVAnimation, "UV Animation");
}

// These overrides instantiate the template for each transfer type, so its body can stay in this
// source file.
void ParticleRenderer::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
void ParticleRenderer::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void ParticleRenderer::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void ParticleRenderer::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void ParticleRenderer::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void ParticleRenderer::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }

void ParticleRenderer::RebuildUVFrameTable()
{
    // Repeated here because the divisions below need positive counts whether or not
    // CheckConsistency has run.
    if (m_UVAnimation.xTile <= 0)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile <= 0)
        m_UVAnimation.yTile = 1;
    // The product is formed in 64 bits, where two large 32-bit counts cannot overflow before the
    // size test.
    const int64_t x = m_UVAnimation.xTile, y = m_UVAnimation.yTile;
    // A frame table larger than any texture sheet would be is not built.
    const int64_t frames = x * y == 1 || x * y > 65536 ? 0 : x * y;
    // Four floats per frame. A 1 by 1 sheet or an oversized one leaves the table empty, and the
    // quads then show the full texture.
    m_UVFrames.resize_uninitialized(static_cast<size_t>(frames) * 4);
    for (int64_t i = 0; i < frames; ++i)
    {
        float* r = m_UVFrames.data() + 4 * i;
        r[0] = static_cast<float>(i % x) / static_cast<float>(x);
        // Frames run left to right from the top row, while v counts from the bottom. In a 4 by 2
        // sheet frame 5 is column 1 of the lower row: left 0.25, bottom 1 - 0.5 - 0.5 = 0, width
        // 0.25, height 0.5.
        r[1] = 1.0f - 1.0f / static_cast<float>(y) - static_cast<float>(i / x) / static_cast<float>(y);
        r[2] = 1.0f / static_cast<float>(x);
        r[3] = 1.0f / static_cast<float>(y);
    }
}

ParticleEmitter* ParticleRenderer::GetEmitter() const
{
    // The emitter is looked up on the same game object at each call and not cached. Callers must
    // expect null.
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleEmitter>() : nullptr;
}

void ParticleRenderer::MarkBoundsDirty()
{
    // ApplyTransformUpdate computes matrix and bounds together, so changed bounds are reported as
    // a changed transform. Outside a scene there is nothing to mark.
    if (IsInScene())
        GetRendererKindUpdateTable().MarkTransformDirty(*this);
}

void ParticleRenderer::ApplyTransformUpdate(const RendererUpdateData& data)
{
    const Matrix4x4f world = GetRenderWorldMatrix();
    ApplyWorldMatrix(world, data.frame);
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
    {
        // With nothing to draw, both boxes collapse to a point at the origin and are still stored,
        // so bounds from earlier particles do not linger.
        const AABB zero(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        SetLocalAABB(zero);
        m_RendererData.worldAABB = zero;
        StoreNodeBounds(data);
        return;
    }
    LegacyParticleInfo& info = emitter->GetInfo();
    Vector3f lo = info.boundsMin, hi = info.boundsMax;
    // In this mode the quad reaches back from the particle, so the box must take in the tails as
    // well. The length is the formula for L in GenerateLegacyParticleQuads, applied to the
    // particle's own velocity; particles almost at rest have no tail.
    if (m_StretchParticles == LegacyParticleRenderMode::Stretched)
        for (const LegacyParticle& p : emitter->GetParticles())
        {
            const float v2 = Dot(p.velocity, p.velocity);
            if (!(v2 > 0.00001f))
                continue;
            const Vector3f tail = p.position - p.velocity * (m_VelocityScale + m_LengthScale * p.size / std::sqrt(v2));
            for (int a = 0; a < 3; ++a)
            {
                lo[a] = std::min(lo[a], tail[a]);
                hi[a] = std::max(hi[a], tail[a]);
            }
        }
    // A square turned in its plane reaches half its diagonal from the centre, 0.7071 times its
    // side. A largest size of 2 therefore grows the box by about 1.41 on all sides.
    const float grow = info.maxParticleSize * 0.70710677f;
    const Vector3f g(grow, grow, grow);
    lo -= g;
    hi += g;
    const AABB box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    if (info.useWorldSpace)
    {
        // The local box takes the world box into the transform's frame by position and rotation
        // alone: the hierarchy's scale stays in it.
        const Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
        SetWorldAndLocalBounds(box, transform != nullptr ? transform->GetLocalToWorldMatrixNoScale() : world);
    }
    else
    {
        Vector3f extent;
        // Absolute matrix entries give the half size of the world-aligned box around the
        // transformed one. A quarter turn about z, for example, swaps the x and y extents.
        for (int row = 0; row < 3; ++row)
            extent[row] = std::fabs(world.Get(row, 0)) * box.m_Extent.x + std::fabs(world.Get(row, 1)) * box.m_Extent.y + std::fabs(world.Get(row, 2)) * box.m_Extent.z;
        SetLocalAABB(box);
        m_RendererData.worldAABB = AABB(world.MultiplyPoint3(box.m_Center), extent);
    }
    // Must come after worldAABB is set on either path above.
    StoreNodeBounds(data);
}

int32_t ParticleRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    ParticleEmitter* emitter = GetEmitter();
    // Returning before FillRenderNode means an empty emitter takes up no node; -1 tells the caller
    // so.
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
        return -1;
    const int32_t index = FillRenderNode(nodes, record);
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    // Constructed in memory owned by the queue, so there is no matching delete here.
    LegacyParticleDrawData& d = *new (record.queue->AllocateRenderNodeData(sizeof(LegacyParticleDrawData))) LegacyParticleDrawData();
    const size_t count = emitter->GetParticleCount();
    // The draw gets its own copy, so later changes to the emitter's list do not reach it.
    // FreeParticleCopy must release it with the same memory label.
    LegacyParticle* copy = static_cast<LegacyParticle*>(AllocateMemory(sizeof(LegacyParticle) * count, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    std::memcpy(copy, emitter->GetParticles().data(), sizeof(LegacyParticle) * count);
    d.particles = copy;
    d.particleCount = static_cast<int32_t>(count);
    if (!m_UVFrames.empty())
    {
        // The frame table is copied for the same reason: a rebuild may resize m_UVFrames before
        // the draw runs.
        float* frames = static_cast<float*>(record.queue->AllocateRenderNodeData(sizeof(float) * m_UVFrames.size()));
        std::memcpy(frames, m_UVFrames.data(), sizeof(float) * m_UVFrames.size());
        d.uvFrames = frames;
        d.frameCount = static_cast<int32_t>(m_UVFrames.size() / 4);
        // Frames shown over a whole life, cut to an integer: 8 frames at 1.5 cycles give 12.
        d.totalFrames = static_cast<int32_t>(static_cast<float>(d.frameCount) * m_UVAnimation.cycles);
    }
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    if (transform != nullptr)
        d.particleToWorld = transform->GetLocalToWorldMatrix();
    else
        d.particleToWorld.SetIdentity();
    d.useWorldSpace = emitter->GetInfo().useWorldSpace;
    d.renderMode = m_StretchParticles;
    d.cameraVelocityScale = m_CameraVelocityScale;
    d.velocityScale = m_VelocityScale;
    d.lengthScale = m_LengthScale;
    const Camera* camera = GetCameraManager().GetCurrentCamera();
    // These defaults remain when there is no current camera: an identity view, no camera motion
    // and a cap too large to limit a particle.
    d.worldToCamera.SetIdentity();
    d.cameraRotation = Quaternionf(0, 0, 0, 1);
    d.cameraVelocity = Vector3f(0, 0, 0);
    d.maxSizeSlope = 0.0f;
    d.maxSizeOffset = 1e30f;
    if (camera != nullptr)
    {
        d.worldToCamera = camera->GetWorldToCameraMatrix();
        const Transform* cameraTransform = camera->GetGameObjectPtr() != nullptr ? camera->GetTransformPtr() : nullptr;
        if (cameraTransform != nullptr)
            d.cameraRotation = cameraTransform->GetRotation();
        // The velocity must be in the same space as the particles' own, since
        // GenerateLegacyParticleQuads subtracts one from the other.
        d.cameraVelocity = d.useWorldSpace || transform == nullptr ? camera->GetVelocity() : transform->InverseTransformDirection(camera->GetVelocity());
        const float W = GetParticleViewWidth(camera);
        // An orthographic view has the same width at any depth, so the cap is constant.
        if (camera->GetOrthographic())
            d.maxSizeOffset = W * m_MaxParticleSize;
        else
        {
            // In perspective the cap grows with distance. If W times the maximum is 0.5 and the
            // far plane is at 100, the slope is -0.005, and z = -20 allows a size of 0.1. The
            // minus sign cancels the negative z.
            d.maxSizeSlope = -(W * m_MaxParticleSize) / camera->GetFar();
            d.maxSizeOffset = 0.0f;
        }
    }
    node.customData = &d;
    node.drawCallback = &RenderParticles;
    node.batchDrawCallback = nullptr;
    // The queue's cleanup has to reach this callback, because it is what frees the particle copy
    // made above.
    node.cleanupCallback = &FreeParticleCopy;
    return index;
}

void ParticleRenderer::RenderParticles(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int)
{
    const RenderNode& node = context.nodes[nodeIndex];
    const LegacyParticleDrawData* d = static_cast<const LegacyParticleDrawData*>(node.customData);
    GfxDevice& device = *context.device;
    DynamicVBO* vbo = device.TryGetDynamicVBO();
    // The particle pointer is null once FreeParticleCopy has run for the node.
    if (d == nullptr || d->particleCount <= 0 || d->particles == nullptr || vbo == nullptr)
        return;
    const uint32_t vertices = 4u * static_cast<uint32_t>(d->particleCount);
    DynamicVBOChunkHandle chunk = vbo->AllocateChunkHandle();
    // Without a chunk the particles are left out of this draw.
    if (!vbo->GetChunk(kStride, vertices, 0, kPrimitiveQuads, &chunk) || chunk.vertexData == nullptr)
        return;
    GenerateLegacyParticleQuads(static_cast<uint8_t*>(chunk.vertexData), *d);
    // The release must follow the writing and precede DrawChunk. It commits every requested
    // vertex, since each particle yields exactly four.
    vbo->ReleaseChunk(&chunk, vertices, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The vertices are already in world space, so another transform would move them twice.
    device.SetWorldMatrixAndType(identity, 0);
    if (node.data.customProperties != nullptr)
        device.SetShaderValuesShared(*node.data.customProperties);
    // The whole chunk: its quads became triangles at the commit.
    VertexFormat* format = QuadFormat();
    vbo->DrawChunk(chunk, channelFlags, format->GetChannelMask(), format->GetVertexDeclaration(device, channelFlags), nullptr, 0);
}

void RegisterLegacyParticleRendererClass() { RegisterObjectClass<ParticleRenderer>("ParticleRenderer", ParticleRenderer::kClassID); }
