/*
 * Packs mesh geometry and quaternion curves into bit streams and unpacks them again. BitWriter and
 * BitReader move items of 0 to 32 bits, and the packed vectors add a count and, where it varies, a
 * bit size. Compress fills a set of such vectors from a mesh's shared data; Decompress runs
 * IsValid over them before it touches the mesh, then lays out new vertex data and reads items in
 * the order they were written. Bone weights carry no count per vertex, so Compress, WalkWeights
 * and Decompress must agree on where a vertex ends. The curve pair bypasses IsValid and checks its
 * vectors itself.
 */
#include "Runtime/Meshes/MeshCompression.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace meshcompression_detail
{
// Appends values least significant bit first into a zeroed byte array; touches only the bytes
// the value's bits fall in.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    void Write(uint32_t value, int bits)
    {
        if (bits == 0)
            return;
        // A 32-bit value shifted by up to 7 spans 39 bits, so the word is 64 bits wide and at most
        // five bytes are touched. Ten bits written at bit 13 have shift 5 and touch (5 + 10 + 7) /
        // 8 = 2 bytes.
        const int shift = static_cast<int>(m_Bit & 7);
        const uint64_t word = (uint64_t(value) & ((uint64_t(1) << bits) - 1)) << shift;
        uint8_t* at = m_Data + (m_Bit >> 3);
        // Neighbouring items share bytes, so bits are ORed in rather than stored over what is
        // there. Going byte by byte, low first, keeps the stored form independent of the machine's
        // byte order.
        for (int i = 0; i < (shift + bits + 7) / 8; ++i)
            at[i] |= uint8_t(word >> (8 * i));
        m_Bit += uint64_t(bits);
    }

private:
    uint8_t* m_Data;
    uint64_t m_Bit = 0;
};

// Reads values written by BitWriter; reads only the bytes the value's bits fall in.
class BitReader
{
public:
    BitReader(const uint8_t* data, uint64_t startBit) : m_Data(data), m_Bit(startBit) {}
    uint32_t Read(int bits)
    {
        if (bits == 0)
            return 0;
        // Mirrors the arithmetic of Write: both sides must use the same bit order and the same
        // width for each item, since nothing in the stream marks where an item starts.
        const int shift = static_cast<int>(m_Bit & 7);
        const uint8_t* at = m_Data + (m_Bit >> 3);
        uint64_t word = 0;
        for (int i = 0; i < (shift + bits + 7) / 8; ++i)
            word |= uint64_t(at[i]) << (8 * i);
        m_Bit += uint64_t(bits);
        return static_cast<uint32_t>((word >> shift) & ((uint64_t(1) << bits) - 1));
    }

private:
    const uint8_t* m_Data;
    uint64_t m_Bit;
};

// Rounds up to whole bytes: three items of 10 bits are 30 bits and take 4 bytes. The product is 64
// bits wide, as a 32-bit count times 32 bits would overflow 32.
uint64_t BytesFor(uint32_t count, int bits)
{
    return (uint64_t(bits) * count + 7) / 8;
}

// Gives 3 for 5 and 16 for 65535. Zero is handled apart because __builtin_clz is undefined for it.
int SignificantBits(uint32_t value)
{
    return value == 0 ? 0 : 32 - __builtin_clz(value);
}

// Finds the largest value first, since its width becomes the width of every item: 3, 9 and 4 are
// stored in 4 bits each. Values that are all zero get width 0 and no bytes, only a count.
template<class T>
void PackIntsImpl(PackedIntVector& v, const T* values, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    v.m_NumItems = count;
    v.m_BitSize = static_cast<uint8_t>(SignificantBits(largest));
    v.m_Data.clear();
    v.m_Data.resize_initialized(size_t(BytesFor(count, v.m_BitSize)), 0);
    BitWriter writer(v.m_Data.data());
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(values[i], v.m_BitSize);
}

// Writes m_NumItems entries, so out must have room for them. An inconsistent vector leaves out
// untouched, without a report.
template<class T>
void UnpackIntsImpl(const PackedIntVector& v, T* out, uint32_t mask)
{
    if (!v.IsConsistent())
        return;
    BitReader reader(v.m_Data.data(), 0);
    // Shifting a 32-bit one by 32 is undefined, so the full width has its own case.
    const uint32_t bitMask = v.m_BitSize >= 32 ? 0xFFFFFFFFu : ((1u << v.m_BitSize) - 1u);
    for (uint32_t i = 0; i < v.m_NumItems; ++i)
        out[i] = static_cast<T>(reader.Read(v.m_BitSize) & bitMask & mask);
}
} // namespace meshcompression_detail

using namespace meshcompression_detail;

// ---- Packed floats ---------------------------------------------------------------------------------------

void PackedFloatVector::Clear()
{
    m_NumItems = 0;
    m_Range = 0.0f;
    m_Start = 0.0f;
    m_Data.clear();
    m_BitSize = 0;
}

