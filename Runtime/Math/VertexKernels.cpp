/*
 * Multiplies positions, normals and tangents by matrices, one vertex at a time, and writes the
 * results into buffers the caller has sized. The public functions and the table at the end pick a
 * template instance, so the channels and the bone count are constants inside each packed loop;
 * SkinVerticesGeneral takes its channel offsets at run time instead. The skinning loops first
 * build one matrix per vertex in BlendedColumns and then push each channel through it, while the
 * transform loops use one matrix for the whole call. Matrices are column-major: elements 0 to 2
 * are the x axis and 12 to 14 the translation.
 */
#include "Runtime/Math/VertexKernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vertexkernels_detail
{
// The matrix kept in locals for the whole loop: the compiler holds it in registers.
struct Columns
{
    // Element row + 4 * column, so c[4] to c[6] are the y axis and c[12] to c[14] the translation.
    float c[16];
    explicit Columns(const Matrix4x4f& m) { std::memcpy(c, m.m_Data, sizeof(c)); }

    // Writes three floats. The bottom row (c[3], c[7], c[11], c[15]) is left out: there is no
    // perspective divide.
    void Point(const float* p, float* out) const
    {
        const float x = p[0], y = p[1], z = p[2];
        out[0] = c[0] * x + c[4] * y + c[8] * z + c[12];
        out[1] = c[1] * x + c[5] * y + c[9] * z + c[13];
        out[2] = c[2] * x + c[6] * y + c[10] * z + c[14];
    }
    // Leaves out the translation, so moving an object does not bend its normals. A scale stays in
    // the length of the result: with x doubled, (1, 0, 0) becomes (2, 0, 0).
    void Direction(const float* v, float* out) const
    {
        const float x = v[0], y = v[1], z = v[2];
        out[0] = c[0] * x + c[4] * y + c[8] * z;
        out[1] = c[1] * x + c[5] * y + c[9] * z;
        out[2] = c[2] * x + c[6] * y + c[10] * z;
    }
};

// Kind 0 is a position, 1 adds a normal, 2 adds a tangent as well; Extra bytes are copied
// untouched between the normal and the tangent. Kind 2 with 8 extra bytes thus writes 24 + 8 + 16
// = 48 bytes a vertex. A source normal must lie directly behind the position, while the extra
// bytes and the tangent have pointers of their own.
template<int Kind, int Extra>
void TransformStrided(const void* sourceBegin, const void* sourceEnd, const void* extraSource, const Matrix4x4f& matrix,
    void* destination, int stride, const void* tangentSource)
{
    const Columns m(matrix);
    const uint8_t* src = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    const uint8_t* extra = static_cast<const uint8_t*>(extraSource);
    const uint8_t* tangent = static_cast<const uint8_t*>(tangentSource);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    // Stops on equality alone, so the range must be a whole number of strides.
    while (src != end)
    {
        float in[6];
        float out[6];
        // memcpy lets the vertex start at any byte address, whatever the alignment of a float.
        std::memcpy(in, src, (Kind >= 1 ? 24 : 12));
        m.Point(in, out);
        size_t offset = 12;
        if constexpr (Kind >= 1)
        {
            m.Direction(in + 3, out + 3);
            offset = 24;
        }
        std::memcpy(dst, out, offset);
        // With Extra 0 the pointer is neither read nor advanced, so it may be null.
        if constexpr (Extra > 0)
        {
            std::memcpy(dst + offset, extra, Extra);
            extra += stride;
        }
        offset += Extra;
        if constexpr (Kind == 2)
        {
            float t[4];
            float tOut[4];
            std::memcpy(t, tangent, 16);
            m.Direction(t, tOut);
            // Direction writes three floats, so w has to be carried over by hand.
            tOut[3] = t[3];
            std::memcpy(dst + offset, tOut, 16);
            tangent += stride;
            offset += 16;
        }
        // The output moves on by the packed size and the source by its stride; the two need not
        // match.
        dst += offset;
        src += stride;
    }
}

// Both branches below write the same layout: position, optional normal, colour, texture
// coordinates, optional tangent. The normal and the tangent depend on the matrix alone, so they
// are worked out once, before the loop.
template<bool Normal, bool Tangent>
void TransformSprite(const void* sourceBegin, const void* sourceEnd, const Matrix4x4f& matrix, void* destination, uint32_t color)
{
    // Taken from the matrix as it stands: a scale in the z column stays in the normal's length.
    // The identity gives (0, 0, -1).
    const float normal[3] = { -matrix.m_Data[8], -matrix.m_Data[9], -matrix.m_Data[10] };
    const float tangent[4] = { matrix.m_Data[0], matrix.m_Data[1], matrix.m_Data[2], -1.0f };
    const uint8_t* src = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    uint8_t* dst = static_cast<uint8_t*>(destination);
#if defined(__SSE2__)
    // A column a register: the position is three broadcasts and three multiply-adds in the
    // scalar order of additions (x, y, z, translation), so the lanes hold the scalar sums.
    const __m128 c0 = _mm_loadu_ps(matrix.m_Data), c1 = _mm_loadu_ps(matrix.m_Data + 4), c2 = _mm_loadu_ps(matrix.m_Data + 8),
                 c3 = _mm_loadu_ps(matrix.m_Data + 12);
    // The cast keeps the bits; a numeric conversion to float would change the four colour bytes
    // that reach the vertex.
    const __m128 colour = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(color)));
    while (src < end)
    {
        // Position and first texture coordinate of the 20-byte source vertex in one load.
        const __m128 in = _mm_loadu_ps(reinterpret_cast<const float*>(src));
        // Lane 3 of the load, the first texture coordinate, takes no part in the sums; both
        // coordinates are copied from the source further down.
        const __m128 x = _mm_shuffle_ps(in, in, _MM_SHUFFLE(0, 0, 0, 0)), y = _mm_shuffle_ps(in, in, _MM_SHUFFLE(1, 1, 1, 1)),
                     z = _mm_shuffle_ps(in, in, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 p = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z)), c3);
        if constexpr (Normal)
        {
            _mm_storeu_ps(reinterpret_cast<float*>(dst), p); // its fourth lane is the normal's place
            // Has to follow the store above, whose fourth lane lands on bytes 12 to 15.
            std::memcpy(dst + 12, normal, 12);
            dst += 24;
            std::memcpy(dst, &color, 4);
        }
        else
        {
            // x, y, z and the colour in the fourth lane, one store.
            const __m128 zc = _mm_unpackhi_ps(p, colour); // z, colour, w, colour
            _mm_storeu_ps(reinterpret_cast<float*>(dst), _mm_shuffle_ps(p, zc, _MM_SHUFFLE(1, 0, 1, 0)));
            dst += 12;
        }
        // dst stands at the colour here in both layouts, byte 12 or byte 24, so the coordinates go
        // 4 bytes on and one advance of 12 covers colour and coordinates.
        std::memcpy(dst + 4, src + 12, 8);
        dst += 12;
        if constexpr (Tangent)
        {
            std::memcpy(dst, tangent, 16);
            dst += 16;
        }
        src += 20;
    }
