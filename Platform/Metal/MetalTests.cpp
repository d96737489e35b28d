/*
 * Exercises the mtl classes through their public calls and checks texels, buffer bytes, recorded
 * commands and reference counts. Most tests share a fixture that owns a device and a queue and
 * follow one path: make resources, encode into a command buffer, end the encoder, commit, wait,
 * then read back. Work runs on another thread after the commit, so results are read after
 * WaitUntilCompleted. Misuse is checked through null results and the device's validation error
 * count. Objects from New methods are released by the tests, while command buffers and encoders
 * are left to an autorelease pool.
 */
#include "Platform/Metal/Metal.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Gives each test a fresh device and queue, so error and completion counts start anew and can be
// compared with exact numbers.
class MetalStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Enabling comes first because CreateSystemDefaultDevice returns null while Metal is
        // disabled.
        mtl::SetMetalEnabled(true);
        device = mtl::CreateSystemDefaultDevice();
        // If this fails, googletest skips the test body but still calls TearDown, with queue still
        // null.
        ASSERT_NE(device, nullptr);
        queue = device->NewCommandQueue();
    }
    void TearDown() override
    {
        mtl::SafeRelease(queue);
        mtl::SafeRelease(device);
        // The switch is global to the process, so it is turned off again for the tests that
        // follow.
        mtl::SetMetalEnabled(false);
    }

    // Returns a texture the caller must release, or null when the device refuses the description.
    // More than one sample selects the multisample type.
    mtl::Texture* MakeTexture(mtl::PixelFormat format, uint32_t w, uint32_t h, uint32_t samples = 1, uint32_t levels = 1)
    {
        // A counted object on the stack: it ends with this function, so nothing may bring its
        // count to 0 through Release.
        mtl::TextureDescriptor d;
        d.pixelFormat = format;
        d.width = w;
        d.height = h;
        d.sampleCount = samples;
        d.mipmapLevelCount = levels;
        d.textureType = samples > 1 ? mtl::TextureType2DMultisample : mtl::TextureType2D;
        d.usage = mtl::TextureUsageRenderTarget | mtl::TextureUsageShaderRead;
        return device->NewTextureWithDescriptor(d);
    }

    mtl::Device* device = nullptr;
    mtl::CommandQueue* queue = nullptr;
    // Collects what the test autoreleases. Being a member, it drains when the fixture is
    // destroyed, which is after TearDown, so command buffers and encoders stay usable through the
    // whole body.
    mtl::AutoreleasePool pool;
};

TEST(MetalAvailability, UnavailableUnlessEnabled)
{
    // Set explicitly, so that the result does not depend on ORVEX_ENABLE_METAL in the environment
    // of the test run.
    mtl::SetMetalEnabled(false);
    EXPECT_EQ(mtl::CreateSystemDefaultDevice(), nullptr);
    mtl::SetMetalEnabled(true);
    mtl::Device* device = mtl::CreateSystemDefaultDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->SupportsFeatureSet(7));
    EXPECT_FALSE(device->SupportsFeatureSet(2));
    EXPECT_TRUE(device->SupportsTextureSampleCount(4));
    EXPECT_FALSE(device->SupportsTextureSampleCount(8));
    // Every query is answered until one is taken away, and only that one.
    EXPECT_TRUE(device->RespondsToSelector("supportsTextureSampleCount:"));
    device->SetRespondsToSelector("supportsTextureSampleCount:", false);
    EXPECT_FALSE(device->RespondsToSelector("supportsTextureSampleCount:"));
    EXPECT_TRUE(device->RespondsToSelector("supportsFeatureSet:"));
    device->SetRespondsToSelector("supportsTextureSampleCount:", true);
    EXPECT_TRUE(device->RespondsToSelector("supportsTextureSampleCount:"));
    device->Release();
    mtl::SetMetalEnabled(false);
}

TEST(MetalClasses, LookedUpByName)
{
    const mtl::ClassObject* texture = mtl::ClassNamed("MTLTextureDescriptor");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->HasProperty("usage"));
    mtl::Object* instance = texture->New();
    // New returns a plain Object, so the cast is what shows that the table row creates the type
    // its name promises.
    EXPECT_NE(dynamic_cast<mtl::TextureDescriptor*>(instance), nullptr);
    instance->Release();
    // Together with MTLTextureDescriptor these fifteen names cover the sixteen rows of the class
    // table.
    const char* names[] = { "MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor", "MTLComputePipelineDescriptor",
                            "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
                            "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor", "MTLRenderPassStencilAttachmentDescriptor",
                            "MTLSamplerDescriptor", "MTLVertexDescriptor", "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor",
                            "MTLCompileOptions" };
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        const mtl::ClassObject* c = mtl::ClassNamed(name);
        ASSERT_NE(c, nullptr);
        // MTLTextureDescriptor alone lists properties; the other rows point to the empty list.
        EXPECT_FALSE(c->HasProperty("usage"));
        // Creates and destroys in one step, which runs each constructor and destructor pair
        // without any setter having been called.
        c->New()->Release();
    }
    EXPECT_EQ(mtl::ClassNamed("MTLNoSuchDescriptor"), nullptr);
}