// Scans for the minimum and maximum, then stores each item as a fraction of that range in bitSize
// bits. chunkStride is in bytes, which lets a channel be read straight out of an interleaved
// vertex block.
void PackedFloatVector::PackFloats(const float* data, int itemsPerChunk, int chunkStride, int numChunks, int bitSize, bool adjustBitSize)
{
    Clear();
    // No items record the empty scan: m_Start +infinity, m_Range -infinity, the bit size asked for.
    if (itemsPerChunk <= 0 || numChunks < 0 || (data == nullptr && numChunks > 0))
        return;
    // Copied bytewise because a byte stride need not leave the floats aligned.
    const auto item = [&](int chunk, int i) {
        float f;
        std::memcpy(&f, reinterpret_cast<const uint8_t*>(data) + size_t(chunk) * size_t(chunkStride) + size_t(i) * sizeof(float), sizeof(f));
        return f;
    };
    float lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < numChunks; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            // The argument order matters: with a NaN item the comparison is false and std::min and
            // std::max return their first argument, so NaNs do not affect the bounds.
            lo = std::min(lo, item(c, i));
            hi = std::max(hi, item(c, i));
        }
    // With adjustBitSize the width follows the range, which keeps the step about the same: 10 bits
    // asked for over a range of 4 become 12, a step of 4 / 4095, close to 1 / 1023.
    m_Range = hi - lo;
    // An infinite range (infinite items, or finite ones whose difference overflows) adds no bits:
    // the logarithm would not convert to an integer.
    if (m_Range > 0.0f && adjustBitSize && std::isfinite(m_Range))
        bitSize += static_cast<int>(std::ceil(std::log2(m_Range)));
    // Below 0 (a very small range with the adjustment) counts as 0: every item is the minimum.
    bitSize = std::min(std::max(bitSize, 0), kMaxBitSize);
    // A constant array, say all 1.0, keeps only its count and m_Start and needs no bytes.
    if (lo == hi)
        bitSize = 0;
    m_Start = lo;
    m_NumItems = uint32_t(itemsPerChunk) * uint32_t(numChunks);
    m_BitSize = static_cast<uint8_t>(bitSize);
    m_Data.resize_initialized(size_t(BytesFor(m_NumItems, bitSize)), 0);
    if (bitSize == 0)
        return;
    const uint32_t maxValue = (1u << bitSize) - 1u;
    BitWriter writer(m_Data.data());
    for (int c = 0; c < numChunks; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            // NaN items (and infinite ones over an infinite range) store the minimum: a NaN would
            // not convert to an integer.
            // A division, not a multiply by the range's reciprocal: the reciprocal's rounding
            // moves items that sit just below a rounding boundary one code up.
            const float u = m_Range > 0.0f ? (item(c, i) - m_Start) / m_Range : 0.0f;
            const float t = u >= 0.0f ? std::min(u, 1.0f) : 0.0f;
            // Rounds to the nearest code: over 0 to 10 in 8 bits, 2.5 gives 0.25 * 255 + 0.5 =
            // 64.25, so code 64, read back as about 2.51. The outer min matters at large widths:
            // at 24 bits, 16777215 + 0.5 rounds to 16777216 as a float, one past the last code.
            const uint32_t q = std::min(static_cast<uint32_t>(float(maxValue) * t + 0.5f), maxValue);
            writer.Write(q, bitSize);
        }
}

// Both chunkStride and the writes are bytewise, so out can be a channel inside a vertex block. A
// numChunks of -1 means all whole chunks; other negative counts write nothing. When the vector is
// inconsistent out keeps what it held, so callers that read it regardless must fill it beforehand.
void PackedFloatVector::UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int startItem, int numChunks) const
{
    if (!IsConsistent() || itemsPerChunk <= 0 || startItem < 0)
        return;
    if (numChunks == -1)
        numChunks = static_cast<int>(m_NumItems / uint32_t(itemsPerChunk));
    // Only whole chunks inside the vector are written.
    const uint64_t available = m_NumItems > uint32_t(startItem) ? m_NumItems - uint32_t(startItem) : 0;
    // With 10 items, startItem 4 and 3 items per chunk, 6 items remain and at most two chunks are
    // written.
    numChunks = static_cast<int>(std::min<uint64_t>(uint64_t(std::max(numChunks, 0)), available / uint32_t(itemsPerChunk)));
    // Width 0 would make the divisor 0. Read then returns 0 for each item, so a finite range drops
    // out and the result is m_Start.
    const double step = m_BitSize != 0 ? double(m_Range) / double((uint64_t(1) << m_BitSize) - 1) : double(m_Range);
    // Items have a fixed width, so the first wanted one is found by multiplication, without
    // reading those before it.
    BitReader reader(m_Data.data(), uint64_t(startItem) * m_BitSize);
    for (int c = 0; c < numChunks; ++c)
    {
        uint8_t* chunk = reinterpret_cast<uint8_t*>(out) + size_t(c) * size_t(chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const float value = float(step * double(reader.Read(m_BitSize)) + double(m_Start));
            std::memcpy(chunk + size_t(i) * sizeof(float), &value, sizeof(value));
        }
    }
}

