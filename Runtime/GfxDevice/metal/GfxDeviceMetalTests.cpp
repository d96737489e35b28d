/*
 * Drives the Metal graphics device through its public calls and checks what it leaves behind:
 * recorded encoder commands, native objects, capabilities and pixels read back. Each test opens an
 * autorelease pool; nearly all then take a device from a MetalDeviceScope. Frame tests begin a
 * frame, set up their resources, issue the work, look at the current command buffer and present.
 * The mtl layer underneath records draws without rasterising them, while load-action clears and
 * blits do change bytes, and the expected pixels follow from that. Capabilities, shell services
 * and the switch that enables Metal are global, so what a test puts there must be in place before
 * it creates its device.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalTestDevice.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>


using namespace metaltesting;

TEST(GfxDeviceMetal, CreationNeedsAMetalDevice)
{
    // Declared ahead of the device so that it is destroyed after it: objects autoreleased while
    // the device is torn down still have a pool to go to.
    mtl::AutoreleasePool pool;
    {
        // The inner scope ends this device before Metal is switched off below, so the second
        // creation starts with no device alive.
        MetalDeviceScope device;
        ASSERT_NE(device.Get(), nullptr);
        EXPECT_EQ(device->GetRenderer(), kRendererMetal);
        EXPECT_EQ(device->GetMaxBufferedFrames(), 4);
        EXPECT_EQ(device->GetDefaultMSAASurfaceMode(), 2);
        EXPECT_EQ(device->GetDefaultDepthFormat(), kDepthFormat24);
        // No frame has been presented yet, so the semaphore still holds its full count, equal to
        // the number of buffered frames. MetalFramePacing shows it being used up.
        EXPECT_EQ(device->GetFrameSemaphore().Count(), 4);
        EXPECT_EQ(device->GetNativeDevice(), static_cast<void*>(device.Native()));
    }
    mtl::SetMetalEnabled(false);
    EXPECT_EQ(CreateGfxDeviceMetal(), nullptr);
}

// Creation makes the device itself under the graphics-device label, as every back end does, so
// that destroying it through the device setup frees it under that label.
TEST(GfxDeviceMetal, CreationMakesTheDeviceUnderTheGraphicsDeviceLabel)
{
    // An inactive memory manager and a missing allocator both end up as null here, and either one
    // skips the test, since there is then no heap to look the device up in.
    BaseAllocator* heap = GetMemoryManager().IsActive() ? GetMemoryManager().GetAllocator(kMemGfxDevice) : nullptr;
    if (heap == nullptr)
        GTEST_SKIP() << "the default allocators are not active";
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    EXPECT_TRUE(heap->Contains(device.Get()));
    BaseAllocator* newDelete = GetMemoryManager().GetAllocator(kMemNewDelete);
    // Both labels may be served by one allocator. It would then rightly contain the device, so the
    // negative check is made only when the two differ.
    if (newDelete != heap)
    {
        EXPECT_FALSE(newDelete->Contains(device.Get()));
    }
}

// The default vertex buffers are the device's own: destroying it gives their memory back.
TEST(GfxDeviceMetal, DestructionReleasesTheDefaultVertexBuffers)
{
    mtl::AutoreleasePool pool;
    // Lives outside the device's scope because the pointer is examined after the device is gone.
    mtl::Object* native = nullptr;
    {
        MetalDeviceScope device;
        ASSERT_NE(device.Get(), nullptr);
        int stride = 0;
        GfxBuffer* normals = device->GetDefaultVertexBuffer(2, 0, &stride);
        ASSERT_NE(normals, nullptr);
        native = static_cast<mtl::Object*>(device->GetNativeVertexBuffer(normals));
        ASSERT_NE(native, nullptr);
        native->Retain(); // kept alive to be looked at after the device is gone
    }
    // The buffer's storage and its allocator's chunk both held it; what is left is ours and
    // the autorelease pool's.
    EXPECT_EQ(native->RetainCount(), 2) << "the device let go of its default buffer";
    // Gives back the reference taken above. The remaining one belongs to the pool and goes when
    // the pool drains at the end of the test.
    native->Release();
}

TEST(GfxDeviceMetal, TheFeatureSetsDecideTargetsAndTextureFormats)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        std::vector<uint32_t> featureSets;
        int targets;
        bool astc;
    };
    const Case cases[] = {
        { "family 1 version 3: eight targets and ASTC", { 1 }, 8, true },
        { "family 3 only: four targets, no ASTC", { 4, 7 }, 4, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Creation fills the global capabilities from the feature sets, so each case needs a
        // device of its own, made before the capabilities are read.
        MetalDeviceScope device(c.featureSets);
        const GraphicsCapabilities& caps = GetGraphicsCapabilities();
        EXPECT_EQ(caps.maxMRTs, c.targets);
        // Entries 48 to 59 are the twelve ASTC formats. They are switched on or off together, so
        // one flag per case is enough.
        for (int astc = 48; astc <= 59; ++astc)
            EXPECT_EQ(caps.textureFormatSupported[astc], c.astc) << astc;
        // Taken as they come: 8-bit and float formats, PVRTC, ETC2/EAC; decoded on the CPU: DXT,
        // BC4-BC7 and ETC1.
        for (int supported : { 1, 4, 9, 13, 17, 22, 30, 33, 41, 47, 62, 63 })
            EXPECT_TRUE(caps.textureFormatSupported[supported]) << supported;
        for (int unsupported : { 0, 10, 11, 12, 23, 24, 27, 34, 40, 60, 61 })
            EXPECT_FALSE(caps.textureFormatSupported[unsupported]) << unsupported;
    }
}

// Bit (1 << n) of every format entry's mask for each of 2, 4 and 8 samples the device takes; a
// device that cannot be asked is taken to support all three.
TEST(GfxDeviceMetal, TheSampleMaskHoldsTheCountsTheDeviceTakesOrAllWhenItCannotBeAsked)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas below can capture nothing. The mask is worked
        // out during creation, which means the hook has to change the native device before that;
        // null leaves the device with its defaults.
        void (*prepare)(mtl::Device&);
        // With 2 and 4 samples the mask is (1 << 2) | (1 << 4) = 4 + 16 = 0x14; 8 samples add 1 <<
        // 8 = 0x100. A count of 1 sets no bit, which is why { 1, 2, 8 } gives 0x104 and not 0x106.
        uint32_t mask;
    };
    const Case cases[] = {
        { "the in-memory device's 1, 2 and 4 samples: bits 2 and 4", nullptr, 0x14u },
        { "2 and 8 samples: bits 2 and 8", [](mtl::Device& d) { d.SetSupportedSampleCounts({ 1, 2, 8 }); }, 0x104u },
        { "no answer to supportsTextureSampleCount:: bits 2, 4 and 8",
          [](mtl::Device& d) { d.SetRespondsToSelector("supportsTextureSampleCount:", false); }, 0x114u },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The table is global and still holds the previous case's masks. Zeroing it first proves
        // that the values checked below were written by this case's device.
        for (auto& table : GetGraphicsCapabilities().renderTextureSampleMask)
            for (uint32_t& mask : table)
                mask = 0;
        for (uint32_t& mask : GetGraphicsCapabilities().depthSampleMask)
            mask = 0;
        MetalDeviceScope device({}, c.prepare);
        ASSERT_NE(device.Get(), nullptr);
        const GraphicsCapabilities& caps = GetGraphicsCapabilities();
        for (const auto& table : caps.renderTextureSampleMask)
            for (uint32_t mask : table)
                EXPECT_EQ(mask, c.mask);
        for (uint32_t mask : caps.depthSampleMask)
            EXPECT_EQ(mask, c.mask);
    }
}

TEST(GfxDeviceMetal, CapsReportComputeAndTheShellsGraphicsMemoryEstimate)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        uint64_t (*estimate)();
        int32_t memoryMB;
    };
    const Case cases[] = {
        { "an estimate of 1536 MB", [] { return uint64_t(1536); }, 1536 },
        { "no estimate", nullptr, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both fields start at values no case expects, false and -1, so a creation that leaves
        // them untouched fails the checks. Zero would not do for the memory size, because it is
        // the right answer when there is no estimate.
        GetGraphicsCapabilities().hasComputeShaders = false;
        GetGraphicsCapabilities().graphicsMemoryMB = -1;
        // Set before the device is made, since the estimate is read during creation. A null hook
        // is allowed and reports 0 MB.
        GetMetalShellServices().graphicsMemory = c.estimate;
        {
            MetalDeviceScope device;
            EXPECT_TRUE(GetGraphicsCapabilities().hasComputeShaders);
            EXPECT_EQ(GetGraphicsCapabilities().graphicsMemoryMB, c.memoryMB);
        }
        // Cleared once the device is gone, so that devices made later do not pick up this case's
        // estimate.
        GetMetalShellServices().graphicsMemory = nullptr;
    }
}

TEST(GfxDeviceMetal, DeviceCreationChoosesMetalWhenSelected)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        bool enabled;
        bool expectDevice;
    };
    const Case cases[] = { { "metal enabled", true, true }, { "metal not enabled", false, false } };
    bool createdMap = false;
    // The map is created only if there is none yet, and createdMap makes sure that only a map made
    // here is destroyed at the end. One that was already there stays with its owner.
    if (GetTextureIdMapTable() == nullptr)
    {
        CreateTextureIdMap();
        createdMap = true;
    }
    // Installs the hook through which the general creation path reaches the Metal back end. It is
    // global too and is set back to null after the loop.
    RegisterMetalDeviceCreation();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mtl::SetMetalEnabled(c.enabled);
        // Graphics API 4 has to resolve to the Metal renderer; otherwise the creation below would
        // exercise some other back end and the result would say nothing about this one.
        ASSERT_EQ(RendererKindForAPI(4), kRendererMetal);
        ConsoleCapture console;
        GfxDevice* device = CreateRealGfxDevice(RendererKindForAPI(4));
        EXPECT_EQ(device != nullptr, c.expectDevice);
        if (device != nullptr)
        {
            EXPECT_NE(dynamic_cast<GfxDeviceMetal*>(device), nullptr);
            // No MetalDeviceScope owns this device, so the test takes it down by hand in two
            // steps: run the destructor, then free the memory under the label it was allocated
            // with. A plain delete would bypass that label.
            device->~GfxDevice();
            FreeLabelled(device, kMemGfxDevice);
        }
    }
    GetGfxDeviceSetupServices().createMetalDevice = nullptr;
    if (createdMap)
        DestroyTextureIdMap();
}

TEST(GfxDeviceMetal, DepthStatesMapToReversedCompareWithLabels)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    struct Case
    {
        uint8_t engineFunc;
        // Depth is reversed, with nearer fragments holding the larger value, so the ordered
        // comparisons change direction: engine value 2 becomes Greater and 5 becomes Less. Equal
        // and always read the same both ways, and 0 is treated as always.
        mtl::CompareFunction expected;
    };
    const Case cases[] = {
        { 2, mtl::CompareFunctionGreater }, { 4, mtl::CompareFunctionGreaterEqual }, { 5, mtl::CompareFunctionLess },
        { 7, mtl::CompareFunctionLessEqual }, { 3, mtl::CompareFunctionEqual }, { 8, mtl::CompareFunctionAlways },
        { 0, mtl::CompareFunctionAlways },
    };
    // Follows the number the device puts in each label. It goes up by one for each native state
    // created, so the third case must be named DepthState_#2; an extra state made anywhere in the
    // loop would shift the later names.
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.engineFunc));
        DepthStateDesc desc;
        desc.depthFunc = c.engineFunc;
        const DeviceDepthState* state = device->CreateDepthState(desc);
        EXPECT_EQ(state, device->CreateDepthState(desc)); // interned
        // GetDepthStencilState takes no description and answers for the state set last, so this
        // call has to come first.
        device->SetDepthState(state);
        mtl::DepthStencilState* ds = device->GetDepthStencilState(true, false);
        ASSERT_NE(ds, nullptr);
        EXPECT_EQ(ds->depthCompareFunction, c.expected);
        EXPECT_EQ(ds->GetLabel(), "DepthState_#" + std::to_string(index));
        EXPECT_EQ(device->GetDepthStencilState(true, false), ds); // cached
        ++index;
    }
    // Seven cases leave seven entries: the repeated lookups added none. Engine values 8 and 0 both
    // end in the always comparison yet take an entry each, so entries are not shared by native
    // compare function.
    EXPECT_EQ(device->DepthStencilCacheSize(), std::size(cases));
}

TEST(GfxDeviceMetal, SamplerAnisotropyIsClampedToSixteen)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    struct Case
    {
        int aniso;
        // The anisotropy is held between 1 and 16: 32 comes down to 16, 4 passes unchanged and 0
        // is raised to 1.
        uint32_t expected;
        int filter, wrap;
        mtl::SamplerAddressMode mode;
        const char* label;
    };
    const Case cases[] = {
        { 32, 16, 1, 0, mtl::SamplerAddressModeRepeat, "Sampler_flt1_wrap0" },
        { 4, 4, 2, 1, mtl::SamplerAddressModeClampToEdge, "Sampler_flt2_wrap1" },
        { 0, 1, 0, 1, mtl::SamplerAddressModeClampToEdge, "Sampler_flt0_wrap1" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.aniso);
        // Filter, wrap and anisotropy sit in bytes 4, 5 and 6 of the eight-byte key. The label is
        // built from the first two only, so filter 2 with wrap 1 gives Sampler_flt2_wrap1 whatever
        // the anisotropy.
        const uint8_t key[8] = { 0, 0, 0, 0, uint8_t(c.filter), uint8_t(c.wrap), uint8_t(c.aniso), 0 };
        mtl::SamplerState* s = device->GetSamplerState(key);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->values.maxAnisotropy, c.expected);
        EXPECT_EQ(s->values.sAddressMode, c.mode);
        EXPECT_EQ(s->GetLabel(), c.label);
    }
}

TEST(GfxDeviceMetal, ClearByLoadActionReadsBack)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    struct Case
    {
        const char* name;
        RenderTextureFormat format;
        float color[4];
        // Expected bytes are in RGBA order whatever the surface's own layout. Blue in a BGRA
        // surface lies in memory as 255, 0, 0, 255 and has to come back as 0, 0, 255, 255, so the
        // readback must swap red and blue.
        std::vector<uint8_t> expectedRGBA;
    };
    const Case cases[] = {
        { "RGBA8", 7, { 1.0f, 0.0f, 0.0f, 1.0f }, Bytes({ 255, 0, 0, 255 }) },
        { "BGRA8 read as RGBA", 0, { 0.0f, 0.0f, 1.0f, 1.0f }, Bytes({ 0, 0, 255, 255 }) },
        { "RGBA8 mixed", 7, { 0.0f, 1.0f, 0.0f, 0.0f }, Bytes({ 0, 255, 0, 0 }) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device->BeginFrame();
        const TextureID id = CreateTextureIDGlobal();
        RenderSurfaceBase* color = device->CreateColorSurface(id, 4, 4, 1, 1, kTexDim2D, c.format, 0);
        ASSERT_NE(static_cast<RenderSurfaceMetal*>(color)->texture, nullptr);
        RenderTargetBinding binding;
        binding.color[0] = color;
        binding.colorCount = 1;
        // Binding targets only notes them and opens no pass. That lets the clear that follows
        // become the load action of the pass it opens, with no draw needed.
        device->SetRenderTargets(binding);
        EXPECT_FALSE(device->IsPassOpen());
        device->Clear(1, c.color, 1.0f, 0);
        ASSERT_TRUE(device->IsPassOpen());

        // The filler 0x55 is a value no case expects, so a pixel the readback fails to write shows
        // up as a mismatch.
        std::vector<uint8_t> pixels(4 * 4 * 4, 0x55);
        ImageReference image;
        image.format = 4;
        image.width = 4;
        image.height = 4;
        // Four pixels of four bytes make a 16-byte row, with no padding between rows. Pixel i
        // therefore starts at byte i * 4 in the loop below.
        image.rowBytes = 16;
        image.pixels = pixels.data();
        // Called while the frame is still open: the readback commits the work encoded so far by
        // itself, so the clear has run by the time the pixels are copied out.
        EXPECT_TRUE(device->ReadPixelsToImage(image, 0, 0, 4, 4, 0, 0));
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(std::vector<uint8_t>(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4), c.expectedRGBA) << "pixel " << i;
        device->PresentFrame();
        device->DestroySurface(color);
    }
}

TEST(GfxDeviceMetal, ClearInsideOpenPassDrawsAQuad)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    device->BeginFrame();
    RenderSurfaceBase* color = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 7, 0);
    RenderTargetBinding binding;
    binding.color[0] = color;
    binding.colorCount = 1;
    device->SetRenderTargets(binding);
    const float red[4] = { 1, 0, 0, 1 }, blue[4] = { 0, 0, 1, 1 };
    // No pass is open yet, so red becomes the load action of a new one.
    device->Clear(1, red, 1.0f, 0);
    device->Clear(1, blue, 1.0f, 0); // pass already open: a quad, recorded not rasterised
    mtl::CommandBuffer* buffer = device->GetCurrentCommandBuffer();
    const mtl::CommandEncoder* render = LastEncoderOfKind(buffer, "render");
    ASSERT_NE(render, nullptr);
    // Exactly one indexed draw: the blue clear. A second one would mean that the red clear had
    // been drawn as well.
    EXPECT_EQ(CountSelector(render, "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:instanceCount:"), 1);
    std::vector<uint8_t> pixels(16);
    ImageReference image;
    image.width = image.height = 2;
    image.rowBytes = 8;
    image.pixels = pixels.data();
    // Frame data written since the last commit: the readback's commit records how much of the
    // current scratch chunk it carries.
    device->GetScratch().Allocate(40, nullptr, 1);
    // Picked up before the readback, so that the check below looks at the chunk the 40 bytes went
    // into even if the device has since moved to another.
    const metal::ScratchChunk* scratch = device->GetScratch().Current();
    ASSERT_NE(scratch, nullptr);
    EXPECT_TRUE(device->ReadPixelsToImage(image, 0, 0, 2, 2, 0, 0));
    EXPECT_EQ(scratch->committed, scratch->writeOffset);
    // Red and not blue, because the quad of the second clear is recorded but never rasterised.
    // Only the load action reaches the pixels.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), Bytes({ 255, 0, 0, 255 }));
    device->PresentFrame();
    device->DestroySurface(color);
}

TEST(GfxDeviceMetal, TextureCopiesBlitOrDrawByFormat)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    struct Case
    {
        const char* name;
        TextureFormat destinationFormat;
        bool region;
        bool expectCopied;
        const char* encoderKind;
    };
    const Case cases[] = {
        { "same format region", 4, true, true, "blit" },
        { "same format whole", 4, false, true, "blit" },
        { "converting whole copy is a draw", 14, false, false, "render" },
        { "converting region copy uses a view", 14, true, true, "blit" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device->BeginFrame();
        std::vector<uint8_t> source(4 * 4 * 4), blank(4 * 4 * 4, 0);
        // Bytes run from 1 to 64, all different and none zero. A blank destination can't match
        // them, and a copy from the wrong place can't either.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<uint8_t>(i + 1);
        const TextureID src = CreateTextureIDGlobal(), dst = CreateTextureIDGlobal();
        device->UploadTexture2D(src, kTexDim2D, source.data(), source.size(), 4, 4, 4, 1, 0, 0, kTexColorSpaceLinear);
        device->UploadTexture2D(dst, kTexDim2D, blank.data(), blank.size(), 4, 4, c.destinationFormat, 1, 0, 0, kTexColorSpaceLinear);
        // The region is the 2 by 2 block at (1,1) of the source, and it lands at the destination's
        // origin.
        if (c.region)
            device->CopyTextureRegion(src, 0, 0, 1, 1, 2, 2, dst, 0, 0, 0, 0);
        else
            device->CopyTexture(src, dst);
        // Holds a reference across PresentFrame, after which the device need not keep this buffer.
        // Without it the wait below could touch a freed object.
        mtl::CommandBuffer* buffer = mtl::Retained(device->GetCurrentCommandBuffer());
        ASSERT_NE(buffer, nullptr);
        // The uploads came earlier, so the last encoder is the one the copy used, and its kind
        // tells a blit from a draw.
        const mtl::CommandEncoder* last = buffer->Encoders().empty() ? nullptr : buffer->Encoders().back();
        ASSERT_NE(last, nullptr);
        EXPECT_STREQ(last->Kind(), c.encoderKind);
        device->PresentFrame();
        // The destination's bytes mean something only once the blit has run, so the wait comes
        // before they are read.
        buffer->WaitUntilCompleted();
        buffer->Release();
        mtl::Texture* out = static_cast<mtl::Texture*>(static_cast<mtl::Object*>(device->GetNativeTextureHandle(dst)));
        ASSERT_NE(out, nullptr);
        const uint8_t* bytes = out->LevelBytes(0, 0);
        // Region (1,1)-(3,3) of the source, or all of it, arrives byte for byte.
        const size_t rowBytes = 16;
        // Pixel (1,1) lies one 16-byte row and one 4-byte pixel into the source, at byte 20, where
        // the value is 21.
        const size_t srcStart = c.region ? rowBytes + 4 : 0;
        // Eight bytes are the first two pixels of the top row, the full width of the region. The
        // converting draw is only recorded, so its destination stays blank and the comparison is
        // expected to fail there.
        EXPECT_EQ(std::memcmp(bytes, source.data() + srcStart, 8) == 0, c.expectCopied);
        device->DeleteTexture(src);
        device->DeleteTexture(dst);
    }
}

TEST(GfxDeviceMetal, ComputeDispatchIsRecordedWithGroupsAndBuffers)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    device->BeginFrame();
    std::string blob = "kernel void computeMain(device float* data [[buffer(0)]]) {}";
    const uint32_t groupSize[3] = { 8, 4, 1 };
    // A compute blob is the kernel's source text followed directly by three 32-bit thread counts,
    // 12 bytes in all, with no separator or length field.
    blob.append(reinterpret_cast<const char*>(groupSize), sizeof(groupSize));
    ComputeProgramHandle program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(blob.data()), blob.size());
    ASSERT_NE(program, nullptr);
    const ComputeBufferID id = device->CreateComputeBufferID();
    device->CreateComputeBuffer(id, 16, 4, 0);
    // The kernel's text names slot 0 while the call asks for 2, so the index recorded below can
    // only have come from this argument.
    const int binding = 2;
    device->SetComputeProgram(program);
    device->ApplyComputeResources(0, nullptr, nullptr, nullptr, nullptr, 1, &id, &binding, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    device->DispatchComputeProgram(program, 3, 2, 1);
    const mtl::CommandEncoder* compute = LastEncoderOfKind(device->GetCurrentCommandBuffer(), "compute");
    ASSERT_NE(compute, nullptr);
    // The dispatch closes its own encoder. A command buffer takes one open encoder at a time, so
    // leaving it open would get in the way of the next pass or blit.
    EXPECT_TRUE(compute->IsEnded());
    // The checks inside the loop run only if a matching command turns up. These flags make a
    // missing command a failure instead of a silent pass.
    bool sawDispatch = false, sawBuffer = false;
    for (const mtl::EncodedCommand& c : compute->Commands())
    {
        if (c.selector == "dispatchThreadgroups:threadsPerThreadgroup:")
        {
            sawDispatch = true;
            // The first three numbers are the group counts from the call and the last three the
            // group size from the blob, so this dispatch covers 24 by 8 by 1 threads.
            EXPECT_EQ(c.ints, (std::vector<int64_t>{ 3, 2, 1, 8, 4, 1 }));
        }
        if (c.selector == "setBuffer:offset:atIndex:")
        {
            sawBuffer = true;
            EXPECT_EQ(c.ints, (std::vector<int64_t>{ 0, binding }));
            ASSERT_EQ(c.objects.size(), 1u);
            EXPECT_EQ(static_cast<void*>(c.objects[0]), device->GetNativeComputeBuffer(id));
        }
    }
    EXPECT_TRUE(sawDispatch);
    EXPECT_TRUE(sawBuffer);
    device->DestroyComputeBuffer(id);
    device->DestroyComputeProgram(program);
    // Destroying a program also resets the caller's handle, so the variable can't go on pointing
    // at it.
    EXPECT_EQ(program, nullptr);
}

// Data written into a compute buffer that a dispatch encoded this frame reads goes to fresh
// storage: the dispatch keeps reading what it was given, later readers get the new values.
TEST(GfxDeviceMetal, ComputeBufferDataADispatchMayStillReadGoesToFreshStorage)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    device->BeginFrame();
    std::string blob = "kernel void computeMain(device float* data [[buffer(0)]]) {}";
    const uint32_t groupSize[3] = { 1, 1, 1 };
    blob.append(reinterpret_cast<const char*>(groupSize), sizeof(groupSize));
    ComputeProgramHandle program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(blob.data()), blob.size());
    ASSERT_NE(program, nullptr);
    const ComputeBufferID id = device->CreateComputeBufferID();
    device->CreateComputeBuffer(id, 4, 4, 0);
    const float first[4] = { 1, 2, 3, 4 }, second[4] = { 5, 6, 7, 8 };
    device->SetComputeBufferData(id, first, sizeof(first));
    const int binding = 0;
    device->SetComputeProgram(program);
    device->ApplyComputeResources(0, nullptr, nullptr, nullptr, nullptr, 1, &id, &binding, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    device->DispatchComputeProgram(program, 1, 1, 1);
    const mtl::CommandEncoder* compute = LastEncoderOfKind(device->GetCurrentCommandBuffer(), "compute");
    ASSERT_NE(compute, nullptr);
    mtl::Buffer* encoded = nullptr;
    // Finds the native buffer the dispatch was bound to. It has to be taken from the recorded
    // command, because the id leads to different storage after the next write.
    for (const mtl::EncodedCommand& c : compute->Commands())
        if (c.selector == "setBuffer:offset:atIndex:" && c.objects.size() == 1)
            encoded = static_cast<mtl::Buffer*>(c.objects[0]);
    ASSERT_NE(encoded, nullptr);
    device->SetComputeBufferData(id, second, sizeof(second));
    float read[4] = {};
    // The values begin four bytes into the native storage, so the four floats occupy bytes 4 to
    // 19. GetComputeBufferData below takes no such offset from its caller.
    std::memcpy(read, static_cast<const unsigned char*>(encoded->Contents()) + 4, sizeof(read));
    EXPECT_EQ(std::vector<float>(read, read + 4), std::vector<float>(first, first + 4)) << "what the dispatch was given";
    device->GetComputeBufferData(id, read, sizeof(read));
    EXPECT_EQ(std::vector<float>(read, read + 4), std::vector<float>(second, second + 4));
    // The id stays valid while the native buffer behind it changes. A native pointer kept from
    // before a write may therefore be out of date and should be fetched again.
    EXPECT_NE(device->GetNativeComputeBuffer(id), static_cast<const void*>(encoded));
    device->DestroyComputeBuffer(id);
    device->DestroyComputeProgram(program);
}

TEST(GfxDeviceMetal, ComputeProgramRejectsBadBlobs)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    struct Case
    {
        const char* name;
        std::string source;
        // The second case asks for 64 * 64 * 1 = 4096 threads in one group, which is refused
        // although its entry point is present.
        uint32_t groups[3];
    };
    const Case cases[] = {
        { "no entry point", "kernel void other() {}", { 1, 1, 1 } },
        { "too many threads", "kernel void computeMain() {}", { 64, 64, 1 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string blob = c.source;
        blob.append(reinterpret_cast<const char*>(c.groups), sizeof(c.groups));
        ConsoleCapture console;
        EXPECT_EQ(device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(blob.data()), blob.size()), nullptr);
    }
    // Three bytes are fewer than the 12 that hold the group size. The length has to be tested
    // before the counts are looked for at the end, since 3 - 12 would wrap round in an unsigned
    // size.
    EXPECT_EQ(device->CreateComputeProgram(reinterpret_cast<const uint8_t*>("abc"), 3), nullptr);
}

// The bound-buffer cache skips a buffer already bound at its slot, and forgets everything when
// the state is invalidated: the same buffer is sent again afterwards.
// The device forces rebinding from start-up on: a bind of the buffer already bound is sent
// again, before and after the state is invalidated.
TEST(GfxDeviceMetal, EveryBindOfTheSameBufferIsSent)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    device->BeginFrame();
    std::string blob = "kernel void computeMain(device float* data [[buffer(0)]]) {}";
    const uint32_t groupSize[3] = { 1, 1, 1 };
    blob.append(reinterpret_cast<const char*>(groupSize), sizeof(groupSize));
    ComputeProgramHandle program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(blob.data()), blob.size());
    ASSERT_NE(program, nullptr);
    const ComputeBufferID id = device->CreateComputeBufferID();
    device->CreateComputeBuffer(id, 16, 4, 0);
    const int binding = 1;
    device->SetComputeProgram(program);
    // Adds up the buffer binds over all encoders of the current command buffer, so the count is a
    // running total and does not depend on whether two calls share an encoder.
    auto bindsSent = [&] {
        int count = 0;
        for (const mtl::CommandEncoder* e : device->GetCurrentCommandBuffer()->Encoders())
            count += CountSelector(e, "setBuffer:offset:atIndex:");
        return count;
    };
    device->ApplyComputeResources(0, nullptr, nullptr, nullptr, nullptr, 1, &id, &binding, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    device->ApplyComputeResources(0, nullptr, nullptr, nullptr, nullptr, 1, &id, &binding, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(bindsSent(), 2) << "the second bind is not skipped";
    device->InvalidateState();
    device->ApplyComputeResources(0, nullptr, nullptr, nullptr, nullptr, 1, &id, &binding, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(bindsSent(), 3) << "sent again after the state was invalidated";
    device->DestroyComputeBuffer(id);
    device->DestroyComputeProgram(program);
}

// A whole copy into a format no shader draws into copies the bytes through a view of the
// destination in the source's format, as a region copy does.
TEST(GfxDeviceMetal, AWholeCopyIntoAFormatNoShaderDrawsTakesAView)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    // The destination's format decides the route. R8 can be drawn into and A8 can't, so the
    // conversion by draw seen in TextureCopiesBlitOrDrawByFormat is not open to this copy.
    EXPECT_TRUE(IsMetalRenderableFormat(mtl::PixelFormatR8Unorm));
    EXPECT_FALSE(IsMetalRenderableFormat(mtl::PixelFormatA8Unorm));
    device->BeginFrame();
    std::vector<uint8_t> source(16), blank(16, 0);
    // Gives 3, 10, 17 and so on up to 108: one byte for each of the 16 pixels, all different and
    // none zero.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7 + 3);
    const TextureID src = CreateTextureIDGlobal(), dst = CreateTextureIDGlobal();
    device->UploadTexture2D(src, kTexDim2D, source.data(), source.size(), 4, 4, 63, 1, 0, 0, kTexColorSpaceLinear); // R8
    device->UploadTexture2D(dst, kTexDim2D, blank.data(), blank.size(), 4, 4, 1, 1, 0, 0, kTexColorSpaceLinear);   // A8
    const auto formatOf = [&](TextureID id) {
        return static_cast<mtl::Texture*>(static_cast<mtl::Object*>(device->GetNativeTextureHandle(id)))->GetPixelFormat();
    };
    // Confirms that the uploads kept two different native formats. Had both come out the same, the
    // copy would be an ordinary blit and would prove nothing about views.
    ASSERT_EQ(formatOf(src), mtl::PixelFormatR8Unorm);
    ASSERT_EQ(formatOf(dst), mtl::PixelFormatA8Unorm);
    device->CopyTexture(src, dst);
    mtl::CommandBuffer* buffer = mtl::Retained(device->GetCurrentCommandBuffer());
    ASSERT_NE(buffer, nullptr);
    ASSERT_FALSE(buffer->Encoders().empty());
    EXPECT_STREQ(buffer->Encoders().back()->Kind(), "blit");
    device->PresentFrame();
    buffer->WaitUntilCompleted();
    buffer->Release();
    mtl::Texture* out = static_cast<mtl::Texture*>(static_cast<mtl::Object*>(device->GetNativeTextureHandle(dst)));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::memcmp(out->LevelBytes(0, 0), source.data(), source.size()), 0);
    device->DeleteTexture(src);
    device->DeleteTexture(dst);
}

// Without compute support in the capabilities a valid blob makes no program.
TEST(GfxDeviceMetal, ComputeProgramNeedsComputeSupport)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    std::string blob = "kernel void computeMain() {}";
    const uint32_t groupSize[3] = { 1, 1, 1 };
    blob.append(reinterpret_cast<const char*>(groupSize), sizeof(groupSize));
    GraphicsCapabilities& caps = GetGraphicsCapabilities();
    // The flag is global, so its value is kept and put back after the loop for the tests that
    // follow.
    const bool saved = caps.hasComputeShaders;
    // The supported case shows that the blob itself is good, so null in the second case can only
    // come from the flag. As the device already exists, the flag must be read at each program
    // creation and not once at start-up.
    for (const bool supported : { true, false })
    {
        SCOPED_TRACE(supported);
        caps.hasComputeShaders = supported;
        ComputeProgramHandle program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(blob.data()), blob.size());
        EXPECT_EQ(program != nullptr, supported);
        if (program != nullptr)
            device->DestroyComputeProgram(program);
    }
    caps.hasComputeShaders = saved;
}

TEST(MetalFramePacing, FifthPresentBlocksUntilACompletion)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    // While completion is held, committed command buffers do not finish and nothing signals the
    // frame semaphore. Four presents then take its count from 4 to 0 without blocking.
    device.Native()->HoldCompletion(true);
    const uint64_t committedBefore = device.Native()->CommittedCount();
    for (int i = 0; i < 4; ++i)
    {
        device->BeginFrame();
        device->PresentFrame();
    }
    EXPECT_EQ(device.Native()->CommittedCount(), committedBefore + 4);
    EXPECT_EQ(device->GetFrameSemaphore().Count(), 0);
    // The fifth present blocks, so it runs on a thread of its own, leaving this one free to look
    // at the counts and let completion go. Autorelease pools belong to a thread, hence the second
    // pool.
    std::thread fifth([&device] {
        mtl::AutoreleasePool threadPool;
        device->BeginFrame();
        device->PresentFrame();
    });
    // The fifth present is inside the semaphore wait once the count went negative.
    while (device->GetFrameSemaphore().Count() != -1)
        std::this_thread::yield();
    // Still four commits: the wait comes before the commit, so a blocked frame has not reached the
    // queue.
    EXPECT_EQ(device.Native()->CommittedCount(), committedBefore + 4);
    // Must come before the join. With completion still held, the fifth present would never return
    // and the join would wait for ever.
    device.Native()->HoldCompletion(false);
    fifth.join();
    EXPECT_EQ(device.Native()->CommittedCount(), committedBefore + 5);
    device.Native()->WaitUntilIdle();
    // Five presents took the count from 4 to -1 and five completions bring it back to 4. The wait
    // for idle is needed first, because the signals arrive as the buffers complete.
    EXPECT_EQ(device->GetFrameSemaphore().Count(), 4);
}

TEST(GfxDeviceMetal, BeginFrameTwiceAcquiresOnce)
{
    mtl::AutoreleasePool pool;
    // A static can be used by the lambda below without a capture. It is reset on the next line
    // because its initialiser runs only once, even if the test is repeated in one process.
    static int starts = 0;
    starts = 0;
    GetMetalShellServices().startFrameRendering = [] { ++starts; };
    {
        MetalDeviceScope device;
        ASSERT_NE(device.Get(), nullptr);
        device->BeginFrame();
        device->BeginFrame();
        EXPECT_EQ(starts, 1);
        EXPECT_TRUE(device->IsInsideFrame());
        // Once the frame has been ended and presented, the next BeginFrame counts as a new one and
        // calls the hook again.
        device->EndFrame();
        device->PresentFrame();
        device->BeginFrame();
        EXPECT_EQ(starts, 2);
    }
    GetMetalShellServices().startFrameRendering = nullptr;
}

TEST(GfxDeviceMetal, ViewportIsPendingUntilAPassOpens)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    device->BeginFrame();
    RenderSurfaceBase* color = device->CreateColorSurface(CreateTextureIDGlobal(), 8, 8, 1, 1, kTexDim2D, 7, 0);
    RenderTargetBinding binding;
    binding.color[0] = color;
    binding.colorCount = 1;
    device->SetRenderTargets(binding);
    RectInt rect;
    rect.x = 1;
    rect.y = 2;
    rect.width = 3;
    rect.height = 4;
    // With no pass open there is no encoder to send the viewport to, so the device only remembers
    // it. The draw below opens the pass and sends it.
    device->SetViewport(rect);
    EXPECT_EQ(device->GetViewport(), rect);
    EXPECT_FALSE(device->IsPassOpen());
    device->DrawWithoutVertices(kPrimitiveTriangles, 3, 1);
    const mtl::CommandEncoder* render = LastEncoderOfKind(device->GetCurrentCommandBuffer(), "render");
    ASSERT_NE(render, nullptr);
    ASSERT_FALSE(render->Commands().empty());
    // The viewport has to be the very first command of the pass; sent any later, the draw could
    // run with the wrong one.
    const mtl::EncodedCommand& first = render->Commands().front();
    EXPECT_EQ(first.selector, "setViewport:");
    // The rectangle's x, y, width and height come first, followed by the depth range from 0 to 1,
    // which the caller never gave.
    EXPECT_EQ(first.floats, (std::vector<double>{ 1, 2, 3, 4, 0, 1 }));
    device->DisableScissor();
    EXPECT_FALSE(device->IsScissorEnabled());
    device->PresentFrame();
    device->DestroySurface(color);
}
