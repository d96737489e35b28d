// Mesh particles: the batch plan made on the main thread, the instances the geometry job writes
// (one copy of a mesh's vertices and 16-bit indices per particle, batches restarting the vertex
// numbering) and the draws of mesh nodes, one per batch.
#include "Runtime/ParticleSystem/ParticleGeometry.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Data/SharedMeshData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace particlemeshes_detail
{
// A batch holds at most 65534 vertices: the plan and the job both close it before the sum reaches
// this bound, so every rebased index fits 16 bits.
constexpr uint32_t kBatchVertexBound = 65535;
// Offsets the seed before the mesh draw. The plan and the job both go through ChooseMesh, so they
// agree on each particle's mesh and the planned totals hold.
constexpr uint32_t kMeshChoiceSalt = 1135456673u;

// The mesh a particle takes among count meshes (fixed by its seed).
inline int ChooseMesh(uint32_t seed, int count)
{
    if (count <= 1)
        return 0;
    // The draw is compared with equal steps: with three meshes the limits are 1/3, 2/3 and 1, so
    // 0.5 takes mesh 1.
    const float u = ParticleRandom01(seed - kMeshChoiceSalt, 0);
    for (int l = 0; l < count; ++l)
        if (u <= static_cast<float>(l + 1) / static_cast<float>(count))
            return l;
    // Reached only if the draw passes no limit, the last of which is 1; the result is still a
    // valid mesh index.
    return count - 1;
}

// Where WriteInstance reads each channel. Stride 0 makes every vertex read the same constant, so
// the vertex loop needs no branch for absent channels. The pointers borrow mesh data, which must
// stay acquired while they are used.
struct MeshChannels
{
    const uint8_t* pointer[kShaderChannelCount];
    uint32_t stride[kShaderChannelCount];
};

// Positions, normals, tangents and texture coordinates as floats, colours as bytes; anything
// else (or absent) reads a constant with stride 0.
void GetChannels(const VertexData& data, int uvStreams, MeshChannels& out)
{
    // Static, because the pointers handed out outlive this call. Four floats cover the widest
    // float channel, the tangent.
    static const float kZero[4] = { 0, 0, 0, 0 };
    static const uint32_t kWhite = 0xFFFFFFFFu;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // The constant goes in first, so each early continue below leaves a readable channel.
        out.pointer[c] = reinterpret_cast<const uint8_t*>(c == kShaderChannelColor ? static_cast<const void*>(&kWhite) : kZero);
        out.stride[c] = 0;
        const ChannelInfo& info = data.GetChannel(c);
        const uint8_t wanted = c == kShaderChannelColor ? kChannelFormatUNorm8 : kChannelFormatFloat;
        // Least number of components the vertex loop reads: 4 for colours and tangents, 3 for
        // positions and normals, 2 for texture coordinates.
        const uint8_t needed = c == kShaderChannelColor ? 4 : c == kShaderChannelVertex || c == kShaderChannelNormal ? 3 : c == kShaderChannelTangent ? 4 : 2;
        if (info.dimension < needed || info.format != wanted)
            continue;
        uint32_t stride = 0;
        const uint8_t* p = data.GetChannelPointer(c, 0, &stride);
        if (p != nullptr)
        {
            out.pointer[c] = p;
            out.stride[c] = stride;
        }
    }
    // A missing texture channel reads the one before it.
    for (int k = 1; k < std::min(uvStreams, 4); ++k)
        if (out.stride[kShaderChannelTexCoord0 + k] == 0 && out.pointer[kShaderChannelTexCoord0 + k] != nullptr &&
            !data.HasChannel(kShaderChannelTexCoord0 + k))
        {
            // Ascending order lets a source pass along a gap: with only UV0 present, UV1 copies
            // UV0 and UV2 then copies UV1. A channel the mesh has in another format keeps the
            // zeros.
            out.pointer[kShaderChannelTexCoord0 + k] = out.pointer[kShaderChannelTexCoord0 + k - 1];
            out.stride[kShaderChannelTexCoord0 + k] = out.stride[kShaderChannelTexCoord0 + k - 1];
        }
}