// Spare bytes are accepted. At width 0 any count passes without a single byte, so a caller that
// allocates by m_NumItems needs a separate limit on it.
bool PackedFloatVector::IsConsistent() const
{
    return m_BitSize <= kMaxBitSize && m_Data.size() >= BytesFor(m_NumItems, m_BitSize);
}

// ---- Packed integers ---------------------------------------------------------------------------------------

void PackedIntVector::Clear()
{
    m_NumItems = 0;
    m_Data.clear();
    m_BitSize = 0;
}

void PackedIntVector::PackInts(const uint32_t* values, uint32_t count)
{
    PackIntsImpl(*this, values, count);
}

void PackedIntVector::PackInts(const uint16_t* values, uint32_t count)
{
    PackIntsImpl(*this, values, count);
}

void PackedIntVector::UnpackInts(uint32_t* out) const
{
    UnpackIntsImpl(*this, out, 0xFFFFFFFFu);
}

// Keeps the low 16 bits of wider items: 65537 comes out as 1.
void PackedIntVector::UnpackInts(uint16_t* out) const
{
    UnpackIntsImpl(*this, out, 0xFFFFu);
}

bool PackedIntVector::IsConsistent() const
{
    return m_BitSize <= 32 && m_Data.size() >= BytesFor(m_NumItems, m_BitSize);
}

// ---- Packed quaternions -------------------------------------------------------------------------------------

void PackedQuatVector::PackQuats(const Quaternionf* quaternions, uint32_t count)
{
    // Each quaternion takes 3 + 9 + 10 + 10 = 32 bits, hence four bytes. The input should be of
    // unit length, because the component left out is rebuilt from that.
    m_NumItems = count;
    m_Data.clear();
    m_Data.resize_initialized(size_t(count) * 4, 0);
    BitWriter writer(m_Data.data());
    for (uint32_t q = 0; q < count; ++q)
    {
        const float c[4] = { quaternions[q].x, quaternions[q].y, quaternions[q].z, quaternions[q].w };
        // The component of largest magnitude is the one omitted: rebuilding it by a square root
        // loses the least precision there. On a tie the lowest index wins.
        int largest = 0;
        for (int i = 1; i < 4; ++i)
            if (std::fabs(c[i]) > std::fabs(c[largest]))
                largest = i;
        // Bits 0 and 1 hold the omitted component's index and bit 2 its sign, which the square
        // root cannot recover. A w of -0.9 as the largest gives 3 + 4 = 7.
        writer.Write(uint32_t(largest) + (c[largest] < 0.0f ? 4u : 0u), 3);
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            // The component after the omitted one, wrapping from w to x, gets 9 bits so that the
            // total stays at 32. UnpackQuats must repeat this choice exactly.
            const int bits = i == (largest + 1) % 4 ? 9 : 10;
            const float t = std::min(std::max((c[i] + 1.0f) * 0.5f, 0.0f), 1.0f);
            // Maps -1..1 to the code range and truncates: 0 in 10 bits gives 511.5, stored as 511.
            writer.Write(static_cast<uint32_t>(float((1u << bits) - 1u) * t), bits);
        }
    }
}

void PackedQuatVector::UnpackQuats(Quaternionf* out) const
{
    if (!IsConsistent())
        return;
    BitReader reader(m_Data.data(), 0);
    for (uint32_t q = 0; q < m_NumItems; ++q)
    {
        const uint32_t code = reader.Read(3);
        const int largest = static_cast<int>(code & 3);
        // The stored components are decoded in double precision and rounded to floats; the
        // omitted one is rebuilt from those floats in single precision.
        float c[4] = { 0, 0, 0, 0 };
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            const int bits = i == (largest + 1) % 4 ? 9 : 10;
            c[i] = float(double(reader.Read(bits)) / (double((1u << bits) - 1u) / 2.0) - 1.0);
            sum += c[i] * c[i];
        }
        // Rounding in the decoded components can push their squares past 1; the max keeps the
        // root's argument from going negative.
        c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if (code & 4)
            c[largest] = -c[largest];
        out[q] = Quaternionf(c[0], c[1], c[2], c[3]);
    }
}

// ---- Compressed meshes -----------------------------------------------------------------------------------------

const MeshCompressionSettings* GetMeshCompressionSettings(int level)
{
    // One row per level from 1 to 3, with no entry growing from a level to the next. Any other
    // level yields null, which the caller must check before calling Compress.
    static const MeshCompressionSettings kLevels[3] = { { 20, 8, 16, 8 }, { 16, 8, 10, 6 }, { 10, 6, 8, 4 } };
    return level >= 1 && level <= 3 ? &kLevels[level - 1] : nullptr;
}