#else
    const Columns m(matrix);
    while (src < end)
    {
        // The texture coordinates go straight from source to destination: staged through a
        // local array, their 8-byte load straddles the array's narrower stores and stalls.
        float in[3];
        std::memcpy(in, src, 12);
        float p[3];
        m.Point(in, p);
        std::memcpy(dst, p, 12);
        dst += 12;
        if constexpr (Normal)
        {
            std::memcpy(dst, normal, 12);
            dst += 12;
        }
        std::memcpy(dst, &color, 4);
        std::memcpy(dst + 4, src + 12, 8);
        dst += 12;
        if constexpr (Tangent)
        {
            std::memcpy(dst, tangent, 16);
            dst += 16;
        }
        src += 20;
    }
#endif
}

// Vertex size of a skin layout: position, + normal, + tangent.
template<bool Normal, bool Tangent>
constexpr size_t kSkinVertexSize = 12 + (Normal ? 12 : 0) + (Tangent ? 16 : 0);

// The weighted sum of a vertex's bone matrices, kept as four columns. With SSE2 each column is
// one register, and a vertex costs Bones x 4 multiply-adds for the blend and 4 per channel, no
// matter the layout; elsewhere the same sums in scalar code, in the same order of additions.
struct BlendedColumns
{
#if defined(__SSE2__)
    // One register per matrix column, c[3] being the translation. Unset until Load or Blend has
    // run.
    __m128 c[4];

