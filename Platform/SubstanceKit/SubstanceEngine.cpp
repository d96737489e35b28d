// The engine side: a handle over checked linked bytes, its input values and image records, the
// selection, and the computation of each selected output (nodes per pixel, channel shuffle with
// levels, the mip chain, the result format).
#include "Platform/SubstanceKit/SubstanceKit.h"

#include "Platform/SubstanceKit/SubstanceEncoders.h"
#include "Platform/SubstanceKit/SubstanceKitFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

using namespace substancekit;

// What handles share: the user's pointer and the callbacks, each null until set. A handle keeps a
// plain pointer to its context and frees its unfetched results through it, so the context must
// outlive its handles.
struct SubstanceContext
{
    void* userData = nullptr;
    // Null here or in free falls back to the C library. A block is freed through whatever is set
    // at that moment, so both callbacks should be set together, before the first computation.
    SubstanceAllocateCallback allocate = nullptr;
    SubstanceFreeCallback free = nullptr;
    SubstanceOutputCompletedCallback outputCompleted = nullptr;
    SubstanceBudgetExceededCallback budgetExceeded = nullptr;
    SubstanceImageInputRequestCallback imageRequest = nullptr;
    SubstanceImageInputReleaseCallback imageRelease = nullptr;
};

// One linked package at work. Inputs carry two numberings: callers and callbacks use the handle
// index, which skips constants, while values and images are indexed by linked input. With linked
// inputs constant, free, free, the inputs table holds 1 and 2, so handle index 0 means linked
// input 1.
struct SubstanceHandle
{
    // A computed result waiting to be fetched. For one uid at most one entry is unfetched, because
    // a newer result frees and replaces it.
    struct Pending
    {
        uint32_t uid;
        SubstanceTextureResult result;
        // Once set, the pixels belong to the caller and the kit no longer frees them; the entry
        // itself stays in the list until the results are cleared.
        bool fetched;
    };
    SubstanceContext* context = nullptr;
    Linked linked;
    std::vector<uint16_t> inputs; // handle input index -> linked input (constants have none)
    std::vector<std::array<float, 4>> values;
    // Borrowed pointers to the caller's records, null until set. They are read during a
    // computation, so a record must still be alive then.
    std::vector<const SubstanceImageRecord*> images;
    std::vector<uint32_t> selection; // output indices
    std::vector<Pending> results;
    uint64_t budget = 0;
};

