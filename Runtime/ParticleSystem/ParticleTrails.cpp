// The particle trail job: each particle's recorded points, behind its current position, become
// one camera-facing triangle strip with widths, colours and texture coordinates along it.
#include "Runtime/ParticleSystem/ParticleGeometry.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/Renderers/LineBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns recorded trail points into line vertices for one particle system. GenerateParticleTrails
// is the job entry: it counts the vertices needed, lets WriteParticleTrails fill the reserved
// buffer if they fit, zeroes the rest and releases the storage. The writer puts each particle's
// head in front of its recorded points, has the line builder prepare them in a shared scratch
// block and emits two vertices a point. Repeated end vertices join all trails into one strip, so F
// recorded points take 2F + 4 vertices. The matrices start as identity, leaving points unchanged
// until set.
ParticleTrailJob::ParticleTrailJob()
{
    pointsToView.SetIdentity();
    viewToWorld.SetIdentity();
    localToWorld.SetIdentity();
}

namespace particletrails_detail
{
// Separate salts let the three random choices of a particle vary independently although they come
// from its one seed.
constexpr uint32_t kTrailLifetimeColorSalt = 1494990940u;
constexpr uint32_t kTrailWidthSalt = static_cast<uint32_t>(-19123109);
constexpr uint32_t kTrailColorSalt = 1827843104u;
constexpr float kTrailDeadAge = 100.0f;
constexpr size_t kStackBytes = 1984;
// Per point: the position, the builder's point, segment length, side direction and join.
constexpr size_t kBytesPerPoint = sizeof(Vector3f) + sizeof(Vector4f) + sizeof(float) + 2 * sizeof(LineVec2);

// Adding 1 to b lets the shift by 8 stand in for a division by 255 while keeping the ends exact:
// 255 becomes 256 and returns a unchanged, 0 gives 0. For example 200 by 128 is 200 * 129 >> 8 =
// 100.
inline Color32 Modulate(Color32 a, Color32 b)
{
    return Color32(static_cast<uint8_t>((a.r * (b.r + 1)) >> 8), static_cast<uint8_t>((a.g * (b.g + 1)) >> 8),
                   static_cast<uint8_t>((a.b * (b.b + 1)) >> 8), static_cast<uint8_t>((a.a * (b.a + 1)) >> 8));
}

// The gradient evaluates four samples at a time, so one sample fills all lanes and the first is
// taken.
inline Color32 GradientAt(const MinMaxGradient& gradient, float t, float r)
{
    const float times[4] = { t, t, t, t }, randoms[4] = { r, r, r, r };
    Color32 out[4];
    gradient.Evaluate4(times, randoms, out);
    return out[0];
}

// The scratch of the longest strip: on the stack up to 1984 bytes, else temporary memory.
class TrailScratch
{
public:
    explicit TrailScratch(size_t points)
    {
        const size_t bytes = points * kBytesPerPoint;
        // m_Heap is set only when the stack block is too small; the destructor uses it to tell
        // whether there is anything to free.
        m_Data = bytes <= kStackBytes ? m_Stack : m_Heap = static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
        m_Points = points;
    }
    ~TrailScratch()
    {
        if (m_Heap != nullptr)
            FreeMemory(m_Heap, kMemTempJobAlloc);
    }
    // m_Data may point into the object's own stack block, so a copy would point into the original,
    // and both would free the same heap block.
    TrailScratch(const TrailScratch&) = delete;
    TrailScratch& operator=(const TrailScratch&) = delete;

    // The record's arrays for n points (n at most the capacity) and the position list.
    Vector3f* Bind(LineBuildRecord& record, size_t n) const
    {
        // Offsets follow the capacity, not n, so the arrays lie at the same place for every trail.
        // The Vector4f array comes first to get the block's 16-byte alignment. Contents are
        // overwritten by the next Bind.
        uint8_t* p = m_Data;
        record.points = reinterpret_cast<Vector4f*>(p);
        p += m_Points * sizeof(Vector4f);
        record.lengths = reinterpret_cast<float*>(p);
        p += m_Points * sizeof(float);
        record.normals = reinterpret_cast<LineVec2*>(p);
        p += m_Points * sizeof(LineVec2);
        record.corners = reinterpret_cast<LineVec2*>(p);
        p += m_Points * sizeof(LineVec2);
        record.pointCount = n;
        return reinterpret_cast<Vector3f*>(p);
    }

private:
    alignas(16) uint8_t m_Stack[kStackBytes];
    uint8_t* m_Data = nullptr;
    uint8_t* m_Heap = nullptr;
    size_t m_Points = 0;
};
} // namespace particletrails_detail