namespace meshcompression_detail
{
// A channel as floats, d per vertex.
dynamic_array<float> ChannelAsFloats(const VertexData& v, int channel, uint8_t dimension)
{
    dynamic_array<float> out(kMemTempAlloc);
    out.resize_initialized(size_t(v.GetVertexCount()) * dimension);
    // The view describes out's own memory as a one-channel float layout, so CopyChannels converts
    // the stored format straight into the result.
    VertexData view;
    view.InitSingleChannel(out.data(), v.GetVertexCount(), channel, kChannelFormatFloat, dimension);
    VertexData::CopyChannels(v.GetVertexCount(), 1u << channel, v, view);
    return out;
}

// Walks the packed weights as the decoder does: the vertices they complete and the bone indices
// they use. False when a vertex past n would be written.
bool WalkWeights(const PackedIntVector& weights, uint32_t n, uint32_t& vertices, uint32_t& boneIndices)
{
    // The array starts uninitialised, so the weights must already have passed IsConsistent;
    // otherwise UnpackInts would write nothing and the walk would read garbage. IsValid checks
    // that first, and also limits the count this allocation uses.
    dynamic_array<uint32_t> values(kMemTempAlloc);
    values.resize_uninitialized(weights.m_NumItems);
    weights.UnpackInts(values.data());
    vertices = 0;
    boneIndices = 0;
    uint32_t slot = 0, total = 0;
    for (uint32_t q : values)
    {
        // Tested before each weight, so data that ends exactly at vertex n passes and one weight
        // more fails.
        if (vertices >= n)
            return false;
        ++boneIndices;
        total += q;
        // A vertex ends when its weights reach 31 or its third weight is read: 15, 16 closes after
        // two, while 12, 9, 6 closes after three and leaves 4 for the fourth slot, which uses a
        // bone index but no stored weight.
        if (total >= 31 || slot == 2)
        {
            if (total < 31)
                ++boneIndices; // slot 3 takes the rest with the next bone index
            ++vertices;
            slot = 0;
            total = 0;
        }
        else
            ++slot;
    }
    // Weights that stop in the middle of a vertex pass too; that vertex is not counted in
    // vertices.
    return true;
}
} // namespace meshcompression_detail

