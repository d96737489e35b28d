/*
 * Transforms a run of vertices into a packed output stream and returns the size of one output
 * vertex. TransformVertices splits the flag word, then tries the sprite kernels, then the plain
 * strided kernels, and hands what neither accepts to the general loop. The two Takes... predicates
 * hold the layout conditions that the kernels depend on, so a change to a kernel's layout must be
 * matched there. In the general loop the order is position, normal, colour, extra data, padding,
 * tangent, with absent parts taking no space. No state is kept between calls.
 */
#include "Runtime/Math/TransformVertices.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/VertexKernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace transformvertices_detail
{
// Sprite sources are position + two texture coordinates.
const uint32_t kSpriteStride = 20;

// The size sits in the high half and is rounded down to whole 4-byte words: 10 becomes 8. Null
// data gives 0 whatever the size says.
uint32_t ExtraBytes(const void* extraData, uint64_t extraStrideAndSize)
{
    return extraData != nullptr ? static_cast<uint32_t>(extraStrideAndSize >> 32) / 4 * 4 : 0;
}

// M with its first column negated for a mirror along local x, its second for one along y.
Matrix4x4f Mirrored(const Matrix4x4f& matrix, uint32_t flags)
{
    // Negating a column equals negating that local coordinate before the transform. The
    // translation and the fourth float of each column stay as they are, and both mirrors may apply
    // at once.
    Matrix4x4f m = matrix;
#if defined(__SSE2__)
    // Each column flipped whole (a sign flip is the negation, bit for bit): the kernels load
    // the columns whole, and a column written in narrower stores could not be forwarded to
    // that load, which then waits for the stores to reach the cache.
    const __m128 sign = _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f);
    if (flags & kTransformMirrorX)
        _mm_storeu_ps(m.m_Data, _mm_xor_ps(_mm_loadu_ps(matrix.m_Data), sign));
    if (flags & kTransformMirrorY)
        _mm_storeu_ps(m.m_Data + 4, _mm_xor_ps(_mm_loadu_ps(matrix.m_Data + 4), sign));
#else
    for (int i = 0; i < 3; ++i)
    {
        if (flags & kTransformMirrorX)
            m.m_Data[i] = -m.m_Data[i];
        if (flags & kTransformMirrorY)
            m.m_Data[4 + i] = -m.m_Data[4 + i];
    }
#endif
    return m;
}

// Advances the caller's cursor, so the sequence of Store calls is the output layout. memcpy lets
// out have any alignment.
inline void Store(uint8_t*& out, const void* data, size_t bytes)
{
    std::memcpy(out, data, bytes);
    out += bytes;
}

// The template parameters say which vectors the source supplies; their offsets are read only when
// the parameter is true. The optional parts are decided at run time from flags, and what is
// written per vertex must add up to GetTransformedVertexSize.
template<bool SourceNormal, bool SourceTangent>
void GeneralLoop(uint8_t* out, const Matrix4x4f& matrix, uint32_t count, const uint8_t* source, int normalOffset, int tangentOffset,
                 uint32_t sourceStride, const uint8_t* extra, uint32_t extraStride, uint32_t extraBytes, uint32_t flags, uint32_t color)
{
    // Mirroring happens in the object's local space, so only positions see it; normals and
    // tangents keep the unmirrored matrix.
    const Matrix4x4f positions = Mirrored(matrix, flags);
    // With non-uniform scale the plain matrix would tilt normals off their surface. Scaling x by 2
    // takes the surface direction (1, -1, 0) to (2, -1, 0); the normal (1, 1, 0) must become (0.5,
    // 1, 0) to stay perpendicular.
    Matrix3x3f normals(matrix);
    if (flags & kTransformNonUniformScale)
        normals.InvertTranspose();
    // Tangents lie in the surface, so they take the plain 3x3 part even when normals take the
    // inverse transpose.
    const Matrix3x3f tangents(matrix);
    // A source vector wins over the generate flag: with both present, one normal is written, and
    // it is the source's.
    const bool writeNormal = SourceNormal || (flags & kTransformGenerateNormal);
    const bool writeTangent = SourceTangent || (flags & kTransformGenerateTangent);
    const float sign = (flags & kTransformSprite) ? -1.0f : 1.0f;
    // The image of local z, the same for the whole run. The loop does not normalise it: without
    // kTransformNonUniformScale, a uniform scale of 2 gives length 2.
    const Vector3f generatedNormal = normals.GetColumn(2) * sign;
    const float generatedTangent[4] = { matrix.m_Data[0], matrix.m_Data[1], matrix.m_Data[2], sign };
    const uint8_t zeros[8] = {};
    for (uint32_t v = 0; v < count; ++v, source += sourceStride, extra += extraStride)
    {
        Vector3f p;
        std::memcpy(&p, source, 12);
        const Vector3f position = positions.MultiplyPoint3(p);
        Store(out, &position, 12);
        if (writeNormal)
        {
            Vector3f n = generatedNormal;
            if constexpr (SourceNormal)
            {
                std::memcpy(&n, source + normalOffset, 12);
                n = normals.MultiplyVector3(n);
            }
            Store(out, &n, 12);
        }
        if (flags & kTransformWriteColor)
            Store(out, &color, 4);
        // Also keeps a null extra pointer away from memcpy.
        if (extraBytes != 0)
            Store(out, extra, extraBytes);
        if (flags & kTransformPadExtra)
            Store(out, zeros, 8);
        if (writeTangent)
        {
            float t[4] = { generatedTangent[0], generatedTangent[1], generatedTangent[2], generatedTangent[3] };
            if constexpr (SourceTangent)
            {
                // The source's w is kept; only xyz goes through the matrix.
                std::memcpy(t, source + tangentOffset, 16);
                const Vector3f xyz = tangents.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
                t[0] = xyz.x;
                t[1] = xyz.y;
                t[2] = xyz.z;
            }
            Store(out, t, 16);
        }
    }
}