    void Load(const Matrix4x4f& m)
    {
        for (int i = 0; i < 4; ++i)
            c[i] = _mm_loadu_ps(m.m_Data + 4 * i);
    }
    // The first bone sets the columns and the others add to them, so one object serves vertex
    // after vertex without being cleared. Weights are not divided by their sum: 0.5 and 0.5
    // average two matrices, 1 and 1 add them. A bone of weight 0 is still read, so its index must
    // be valid too.
    template<int Bones, class Influence>
    void Blend(const Matrix4x4f* bones, const Influence& inf)
    {
        const float* m0 = bones[inf.boneIndex[0]].m_Data;
        const __m128 w0 = _mm_set1_ps(inf.weight[0]);
        for (int i = 0; i < 4; ++i)
            c[i] = _mm_mul_ps(w0, _mm_loadu_ps(m0 + 4 * i));
        for (int k = 1; k < Bones; ++k)
        {
            const float* mk = bones[inf.boneIndex[k]].m_Data;
            const __m128 wk = _mm_set1_ps(inf.weight[k]);
            for (int i = 0; i < 4; ++i)
                c[i] = _mm_add_ps(c[i], _mm_mul_ps(wk, _mm_loadu_ps(mk + 4 * i)));
        }
    }
    // Leaves out c[3], which keeps the translation away from normals and tangents.
    __m128 DirectionV(float x, float y, float z) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c[0], _mm_set1_ps(x)), _mm_mul_ps(c[1], _mm_set1_ps(y))), _mm_mul_ps(c[2], _mm_set1_ps(z)));
    }
    // The translation needs no weight here: Blend has already weighted c[3] along with the other
    // columns.
    __m128 PointV(float x, float y, float z) const { return _mm_add_ps(DirectionV(x, y, z), c[3]); }
    // Write four floats; the fourth is scratch the caller overwrites or drops.
    void Point(const float* p, float* out) const { _mm_storeu_ps(out, PointV(p[0], p[1], p[2])); }
    void Direction(const float* v, float* out) const { _mm_storeu_ps(out, DirectionV(v[0], v[1], v[2])); }
#else
    // In the order of the matrix data: c[4 * i] to c[4 * i + 3] are what the SSE2 branch keeps in
    // c[i].
    float c[16];

    void Load(const Matrix4x4f& m) { std::memcpy(c, m.m_Data, sizeof(c)); }
    template<int Bones, class Influence>
    void Blend(const Matrix4x4f* bones, const Influence& inf)
    {
        const float* m0 = bones[inf.boneIndex[0]].m_Data;
        for (int e = 0; e < 16; ++e)
            c[e] = inf.weight[0] * m0[e];
        for (int k = 1; k < Bones; ++k)
        {
            const float* mk = bones[inf.boneIndex[k]].m_Data;
            for (int e = 0; e < 16; ++e)
                c[e] += inf.weight[k] * mk[e];
        }
    }
    // Fills four floats as the SSE2 version does, so callers must leave the same room for out in
    // both builds.
    void Point(const float* p, float* out) const
    {
        for (int r = 0; r < 4; ++r)
            out[r] = c[r] * p[0] + c[4 + r] * p[1] + c[8 + r] * p[2] + c[12 + r];
    }
    void Direction(const float* v, float* out) const
    {
        for (int r = 0; r < 4; ++r)
            out[r] = c[r] * v[0] + c[4 + r] * v[1] + c[8 + r] * v[2];
    }
