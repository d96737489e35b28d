// The one kind of draw the in-memory device runs: a texture copied into the colour attachment.
// Its pipeline's vertex function passes attribute 0 through as clip position (x, y) and texture
// coordinate (z, w); its fragment function returns one sample of its texture 0 at that
// coordinate. The engine's final blit into the drawable (and its format-converting copies) is
// such a draw, and what a frame shows on screen depends on it. Every other draw stays recorded
// only: running any shader would take an interpreter of the shading language, while this shape
// is read off the two functions' text once, when the pipeline is made, and then executed exactly
// (triangles over the pixel centres, the coordinate interpolated from the vertex data, so a
// flipped or scaled copy comes out flipped or scaled).
#include "Platform/Metal/Metal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>

namespace mtl
{
namespace metaldraws_detail
{
// The text between a definition's first '{' and its last '}'; empty without a body.
std::string Body(const std::string& definition)
{
    // Searching for the last '}' keeps nested blocks inside the result: "f() { if (a) { b; } }"
    // yields " if (a) { b; } ".
    const size_t open = definition.find('{');
    const size_t close = definition.rfind('}');
    return open == std::string::npos || close == std::string::npos || close < open ? std::string() : definition.substr(open + 1, close - open - 1);
}

// Everything before the body, which is where the parameters and their [[...]] slots stand. With no
// '{', find gives npos and the whole text comes back.
std::string Header(const std::string& definition) { return definition.substr(0, definition.find('{')); }

// The fragment function: `return T.sample(S, in.C);`, alone or after `constexpr sampler S(...);`,
// with T its texture 0 and S its own sampler or a bound one. C is the coordinate's name.
bool ReadFragment(const std::string& definition, TextureCopyShape& shape, std::string& coordinate)
{
    // Compiled once and anchored at both ends, so a body with any further statement is refused.
    // Groups: 1 the inline sampler's name, 2 its arguments, 3 the texture, 4 the sampler passed to
    // sample(), 5 the coordinate's member name. Groups 1 and 2 stay unmatched when the sampler is
    // a parameter.
    static const std::regex body(R"(^\s*(?:constexpr\s+sampler\s+(\w+)\s*\(([^)]*)\)\s*;)?)"
                                 R"(\s*return\s+(\w+)\.sample\(\s*(\w+)\s*,\s*\w+\.(\w+)\s*\)\s*;\s*$)");
    const std::string text = Body(definition);
    std::smatch m;
    if (!std::regex_match(text, m, body))
        return false;
    const std::string header = Header(definition);
    const std::string texture = m[3].str(), sampler = m[4].str();
    // The name found in the body must be the parameter bound at texture(0), because
    // PerformTextureCopy looks up slot 0 only. The name matched \w+, so it can be spliced into a
    // pattern without escaping.
    if (!std::regex_search(header, std::regex("texture2d<\\s*\\w+\\s*>\\s+" + texture + "\\s*\\[\\[\\s*texture\\(\\s*0\\s*\\)\\s*\\]\\]")))
        return false;
    coordinate = m[5].str();
    if (m[1].matched)
    {
        if (m[1].str() != sampler)
            return false;
        // The platform's defaults: nearest filtering, clamp to edge.
        const std::string arguments = m[2].str();
        // Plain text searches over the argument list; an argument that is not recognised leaves
        // the copy at nearest or clamp.
        shape.linear = arguments.find("filter::linear") != std::string::npos;
        shape.repeat = arguments.find("address::repeat") != std::string::npos;
        return true;
    }
    std::smatch slot;
    if (!std::regex_search(header, slot, std::regex("sampler\\s+" + sampler + "\\s*\\[\\[\\s*sampler\\(\\s*(\\d+)\\s*\\)\\s*\\]\\]")))
        return false;
    // A slot of 0 or more tells PerformTextureCopy to take filter and addressing from the sampler
    // bound at draw time; with an inline sampler the field keeps its initial value.
    shape.samplerSlot = std::stoi(slot[1].str());
    return true;
}

// The vertex function: `out.position = float4(in.P.xy, 0, 1); out.C = in.P.zw;`, P attribute 0.
bool ReadVertex(const std::string& definition, const std::string& coordinate)
{
    // Accepts 0, 0.0 or 0.0f for z and likewise for w. Fixing w at 1 is what lets RunCopy use
    // window positions without a perspective divide. Groups 1 and 2 name the input variable and
    // its member.
    static const std::regex position(R"(\.position\s*=\s*float4\(\s*(\w+)\.(\w+)\.xy\s*,\s*0(?:\.0*)?f?\s*,\s*1(?:\.0*)?f?\s*\)\s*;)");
    const std::string text = Body(definition);
    std::smatch m;
    if (!std::regex_search(text, m, position))
        return false;
    // The coordinate must come from the .zw of the same input member that gave the position, and
    // be written to the output member the fragment function reads. That name comes from
    // ReadFragment, which therefore has to run first.
    return std::regex_search(text, std::regex("\\." + coordinate + "\\s*=\\s*" + m[1].str() + "\\." + m[2].str() + "\\.zw\\s*;"));
}

double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// One texel as RGBA (missing colour channels 0, missing alpha 1), sRGB colour made linear, as a
// shader reads it; false for a format the copy does not read.
bool UnpackColor(PixelFormat format, const unsigned char* texel, double rgba[4])
{
    // The defaults go in first, so each case below writes only the channels its format stores.
    rgba[0] = rgba[1] = rgba[2] = 0.0;
    rgba[3] = 1.0;
    const bool srgb = format == PixelFormatR8Unorm_sRGB || format == PixelFormatRG8Unorm_sRGB || format == PixelFormatRGBA8Unorm_sRGB ||
                      format == PixelFormatBGRA8Unorm_sRGB;
    auto unorm = [&](int channel, int byte) { rgba[channel] = texel[byte] / 255.0; };
    switch (format)
    {
        // Alpha-only texels keep colour at 0, and returning here skips the sRGB step.
        case PixelFormatA8Unorm: rgba[3] = texel[0] / 255.0; return true;
        case PixelFormatR8Unorm: case PixelFormatR8Unorm_sRGB: unorm(0, 0); break;
        case PixelFormatRG8Unorm: case PixelFormatRG8Unorm_sRGB: unorm(0, 0); unorm(1, 1); break;
        case PixelFormatRGBA8Unorm: case PixelFormatRGBA8Unorm_sRGB:
            for (int i = 0; i < 4; ++i)
                unorm(i, i);
            break;
        // Blue is stored first, so byte 0 goes to channel 2 and byte 2 to channel 0.
        case PixelFormatBGRA8Unorm: case PixelFormatBGRA8Unorm_sRGB: unorm(2, 0); unorm(1, 1); unorm(0, 2); unorm(3, 3); break;
        case PixelFormatR32Float: case PixelFormatRG32Float: case PixelFormatRGBA32Float:
        {
            // Floats are taken as they are, with no scaling or clamping to 0..1. The memcpy avoids
            // reading a float through a byte pointer that may not be aligned.
            const int n = format == PixelFormatR32Float ? 1 : (format == PixelFormatRG32Float ? 2 : 4);
            for (int i = 0; i < n; ++i)
            {
                float v;
                std::memcpy(&v, texel + 4 * i, 4);
                rgba[i] = v;
            }
            return true;
        }
        default: return false;
    }
    // The loop stops at three because alpha is stored linearly even in sRGB formats.
    if (srgb)
        for (int i = 0; i < 3; ++i)
            rgba[i] = SrgbToLinear(rgba[i]);
    return true;
}

// All that RunCopy needs for one draw, gathered by PerformTextureCopy and copied into the deferred
// work. The pointers are plain; the references that keep their objects alive are taken and
// released by PerformTextureCopy, not by this struct.
struct CopyWork
{
    bool linear = false, repeat = false;
    Texture* source = nullptr;
    Texture* target = nullptr;
    uint32_t level = 0, slice = 0;
    Buffer* vertices = nullptr;
    size_t vertexOffset = 0;
    uint32_t stride = 0, attributeOffset = 0;
    Buffer* indices = nullptr; // null: vertices start..start+count
    IndexType indexType = IndexTypeUInt16;
    size_t indexOffset = 0, start = 0, count = 0;
    Viewport viewport;
    // While false, RunCopy maps clip space onto the whole target level.
    bool hasViewport = false;
};

// The texture at the normalised coordinate, filtered and addressed as the sampler says.
void Sample(const CopyWork& w, double u, double v, double out[4])
{
    // Reads level 0 of slice 0 only. The format needs no check here, since PerformTextureCopy has
    // already tried it with UnpackColor.
    const Texture& t = *w.source;
    const long width = static_cast<long>(t.LevelWidth(0)), height = static_cast<long>(t.LevelHeight(0));
    const unsigned char* bytes = t.LevelBytes(0, 0);
    const size_t texelSize = GetPixelFormatInfo(t.GetPixelFormat()).bytesPerBlock;
    const size_t row = BytesPerRow(t.GetPixelFormat(), static_cast<uint32_t>(width));
    // The % operator keeps the sign of its left operand, hence the second modulo: for i = -1 and
    // size 4, -1 + 4 = 3, the last texel. Clamping turns the same -1 into 0. Both axes use the
    // same mode.
    auto address = [&](long i, long size) { return w.repeat ? ((i % size) + size) % size : std::clamp(i, 0L, size - 1); };
    auto fetch = [&](long x, long y, double c[4]) {
        const size_t at = static_cast<size_t>(address(y, height)) * row + static_cast<size_t>(address(x, width)) * texelSize;
        UnpackColor(t.GetPixelFormat(), bytes + at, c);
    };
    if (!w.linear)
    {
        // With a width of 4, u = 0.5 picks texel 2. u = 1.0 gives 4, one past the end, which
        // address() turns into 3 when clamping or 0 when repeating.
        fetch(static_cast<long>(std::floor(u * width)), static_cast<long>(std::floor(v * height)), out);
        return;
    }
    // Texel centres lie at half positions, hence the 0.5. With a width of 4, u = 0.5 gives x =
    // 1.5, so x0 = 1, fx = 0.5 and texels 1 and 2 are mixed evenly. At u = 0, x = -0.5 and floor
    // gives -1, where a plain cast would give 0 and a negative weight.
    const double x = u * width - 0.5, y = v * height - 0.5;
    const long x0 = static_cast<long>(std::floor(x)), y0 = static_cast<long>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    double c00[4], c10[4], c01[4], c11[4];
    fetch(x0, y0, c00);
    fetch(x0 + 1, y0, c10);
    fetch(x0, y0 + 1, c01);
    fetch(x0 + 1, y0 + 1, c11);
    for (int i = 0; i < 4; ++i)
        out[i] = (c00[i] * (1 - fx) + c10[i] * fx) * (1 - fy) + (c01[i] * (1 - fx) + c11[i] * fx) * fy;
}

struct Vertex
{
    double x, y, u, v; // window position, texture coordinate
};

// The draw's i-th vertex in window coordinates; false when its index or data lies outside the
// buffers.
bool FetchVertex(const CopyWork& w, size_t i, double vx, double vy, double vw, double vh, Vertex& out)
{
    // Without an index buffer this sum is the vertex number. With one, start is not used and
    // indexOffset alone says where the indices begin.
    size_t index = w.start + i;
    if (w.indices != nullptr)
    {
        const size_t size = w.indexType == IndexTypeUInt32 ? 4 : 2;
        const size_t at = w.indexOffset + i * size;
        if (at + size > w.indices->Length())
            return false;
        const unsigned char* p = static_cast<const unsigned char*>(w.indices->Contents()) + at;
        uint32_t value = 0;
        if (size == 4)
            std::memcpy(&value, p, 4);
        else
        {
            uint16_t small;
            std::memcpy(&small, p, 2);
            value = small;
        }
        index = value;
    }
    const size_t at = w.vertexOffset + index * w.stride + w.attributeOffset;
    // The attribute is four floats, 16 bytes, and all of them must fit in the buffer.
    if (at + 16 > w.vertices->Length())
        return false;
    // Position x, y then texture coordinate u, v. For a viewport 800 wide at origin 0, x = -1, 0
    // and 1 land at 0, 400 and 800; y = 1 lands on the top row and y = -1 on the bottom edge.
    float f[4];
    std::memcpy(f, static_cast<const unsigned char*>(w.vertices->Contents()) + at, 16);
    // Clip space has y up; the window's rows go down.
    out = Vertex{ vx + (f[0] + 1.0) * vw * 0.5, vy + (1.0 - f[1]) * vh * 0.5, f[2], f[3] };
    return true;
}

// Twice the signed area of the triangle a, b, (x, y). The sign tells on which side of the line a-b
// the point lies, and zero means on it. For a = (0, 0), b = (4, 0) and the point (0, 4) it is 16.
double Edge(const Vertex& a, const Vertex& b, double x, double y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); }

// Draws each triangle by testing the pixel centres in its bounding box, interpolating the
// coordinate, sampling the source and storing the converted texel. It relies on the checks
// PerformTextureCopy made before queuing the work.
void RunCopy(const CopyWork& w)
{
    Texture& target = *w.target;
    unsigned char* image = target.LevelBytes(w.level, w.slice);
    const unsigned char* source = w.source->LevelBytes(0, 0);
    if (image == nullptr || source == nullptr)
        return;
    const uint32_t width = target.LevelWidth(w.level), height = target.LevelHeight(w.level);
    const size_t texelSize = GetPixelFormatInfo(target.GetPixelFormat()).bytesPerBlock;
    const size_t row = BytesPerRow(target.GetPixelFormat(), width);
    const Viewport full{ 0, 0, static_cast<double>(width), static_cast<double>(height), 0, 1 };
    const Viewport& view = w.hasViewport ? w.viewport : full;
    // Pixels outside the viewport are clipped, as the clip-space cube ends at its edges.
    const long left = std::max(0L, static_cast<long>(std::floor(view.originX)));
    const long top = std::max(0L, static_cast<long>(std::floor(view.originY)));
    const long right = std::min(static_cast<long>(width), static_cast<long>(std::ceil(view.originX + view.width)));
    const long bottom = std::min(static_cast<long>(height), static_cast<long>(std::ceil(view.originY + view.height)));
    // Each three vertices form a separate triangle; one or two left over are ignored, so a count
    // of 7 draws two.
    for (size_t first = 0; first + 3 <= w.count; first += 3)
    {
        Vertex p[3];
        bool fetched = true;
        for (int k = 0; k < 3; ++k)
            fetched = fetched && FetchVertex(w, first + static_cast<size_t>(k), view.originX, view.originY, view.width, view.height, p[k]);
        // A triangle with a vertex that could not be fetched gets area 0 and is skipped together
        // with degenerate ones, while the rest of the draw goes on. This also keeps the division
        // by total below from dividing by zero.
        const double area = fetched ? Edge(p[0], p[1], p[2].x, p[2].y) : 0.0;
        if (area == 0.0)
            continue;
        // Multiplying by the sign makes the inside of the triangle positive for either winding, so
        // both facings are drawn.
        const double sign = area > 0 ? 1.0 : -1.0;
        // The bounding box cut to the visible area. x1 and y1 are exclusive, and the cut keeps
        // each write inside the target level.
        const long x0 = std::max(left, static_cast<long>(std::floor(std::min({ p[0].x, p[1].x, p[2].x }))));
        const long x1 = std::min(right, static_cast<long>(std::ceil(std::max({ p[0].x, p[1].x, p[2].x }))));
        const long y0 = std::max(top, static_cast<long>(std::floor(std::min({ p[0].y, p[1].y, p[2].y }))));
        const long y1 = std::min(bottom, static_cast<long>(std::ceil(std::max({ p[0].y, p[1].y, p[2].y }))));
        for (long y = y0; y < y1; ++y)
            for (long x = x0; x < x1; ++x)
            {
                const double cx = x + 0.5, cy = y + 0.5;
                const double b0 = Edge(p[1], p[2], cx, cy) * sign, b1 = Edge(p[2], p[0], cx, cy) * sign, b2 = Edge(p[0], p[1], cx, cy) * sign;
                // A centre exactly on an edge counts as inside, so the two triangles of a quad
                // leave no gap along their diagonal. Such a pixel is written twice and keeps the
                // later value.
                if (b0 < 0 || b1 < 0 || b2 < 0)
                    continue;
                // The three weights add up to this value, so dividing by it makes them fractions
                // of 1. At a corner, that vertex's weight is 1 and the others are 0.
                const double total = area * sign;
                const double u = (b0 * p[0].u + b1 * p[1].u + b2 * p[2].u) / total;
                const double v = (b0 * p[0].v + b1 * p[1].v + b2 * p[2].v) / total;
                double rgba[4];
                Sample(w, u, v, rgba);
                // Sixteen bytes hold the largest texel, four 32-bit floats. Sample gives linear
                // colour, and packing it for the target's format is where a format-converting copy
                // converts.
                unsigned char texel[16];
                if (PackClearColor(target.GetPixelFormat(), ClearColor{ rgba[0], rgba[1], rgba[2], rgba[3] }, texel))
                    std::memcpy(image + static_cast<size_t>(y) * row + static_cast<size_t>(x) * texelSize, texel, texelSize);
            }
    }
}
} // namespace metaldraws_detail