namespace
{
typedef std::array<float, 4> Value;

// Turns NaN and infinities into 0 so that one bad input can't spread through the arithmetic of the
// nodes.
inline float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// Truncates toward zero and clamps to low..high. The bounds are tested as floats before the cast,
// since casting a float outside the int32 range is undefined behaviour. With bounds 1 and 4096,
// 7.9 gives 7, -3 gives 1 and NaN, taken as 0, gives 1.
inline int32_t ToInt(float v, int32_t low, int32_t high)
{
    v = Finite(v);
    if (v <= float(low))
        return low;
    if (v >= float(high))
        return high;
    return int32_t(v);
}

void* Allocate(const SubstanceContext& context, size_t bytes)
{
    if (context.allocate != nullptr)
        return context.allocate(bytes, 16);
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up: 100
    // bytes become 112.
    return std::aligned_alloc(16, (bytes + 15) & ~size_t(15));
}

void Free(const SubstanceContext& context, void* block)
{
    if (block == nullptr)
        return;
    if (context.free != nullptr)
        context.free(block);
    else
        std::free(block);
}

// Frees the blocks nobody fetched and drops the whole list, fetched entries included. It needs the
// context, so it must run before the handle is deleted and while the context lives.
void FreeUnfetched(SubstanceHandle& handle)
{
    for (SubstanceHandle::Pending& pending : handle.results)
        if (!pending.fetched)
            Free(*handle.context, pending.result.pixels);
    handle.results.clear();
}

// Hashes a lattice point to 32 bits. The work is done on unsigned values, where overflow wraps by
// definition, so the same seed and point give the same number on any platform.
uint32_t HashNoise(int32_t seed, int32_t x, int32_t y)
{
    uint32_t h = uint32_t(seed) * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// One image input as the computation reads it: nearest samples of the engine's record.
struct ImageSource
{
    const SubstanceImageRecord* record = nullptr;
    uint32_t bytesPerPixel = 0;

    // Takes u and v in 0..1 and returns channels in 0..1. A source without a usable record reads
    // as transparent black.
    Value Sample(float u, float v) const
    {
        if (record == nullptr || bytesPerPixel == 0)
            return { 0, 0, 0, 0 };
        // The clamp covers a product that reaches the width: at width 4, u = 0.875 gives column 3,
        // and u = 1 would give 4 and is held at 3.
        const uint32_t x = std::min<uint32_t>(uint32_t(u * float(record->width)), record->width - 1u);
        const uint32_t y = std::min<uint32_t>(uint32_t(v * float(record->height)), record->height - 1u);
        const uint8_t* p = static_cast<const uint8_t*>(record->pixels) + (size_t(y) * record->width + x) * bytesPerPixel;
        const bool wide = (record->pixelFormat & kSubstancePixel16Bits) != 0;
        const uint32_t base = record->pixelFormat & 15u;
        const uint32_t channels = base == kSubstancePixelRGBA8 ? 4 : base == kSubstancePixelRGB8 ? 3 : 1;
        // Alpha starts at 1, so RGB and luminance images come out opaque.
        float c[4] = { 0, 0, 0, 1 };
        // 16-bit channels are read as low byte then high byte, one byte at a time, so the pixels
        // need no 2-byte alignment.
        for (uint32_t k = 0; k < channels; ++k)
            c[k] = wide ? float(uint32_t(p[2 * k]) | (uint32_t(p[2 * k + 1]) << 8)) / 65535.0f : float(p[k]) / 255.0f;
        if (channels == 1)
            c[1] = c[2] = c[0];
        return { c[0], c[1], c[2], c[3] };
    }
};

// Returns 0 for a format an image input can't have, which callers use as the validity test. 24
// (RGB8 plus the 16-bit flag) gives 6. 17 is DXT5 but also splits into the 16-bit flag and base 1,
// which isn't an image format here, so it gives 0.
uint32_t ImageBytesPerPixel(uint32_t format)
{
    const uint32_t base = format & ~kSubstancePixel16Bits;
    const uint32_t scale = (format & kSubstancePixel16Bits) != 0 ? 2 : 1;
    if ((format & ~(kSubstancePixel16Bits | 15u)) != 0)
        return 0;
    switch (base)
    {
    case kSubstancePixelRGBA8: return 4 * scale;
    case kSubstancePixelRGB8: return 3 * scale;
    case kSubstancePixelLuminance8: return scale;
    default: return 0;
    }
}

// Computes one output and is used for a single Run. It holds references into the handle, and its
// lists are sized by linked node index, so the linked data must not change while it lives.
class OutputComputation
{
public:
    OutputComputation(SubstanceHandle& handle, const LinkedOutput& output) : m_Handle(handle), m_Output(output), m_Linked(handle.linked) {}

    // Works out the size, fetches images, evaluates the top level in floats, then encodes and
    // halves level by level into one block. The result is queued on the handle before the
    // completion callback runs, so that callback can already fetch it.
    SubstanceResult Run(uint32_t outputIndex)
    {
        const LinkedGraph& graph = m_Linked.graphs[m_Output.graph];
        uint32_t log2Width = graph.log2Width, log2Height = graph.log2Height;
        if (graph.sizeInput != kNone)
        {
            // The size input holds base-2 logarithms, not pixels: 8 and 7 give 256 x 128. Clamping
            // keeps the shifts below in range whatever value was set.
            const Value& size = m_Handle.values[graph.sizeInput];
            log2Width = uint32_t(ToInt(size[0], 0, int32_t(kMaxLog2Size)));
            log2Height = uint32_t(ToInt(size[1], 0, int32_t(kMaxLog2Size)));
        }
        m_Width = 1u << log2Width;
        m_Height = 1u << log2Height;
        // The longer side sets the chain's length: 256 x 64 has 1 + 8 = 9 levels, the short side
        // staying at 1 once it gets there. A larger requested count is cut to this.
        const uint32_t fullChain = 1 + std::max(log2Width, log2Height);
        const uint32_t mips = m_Output.mipCount == 0 ? fullChain : std::min<uint32_t>(m_Output.mipCount, fullChain);
        const uint64_t size = SubstanceResultSize(m_Output.pixelFormat, m_Width, m_Height, mips);

        // What the job needs at once: the working image and the result.
        const uint64_t need = uint64_t(m_Width) * m_Height * sizeof(Value) + size;
        // The callback is only a notice: its outcome isn't looked at and the computation goes on.
        // The product is taken in 64 bits so that large sizes don't overflow.
        if (m_Handle.budget != 0 && need > m_Handle.budget && m_Handle.context->budgetExceeded != nullptr)
            m_Handle.context->budgetExceeded(&m_Handle);

        // The order matters: fetching looks only at marked nodes, evaluation reads the fetched
        // records, and the images are released only after the last pixel has been sampled.
        // Releasing before the allocation also means that a failed allocation leaves no image
        // held.
        MarkNeededNodes();
        FetchImages();
        std::vector<Value> level(size_t(m_Width) * m_Height);
        Evaluate(level);
        ReleaseImages();

        uint8_t* pixels = static_cast<uint8_t*>(Allocate(*m_Handle.context, size_t(size)));
        if (pixels == nullptr)
            return kSubstanceErrorOutOfMemory;
        uint8_t* at = pixels;
        uint32_t w = m_Width, h = m_Height;
        std::vector<uint8_t> bytes;
        for (uint32_t m = 0; m < mips; ++m)
        {
            bytes.resize(size_t(w) * h * 4);
            // Clamps to 0..1 and rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128. The float level
            // itself is left unclamped, so later mips are averaged from full precision rather than
            // from rounded bytes.
            for (size_t i = 0; i < size_t(w) * h; ++i)
                for (int c = 0; c < 4; ++c)
                    bytes[i * 4 + c] = uint8_t(std::min(std::max(level[i][c], 0.0f), 1.0f) * 255.0f + 0.5f);
            Encode(bytes.data(), w, h, at);
            // Must step by the same sizes that SubstanceResultSize added up, or the levels would
            // run out of step with the block.
            at += LevelSize(m_Output.pixelFormat, w, h);
            // Halve needs the sides of the current level, so it runs before w and h are reduced.
            // The last level skips it, as nothing would use the result.
            if (m + 1 < mips)
                level = Halve(level, w, h);
            w = std::max(w / 2, 1u);
            h = std::max(h / 2, 1u);
        }
        SubstanceHandle::Pending pending;
        pending.uid = m_Output.uid;
        pending.result = SubstanceTextureResult{ pixels, uint16_t(m_Width), uint16_t(m_Height), m_Output.pixelFormat, 0, uint8_t(mips), 0 };
        pending.fetched = false;
        // A result of the same output not fetched in this pass gives way to the new one.
        for (auto it = m_Handle.results.begin(); it != m_Handle.results.end(); ++it)
            if (it->uid == pending.uid && !it->fetched)
            {
                Free(*m_Handle.context, it->result.pixels);
                // Erasing invalidates the iterator, so the loop has to stop here; one entry is
                // enough because there is never a second unfetched one for the uid.
                m_Handle.results.erase(it);
                break;
            }
        m_Handle.results.push_back(pending);
        // The index passed is the one substanceHandleGetOutputDesc takes, not a position in the
        // selection.
        if (m_Handle.context->outputCompleted != nullptr)
            m_Handle.context->outputCompleted(&m_Handle, outputIndex);
        return kSubstanceOK;
    }

private:
    // Marks the nodes that the four channels depend on, so that unused nodes cost nothing per
    // pixel and their images are not requested. Blend is the one kind that reads other nodes.
    void MarkNeededNodes()
    {
        m_Needed.assign(m_Linked.nodes.size(), false);
        for (const LinkedChannel& channel : m_Output.channels)
            m_Needed[channel.node] = true;
        // Nodes read only nodes before them: one walk from the back settles the set.
        for (size_t i = m_Linked.nodes.size(); i-- > 0;)
        {
            const Node& node = m_Linked.nodes[i];
            if (m_Needed[i] && node.kind == kNodeBlend)
                m_Needed[node.a] = m_Needed[node.b] = true;
        }
    }

    // Goes from linked input back to the index callers know. UINT32_MAX means the input is a
    // constant, which has no handle index and gets no callbacks.
    uint32_t HandleIndexOf(uint16_t linkedInput) const
    {
        for (size_t i = 0; i < m_Handle.inputs.size(); ++i)
            if (m_Handle.inputs[i] == linkedInput)
                return uint32_t(i);
        return UINT32_MAX;
    }

    // Asks for the image of each needed image node and then picks up its record. Two nodes on the
    // same input cause two requests and, later, two releases.
    void FetchImages()
    {
        m_Images.assign(m_Linked.nodes.size(), ImageSource());
        for (size_t i = 0; i < m_Linked.nodes.size(); ++i)
        {
            const Node& node = m_Linked.nodes[i];
            if (!m_Needed[i] || node.kind != kNodeImage)
                continue;
            const uint16_t input = node.params[0].input;
            const uint32_t format = uint32_t(ToInt(ParamValue(node.params[2])[0], 0, 31));
            // The request names the output's size as the wanted size and falls back to RGBA8 for a
            // format that can't be used. It lives on the stack, so the callback must not keep the
            // pointer.
            SubstanceImageRecord request{ nullptr, uint16_t(m_Width), uint16_t(m_Height), uint8_t(ImageBytesPerPixel(format) != 0 ? format : 0), {} };
            const uint32_t index = HandleIndexOf(input);
            if (m_Handle.context->imageRequest != nullptr && index != UINT32_MAX)
                m_Handle.context->imageRequest(&m_Handle, index, &request);
            m_Requested.push_back(index);
            // Read after the callback on purpose: the callback may fill the record or set another
            // one. What counts is the size and format the record then has, not those requested.
            const SubstanceImageRecord* record = m_Handle.images[input];
            if (record != nullptr && record->pixels != nullptr && record->width > 0 && record->height > 0)
                m_Images[i] = ImageSource{ record, ImageBytesPerPixel(record->pixelFormat) };
        }
    }

    void ReleaseImages()
    {
        for (uint32_t index : m_Requested)
            if (m_Handle.context->imageRelease != nullptr && index != UINT32_MAX)
                m_Handle.context->imageRelease(&m_Handle, index);
    }

    // Gives the parameter's own value, or the current value of the input it is bound to. Either
    // way the numbers are finite, which the nodes rely on.
    Value ParamValue(const Param& p) const
    {
        const float* v = p.input == kNone ? p.value : m_Handle.values[p.input].data();
        return { Finite(v[0]), Finite(v[1]), Finite(v[2]), Finite(v[3]) };
    }

    static Value Lerp(const Value& a, const Value& b, float t)
    {
        return { a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t };
    }

    // Runs the needed nodes in list order for each pixel, then builds the four output channels
    // from their values.
    void Evaluate(std::vector<Value>& level)
    {
        const size_t count = m_Linked.nodes.size();
        // Parameters are the same for every pixel: read them once.
        std::vector<std::array<Value, kParamCount>> params(count);
        for (size_t i = 0; i < count; ++i)
            if (m_Needed[i])
                for (size_t p = 0; p < kParamCount; ++p)
                    params[i][p] = ParamValue(m_Linked.nodes[i].params[p]);
        // One slot per node, overwritten at each pixel. A blend finds its sources already updated
        // for this pixel because they come earlier in the list.
        std::vector<Value> values(count);
        for (uint32_t y = 0; y < m_Height; ++y)
            for (uint32_t x = 0; x < m_Width; ++x)
            {
                // Samples at pixel centres: a width of 4 gives u = 0.125, 0.375, 0.625 and 0.875,
                // so u and v stay strictly between 0 and 1.
                const float u = (float(x) + 0.5f) / float(m_Width), v = (float(y) + 0.5f) / float(m_Height);
                for (size_t i = 0; i < count; ++i)
                    if (m_Needed[i])
                        values[i] = EvaluateNode(i, params[i], values, u, v);
                Value& out = level[size_t(y) * m_Width + x];
                for (int k = 0; k < 4; ++k)
                {
                    const LinkedChannel& channel = m_Output.channels[k];
                    const float c = values[channel.node][channel.channel];
                    // Low may be above high, which inverts the channel: low 1 and high 0 turn 0.25
                    // into 0.75.
                    out[k] = m_Output.levels ? channel.low + (channel.high - channel.low) * c : c;
                }
            }
    }

    // The meaning of the parameters depends on the node kind. Only blend looks at values, the
    // results of earlier nodes at this pixel.
    Value EvaluateNode(size_t i, const std::array<Value, kParamCount>& p, const std::vector<Value>& values, float u, float v) const
    {
        const Node& node = m_Linked.nodes[i];
        switch (node.kind)
        {
        case kNodeUniform: return p[0];
        // The third parameter picks the direction: from 0.5 up the gradient runs down the image,
        // below that it runs across.
        case kNodeGradient: return Lerp(p[0], p[1], p[2][0] >= 0.5f ? v : u);
        case kNodeChecker:
        {
            const int32_t cells = ToInt(p[2][0], 1, 4096);
            const int32_t cx = int32_t(u * float(cells)), cy = int32_t(v * float(cells));
            return ((cx + cy) & 1) ? p[1] : p[0];
        }
        case kNodeNoise:
        {
            // Half the int32 range keeps the seed well inside what a cast from float can hold.
            const int32_t seed = ToInt(p[0][0], INT32_MIN / 2, INT32_MAX / 2);
            const int32_t cells = ToInt(p[1][0], 1, 4096);
            const float fx = u * float(cells), fy = v * float(cells);
            const int32_t ix = int32_t(fx), iy = int32_t(fy);
            const float tx = fx - float(ix), ty = fy - float(iy);
            // The modulo wraps the lattice so that the noise tiles: with 4 cells, column 4 is
            // column 0 again. Dropping 8 of the 32 bits leaves 24, which a float holds exactly, so
            // the result lies in 0..1 and never reaches 1.
            auto lattice = [&](int32_t lx, int32_t ly) { return float(HashNoise(seed, lx % cells, ly % cells) >> 8) / 16777216.0f; };
            // Smoothstep weights have zero slope at both ends, which hides the cell borders that
            // plain linear weights would show. At tx = 0.25 the weight is 0.0625 * 2.5 = 0.15625.
            const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
            const float top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * sx;
            const float bottom = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * sx;
            const float n = top + (bottom - top) * sy;
            return { n, n, n, 1.0f };
        }
        case kNodeImage:
        {
            Value s = m_Images[i].Sample(u, v);
            const float low = p[1][0], high = p[1][1];
            // The levels apply to colour only; alpha passes through as sampled.
            for (int c = 0; c < 3; ++c)
                s[c] = low + (high - low) * s[c];
            return s;
        }
        case kNodeBlend: return Lerp(values[node.a], values[node.b], std::min(std::max(p[0][0], 0.0f), 1.0f));
        case kNodeWave:
        {
            // The lower bound avoids a division by zero, and a negative period counts as its
            // absolute value.
            const float period = std::max(std::fabs(p[2][0]), 1e-3f);
            // Taking the fraction of the cycle before the sine keeps precision when the time grows
            // large. Time 10.5 with period 2 is 5.25 cycles, so 0.25 remains, the sine is 1 and
            // the result is the second colour.
            const float t = 0.5f + 0.5f * std::sin(6.28318530718f * std::fmod(p[3][0] / period, 1.0f));
            return Lerp(p[0], p[1], t);
        }
        default: return { 0, 0, 0, 0 };
        }
    }

    // Averages 2 x 2 pixels into one. When a side is already 1, the clamped indices read the same
    // row or column twice, so 4 x 1 becomes 2 x 1 by averaging pairs.
    static std::vector<Value> Halve(const std::vector<Value>& level, uint32_t w, uint32_t h)
    {
        const uint32_t hw = std::max(w / 2, 1u), hh = std::max(h / 2, 1u);
        std::vector<Value> half(size_t(hw) * hh);
        for (uint32_t y = 0; y < hh; ++y)
            for (uint32_t x = 0; x < hw; ++x)
            {
                const uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                Value& out = half[size_t(y) * hw + x];
                for (int c = 0; c < 4; ++c)
                    out[c] = 0.25f * (level[size_t(y0) * w + x0][c] + level[size_t(y0) * w + x1][c] + level[size_t(y1) * w + x0][c] +
                                      level[size_t(y1) * w + x1][c]);
            }
        return half;
    }

    // Writes one level at out, in the output's format. The caller advances by LevelSize, so a
    // format added here needs a matching size there.
    void Encode(const uint8_t* rgba, uint32_t w, uint32_t h, uint8_t* out) const
    {
        switch (m_Output.pixelFormat)
        {
        case kSubstancePixelRGBA8: std::memcpy(out, rgba, size_t(w) * h * 4); break;
        case kSubstancePixelDXT1: EncodeDXT(rgba, w, h, false, out); break;
        case kSubstancePixelDXT5: EncodeDXT(rgba, w, h, true, out); break;
        case kSubstancePixelETC1: EncodeETC1(rgba, w, h, out); break;
        case kSubstancePixelPVRTC4: EncodePVRTC4(rgba, w, h, out); break;
        default: break;
        }
    }

    SubstanceHandle& m_Handle;
    const LinkedOutput& m_Output;
    const Linked& m_Linked;
    uint32_t m_Width = 1, m_Height = 1;
    std::vector<bool> m_Needed;
    std::vector<ImageSource> m_Images;
    std::vector<uint32_t> m_Requested;
};
} // namespace

// Run sizes its block with this, so the halving, with sides stopping at 1, must match the mip loop
// there. RGBA8 at 4 x 4 with 3 levels takes 64 + 16 + 4 = 84 bytes.
uint64_t SubstanceResultSize(uint32_t pixelFormat, uint32_t width, uint32_t height, uint32_t mipCount)
{
    uint64_t total = 0;
    for (uint32_t m = 0; m < mipCount; ++m)
    {
        total += LevelSize(pixelFormat, width, height);
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    return total;
}

// The version must match exactly. Past the argument check, *context is null on any failure, so the
// caller never sees a stale pointer.
SubstanceResult substanceContextInit(SubstanceContext** context, void* userData, uint32_t apiVersion, uint32_t /*flags*/)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    *context = nullptr;
    if (apiVersion != kSubstanceEngineVersion)
        return kSubstanceErrorVersion;
    *context = new (std::nothrow) SubstanceContext();
    if (*context == nullptr)
        return kSubstanceErrorOutOfMemory;
    (*context)->userData = userData;
    return kSubstanceOK;
}

// The function must have the exact signature of its kind, since the cast from void* can't check
// it. Null removes a callback, and the linker's collision kind is refused here.
SubstanceResult substanceContextSetCallback(SubstanceContext* context, uint32_t kind, void* function)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    switch (kind)
    {
    case kSubstanceCallbackAllocate: context->allocate = reinterpret_cast<SubstanceAllocateCallback>(function); break;
    case kSubstanceCallbackFree: context->free = reinterpret_cast<SubstanceFreeCallback>(function); break;
    case kSubstanceCallbackOutputCompleted: context->outputCompleted = reinterpret_cast<SubstanceOutputCompletedCallback>(function); break;
    case kSubstanceCallbackBudgetExceeded: context->budgetExceeded = reinterpret_cast<SubstanceBudgetExceededCallback>(function); break;
    case kSubstanceCallbackImageInputRequest: context->imageRequest = reinterpret_cast<SubstanceImageInputRequestCallback>(function); break;
    case kSubstanceCallbackImageInputRelease: context->imageRelease = reinterpret_cast<SubstanceImageInputReleaseCallback>(function); break;
    default: return kSubstanceErrorInvalidArgument;
    }
    return kSubstanceOK;
}