TEST(MetalObjects, AutoreleasePoolReleasesWhatWasHandedToIt)
{
    auto* error = new mtl::Error();
    // The second reference lets the test look at the object after the pool has given up the first.
    error->Retain();
    {
        mtl::AutoreleasePool pool;
        error->Autorelease();
        // Autorelease postpones the Release, so the count is still 2 while the pool is open and
        // drops to 1 when it closes.
        EXPECT_EQ(error->RetainCount(), 2);
    }
    EXPECT_EQ(error->RetainCount(), 1);
    error->Release();
}

namespace metaltests_detail
{
// Records the order objects go in; one of them autoreleases another as it goes.
struct Tracked : mtl::Object
{
    // Takes over the caller's reference to handOn without retaining it, and the destructor passes
    // that reference on to the pool.
    Tracked(std::string* log, char name, mtl::Object* handOn = nullptr) : log(log), name(name), handOn(handOn) {}
    ~Tracked() override
    {
        *log += name;
        if (handOn != nullptr)
            handOn->Autorelease();
    }
    // Borrowed: the string must outlive the tracked objects, so the test declares it before its
    // pools.
    std::string* log;
    char name;
    mtl::Object* handOn;
};
}

TEST(MetalObjects, NestedPoolsDrainTheirOwnObjectsInnermostFirst)
{
    using metaltests_detail::Tracked;
    std::string log;
    {
        // The outer pool holds a, the inner one b and c. The inner drain releases c first, which
        // logs c and pushes d; d is now the newest and goes next, then b. That gives "cdb", and a
        // follows when the outer pool closes.
        mtl::AutoreleasePool outer;
        (new Tracked(&log, 'a'))->Autorelease();
        {
            mtl::AutoreleasePool inner;
            (new Tracked(&log, 'b'))->Autorelease();
            // Released while the inner pool drains, it hands 'd' to that same pool.
            (new Tracked(&log, 'c', new Tracked(&log, 'd')))->Autorelease();
            {
                // Opened while a, b and c are waiting. Its mark equals the length of the list, so
                // closing it finds nothing above the mark.
                mtl::AutoreleasePool empty;
            }
            EXPECT_EQ(log, "") << "a pool with nothing of its own releases nothing";
        }
        EXPECT_EQ(log, "cdb");
    }
    EXPECT_EQ(log, "cdba");
    {
        // Every pool after them still drains: the count of autoreleased objects is back at 0.
        mtl::AutoreleasePool again;
        (new Tracked(&log, 'e'))->Autorelease();
    }
    EXPECT_EQ(log, "cdbae");
}

TEST_F(MetalStandIn, TextureRegionsRoundTripAndClipToTheLevel)
{
    mtl::Texture* t = MakeTexture(mtl::PixelFormatRGBA8Unorm, 4, 4, 1, 3);
    ASSERT_NE(t, nullptr);
    // Each level halves the size: 4, 2, 1, so level 2 is one texel wide.
    EXPECT_EQ(t->LevelWidth(2), 1u);
    std::array<uint32_t, 4> row = { 1, 2, 3, 4 };
    // Fills the second row of level 0. The last argument is the bytes per row, 4 texels of 4
    // bytes.
    t->ReplaceRegion(mtl::MakeRegion(0, 1, 4, 1), 0, row.data(), 16);
    std::array<uint32_t, 16> all{};
    t->GetBytes(all.data(), 16, mtl::MakeRegion(0, 0, 4, 4), 0);
    // Index 4 is the first texel of row 1; index 0, in the row above, must still be zero.
    EXPECT_EQ(all[4], 1u);
    EXPECT_EQ(all[7], 4u);
    EXPECT_EQ(all[0], 0u);
    // A region reaching past the edge is clipped; one starting outside changes nothing.
    std::array<uint32_t, 4> wide = { 9, 9, 9, 9 };
    // Starts in the last column and asks for four texels, so just one is written. The next call
    // starts at x = 4, which is already outside the level.
    t->ReplaceRegion(mtl::MakeRegion(3, 0, 4, 1), 0, wide.data(), 16);
    t->ReplaceRegion(mtl::MakeRegion(4, 0, 1, 1), 0, wide.data(), 16);
    t->GetBytes(all.data(), 16, mtl::MakeRegion(0, 0, 4, 4), 0);
    EXPECT_EQ(all[3], 9u);
    EXPECT_EQ(all[2], 0u);
    // Views share the texels.
    mtl::Texture* view = t->NewTextureView(mtl::PixelFormatBGRA8Unorm);
    ASSERT_NE(view, nullptr);
    uint32_t texel = 0;
    view->GetBytes(&texel, 4, mtl::MakeRegion(3, 1, 1, 1), 0);
    // The view is BGRA over RGBA texels and still reads the stored value 4, so GetBytes returns
    // the raw bytes without swapping channels.
    EXPECT_EQ(texel, 4u);
    EXPECT_EQ(t->NewTextureView(mtl::PixelFormatR8Unorm), nullptr); // another texel size
    view->Release();
    t->Release();
}