// Decides from the descriptor and the two functions' text whether a pipeline is such a copy. runs
// is set only after the last check, and PerformTextureCopy does nothing without it.
TextureCopyShape ReadTextureCopyShape(const RenderPipelineDescriptor& d)
{
    using namespace metaldraws_detail;
    TextureCopyShape shape;
    if (d.vertexFunction == nullptr || d.fragmentFunction == nullptr || d.vertexDescriptor == nullptr || d.sampleCount != 1)
        return shape;
    const RenderPipelineColorAttachmentDescriptor& color = *d.colorAttachments[0];
    // RunCopy overwrites whole texels, so a pipeline that blends or masks channels would come out
    // differently.
    if (color.blendingEnabled || color.writeMask != ColorWriteMaskAll)
        return shape;
    for (int i = 1; i < kMaxColorAttachments; ++i)
        if (d.colorAttachments[i]->pixelFormat != PixelFormatInvalid)
            return shape;
    const VertexAttributeDescriptor& attribute = *d.vertexDescriptor->attributes[0];
    // FetchVertex reads exactly four floats from a single buffer slot.
    if (attribute.format != VertexFormatFloat4 || attribute.bufferIndex >= static_cast<uint32_t>(kMaxBufferSlots))
        return shape;
    // ReadVertex does not look at attribute numbers; with no other attribute enabled, the one it
    // matches is taken to be attribute 0.
    for (int i = 1; i < kMaxVertexAttributes; ++i)
        if (d.vertexDescriptor->attributes[i]->format != VertexFormatInvalid)
            return shape;
    const VertexBufferLayoutDescriptor& layout = *d.vertexDescriptor->layouts[attribute.bufferIndex];
    // The position must advance with each vertex, and the 16 bytes must fit in one stride: an
    // offset of 16 needs a stride of at least 32.
    if (layout.stepFunction != VertexStepFunctionPerVertex || layout.stride < attribute.offset + 16)
        return shape;
    std::string coordinate;
    // ReadFragment goes first because it supplies the coordinate's name. It may have filled in
    // sampler fields before a later check failed, so a fresh shape is returned instead of the
    // partly written one.
    if (!ReadFragment(d.fragmentFunction->Source(), shape, coordinate) || !ReadVertex(d.vertexFunction->Source(), coordinate))
        return TextureCopyShape();
    shape.vertexBuffer = attribute.bufferIndex;
    shape.stride = layout.stride;
    shape.offset = attribute.offset;
    shape.runs = true;
    return shape;
}