// Does not touch the handles made from this context; release them first, as their own release
// still reads it.
SubstanceResult substanceContextRelease(SubstanceContext* context)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    delete context;
    return kSubstanceOK;
}

// Reads the linked bytes into a new handle and starts each input at its default. *handle is set
// only once everything has succeeded, and a handle whose bytes are refused is deleted here.
SubstanceResult substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* linkedBytes, size_t size)
{
    if (handle == nullptr || context == nullptr || linkedBytes == nullptr)
        return kSubstanceErrorInvalidArgument;
    *handle = nullptr;
    SubstanceHandle* made = new (std::nothrow) SubstanceHandle();
    if (made == nullptr)
        return kSubstanceErrorOutOfMemory;
    if (!ReadLinked(linkedBytes, size, made->linked))
    {
        delete made;
        return kSubstanceErrorMalformedLinkedData;
    }
    made->context = context;
    made->values.resize(made->linked.inputs.size());
    made->images.assign(made->linked.inputs.size(), nullptr);
    // Constants get a value too, because parameters refer to them by linked index; they are just
    // left out of the table callers can index.
    for (size_t i = 0; i < made->linked.inputs.size(); ++i)
    {
        const Input& input = made->linked.inputs[i];
        std::copy(input.value, input.value + 4, made->values[i].begin());
        if (!input.constant)
            made->inputs.push_back(uint16_t(i));
    }
    *handle = made;
    return kSubstanceOK;
}