// The sprite kernels copy the 8 bytes after the source position, so extra data elsewhere
// cannot take this path.
bool TakesSpritePath(const void* source, int normalOffset, int tangentOffset, uint32_t sourceStride, const void* extraData, uint64_t extraStrideAndSize,
                     uint32_t flags)
{
    // Sizes 8 to 11 all round down to the two words that hold the texture coordinates. Null extra
    // data passes too, because the kernels find those words in the source. Colour is required and
    // a tangent without a normal refused, since none of the three sprite kernels covers those
    // cases.
    const uint32_t extraSize = static_cast<uint32_t>(extraStrideAndSize >> 32), extraStride = static_cast<uint32_t>(extraStrideAndSize);
    const bool tangentWithoutNormal = (flags & kTransformGenerateTangent) && !(flags & kTransformGenerateNormal);
    return (flags & kTransformSprite) && normalOffset < 0 && tangentOffset < 0 && sourceStride == kSpriteStride && extraSize >= 8 && extraSize < 12 &&
           (extraData == nullptr || (extraStride == sourceStride && extraData == static_cast<const uint8_t*>(source) + 12)) &&
           (flags & kTransformWriteColor) && !tangentWithoutNormal;
}

// The table kernels read the normal right after the position.
bool TakesPlainPath(int normalOffset, int tangentOffset, uint32_t sourceStride, const void* extraData, uint64_t extraStrideAndSize, uint32_t flags)
{
    // The strided kernels receive a single stride, so extra data must advance in step with the
    // source. A size below 24 means at most 5 words (23 / 4 = 5). With null data the size does not
    // matter.
    const uint32_t extraSize = static_cast<uint32_t>(extraStrideAndSize >> 32), extraStride = static_cast<uint32_t>(extraStrideAndSize);
    const bool normal = normalOffset >= 0, tangent = tangentOffset >= 0;
    return flags == 0 && (extraData == nullptr || (extraStride == sourceStride && extraSize < 24)) && !(tangent && !normal) && (!normal || normalOffset == 12);
}
} // namespace transformvertices_detail

using namespace transformvertices_detail;

uint32_t GetTransformedVertexSize(bool sourceNormal, bool sourceTangent, uint32_t extraSize, uint32_t flags)
{
    // Must agree with the writes in GeneralLoop. With a normal, a colour and 8 extra bytes: 12 + 8
    // + 12 + 4 = 36.
    uint32_t size = 12 + extraSize / 4 * 4;
    if (sourceNormal || (flags & kTransformGenerateNormal))
        size += 12;
    if (flags & kTransformWriteColor)
        size += 4;
    if (flags & kTransformPadExtra)
        size += 8;
    if (sourceTangent || (flags & kTransformGenerateTangent))
        size += 16;
    return size;
}