TEST_F(MetalStandIn, BadTextureDescriptorsMakeNothing)
{
    // Each description has one fault: no width, no format, or a level too many. A null texture is
    // what callers have to check for.
    EXPECT_EQ(MakeTexture(mtl::PixelFormatRGBA8Unorm, 0, 4), nullptr);
    EXPECT_EQ(MakeTexture(mtl::PixelFormatInvalid, 4, 4), nullptr);
    EXPECT_EQ(MakeTexture(mtl::PixelFormatRGBA8Unorm, 4, 4, 1, 4), nullptr); // 4×4 has 3 levels
    // Three refusals leave one validation error, so this count cannot stand in for checking the
    // returned pointer.
    EXPECT_EQ(device->ValidationErrorCount(), 1u);
}

TEST_F(MetalStandIn, PassLoadActionsClearAndStoreActionsResolve)
{
    // Four samples per texel, with a single-sample texture of the same size and format to receive
    // the resolve.
    mtl::Texture* msaa = MakeTexture(mtl::PixelFormatBGRA8Unorm, 8, 4, 4);
    mtl::Texture* resolved = MakeTexture(mtl::PixelFormatBGRA8Unorm, 8, 4);
    mtl::TextureDescriptor dd;
    dd.pixelFormat = mtl::PixelFormatDepth32Float;
    dd.width = 8;
    dd.height = 4;
    mtl::Texture* depth = device->NewTextureWithDescriptor(dd);
    ASSERT_TRUE(msaa && resolved && depth);

    auto* pass = new mtl::RenderPassDescriptor();
    pass->colorAttachments[0]->SetTexture(msaa);
    pass->colorAttachments[0]->SetResolveTexture(resolved);
    pass->colorAttachments[0]->loadAction = mtl::LoadActionClear;
    pass->colorAttachments[0]->storeAction = mtl::StoreActionMultisampleResolve;
    // Given in red, green, blue, alpha order, while the BGRA8 texel read back below starts with
    // blue. Green 0.5 is 127.5 and packs as 128.
    pass->colorAttachments[0]->clearColor = { 1.0, 0.5, 0.0, 1.0 };
    pass->depthAttachment->SetTexture(depth);
    pass->depthAttachment->loadAction = mtl::LoadActionClear;
    pass->depthAttachment->clearDepth = 0.25;

    mtl::CommandBuffer* cb = queue->MakeCommandBuffer();
    mtl::RenderCommandEncoder* encoder = cb->MakeRenderCommandEncoder(pass);
    // No pipeline is set, so the draw is recorded but leaves the cleared colour in place.
    encoder->DrawPrimitives(mtl::PrimitiveTypeTriangle, 0, 3);
    encoder->EndEncoding();
    cb->Commit();
    cb->WaitUntilCompleted();
    EXPECT_EQ(cb->Status(), mtl::CommandBufferStatusCompleted);

    unsigned char texel[4];
    // The last texel of the 8 by 4 texture, which shows that clear and resolve reach the far
    // corner.
    resolved->GetBytes(texel, 4, mtl::MakeRegion(7, 3, 1, 1), 0);
    EXPECT_EQ(texel[0], 0); // B
    EXPECT_EQ(texel[1], 128); // G
    EXPECT_EQ(texel[2], 255); // R
    EXPECT_EQ(texel[3], 255);
    float d = 0;
    // 32 is the row size of the depth texture, 8 texels of 4 bytes, though one texel is read.
    depth->GetBytes(&d, 32, mtl::MakeRegion(2, 2, 1, 1), 0);
    EXPECT_FLOAT_EQ(d, 0.25f);
    ASSERT_EQ(encoder->Commands().size(), 1u);
    EXPECT_EQ(encoder->Commands()[0].selector, "drawPrimitives:vertexStart:vertexCount:instanceCount:");
    // The numbers follow the selector's arguments: primitive type, first vertex 0, vertex count 3,
    // and an instance count of 1 that the call above did not pass.
    EXPECT_EQ(encoder->Commands()[0].ints, (std::vector<int64_t>{ 3, 0, 3, 1 }));
    // The descriptor holds references of its own to the textures, so the order of these releases
    // does not matter.
    pass->Release();
    msaa->Release();
    resolved->Release();
    depth->Release();
}