SubstanceResult substanceHandleRelease(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    FreeUnfetched(*handle);
    delete handle;
    return kSubstanceOK;
}

void* substanceHandleGetUserData(const SubstanceHandle* handle)
{
    return handle != nullptr ? handle->context->userData : nullptr;
}

// Reports the default from the linked data, not the value last set. An index past the end gives an
// error, so callers can count inputs by looping until one comes back.
SubstanceResult substanceHandleGetInputDesc(SubstanceHandle* handle, uint32_t index, SubstanceInputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (index >= handle->inputs.size())
        return kSubstanceErrorIndexOutOfRange;
    const Input& input = handle->linked.inputs[handle->inputs[index]];
    desc->identifier = input.identifier;
    desc->type = input.type;
    std::copy(input.value, input.value + 4, desc->defaultValue);
    desc->name = input.name.c_str();
    return kSubstanceOK;
}

SubstanceResult substanceHandleGetOutputDesc(SubstanceHandle* handle, uint32_t index, SubstanceOutputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (index >= handle->linked.outputs.size())
        return kSubstanceErrorIndexOutOfRange;
    const LinkedOutput& output = handle->linked.outputs[index];
    *desc = SubstanceOutputDesc{ output.uid, output.pixelFormat, output.mipCount };
    return kSubstanceOK;
}

