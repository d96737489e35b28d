/*
 * Builds sprite meshes by splitting a target rectangle into at most nine slices and covering each
 * with textured quads. Scheduling computes the slices and the texture range, counts the geometry,
 * sizes the mesh and passes a record to SpriteTilingMeshJob, which fills the buffers later. The
 * job checks the remaining room again before each slice. The fence has to be completed before any
 * resize, and the mesh reference given to the scheduler is released once, by the job or by the
 * single-quad fallback.
 */
#include "Runtime/Renderers/Sprites/SpriteTiling.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Meshes/Data/SharedMeshData.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Renderers/Sprites/SpriteTilingJob.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace spritetiling_detail
{
// Counts of one slice; in continuous tiling fractional.
void SliceCounts(const MeshJobData& d, const NineSlice& slice, float& countX, float& countY, float& tileX, float& tileY)
{
    ComputeSliceTiles(d.drawMode, d.adaptive, d.threshold, slice, countX, countY, tileX, tileY);
}

void SpriteTilingMeshJob(void* userData)
{
    MeshJobData& d = *static_cast<MeshJobData*>(userData);
    SharedMeshData& mesh = *d.mesh;
    VertexData& v = mesh.m_VertexData;
    const uint32_t allocatedVertices = v.GetVertexCount(), allocatedIndices = mesh.GetIndexCount();
    uint32_t posStride = 0, uvStride = 0;
    uint8_t* pos = v.GetChannelPointer(kShaderChannelVertex, 0, &posStride);
    uint8_t* uv = v.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
    uint16_t* indices = mesh.GetIndexData();
    uint32_t vertexCount = 0, indexCount = 0;
    // Without a position or texture coordinate channel no slice is written, but the mesh reference
    // and the record are still given up below.
    for (int32_t s = 0; s < d.sliceCount && pos != nullptr && uv != nullptr; ++s)
    {
        const NineSlice& slice = d.slices[s];
        // The slice's edges become fractions of the sprite, then points in its texture range. With
        // uMin 0.5, uMax 1, a sprite 2 wide and a slice at 0.5 that is 1 wide, the fractions 0.25
        // and 0.75 give suMin 0.625 and suMax 0.875.
        const float fx0 = slice.sourceOffset.x / d.spriteSize.x, fy0 = slice.sourceOffset.y / d.spriteSize.y;
        const float fx1 = (slice.sourceOffset.x + slice.sourceSize.x) / d.spriteSize.x, fy1 = (slice.sourceOffset.y + slice.sourceSize.y) / d.spriteSize.y;
        const float suMin = d.uMin + (d.uMax - d.uMin) * fx0, suMax = d.uMin + (d.uMax - d.uMin) * fx1;
        const float svMin = d.vMin + (d.vMax - d.vMin) * fy0, svMax = d.vMin + (d.vMax - d.vMin) * fy1;
        float countX, countY, tileX, tileY;
        SliceCounts(d, slice, countX, countY, tileX, tileY);
        // A cut tile still costs a whole quad, so the counts are rounded up to match the passes of
        // the loops below: 2.25 tiles take three.
        const double tiles = std::ceil(static_cast<double>(countX)) * std::ceil(static_cast<double>(countY));
        // The sums are doubles so that a huge tile count cannot wrap round and slip under the
        // allocated room.
        const double neededVertices = vertexCount + tiles * 4, neededIndices = indexCount + tiles * 6;
        if (neededVertices > allocatedVertices || neededIndices > allocatedIndices)
        {
            ErrorString(FormatString("Only allocated %d,%d but needs %d, %d for Sprite tiling generation", static_cast<int>(allocatedVertices),
                                     static_cast<int>(allocatedIndices), static_cast<int>(std::min(neededVertices, 2e9)), static_cast<int>(std::min(neededIndices, 2e9)))
                            .c_str());
            break;
        }
        for (int n = 0; n < countY; ++n)
        {
            // The share of this tile that is visible: 1 for full tiles, the remainder for the
            // last. With countY 2.25, rows 0 and 1 get 1 and row 2 gets 0.25.
            const float F = countY - n > 1 ? 1.0f : countY - n;
            const float H = svMin * (1 - F) + svMax * F;
            for (int k = 0; k < countX; ++k)
            {
                const float K = countX - k > 1 ? 1.0f : countX - k;
                const float Q = suMin * (1 - K) + suMax * K;
                // The quad is cut by the same share as its texture range, so the last tile is
                // cropped, not squeezed. With tileX 2, countX 2.5 and a target x of 0, tile 2 runs
                // from 4 to 5.
                const float left = slice.targetPosition.x + k * tileX, right = slice.targetPosition.x + (k + K) * tileX;
                const float bottom = slice.targetPosition.y + n * tileY, top = slice.targetPosition.y + (n + F) * tileY;
                // Each row holds a position in its first three floats and a texture coordinate in
                // the last two, which is why the copies below take 12 and 8 bytes.
                const float quad[4][5] = { { left, bottom, 0, suMin, svMin }, { right, bottom, 0, Q, svMin }, { right, top, 0, Q, H }, { left, top, 0, suMin, H } };
                for (int q = 0; q < 4; ++q)
                {
                    std::memcpy(pos + static_cast<size_t>(vertexCount + q) * posStride, quad[q], 12);
                    std::memcpy(uv + static_cast<size_t>(vertexCount + q) * uvStride, quad[q] + 3, 8);
                }
                const uint16_t base = static_cast<uint16_t>(vertexCount);
                // Corners run bottom left, bottom right, top right, top left; both triangles wind
                // clockwise with y up, as in the single-quad fallback.
                const uint16_t quadIndices[6] = { base, uint16_t(base + 2), uint16_t(base + 1), base, uint16_t(base + 3), uint16_t(base + 2) };
                std::memcpy(indices + indexCount, quadIndices, sizeof(quadIndices));
                vertexCount += 4;
                indexCount += 6;
            }
        }
    }
    // Reached after a refused slice too, so the reference is dropped on every path. The mesh must
    // not be used after this line.
    d.mesh->Release();
    FreeMemory(&d, kMemTempJobAlloc);
}

void ReplaceSubMesh(SharedMeshData& mesh, uint32_t indexCount, uint32_t vertexCount)
{
    // The whole mesh is drawn as one submesh, so those of an earlier build are dropped first. Mind
    // the parameter order, indices before vertices: swapped arguments would still compile.
    mesh.m_SubMeshes.clear();
    SubMesh sub;
    sub.indexCount = indexCount;
    sub.vertexCount = vertexCount;
    mesh.m_SubMeshes.push_back(sub);
}
} // namespace spritetiling_detail

