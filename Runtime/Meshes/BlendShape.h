// Blend shapes of a mesh: per-frame vertex deltas ("vertices"), the frames ("shapes"), the named
// channels that weight them and each frame's full weight, with their serialized form, the
// range check a load runs, and the application of weighted channels to skinning input. Any
// thread for reads; written on the main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Meshes/SkinJob.h"

#include <cstdint>

struct BlendShapeVertex
{
    Vector3f vertex{ 0.0f, 0.0f, 0.0f };
    Vector3f normal{ 0.0f, 0.0f, 0.0f };
    Vector3f tangent{ 0.0f, 0.0f, 0.0f };
    uint32_t index = 0; // the mesh vertex it moves

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};

// One frame: its run of vertices (sorted by index) and what it moves besides positions.
struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        transfer.Align();
    }
};

// A named channel: frameCount frames from frameIndex on, in rising full weight.
struct MeshBlendShapeChannel
{
    core::string name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    dynamic_array<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights; // one per frame

    explicit BlendShapeData(MemLabelIdentifier label = kMemGeometry) : vertices(label), shapes(label), channels(label), fullWeights(label) {}

    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        transfer.Transfer(fullWeights, "fullWeights");
    }

    void Clear();
    bool Empty() const { return channels.empty() && shapes.empty() && vertices.empty(); }
    // Every frame inside the vertex list, every vertex index below vertexCount, every channel's
    // frames inside the frame list, one full weight per frame.
    bool RangesAreValid(uint32_t vertexCount) const;
};

// Copies the job's source vertices to the destination (same stride) and adds the weighted
// frames of the first blendShapeCount channels. A weight above a channel's last frame applies
// that frame fully.
void ApplyBlendShapes(const SkinJob& job, uint8_t* destination);
// The same for four vertices into four-wide accumulators (normals when given and the frame has
// them); each vertex is found in a frame by binary search over its sorted indices.
void ApplyBlendShapesToVertices(const BlendShapeData& data, const float* weights, uint32_t channelCount, const uint32_t vertices[4],
                                Vector3f positions[4], Vector3f* normals);