// Replaces whatever this object held and only reads the mesh. Submeshes, bounds, bind poses and
// blend shapes are not stored here and have to travel separately.
void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionSettings& settings)
{
    *this = CompressedMesh();
    const SharedMeshData& d = mesh.GetMeshData();
    const VertexData& v = d.m_VertexData;
    const uint32_t n = v.GetVertexCount();
    const int count = static_cast<int>(n);

    if (v.HasChannel(kShaderChannelVertex) && v.GetDataPtr() != nullptr)
    {
        // Float positions are packed in place with the stream's stride; any other format is first
        // converted to a tightly packed copy.
        const ChannelInfo& c = v.GetChannel(kShaderChannelVertex);
        if (c.format == kChannelFormatFloat && c.dimension >= 3)
        {
            uint32_t stride = 0;
            const uint8_t* p = v.GetChannelPointer(kShaderChannelVertex, 0, &stride);
            m_Vertices.PackFloats(reinterpret_cast<const float*>(p), 3, static_cast<int>(stride), count, settings.positionBits, false);
        }
        else
        {
            const dynamic_array<float> p = ChannelAsFloats(v, kShaderChannelVertex, 3);
            m_Vertices.PackFloats(p.data(), 3, 12, count, settings.positionBits, false);
        }
    }
    m_Triangles.PackInts(d.GetIndexData(), d.GetIndexCount());

    dynamic_array<float> uvs(kMemTempAlloc);
    for (int c = 0; c < 4; ++c)
    {
        const int channel = kShaderChannelTexCoord0 + c;
        const uint8_t dim = v.GetChannel(channel).dimension;
        if (dim == 0 || v.GetDataPtr() == nullptr)
            continue;
        // Each set has four bits: dimension minus one in the low two, and 4 as the mark of
        // presence. Two floats in set 0 and three in set 1 give 0x65.
        m_UVInfo |= ((uint32_t(dim) - 1u) | 4u) << (4 * c);
        // Sets are appended whole, one after another, and packed as one vector, so they share a
        // single range and step. Decompress depends on this order.
        const dynamic_array<float> values = ChannelAsFloats(v, channel, dim);
        uvs.insert(uvs.end(), values.begin(), values.end());
    }
    if (!uvs.empty())
        m_UV.PackFloats(uvs.data(), static_cast<int>(uvs.size()), 0, 1, settings.uvBits, true);

    if (v.HasChannel(kShaderChannelNormal) && v.GetDataPtr() != nullptr)
    {
        const dynamic_array<float> normals = ChannelAsFloats(v, kShaderChannelNormal, 3);
        dynamic_array<float> xy(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        for (uint32_t i = 0; i < n; ++i)
        {
            // Only x and y are stored; z is rebuilt from unit length, so one bit for its sign is
            // enough. A z of exactly 0 counts as not positive.
            xy.push_back(normals[i * 3]);
            xy.push_back(normals[i * 3 + 1]);
            signs.push_back(normals[i * 3 + 2] > 0.0f ? 1u : 0u);
        }
        m_Normals.PackFloats(xy.data(), 2, 8, count, settings.normalBits, false);
        m_NormalSigns.PackInts(signs.data(), n);
    }
    if (v.HasChannel(kShaderChannelTangent) && v.GetDataPtr() != nullptr)
    {
        const dynamic_array<float> tangents = ChannelAsFloats(v, kShaderChannelTangent, 4);
        dynamic_array<float> xy(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        for (uint32_t i = 0; i < n; ++i)
        {
            xy.push_back(tangents[i * 4]);
            xy.push_back(tangents[i * 4 + 1]);
            // Two bits per vertex, the sign of z and then the sign of w, which is why
            // m_TangentSigns holds 2 * n items. Only the sign of w survives, not its magnitude.
            signs.push_back(tangents[i * 4 + 2] > 0.0f ? 1u : 0u);
            signs.push_back(tangents[i * 4 + 3] > 0.0f ? 1u : 0u);
        }
        m_Tangents.PackFloats(xy.data(), 2, 8, count, settings.normalBits, false);
        m_TangentSigns.PackInts(signs.data(), 2 * n);
    }
    if (v.HasChannel(kShaderChannelColor) && v.GetDataPtr() != nullptr)
    {
        const dynamic_array<float> colors = ChannelAsFloats(v, kShaderChannelColor, 4);
        m_FloatColors.PackFloats(colors.data(), 4, 16, count, settings.colorBits, false);
    }

    if (!d.m_Skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        for (const BoneInfluence& b : d.m_Skin)
        {
            // last is the highest slot with a nonzero weight, not a count: for 0.5, 0, 0.5, 0 it
            // is 2, and the zero in slot 1 is stored so that slot 2 keeps its place.
            int last = 0;
            for (int j = 0; j < 4; ++j)
                if (b.weight[j] != 0.0f)
                    last = j;
            uint32_t total = 0;
            int stored = 0;
            // Weights become truncated 31sts. 0.4, 0.3, 0.2, 0.1 store 12, 9 and 6; the fourth is
            // never stored, as the decoder derives it from 31 - 27 = 4. The loop also stops once
            // the total reaches 31, because the decoder closes the vertex there.
            for (int j = 0; j < 3 && j <= last && total <= 30; ++j)
            {
                const uint32_t q = static_cast<uint32_t>(std::max(b.weight[j], 0.0f) * 31.0f);
                weights.push_back(q);
                bones.push_back(static_cast<uint32_t>(b.boneIndex[j]));
                total += q;
                ++stored;
            }
            // The decoder takes a fourth bone whenever three weights fall short of 31, so one must
            // be written in that case. Otherwise the last stored weight absorbs what truncation
            // lost: 0.5, 0.5 gives 15, 15 and becomes 15, 16. An influence with no weight at all
            // ends as a single 31 on its first bone.
            if (last == 3 && total <= 30)
                bones.push_back(static_cast<uint32_t>(b.boneIndex[3]));
            else if (last <= 2 && total <= 30 && stored > 0)
                weights.back() += 31 - total; // the vertex's stored weights add up to 31
        }
        m_Weights.PackInts(weights.data(), static_cast<uint32_t>(weights.size()));
        m_BoneIndices.PackInts(bones.data(), static_cast<uint32_t>(bones.size()));
    }
}

// Decompress relies on these checks for the sizes of its scratch arrays and copies. Consistency of
// each vector comes first, since the weight walk below unpacks one of them.
bool CompressedMesh::IsValid() const
{
    const PackedFloatVector* floats[] = { &m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors };
    const PackedIntVector* ints[] = { &m_Weights, &m_NormalSigns, &m_TangentSigns, &m_BoneIndices, &m_Triangles };
    for (const PackedFloatVector* f : floats)
        if (!f->IsConsistent())
            return false;
    for (const PackedIntVector* i : ints)
        if (!i->IsConsistent())
            return false;
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint64_t n = m_Vertices.m_NumItems / 3;
    // Limits the counts before anything is allocated from them, and keeps the later conversions of
    // n to 32 bits exact.
    if (n > kMaxVertices || m_Triangles.m_NumItems > kMaxIndices)
        return false;
    // UnpackInts writes every stored item into an array Decompress sizes from n, so the sign count
    // must match exactly and not merely be large enough. The tangents below follow the same rule.
    if (!m_Normals.m_Data.empty() || m_Normals.m_NumItems != 0)
        if (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n)
            return false;
    if (!m_Tangents.m_Data.empty() || m_Tangents.m_NumItems != 0)
        if (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n)
            return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * n)
        return false;
    // Texture coordinates: exactly what the channels named by m_UVInfo need (or the older
    // form: none, one or two two-float channels).
    if (m_UVInfo != 0)
    {
        uint64_t need = 0;
        for (int c = 0; c < 4; ++c)
            if ((m_UVInfo >> (4 * c)) & 4)
                need += (((m_UVInfo >> (4 * c)) & 3) + 1) * n;
        if (m_UV.m_NumItems != need)
            return false;
    }
    else if (m_UV.m_NumItems != 0 && m_UV.m_NumItems != 2 * n && m_UV.m_NumItems != 4 * n)
        return false;
    // A vertex has at most three stored weights and four bone indices; zero-bit items take no
    // bytes, so nothing else bounds these counts before the walk unpacks them.
    if (m_Weights.m_NumItems > 3 * n || m_BoneIndices.m_NumItems > 4 * n)
        return false;
    if (m_Weights.m_NumItems != 0)
    {
        uint32_t vertices = 0, bones = 0;
        // Fewer bone indices than the walk uses is refused; surplus ones are ignored.
        if (!WalkWeights(m_Weights, static_cast<uint32_t>(n), vertices, bones) || bones > m_BoneIndices.m_NumItems)
            return false;
    }
    return true;
}

// Returns false with the mesh unchanged when the data is not valid. Blend shapes must already be
// in the mesh, because their presence decides the stream layout. Submeshes and bounds are left for
// the caller.
bool CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!IsValid())
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }
    // Must precede every write: render jobs may hold the current data, and d has to refer to the
    // private copy.
    mesh.UnshareMeshData();
    SharedMeshData& d = *mesh.m_SharedMeshData;
    d.m_IndexBuffer.clear();
    d.m_IndexBuffer.resize_initialized(size_t(m_Triangles.m_NumItems) * 2, 0);
    m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(d.m_IndexBuffer.data()));

    const uint32_t n = m_Vertices.m_NumItems / 3;
    VertexChannelFormatPair formats[kShaderChannelCount];
    std::memcpy(formats, GetDefaultChannelFormats(), sizeof(formats));
    uint32_t channels = 0;
    if (m_Vertices.m_NumItems != 0)
        channels |= 1u << kShaderChannelVertex;
    if (m_Normals.m_NumItems != 0)
        channels |= 1u << kShaderChannelNormal;
    if (m_UVInfo != 0)
    {
        for (int c = 0; c < 4; ++c)
        {
            const uint32_t nibble = (m_UVInfo >> (4 * c)) & 0xF;
            if ((nibble & 4) == 0)
                continue;
            channels |= 1u << (kShaderChannelTexCoord0 + c);
            formats[kShaderChannelTexCoord0 + c] = VertexChannelFormatPair{ kChannelFormatFloat, uint8_t((nibble & 3) + 1) };
        }
    }
    else if (m_UV.m_NumItems != 0)
    {
        channels |= 1u << kShaderChannelTexCoord0;
        if (m_UV.m_NumItems == 4 * n)
            channels |= 1u << kShaderChannelTexCoord1;
    }
    if (m_Tangents.m_NumItems != 0)
        channels |= 1u << kShaderChannelTangent;
    // Colours whose range leaves 0..1 need a float channel, since bytes would clip them: start 0
    // with range 2.5 selects floats, start 0 with range 1 keeps the default format.
    const bool floatColors = m_FloatColors.m_NumItems != 0 && (m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f);
    if (m_FloatColors.m_NumItems != 0)
    {
        channels |= 1u << kShaderChannelColor;
        if (floatColors)
            formats[kShaderChannelColor] = VertexChannelFormatPair{ kChannelFormatFloat, 4 };
    }
    // Skinned or blend-shaped meshes get the split stream layout, all others a single stream.
    const bool split = m_Weights.m_NumItems != 0 || !mesh.GetBlendShapeData().channels.empty();
    VertexData fresh(mesh.GetMemoryLabel());
    fresh.Resize(n, channels, kShaderChannelsAll, split ? kSplitStreamLayout : kSingleStreamLayout, formats);
    d.m_VertexData.Swap(fresh);
    // The flag described the colours just swapped out; the new ones are written red first below.
    mesh.m_MeshFlags &= ~Mesh::kColorsInDeviceOrder;
    VertexData& v = d.m_VertexData;
    if (v.GetDataPtr() == nullptr && n != 0)
        return true; // the block could not be had: no vertices to fill

    uint32_t stride = 0;
    if (uint8_t* p = v.GetChannelPointer(kShaderChannelVertex, 0, &stride))
        m_Vertices.UnpackFloats(reinterpret_cast<float*>(p), 3, static_cast<int>(stride), 0, static_cast<int>(n));

    // Counts floats, not vertices: with 100 vertices and sets of two and three floats, the second
    // set starts at item 200.
    int uvItem = 0;
    for (int c = 0; c < 4; ++c)
    {
        const int channel = kShaderChannelTexCoord0 + c;
        if (uint8_t* p = v.GetChannelPointer(channel, 0, &stride))
        {
            const int dim = v.GetChannel(channel).dimension;
            m_UV.UnpackFloats(reinterpret_cast<float*>(p), dim, static_cast<int>(stride), uvItem, static_cast<int>(n));
            uvItem += static_cast<int>(n) * dim;
        }
    }

    // For x 0.6 and y 0 it yields z 0.8. Quantised x and y can exceed unit length, as 0.8 and 0.61
    // do; they are then scaled back to length 1 with z 0. The zero vector results only from NaN
    // input.
    const auto rebuildZ = [](float x, float y, bool positive) {
        const float zz = 1.0f - x * x - y * y;
        Vector3f r;
        if (zz >= 0.0f)
            r = Vector3f(x, y, std::sqrt(zz));
        else
        {
            const float length = std::sqrt(x * x + y * y);
            r = length > 0.0f ? Vector3f(x / length, y / length, 0.0f) : Vector3f(0.0f, 0.0f, 0.0f);
        }
        if (!positive)
            r.z = -r.z;
        return r;
    };
    if (uint8_t* p = v.GetChannelPointer(kShaderChannelNormal, 0, &stride); p != nullptr && m_Vertices.m_NumItems >= 3)
    {
        dynamic_array<float> xy(size_t(n) * 2, 0.0f, kMemTempAlloc);
        dynamic_array<uint32_t> signs(n, 0u, kMemTempAlloc);
        m_Normals.UnpackFloats(xy.data(), 2, 8, 0, static_cast<int>(n));
        m_NormalSigns.UnpackInts(signs.data());
        for (uint32_t i = 0; i < n; ++i, p += stride)
        {
            const Vector3f normal = rebuildZ(xy[i * 2], xy[i * 2 + 1], signs[i] != 0);
            // Writes three floats whatever the channel's format says, so this depends on the
            // default normal format being that wide. The tangent copy below needs four.
            std::memcpy(p, &normal, sizeof(normal));
        }
    }
    if (uint8_t* p = v.GetChannelPointer(kShaderChannelTangent, 0, &stride); p != nullptr && m_Vertices.m_NumItems >= 3)
    {
        dynamic_array<float> xy(size_t(n) * 2, 0.0f, kMemTempAlloc);
        dynamic_array<uint32_t> signs(size_t(n) * 2, 0u, kMemTempAlloc);
        m_Tangents.UnpackFloats(xy.data(), 2, 8, 0, static_cast<int>(n));
        m_TangentSigns.UnpackInts(signs.data());
        for (uint32_t i = 0; i < n; ++i, p += stride)
        {
            const Vector3f t = rebuildZ(xy[i * 2], xy[i * 2 + 1], signs[i * 2] != 0);
            const float tangent[4] = { t.x, t.y, t.z, signs[i * 2 + 1] != 0 ? 1.0f : -1.0f };
            std::memcpy(p, tangent, sizeof(tangent));
        }
    }
    if (uint8_t* p = v.GetChannelPointer(kShaderChannelColor, 0, &stride))
    {
        if (floatColors)
            m_FloatColors.UnpackFloats(reinterpret_cast<float*>(p), 4, static_cast<int>(stride), 0, static_cast<int>(n));
        else
        {
            // Byte colours are unpacked to floats first, then clamped, as decoding may land
            // slightly outside 0..1, and rounded: 0.5 gives 127.5 + 0.5 = 128.
            dynamic_array<float> colors(size_t(n) * 4, 0.0f, kMemTempAlloc);
            m_FloatColors.UnpackFloats(colors.data(), 4, 16, 0, static_cast<int>(n));
            for (uint32_t i = 0; i < n; ++i, p += stride)
                for (int c = 0; c < 4; ++c)
                    p[c] = uint8_t(std::min(std::max(colors[i * 4 + c], 0.0f), 1.0f) * 255.0f + 0.5f);
            // Runs after all bytes are written, as it works on the finished channel; float colours
            // skip it.
            mesh.SwizzleVertexColorsIfNeeded(true);
        }
    }

    // Cleared even when no weights are stored, so a mesh reused for unskinned data keeps no old
    // influences.
    d.m_Skin.clear();
    if (m_Weights.m_NumItems != 0)
    {
        dynamic_array<uint32_t> weights(m_Weights.m_NumItems, 0u, kMemTempAlloc);
        dynamic_array<uint32_t> bones(m_BoneIndices.m_NumItems, 0u, kMemTempAlloc);
        m_Weights.UnpackInts(weights.data());
        m_BoneIndices.UnpackInts(bones.data());
        d.m_Skin.resize_initialized(n);
        // slot and total restart with each vertex, while bone runs on through the whole index
        // list. The steps must stay the same as in WalkWeights, whose result IsValid accepted.
        uint32_t vertex = 0, slot = 0, total = 0, bone = 0;
        for (uint32_t q : weights)
        {
            if (vertex >= n || bone >= bones.size())
                break;
            BoneInfluence& b = d.m_Skin[vertex];
            b.weight[slot] = float(q) / 31.0f;
            b.boneIndex[slot] = static_cast<int32_t>(bones[bone++]);
            total += q;
            if (total >= 31 || slot == 2)
            {
                // Three weights below 31 leave the rest to slot 3: after 12, 9, 6 it gets 4 / 31
                // and the next bone index.
                if (total < 31 && bone < bones.size())
                {
                    b.weight[3] = float(31 - total) / 31.0f;
                    b.boneIndex[3] = static_cast<int32_t>(bones[bone++]);
                }
                ++vertex;
                slot = 0;
                total = 0;
            }
            else
                ++slot;
        }
    }
    return true;
}