// Returns the number of vertices written. There is no bound on out: the caller must provide 2F + 4
// vertices for each particle with F > 0, so 10 for three recorded points.
uint32_t WriteParticleTrails(const ParticleTrailJob& job, LineVertex* out)
{
    using namespace particletrails_detail;
    const ParticleStorage& storage = *job.storage;
    if (!storage.HasTrails() || job.modules == nullptr || out == nullptr)
        return 0;
    const ParticleTrailData& trails = storage.trails;
    const TrailModule& trail = job.modules->trail;
    const size_t count = storage.GetCount();
    int32_t longest = 0;
    for (size_t i = 0; i < count; ++i)
        longest = std::max(longest, trails.index[2][i]);
    if (longest == 0)
        return 0;

    const ParticleModuleSet& m = *job.modules;
    const bool sizes3D = storage.Has3DSize();
    const Vector3f& s = job.systemScale;
    // The geometric mean of the axes, so a scale of (1, 1, 8) widens trails by 2. The absolute
    // value keeps a mirrored system from getting a negative width.
    const float scaleFactor = std::cbrt(std::fabs(s.x * s.y * s.z));
    // One more than the longest trail, for the head; sized once and reused by every particle.
    TrailScratch scratch(static_cast<size_t>(longest) + 1);
    LineVertex* const begin = out;
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t F = trails.index[2][i];
        if (F <= 0)
            continue;
        LineBuildRecord record;
        Vector3f* points = scratch.Bind(record, static_cast<size_t>(F) + 1);
        const int32_t newest = trails.index[0][i];
        const Vector3f position(storage.position[0][i], storage.position[1][i], storage.position[2][i]);
        // The head is the current position, moved to world space if the recorded points are there.
        // A particle past age 100 takes its newest recorded point instead, so its trail no longer
        // follows the position.
        if (!job.worldSpaceHead)
            points[0] = position;
        else if (storage.age[i] > kTrailDeadAge)
            points[0] = trails.points[trails.Slot(i, newest)];
        else
            points[0] = job.localToWorld.MultiplyPoint3(position);
        // Walks the ring from newest to oldest. Adding the stride keeps the remainder from going
        // negative: with stride 8, newest 1 and k 3 the slot is (1 - 3 + 8) % 8 = 6.
        for (int32_t k = 0; k < F; ++k)
            points[k + 1] = trails.points[trails.Slot(i, (newest - k + trails.stride) % trails.stride)];

        // The particle as one record, its size and colour after the size and colour modules: only
        // the particles that have points are evaluated, not the whole storage.
        ParticleSnapshot particle;
        storage.ReadParticles(&particle, 1, i);
        float widthFactor = scaleFactor;
        if (job.sizeAffectsWidth)
        {
            float sizes[3] = { particle.size.x, particle.size.y, particle.size.z };
            if (m.size.enabled)
                m.size.UpdateSingle(particle, sizes3D, sizes);
            if (m.sizeBySpeed.enabled)
                m.sizeBySpeed.UpdateSingle(particle, sizes3D, sizes);
            float size = sizes[0];
            // Separate axis sizes are reduced to one width by their geometric mean, over all three
            // for meshes and over x and y otherwise: 4 and 9 give 6.
            if (sizes3D)
                size = job.meshMode ? std::cbrt(size * sizes[1] * sizes[2]) : std::sqrt(size * sizes[1]);
            widthFactor *= size;
        }
        const uint32_t seed = storage.randomSeed[i];
        const float start = storage.invStartLifetime[i] > 0.0f ? 1.0f / storage.invStartLifetime[i] : 0.0f;
        // Age is a percentage, so 50 becomes 0.5. A particle without a lifetime stays at the start
        // of the gradient.
        const float normalizedAge = start > 0.0f ? std::clamp(storage.age[i] * 0.01f, 0.0f, 1.0f) : 0.0f;
        Color32 color(255, 255, 255, 255);
        if (job.inheritParticleColor)
        {
            color = particle.color;
            if (m.color.enabled)
                m.color.UpdateSingle(particle, color);
            if (m.colorBySpeed.enabled)
                m.colorBySpeed.UpdateSingle(particle, color);
        }
        color = Modulate(color, GradientAt(trail.colorOverLifetime, normalizedAge, ParticleRandom01(seed, kTrailLifetimeColorSalt)));
        // Drawn once per particle, so the whole trail keeps one choice between minimum and maximum
        // instead of jumping from point to point.
        const float r2 = ParticleRandom01(seed, kTrailWidthSalt), r3 = ParticleRandom01(seed, kTrailColorSalt);

        // Without corner or cap vertices each point yields exactly two vertices, which the 2F + 4
        // count depends on.
        record.alignment = 0;
        record.cornerVertices = 0;
        record.capVertices = 0;
        record.loop = false;
        const float total = PrepareLinePoints(record, job.pointsToView, points);
        float walked = 0.0f;
        for (int32_t k = 0; k <= F; ++k)
        {
            walked += record.lengths[k];
            // Modes 0 and 1 measure progress by distance, the others by point index, so point 1 of
            // 4 is at 0.25. Here m is that fraction and hides the module set of the same name.
            float m = trail.textureMode <= 1 ? walked / total : static_cast<float>(k) / static_cast<float>(F);
            const float t = std::clamp(m, 0.0f, 1.0f);
            // Mode 1 turns the fraction back into a distance, so the texture repeats by length;
            // mode 3 advances it by one per point. Width and colour use the clamped t in every
            // mode.
            float u = m;
            if (trail.textureMode == 1)
                u = m * total;
            else if (trail.textureMode == 3)
                u = static_cast<float>(k);
            const float width = widthFactor * trail.widthOverTrail.Evaluate(t, r2);
            const Color32 c = Modulate(color, GradientAt(trail.colorOverTrail, t, r3));
            LineVertex* pair = out;
            out = WriteLinePointVertices(static_cast<uint64_t>(k), out, job.viewToWorld, record, width, u, c);
            // The strip joins the previous particle's through a repeated first vertex.
            if (k == 0)
            {
                // Turns the pair A, B into A, A, B. The second vertex has to move up before its
                // place is overwritten.
                const LineVertex first = pair[0];
                pair[2] = pair[1];
                pair[1] = first;
                ++out;
            }
        }
        // And the next particle's through a repeated last vertex.
        *out = out[-1];
        // Each trail's total is even, so the next one starts at the same parity and its triangles
        // keep the same winding.
        ++out;
    }
    return static_cast<uint32_t>(out - begin);
}