inline Vector3f Read3(const uint8_t* p) { return Vector3f(reinterpret_cast<const float*>(p)[0], reinterpret_cast<const float*>(p)[1], reinterpret_cast<const float*>(p)[2]); }

// Appends bytes and returns the advanced cursor. Going through memcpy, it asks no alignment of the
// output.
inline uint8_t* Put(uint8_t* out, const void* data, size_t bytes)
{
    std::memcpy(out, data, bytes);
    return out + bytes;
}

// What GenerateMeshParticles works out once per particle and WriteInstance applies to every vertex
// of the copy.
struct Instance
{
    Matrix4x4f matrix;
    // Kept apart from the scaled matrix, so that normals, tangents and velocity turn without
    // changing length.
    Matrix4x4f rotation;
    Vector3f pivot;
    uint32_t colour;
    // Index into the particle storage, not the slot in sorted order; records and sheet positions
    // are addressed by it.
    size_t particle;
};

// One particle's copy of the mesh: GenerateMeshParticleVerticesSheet maps the chosen texture
// channels onto the particle's sheet frame, GenerateMeshParticleVertices copies them.
template<bool Sheet>
uint8_t* WriteInstance(const ParticleGeometryJob& job, const ParticleRenderArrays& arrays, const SharedMeshData& mesh, const Instance& in,
                       uint8_t* record, uint32_t recordSize, const ParticleStreamLocations& where, uint8_t* out)
{
    const ParticleRenderSettings& s = job.settings;
    // With custom streams the stream list decides what each vertex holds; otherwise the mesh's own
    // channels do, and colour is written in any case.
    const bool custom = s.useCustomVertexStreams;
    const int uvStreams = std::min<int>(s.uvStreamCount, 4);
    MeshChannels ch;
    GetChannels(mesh.m_VertexData, uvStreams, ch);
    // A normal that is listed but absent from the mesh is still written, as zeros, because leaving
    // it out would shift every later byte of the vertex.
    const bool hasNormal = custom ? where.Has(ParticleVertexStream::Normal) : mesh.m_VertexData.HasChannel(kShaderChannelNormal);
    const bool hasColor = custom ? where.Has(ParticleVertexStream::Color) : true;
    const bool hasTangent = custom ? where.Has(ParticleVertexStream::Tangent) : mesh.m_VertexData.HasChannel(kShaderChannelTangent);
    const ParticleStorage& st = *job.storage;
    if (record != nullptr)
    {
        // These values are the same for all vertices of the copy, so they enter the particle's
        // record once, before the loop that copies the record into each vertex.
        const size_t i = in.particle;
        const Vector3f v = in.rotation.MultiplyVector3(Vector3f(st.velocity[0][i] + st.animatedVelocity[0][i], st.velocity[1][i] + st.animatedVelocity[1][i],
                                                                st.velocity[2][i] + st.animatedVelocity[2][i]));
        if (where.Has(ParticleVertexStream::Velocity))
            std::memcpy(where.entry[ParticleVertexStream::Velocity] + i * recordSize, &v, 12);
        if (where.Has(ParticleVertexStream::Speed))
        {
            // The rotation keeps lengths, so this is also the speed of the unrotated velocity.
            const float speed = Magnitude(v);
            std::memcpy(where.entry[ParticleVertexStream::Speed] + i * recordSize, &speed, 4);
        }
        if (where.Has(ParticleVertexStream::Center))
        {
            // The translation alone, that is the particle's position without the pivot offset.
            const Vector3f c = in.matrix.GetPosition();
            std::memcpy(where.entry[ParticleVertexStream::Center] + i * recordSize, &c, 12);
        }
    }
    // At least 1, since the frame number is divided by it below.
    const uint32_t tilesX = std::max(job.flags & kParticleJobTilesXMask, 1u);
    // Bit k set means that texture set k is mapped onto the sheet.
    const uint32_t mask = (job.flags >> kParticleJobUVMaskShift) & 0x1Fu;
    // Frame position on the sheet: 0.6 of 4 frames gives 2.4, so the whole frame is 2 and the
    // blend 0.4.
    const float f = Sheet ? arrays.data.sheetPositions[in.particle] * job.frameCount : 0.0f;
    const uint32_t frame = Sheet ? static_cast<uint32_t>(f) : 0u;
    uint8_t colourBytes[4];
    std::memcpy(colourBytes, &in.colour, 4);
    const uint32_t vertexCount = mesh.GetVertexCount();
    for (uint32_t j = 0; j < vertexCount; ++j)
    {
        // The pivot offset is added before the matrix, so it turns and scales along with the mesh.
        const Vector3f p = in.matrix.MultiplyPoint3(Read3(ch.pointer[kShaderChannelVertex] + j * ch.stride[kShaderChannelVertex]) + in.pivot);
        out = Put(out, &p, 12);
        if (hasNormal)
        {
            const Vector3f n = in.rotation.MultiplyVector3(Read3(ch.pointer[kShaderChannelNormal] + j * ch.stride[kShaderChannelNormal]));
            out = Put(out, &n, 12);
        }
        if (hasColor)
        {
            const uint8_t* m = ch.pointer[kShaderChannelColor] + j * ch.stride[kShaderChannelColor];
            uint8_t c[4];
            // Adding 1 to the mesh byte makes 255 an exact identity: 200 * 256 >> 8 is 200. A mesh
            // byte of 128 turns 255 into 255 * 129 >> 8 = 128, and 0 gives 0.
            for (int b = 0; b < 4; ++b)
                c[b] = static_cast<uint8_t>((colourBytes[b] * (m[b] + 1)) >> 8);
            out = Put(out, c, 4);
        }
        float firstMapped[2] = { 0.0f, 0.0f };
        for (int k = 0; k < uvStreams; ++k)
        {
            const float* uv = reinterpret_cast<const float*>(ch.pointer[kShaderChannelTexCoord0 + k] + j * ch.stride[kShaderChannelTexCoord0 + k]);
            float mapped[2] = { uv[0], uv[1] };
            if (Sheet && k < 5 && ((mask >> k) & 1u))
            {
                // Set 0 takes the current frame and later sets the one after it, so that two
                // frames are at hand to blend.
                const uint32_t n = frame + (k >= 1 ? 1u : 0u);
                mapped[0] = (uv[0] + static_cast<float>(n % tilesX)) * job.invTilesX;
                // Rows count down from the top while v grows upwards. On a 2 x 2 sheet frame 2 is
                // column 0, row 1: v becomes 1 - 0.5 - 0.5 + v * 0.5, the lower half.
                mapped[1] = 1.0f - job.invTilesY - static_cast<float>(n / tilesX) * job.invTilesY + uv[1] * job.invTilesY;
            }
            if (!custom)
            {
                out = Put(out, mapped, 8);
                if (k == 1)
                {
                    // Two floats follow UV1, the fraction between the frames and the full frame
                    // position. They are written as zeros when set 1 is not mapped, which keeps
                    // the vertex size constant.
                    const float blend[2] = { Sheet && (mask & 2u) ? f - std::trunc(f) : 0.0f, Sheet && (mask & 2u) ? f : 0.0f };
                    out = Put(out, blend, 8);
                }
            }
            else if (record != nullptr && where.Has(ParticleVertexStream::UV0 + k))
                std::memcpy(where.entry[ParticleVertexStream::UV0 + k] + in.particle * recordSize, mapped, 8);
            if (k == 0)
                std::memcpy(firstMapped, mapped, 8);
        }
        // A UV stream listed past the count (UV2 without UV1) has no mesh channel of its own: it
        // takes the first set's coordinates rather than whatever the record buffer held.
        if (custom && record != nullptr)
            for (int k = uvStreams; k < 4; ++k)
                if (where.Has(ParticleVertexStream::UV0 + k))
                    std::memcpy(where.entry[ParticleVertexStream::UV0 + k] + in.particle * recordSize, firstMapped, 8);
        // The record is shared by all vertices of the particle and its UV and corner entries are
        // overwritten for each one, so it has to be copied after those writes.
        if (custom && recordSize != 0)
        {
            if (record != nullptr)
            {
                if (where.Has(ParticleVertexStream::CornerIndex))
                {
                    // The corner index of a mesh particle is the vertex's number within its mesh,
                    // stored as a float.
                    const float index = static_cast<float>(j);
                    std::memcpy(where.entry[ParticleVertexStream::CornerIndex] + in.particle * recordSize, &index, 4);
                }
                out = Put(out, record, recordSize);
            }
            else
            {
                // Without a record buffer the space is zeroed and still skipped, so the tangent
                // and the next vertex keep their offsets.
                std::memset(out, 0, recordSize);
                out += recordSize;
            }
        }
        // The tangent comes last, behind the texture coordinates or the record. This order of
        // writes is the vertex layout and has to agree with the declared format.
        if (hasTangent)
        {
            const float* t = reinterpret_cast<const float*>(ch.pointer[kShaderChannelTangent] + j * ch.stride[kShaderChannelTangent]);
            const Vector3f tv = in.rotation.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            // The fourth component is a sign rather than a direction, so it passes through
            // unrotated.
            const float tangent[4] = { tv.x, tv.y, tv.z, t[3] };
            out = Put(out, tangent, 16);
        }
    }
    return out;
}
// The sheet choice is a template argument, settled once per particle by the caller instead of
// being tested at run time for each vertex.
constexpr auto GenerateMeshParticleVertices = &WriteInstance<false>;
constexpr auto GenerateMeshParticleVerticesSheet = &WriteInstance<true>;
} // namespace particlemeshes_detail