// Recovers the draw's state from the commands already recorded, checks it, then queues RunCopy.
// Any state the copy cannot handle makes it return without drawing.
void RenderCommandEncoder::PerformTextureCopy(PrimitiveType type, size_t start, size_t count, Buffer* indices, IndexType indexType,
                                              size_t indexOffset)
{
    using namespace metaldraws_detail;
    if (m_Ended || m_Pipeline == nullptr || !m_Pipeline->CopyShape().runs || type != PrimitiveTypeTriangle || m_Pass == nullptr)
        return;
    const TextureCopyShape& shape = m_Pipeline->CopyShape();
    const RenderPassColorAttachmentDescriptor& attachment = *m_Pass->colorAttachments[0];
    CopyWork w;
    w.linear = shape.linear;
    w.repeat = shape.repeat;
    w.target = attachment.texture;
    w.level = attachment.level;
    w.slice = attachment.slice;
    w.stride = shape.stride;
    w.attributeOffset = shape.offset;
    w.indices = indices;
    w.indexType = indexType;
    w.indexOffset = indexOffset;
    w.start = start;
    w.count = count;
    // The bindings in force: the newest command that sets each.
    bool haveSource = false, haveBuffer = false, haveOffset = false, haveSampler = shape.samplerSlot < 0;
    const SamplerState* sampler = nullptr;
    // Walking from newest to oldest, the first match for each binding is the one in force. The
    // walk ends early once all are found; without a viewport command it goes back to the first
    // command.
    for (auto it = m_Commands.rbegin(); it != m_Commands.rend() && !(haveSource && haveBuffer && haveSampler && w.hasViewport); ++it)
    {
        const EncodedCommand& c = *it;
        if (!haveSource && c.selector == "setFragmentTexture:atIndex:" && c.ints[0] == 0)
        {
            w.source = static_cast<Texture*>(c.objects[0]);
            haveSource = true;
        }
        else if (!haveSampler && c.selector == "setFragmentSamplerState:atIndex:" && c.ints[0] == shape.samplerSlot)
        {
            sampler = static_cast<const SamplerState*>(c.objects[0]);
            haveSampler = true;
        }
        else if (!haveBuffer && c.selector == "setVertexBuffer:offset:atIndex:" && c.ints[1] == shape.vertexBuffer)
        {
            w.vertices = static_cast<Buffer*>(c.objects[0]);
            // An offset set after the buffer was bound is met first and must win. After
            // setVertexBuffer with offset 0 and then setVertexBufferOffset with 256, the walk
            // keeps 256 and takes only the buffer from the older command.
            if (!haveOffset)
                w.vertexOffset = static_cast<size_t>(c.ints[0]);
            haveBuffer = haveOffset = true;
        }
        else if (!haveOffset && c.selector == "setVertexBufferOffset:atIndex:" && c.ints[1] == shape.vertexBuffer)
        {
            w.vertexOffset = static_cast<size_t>(c.ints[0]);
            haveOffset = true;
        }
        else if (!haveBuffer && c.selector == "setVertexBytes:length:atIndex:" && c.ints[1] == shape.vertexBuffer)
            return; // the device keeps no copy of inline bytes
        else if (!w.hasViewport && c.selector == "setViewport:")
        {
            w.viewport = Viewport{ c.floats[0], c.floats[1], c.floats[2], c.floats[3], c.floats[4], c.floats[5] };
            w.hasViewport = true;
        }
    }
    if (shape.samplerSlot >= 0)
    {
        if (sampler == nullptr)
            return;
        // CopyWork has one filter and one address mode for both axes; they are taken from
        // magFilter and sAddressMode.
        w.linear = sampler->values.magFilter == SamplerMinMagFilterLinear;
        w.repeat = sampler->values.sAddressMode == SamplerAddressModeRepeat;
    }
    Texture* source = w.source;
    Texture* target = w.target;
    double probe[4];
    // Unpacking a zero texel and packing a default colour are dry runs that only ask whether the
    // two formats are supported. Their results are thrown away.
    const unsigned char zero[16] = {};
    unsigned char texel[16];
    if (source == nullptr || target == nullptr || w.vertices == nullptr || source->GetTextureType() != TextureType2D || source->SampleCount() != 1 ||
        (target->GetTextureType() != TextureType2D && target->GetTextureType() != TextureType2DArray) || target->SampleCount() != 1 ||
        !UnpackColor(source->GetPixelFormat(), zero, probe) || !PackClearColor(target->GetPixelFormat(), ClearColor{}, texel))
        return;
    // The work may run after the caller has let go of these objects, so each gets a reference that
    // the lambda releases. All early returns lie above this point, so none leaves a reference
    // behind.
    Retained(source);
    Retained(target);
    Retained(w.vertices);
    Retained(w.indices);
    // w is captured by value because the local is gone once this method returns. The releases must
    // follow RunCopy, which still reads and writes through these pointers; the index buffer is
    // null for a draw without indices.
    Perform([w] {
        RunCopy(w);
        w.source->Release();
        w.target->Release();
        w.vertices->Release();
        SafeRelease(w.indices);
    });
}
} // namespace mtl