#endif
};

// memcpy reads the float from any byte address without breaking alignment or aliasing rules.
inline float LoadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// One vertex of a skin layout through blended columns: position at 0, normal at 12, tangent at
// 24 bytes.
#if defined(__SSE2__)
// The results are packed in registers and stored without overlap, exactly the vertex's bytes:
// overlapping stores read back as one would stall on every vertex.
template<bool Normal, bool Tangent>
inline void SkinBlended(const BlendedColumns& b, const uint8_t* src, uint8_t* dst)
{
    // Three single loads take exactly 12 bytes; a 16-byte load at the last position-only vertex
    // would run past the source.
    const __m128 p = b.PointV(LoadFloat(src), LoadFloat(src + 4), LoadFloat(src + 8));
    if constexpr (!Normal)
    {
        // Eight bytes for x and y, then four for z: a 16-byte store would spill over the next
        // vertex or past the end of the buffer.
        _mm_storel_pi(reinterpret_cast<__m64*>(dst), p);
        _mm_store_ss(reinterpret_cast<float*>(dst + 8), _mm_movehl_ps(p, p));
        return;
    }
    else
    {
        const __m128 n = b.DirectionV(LoadFloat(src + 12), LoadFloat(src + 16), LoadFloat(src + 20));
        // [p.x p.y p.z n.x]
        const __m128 pz_nx = _mm_shuffle_ps(p, n, _MM_SHUFFLE(0, 0, 2, 2));
        _mm_storeu_ps(reinterpret_cast<float*>(dst), _mm_shuffle_ps(p, pz_nx, _MM_SHUFFLE(2, 0, 1, 0)));
        if constexpr (!Tangent)
        {
            // n.y and n.z fill bytes 16 to 23 and complete the 24-byte vertex.
            _mm_storel_pi(reinterpret_cast<__m64*>(dst + 16), _mm_shuffle_ps(n, n, _MM_SHUFFLE(2, 2, 2, 1)));
        }
        else
        {
            const __m128 t = b.DirectionV(LoadFloat(src + 24), LoadFloat(src + 28), LoadFloat(src + 32));
            // [n.y n.z t.x t.y], then [t.z, the input's t.w]
            _mm_storeu_ps(reinterpret_cast<float*>(dst + 16), _mm_shuffle_ps(n, t, _MM_SHUFFLE(1, 0, 2, 1)));
            const __m128 tz = _mm_shuffle_ps(t, t, _MM_SHUFFLE(2, 2, 2, 2));
            _mm_storel_pi(reinterpret_cast<__m64*>(dst + 32), _mm_unpacklo_ps(tz, _mm_set_ss(LoadFloat(src + 36))));
        }
    }
}
#else
// The calls must stay in this order, since each writes a fourth, scratch float: Point's falls on
// out[3] and is replaced by the normal, the normal's on out[6] and is replaced by the tangent or
// not copied, the tangent's on out[9] and is replaced by w.
template<bool Normal, bool Tangent>
inline void SkinBlended(const BlendedColumns& b, const uint8_t* src, uint8_t* dst)
{
    float in[10];
    float out[12];
    std::memcpy(in, src, kSkinVertexSize<Normal, Tangent>);
    b.Point(in, out);
    if constexpr (Normal)
        b.Direction(in + 3, out + 3);
    if constexpr (Tangent)
    {
        b.Direction(in + 6, out + 6);
        out[9] = in[9];
    }
    std::memcpy(dst, out, kSkinVertexSize<Normal, Tangent>);
}
#endif