// Walks the particles in storage order and closes a batch before the particle that would reach the
// bound. Returns false, holding no mesh data, when no mesh is usable. After true, the caller must
// call ReleaseMeshBatchPlan once the job is done.
bool BuildMeshBatchPlan(ParticleSystemRenderer& renderer, MeshBatchPlan& plan, const ParticleStorage& storage)
{
    using namespace particlemeshes_detail;
    plan = MeshBatchPlan();
    int used = 0;
    for (; used < renderer.GetAcceptedMeshCount(); ++used)
    {
        Mesh* mesh = renderer.GetAcceptedMesh(used);
        // The list ends at the first mesh without vertices, so later meshes are left out too and
        // the entries below used are all filled.
        if (mesh->GetVertexCount() == 0)
            break;
        // Held until ReleaseMeshBatchPlan, because the job reads the vertices and indices through
        // this entry.
        SharedMeshData* shared = mesh->AcquireSharedMeshData();
        MeshBatchPlan::MeshEntry& e = plan.meshes[used];
        e.shared = shared;
        const dynamic_array<uint16_t>& strip = renderer.GetStripIndices(used);
        if (!shared->m_SubMeshes.empty() && shared->m_SubMeshes[0].topology == kPrimitiveTriangleStrip)
        {
            // A strip mesh takes the renderer's index list in place of its own. The pointer
            // borrows that array, which must stay unchanged until the job has read it.
            e.indices = strip.data();
            e.indexCount = static_cast<uint32_t>(strip.size());
        }
        else if (!shared->m_SubMeshes.empty() && shared->GetIndexData() != nullptr)
        {
            // firstByte is a byte offset and the indices are two bytes each: byte 600 is index
            // 300. Only the first sub-mesh is used.
            e.indices = shared->GetIndexData() + shared->m_SubMeshes[0].firstByte / 2;
            e.indexCount = shared->m_SubMeshes[0].indexCount;
        }
        plan.largestMeshVertexCount = std::max(plan.largestMeshVertexCount, shared->GetVertexCount());
    }
    plan.meshCount = static_cast<uint16_t>(used);
    if (used == 0)
        return false;
    const size_t count = storage.GetCount();
    // vertices and indices run over all batches; batchStart is the vertex total at which the open
    // batch began.
    uint32_t vertices = 0, indices = 0, batchStart = 0, batches = 0;
    bool overflow = false;
    size_t particle = 0;
    for (; particle < count; ++particle)
    {
        const int m = ChooseMesh(storage.randomSeed[particle], used);
        const uint32_t v = plan.meshes[m].shared->GetVertexCount();
        // With 1000 vertices per mesh, particle 64 brings the batch to 65000 and fits; particle 65
        // would bring it to 66000, so the batch ends at particle 65, exclusive.
        if (vertices + v >= batchStart + kBatchVertexBound)
        {
            plan.batchEndParticle[batches] = static_cast<uint32_t>(particle);
            plan.batchEndVertex[batches] = vertices;
            plan.batchEndIndex[batches] = indices;
            ++batches;
            batchStart = vertices;
            // All batch entries are filled, so this particle and those after it are dropped.
            if (batches == kParticleMaxMeshBatches)
            {
                overflow = true;
                break;
            }
        }
        vertices += v;
        indices += plan.meshes[m].indexCount;
    }
    if (!overflow)
    {
        // Closes the open batch. It also runs for zero particles, giving one empty batch, so
        // batches - 1 is a valid index below.
        plan.batchEndParticle[batches] = static_cast<uint32_t>(count);
        plan.batchEndVertex[batches] = vertices;
        plan.batchEndIndex[batches] = indices;
        ++batches;
    }
    else
    {
        // An estimate from the first mesh's size, raised to at least one past the limit so that
        // the message holds even when the product is smaller.
        const size_t wanted = std::max(count * static_cast<size_t>(plan.meshes[0].shared->GetVertexCount()), size_t(524281));
        WarningString(FormatString("Mesh particle system has too many vertices - some particles will be ignored (%zu exceeds limit of %d)", wanted, 524280).c_str());
    }
    plan.batchCount = static_cast<uint16_t>(batches);
    // The ends are cumulative, so the last one is the total the job may write.
    plan.totalVertices = plan.batchEndVertex[batches - 1];
    plan.totalIndices = plan.batchEndIndex[batches - 1];
    return true;
}

