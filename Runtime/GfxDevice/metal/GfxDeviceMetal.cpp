/*
 * Creates the Metal device and carries out its state, texture and buffer calls. Creation checks
 * the descriptor classes, takes a device from the shell's hooks or the system, fills in the
 * capabilities and only then constructs the object. State setters send nothing to an encoder: they
 * store an interned pointer or a value and raise a dirty flag. Viewport and scissor go out at once
 * while a pass is open and otherwise wait. Textures are found by ID through shared records;
 * buffers write into regions of scratch chunks and move to a new region when the GPU may still
 * read the old one.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/MetalDynamicVBO.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/GfxDevice/metal/MetalTexturePool.h"
#include "Runtime/SceneManager/InterfaceRegistry.h"
#include "Runtime/Settings/NativePluginEvents.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace gfxdevicemetal_detail
{
MetalCaps& Caps()
{
    static MetalCaps caps;
    return caps;
}

// Returns a reference to the pointer, so the device's constructor and destructor can assign
// through it. Null while no device exists.
GfxDeviceMetal*& Executing()
{
    static GfxDeviceMetal* device = nullptr;
    return device;
}

void CountBufferUpload(int32_t& uploads, int32_t& bytes, size_t size)
{
    ++uploads;
    bytes += static_cast<int32_t>(size);
}

// The object's raw bytes are the key, padding included. Two equal values match only if their
// padding is equal too, which is why GetDepthStencilState zeroes its key before filling it.
template<class T> std::string KeyOf(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Returns one state per distinct description. The map holds each state by unique_ptr, so its
// address stays the same as the map grows, and setters can compare states by pointer instead of by
// content. The map keeps ownership; callers do not free the result.
template<class State, class Desc>
const State* Intern(std::map<std::string, std::unique_ptr<State>>& map, const Desc& desc)
{
    const std::string key = KeyOf(desc);
    auto it = map.find(key);
    if (it == map.end())
    {
        auto state = std::make_unique<State>();
        state->desc = desc;
        it = map.emplace(key, std::move(state)).first;
    }
    return it->second.get();
}

bool ContainsNoCase(const std::string& text, const char* word)
{
    std::string lower(text);
    // tolower is undefined for negative values other than EOF, and plain char may be signed, hence
    // the cast to unsigned char.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

// Engine load codes: 0 load, 1 clear, 2 don't care.
enum { kEngineLoad = 0, kEngineClear = 1, kEngineDontCare = 2 };

// The texture format codes the readback reports (texture classes' numbering).
} // namespace gfxdevicemetal_detail

int MetalReadbackImageFormat(mtl::PixelFormat format)
{
    switch (format)
    {
    case mtl::PixelFormatRGBA8Unorm:
    case mtl::PixelFormatRGBA8Unorm_sRGB: return 4;
    case mtl::PixelFormatRGBA16Float: return 17;
    case mtl::PixelFormatRGBA32Float: return 20;
    default: return 14;
    }
}

namespace gfxdevicemetal_detail
{
} // namespace gfxdevicemetal_detail

// Several codes share a pixel format, and the pixels must then be converted to match: 3, 4, 5 and
// 8 all become RGBA8, for which MetalUploadDataFormat names code 4. The sRGB flag affects only the
// formats that go through pick. A code without a case gives PixelFormatInvalid.
mtl::PixelFormat MetalTextureFormat(TextureFormat format, bool sRGB)
{
    auto pick = [sRGB](mtl::PixelFormat linear, mtl::PixelFormat srgb) { return sRGB ? srgb : linear; };
    switch (format)
    {
    case 1: return mtl::PixelFormatA8Unorm;
    case 2:
    case 13: return mtl::PixelFormatABGR4Unorm;
    case 3:
    case 4:
    case 5:
    case 8: return pick(mtl::PixelFormatRGBA8Unorm, mtl::PixelFormatRGBA8Unorm_sRGB);
    case 6:
    case 20: return mtl::PixelFormatRGBA32Float;
    case 7: return mtl::PixelFormatB5G6R5Unorm;
    case 9: return mtl::PixelFormatR16Unorm;
    case 14: return pick(mtl::PixelFormatBGRA8Unorm, mtl::PixelFormatBGRA8Unorm_sRGB);
    case 15: return mtl::PixelFormatR16Float;
    case 16: return mtl::PixelFormatRG16Float;
    case 17: return mtl::PixelFormatRGBA16Float;
    case 18: return mtl::PixelFormatR32Float;
    case 19: return mtl::PixelFormatRG32Float;
    case 21: return mtl::PixelFormatGBGR422;
    case 22: return mtl::PixelFormatRGB9E5Float;
    case 30: return pick(mtl::PixelFormatPVRTC_RGB_2BPP, mtl::PixelFormatPVRTC_RGB_2BPP_sRGB);
    case 31: return pick(mtl::PixelFormatPVRTC_RGBA_2BPP, mtl::PixelFormatPVRTC_RGBA_2BPP_sRGB);
    case 32: return pick(mtl::PixelFormatPVRTC_RGB_4BPP, mtl::PixelFormatPVRTC_RGB_4BPP_sRGB);
    case 33: return pick(mtl::PixelFormatPVRTC_RGBA_4BPP, mtl::PixelFormatPVRTC_RGBA_4BPP_sRGB);
    case 41: return mtl::PixelFormatEAC_R11Unorm;
    case 42: return mtl::PixelFormatEAC_R11Snorm;
    case 43: return mtl::PixelFormatEAC_RG11Unorm;
    case 44: return mtl::PixelFormatEAC_RG11Snorm;
    case 45: return pick(mtl::PixelFormatETC2_RGB8, mtl::PixelFormatETC2_RGB8_sRGB);
    case 46: return pick(mtl::PixelFormatETC2_RGB8A1, mtl::PixelFormatETC2_RGB8A1_sRGB);
    case 47: return pick(mtl::PixelFormatEAC_RGBA8, mtl::PixelFormatEAC_RGBA8_sRGB);
    // Two runs of codes, 48 to 53 and 54 to 59, list the same six block sizes, so codes six apart
    // share a format.
    case 48:
    case 54: return pick(mtl::PixelFormatASTC_4x4_LDR, mtl::PixelFormatASTC_4x4_sRGB);
    case 49:
    case 55: return pick(mtl::PixelFormatASTC_5x5_LDR, mtl::PixelFormatASTC_5x5_sRGB);
    case 50:
    case 56: return pick(mtl::PixelFormatASTC_6x6_LDR, mtl::PixelFormatASTC_6x6_sRGB);
    case 51:
    case 57: return pick(mtl::PixelFormatASTC_8x8_LDR, mtl::PixelFormatASTC_8x8_sRGB);
    case 52:
    case 58: return pick(mtl::PixelFormatASTC_10x10_LDR, mtl::PixelFormatASTC_10x10_sRGB);
    case 53:
    case 59: return pick(mtl::PixelFormatASTC_12x12_LDR, mtl::PixelFormatASTC_12x12_sRGB);
    case 62: return pick(mtl::PixelFormatRG8Unorm, mtl::PixelFormatRG8Unorm_sRGB);
    case 63: return pick(mtl::PixelFormatR8Unorm, mtl::PixelFormatR8Unorm_sRGB);
    default: return mtl::PixelFormatInvalid;
    }
}

// Names the layout the pixels must have before upload where Metal's format differs from the
// engine's: code 2 goes in as 13, and 3, 5 and 8 as 4. It has to agree with the shared cases of
// MetalTextureFormat.
TextureFormat MetalUploadDataFormat(TextureFormat format)
{
    switch (format)
    {
    case 2: return 13;
    case 3:
    case 5:
    case 8: return 4;
    default: return format;
    }
}

bool IsMetalTextureFormatSupported(TextureFormat format, bool astc)
{
    if (format >= 48 && format <= 59)
        return astc;
    return (format >= 1 && format <= 9) || (format >= 13 && format <= 22) || (format >= 30 && format <= 33) || (format >= 41 && format <= 47) ||
           (format >= 62 && format <= 70) || format == 72 || (format >= 74 && format <= 83) || (format >= 86 && format <= 89);
}

namespace gfxdevicemetal_detail
{
mtl::PrimitiveType PrimitiveFor(PrimitiveTopology topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip: return mtl::PrimitiveTypeTriangleStrip;
    case kPrimitiveLines: return mtl::PrimitiveTypeLine;
    case kPrimitiveLineStrip: return mtl::PrimitiveTypeLineStrip;
    case kPrimitivePoints: return mtl::PrimitiveTypePoint;
    default: return mtl::PrimitiveTypeTriangle;
    }
}

} // namespace gfxdevicemetal_detail

using namespace gfxdevicemetal_detail;

MetalShellServices& GetMetalShellServices()
{
    static MetalShellServices services;
    return services;
}

const MetalCaps& GetMetalCaps() { return Caps(); }

// ---- code tables ------------------------------------------------------------------------------
mtl::CompareFunction MetalDepthCompare(int code)
{
    // Ordered comparisons are mirrored because depth is reversed on this device
    // (caps.usesReverseZ), nearer being greater: code 2 is Less in the stencil table below but
    // Greater here, and code 4 is GreaterEqual instead of LessEqual. Equal, NotEqual, Never and
    // Always need no change.
    static const mtl::CompareFunction table[] = { mtl::CompareFunctionAlways, mtl::CompareFunctionNever, mtl::CompareFunctionGreater,
                                                  mtl::CompareFunctionEqual, mtl::CompareFunctionGreaterEqual, mtl::CompareFunctionLess,
                                                  mtl::CompareFunctionNotEqual, mtl::CompareFunctionLessEqual, mtl::CompareFunctionAlways };
    return code >= 0 && code <= 8 ? table[code] : mtl::CompareFunctionAlways;
}

mtl::CompareFunction MetalStencilCompare(int code)
{
    static const mtl::CompareFunction table[] = { mtl::CompareFunctionAlways, mtl::CompareFunctionNever, mtl::CompareFunctionLess,
                                                  mtl::CompareFunctionEqual, mtl::CompareFunctionLessEqual, mtl::CompareFunctionGreater,
                                                  mtl::CompareFunctionNotEqual, mtl::CompareFunctionGreaterEqual, mtl::CompareFunctionAlways };
    return code >= 0 && code <= 8 ? table[code] : mtl::CompareFunctionAlways;
}

mtl::StencilOperation MetalStencilOperation(int code)
{
    return code >= 0 && code <= 7 ? static_cast<mtl::StencilOperation>(code) : mtl::StencilOperationKeep;
}

// Codes index the table directly, so its order must not change; a code outside 0 to 10 gives Zero.
mtl::BlendFactor MetalBlendFactor(int code)
{
    static const mtl::BlendFactor table[] = { mtl::BlendFactorZero, mtl::BlendFactorOne, mtl::BlendFactorDestinationColor,
                                              mtl::BlendFactorSourceColor, mtl::BlendFactorOneMinusDestinationColor, mtl::BlendFactorSourceAlpha,
                                              mtl::BlendFactorOneMinusSourceColor, mtl::BlendFactorDestinationAlpha,
                                              mtl::BlendFactorOneMinusDestinationAlpha, mtl::BlendFactorSourceAlphaSaturated,
                                              mtl::BlendFactorOneMinusSourceAlpha };
    return code >= 0 && code <= 10 ? table[code] : mtl::BlendFactorZero;
}

// Formats without an sRGB variant ignore the flag. InitMetalCaps reports a format as supported
// when this returns something other than PixelFormatInvalid, so adding a case also announces the
// format.
mtl::PixelFormat MetalRenderTextureFormat(RenderTextureFormat format, bool sRGB)
{
    using namespace mtl;
    switch (format)
    {
    case 0:
    case 20: return sRGB ? PixelFormatBGRA8Unorm_sRGB : PixelFormatBGRA8Unorm;
    case 2: return PixelFormatRGBA16Float;
    case 4: return PixelFormatB5G6R5Unorm;
    case 5: return PixelFormatABGR4Unorm;
    case 6: return PixelFormatA1BGR5Unorm;
    case 7: return sRGB ? PixelFormatRGBA8Unorm_sRGB : PixelFormatRGBA8Unorm;
    case 8: return PixelFormatRGB10A2Unorm;
    case 9:
    case 22: return PixelFormatRG11B10Float;
    case 10: return PixelFormatRGBA16Unorm;
    case 11: return PixelFormatRGBA32Float;
    case 12: return PixelFormatRG32Float;
    case 13: return PixelFormatRG16Float;
    case 14: return PixelFormatR32Float;
    case 15: return PixelFormatR16Float;
    case 16: return sRGB ? PixelFormatR8Unorm_sRGB : PixelFormatR8Unorm;
    case 17: return PixelFormatRGBA32Sint;
    case 18: return PixelFormatRG32Sint;
    case 19: return PixelFormatR32Sint;
    case 23: return PixelFormatRG16Unorm;
    case 24: return PixelFormatRGBA16Uint;
    case 25: return sRGB ? PixelFormatRG8Unorm_sRGB : PixelFormatRG8Unorm;
    default: return PixelFormatInvalid;
    }
}

// ---- creation --------------------------------------------------------------------------------
namespace gfxdevicemetal_detail
{
// CreateGfxDeviceMetal looks these up before anything else. Later code creates descriptors by such
// names without testing the class for null, so a class used that way belongs in this list.
const char* const kDescriptorClasses[] = { "MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
                                           "MTLComputePipelineDescriptor", "MTLRenderPipelineColorAttachmentDescriptor",
                                           "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
                                           "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
                                           "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
                                           "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor",
                                           "MTLCompileOptions" };

// Fills MetalCaps from feature sets, the device name and the system version, then the engine's
// GraphicsCapabilities. It runs before the device object is constructed, so the capabilities are
// ready when the constructor raises the initialise event.
void InitMetalCaps(mtl::Device* device)
{
    char line[256];
    std::snprintf(line, sizeof(line), "Initializing Metal device caps: %s\n", device->Name().c_str());
    PrintToConsole("%s", line);
    device->SupportsFeatureSet(5);
    const bool f1 = device->SupportsFeatureSet(1), f4 = device->SupportsFeatureSet(4), f7 = device->SupportsFeatureSet(7);
    MetalCaps& mc = Caps();
    mc.isAMD = ContainsNoCase(device->Name(), "amd");
    mc.isApple = ContainsNoCase(device->Name(), "apple");
    mc.isIntel = ContainsNoCase(device->Name(), "intel");
    mc.isNVIDIA = ContainsNoCase(device->Name(), "nvidia");
    mc.hasStoreAndResolve = f7;
    mc.clearsSurfaceFlagsOnUnbind = !f7 && !f4;
    mc.hasDepthResolve = f4;
    mc.hasIndirectArguments = f4;
    const mtl::ClassObject* textureDescriptor = mtl::ClassNamed("MTLTextureDescriptor");
    mc.hasTextureUsage = textureDescriptor != nullptr && textureDescriptor->HasProperty("usage");
    const MetalShellServices& shell = GetMetalShellServices();
    const char* version = shell.systemVersion != nullptr ? shell.systemVersion() : nullptr;
    // No version counts as 10.0. sscanf leaves minor at 0 when the text has only a major number,
    // so "9" reads as 9.0; if not even that can be read, both are set back.
    int major = 10, minor = 0;
    if (version != nullptr && std::sscanf(version, "%d.%d", &major, &minor) < 1)
        major = 10, minor = 0;
    // The major number decides first: 9.0 passes atLeast(8, 3) although its minor is smaller,
    // while 8.2 does not.
    auto atLeast = [major, minor](int wantMajor, int wantMinor) { return major > wantMajor || (major == wantMajor && minor >= wantMinor); };
    mc.hasBufferOffsetSetters = atLeast(8, 3);
    mc.swapsStencilFaces = !atLeast(8, 1);
    mc.isSystem8 = atLeast(8, 0);
    mc.isSystem9 = atLeast(9, 0);
    mc.isSystem10 = atLeast(10, 0);

    GraphicsCapabilities& caps = GetGraphicsCapabilities();
    caps.rendererString = device->Name();
    caps.vendorString = "Apple";
    caps.versionString = "Metal";
    caps.deviceVersionString = "Metal";
    caps.driverVersionString = "Metal";
    caps.shaderLevel = 50;
    // The shell's estimate is in megabytes already; none: unknown (0).
    caps.graphicsMemoryMB = shell.graphicsMemory != nullptr ? static_cast<int32_t>(std::min<uint64_t>(shell.graphicsMemory(), INT32_MAX)) : 0;
    caps.maxMRTs = f1 ? 8 : 4;
    caps.hasComputeShaders = true;
    caps.maxRandomWrite = 8; // the device's random-write target slots
    caps.hasSRGBReadWrite = true;
    caps.maxTexUnits = 31;
    caps.maxAnisoLevel = 16;
    // Sides of 8192; devices of feature set 1 and later take 16384.
    caps.maxTextureSize = caps.maxCubemapSize = caps.maxRenderbufferSize = caps.maxRenderTextureSize = f1 ? 16384 : 8192;
    caps.hasSeparateMRTBlend = true;
    caps.hasInstancing = caps.hasDrawIndirect = true;
    caps.clearHonoursViewport = true; // inside a pass the device clears by a quad over the viewport
    // The in-memory device keeps textures whole: glyphs go through the CPU image.
    caps.updateFontTexturesThroughImage = true;
    caps.usesReverseZ = true;
    caps.usesOpenGLClipSpace = false;
    caps.usesOpenGLTextureCoords = false;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        caps.renderTextureFormatSupported[i] = MetalRenderTextureFormat(i, false) != mtl::PixelFormatInvalid;
    for (int i = 0; i < kTextureFormatCount; ++i)
        caps.textureFormatSupported[i] = IsMetalTextureFormatSupported(i, f1);
    // The device answers for every format alike. One that cannot be asked (a system before the
    // query) is taken to support every count.
    const bool answersSampleCounts = device->RespondsToSelector("supportsTextureSampleCount:");
    // Bit n stands for n samples: with 2, 4 and 8 supported the mask is 4 + 16 + 256 = 0x114. A
    // single sample sets no bit.
    uint32_t sampleMask = 0;
    for (uint32_t samples : { 2u, 4u, 8u })
        if (!answersSampleCounts || device->SupportsTextureSampleCount(samples))
            sampleMask |= 1u << samples;
    for (auto& table : caps.renderTextureSampleMask)
        for (uint32_t& mask : table)
            mask = sampleMask;
    for (uint32_t& mask : caps.depthSampleMask)
        mask = sampleMask;
}
} // namespace gfxdevicemetal_detail

// Returns null when a descriptor class or a Metal device is missing. On success the caller owns
// the result, which holds its own reference to the Metal device.
GfxDeviceMetal* CreateGfxDeviceMetal()
{
    for (const char* name : kDescriptorClasses)
    {
        if (mtl::ClassNamed(name) == nullptr)
            return nullptr;
    }
    MetalShellServices& shell = GetMetalShellServices();
    if (shell.initRenderingOnMainDisplay != nullptr)
        shell.initRenderingOnMainDisplay();
    mtl::Device* device = nullptr;
    // Both branches leave one reference to give back: the shell's device is borrowed and so
    // retained, the system's comes already owned. The constructor retains once more, and the
    // Release after it drops this one.
    if (shell.metalDevice != nullptr)
        device = mtl::Retained(shell.metalDevice());
    else
        device = mtl::CreateSystemDefaultDevice(); // no shell: the system device, when enabled
    if (device == nullptr)
        return nullptr;
    InitMetalCaps(device);
    // The device is the graphics device's own memory, freed as device destruction frees every
    // device (destructor, then the block under the same label).
    void* block = AllocateLabelled(sizeof(GfxDeviceMetal), kMemGfxDevice, alignof(GfxDeviceMetal), __FILE__, __LINE__);
    GfxDeviceMetal* result = new (block) GfxDeviceMetal(device, kMemGfxDevice);
    device->Release();
    return result;
}

namespace gfxdevicemetal_detail
{
GfxDevice* CreateMetalDeviceHook() { return CreateGfxDeviceMetal(); }
} // namespace gfxdevicemetal_detail

void RegisterMetalDeviceCreation() { GetGfxDeviceSetupServices().createMetalDevice = &CreateMetalDeviceHook; }

// The buffer is retained and autoreleased, so the caller does not release it, and it stays alive
// until the autorelease pool drains even if the device lets go of it. Null without a device or a
// current command buffer.
mtl::CommandBuffer* GetCurrentMetalCommandBuffer()
{
    GfxDeviceMetal* device = Executing();
    if (device == nullptr || device->GetCurrentCommandBuffer() == nullptr)
        return nullptr;
    return static_cast<mtl::CommandBuffer*>(mtl::Retained(device->GetCurrentCommandBuffer())->Autorelease());
}

// Builds the back surfaces, the scratch memory and a clean state before it names itself the
// executing device, and raises the initialise event last, so a plugin's callback finds a device
// that is ready.
GfxDeviceMetal::GfxDeviceMetal(mtl::Device* device, MemLabelIdentifier label) : GfxThreadableDevice(label), m_Device(mtl::Retained(device))
{
    m_IsThreadable = true;
    m_Renderer = kRendererMetal;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_MaxBufferedFrames = 4;
    m_DefaultMSAASurfaceMode = 2;
    m_DefaultDepthFormat = kDepthFormat24;
    m_ForceBufferRebind = 1;
    // One permit for each frame that may be buffered, four here.
    m_FrameSemaphore.Signal(m_MaxBufferedFrames);

    m_BackColor = static_cast<RenderSurfaceMetal*>(AllocSurfaceRecord(true));
    m_BackColor->dim = kTexDim2D;
    // ConvertRect tests this mark to decide whether a rectangle must be flipped.
    m_BackColor->backBuffer = 1;
    m_BackDepth = static_cast<RenderSurfaceMetal*>(AllocSurfaceRecord(false));
    m_BackDepth->dim = kTexDim2D;
    m_BackDepth->backBuffer = 1;
    m_BackBufferColor = m_BackColor;
    m_BackBufferDepth = m_BackDepth;
    m_Targets.color[0] = m_BackColor;
    m_Targets.depth = m_BackDepth;
    m_Targets.colorCount = 1;

    // The scratch buffer is given m_Deferred, and the constant stream draws from the scratch
    // buffer, so the destructor takes them down in the reverse order: constants, scratch, deferred
    // releases.
    m_Scratch = std::make_unique<metal::MetalScratchBuffer>(m_Device, 0, 0x400000, 16, 4, &m_Deferred);
    m_Constants = std::make_unique<metal::MetalConstantStream>(m_Scratch.get());
    m_Constants->Reset();
    ClearRandomWriteTargets();
    InvalidateState();
    ResetFrameStats();
    const float ones[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    m_DefaultStream = m_Device->NewBufferWithBytes(ones, sizeof(ones), 0);
    // Set before the plugin interface and the event, so code they reach can already call
    // GetExecutingGfxDeviceMetal.
    Executing() = this;
    RegisterMetalPluginInterface();
    SetGraphicsRendererIdentifier(kRendererMetal);
    InvokeGfxDeviceEventCallbacks(m_Device, kRendererMetal, kGfxDeviceEventInitialize);
}

// Tears down users before what they use: the shutdown event first, then open encoders, the command
// buffer, the wait for the GPU, the caches, the textures, and the Metal device last. Check what a
// step still needs before moving it.
GfxDeviceMetal::~GfxDeviceMetal()
{
    InvokeGfxDeviceEventCallbacks(m_Device, kRendererMetal, kGfxDeviceEventShutdown);
    ReleaseBlitAndClearResources();
    // Metal requires encoders to have ended before their command buffer is committed, which
    // happens below.
    EndEncoder();
    EndComputeEncoder();
    // While this device's DeleteBuffer still runs: the default vertex buffers are ours.
    ReleaseBaseResources();
    if (m_Command.commandBuffer != nullptr)
    {
        m_Command.commandBuffer->Commit();
        m_Command.commandBuffer->Release();
        m_Command.commandBuffer = nullptr;
    }
    // Completion handlers signal this device's semaphore: none may run after it is gone.
    m_Device->WaitUntilIdle();
    delete m_DynamicVBO; // ours: made over the scratch allocator released below
    m_DynamicVBO = nullptr;
    m_Constants.reset();
    m_VertexDecls.Clear();
    for (auto& entry : m_PipelineCache)
        mtl::SafeRelease(entry.second);
    for (auto& entry : m_ComputePipelineCache)
    {
        mtl::SafeRelease(entry.first);
        mtl::SafeRelease(entry.second);
    }
    // The compute buffers go first: the chunks their allocators still hold join the deferred
    // releases, which are drained below while the device is still there.
    for (auto& entry : m_ComputeBuffers)
        delete entry.second;
    m_ComputeBuffers.clear();
    m_Scratch.reset();
    m_Deferred.Release(true);
    for (auto& entry : m_DepthStencilCache)
        mtl::SafeRelease(entry.second);
    for (auto& entry : m_SamplerCache)
        mtl::SafeRelease(entry.second);
    // The records this device registered go back to the pool and leave the map, which may
    // outlive the device.
    std::vector<TextureID> owned;
    {
        // RemoveTexture takes this same lock and erases from the set, so the IDs are copied first
        // and the lock is given up before the loop over them.
        std::lock_guard<std::mutex> lock(m_OwnedTexturesLock);
        owned.assign(m_OwnedTextures.begin(), m_OwnedTextures.end());
    }
    for (TextureID id : owned)
        RemoveTexture(id);
    DestroySurfaceOnDevice(m_BackColor);
    DestroySurfaceOnDevice(m_BackDepth);
    FreeSurfaceRecord(m_BackColor);
    FreeSurfaceRecord(m_BackDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    mtl::SafeRelease(m_DefaultStream);
    // A device constructed after this one has already put itself here and must stay.
    if (Executing() == this)
        Executing() = nullptr;
    mtl::SafeRelease(m_OwnQueue);
    m_Device->Release();
}

// Forgets what was sent, because a new encoder starts with none of it; comparing with remembered
// state would skip what that encoder never got. The constructor sets m_ForceBufferRebind to 1, so
// buffers of kind 0 stay remembered while kinds 1 and 2 are cleared.
void GfxDeviceMetal::InvalidateState()
{
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    m_RebindTextures = true;
    // The stencil reference is kept: the dirty depth-stencil state sends it again to the new
    // encoder (forgetting it made every pass after the first draw with reference 0).
    for (int kind = m_ForceBufferRebind; kind <= 2; ++kind)
        for (BoundBuffer& b : m_BoundBuffers[kind])
            b = BoundBuffer();
    m_CurrentPipeline = nullptr;
    m_CurrentComputePipeline = nullptr;
}

// The depth-stencil state must be fetched again because GetDepthStencilState has this flag in its
// key and may swap the faces by it.
void GfxDeviceMetal::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

// ---- states ----------------------------------------------------------------------------------
const DeviceBlendState* GfxDeviceMetal::CreateBlendState(const BlendStateDesc& desc)
{
    // The handle is an opaque name for the interned state, and the setters cast such handles back.
    // The state belongs to the map, so there is nothing for the caller to destroy.
    return reinterpret_cast<const DeviceBlendState*>(Intern(m_BlendStates, desc));
}
const DeviceDepthState* GfxDeviceMetal::CreateDepthState(const DepthStateDesc& desc)
{
    return reinterpret_cast<const DeviceDepthState*>(Intern(m_DepthStates, desc));
}
const DeviceStencilState* GfxDeviceMetal::CreateStencilState(const StencilStateDesc& desc)
{
    return reinterpret_cast<const DeviceStencilState*>(Intern(m_StencilStates, desc));
}
const DeviceRasterState* GfxDeviceMetal::CreateRasterState(const RasterStateDesc& desc)
{
    return reinterpret_cast<const DeviceRasterState*>(Intern(m_RasterStates, desc));
}

// Comparing pointers is enough since CreateRasterState returns the same pointer for equal
// descriptions. The flag is raised here but not cleared, so a change and a change back before a
// draw still count as dirty.
void GfxDeviceMetal::SetRasterState(const DeviceRasterState* interfaceState)
{
    const MetalRasterState* state = reinterpret_cast<const MetalRasterState*>(interfaceState);
    if (state != m_Raster)
        m_RasterDirty = true;
    m_Raster = state;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* interfaceState)
{
    const MetalDepthState* state = reinterpret_cast<const MetalDepthState*>(interfaceState);
    if (state != m_Depth)
        m_DepthStencilDirty = true;
    m_Depth = state;
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* interfaceState, int stencilRef)
{
    const MetalStencilState* state = reinterpret_cast<const MetalStencilState*>(interfaceState);
    if (state != m_Stencil || stencilRef != m_StencilRef)
        m_DepthStencilDirty = true;
    m_Stencil = state;
    m_StencilRef = stencilRef;
}

void GfxDeviceMetal::SetStencilReference(int stencilRef)
{
    // The encoder is handed the reference with the depth-stencil state at the next draw.
    if (stencilRef != m_StencilRef)
        m_DepthStencilDirty = true;
    m_StencilRef = stencilRef;
}

// This and the next three setters share m_RasterDirty. A setter added for another raster input
// must raise it as well, or its change waits until something else does.
void GfxDeviceMetal::SetInvertCulling(bool invert)
{
    if (invert != m_InvertCulling)
        m_RasterDirty = true;
    m_InvertCulling = invert;
}

void GfxDeviceMetal::SetCullModeOverride(int cullMode)
{
    if (cullMode != m_CullModeOverride)
        m_RasterDirty = true;
    m_CullModeOverride = cullMode;
}

void GfxDeviceMetal::SetWireframe(bool wireframe)
{
    if (wireframe != m_Wireframe)
        m_RasterDirty = true;
    m_Wireframe = wireframe;
}

void GfxDeviceMetal::SetOddNegativeScale(bool oddNegativeScale)
{
    if (oddNegativeScale != m_OddNegativeScale)
        m_RasterDirty = true;
    m_OddNegativeScale = oddNegativeScale;
}

void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    m_RasterDirty = true;
}

// Makes one Metal state for each combination of depth state, stencil state, inversion and
// attachments present. The key can use the addresses of the interned states because those stay in
// their maps. The cache keeps the reference; callers must not release the result.
mtl::DepthStencilState* GfxDeviceMetal::GetDepthStencilState(bool depthPresent, bool stencilPresent)
{
    struct Key
    {
        const MetalDepthState* depth;
        const MetalStencilState* stencil;
        uint8_t inverted, depthPresent, stencilPresent;
    } key;
    // Clears the padding: on a 64-bit target two pointers and three bytes fill 19 of the struct's
    // 24 bytes, and KeyOf takes all 24.
    std::memset(&key, 0, sizeof(key));
    key.depth = m_Depth;
    key.stencil = m_Stencil;
    key.inverted = m_InvertProjectionMatrix ? 1 : 0;
    key.depthPresent = depthPresent ? 1 : 0;
    key.stencilPresent = stencilPresent ? 1 : 0;
    const std::string bytes = KeyOf(key);
    auto it = m_DepthStencilCache.find(bytes);
    if (it != m_DepthStencilCache.end())
        return it->second;

    mtl::DepthStencilDescriptor* descriptor = static_cast<mtl::DepthStencilDescriptor*>(mtl::ClassNamed("MTLDepthStencilDescriptor")->New());
    if (m_Stencil != nullptr && stencilPresent)
    {
        const StencilStateDesc& s = m_Stencil->desc;
        auto makeFace = [&s](int compare, int pass, int fail, int zfail) {
            mtl::StencilDescriptor* face = static_cast<mtl::StencilDescriptor*>(mtl::ClassNamed("MTLStencilDescriptor")->New());
            face->stencilCompareFunction = MetalStencilCompare(compare);
            face->stencilFailureOperation = MetalStencilOperation(fail);
            face->depthFailureOperation = MetalStencilOperation(zfail);
            face->depthStencilPassOperation = MetalStencilOperation(pass);
            face->readMask = s.readMask;
            face->writeMask = s.writeMask;
            return face;
        };
        // A compare code of 0 means the face has no stencil settings: no face descriptor is made,
        // and the depth-stencil descriptor keeps its default for that face.
        mtl::StencilDescriptor* f = s.stencilFuncFront != 0 ? makeFace(s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront, s.stencilZFailOpFront)
                                                            : nullptr;
        mtl::StencilDescriptor* b = s.stencilFuncBack != 0 ? makeFace(s.stencilFuncBack, s.stencilPassOpBack, s.stencilFailOpBack, s.stencilZFailOpBack)
                                                           : nullptr;
        // Older systems see the faces the other way round while the projection is inverted.
        if (GetMetalCaps().swapsStencilFaces && m_InvertProjectionMatrix)
            std::swap(f, b);
        if (f != nullptr)
        {
            descriptor->SetFrontFaceStencil(f);
            f->Release();
        }
        if (b != nullptr)
        {
            descriptor->SetBackFaceStencil(b);
            b->Release();
        }
    }
    if (m_Depth != nullptr && depthPresent)
    {
        descriptor->depthCompareFunction = MetalDepthCompare(m_Depth->desc.depthFunc);
        descriptor->depthWriteEnabled = m_Depth->desc.depthWrite != 0;
    }
    char label[32];
    std::snprintf(label, sizeof(label), "DepthState_#%i", static_cast<int>(m_DepthStencilCache.size()));
    descriptor->SetLabel(label);
    mtl::DepthStencilState* state = m_Device->NewDepthStencilStateWithDescriptor(*descriptor);
    descriptor->Release();
    m_DepthStencilCache.emplace(bytes, state);
    return state;
}

// Bytes 4, 5 and 6 of the key are the filter, wrap mode and anisotropy, as SetTextureSampling
// writes them. All eight bytes take part in the look-up, and the cache owns each sampler until the
// device goes.
mtl::SamplerState* GfxDeviceMetal::GetSamplerState(const uint8_t key[8])
{
    const std::string bytes(reinterpret_cast<const char*>(key), 8);
    auto it = m_SamplerCache.find(bytes);
    if (it != m_SamplerCache.end())
        return it->second;
    const int filter = key[4], wrap = key[5], aniso = key[6];
    mtl::SamplerDescriptor* d = static_cast<mtl::SamplerDescriptor*>(mtl::ClassNamed("MTLSamplerDescriptor")->New());
    d->minFilter = d->magFilter = filter == kTexFilterNearest ? mtl::SamplerMinMagFilterNearest : mtl::SamplerMinMagFilterLinear;
    d->mipFilter = filter == kTexFilterTrilinear ? mtl::SamplerMipFilterLinear : mtl::SamplerMipFilterNearest;
    // Metal takes 1 to 16 here: a level of 0 keeps the descriptor's default, and 20 becomes 16.
    if (aniso > 0)
        d->maxAnisotropy = static_cast<uint32_t>(std::min(aniso, 16));
    const mtl::SamplerAddressMode mode = wrap == kTexWrapRepeat ? mtl::SamplerAddressModeRepeat : mtl::SamplerAddressModeClampToEdge;
    d->sAddressMode = d->tAddressMode = d->rAddressMode = mode;
    char label[48];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", filter, wrap);
    d->SetLabel(label);
    mtl::SamplerState* state = m_Device->NewSamplerStateWithDescriptor(*d);
    d->Release();
    m_SamplerCache.emplace(bytes, state);
    return state;
}

// ---- viewport and scissor --------------------------------------------------------------------
RectInt GfxDeviceMetal::ConvertRect(const RectInt& rect)
{
    // For the back buffer y is mirrored about the target's height: with height 100, a rectangle at
    // y 10 and 30 high moves to y 60. A part past the far edge is cut off: y 80 and height 40 give
    // y 0 and height 20. Other targets, or none, keep the rectangle as it is.
    RenderSurfaceBase* target = GetActiveColorTarget(0);
    if (target == nullptr || !target->backBuffer)
        return rect;
    const int H = target->height;
    RectInt r = rect;
    r.y = std::max(0, H - rect.y - rect.height);
    r.height = std::max(0, (H - rect.y) - r.y);
    return r;
}

// m_Viewport keeps the rectangle as given, m_PendingViewport the converted one. The conversion
// uses the colour target active at this call, and ApplyPendingViewportAndScissor sends the result
// as it stands, so a rectangle set for one target is not converted again for the next.
void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    m_PendingViewport = ConvertRect(rect);
    if (m_PassOpen && m_Command.renderEncoder != nullptr)
        m_Command.renderEncoder->SetViewport({ double(m_PendingViewport.x), double(m_PendingViewport.y), double(m_PendingViewport.width),
                                              double(m_PendingViewport.height), 0.0, 1.0 });
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = true;
    m_PendingScissor = ConvertRect(rect);
    // The casts to uint32_t need the clamps: an x of -5 would otherwise become 4294967291.
    if (m_PassOpen && m_Command.renderEncoder != nullptr && IsScissorEnabled())
        m_Command.renderEncoder->SetScissorRect({ uint32_t(std::max(0, m_PendingScissor.x)), uint32_t(std::max(0, m_PendingScissor.y)),
                                                  uint32_t(std::max(0, m_PendingScissor.width)), uint32_t(std::max(0, m_PendingScissor.height)) });
}

// A Metal encoder has no switch to turn the scissor test off, so a rectangle covering the whole
// target takes its place.
void GfxDeviceMetal::DisableScissor()
{
    RenderSurfaceBase* target = GetActiveColorTarget(0);
    m_PendingScissor = { 0, 0, target != nullptr ? target->width : 0, target != nullptr ? target->height : 0 };
    if (m_PassOpen && m_Command.renderEncoder != nullptr)
        m_Command.renderEncoder->SetScissorRect({ 0, 0, uint32_t(std::max(0, m_PendingScissor.width)), uint32_t(std::max(0, m_PendingScissor.height)) });
    m_ScissorEnabled = false;
}

// Gives the encoder what was set while no pass was open. A disabled scissor needs no call, as a
// fresh Metal encoder's scissor covers the whole target.
void GfxDeviceMetal::ApplyPendingViewportAndScissor()
{
    if (m_Command.renderEncoder == nullptr)
        return;
    m_Command.renderEncoder->SetViewport({ double(m_PendingViewport.x), double(m_PendingViewport.y), double(m_PendingViewport.width),
                                          double(m_PendingViewport.height), 0.0, 1.0 });
    if (m_ScissorEnabled)
        m_Command.renderEncoder->SetScissorRect({ uint32_t(std::max(0, m_PendingScissor.x)), uint32_t(std::max(0, m_PendingScissor.y)),
                                                  uint32_t(std::max(0, m_PendingScissor.width)), uint32_t(std::max(0, m_PendingScissor.height)) });
}

// ---- textures and programs -------------------------------------------------------------------
TextureMetal* GfxDeviceMetal::TextureRecord(TextureID id) { return QueryTextureRecordAs<TextureMetal>(id); }

// Finds the record or takes a new one from the pool. The result is null when the pool gives none
// or the texture map does not keep the ID, so callers must test it. A new ID also enters
// m_OwnedTextures, which lets the destructor remove it.
TextureMetal* GfxDeviceMetal::EnsureTextureRecord(TextureID id)
{
    TextureMetal* record = TextureRecord(id);
    if (record != nullptr)
        return record;
    record = metal::GetTexturePool().Allocate();
    if (record == nullptr)
        return nullptr;
    SetTextureRecord(id, record);
    if (TextureRecord(id) != record)
    {
        // No texture map (or an ID it does not keep): the record would be lost.
        metal::GetTexturePool().Free(record);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_OwnedTexturesLock);
    m_OwnedTextures.insert(id);
    return record;
}

void GfxDeviceMetal::RegisterTexture(TextureID id, mtl::Texture* texture)
{
    TextureMetal* record = EnsureTextureRecord(id);
    if (record == nullptr)
        return;
    // Retained before the old texture is released: registering the same texture again would
    // otherwise drop what may be its last reference.
    mtl::Retained(texture);
    mtl::SafeRelease(record->texture);
    record->texture = texture;
}

void GfxDeviceMetal::RemoveTexture(TextureID id)
{
    TextureMetal* record = TextureRecord(id);
    if (record == nullptr)
        return;
    // The record leaves the map first, so that a look-up no longer finds it once it is back in the
    // pool.
    EraseTextureRecord(id);
    mtl::SafeRelease(record->texture);
    record->texture = nullptr;
    metal::GetTexturePool().Free(record);
    std::lock_guard<std::mutex> lock(m_OwnedTexturesLock);
    m_OwnedTextures.erase(id);
}

// Makes the record if needed, so sampling may be set before the texture is registered. Only the U
// wrap mode is kept, and GetSamplerState uses it for all three axes.
void GfxDeviceMetal::SetTextureSampling(TextureID texture, TextureDimension, TextureFilterMode filter, TextureWrapMode wrapU, TextureWrapMode,
                                        TextureWrapMode, int anisoLevel, float, bool hasMipMap, TextureColorSpace, int)
{
    TextureMetal* record = EnsureTextureRecord(texture);
    if (record == nullptr)
        return;
    record->samplerKey[4] = static_cast<uint8_t>(filter);
    record->samplerKey[5] = static_cast<uint8_t>(wrapU);
    // Clamped before the cast to a byte, where 300 would otherwise become 44.
    record->samplerKey[6] = static_cast<uint8_t>(std::clamp(anisoLevel, 0, 255));
    record->samplerKey[7] = static_cast<uint8_t>((record->samplerKey[7] & ~1u) | (hasMipMap ? 1u : 0u));
}

void GfxDeviceMetal::AdoptNativeTexture(TextureID texture, void* nativeTexture, TextureDimension)
{
    // The void pointer has to hold an mtl::Object*, hence the two casts. RegisterTexture takes a
    // reference of its own and leaves the caller's alone.
    RegisterTexture(texture, static_cast<mtl::Texture*>(static_cast<mtl::Object*>(nativeTexture)));
}

void GfxDeviceMetal::ReleaseNativeTexture(TextureID texture) { RemoveTexture(texture); }

// A request that cannot be carried out is dropped without a message: no texture yet, no data, an
// empty or negative region, or too few bytes.
void GfxDeviceMetal::UploadTextureRegion2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height,
                                           TextureFormat, TextureColorSpace)
{
    TextureMetal* record = TextureRecord(texture);
    if (record == nullptr || record->texture == nullptr || data == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 || mip < 0)
        return;
    // The row size follows the texture's real pixel format and not the format argument, so data
    // must already be in that layout, with no gap between rows.
    const size_t row = mtl::BytesPerRow(record->texture->GetPixelFormat(), static_cast<uint32_t>(width));
    if (row * static_cast<size_t>(height) > size)
        return;
    record->texture->ReplaceRegion(mtl::MakeRegion(x, y, width, height), static_cast<uint32_t>(mip), data, row);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture) { RemoveTexture(texture); }

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    if (TextureMetal* record = TextureRecord(texture); record != nullptr && record->texture != nullptr && name != nullptr)
        record->texture->SetLabel(name);
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    if (s == nullptr || name == nullptr || (s->flags & kSurfaceCreateNeverUsed))
        return;
    // A colour surface: its texture and resolve texture; a depth surface: depth, stencil and
    // both resolve textures.
    mtl::Texture* const textures[] = { s->texture, s->colorSurface ? s->resolveTexture : s->stencilTexture,
                                       s->colorSurface ? nullptr : s->depthResolveTexture, s->colorSurface ? nullptr : s->stencilResolveTexture };
    for (mtl::Texture* t : textures)
        if (t != nullptr)
            t->SetLabel(name);
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (b == nullptr)
        return;
    // Kept in the buffer as well, because ReplaceStorage moves to other storage and has to label
    // that too.
    b->label = name != nullptr ? name : "";
    if (b->storage.buffer != nullptr)
        b->storage.buffer->SetLabel(b->label);
}

// Retained and autoreleased, so the caller's pointer stays valid until the pool drains even if
// RemoveTexture runs in between.
mtl::Texture* GfxDeviceMetal::FindTexture(TextureID id)
{
    TextureMetal* record = TextureRecord(id);
    if (record == nullptr || record->texture == nullptr)
        return nullptr;
    return static_cast<mtl::Texture*>(record->texture->Retain()->Autorelease());
}

void* GfxDeviceMetal::GetNativeTextureHandle(TextureID texture)
{
    TextureMetal* record = TextureRecord(texture);
    return record != nullptr ? RetainedAutoreleased(record->texture) : nullptr;
}

// ---- buffers and draws -----------------------------------------------------------------------
BufferMetal::BufferMetal(mtl::Device* device, metal::DeferredChunkQueue* deferred, const BufferDesc& desc, const void* initialData, bool noStorage,
                         bool compute)
{
    m_Desc = desc;
    ownsStorage = !noStorage;
    if (m_Desc.size == 0)
    {
        PrintToConsole("Metal: buffer with 0 size was requested\n");
        m_Desc.size = 1;
    }
    dynamic = m_Desc.updateMode != kGfxBufferModeImmutable && ownsStorage;
    if (!ownsStorage)
        return;
    // A compute buffer's region is 4 bytes longer than its description: 256 gives 260, while
    // m_Desc.size stays 256.
    m_RegionSize = static_cast<size_t>(m_Desc.size) + (compute ? 4u : 0u);
    m_Allocator = std::make_unique<metal::MetalScratchBuffer>(device, compute ? 4 : 1, m_RegionSize, dynamic ? 16 : 1, dynamic ? 4 : 1, deferred);
    // A dynamic buffer with data is left out, because Upload goes through BeginWrite, which finds
    // no storage and allocates it. The others need it now: BeginWrite does not allocate for a
    // buffer that is not dynamic, and without data Upload returns at once.
    if (initialData == nullptr || !dynamic)
        AllocateStorage();
    Upload(initialData, 0);
}

// Wraps scratch memory without an allocator of its own. Contents and size count from the start of
// the chunk, not of the region: an allocation of 64 bytes at offset 256 gives size 320, and its
// data lies at 256.
BufferMetal::BufferMetal(const metal::ScratchAllocation& memory)
{
    storage = { mtl::Retained(memory.buffer), memory.chunkContents, 0, static_cast<uint32_t>(memory.offset + memory.size), memory.frame };
    m_Desc.size = storage.size;
}

// ReleaseStorage goes first because it still calls the allocator to keep the chunk busy.
BufferMetal::~BufferMetal()
{
    ReleaseStorage();
    m_Allocator.reset();
}

// Overwrites storage without releasing it, so ReleaseStorage must have run before if there was
// any. Takes its own reference to the chunk's buffer.
void BufferMetal::AllocateStorage()
{
    metal::ScratchAllocation region;
    unsigned char* contents = static_cast<unsigned char*>(m_Allocator->Allocate(m_RegionSize, &region, 1));
    storage = { mtl::Retained(region.buffer), contents, static_cast<uint32_t>(region.offset), static_cast<uint32_t>(region.size), region.frame };
}

void BufferMetal::ReleaseStorage()
{
    // The chunk under the region stays busy as long as the GPU may read what was last given.
    if (m_Allocator != nullptr && storage.buffer != nullptr && used)
        m_Allocator->KeepUntil(storage.buffer, frame);
    mtl::SafeRelease(storage.buffer);
    storage = BufferStorage();
}

// Moves the buffer to another region so the CPU can write while the GPU still reads the old one.
// The old bytes are copied over because the coming write may cover only a part, and the rest must
// keep its value.
void BufferMetal::ReplaceStorage()
{
    // The old region stays readable for the copy, and its chunk busy for the GPU.
    const BufferStorage old = storage;
    // Keeps the old Metal buffer alive up to the copy, after ReleaseStorage has dropped the
    // reference held by storage.
    mtl::Retained(old.buffer);
    ReleaseStorage();
    m_Allocator->FrameStart();
    AllocateStorage();
    if (old.buffer != nullptr && storage.contents != nullptr)
        std::memcpy(storage.contents, old.contents, std::min(storage.size, old.size));
    mtl::SafeRelease(old.buffer);
    // Fresh storage the GPU has not been given yet.
    used = false;
    replaced = true;
    // The buffer's own label, none included: the allocator's chunk label is not the buffer's.
    if (storage.buffer != nullptr)
        storage.buffer->SetLabel(label);
}

// Returns the address to write to, first moving a dynamic buffer that has no storage or that the
// GPU may still read. A buffer that is not dynamic is not moved here; Upload does that itself. The
// writer calls FinishWrite afterwards.
unsigned char* BufferMetal::BeginWrite(size_t offset, size_t size)
{
    if (dynamic && (storage.buffer == nullptr || InFlight()))
        ReplaceStorage();
    // Subtracts instead of adding, since offset + size could wrap round and pass the test.
    if (storage.buffer == nullptr || offset > storage.size || size > storage.size - offset)
        return nullptr;
    mappedOffset = static_cast<int64_t>(offset);
    // Size 0 means the rest of the buffer: with 256 bytes of storage and offset 64 it records 192.
    mappedSize = static_cast<int64_t>(size != 0 ? size : storage.size - offset);
    return storage.contents + offset;
}

void BufferMetal::Upload(const void* data, size_t size)
{
    if (data == nullptr || !ownsStorage)
        return;
    // Size 0 stands for the whole buffer, so data must then hold m_Desc.size bytes. UpdateBuffer
    // calls it this way.
    if (size == 0)
        size = static_cast<size_t>(m_Desc.size);
    if (!dynamic && InFlight())
        ReplaceStorage();
    if (unsigned char* p = BeginWrite(0, size); p != nullptr)
        std::memcpy(p, data, size);
    FinishWrite(metal::FrameNumber().load());
}

GfxBuffer* GfxDeviceMetal::CreateBuffer(const BufferDesc& desc, const void* initialData, uint32_t)
{
    BufferMetal* b = new BufferMetal(m_Device, &m_Deferred, desc, initialData, false, false);
    LinkBuffer(b);
    return b;
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (b == nullptr || data == nullptr)
        return;
    b->Upload(data, 0);
    CountUpload(b, static_cast<size_t>(b->m_Desc.size));
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    // Tested before BeginWrite, so a refused request does not move the buffer to new storage. The
    // limit is m_Desc.size, which leaves out a compute buffer's 4 extra bytes.
    if (b == nullptr || offset > b->m_Desc.size || size > b->m_Desc.size - offset)
        return nullptr;
    unsigned char* p = b->BeginWrite(offset, size);
    if (p != nullptr)
        CountUpload(b, static_cast<size_t>(b->mappedSize));
    return p;
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    if (BufferMetal* b = static_cast<BufferMetal*>(buffer); b != nullptr)
        b->FinishWrite(metal::FrameNumber().load());
}

// The GPU may still be reading the buffer: its destructor has the allocator keep a used chunk busy
// for its frame, and the allocator was given m_Deferred for chunks that must be released later.
void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (b == nullptr)
        return;
    UnlinkBuffer(b);
    delete b;
}

void* GfxDeviceMetal::GetNativeVertexBuffer(GfxBuffer* buffer)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (b == nullptr)
        return nullptr;
    // Whoever takes the native buffer may hand it to the GPU this frame: the next write finds it
    // in flight.
    b->Stamp(metal::FrameNumber().load());
    // The handle names the present storage only. A later write can move the buffer, so it has to
    // be asked for again after writing.
    return RetainedAutoreleased(b->storage.buffer);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO() { return new MetalDynamicVBO(*this, *m_Scratch); }

GfxDeviceMetal* GetExecutingGfxDeviceMetal() { return Executing(); }

// A buffer with both targets counts in both sums, one with neither in none.
void GfxDeviceMetal::CountUpload(const GfxBuffer* buffer, size_t bytes)
{
    if (buffer->m_Desc.target & kGfxBufferTargetVertex)
        CountBufferUpload(m_Uploads.vertexUploads, m_Uploads.vertexBytes, bytes);
    if (buffer->m_Desc.target & kGfxBufferTargetIndex)
        CountBufferUpload(m_Uploads.indexUploads, m_Uploads.indexBytes, bytes);
}