void CountSpriteTilingGeometry(float threshold, int32_t drawMode, bool adaptive, const NineSlice* slices, int32_t sliceCount, uint32_t& vertices,
                               uint32_t& indices)
{
    uint64_t v = 0, i = 0;
    for (int32_t s = 0; s < sliceCount; ++s)
    {
        float countX = 1, countY = 1, tileX, tileY;
        // In the other modes each slice counts as a single quad.
        if (drawMode == 2)
        {
            ComputeSliceTiles(drawMode, adaptive, threshold, slices[s], countX, countY, tileX, tileY);
            if (!adaptive)
            {
                // Continuous tiling can end in a cut tile that needs its own quad: 2.5 by 1.2
                // tiles become 3 by 2, so 24 vertices and 36 indices.
                countX = std::ceil(countX);
                countY = std::ceil(countY);
            }
        }
        // Large layouts saturate: anything past the 16-bit limit is refused anyway.
        double tiles = static_cast<double>(countX) * static_cast<double>(countY);
        tiles = tiles >= 0 ? std::min(tiles, 1e12) : 0.0; // NaN sizes count as nothing
        v += static_cast<uint64_t>(tiles) * 4;
        i += static_cast<uint64_t>(tiles) * 6;
    }
    vertices = static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFu));
    indices = static_cast<uint32_t>(std::min<uint64_t>(i, 0xFFFFFFFFu));
}