void GenerateParticleTrails(void* data)
{
    ParticleTrailJob& job = *static_cast<ParticleTrailJob*>(data);
    if (job.storage == nullptr)
        return;
    // Without a destination nothing is written, but the storage reference below is still released.
    if (job.vertexDestination != nullptr && job.vertexCount != 0)
    {
        // The module's count and the writer's agree; a count that disagrees writes nothing.
        uint32_t needed = 0;
        const ParticleTrailData& trails = job.storage->trails;
        for (size_t i = 0; job.storage->HasTrails() && i < job.storage->GetCount(); ++i)
            if (trails.index[2][i] > 0)
                needed += 2u * static_cast<uint32_t>(trails.index[2][i]) + 4u;
        LineVertex* out = static_cast<LineVertex*>(job.vertexDestination);
        // The check comes first because the writer has no bound of its own. With 30 vertices
        // reserved and trails of 3 and 5 points, 10 + 14 = 24 are written and 6 zeroed.
        const uint32_t written = needed <= job.vertexCount ? WriteParticleTrails(job, out) : 0;
        // Whatever is left draws as zero-area triangles.
        std::memset(static_cast<void*>(out + written), 0, sizeof(LineVertex) * (job.vertexCount - written));
    }
    // The last release (the system was destroyed meanwhile) frees the modules and the storage.
    ParticleStorage::Release(job.storage);
    // The release may have freed the storage, so the pointer is cleared; running the job again
    // returns at the null check.
    job.storage = nullptr;
}