TEST_F(MetalStandIn, ClearColoursPackPerFormat)
{
    struct Case
    {
        mtl::PixelFormat format;
        mtl::ClearColor colour;
        // The texel as it lies in memory; its length says how many bytes are compared.
        std::vector<unsigned char> bytes;
    };
    // 0.5 gives 127.5 and rounds to 128, but in the sRGB case it is encoded first and gives 188,
    // while alpha 0.5 stays 128. 0.2 of 255 is 51. The halves 0x3C00 and 0xC000 and the float
    // 0x3F000000 appear with their low byte first.
    const Case cases[] = {
        { mtl::PixelFormatRGBA8Unorm, { 1, 0, 0.5, 1 }, { 255, 0, 128, 255 } },
        { mtl::PixelFormatRGBA8Unorm_sRGB, { 0.5, 0, 1, 0.5 }, { 188, 0, 255, 128 } },
        { mtl::PixelFormatR8Unorm, { 0.2, 1, 1, 1 }, { 51 } },
        { mtl::PixelFormatRG16Float, { 1, -2, 0, 0 }, { 0x00, 0x3C, 0x00, 0xC0 } },
        { mtl::PixelFormatR32Float, { 0.5, 0, 0, 0 }, { 0, 0, 0, 0x3F } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.format));
        // Sixteen bytes hold the largest texel PackClearColor writes, four 32-bit channels.
        unsigned char texel[16] = {};
        ASSERT_TRUE(mtl::PackClearColor(c.format, c.colour, texel));
        EXPECT_EQ(std::vector<unsigned char>(texel, texel + c.bytes.size()), c.bytes);
    }
    unsigned char texel[16];
    // Depth32Float has no case in PackClearColor, so the call reports false.
    EXPECT_FALSE(mtl::PackClearColor(mtl::PixelFormatDepth32Float, {}, texel));
}

TEST_F(MetalStandIn, BlitCopiesRegionsAndRefusesOtherTexelSizes)
{
    mtl::Texture* source = MakeTexture(mtl::PixelFormatRGBA8Unorm, 4, 4);
    mtl::Texture* target = MakeTexture(mtl::PixelFormatRGBA8Unorm_sRGB, 4, 4);
    mtl::Texture* narrow = MakeTexture(mtl::PixelFormatR8Unorm, 4, 4);
    std::array<uint32_t, 16> texels;
    // Each texel repeats its own index in all four bytes, so a copied value tells where it came
    // from.
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = 0x01010101u * i;
    source->ReplaceRegion(mtl::MakeRegion(0, 0, 4, 4), 0, texels.data(), 16);

    mtl::CommandBuffer* cb = queue->MakeCommandBuffer();
    mtl::BlitCommandEncoder* blit = cb->MakeBlitCommandEncoder();
    // Copies the 2 by 2 block at (1, 1), which is indices 5, 6, 9 and 10 in rows of four, to the
    // target's corner at indices 0, 1, 4 and 5. The target is sRGB but has the same texel size,
    // and the bytes arrive unconverted.
    blit->CopyFromTexture(source, 0, 0, { 1, 1, 0 }, { 2, 2, 1 }, target, 0, 0, { 0, 0, 0 });
    // Four-byte texels cannot go into one-byte texels, so this copy is refused and accounts for
    // the one validation error below.
    blit->CopyFromTexture(source, 0, 0, { 0, 0, 0 }, { 1, 1, 1 }, narrow, 0, 0, { 0, 0, 0 });
    blit->EndEncoding();
    // Nothing is copied before the GPU runs the buffer.
    uint32_t before = 1;
    target->GetBytes(&before, 4, mtl::MakeRegion(0, 0, 1, 1), 0);
    EXPECT_EQ(before, 0u);
    cb->Commit();
    cb->WaitUntilCompleted();

    std::array<uint32_t, 16> out{};
    target->GetBytes(out.data(), 16, mtl::MakeRegion(0, 0, 4, 4), 0);
    EXPECT_EQ(out[0], texels[5]);
    EXPECT_EQ(out[1], texels[6]);
    EXPECT_EQ(out[4], texels[9]);
    EXPECT_EQ(out[5], texels[10]);
    // The neighbour to the right of the copied block must stay zero.
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(device->ValidationErrorCount(), 1u);
    // The refused copy keeps its place in the recorded list under the selector "invalid", so the
    // positions of other commands do not shift.
    EXPECT_EQ(blit->Commands()[1].selector, "invalid");
    source->Release();
    target->Release();
    narrow->Release();
}

TEST_F(MetalStandIn, MipmapsAreBoxFiltered)
{
    mtl::Texture* t = MakeTexture(mtl::PixelFormatR8Unorm, 2, 2, 1, 2);
    // Averages to (0 + 100 + 200 + 100) / 4 = 100, the one texel of level 1. Taking the first
    // texel instead of the mean would give 0.
    const unsigned char texels[4] = { 0, 100, 200, 100 };
    t->ReplaceRegion(mtl::MakeRegion(0, 0, 2, 2), 0, texels, 2);
    mtl::CommandBuffer* cb = queue->MakeCommandBuffer();
    mtl::BlitCommandEncoder* blit = cb->MakeBlitCommandEncoder();
    blit->GenerateMipmapsForTexture(t);
    blit->EndEncoding();
    cb->Commit();
    cb->WaitUntilCompleted();
    unsigned char top = 0;
    // The last argument picks level 1, which is 1 by 1 for a 2 by 2 texture.
    t->GetBytes(&top, 1, mtl::MakeRegion(0, 0, 1, 1), 1);
    EXPECT_EQ(top, 100);
    t->Release();
}