// Hints return before the type and value are looked at, but the index must still be valid.
SubstanceResult substanceHandleSetInput(SubstanceHandle* handle, uint32_t flags, uint32_t index, uint32_t type, const void* value)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (index >= handle->inputs.size())
        return kSubstanceErrorIndexOutOfRange;
    if ((flags & kSubstanceFlagHint) != 0)
        return kSubstanceOK;
    const uint16_t linkedIndex = handle->inputs[index];
    const Input& input = handle->linked.inputs[linkedIndex];
    if (type != input.type)
        return kSubstanceErrorTypeMismatch;
    if (value == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (type == kSubstanceInputImage)
    {
        // Keeps the pointer and not the pixels, so changes the caller makes to the record show up
        // in the next computation.
        handle->images[linkedIndex] = static_cast<const SubstanceImageRecord*>(value);
        return kSubstanceOK;
    }
    const uint32_t components = InputComponents(type);
    Value& stored = handle->values[linkedIndex];
    for (uint32_t k = 0; k < components; ++k)
    {
        if (IsIntegerInputType(type))
        {
            int32_t v;
            std::memcpy(&v, static_cast<const uint8_t*>(value) + 4 * k, 4);
            stored[k] = float(v);
        }
        else
        {
            float v;
            std::memcpy(&v, static_cast<const uint8_t*>(value) + 4 * k, 4);
            stored[k] = Finite(v);
        }
    }
    return kSubstanceOK;
}