// Source, destination and influences advance together, one record a vertex. Influence needs weight
// and boneIndex arrays of at least Bones entries.
template<int Bones, class Influence, bool Normal, bool Tangent>
void SkinN(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const Influence* influences, void* destination)
{
    const uint8_t* src = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    BlendedColumns b;
    for (; src < end; src += kSkinVertexSize<Normal, Tangent>, dst += kSkinVertexSize<Normal, Tangent>, ++influences)
    {
        b.Blend<Bones>(bones, *influences);
        SkinBlended<Normal, Tangent>(b, src, dst);
    }
}

// The one-bone loop: the influence is a bare bone index without a weight, so Load takes the place
// of Blend.
template<bool Normal, bool Tangent>
void Skin1(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const int32_t* influences, void* destination)
{
    const uint8_t* src = static_cast<const uint8_t*>(sourceBegin);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    BlendedColumns b;
    for (; src < end; src += kSkinVertexSize<Normal, Tangent>, dst += kSkinVertexSize<Normal, Tangent>, ++influences)
    {
        b.Load(bones[*influences]);
        SkinBlended<Normal, Tangent>(b, src, dst);
    }
}

// The channel offsets hold for source and destination alike; the strides alone may differ between
// the two.
template<int Bones, class Influence>
void SkinGeneral(const Matrix4x4f* bones, const Influence* influences, const SkinStridedLayout& layout)
{
    const uint8_t* src = static_cast<const uint8_t*>(layout.source);
    uint8_t* dst = static_cast<uint8_t*>(layout.destination);
    // Tangents are skinned only beside normals.
    const bool normals = layout.normalOffset >= 0;
    const bool tangents = normals && layout.tangentOffset >= 0;
    BlendedColumns b;
    for (uint32_t v = 0; v < layout.vertexCount; ++v, src += layout.sourceStride, dst += layout.destinationStride)
    {
        // Decided at compile time because the one-bone Influence is an int32_t, which has no
        // weight or boneIndex for Blend to use.
        if constexpr (Bones == 1)
            b.Load(bones[influences[v]]);
        else
            b.Blend<Bones>(bones, influences[v]);
        // Room for the fourth float that Point and Direction write; the size of each memcpy
        // decides what reaches the vertex.
        float in[4];
        float out[4];
        std::memcpy(in, src, 12);
        b.Point(in, out);
        std::memcpy(dst, out, 12);
        if (normals)
        {
            std::memcpy(in, src + layout.normalOffset, 12);
            b.Direction(in, out);
            std::memcpy(dst + layout.normalOffset, out, 12);
        }
        if (tangents)
        {
            std::memcpy(in, src + layout.tangentOffset, 16);
            b.Direction(in, out);
            // Replaces the scratch float from Direction before all 16 bytes are copied.
            out[3] = in[3];
            std::memcpy(dst + layout.tangentOffset, out, 16);
        }
    }
}
} // namespace vertexkernels_detail


// The order must follow the index in GetTransformVerticesStrided: kind 1 with 8 extra bytes is
// entry 1 * 6 + 8 / 4 = 8, the third of the second row.
const TransformVerticesStridedFunc TransformVerticesStridedTable[18] = {
    vertexkernels_detail::TransformStrided<0, 0>, vertexkernels_detail::TransformStrided<0, 4>, vertexkernels_detail::TransformStrided<0, 8>, vertexkernels_detail::TransformStrided<0, 12>, vertexkernels_detail::TransformStrided<0, 16>, vertexkernels_detail::TransformStrided<0, 20>,
    vertexkernels_detail::TransformStrided<1, 0>, vertexkernels_detail::TransformStrided<1, 4>, vertexkernels_detail::TransformStrided<1, 8>, vertexkernels_detail::TransformStrided<1, 12>, vertexkernels_detail::TransformStrided<1, 16>, vertexkernels_detail::TransformStrided<1, 20>,
    vertexkernels_detail::TransformStrided<2, 0>, vertexkernels_detail::TransformStrided<2, 4>, vertexkernels_detail::TransformStrided<2, 8>, vertexkernels_detail::TransformStrided<2, 12>, vertexkernels_detail::TransformStrided<2, 16>, vertexkernels_detail::TransformStrided<2, 20>,
};