TEST_F(MetalStandIn, BuffersCopyAndFillOnTheGpuThread)
{
    const unsigned char bytes[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    mtl::Buffer* a = device->NewBufferWithBytes(bytes, 8, 0);
    mtl::Buffer* b = device->NewBufferWithLength(8, 0);
    mtl::CommandBuffer* cb = queue->MakeCommandBuffer();
    mtl::BlitCommandEncoder* blit = cb->MakeBlitCommandEncoder();
    // Takes four bytes from offset 2, the values 3 to 6, and puts them at the start of b. The fill
    // then covers bytes 4 to 7.
    blit->CopyFromBuffer(a, 2, b, 0, 4);
    blit->FillBuffer(b, 4, 4, 0xEE);
    // Offset 6 plus 4 bytes is 10, beyond the 8 bytes of either buffer. The copy is dropped whole,
    // not cut short as texture regions are, so the last two bytes stay 0xEE.
    blit->CopyFromBuffer(a, 6, b, 6, 4); // past the end: refused
    blit->EndEncoding();
    cb->Commit();
    cb->WaitUntilCompleted();
    const unsigned char expected[8] = { 3, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE };
    EXPECT_EQ(std::memcmp(b->Contents(), expected, 8), 0);
    EXPECT_EQ(device->ValidationErrorCount(), 1u);
    a->Release();
    b->Release();
}

TEST_F(MetalStandIn, LibrariesOfferTheFunctionsTheirSourceDefines)
{
    // Mixes vertex, fragment and kernel functions with a struct and a plain helper, so the library
    // has to tell entry points from other declarations.
    const std::string source = R"(
        #include <metal_stdlib>
        struct V { float4 pos [[position]]; };
        vertex V vprog(uint id [[vertex_id]]) { return V(); }
        fragment half4 fshader(V in [[stage_in]]) { return half4(1); }
        kernel void computeMain(device float* data [[buffer(0)]]) {}
        float helper(float x) { return x; }
    )";
    mtl::Error* error = nullptr;
    mtl::Library* library = device->NewLibraryWithSource(source, nullptr, &error);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(error, nullptr);
    // Names come in source order, and helper is missing because it has no vertex, fragment or
    // kernel qualifier.
    EXPECT_EQ(library->FunctionNames(), (std::vector<std::string>{ "vprog", "fshader", "computeMain" }));
    EXPECT_EQ(library->NewFunctionWithName("helper"), nullptr);

    mtl::Function* vertex = library->NewFunctionWithName("vprog");
    mtl::Function* fragment = library->NewFunctionWithName("fshader");
    mtl::Function* kernel = library->NewFunctionWithName("computeMain");
    ASSERT_TRUE(vertex && fragment && kernel);
    EXPECT_EQ(kernel->GetFunctionType(), mtl::FunctionTypeKernel);

    auto* pipeline = new mtl::RenderPipelineDescriptor();
    // A fragment function alone does not make a render pipeline; the device returns null and fills
    // in the error.
    pipeline->SetFragmentFunction(fragment);
    EXPECT_EQ(device->NewRenderPipelineStateWithDescriptor(*pipeline, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->localizedFailureReason.empty());
    // With the vertex function added, the same descriptor is accepted.
    pipeline->SetVertexFunction(vertex);
    pipeline->colorAttachments[0]->pixelFormat = mtl::PixelFormatBGRA8Unorm;
    mtl::RenderPipelineState* state = device->NewRenderPipelineStateWithDescriptor(*pipeline, &error);
    ASSERT_NE(state, nullptr);
    // The format is read back through the state, which shows that the state still gives access to
    // its descriptor after creation.
    EXPECT_EQ(state->Descriptor().colorAttachments[0]->pixelFormat, mtl::PixelFormatBGRA8Unorm);

    // Set before the compute pipeline is created, and then reported by that pipeline.
    device->SetMaxTotalThreadsPerThreadgroup(512);
    mtl::ComputePipelineState* compute = device->NewComputePipelineStateWithFunction(kernel, &error);
    ASSERT_NE(compute, nullptr);
    EXPECT_EQ(compute->MaxTotalThreadsPerThreadgroup(), 512u);
    // A vertex function is no kernel, so no compute pipeline comes of it.
    EXPECT_EQ(device->NewComputePipelineStateWithFunction(vertex, &error), nullptr);

    // Source made of white space alone gives no library.
    EXPECT_EQ(device->NewLibraryWithSource("  \n", nullptr, &error), nullptr);
    EXPECT_NE(error, nullptr);
    // Each of these came from new or a New method and carries one reference owned by the test.
    // Listing them as Object pointers lets one loop release the different types.
    for (mtl::Object* o : std::initializer_list<mtl::Object*>{ library, vertex, fragment, kernel, pipeline, state, compute })
        o->Release();
}

TEST_F(MetalStandIn, ComputeDispatchIsRecordedWithItsBindings)
{
    mtl::Buffer* data = device->NewBufferWithLength(64, 0);
    mtl::CommandBuffer* cb = queue->MakeCommandBuffer();
    mtl::ComputeCommandEncoder* compute = cb->MakeComputeCommandEncoder();
    // Offset 16 and index 2 are recorded in that order, as the ints checked below show.
    compute->SetBuffer(data, 16, 2);
    // Records the threadgroup counts 4, 2, 1 followed by the threads per group 8, 8, 1, six
    // numbers in all.
    compute->DispatchThreadgroups({ 4, 2, 1 }, { 8, 8, 1 });
    compute->EndEncoding();
    compute->SetBufferOffset(0, 0); // after the end: refused
    cb->Commit();
    cb->WaitUntilCompleted();
    // The call made after EndEncoding adds an error but no entry, so the list still has two
    // commands.
    ASSERT_EQ(compute->Commands().size(), 2u);
    EXPECT_EQ(compute->Commands()[0].objects[0], data);
    EXPECT_EQ(compute->Commands()[0].ints, (std::vector<int64_t>{ 16, 2 }));
    EXPECT_EQ(compute->Commands()[1].ints, (std::vector<int64_t>{ 4, 2, 1, 8, 8, 1 }));
    EXPECT_EQ(device->ValidationErrorCount(), 1u);
    data->Release();
}

// The one kind of draw the device runs: a texture copied into the colour attachment through a
// pass-through vertex function and a fragment function returning one sample of texture 0. Each
// case draws a quad over an R8 target cleared to 255 and reads the target's texels back.
TEST_F(MetalStandIn, TextureCopyDrawsWriteTheirSamplesIntoTheAttachment)
{
    // Position and texture coordinate travel in one float4: xy is the corner in clip space and zw
    // becomes uv. Each case appends its own fragment function to this text.
    const std::string common = R"(#include <metal_stdlib>
using namespace metal;
struct In { float4 position [[attribute(0)]]; };
struct Out { float4 position [[position]]; float2 uv; };
vertex Out vcopy(In in [[stage_in]])
{
    Out out;
    out.position = float4(in.position.xy, 0.0, 1.0);
    out.uv = in.position.zw;
    return out;
}
)";
    // The fragment variants differ in where the filter comes from: written into the source here
    // and in the next, taken from a bound sampler in the third, and no sampling at all in the
    // last.
    const char* linear = "fragment half4 fcopy(Out in [[stage_in]], texture2d<half> source [[texture(0)]])\n"
                         "{\n    constexpr sampler s(address::clamp_to_edge, filter::linear);\n    return source.sample(s, in.uv);\n}\n";
    const char* nearest = "fragment half4 fcopy(Out in [[stage_in]], texture2d<half> source [[texture(0)]])\n"
                          "{\n    constexpr sampler s(address::clamp_to_edge, filter::nearest);\n    return source.sample(s, in.uv);\n}\n";
    const char* bound = "fragment half4 fcopy(Out in [[stage_in]], texture2d<half> source [[texture(0)]], sampler s [[sampler(0)]])\n"
                        "{\n    return source.sample(s, in.uv);\n}\n";
    const char* constant = "fragment half4 fcopy(Out in [[stage_in]], texture2d<half> source [[texture(0)]])\n{\n    return half4(0.5);\n}\n";
    // {x, y, u, v} per corner: top left, bottom left, bottom right, top right.
    const std::array<float, 16> upright = { -1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0 };
    // Swapping v between top and bottom exchanges the rows: 10, 20 over 30, 40 comes out as 30, 40
    // over 10, 20.
    const std::array<float, 16> flipped = { -1, 1, 0, 1, -1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1 };
    struct Case
    {
        const char* name;
        const char* fragment;
        bool bindLinearSampler;
        std::array<float, 16> quad;
        uint32_t sourceWidth, sourceHeight, targetWidth, targetHeight;
        std::vector<unsigned char> source, expected;
        bool parallel = false; // drawn by a sub-encoder of a parallel encoder
    };
    // Scaling two texels to four puts the pixel centres at source positions -0.25, 0.25, 0.75 and
    // 1.25. Linear filtering of 0 and 255, clamped at the edges, gives 0, 63.75, 191.25 and 255,
    // stored as 0, 64, 191 and 255. Nearest takes 0, 0, 255, 255.
    const Case cases[] = {
        { "same size", nearest, false, upright, 2, 2, 2, 2, { 10, 20, 30, 40 }, { 10, 20, 30, 40 } },
        { "same size, linear", linear, false, upright, 2, 2, 2, 2, { 10, 20, 30, 40 }, { 10, 20, 30, 40 } },
        { "flipped by the vertex data", linear, false, flipped, 2, 2, 2, 2, { 10, 20, 30, 40 }, { 30, 40, 10, 20 } },
        { "scaled up, linear", linear, false, upright, 2, 1, 4, 1, { 0, 255 }, { 0, 64, 191, 255 } },
        { "scaled up, nearest", nearest, false, upright, 2, 1, 4, 1, { 0, 255 }, { 0, 0, 255, 255 } },
        { "scaled up through a bound linear sampler", bound, true, upright, 2, 1, 4, 1, { 0, 255 }, { 0, 64, 191, 255 } },
        { "not a copy: recorded only", constant, false, upright, 2, 2, 2, 2, { 10, 20, 30, 40 }, { 255, 255, 255, 255 } },
        { "inside a parallel encoder", nearest, false, upright, 2, 2, 2, 2, { 10, 20, 30, 40 }, { 10, 20, 30, 40 }, true },
    };
    // Two triangles that share the diagonal from top left to bottom right and together cover the
    // quad.
    const uint16_t indices[6] = { 0, 1, 2, 2, 3, 0 };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mtl::Library* library = device->NewLibraryWithSource(common + c.fragment, nullptr, nullptr);
        ASSERT_NE(library, nullptr);
        mtl::Function* vertex = library->NewFunctionWithName("vcopy");
        mtl::Function* fragment = library->NewFunctionWithName("fcopy");
        ASSERT_TRUE(vertex && fragment);
        auto* layout = new mtl::VertexDescriptor();
        layout->attributes[0]->format = mtl::VertexFormatFloat4;
        // One vertex is four floats, or 16 bytes, matching the Float4 attribute and the quad
        // arrays.
        layout->layouts[0]->stride = 16;
        auto* d = new mtl::RenderPipelineDescriptor();
        d->SetVertexFunction(vertex);
        d->SetFragmentFunction(fragment);
        d->SetVertexDescriptor(layout);
        d->colorAttachments[0]->pixelFormat = mtl::PixelFormatR8Unorm;
        mtl::RenderPipelineState* pipeline = device->NewRenderPipelineStateWithDescriptor(*d, nullptr);
        ASSERT_NE(pipeline, nullptr);
        // Created in each round to keep the release list the same, but bound just where the
        // fragment function takes its sampler as an argument.
        auto* samplerDescriptor = new mtl::SamplerDescriptor();
        samplerDescriptor->minFilter = samplerDescriptor->magFilter = mtl::SamplerMinMagFilterLinear;
        mtl::SamplerState* sampler = device->NewSamplerStateWithDescriptor(*samplerDescriptor);
        mtl::Buffer* vertices = device->NewBufferWithBytes(c.quad.data(), sizeof(float) * c.quad.size(), 0);
        mtl::Buffer* indexBuffer = device->NewBufferWithBytes(indices, sizeof(indices), 0);
        mtl::Texture* source = MakeTexture(mtl::PixelFormatR8Unorm, c.sourceWidth, c.sourceHeight);
        mtl::Texture* target = MakeTexture(mtl::PixelFormatR8Unorm, c.targetWidth, c.targetHeight);
        // R8 has one byte per texel, so the width is also the bytes per row.
        source->ReplaceRegion(mtl::MakeRegion(0, 0, c.sourceWidth, c.sourceHeight), 0, c.source.data(), c.sourceWidth);

        auto* pass = new mtl::RenderPassDescriptor();
        pass->colorAttachments[0]->SetTexture(target);
        pass->colorAttachments[0]->loadAction = mtl::LoadActionClear;
        pass->colorAttachments[0]->storeAction = mtl::StoreActionStore;
        // White makes a missing draw visible: texels that nothing writes read back as 255, which
        // is what the case that is not a copy expects.
        pass->colorAttachments[0]->clearColor = { 1, 1, 1, 1 };
        mtl::CommandBuffer* cb = queue->MakeCommandBuffer();
        mtl::ParallelRenderCommandEncoder* parallel = c.parallel ? cb->MakeParallelRenderCommandEncoder(pass) : nullptr;
        // The draw itself is the same either way; a parallel encoder just supplies the encoder
        // instead of the command buffer.
        mtl::RenderCommandEncoder* encoder = parallel != nullptr ? parallel->MakeRenderCommandEncoder() : cb->MakeRenderCommandEncoder(pass);
        encoder->SetRenderPipelineState(pipeline);
        encoder->SetVertexBuffer(vertices, 0, 0);
        encoder->SetFragmentTexture(source, 0);
        if (c.bindLinearSampler)
            encoder->SetFragmentSamplerState(sampler, 0);
        encoder->DrawIndexedPrimitives(mtl::PrimitiveTypeTriangle, 6, mtl::IndexTypeUInt16, indexBuffer, 0);
        // The sub-encoder ends before the parallel encoder that made it, and both before Commit.
        encoder->EndEncoding();
        if (parallel != nullptr)
            parallel->EndEncoding();
        cb->Commit();
        cb->WaitUntilCompleted();

        // The expected list holds one byte per target texel, so its length is also the size of the
        // read.
        std::vector<unsigned char> texels(c.expected.size());
        target->GetBytes(texels.data(), c.targetWidth, mtl::MakeRegion(0, 0, c.targetWidth, c.targetHeight), 0);
        EXPECT_EQ(texels, c.expected);
        for (mtl::Object* o : std::initializer_list<mtl::Object*>{ pass, target, source, indexBuffer, vertices, sampler, samplerDescriptor, pipeline, d,
                                                                   layout, fragment, vertex, library })
            o->Release();
    }
    // Covers all the cases together, so a draw that is recorded without being run does not count
    // as an error either.
    EXPECT_EQ(device->ValidationErrorCount(), 0u);
}

