/*
 * Adds weighted blend shape deltas to mesh vertices, either to a whole vertex buffer or to four
 * chosen vertices. In both cases FramesAtWeight turns a channel's weight into one or two frames
 * with factors, and each frame's deltas are added scaled by its factor. Channels add up, since
 * each works on the result of those before it. Frame and vertex ranges are used as they are, so
 * the data has to satisfy RangesAreValid first.
 */
#include "Runtime/Meshes/BlendShape.h"

#include <algorithm>
#include <cstring>

void BlendShapeData::Clear()
{
    vertices.clear();
    shapes.clear();
    channels.clear();
    fullWeights.clear();
}

bool BlendShapeData::RangesAreValid(uint32_t vertexCount) const
{
    if (fullWeights.size() != shapes.size())
        return false;
    // The sum is taken in 64 bits: in 32 bits a firstVertex near the top of the range could wrap
    // round to a small end and pass.
    for (const MeshBlendShape& s : shapes)
        if (uint64_t(s.firstVertex) + s.vertexCount > vertices.size())
            return false;
    for (const BlendShapeVertex& v : vertices)
        if (v.index >= vertexCount)
            return false;
    // A negative index is refused before the cast would turn it into a huge number. At least one
    // frame is required because FramesAtWeight reads the first full weight without asking.
    for (const MeshBlendShapeChannel& c : channels)
        if (c.frameIndex < 0 || c.frameCount < 1 || uint64_t(c.frameIndex) + uint64_t(c.frameCount) > shapes.size())
            return false;
    return true;
}

namespace blendshape_detail
{
const float kMinWeight = 0.0001f;

// The frames of a channel at a weight and their factors: one frame, or the two around the
// weight. A weight at or above the last frame's full weight gives the last frame fully, so the
// search never looks past the channel's frames.
int FramesAtWeight(const BlendShapeData& data, const MeshBlendShapeChannel& channel, float weight, int frames[2], float factors[2])
{
    const int f = channel.frameIndex, k = channel.frameCount;
    const float* full = data.fullWeights.data();
    // Below the first frame the shape fades in from the undeformed mesh. A lone frame also comes
    // here above its full weight, so the factor can exceed 1 (150 / 100 = 1.5); both callers cap
    // it.
    if (weight < full[f] || k == 1)
    {
        frames[0] = f;
        factors[0] = full[f] != 0.0f ? weight / full[f] : 1.0f;
        return 1;
    }
    int j = 0;
    while (j + 1 < k && full[f + j + 1] < weight)
        ++j;
    if (j + 1 >= k)
    {
        frames[0] = f + k - 1;
        factors[0] = 1.0f;
        return 1;
    }
    const float span = full[f + j + 1] - full[f + j];
    // Two frames with the same full weight would divide by zero; the later one is then taken
    // fully.
    const float a = span > 0.0f ? (weight - full[f + j]) / span : 1.0f;
    frames[0] = f + j;
    factors[0] = 1.0f - a;
    frames[1] = f + j + 1;
    factors[1] = a;
    return 2;
}

// Goes through memcpy because the target is a byte address inside a vertex, which need not be
// aligned for floats.
void AddScaled(uint8_t* at, const Vector3f& delta, float x)
{
    float v[3];
    std::memcpy(v, at, sizeof(v));
    v[0] += x * delta.x;
    v[1] += x * delta.y;
    v[2] += x * delta.z;
    std::memcpy(at, v, sizeof(v));
}

void ApplyFrame(const SkinJob& job, const MeshBlendShape& shape, float factor, uint8_t* destination)
{
    if (factor <= kMinWeight)
        return;
    const float x = std::min(factor, 1.0f);
    const BlendShapeData& data = *job.blendShapeData;
    const bool normals = job.hasNormals && shape.hasNormals;
    // Tangents are moved only together with normals, so a frame with tangent deltas but no normal
    // deltas leaves them as they are.
    const bool tangents = normals && job.hasTangents && shape.hasTangents;
    for (uint32_t i = 0; i < shape.vertexCount; ++i)
    {
        const BlendShapeVertex& v = data.vertices[shape.firstVertex + i];
        // A job may cover fewer vertices than the frame names; writing those would run past the
        // destination.
        if (v.index >= job.vertexCount)
            continue;
        uint8_t* vertex = destination + size_t(v.index) * job.sourceStride;
        AddScaled(vertex, v.vertex, x);
        if (normals)
            AddScaled(vertex + job.normalOffset, v.normal, x);
        if (tangents)
            AddScaled(vertex + job.tangentOffset, v.tangent, x);
    }
}
} // namespace blendshape_detail

void ApplyBlendShapes(const SkinJob& job, uint8_t* destination)
{
    using namespace blendshape_detail;
    // The copy comes before the early return, so the destination holds valid vertices even without
    // blend shapes. The two buffers must not overlap.
    std::memcpy(destination, job.source, size_t(job.sourceStride) * job.vertexCount);
    const BlendShapeData* data = job.blendShapeData;
    if (data == nullptr || job.blendShapeWeights == nullptr)
        return;
    const uint32_t count = std::min<uint32_t>(job.blendShapeCount, static_cast<uint32_t>(data->channels.size()));
    for (uint32_t i = 0; i < count; ++i)
    {
        const float w = job.blendShapeWeights[i];
        // Negative weights are skipped here as well, so a shape is never applied in reverse.
        if (w <= kMinWeight)
            continue;
        int frames[2];
        float factors[2];
        const int n = FramesAtWeight(*data, data->channels[i], w, frames, factors);
        for (int k = 0; k < n; ++k)
            ApplyFrame(job, data->shapes[static_cast<size_t>(frames[k])], factors[k], destination);
    }
}

// Adds to what the positions and normals already hold, so the caller fills them first. Tangents
// are not handled.
void ApplyBlendShapesToVertices(const BlendShapeData& data, const float* weights, uint32_t channelCount, const uint32_t vertices[4],
                                Vector3f positions[4], Vector3f* normals)
{
    using namespace blendshape_detail;
    const uint32_t count = std::min<uint32_t>(channelCount, static_cast<uint32_t>(data.channels.size()));
    for (uint32_t i = 0; i < count; ++i)
    {
        if (weights[i] <= kMinWeight)
            continue;
        int frames[2];
        float factors[2];
        const int n = FramesAtWeight(data, data.channels[i], weights[i], frames, factors);
        for (int k = 0; k < n; ++k)
        {
            // The cutoff and the cap are those of ApplyFrame; both places must stay alike or the
            // two paths give different positions.
            if (factors[k] <= kMinWeight)
                continue;
            const float x = std::min(factors[k], 1.0f);
            const MeshBlendShape& shape = data.shapes[static_cast<size_t>(frames[k])];
            const BlendShapeVertex* first = data.vertices.data() + shape.firstVertex;
            const BlendShapeVertex* last = first + shape.vertexCount;
            for (int q = 0; q < 4; ++q)
            {
                // A frame need not list every vertex, so a miss just means that it does not move
                // this one. Only the first match counts, while ApplyFrame adds every entry, so an
                // index should occur once per frame.
                const BlendShapeVertex* found =
                    std::lower_bound(first, last, vertices[q], [](const BlendShapeVertex& v, uint32_t index) { return v.index < index; });
                if (found == last || found->index != vertices[q])
                    continue;
                positions[q] = positions[q] + found->vertex * x;
                if (normals != nullptr && shape.hasNormals)
                    normals[q] = normals[q] + found->normal * x;
            }
        }
    }
}