uint32_t TransformVerticesGeneral(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, int normalOffset,
                                  int tangentOffset, uint32_t sourceStride, const void* extraData, uint64_t extraStrideAndSize, uint64_t flags)
{
    const uint32_t low = static_cast<uint32_t>(flags), color = static_cast<uint32_t>(flags >> 32);
    const uint32_t extraBytes = ExtraBytes(extraData, extraStrideAndSize), extraStride = static_cast<uint32_t>(extraStrideAndSize);
    const bool normal = normalOffset >= 0, tangent = tangentOffset >= 0;
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(source);
    const auto* extra = static_cast<const uint8_t*>(extraData);
    // A step of 0 keeps a null pointer null as the loop advances it.
    const uint32_t stepExtra = extra != nullptr ? extraStride : 0;
    // One instantiation per combination of source vectors. An absent offset is passed as 0 and
    // never used, since if constexpr drops that read.
    if (normal && tangent)
        GeneralLoop<true, true>(out, matrix, vertexCount, in, normalOffset, tangentOffset, sourceStride, extra, stepExtra, extraBytes, low, color);
    else if (normal)
        GeneralLoop<true, false>(out, matrix, vertexCount, in, normalOffset, 0, sourceStride, extra, stepExtra, extraBytes, low, color);
    else if (tangent)
        GeneralLoop<false, true>(out, matrix, vertexCount, in, 0, tangentOffset, sourceStride, extra, stepExtra, extraBytes, low, color);
    else
        GeneralLoop<false, false>(out, matrix, vertexCount, in, 0, 0, sourceStride, extra, stepExtra, extraBytes, low, color);
    return GetTransformedVertexSize(normal, tangent, extraBytes, low);
}

uint32_t TransformVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, int normalOffset, int tangentOffset,
                           uint32_t sourceStride, const void* extraData, uint64_t extraStrideAndSize, uint64_t flags)
{
    const uint32_t low = static_cast<uint32_t>(flags), color = static_cast<uint32_t>(flags >> 32);
    const auto* begin = static_cast<const uint8_t*>(source);
    // Widened before multiplying, so that where size_t has 64 bits a large run does not wrap at
    // 32.
    const uint8_t* end = begin + static_cast<size_t>(vertexCount) * sourceStride;
    if (TakesSpritePath(source, normalOffset, tangentOffset, sourceStride, extraData, extraStrideAndSize, low))
    {
        // Both generated vectors come from the mirrored matrix here, and no inverse transpose
        // is applied: sprites are flat and scaled in their plane.
        const Matrix4x4f mirrored = Mirrored(matrix, low);
        const bool normal = (low & kTransformGenerateNormal) != 0, tangent = normal && (low & kTransformGenerateTangent);
        if (tangent)
            TransformSpriteVerticesNormalTangent(begin, end, mirrored, destination, color);
        else if (normal)
            TransformSpriteVerticesNormal(begin, end, mirrored, destination, color);
        else
            TransformSpriteVertices(begin, end, mirrored, destination, color);
        // Position, colour and texture coordinates make 24 bytes; a normal raises that to 36, a
        // tangent as well to 52.
        return 12 + 4 + 8 + (normal ? 12 : 0) + (tangent ? 16 : 0);
    }
    // Cannot overlap the sprite test, which needs flag bits set where this one needs none.
    if (TakesPlainPath(normalOffset, tangentOffset, sourceStride, extraData, extraStrideAndSize, low))
    {
        const bool normal = normalOffset >= 0, tangent = tangentOffset >= 0;
        const uint32_t extraBytes = ExtraBytes(extraData, extraStrideAndSize);
        const void* tangentSource = tangent ? begin + tangentOffset : nullptr;
        // The lookup picks a kernel by attributes and extra bytes, and the result is called at
        // once.
        GetTransformVerticesStrided(normal, tangent, static_cast<int>(extraBytes))(begin, end, extraData, matrix, destination,
                                                                                   static_cast<int>(sourceStride), tangentSource);
        return GetTransformedVertexSize(normal, tangent, extraBytes, 0);
    }
    return TransformVerticesGeneral(destination, matrix, vertexCount, source, normalOffset, tangentOffset, sourceStride, extraData, extraStrideAndSize,
                                    flags);
}