TEST_F(MetalStandIn, CompletionHandlersRunOnTheGpuThreadInCommitOrder)
{
    std::atomic<int> order{ 0 };
    // Plain ints are enough here: the handlers write them on the GPU thread, and the test reads
    // them after the wait below.
    int first = -1, second = -1;
    std::thread::id handlerThread;
    mtl::CommandBuffer* a = queue->MakeCommandBuffer();
    mtl::CommandBuffer* b = queue->MakeCommandBuffer();
    // The handlers capture locals by reference, so the test must not return before both buffers
    // have completed.
    a->AddCompletedHandler([&](mtl::CommandBuffer*) { first = order++; handlerThread = std::this_thread::get_id(); });
    b->AddCompletedHandler([&](mtl::CommandBuffer*) { second = order++; });
    a->Commit();
    b->Commit();
    // Waiting for b also covers a, because buffers complete in the order of their commits.
    b->WaitUntilCompleted();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    EXPECT_EQ(device->CompletedCount(), 2u);
}

TEST_F(MetalStandIn, HeldCompletionKeepsBuffersRunningUntilReleased)
{
    // Holding starts before the commit, so the buffer has no chance to finish first.
    device->HoldCompletion(true);
    std::atomic<bool> done{ false };
    mtl::CommandBuffer* cb = queue->MakeCommandBuffer();
    cb->AddCompletedHandler([&](mtl::CommandBuffer*) { done = true; });
    cb->Commit();
    // Gives the GPU thread time to complete the buffer if the hold did not work; without the pause
    // the check could pass just by being early.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done.load());
    EXPECT_NE(cb->Status(), mtl::CommandBufferStatusCompleted);
    // The hold must end before the wait, which would otherwise have nothing to wake it.
    device->HoldCompletion(false);
    cb->WaitUntilCompleted();
    EXPECT_TRUE(done.load());
}