SubstanceResult substanceHandleSelectOutputs(SubstanceHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count)
{
    if (handle == nullptr || (uids == nullptr && count != 0))
        return kSubstanceErrorInvalidArgument;
    // UIDs are resolved into a separate list first, so one unknown UID leaves the selection as it
    // was. A hint checks the UIDs and changes nothing.
    std::vector<uint32_t> chosen;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t found = UINT32_MAX;
        for (size_t o = 0; o < handle->linked.outputs.size(); ++o)
            if (handle->linked.outputs[o].uid == uids[i])
                found = uint32_t(o);
        if (found == UINT32_MAX)
            return kSubstanceErrorUnknownUID;
        chosen.push_back(found);
    }
    if ((flags & kSubstanceFlagHint) != 0)
        return kSubstanceOK;
    if ((flags & kSubstanceFlagReplaceOutputs) != 0)
        handle->selection.clear();
    // Outputs already selected are skipped, so none is computed twice in a pass: selecting A, B
    // and then B, C leaves A, B, C in that order.
    for (uint32_t o : chosen)
        if (std::find(handle->selection.begin(), handle->selection.end(), o) == handle->selection.end())
            handle->selection.push_back(o);
    return kSubstanceOK;
}

SubstanceResult substanceHandleStartComputation(SubstanceHandle* handle, uint32_t /*flags*/)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    // The selection is consumed: callbacks may select again for a later computation.
    std::vector<uint32_t> selection;
    selection.swap(handle->selection);
    SubstanceResult result = kSubstanceOK;
    for (uint32_t o : selection)
    {
        OutputComputation computation(*handle, handle->linked.outputs[o]);
        // A failed output doesn't stop the ones after it; the first error is what the caller gets
        // back, and the results that succeeded can still be fetched.
        const SubstanceResult r = computation.Run(o);
        if (r != kSubstanceOK && result == kSubstanceOK)
            result = r;
    }
    return result;
}