bool ScheduleSpriteTilingMesh(JobFence& fence, SharedMeshData* mesh, const Vector2f& T, int32_t drawMode, bool adaptive, const Sprite& sprite, float threshold)
{
    using namespace spritetiling_detail;
    const float ppu = sprite.GetPixelsToUnits();
    const Rectf& rect = sprite.GetRect();
    const Vector2f pivot = sprite.GetPivot();
    const Vector4f& b = sprite.GetBorder();
    // Border and rectangle are divided by the pixels per unit so that they share the target size's
    // units.
    const Vector4f border(b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu);
    const Vector2f sourceSize(rect.width / ppu, rect.height / ppu);
    // Places the rectangle so that the pivot, a fraction of its size, falls on the local origin: a
    // 4 by 2 target with pivot 0.5, 0.5 starts at -2, -1.
    const Vector2f origin(-pivot.x * T.x, -pivot.y * T.y);
    NineSlice slices[9];
    const int32_t sliceCount = ComputeNineSlices(border, origin, T, sourceSize, slices);

    // The sprite's rectangle corners in texture coordinates; the whole texture when it is not
    // there to map them.
    float uMin = 0, vMin = 0, uMax = 1, vMax = 1;
    const SpriteRenderData& rd = sprite.GetRenderData();
    if (const Texture2D* texture = rd.texture)
    {
        const float tw = static_cast<float>(std::max(texture->GetGLWidth(), 1)), th = static_cast<float>(std::max(texture->GetGLHeight(), 1));
        Vector2f low, high;
        // The corners are taken at the sprite's own size, not the target size, since the texture
        // mapping belongs to the unstretched sprite. A 100 by 50 rectangle at 100 pixels per unit
        // with a centred pivot gives -0.5, -0.25 and 0.5, 0.25.
        const Vector2f a(-pivot.x * rect.width / ppu, -pivot.y * rect.height / ppu);
        const Vector2f c((rect.width - pivot.x * rect.width) / ppu, (rect.height - pivot.y * rect.height) / ppu);
        // Both corners must map before either is used, so the range is never a mix of mapped and
        // default values.
        if (rd.MapToUV(a, tw, th, pivot, rect, low) && rd.MapToUV(c, tw, th, pivot, rect, high))
        {
            uMin = low.x;
            vMin = low.y;
            uMax = high.x;
            vMax = high.y;
        }
    }

    uint32_t vertices = 0, indices = 0;
    CountSpriteTilingGeometry(threshold, drawMode, adaptive, slices, sliceCount, vertices, indices);
    // Indices are 16-bit, which bounds the vertices. At four per tile, 16383 tiles (65532
    // vertices) pass and 16384 (65536) fall back to one quad.
    if (vertices < 1 || vertices > 65534 || indices < 1 || indices > 196604)
    {
        if (vertices != 0 && indices != 0)
            ErrorString(FormatString("Cannot generate 9 slice most likely because the size is too big. Requires %d vertices and %d indices",
                                     static_cast<int>(vertices), static_cast<int>(indices))
                            .c_str());
        // The fallback writes the mesh on the calling thread, so an earlier job on the same fence
        // has to be finished first.
        CompleteJobFence(fence);
        ResizeSpriteVertices(*mesh, 4);
        const float quad[4][5] = { { origin.x, origin.y, 0, uMin, vMin },
                                   { origin.x, origin.y + T.y, 0, uMin, vMax },
                                   { origin.x + T.x, origin.y + T.y, 0, uMax, vMax },
                                   { origin.x + T.x, origin.y, 0, uMax, vMin } };
        uint32_t posStride = 0, uvStride = 0;
        uint8_t* pos = mesh->m_VertexData.GetChannelPointer(kShaderChannelVertex, 0, &posStride);
        uint8_t* uv = mesh->m_VertexData.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
        for (int q = 0; q < 4; ++q)
        {
            std::memcpy(pos + static_cast<size_t>(q) * posStride, quad[q], 12);
            std::memcpy(uv + static_cast<size_t>(q) * uvStride, quad[q] + 3, 8);
        }
        const uint16_t quadIndices[6] = { 0, 1, 3, 1, 2, 3 };
        // The index buffer is sized in bytes: six 16-bit indices take 12.
        mesh->m_IndexBuffer.resize_uninitialized(sizeof(quadIndices));
        std::memcpy(mesh->m_IndexBuffer.data(), quadIndices, sizeof(quadIndices));
        ReplaceSubMesh(*mesh, 6, 4);
        // No job will run to drop the caller's reference, so it is dropped here.
        mesh->Release();
        return false;
    }
    // The previous job still writes this mesh's buffers: it must end before they are resized.
    CompleteJobFence(fence);
    // This is raw memory with no constructor run, so each field has to be assigned below. Slices
    // past sliceCount stay unset; the job does not read them.
    auto* data = static_cast<MeshJobData*>(AllocateMemory(sizeof(MeshJobData), alignof(MeshJobData), kMemTempJobAlloc, 0, __FILE__, __LINE__));
    data->uMin = uMin;
    data->vMin = vMin;
    data->uMax = uMax;
    data->vMax = vMax;
    data->threshold = threshold;
    // The job divides slice offsets by this, so it must be the same size that the slices were laid
    // out from.
    data->spriteSize = sourceSize;
    data->mesh = mesh;
    data->drawMode = drawMode;
    data->sliceCount = sliceCount;
    data->adaptive = adaptive;
    std::copy(slices, slices + sliceCount, data->slices);
    // Sizing comes before scheduling because the job never grows the buffers; it takes their
    // current counts as its limits.
    ResizeSpriteVertices(*mesh, vertices);
    mesh->m_IndexBuffer.resize_uninitialized(static_cast<size_t>(indices) * 2);
    ReplaceSubMesh(*mesh, indices, vertices);
    // From here on the job owns the record and may free it at once, so neither it nor the mesh
    // buffers may be touched without completing the fence.
    ScheduleJob(fence, &SpriteTilingMeshJob, data);
    return true;
}