// ---- Compressed quaternion curves -----------------------------------------------------------------------------

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionAnimationCurve& curve, const core::string& path)
{
    const int keys = curve.GetKeyCount();
    // Starts at 0 and can only fall, so no time is negative when converted to unsigned, and a
    // curve that begins at 0.5 keeps that offset.
    float first = 0.0f;
    for (int i = 0; i < keys; ++i)
        first = std::min(first, curve.GetKey(i).time);
    dynamic_array<uint32_t> times(kMemTempAlloc);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<float> slopes(size_t(keys) * 8, 0.0f, kMemTempAlloc);
    uint32_t previous = 0;
    bool symmetric = true;
    for (int i = 0; i < keys; ++i)
    {
        const QuaternionKeyframe& k = curve.GetKey(i);
        // Times are cut to hundredths and stored as differences, which need fewer bits: 0, 0.5 and
        // 1.25 become 0, 50 and 75. Differencing the truncated totals keeps errors from adding up.
        // Keys must be in ascending order, as an unsigned difference would wrap.
        const uint32_t c = static_cast<uint32_t>((k.time - first) * 100.0f);
        times.push_back(c - previous);
        previous = c;
        values.push_back(k.value);
        const float in[4] = { k.inSlope.x, k.inSlope.y, k.inSlope.z, k.inSlope.w };
        const float out[4] = { k.outSlope.x, k.outSlope.y, k.outSlope.z, k.outSlope.w };
        for (int j = 0; j < 4; ++j)
        {
            // All in slopes come first and all out slopes after them, so the second half can be
            // dropped when both are equal throughout.
            slopes[size_t(i) * 4 + j] = in[j];
            slopes[size_t(keys) * 4 + size_t(i) * 4 + j] = out[j];
            symmetric = symmetric && in[j] == out[j];
        }
    }
    m_Times.PackInts(times.data(), static_cast<uint32_t>(keys));
    m_Values.PackQuats(values.data(), static_cast<uint32_t>(keys));
    // The item count, 4 or 8 per key, is the only record of whether out slopes were stored. All
    // slopes share one range at 6 bits each.
    m_Slopes.PackFloats(slopes.data(), 1, 4, keys * (symmetric ? 4 : 8), 6, false);
    m_PreInfinity = curve.GetPreInfinity();
    m_PostInfinity = curve.GetPostInfinity();
    m_Path = path;
}