TEST_F(MetalStandIn, OverlappingEncodersAreReportedAndEnded)
{
    auto* pass = new mtl::RenderPassDescriptor();
    mtl::CommandBuffer* cb = queue->MakeCommandBuffer();
    mtl::RenderCommandEncoder* render = cb->MakeRenderCommandEncoder(pass);
    // Opening a second encoder ends the first one and adds one validation error, so the buffer
    // does not have two encoders open.
    cb->MakeBlitCommandEncoder(); // render still open
    EXPECT_TRUE(render->IsEnded());
    // Committing with the blit encoder open adds the second error, yet the buffer still runs to
    // completion and the wait returns.
    cb->Commit(); // blit still open
    cb->WaitUntilCompleted();
    EXPECT_EQ(device->ValidationErrorCount(), 2u);
    pass->Release();
}

TEST_F(MetalStandIn, LayerDrawablesArePresentedWithTheirBuffer)
{
    auto* layer = new mtl::MetalLayer();
    // A layer needs a device to create its texture, so until SetDevice it hands out null.
    EXPECT_EQ(layer->MakeNextDrawable(), nullptr); // no device yet
    layer->SetDevice(device);
    layer->drawableWidth = 16;
    layer->drawableHeight = 8;
    mtl::Drawable* drawable = layer->MakeNextDrawable();
    ASSERT_NE(drawable, nullptr);
    // The test sets no format, so this is the layer's default.
    EXPECT_EQ(drawable->GetTexture()->GetPixelFormat(), mtl::PixelFormatBGRA8Unorm);
    mtl::CommandBuffer* cb = queue->MakeCommandBuffer();
    // Presentation belongs to the command buffer, so the drawable is checked after the buffer has
    // completed.
    cb->PresentDrawable(drawable);
    cb->Commit();
    cb->WaitUntilCompleted();
    EXPECT_TRUE(drawable->IsPresented());
    EXPECT_EQ(layer->PresentedCount(), 1u);
    EXPECT_EQ(layer->LastPresentedTexture(), drawable->GetTexture());
    layer->Release();
}

