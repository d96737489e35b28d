// Reference counting, autorelease pools, descriptors, the class table and pixel formats.
#include "Platform/Metal/Metal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mtl
{
namespace metalobjects_detail
{
// The objects autoreleased on this thread; pools drain down to their mark. What is left when
// the thread ends (no pool was open) is released then.
struct AutoreleaseList
{
    // Autorelease appends and a drain takes from the back, so the order of entries is the nesting
    // order of the pools. An object may stand here more than once, and every entry is worth one
    // Release.
    std::vector<Object*> objects;
    // The vector outlives this body, so destructors that run during the drain can still push to
    // it.
    ~AutoreleaseList() { DrainAutoreleased(0); }
};
thread_local AutoreleaseList t_Autoreleased;
// Mirrors objects.size() after a push or pop. It is constant-initialised and has no destructor, so
// reading it does not construct t_Autoreleased on a thread that has autoreleased nothing.
constinit thread_local size_t t_AutoreleasedCount = 0;

// Releases from the newest entry down until mark entries are left. With four entries and a mark of
// 2, the entries at index 3 and then 2 go. A mark at or above the size releases nothing.
void DrainAutoreleased(size_t mark)
{
    auto& objects = t_Autoreleased.objects;
    while (objects.size() > mark)
    {
        // The entry is popped and the count updated before Release, because a destructor may push
        // new entries. Popping afterwards would remove the new entry and leave the released one in
        // the list.
        Object* last = objects.back();
        objects.pop_back();
        t_AutoreleasedCount = objects.size();
        last->Release(); // may autorelease more: the loop takes those too
    }
}

std::atomic<int> s_Enabled{ -1 }; // -1: not decided, read the environment
} // namespace metalobjects_detail

Object::Object() = default;
Object::~Object() = default;

// Relaxed order is enough because the caller must already hold a reference, so the count cannot
// reach 0 meanwhile. Returning this lets the call be chained.
Object* Object::Retain()
{
    m_Count.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void Object::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this call gave up the last
    // reference. acq_rel makes what other threads wrote before their own Release visible to the
    // thread that runs the destructor.
    if (m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Leaves the count as it is and hands one of the caller's references to the current thread's list.
// The matching Release comes when a drain on this same thread reaches the entry.
Object* Object::Autorelease()
{
    metalobjects_detail::t_Autoreleased.objects.push_back(this);
    metalobjects_detail::t_AutoreleasedCount = metalobjects_detail::t_Autoreleased.objects.size();
    return this;
}

// A snapshot that other threads may change at once. References waiting in an autorelease list are
// still counted.
int Object::RetainCount() const
{
    return m_Count.load(std::memory_order_relaxed);
}

// Once this has stored 0 or 1, IsMetalEnabled no longer looks at the environment.
void SetMetalEnabled(bool enabled)
{
    metalobjects_detail::s_Enabled.store(enabled ? 1 : 0);
}

bool IsMetalEnabled()
{
    int enabled = metalobjects_detail::s_Enabled.load();
    // The first query without an earlier SetMetalEnabled decides from the environment and stores
    // the answer, so later changes to the variable have no effect. Just the exact text "1"
    // enables; an unset variable, an empty one or "true" gives 0.
    if (enabled < 0)
    {
        const char* value = std::getenv("ORVEX_ENABLE_METAL");
        enabled = value != nullptr && std::strcmp(value, "1") == 0 ? 1 : 0;
        metalobjects_detail::s_Enabled.store(enabled);
    }
    return enabled == 1;
}

// ---- descriptors ------------------------------------------------------------------------------
namespace metalobjects_detail
{
// Puts value in an owning slot, taking a reference to the new object and giving up the one to the
// old. A null value empties the slot.
template<class T> void Assign(T*& slot, T* value)
{
    // Retaining comes first for the case where value is already in the slot: a count of 1 goes to
    // 2 and back to 1. Releasing first would destroy the object that is about to be stored.
    if (value)
        value->Retain();
    SafeRelease(slot);
    slot = value;
}
} // namespace metalobjects_detail

// Fills every slot at once, so callers can write through attributes[i] and layouts[i] without
// creating anything. The descriptor owns the reference each new object starts with.
VertexDescriptor::VertexDescriptor()
{
    for (auto& a : attributes)
        a = new VertexAttributeDescriptor();
    for (auto& l : layouts)
        l = new VertexBufferLayoutDescriptor();
}

VertexDescriptor::~VertexDescriptor()
{
    // There is no null check here, so a slot must keep pointing to an object for the descriptor's
    // whole life.
    for (auto* a : attributes)
        a->Release();
    for (auto* l : layouts)
        l->Release();
}

RenderPipelineDescriptor::RenderPipelineDescriptor()
{
    for (auto& c : colorAttachments)
        c = new RenderPipelineColorAttachmentDescriptor();
}

RenderPipelineDescriptor::~RenderPipelineDescriptor()
{
    for (auto* c : colorAttachments)
        c->Release();
    // Unlike the attachments, these three are created by the caller and may still be unset when
    // the descriptor goes.
    SafeRelease(vertexFunction);
    SafeRelease(fragmentFunction);
    SafeRelease(vertexDescriptor);
}

// The setters go through Assign and take their own reference, so the caller may release the object
// right after the call.
void RenderPipelineDescriptor::SetVertexFunction(Function* f) { metalobjects_detail::Assign(vertexFunction, f); }
void RenderPipelineDescriptor::SetFragmentFunction(Function* f) { metalobjects_detail::Assign(fragmentFunction, f); }
void RenderPipelineDescriptor::SetVertexDescriptor(VertexDescriptor* d) { metalobjects_detail::Assign(vertexDescriptor, d); }

// Copies the values into the attachment the descriptor already owns and keeps no link to a. An
// index below 0 or from kMaxColorAttachments up is ignored without a report.
void RenderPipelineDescriptor::SetColorAttachment(int index, const RenderPipelineColorAttachmentDescriptor& a)
{
    if (index < 0 || index >= kMaxColorAttachments)
        return;
    // Copying by field leaves the target's reference count and address alone, so pointers taken
    // from colorAttachments earlier stay good. A field added to the attachment type needs a line
    // here as well.
    RenderPipelineColorAttachmentDescriptor* target = colorAttachments[index];
    target->pixelFormat = a.pixelFormat;
    target->blendingEnabled = a.blendingEnabled;
    target->sourceRGBBlendFactor = a.sourceRGBBlendFactor;
    target->destinationRGBBlendFactor = a.destinationRGBBlendFactor;
    target->rgbBlendOperation = a.rgbBlendOperation;
    target->sourceAlphaBlendFactor = a.sourceAlphaBlendFactor;
    target->destinationAlphaBlendFactor = a.destinationAlphaBlendFactor;
    target->alphaBlendOperation = a.alphaBlendOperation;
    target->writeMask = a.writeMask;
}

// If this was the descriptor's last reference, its destructor goes on to release the functions,
// the vertex descriptor and the attachments.
RenderPipelineState::~RenderPipelineState() { SafeRelease(m_Descriptor); }

ComputePipelineDescriptor::~ComputePipelineDescriptor() { SafeRelease(computeFunction); }
void ComputePipelineDescriptor::SetComputeFunction(Function* f) { metalobjects_detail::Assign(computeFunction, f); }
ComputePipelineState::~ComputePipelineState() { SafeRelease(m_Function); }

DepthStencilDescriptor::~DepthStencilDescriptor()
{
    // Both faces may share one StencilDescriptor: each setter took its own reference, so the two
    // releases balance.
    SafeRelease(frontFaceStencil);
    SafeRelease(backFaceStencil);
}
void DepthStencilDescriptor::SetFrontFaceStencil(StencilDescriptor* s) { metalobjects_detail::Assign(frontFaceStencil, s); }
void DepthStencilDescriptor::SetBackFaceStencil(StencilDescriptor* s) { metalobjects_detail::Assign(backFaceStencil, s); }

RenderPassAttachmentDescriptor::~RenderPassAttachmentDescriptor()
{
    SafeRelease(texture);
    SafeRelease(resolveTexture);
}
void RenderPassAttachmentDescriptor::SetTexture(Texture* t) { metalobjects_detail::Assign(texture, t); }
void RenderPassAttachmentDescriptor::SetResolveTexture(Texture* t) { metalobjects_detail::Assign(resolveTexture, t); }

// Depth and stencil attachments exist from the start, like the colour ones, even for a pass that
// uses neither; the destructor relies on this and releases them unchecked.
RenderPassDescriptor::RenderPassDescriptor()
    : depthAttachment(new RenderPassDepthAttachmentDescriptor()), stencilAttachment(new RenderPassStencilAttachmentDescriptor())
{
    for (auto& c : colorAttachments)
        c = new RenderPassColorAttachmentDescriptor();
}

RenderPassDescriptor::~RenderPassDescriptor()
{
    for (auto* c : colorAttachments)
        c->Release();
    depthAttachment->Release();
    stencilAttachment->Release();
}

void RenderPassDescriptor::SetColorAttachment(int index, const RenderPassColorAttachmentDescriptor& a)
{
    if (index < 0 || index >= kMaxColorAttachments)
        return;
    RenderPassColorAttachmentDescriptor* target = colorAttachments[index];
    // The two textures go through the setters because the attachment's destructor releases them.
    // Copying the bare pointers would give back references that were never taken.
    target->SetTexture(a.texture);
    target->SetResolveTexture(a.resolveTexture);
    target->level = a.level;
    target->slice = a.slice;
    target->depthPlane = a.depthPlane;
    target->resolveLevel = a.resolveLevel;
    target->resolveSlice = a.resolveSlice;
    target->resolveDepthPlane = a.resolveDepthPlane;
    target->loadAction = a.loadAction;
    target->storeAction = a.storeAction;
    target->clearColor = a.clearColor;
}

// ---- the class table ----------------------------------------------------------------------------
namespace metalobjects_detail
{
// Gives each type a creator with the same signature, so that its address fits in the table below.
// The caller owns the one reference the new object starts with.
template<class T> Object* Make() { return new T(); }
// Property lists end with nullptr. A class without listed properties points to this list, which
// holds the end mark alone, so HasProperty needs no special case for it.
const char* const kNoProperties[] = { nullptr };
const char* const kTextureDescriptorProperties[] = { "textureType", "pixelFormat", "width", "height", "depth", "mipmapLevelCount",
                                                     "sampleCount", "arrayLength", "usage", nullptr };
} // namespace metalobjects_detail

bool ClassObject::HasProperty(const char* property) const
{
    // Exact, case-sensitive comparison up to the end mark. property must not be null, since it
    // goes straight to strcmp.
    for (const char* const* p = m_Properties; *p != nullptr; ++p)
        if (std::strcmp(*p, property) == 0)
            return true;
    return false;
}

// Finds a class by its exact name and returns null for a null or unknown name. The result points
// into a static table, so it needs no release and the same name gives the same pointer each time.
const ClassObject* ClassNamed(const char* name)
{
    using namespace metalobjects_detail;
    static ClassObject s_Classes[16];
    // A function-local static is initialised once, and threads that arrive meanwhile wait for it.
    // That way the table is complete before the search below reads it.
    static const bool s_Filled = [] {
        struct Row { const char* name; Object* (*create)(); const char* const* properties; };
        // The size 16 stands in the table, in this array and in the loop, and the three must
        // change together. With a row too few, a null name would reach the strcmp in the search.
        const Row rows[16] = {
            { "MTLDepthStencilDescriptor", &Make<DepthStencilDescriptor>, kNoProperties },
            { "MTLStencilDescriptor", &Make<StencilDescriptor>, kNoProperties },
            { "MTLRenderPipelineDescriptor", &Make<RenderPipelineDescriptor>, kNoProperties },
            { "MTLComputePipelineDescriptor", &Make<ComputePipelineDescriptor>, kNoProperties },
            { "MTLRenderPipelineColorAttachmentDescriptor", &Make<RenderPipelineColorAttachmentDescriptor>, kNoProperties },
            { "MTLRenderPassDescriptor", &Make<RenderPassDescriptor>, kNoProperties },
            { "MTLRenderPassAttachmentDescriptor", &Make<RenderPassAttachmentDescriptor>, kNoProperties },
            { "MTLRenderPassColorAttachmentDescriptor", &Make<RenderPassColorAttachmentDescriptor>, kNoProperties },
            { "MTLRenderPassDepthAttachmentDescriptor", &Make<RenderPassDepthAttachmentDescriptor>, kNoProperties },
            { "MTLRenderPassStencilAttachmentDescriptor", &Make<RenderPassStencilAttachmentDescriptor>, kNoProperties },
            { "MTLSamplerDescriptor", &Make<SamplerDescriptor>, kNoProperties },
            { "MTLVertexDescriptor", &Make<VertexDescriptor>, kNoProperties },
            { "MTLVertexAttributeDescriptor", &Make<VertexAttributeDescriptor>, kNoProperties },
            { "MTLVertexBufferLayoutDescriptor", &Make<VertexBufferLayoutDescriptor>, kNoProperties },
            { "MTLTextureDescriptor", &Make<TextureDescriptor>, kTextureDescriptorProperties },
            { "MTLCompileOptions", &Make<CompileOptions>, kNoProperties },
        };
        for (int i = 0; i < 16; ++i)
        {
            s_Classes[i].m_Name = rows[i].name;
            s_Classes[i].m_Create = rows[i].create;
            s_Classes[i].m_Properties = rows[i].properties;
        }
        return true;
    }();
    (void)s_Filled;
    if (name == nullptr)
        return nullptr;
    for (const ClassObject& c : s_Classes)
        if (std::strcmp(c.Name(), name) == 0)
            return &c;
    return nullptr;
}

// ---- pixel formats ------------------------------------------------------------------------------
PixelFormatInfo GetPixelFormatInfo(PixelFormat format)
{
    // For formats stored texel by texel the block is 1 by 1, so the bytes per block are the bytes
    // per texel.
    auto plain = [](uint32_t bytes) { return PixelFormatInfo{ bytes, 1, 1, true }; };
    switch (format)
    {
        case PixelFormatA8Unorm: case PixelFormatR8Unorm: case PixelFormatR8Unorm_sRGB: case PixelFormatStencil8:
            return plain(1);
        case PixelFormatR16Float: case PixelFormatRG8Unorm: case PixelFormatRG8Unorm_sRGB: case PixelFormatB5G6R5Unorm:
        case PixelFormatA1BGR5Unorm: case PixelFormatABGR4Unorm:
            return plain(2);
        case PixelFormatR32Sint: case PixelFormatR32Float: case PixelFormatRG16Unorm: case PixelFormatRG16Float:
        case PixelFormatRGBA8Unorm: case PixelFormatRGBA8Unorm_sRGB: case PixelFormatBGRA8Unorm: case PixelFormatBGRA8Unorm_sRGB:
        case PixelFormatRGB10A2Unorm: case PixelFormatRG11B10Float: case PixelFormatDepth32Float:
            return plain(4);
        case PixelFormatRG32Sint: case PixelFormatRG32Float: case PixelFormatRGBA16Unorm: case PixelFormatRGBA16Uint:
        case PixelFormatRGBA16Float:
            return plain(8);
        case PixelFormatRGBA32Sint: case PixelFormatRGBA32Float:
            return plain(16);
        case PixelFormatR16Unorm:
            return plain(2);
        case PixelFormatRGB9E5Float:
            return plain(4);
        case PixelFormatGBGR422:
            // Two neighbouring texels share 4 bytes, so the block is 2 wide and 1 high.
            return PixelFormatInfo{ 4, 2, 1, true };
        case PixelFormatPVRTC_RGB_2BPP: case PixelFormatPVRTC_RGB_2BPP_sRGB: case PixelFormatPVRTC_RGBA_2BPP:
        case PixelFormatPVRTC_RGBA_2BPP_sRGB:
            // 8 bytes cover 8 by 4 texels: 64 bits over 32 texels is 2 bits per texel. The next
            // group spends the same 8 bytes on 4 by 4 texels, which is 4 bits.
            return PixelFormatInfo{ 8, 8, 4, true };
        case PixelFormatPVRTC_RGB_4BPP: case PixelFormatPVRTC_RGB_4BPP_sRGB: case PixelFormatPVRTC_RGBA_4BPP:
        case PixelFormatPVRTC_RGBA_4BPP_sRGB: case PixelFormatETC2_RGB8: case PixelFormatETC2_RGB8_sRGB: case PixelFormatETC2_RGB8A1:
        case PixelFormatETC2_RGB8A1_sRGB: case PixelFormatEAC_R11Unorm: case PixelFormatEAC_R11Snorm:
            return PixelFormatInfo{ 8, 4, 4, true };
        case PixelFormatEAC_RG11Unorm: case PixelFormatEAC_RG11Snorm: case PixelFormatEAC_RGBA8: case PixelFormatEAC_RGBA8_sRGB:
        case PixelFormatASTC_4x4_LDR: case PixelFormatASTC_4x4_sRGB:
            // The ASTC cases all use 16 bytes per block and differ in the area covered: 4 by 4
            // gives 8 bits per texel, 8 by 8 gives 2.
            return PixelFormatInfo{ 16, 4, 4, true };
        case PixelFormatASTC_5x5_LDR: case PixelFormatASTC_5x5_sRGB:
            return PixelFormatInfo{ 16, 5, 5, true };
        case PixelFormatASTC_6x6_LDR: case PixelFormatASTC_6x6_sRGB:
            return PixelFormatInfo{ 16, 6, 6, true };
        case PixelFormatASTC_8x8_LDR: case PixelFormatASTC_8x8_sRGB:
            return PixelFormatInfo{ 16, 8, 8, true };
        case PixelFormatASTC_10x10_LDR: case PixelFormatASTC_10x10_sRGB:
            return PixelFormatInfo{ 16, 10, 10, true };
        case PixelFormatASTC_12x12_LDR: case PixelFormatASTC_12x12_sRGB:
            return PixelFormatInfo{ 16, 12, 12, true };
        default:
            return PixelFormatInfo{};
    }
}

// A range test on the enumerators, which holds as long as no other format gets a value between
// these two.
bool IsPVRTCFormat(PixelFormat format) { return format >= PixelFormatPVRTC_RGB_2BPP && format <= PixelFormatPVRTC_RGBA_4BPP_sRGB; }

// Size of one row of blocks, with a partly covered block counted whole. Ten texels of ASTC 4x4
// need (10 + 3) / 4 = 3 blocks, or 48 bytes; five texels of RGBA8 need 20 bytes.
size_t BytesPerRow(PixelFormat format, uint32_t width)
{
    const PixelFormatInfo info = GetPixelFormatInfo(format);
    return static_cast<size_t>((width + info.blockWidth - 1) / info.blockWidth) * info.bytesPerBlock;
}

namespace metalobjects_detail
{
double Saturate(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }
// Scales to the largest value of the given width and rounds halves up: 0.5 in 8 bits is 127.5 and
// becomes 128. bits must stay below 32 for the shift.
uint32_t Unorm(double v, int bits) { return static_cast<uint32_t>(std::lround(Saturate(v) * ((1u << bits) - 1))); }
// The sRGB transfer curve, straight near black and a power curve above. 0.5 becomes about 0.735,
// which Unorm turns into 188 in 8 bits.
double LinearToSrgb(double v)
{
    v = Saturate(v);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// Converts by moving the exponent from bias 127 to bias 15 and cutting the mantissa from 23 to 10
// bits. 1.0 has exponent field 127, which becomes 15, giving 0x3C00; -2.0 gives 0xC000.
uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFFu;
    // Infinity keeps an empty mantissa and NaN gets one bit set, losing its payload. This must
    // precede the overflow test, which would turn NaN into infinity.
    if (((bits >> 23) & 0xFF) == 0xFF)
        return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00u);
    if (exponent <= 0)
    {
        // The smallest half is 2^-24, so anything below 2^-25 rounds to zero and keeps its sign.
        // At exactly 2^-25 the exponent is -10, the shift 24, and the rounding below yields 1.
        if (exponent < -10)
            return static_cast<uint16_t>(sign);
        // Subnormal halves have no implied leading one, so it is written out before shifting. For
        // 2^-15 the exponent is 0 and the shift 14, and 0x800000 becomes 0x200.
        mantissa |= 0x800000u;
        const uint32_t shift = static_cast<uint32_t>(14 - exponent);
        uint32_t half = mantissa >> shift;
        // The highest bit shifted out decides the rounding. A carry from 0x3FF to 0x400 is the
        // smallest normal half, so it needs no extra handling.
        if ((mantissa >> (shift - 1)) & 1u)
            ++half;
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13);
    if (mantissa & 0x1000u)
        ++half; // round half up; carries into the exponent correctly
    return static_cast<uint16_t>(sign | half);
}

// index counts values of T, not bytes. memcpy allows a texel address that is not aligned for T,
// and the bytes land in the machine's own order.
template<class T> void Store(unsigned char* texel, int index, T value) { std::memcpy(texel + index * sizeof(T), &value, sizeof(T)); }
} // namespace metalobjects_detail

// Writes one texel of color as it lies in memory for format. The caller supplies room for a whole
// texel, up to 16 bytes. Formats without a case, such as depth and compressed ones, return false
// and leave texel untouched.
bool PackClearColor(PixelFormat format, const ClearColor& color, unsigned char* texel)
{
    using namespace metalobjects_detail;
    const double rgba[4] = { color.red, color.green, color.blue, color.alpha };
    const bool srgb = format == PixelFormatR8Unorm_sRGB || format == PixelFormatRG8Unorm_sRGB || format == PixelFormatRGBA8Unorm_sRGB ||
                      format == PixelFormatBGRA8Unorm_sRGB;
    // Alpha stays linear in sRGB formats, hence the test for i < 3.
    auto channel8 = [&](int i) { return static_cast<unsigned char>(Unorm(srgb && i < 3 ? LinearToSrgb(rgba[i]) : rgba[i], 8)); };
    switch (format)
    {
        case PixelFormatA8Unorm: texel[0] = channel8(3); return true;
        case PixelFormatR8Unorm: case PixelFormatR8Unorm_sRGB: texel[0] = channel8(0); return true;
        case PixelFormatRG8Unorm: case PixelFormatRG8Unorm_sRGB: texel[0] = channel8(0); texel[1] = channel8(1); return true;
        case PixelFormatRGBA8Unorm: case PixelFormatRGBA8Unorm_sRGB:
            for (int i = 0; i < 4; ++i)
                texel[i] = channel8(i);
            return true;
        case PixelFormatBGRA8Unorm: case PixelFormatBGRA8Unorm_sRGB:
            texel[0] = channel8(2); texel[1] = channel8(1); texel[2] = channel8(0); texel[3] = channel8(3);
            return true;
        case PixelFormatB5G6R5Unorm:
            // Red sits in the top bits, so pure red is 31 << 11 = 0xF800. The next two formats run
            // the other way, with alpha on top and red in the lowest bits.
            Store<uint16_t>(texel, 0, static_cast<uint16_t>((Unorm(rgba[0], 5) << 11) | (Unorm(rgba[1], 6) << 5) | Unorm(rgba[2], 5)));
            return true;
        case PixelFormatA1BGR5Unorm:
            Store<uint16_t>(texel, 0, static_cast<uint16_t>((Unorm(rgba[3], 1) << 15) | (Unorm(rgba[2], 5) << 10) | (Unorm(rgba[1], 5) << 5) | Unorm(rgba[0], 5)));
            return true;
        case PixelFormatABGR4Unorm:
            Store<uint16_t>(texel, 0, static_cast<uint16_t>((Unorm(rgba[3], 4) << 12) | (Unorm(rgba[2], 4) << 8) | (Unorm(rgba[1], 4) << 4) | Unorm(rgba[0], 4)));
            return true;
        case PixelFormatRGB10A2Unorm:
            Store<uint32_t>(texel, 0, Unorm(rgba[0], 10) | (Unorm(rgba[1], 10) << 10) | (Unorm(rgba[2], 10) << 20) | (Unorm(rgba[3], 2) << 30));
            return true;
        case PixelFormatRG11B10Float:
        {
            // The 11 and 10 bit floats share the half's 5-bit exponent but have no sign, so
            // negatives become 0. Dropping 4 or 5 low mantissa bits leaves 11 or 10 bits: 1.0 is
            // 0x3C00, then 0x3C0 or 0x1E0.
            auto small = [](double v, int shift) { return static_cast<uint32_t>(FloatToHalf(static_cast<float>(v < 0 ? 0 : v)) >> shift); };
            Store<uint32_t>(texel, 0, small(rgba[0], 4) | (small(rgba[1], 4) << 11) | (small(rgba[2], 5) << 22));
            return true;
        }
        case PixelFormatR16Float: case PixelFormatRG16Float: case PixelFormatRGBA16Float:
        {
            const int n = format == PixelFormatR16Float ? 1 : (format == PixelFormatRG16Float ? 2 : 4);
            for (int i = 0; i < n; ++i)
                Store<uint16_t>(texel, i, FloatToHalf(static_cast<float>(rgba[i])));
            return true;
        }
        case PixelFormatRG16Unorm: case PixelFormatRGBA16Unorm:
        {
            const int n = format == PixelFormatRG16Unorm ? 2 : 4;
            for (int i = 0; i < n; ++i)
                Store<uint16_t>(texel, i, static_cast<uint16_t>(Unorm(rgba[i], 16)));
            return true;
        }
        case PixelFormatRGBA16Uint:
            for (int i = 0; i < 4; ++i)
                Store<uint16_t>(texel, i, static_cast<uint16_t>(rgba[i] < 0 ? 0 : (rgba[i] > 65535 ? 65535 : rgba[i])));
            return true;
        case PixelFormatR32Float: case PixelFormatRG32Float: case PixelFormatRGBA32Float:
        {
            const int n = format == PixelFormatR32Float ? 1 : (format == PixelFormatRG32Float ? 2 : 4);
            for (int i = 0; i < n; ++i)
                Store<float>(texel, i, static_cast<float>(rgba[i]));
            return true;
        }
        case PixelFormatR32Sint: case PixelFormatRG32Sint: case PixelFormatRGBA32Sint:
        {
            const int n = format == PixelFormatR32Sint ? 1 : (format == PixelFormatRG32Sint ? 2 : 4);
            for (int i = 0; i < n; ++i)
                Store<int32_t>(texel, i, static_cast<int32_t>(rgba[i]));
            return true;
        }
        default:
            return false;
    }
}
} // namespace mtl