void CompressedAnimationCurve::DecompressQuatCurve(QuaternionAnimationCurve& curve) const
{
    // The three vectors should agree; data that does not keeps the keys all of them describe.
    // A vector whose bytes cannot hold its items describes none.
    const uint32_t timeKeys = m_Times.IsConsistent() ? m_Times.m_NumItems : 0;
    const uint32_t valueKeys = m_Values.IsConsistent() ? m_Values.m_NumItems : 0;
    const uint32_t keys = std::min(std::min(timeKeys, valueKeys), m_Slopes.m_NumItems / 4);
    // The unpack calls write m_NumItems entries, so copies cut down to keys are used to fit the
    // arrays below and leave this object unchanged.
    PackedIntVector times = m_Times;
    times.m_NumItems = keys;
    PackedQuatVector values = m_Values;
    values.m_NumItems = keys;
    dynamic_array<uint32_t> deltas(keys, 0u, kMemTempAlloc);
    dynamic_array<Quaternionf> rotations(keys, Quaternionf(0, 0, 0, 1), kMemTempAlloc);
    times.UnpackInts(deltas.data());
    values.UnpackQuats(rotations.data());
    // With 3 keys, 24 items mean separate out slopes and 12 mean they equal the in slopes. When
    // separate, key 1's out slope starts at 3 * 4 + 4 = 16.
    const bool separate = m_Slopes.m_NumItems == size_t(keys) * 8;
    const size_t slopeCount = size_t(keys) * (separate ? 8 : 4);
    dynamic_array<float> slopes(slopeCount, 0.0f, kMemTempAlloc);
    // If the slope bytes cannot hold their items nothing is written, and the slopes stay at the
    // zeros set above.
    m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, static_cast<int>(slopeCount));
    dynamic_array<QuaternionKeyframe> decoded(kMemTempAlloc);
    decoded.resize_uninitialized(keys);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < keys; ++i)
    {
        // Undoes the differences with a running sum: 0, 50, 75 gives 0, 50, 125, hence times 0,
        // 0.5 and 1.25.
        sum += deltas[i];
        const auto slopeAt = [&](size_t at) { return Quaternionf(slopes[at], slopes[at + 1], slopes[at + 2], slopes[at + 3]); };
        QuaternionKeyframe& k = decoded[i];
        k.time = static_cast<float>(double(sum) * 0.01);
        k.value = rotations[i];
        k.inSlope = slopeAt(size_t(i) * 4);
        k.outSlope = separate ? slopeAt(size_t(keys) * 4 + size_t(i) * 4) : k.inSlope;
    }
    // Every key is kept, even two that fall on one hundredth: the count is the stored one.
    curve.Assign(decoded.data(), decoded.data() + decoded.size());
    curve.SetPreInfinity(m_PreInfinity);
    curve.SetPostInfinity(m_PostInfinity);
}