SubstanceResult substanceHandleFlush(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    // A pass that selected outputs and then computed nothing leaves no selection behind.
    handle->selection.clear();
    FreeUnfetched(*handle);
    return kSubstanceOK;
}

// The record must have at least 80 readable bytes: the budget is 8 bytes at offset 72, copied out
// because the record may be unaligned. Only later computations see the new budget.
SubstanceResult substanceHandleSetHardwareResources(SubstanceHandle* handle, const void* record)
{
    if (handle == nullptr || record == nullptr)
        return kSubstanceErrorInvalidArgument;
    uint64_t budget;
    std::memcpy(&budget, static_cast<const uint8_t*>(record) + kSubstanceHardwareBudgetOffset, 8);
    handle->budget = budget;
    return kSubstanceOK;
}

// Hands over ownership of the pixels, so a second call for the same uid reports an unknown UID
// until the output is computed again. A result has to be fetched before the flush, which frees it
// otherwise.
SubstanceResult substanceHandleGetOutputTexture(SubstanceHandle* handle, uint32_t uid, uint32_t mode, SubstanceTextureResult* result)
{
    if (handle == nullptr || result == nullptr || mode != 2)
        return kSubstanceErrorInvalidArgument;
    for (SubstanceHandle::Pending& pending : handle->results)
        if (pending.uid == uid && !pending.fetched)
        {
            *result = pending.result;
            pending.fetched = true;
            return kSubstanceOK;
        }
    return kSubstanceErrorUnknownUID;
}
