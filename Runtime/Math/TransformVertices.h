// Batch vertex transformation: writes a range of vertices, transformed into world space by one
// matrix, packed into a destination (a mapped dynamic vertex buffer of a batch or a sprite).
// Dispatches by a flag word to the vectorised kernels of VertexKernels.h (sprites; plain
// position / normal / tangent with up to 5 extra words) and to general loops for the rest.
// Stands on the math library alone. A pure function over caller buffers: any thread.
#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

// Low half of the flag word; the high half is a packed 32-bit colour.
enum TransformVerticesFlag : uint32_t
{
    kTransformGenerateNormal = 0x01,  // when the source has none
    kTransformWriteColor = 0x02,      // the flag word's high half, after the normal
    kTransformPadExtra = 0x04,        // 8 zero bytes after the extra data
    kTransformGenerateTangent = 0x08, // when the source has none
    kTransformNonUniformScale = 0x10, // normals by the inverse transpose of the 3x3 part
    kTransformSprite = 0x20,          // generated normals along -z, generated tangents w = -1
    kTransformMirrorX = 0x40,         // positions mirrored along local x
    kTransformMirrorY = 0x80,         // positions mirrored along local y
};

inline uint64_t MakeTransformFlags(uint32_t flags, uint32_t packedColor) { return (static_cast<uint64_t>(packedColor) << 32) | flags; }
inline uint64_t MakeExtraStrideAndSize(uint32_t stride, uint32_t size) { return (static_cast<uint64_t>(size) << 32) | stride; }

// Bytes one output vertex takes: position, normal (source or generated), colour, the extra
// words (size / 4 of them), the 8 padding bytes, tangent (source or generated). Null extra data
// counts as no extra data (except on the sprite path, which takes the extra bytes from the
// source's texture coordinates).
uint32_t GetTransformedVertexSize(bool sourceNormal, bool sourceTangent, uint32_t extraSize, uint32_t flags);

// source: the first vertex, position (3 floats) at offset 0; normalOffset / tangentOffset:
// byte offsets of the normal (3 floats) and tangent (4 floats) in a source vertex, negative
// for none; extraData: a block copied per vertex (may point into the source), or null;
// extraStrideAndSize: low half the bytes between blocks, high half the bytes per vertex;
// flags: low half TransformVerticesFlag bits, high half the packed colour. Returns the output
// vertex size; vertexCount vertices of that size are written one after another.
uint32_t TransformVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, int normalOffset, int tangentOffset,
                           uint32_t sourceStride, const void* extraData, uint64_t extraStrideAndSize, uint64_t flags);

// The general loops alone, for tests that hold each fast path against them.
uint32_t TransformVerticesGeneral(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, int normalOffset,
                                  int tangentOffset, uint32_t sourceStride, const void* extraData, uint64_t extraStrideAndSize, uint64_t flags);