// Clearing each pointer makes a second call harmless.
void ReleaseMeshBatchPlan(MeshBatchPlan& plan)
{
    for (int m = 0; m < plan.meshCount; ++m)
        if (plan.meshes[m].shared != nullptr)
        {
            plan.meshes[m].shared->Release();
            plan.meshes[m].shared = nullptr;
        }
}

// Writes the copies in sorted order, or storage order without one, and replaces the plan's batch
// ends with those it reached. The totals stay as planned. The plan must still hold its meshes;
// with null indices only vertices are written.
void GenerateMeshParticles(ParticleGeometryJob& job, const ParticleRenderArrays& arrays, uint8_t* vertices, uint16_t* indices)
{
    using namespace particlemeshes_detail;
    MeshBatchPlan& plan = job.plan;
    const ParticleStorage& st = *job.storage;
    const ParticleRenderSettings& s = job.settings;
    const size_t count = st.GetCount();
    // Owns the per-particle records that are patched and copied below, so it has to live until the
    // loop ends.
    const ParticleStreamRecords streams(job, arrays.data, st.Has3DRotation() ? 1u : 0u);
    const ParticleStreamLocations& where = streams.where;
    uint8_t* records = streams.Data();
    const uint32_t recordSize = streams.Size();
    // Both tests are needed, since the sheet variant reads a sheet position for each particle.
    const bool sheet = (job.flags & kParticleJobHasFrames) != 0 && !arrays.data.sheetPositions.empty();
    const float* sx = arrays.data.sizes[0].data();
    const float* sy = arrays.data.sizes3D ? arrays.data.sizes[1].data() : sx;
    const float* sz = arrays.data.sizes3D ? arrays.data.sizes[2].data() : sx;
    const bool world = (job.flags & kParticleJobLocalSimulation) == 0;
    // The job writes within the plan's totals and records the boundaries it used: sorting may
    // visit the particles in another order than the plan walked them.
    uint32_t written = 0, writtenIndices = 0, batchVertices = 0, batch = 0;
    uint8_t* out = vertices;
    for (size_t slot = 0; slot < count; ++slot)
    {
        const size_t i = arrays.order.empty() ? slot : arrays.order[slot].index;
        const int m = ChooseMesh(st.randomSeed[i], plan.meshCount);
        const SharedMeshData& mesh = *plan.meshes[m].shared;
        const uint32_t v = mesh.GetVertexCount();
        const uint32_t n = plan.meshes[m].indexCount;
        if (batchVertices + v > kBatchVertexBound - 1)
        {
            // The last batch is full and there is no entry for another, so the remaining particles
            // are left out.
            if (batch + 1 == kParticleMaxMeshBatches)
                break;
            plan.batchEndParticle[batch] = static_cast<uint32_t>(slot);
            plan.batchEndVertex[batch] = written;
            plan.batchEndIndex[batch] = writtenIndices;
            ++batch;
            batchVertices = 0;
        }
        // If the plan dropped particles, the sorted order may put larger meshes first; stopping
        // here keeps the output inside the reserved space.
        if (written + v > plan.totalVertices || writtenIndices + n > plan.totalIndices)
            break;
        // A particle whose age has reached 100 still writes its vertices, at size zero: they all
        // fall on its position and cover no area, while the counts match the plan.
        const bool alive = st.age[i] < 100.0f;
        const float a = alive ? sx[i] : 0.0f, b = alive ? sy[i] : 0.0f, c = alive ? sz[i] : 0.0f;
        Instance in;
        in.particle = i;
        // The pivot setting changes axes on its way to the mesh: y goes to z, and z goes negated
        // to y. A pivot of (0, 0.5, 0) at size 2 gives (0, 0, 1).
        in.pivot = Vector3f(s.pivot.x * a, -s.pivot.z * b, s.pivot.y * c);
        std::memcpy(&in.colour, &arrays.data.colors[i], 4);
        Quaternionf q;
        if (st.Has3DRotation())
            q = EulerToQuaternion(Vector3f(st.rotation[0][i], st.rotation[1][i], st.rotation[2][i]));
        else
        {
            Vector3f axis = st.HasAxisOfRotation() ? Vector3f(st.axisOfRotation[0][i], st.axisOfRotation[1][i], st.axisOfRotation[2][i]) : Vector3f(0, 1, 0);
            const float l = Magnitude(axis);
            // An axis too short to normalise falls back to the y axis, avoiding a division by a
            // length near zero.
            axis = l > 1e-5f ? axis * (1.0f / l) : Vector3f(0, 1, 0);
            // A quaternion takes half the angle: a quarter turn about y gives (0, 0.707, 0,
            // 0.707).
            const float half = st.rotation[2][i] * 0.5f;
            q = Quaternionf(axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half), std::cos(half));
        }
        QuaternionToMatrix(q, in.rotation);
        // Copied before the scale goes in, so in.rotation stays a pure rotation.
        in.matrix = in.rotation;
        Vector3f scale(a, b, c);
        if (world)
            scale = Vector3f(scale.x * job.systemScale.x, scale.y * job.systemScale.y, scale.z * job.systemScale.z);
        // Scaling columns applies the size along the mesh's own axes, before the rotation.
        in.matrix.ScaleColumns(scale);
        in.matrix.Get(0, 3) = st.position[0][i];
        in.matrix.Get(1, 3) = st.position[1][i];
        in.matrix.Get(2, 3) = st.position[2][i];
        // Records lie in storage order, hence i and not slot.
        uint8_t* record = records != nullptr ? records + i * recordSize : nullptr;
        out = sheet ? GenerateMeshParticleVerticesSheet(job, arrays, mesh, in, record, recordSize, where, out)
                    : GenerateMeshParticleVertices(job, arrays, mesh, in, record, recordSize, where, out);
        // Indices are rebased to the batch, not the whole buffer: the second copy of a 24-vertex
        // mesh turns index 5 into 29.
        if (indices != nullptr && plan.meshes[m].indices != nullptr)
            for (uint32_t k = 0; k < n; ++k)
                indices[writtenIndices + k] = static_cast<uint16_t>(plan.meshes[m].indices[k] + batchVertices);
        written += v;
        writtenIndices += n;
        batchVertices += v;
    }
    plan.batchEndParticle[batch] = static_cast<uint32_t>(count);
    plan.batchEndVertex[batch] = written;
    plan.batchEndIndex[batch] = writtenIndices;
    // May differ from the planned count, because sorting can move the boundaries.
    plan.batchCount = static_cast<uint16_t>(batch + 1);
}