// Builds the situation where the test has given up its references while a committed buffer is
// still waiting, so the device's end falls to the GPU thread.
TEST(MetalLifetime, TheGpuThreadMayDropTheLastDeviceReference)
{
    mtl::SetMetalEnabled(true);
    mtl::Device* device = mtl::CreateSystemDefaultDevice();
    mtl::CommandQueue* queue = device->NewCommandQueue();
    std::atomic<bool> completed{ false };
    // Keeps the buffer from completing until the test has let go of the queue and the device.
    device->HoldCompletion(true);
    {
        // Closing this pool gives up the test thread's hold on the command buffer, which from then
        // on lives through its commit.
        mtl::AutoreleasePool pool;
        mtl::CommandBuffer* cb = queue->MakeCommandBuffer();
        cb->AddCompletedHandler([&](mtl::CommandBuffer*) { completed = true; });
        cb->Commit();
    }
    queue->Release();
    device->Release(); // the committed buffer still holds the device...
    device->HoldCompletion(false); // ...until the GPU thread finishes it and lets go
    // Polls a flag because the test no longer has a command buffer to wait on. The flag is a local
    // captured by reference, so leaving before it is set would let the handler write to a dead
    // variable.
    while (!completed.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The handler sets the flag while the buffer still exists, so this pause leaves the GPU thread
    // time to drop the remaining references.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mtl::SetMetalEnabled(false);
}
} // namespace