void TransformSpriteVertices(const void* b, const void* e, const Matrix4x4f& m, void* d, uint32_t c) { vertexkernels_detail::TransformSprite<false, false>(b, e, m, d, c); }
void TransformSpriteVerticesNormal(const void* b, const void* e, const Matrix4x4f& m, void* d, uint32_t c) { vertexkernels_detail::TransformSprite<true, false>(b, e, m, d, c); }
void TransformSpriteVerticesNormalTangent(const void* b, const void* e, const Matrix4x4f& m, void* d, uint32_t c) { vertexkernels_detail::TransformSprite<true, true>(b, e, m, d, c); }

// In the wrappers below the first flag adds the normal and the second the tangent.
void SkinVertices1BonePos(const Matrix4x4f* m, const void* b, const void* e, const int32_t* i, void* d) { vertexkernels_detail::Skin1<false, false>(m, b, e, i, d); }
void SkinVertices1BonePosNormal(const Matrix4x4f* m, const void* b, const void* e, const int32_t* i, void* d) { vertexkernels_detail::Skin1<true, false>(m, b, e, i, d); }
void SkinVertices1BonePosNormalTangent(const Matrix4x4f* m, const void* b, const void* e, const int32_t* i, void* d) { vertexkernels_detail::Skin1<true, true>(m, b, e, i, d); }
void SkinVertices2BonesPos(const Matrix4x4f* m, const void* b, const void* e, const BoneInfluence2* i, void* d) { vertexkernels_detail::SkinN<2, BoneInfluence2, false, false>(m, b, e, i, d); }
void SkinVertices2BonesPosNormal(const Matrix4x4f* m, const void* b, const void* e, const BoneInfluence2* i, void* d) { vertexkernels_detail::SkinN<2, BoneInfluence2, true, false>(m, b, e, i, d); }
void SkinVertices2BonesPosNormalTangent(const Matrix4x4f* m, const void* b, const void* e, const BoneInfluence2* i, void* d) { vertexkernels_detail::SkinN<2, BoneInfluence2, true, true>(m, b, e, i, d); }
void SkinVertices4BonesPos(const Matrix4x4f* m, const void* b, const void* e, const BoneInfluence4* i, void* d) { vertexkernels_detail::SkinN<4, BoneInfluence4, false, false>(m, b, e, i, d); }
void SkinVertices4BonesPosNormal(const Matrix4x4f* m, const void* b, const void* e, const BoneInfluence4* i, void* d) { vertexkernels_detail::SkinN<4, BoneInfluence4, true, false>(m, b, e, i, d); }
void SkinVertices4BonesPosNormalTangent(const Matrix4x4f* m, const void* b, const void* e, const BoneInfluence4* i, void* d) { vertexkernels_detail::SkinN<4, BoneInfluence4, true, true>(m, b, e, i, d); }

// The bone count also decides how influences is read: records of 4, 16 or 32 bytes for 1, 2 or 4
// bones. A pointer to another record type would be walked with the wrong step.
bool SkinVerticesGeneral(int bonesPerVertex, const Matrix4x4f* bones, const void* influences, const SkinStridedLayout& layout)
{
    using namespace vertexkernels_detail;
    switch (bonesPerVertex)
    {
    case 1: SkinGeneral<1>(bones, static_cast<const int32_t*>(influences), layout); return true;
    case 2: SkinGeneral<2>(bones, static_cast<const BoneInfluence2*>(influences), layout); return true;
    case 4: SkinGeneral<4>(bones, static_cast<const BoneInfluence4*>(influences), layout); return true;
    default: return false;
    }
}