namespace particlemeshes_detail
{
// Trails are drawn first, then the mesh particles of each pair with sub-mesh index 0. It relies on
// the batch ends left by GenerateMeshParticles, so the job must have finished.
void DrawMeshItems(const BatchRunContext& context, const BatchPair* pairs, int count, uint32_t channelFlags)
{
    DrawParticleTrailItems(context, pairs, count, channelFlags);
    GfxDevice& device = *context.device;
    DynamicVBO* vbo = device.TryGetDynamicVBO();
    if (vbo == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        if (pairs[i].subMeshIndex != 0)
            continue;
        const RenderNode& node = context.nodes[pairs[i].nodeIndex];
        const ParticleRenderNodeData* d = static_cast<const ParticleRenderNodeData*>(node.customData);
        // The stride is divided by below, so zero has to be ruled out along with missing data.
        if (d == nullptr || d->particleCount == 0 || d->format == nullptr || d->vertexStride == 0)
            continue;
        device.SetWorldMatrixAndType(d->meshMatrix, d->oddNegativeScale ? 4u : 0u);
        if (node.data.customProperties != nullptr)
            device.SetShaderValuesShared(*node.data.customProperties);
        VertexDeclaration* declaration = d->format->GetVertexDeclaration(device, channelFlags);
        std::vector<DynamicVBODrawRange> ranges;
        for (int b = 0; b < d->plan.batchCount; ++b)
        {
            // Ends are cumulative, so a batch starts where the previous one ended.
            const uint32_t startVertex = b == 0 ? 0 : d->plan.batchEndVertex[b - 1];
            const uint32_t startIndex = b == 0 ? 0 : d->plan.batchEndIndex[b - 1];
            DynamicVBODrawRange r;
            r.stride = d->vertexStride;
            // Turns the byte offset into a vertex number: offset 80 at stride 40 is vertex 2. The
            // offset has to be a multiple of the stride.
            r.firstVertex = d->vertexOffset / d->vertexStride + startVertex;
            r.vertexCount = d->plan.batchEndVertex[b] - startVertex;
            r.firstIndex = d->firstIndex + startIndex;
            r.indexCount = d->plan.batchEndIndex[b] - startIndex;
            // Batches can be empty, such as the first one when a single mesh already reaches the
            // bound.
            if (r.vertexCount != 0 && r.indexCount != 0)
                ranges.push_back(r);
        }
        // One draw per batch: each restarts the vertex numbering at its base vertex.
        for (const DynamicVBODrawRange& r : ranges)
            vbo->DrawChunk(d->chunk, channelFlags, d->format->GetChannelMask(), declaration, &r, 1);
    }
}
} // namespace particlemeshes_detail

void DrawParticleMeshNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh)
{
    const BatchPair pair{ nodeIndex, subMesh };
    particlemeshes_detail::DrawMeshItems(context, &pair, 1, channelFlags);
}

void DrawParticleMeshNodes(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags)
{
    // An empty run returns before its pairs or the device are touched.
    if (run.count > 0)
        particlemeshes_detail::DrawMeshItems(context, run.pairs, run.count, channelFlags);
}
