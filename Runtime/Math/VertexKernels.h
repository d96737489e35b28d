// Bulk vertex kernels: transform strided vertex streams by a matrix into packed vertex buffers
// (batching, sprites) and skin vertices on the CPU by one, two or four weighted bones.
// Positions transform as points, normals and tangent xyz by the upper 3x3 (not renormalised),
// tangent w is copied. Outputs are packed; exactly count * output size bytes are written.
// Pure functions over caller buffers: any thread, several at once on disjoint buffers.
#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

// Arguments: first vertex, one past the last (begin + count * stride), the first vertex's
// extra bytes, matrix, destination, source stride in bytes, the first vertex's tangent (read
// only by the tangent kind). Extra bytes and tangents advance by the stride.
using TransformVerticesStridedFunc = void (*)(const void* sourceBegin, const void* sourceEnd, const void* extraSource,
    const Matrix4x4f& matrix, void* destination, int stride, const void* tangentSource);

// Rows: position; position + normal; position + normal + tangent. Columns: 0, 4, 8, 12, 16 and
// 20 extra bytes. Entry = kind * 6 + extra / 4.
extern const TransformVerticesStridedFunc TransformVerticesStridedTable[18];

inline TransformVerticesStridedFunc GetTransformVerticesStrided(bool normal, bool tangent, int extraBytes)
{
    const int kind = tangent ? 2 : (normal ? 1 : 0);
    return TransformVerticesStridedTable[kind * 6 + extraBytes / 4];
}

// Sprite vertices: packed position (3 floats) + uv (2 floats) in; colour is written into every
// vertex. Output: position, colour, uv (24 bytes); with a normal (-z column) 36 bytes; with
// also a tangent (x column, w -1) 52 bytes.
void TransformSpriteVertices(const void* sourceBegin, const void* sourceEnd, const Matrix4x4f& matrix, void* destination, uint32_t color);
void TransformSpriteVerticesNormal(const void* sourceBegin, const void* sourceEnd, const Matrix4x4f& matrix, void* destination, uint32_t color);
void TransformSpriteVerticesNormalTangent(const void* sourceBegin, const void* sourceEnd, const Matrix4x4f& matrix, void* destination, uint32_t color);

struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
struct BoneInfluence4
{
    float weight[4];
    int32_t boneIndex[4];
};
static_assert(sizeof(BoneInfluence2) == 16 && sizeof(BoneInfluence4) == 32);

// CPU skinning. Source and destination share the packed layout: position (12 bytes), + normal
// (24), + tangent (40). Influences: one record per vertex (int32 index for one bone).
// Weights are applied unchanged.
void SkinVertices1BonePos(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const int32_t* influences, void* destination);
void SkinVertices1BonePosNormal(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const int32_t* influences, void* destination);
void SkinVertices1BonePosNormalTangent(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const int32_t* influences, void* destination);
void SkinVertices2BonesPos(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const BoneInfluence2* influences, void* destination);
void SkinVertices2BonesPosNormal(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const BoneInfluence2* influences, void* destination);
void SkinVertices2BonesPosNormalTangent(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const BoneInfluence2* influences, void* destination);
void SkinVertices4BonesPos(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const BoneInfluence4* influences, void* destination);
void SkinVertices4BonesPosNormal(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const BoneInfluence4* influences, void* destination);
void SkinVertices4BonesPosNormalTangent(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const BoneInfluence4* influences, void* destination);

// The general CPU skinning kernel: any strides, channels at their offsets inside a vertex
// (position at 0; an offset of -1 = no such channel; tangents are skinned only beside normals).
// Writes exactly the skinned channels of each destination vertex. Influences as above for
// bonesPerVertex 1, 2 or 4; any other count skins nothing and returns false.
struct SkinStridedLayout
{
    const void* source = nullptr;
    void* destination = nullptr;
    uint32_t vertexCount = 0;
    uint32_t sourceStride = 0;
    uint32_t destinationStride = 0;
    int32_t normalOffset = -1;
    int32_t tangentOffset = -1;
};
bool SkinVerticesGeneral(int bonesPerVertex, const Matrix4x4f* bones, const void* influences, const SkinStridedLayout& layout);
