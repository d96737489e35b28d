/*
 * Runs draws, clears, buffer writes and dynamic chunks through the Metal graphics device, then
 * checks the commands recorded by its render encoder and the bytes those commands point to.
 * DrawScene opens a frame, creates the programs, target, declaration and vertex buffer a draw
 * needs, and installs them through SetShaders before Draw encodes anything. The free helpers
 * replay the encoder's command list to find which pipeline, constant block or vertices a draw
 * would use. They read buffer contents at the time of the check, not of the draw, so storage
 * overwritten after a draw shows up as wrong vertices or constants. Default textures and frame
 * counters are shared by the whole process, so the tests that change them put them back.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/metal/MetalDynamicVBO.h"
#include "Runtime/GfxDevice/metal/MetalTestDevice.h"
#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gfxdevicemetaldrawtests_detail
{
using namespace metaltesting;

// One source text holds all the entry points, so the entry name in the blob alone decides which
// function a program gets. The vertex and fragment functions are both reachable under either
// program kind, which the failed-pipeline test uses.
const char* const kSource = "vertex float4 vprog(uint v [[vertex_id]]) { return float4(0); }\n"
                            "fragment half4 fprog() { return half4(1); }\n"
                            "fragment half4 fprog2() { return half4(0); }\n";

// A shader blob: source offset, entry name, then the source.
std::string Blob(const char* entry, const char* source = kSource)
{
    // The first four bytes are kept free for the source offset, which is known once the entry name
    // is in place.
    std::string blob(4, '\0');
    blob += entry;
    // The terminator ends the entry name, so that the name can be told from the source that
    // follows it directly.
    blob.push_back('\0');
    // Taken before the source is appended, so it is the position of the source's first byte. For
    // "vprog" that is 4 + 5 + 1 = 10, for "fprog2" 4 + 6 + 1 = 11.
    const uint32_t offset = static_cast<uint32_t>(blob.size());
    std::memcpy(&blob[0], &offset, 4);
    blob += source;
    return blob;
}

// Builds a blob for the entry and lets the device make the program. The result is null if the
// device returns null or another program class. The caller owns the program and has to hand it
// back through DestroyGpuProgram.
GpuProgramMetal* MakeProgram(GfxDevice& device, int kind, const char* entry)
{
    GpuProgramSource source;
    source.text = Blob(entry);
    CreateGpuProgramOutput output;
    return dynamic_cast<GpuProgramMetal*>(device.CreateGpuProgram(kind, source, output));
}

// Values by parameter name for a value stream.
struct Values : ParamValueSource
{
    std::map<int, std::vector<float>> values;
    // Returns how many elements the name has and points data at them. An unknown name returns 0
    // and leaves data untouched, so the count has to be looked at first. The pointer refers to the
    // vector in the map and holds until that vector changes.
    int GetValue(int nameID, const ValueParameter& param, const uint8_t** data) override
    {
        auto it = values.find(nameID);
        if (it == values.end())
            return 0;
        *data = reinterpret_cast<const uint8_t*>(it->second.data());
        // Floats per element: 16 when bit 0 of the flags is set, 4 for any vector, 1 for a scalar.
        // A two-column vector therefore still takes four floats, so { 1, 2, 9, 9 } is one element,
        // while three floats for a one-column parameter are three elements.
        const size_t element = (param.flags & 1) ? 16 : (param.columns > 1 ? 4 : 1);
        return static_cast<int>(it->second.size() / element);
    }
    // Reports each texture slot as having no value, so streams written from this source carry
    // numbers alone.
    bool GetTextureSlot(const TextureParameter&, GfxTextureBinding&) override { return false; }
};

// Programs, a colour target, a declaration and a vertex buffer: what a draw needs.
struct DrawScene
{
    // Declared first, so it is constructed before the members that depend on it and destroyed
    // last, after the destructor body has handed the other resources back to it.
    MetalDeviceScope device;
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
    // Tests may replace these layouts, but have to do so before SetShaders, which passes their
    // addresses to the device.
    ProgramParamLayout vertexLayout, fragmentLayout;
    RenderSurfaceBase* color = nullptr;
    GfxBuffer* vertices = nullptr;
    VertexDeclaration* declaration = nullptr;
    VertexStreamBinding stream;

    // The feature sets go straight to the device. An empty list leaves the choice to the device
    // scope.
    explicit DrawScene(const std::vector<uint32_t>& featureSets = {}) : device(featureSets)
    {
        // The frame has to be open before render targets are set and draws are encoded.
        device->BeginFrame();
        vertex = MakeProgram(*device.Get(), kGpuProgramMetalVS, "vprog");
        fragment = MakeProgram(*device.Get(), kGpuProgramMetalFS, "fprog");
        // Maps a vertex channel to a shader attribute. Channel 0 feeds attribute 0 and channel 2
        // feeds attribute 1, so attribute numbers are not channel numbers.
        vertex->SetInputSlot(0, 0); // position
        vertex->SetInputSlot(2, 1); // colour
        // One 64-byte constant buffer at index 0 with the tint in its first 16 bytes. Because it
        // takes buffer index 0, the vertex stream of this scene is bound at index 1.
        vertexLayout.AddConstantBuffer("VGlobals", 64, 0, false);
        vertexLayout.AddValueParam("_Tint", 0, 0, kShaderParamFloat, 4, 0, nullptr);
        vertexLayout.FinishParams();
        fragmentLayout.FinishParams();
        // The target is a 4 by 4 surface with an ID of its own. It is bound below as the single
        // colour target, which opens the way for draws without a depth surface.
        color = device->CreateColorSurface(CreateTextureIDGlobal(), 4, 4, 1, 1, kTexDim2D, 7, 0);
        RenderTargetBinding binding;
        binding.color[0] = color;
        binding.colorCount = 1;
        device->SetRenderTargets(binding);
        VertexLayoutKey key;
        // Clears the channels that are not filled in below, so that channel 1 counts as missing
        // from the declaration, and leaves no stray bytes in the key.
        std::memset(&key, 0, sizeof(key));
        // Three floats fill bytes 0 to 11 of a vertex and the four colour bytes follow at 12,
        // which gives the 16-byte stride set below.
        key.channels[0] = { 0, 0, kChannelFormatFloat, 3 };
        key.channels[2] = { 0, 12, kChannelFormatUNorm8, 4 };
        declaration = device->GetVertexDeclaration(key);
        BufferDesc desc;
        // Room for eight vertices of 16 bytes, 128 bytes in all. Tests that move the base vertex
        // have to stay within these eight.
        desc.size = 16 * 8;
        vertices = device->CreateBuffer(desc, nullptr, 0);
        stream.buffer = vertices;
        stream.stride = 16;
    }
    // Gives everything the constructor made back while the device is still alive. It destroys
    // whatever vertex and fragment point to at that moment, so a test that swaps one of them has
    // to restore it first. Programs and buffers a test makes itself are that test's to destroy.
    ~DrawScene()
    {
        device->DeleteBuffer(vertices);
        device->DestroySurface(color);
        device->DestroyGpuProgram(vertex);
        device->DestroyGpuProgram(fragment);
    }
    // Installs the programs with a value stream for the vertex stage.
    void SetShaders(const std::vector<uint8_t>* vertexValues = nullptr, GpuProgram* fragmentProgram = nullptr)
    {
        // Indexed by shader stage: entry 0 stays empty, entry 1 is the vertex program, entry 2 the
        // fragment program, and any entries after them are null. A fragment program passed in
        // replaces the scene's own for this call alone.
        GpuProgram* programs[kShaderTypeCount] = { nullptr, vertex, fragmentProgram != nullptr ? fragmentProgram : fragment };
        const GpuProgramParameters* layouts[kShaderTypeCount] = { nullptr, reinterpret_cast<const GpuProgramParameters*>(&vertexLayout),
                                                                  reinterpret_cast<const GpuProgramParameters*>(&fragmentLayout) };
        // Without vertex values the stage gets a null stream. The fragment entry is null as well,
        // so a test that needs fragment values builds these arrays itself.
        const uint8_t* values[kShaderTypeCount] = { nullptr, vertexValues != nullptr ? vertexValues->data() : nullptr };
        device->SetShadersThreadable(programs, layouts, values);
    }
    // Draws triangles of three vertices, one per range. The default mask 0x5 has bits 0 and 2 set,
    // the two channels the declaration holds, and 0x7 asks for channel 1 too.
    void Draw(uint32_t channels = 0x5, int ranges = 1, int baseVertexStep = 0)
    {
        std::vector<DrawRange> r(static_cast<size_t>(ranges));
        for (int i = 0; i < ranges; ++i)
        {
            r[i].vertexCount = 3;
            // With three ranges and a step of 2 the base vertices are 0, 2 and 4, so the last
            // range reads vertices 4 to 6 of the eight.
            r[i].baseVertex = i * baseVertexStep;
        }
        // The null first argument means there is no index buffer, so the ranges turn into
        // non-indexed draws.
        device->DrawBuffers(nullptr, &stream, 1, r.data(), ranges, declaration, channels);
    }
    // Looks the encoder up anew on each call, so after a new pass has begun it gives that pass's
    // encoder. It can be null when no render encoder exists, and most callers use the result
    // without a check.
    const mtl::CommandEncoder* Render() const { return LastEncoderOfKind(device->GetCurrentCommandBuffer(), "render"); }
};

// Collects the commands with one selector in the order they were encoded. The pointers refer to
// the encoder's own list and not to copies, which lets a test compare their addresses. The encoder
// must not be null.
std::vector<const mtl::EncodedCommand*> Find(const mtl::CommandEncoder* encoder, const char* selector)
{
    std::vector<const mtl::EncodedCommand*> found;
    for (const mtl::EncodedCommand& c : encoder->Commands())
        if (c.selector == selector)
            found.push_back(&c);
    return found;
}

// The start of the vertex stage's constant block each draw of an encoder read (the buffer
// bound at vertex buffer index 0, moved by offset-only rebinds).
std::vector<const unsigned char*> VertexConstantBlocks(const mtl::CommandEncoder* encoder)
{
    std::vector<const unsigned char*> blocks;
    // Remembered across commands because an offset-only rebind names no buffer: it moves within
    // the one bound last.
    const mtl::Buffer* buffer = nullptr;
    for (const mtl::EncodedCommand& c : encoder->Commands())
    {
        // Both kinds of bind carry the offset in ints[0] and the buffer index in ints[1]. The
        // buffer is updated before the block is taken, so a full bind yields the address in its
        // new buffer.
        if (c.selector == "setVertexBuffer:offset:atIndex:" && c.ints[1] == 0)
            buffer = static_cast<const mtl::Buffer*>(c.objects[0]);
        // One entry is added per bind at index 0, not per draw, so a draw that reuses the current
        // block adds none. Tests that expect two blocks from two draws thereby also check that the
        // second draw rebound.
        if ((c.selector == "setVertexBuffer:offset:atIndex:" || c.selector == "setVertexBufferOffset:atIndex:") && c.ints[1] == 0)
            blocks.push_back(static_cast<const unsigned char*>(const_cast<mtl::Buffer*>(buffer)->Contents()) + c.ints[0]);
    }
    return blocks;
}

// Copies the bytes out instead of reading floats through a byte pointer, so the address needs no
// float alignment. The caller makes sure that count * 4 bytes are there.
std::vector<float> FloatsAt(const unsigned char* p, size_t count)
{
    std::vector<float> v(count);
    std::memcpy(v.data(), p, count * sizeof(float));
    return v;
}

// The last pipeline set is the one in force at the end of the encoder. The result is null if none
// was set.
const mtl::RenderPipelineState* LastPipeline(const mtl::CommandEncoder* encoder)
{
    auto sets = Find(encoder, "setRenderPipelineState:");
    return sets.empty() ? nullptr : static_cast<const mtl::RenderPipelineState*>(sets.back()->objects[0]);
}

// The first float (the x of the position) of every vertex each draw of an encoder from the
// given command on read from the vertex stream at buffer index 1, in the order drawn.
std::vector<std::vector<float>> VerticesDrawn(const mtl::CommandEncoder* encoder, size_t firstCommand, size_t stride)
{
    std::vector<std::vector<float>> draws;
    // The walk starts at the encoder's first command even when draws are wanted from a later one,
    // since a stream bound earlier may still be in force there.
    const mtl::Buffer* buffer = nullptr;
    int64_t offset = 0;
    const auto& commands = encoder->Commands();
    for (size_t i = 0; i < commands.size(); ++i)
    {
        const mtl::EncodedCommand& c = commands[i];
        if (c.selector == "setVertexBuffer:offset:atIndex:" && c.ints[1] == 1)
            buffer = static_cast<const mtl::Buffer*>(c.objects[0]), offset = c.ints[0];
        else if (c.selector == "setVertexBufferOffset:atIndex:" && c.ints[1] == 1)
            offset = c.ints[0];
        // This comes after the bind tracking, so binds before firstCommand count while draws
        // before it are left out. A draw with no stream bound yet is skipped as well.
        if (i < firstCommand || buffer == nullptr)
            continue;
        // Reads the buffer as it is now. If a later write had reused the region of an earlier
        // draw, that draw would show the new values here, which is what the rewrite tests depend
        // on.
        const unsigned char* vertices = static_cast<const unsigned char*>(const_cast<mtl::Buffer*>(buffer)->Contents()) + offset;
        // The numbers are relative to the bound stream offset. No base vertex is added, because
        // the device applies it by moving that offset.
        std::vector<size_t> numbers;
        if (c.selector == "drawPrimitives:vertexStart:vertexCount:instanceCount:")
            for (int64_t v = 0; v < c.ints[2]; ++v)
                numbers.push_back(static_cast<size_t>(c.ints[1] + v));
        else if (c.selector == "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:instanceCount:")
        {
            // Indices are read as 16-bit values. ints[3] is the byte offset into the index buffer
            // and ints[1] the number of indices.
            const auto* indices = reinterpret_cast<const uint16_t*>(
                static_cast<const unsigned char*>(static_cast<mtl::Buffer*>(c.objects[0])->Contents()) + c.ints[3]);
            numbers.assign(indices, indices + c.ints[1]);
        }
        else
            continue;
        // One inner list per draw, so the result shows how the work was split into draws as well
        // as the vertices read.
        draws.emplace_back();
        for (size_t n : numbers)
            draws.back().push_back(FloatsAt(vertices + n * stride, 1)[0]);
    }
    return draws;
}
} // namespace gfxdevicemetaldrawtests_detail

using namespace gfxdevicemetaldrawtests_detail;

TEST(GfxDeviceMetalDraw, DrawsBindAPipelineBuiltFromTheDeclaration)
{
    // Declared before the scene, so it is destroyed after it and still covers objects released
    // while the device is torn down. The other tests keep the same order.
    mtl::AutoreleasePool pool;
    DrawScene scene;
    ASSERT_NE(scene.vertex, nullptr);
    ASSERT_NE(scene.vertex->GetFunction(), nullptr);
    // The programs have to be installed before the draw, since the pipeline is built from them
    // together with the declaration and the targets.
    scene.SetShaders();
    scene.Draw();
    const mtl::RenderPipelineState* pipeline = LastPipeline(scene.Render());
    ASSERT_NE(pipeline, nullptr);
    // The descriptor the pipeline was made from shows which functions, formats and layouts the
    // device chose.
    const mtl::RenderPipelineDescriptor& d = pipeline->Descriptor();
    EXPECT_EQ(d.vertexFunction->Name(), "vprog");
    EXPECT_EQ(d.fragmentFunction->Name(), "fprog");
    EXPECT_EQ(d.colorAttachments[0]->pixelFormat, mtl::PixelFormatRGBA8Unorm);
    ASSERT_NE(d.vertexDescriptor, nullptr);
    // One constant buffer in the vertex layout: vertex streams start at buffer index 1.
    EXPECT_EQ(d.vertexDescriptor->attributes[0]->format, mtl::VertexFormatFloat3);
    EXPECT_EQ(d.vertexDescriptor->attributes[0]->bufferIndex, 1u);
    // Attribute 1 is the colour, although it is channel 2 in the declaration: the input slots set
    // in the scene do the mapping.
    EXPECT_EQ(d.vertexDescriptor->attributes[1]->format, mtl::VertexFormatUChar4Normalized);
    EXPECT_EQ(d.vertexDescriptor->attributes[1]->offset, 12u);
    // Layouts are indexed by buffer index and not by attribute, so the single stream is found at
    // 1.
    EXPECT_EQ(d.vertexDescriptor->layouts[1]->stride, 16u);
    EXPECT_EQ(d.vertexDescriptor->layouts[1]->stepFunction, mtl::VertexStepFunctionPerVertex);
    // The descriptor alone does not prove that the stream was bound, so the commands are searched
    // for the scene's buffer at index 1.
    auto vertexBuffers = Find(scene.Render(), "setVertexBuffer:offset:atIndex:");
    bool streamBound = false;
    for (const mtl::EncodedCommand* c : vertexBuffers)
        streamBound |= c->ints[1] == 1 && c->objects[0] == scene.device->GetNativeVertexBuffer(scene.vertices);
    EXPECT_TRUE(streamBound);
    // A single range of three vertices counts as one call and one triangle.
    EXPECT_EQ(scene.device->GetFrameStats().m_Counters.calls, 1);
    EXPECT_EQ(scene.device->GetFrameStats().m_Counters.triangles, 1);
    scene.device->PresentFrame();
}

// Constant buffers bound from slot 2 on: the streams start after them, not at their count.
TEST(GfxDeviceMetalDraw, VertexStreamsStartAfterTheConstantBuffersBaseIndexPlusTheirCount)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    // Starts from an empty layout, because the scene's own already holds a constant buffer at
    // index 0.
    scene.vertexLayout = ProgramParamLayout();
    // The buffer sits at index 2, so the first free index is 2 + 1 = 3. Counting buffers alone
    // would give 1, and for a larger layout that could land on a constant buffer.
    scene.vertexLayout.AddConstantBuffer("VGlobals", 64, 2, false);
    scene.vertexLayout.AddValueParam("_Tint", 0, 0, kShaderParamFloat, 4, 0, nullptr);
    scene.vertexLayout.FinishParams();
    scene.SetShaders();
    scene.Draw();
    const mtl::RenderPipelineState* pipeline = LastPipeline(scene.Render());
    ASSERT_NE(pipeline, nullptr);
    ASSERT_NE(pipeline->Descriptor().vertexDescriptor, nullptr);
    EXPECT_EQ(pipeline->Descriptor().vertexDescriptor->attributes[0]->bufferIndex, 3u);
    EXPECT_EQ(pipeline->Descriptor().vertexDescriptor->layouts[3]->stride, 16u);
    // Two separate findings: the stream has to be bound at 3, and it must not also be bound at 2
    // or below, where it would replace a constant buffer.
    bool streamAtThree = false, streamOverAConstantBuffer = false;
    for (const mtl::EncodedCommand* c : Find(scene.Render(), "setVertexBuffer:offset:atIndex:"))
        if (c->objects[0] == scene.device->GetNativeVertexBuffer(scene.vertices))
        {
            streamAtThree |= c->ints[1] == 3;
            streamOverAConstantBuffer |= c->ints[1] <= 2;
        }
    EXPECT_TRUE(streamAtThree);
    EXPECT_FALSE(streamOverAConstantBuffer);
    scene.device->PresentFrame();
}

// The shader reads channel 1, which the declaration does not have. The device has to feed that
// attribute from a constant stream, as the pipeline would otherwise lack a source for it.
TEST(GfxDeviceMetalDraw, AChannelTheDeclarationLacksReadsTheDefaultStream)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    scene.vertex->SetInputSlot(1, 2); // normal: not in the declaration
    scene.SetShaders();
    // The mask 0x7 includes the missing channel, so the device has to find a source for it instead
    // of leaving it out.
    scene.Draw(0x7);
    const mtl::RenderPipelineState* pipeline = LastPipeline(scene.Render());
    ASSERT_NE(pipeline, nullptr);
    const mtl::VertexDescriptor* vd = pipeline->Descriptor().vertexDescriptor;
    EXPECT_EQ(vd->attributes[2]->format, mtl::VertexFormatFloat4);
    // The default values have a buffer index of their own, away from the constant buffer at 0 and
    // the scene's stream at 1.
    EXPECT_EQ(vd->attributes[2]->bufferIndex, 5u);
    EXPECT_EQ(vd->layouts[5]->stride, 16u);
    // A constant step function with rate 0 makes each vertex read the same 16 bytes, so one float4
    // is enough for any number of vertices. Metal asks for rate 0 with this step function.
    EXPECT_EQ(vd->layouts[5]->stepFunction, mtl::VertexStepFunctionConstant);
    EXPECT_EQ(vd->layouts[5]->stepRate, 0u);
    bool defaultBound = false;
    for (const mtl::EncodedCommand* c : Find(scene.Render(), "setVertexBuffer:offset:atIndex:"))
        if (c->ints[1] == 5)
        {
            const mtl::Buffer* b = static_cast<const mtl::Buffer*>(c->objects[0]);
            // Checks the bytes behind the bind as well as the index: the first and the last of the
            // four default values have to be 1. If index 5 is bound more than once, the last bind
            // decides.
            float values[4];
            std::memcpy(values, const_cast<mtl::Buffer*>(b)->Contents(), 16);
            defaultBound = values[0] == 1.0f && values[3] == 1.0f;
        }
    EXPECT_TRUE(defaultBound);
    scene.device->PresentFrame();
}

// Looks at two things: the number of pipelines the device has cached, and the number of times one
// was sent to the encoder.
TEST(GfxDeviceMetalDraw, PipelinesAreCachedAndResentOnlyOnChange)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    scene.SetShaders();
    scene.Draw();
    scene.Draw();
    // Two equal draws share one pipeline, and the second does not send it again because it is
    // already in force.
    EXPECT_EQ(scene.device->RenderPipelineCacheSize(), 1u);
    EXPECT_EQ(Find(scene.Render(), "setRenderPipelineState:").size(), 1u);

    struct Case
    {
        const char* name;
        uint8_t writeMask, src, dst;
        bool blending;
    };
    // With factors 1 and 0 the result is the source itself, so blending stays off when all four
    // channels are written. Mask 7 leaves one channel out, and that alone has to switch blending
    // on although the factors are the same.
    const Case cases[] = {
        { "pass-through entry", 15, 1, 0, false },
        { "write mask 7 alone enables blending", 7, 1, 0, true },
        { "alpha blending", 15, 5, 10, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BlendStateDesc desc;
        desc.renderTarget[0].writeMask = c.writeMask;
        desc.renderTarget[0].srcBlend = c.src;
        desc.renderTarget[0].dstBlend = c.dst;
        // The same description yields the same state object, so states can be compared by address.
        const DeviceBlendState* state = scene.device->CreateBlendState(desc);
        EXPECT_EQ(state, scene.device->CreateBlendState(desc)); // interned
        scene.device->SetBlendState(state);
        scene.Draw();
        const mtl::RenderPipelineState* pipeline = LastPipeline(scene.Render());
        ASSERT_NE(pipeline, nullptr);
        const mtl::RenderPipelineColorAttachmentDescriptor* a = pipeline->Descriptor().colorAttachments[0];
        EXPECT_EQ(a->blendingEnabled, c.blending);
        // An attachment without blending is expected with the full mask of 15. With blending on,
        // the mask from the description has to arrive.
        EXPECT_EQ(a->writeMask, c.blending ? c.writeMask : 15u);
        if (c.blending)
        {
            EXPECT_EQ(a->sourceRGBBlendFactor, MetalBlendFactor(c.src));
            EXPECT_EQ(a->destinationRGBBlendFactor, MetalBlendFactor(c.dst));
        }
    }
    // One pipeline from the draws before the loop and one for each of the three cases. The
    // pass-through state counts too: it is kept apart from the draws made before any blend state
    // was set.
    EXPECT_EQ(scene.device->RenderPipelineCacheSize(), 4u);
    scene.device->PresentFrame();
}

// The base vertex is applied by moving the stream's offset. Ranges that share one can therefore
// share a bind, while a change needs a rebind before the next draw.
TEST(GfxDeviceMetalDraw, RangesRebindStreamsOnlyWhenTheBaseVertexChanges)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        int ranges, baseVertexStep;
        size_t expectedBinds;
    };
    // Three ranges at base 0 need one bind. Bases 0, 2 and 4 need three, the first bind and two
    // moves.
    const Case cases[] = { { "same base vertex", 3, 0, 1 }, { "base vertex moves", 3, 2, 3 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawScene scene;
        scene.SetShaders();
        scene.Draw(0x5, c.ranges, c.baseVertexStep);
        // Adds up full binds of the stream at index 1 and offset-only moves, since the device may
        // use either to change the base vertex.
        size_t binds = 0;
        for (const mtl::EncodedCommand* x : Find(scene.Render(), "setVertexBuffer:offset:atIndex:"))
            binds += x->ints[1] == 1 ? 1 : 0;
        // Moves are counted at any index, so the expected totals also leave no room for a needless
        // move of the constant buffer.
        binds += Find(scene.Render(), "setVertexBufferOffset:atIndex:").size();
        EXPECT_EQ(binds, c.expectedBinds);
        EXPECT_EQ(Find(scene.Render(), "drawPrimitives:vertexStart:vertexCount:instanceCount:").size(), static_cast<size_t>(c.ranges));
        scene.device->PresentFrame();
    }
}

// Both programs compile here and the failure comes when the pipeline is made. The device has to
// remember it, or each draw would try again and log again.
TEST(GfxDeviceMetalDraw, AFailedPipelineIsLoggedOnceAndItsDrawsSkipped)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    // A vertex-stage program whose entry is a fragment function: the pipeline cannot be made.
    GpuProgramMetal* wrong = MakeProgram(*scene.device.Get(), kGpuProgramMetalVS, "fprog2");
    ASSERT_NE(wrong, nullptr);
    // SetShaders takes the vertex program from the scene, so the wrong one is put there for the
    // draws and the scene's own is kept for later.
    GpuProgramMetal* saved = scene.vertex;
    scene.vertex = wrong;
    // Capturing starts after the programs have been made, so the text holds what the draws log.
    ConsoleCapture console;
    scene.SetShaders();
    scene.Draw();
    scene.Draw();
    // Put back before the scene ends, since its destructor destroys whatever is stored here. The
    // wrong program is destroyed by the test itself.
    scene.vertex = saved;
    EXPECT_EQ(Find(scene.Render(), "drawPrimitives:vertexStart:vertexCount:instanceCount:").size(), 0u);
    const std::string text = console.Text();
    const std::string message = "Metal: Error creating pipeline state";
    EXPECT_NE(text.find(message), std::string::npos);
    // Searches again from just after the first hit. If there was no hit, npos + 1 wraps to 0 and
    // the search finds nothing again, so in that case the check above is the one that fails.
    EXPECT_EQ(text.find(message, text.find(message) + 1), std::string::npos) << text;
    scene.device->DestroyGpuProgram(wrong);
    scene.device->PresentFrame();
}

// A program that cannot be built is still an object: it reports that it has no function and is not
// supported, and it has to be destroyed like any other.
TEST(GfxDeviceMetalDraw, MissingEntryPointFailsTheProgram)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    // Opened before the program is made, as the message is logged during creation.
    ConsoleCapture console;
    GpuProgramMetal* program = MakeProgram(*device.Get(), kGpuProgramMetalFS, "nothere");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetFunction(), nullptr);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_NE(console.Text().find("Metal: Failed to get shader entry point 'nothere'"), std::string::npos);
    device->DestroyGpuProgram(program);

    // A source offset outside the blob: a program without a function, nothing read past it.
    GpuProgramSource bad;
    // The length is given because the text contains zero bytes that would end a plain string
    // early. The stored offset is 255 while the blob is 9 bytes long, so the offset has to be
    // rejected before it is used.
    bad.text = std::string("\xff\x00\x00\x00vprog", 9);
    CreateGpuProgramOutput output;
    GpuProgram* empty = device->CreateGpuProgram(kGpuProgramMetalVS, bad, output);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(static_cast<GpuProgramMetal*>(empty)->GetFunction(), nullptr);
    device->DestroyGpuProgram(empty);
}

// A program keeps the two 16-byte values its creation's output carries.
TEST(GfxDeviceMetalDraw, AProgramKeepsTheTwoValuesOfItsCreationOutput)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    GpuProgramSource source;
    source.text = Blob("vprog");
    CreateGpuProgramOutput output;
    // Fills the bytes with 1 to 32, so the first value is 1 to 16 and the second 17 to 32. Mixing
    // the two up, or returning one for both, would show.
    for (int i = 0; i < 32; ++i)
        output.metalValues[i] = static_cast<uint8_t>(i + 1);
    auto* program = dynamic_cast<GpuProgramMetal*>(device->CreateGpuProgram(kGpuProgramMetalVS, source, output));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(std::memcmp(program->GetCreationValue(0), output.metalValues, 16), 0);
    EXPECT_EQ(std::memcmp(program->GetCreationValue(1), output.metalValues + 16, 16), 0);
    device->DestroyGpuProgram(program);
}

// A program's type word is its stage, which a threaded client in front of the device reads to
// answer which stages have a program.
TEST(GfxDeviceMetalDraw, AProgramsTypeIsItsStage)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    const std::pair<int, int32_t> cases[] = { { kGpuProgramMetalVS, kShaderVertex }, { kGpuProgramMetalFS, kShaderFragment } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        GpuProgramMetal* program = MakeProgram(*device.Get(), c.first, c.first == kGpuProgramMetalVS ? "vprog" : "fprog");
        ASSERT_NE(program, nullptr);
        // The field and the accessor have to agree, as one caller may read the word directly and
        // another go through GetStage.
        EXPECT_EQ(program->m_ProgramKind, c.second);
        EXPECT_EQ(program->GetStage(), c.second);
        device->DestroyGpuProgram(program);
    }
}

// Pipelines are cached by the programs in them. A destroyed program must take its own pipelines
// along, since a later program at the same address could otherwise match a stale entry.
TEST(GfxDeviceMetalDraw, DestroyingAProgramRemovesExactlyItsPipelines)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    GpuProgramMetal* other = MakeProgram(*scene.device.Get(), kGpuProgramMetalFS, "fprog2");
    scene.SetShaders();
    scene.Draw();
    // Only the fragment program changes, so the vertex program ends up in two pipelines, one with
    // fprog and one with fprog2.
    scene.SetShaders(nullptr, other);
    scene.Draw();
    EXPECT_EQ(scene.device->RenderPipelineCacheSize(), 2u);
    scene.device->DestroyGpuProgram(other);
    // The pipeline with fprog2 is gone. The one with fprog stays, although it shares its vertex
    // program with the removed one.
    EXPECT_EQ(scene.device->RenderPipelineCacheSize(), 1u);
    // The destroyed program was the one installed, so the device must not go on treating it as
    // active.
    EXPECT_FALSE(scene.device->HasActiveProgram(kShaderFragment));
    scene.device->PresentFrame();
}

// Each case sets the whole raster state before its first draw and then reads the four encoder
// commands that state turns into.
TEST(GfxDeviceMetalDraw, RasterStateReachesTheEncoder)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        int cull;
        int depthBias;
        float slope;
        bool wireframe;
        bool invertCulling;
        int64_t expectedCull, expectedWinding, expectedFill;
    };
    // Inverted culling keeps the cull mode and flips the front-face winding, which has the same
    // visible effect. Wireframe arrives as the fill mode.
    const Case cases[] = {
        { "back culling", kCullBack, 0, 0.0f, false, false, mtl::CullModeBack, mtl::WindingClockwise, mtl::TriangleFillModeFill },
        { "inverted culling flips the winding", kCullBack, 0, 0.0f, false, true, mtl::CullModeBack, mtl::WindingCounterClockwise,
          mtl::TriangleFillModeFill },
        { "no culling, wireframe, bias", kCullOff, 2, 1.5f, true, false, mtl::CullModeNone, mtl::WindingClockwise, mtl::TriangleFillModeLines },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new scene per case gives an empty encoder, so the counts of exactly one command below
        // are not disturbed by the case before.
        DrawScene scene;
        RasterStateDesc desc;
        desc.cullMode = c.cull;
        desc.depthBias = c.depthBias;
        desc.slopeScaledDepthBias = c.slope;
        scene.device->SetRasterState(scene.device->CreateRasterState(desc));
        scene.device->SetWireframe(c.wireframe);
        scene.device->SetInvertCulling(c.invertCulling);
        scene.SetShaders();
        scene.Draw();
        auto cull = Find(scene.Render(), "setCullMode:");
        auto winding = Find(scene.Render(), "setFrontFacingWinding:");
        auto fill = Find(scene.Render(), "setTriangleFillMode:");
        auto bias = Find(scene.Render(), "setDepthBias:slopeScale:clamp:");
        // The counts are asserted before element 0 is read, and they also show that one draw sends
        // the state once.
        ASSERT_EQ(cull.size(), 1u);
        ASSERT_EQ(bias.size(), 1u);
        EXPECT_EQ(cull[0]->ints[0], c.expectedCull);
        EXPECT_EQ(winding[0]->ints[0], c.expectedWinding);
        EXPECT_EQ(fill[0]->ints[0], c.expectedFill);
        // Reversed depth: the biases are negated.
        EXPECT_FLOAT_EQ(static_cast<float>(bias[0]->floats[0]), -static_cast<float>(c.depthBias));
        // The slope bias is negated like the constant one: 1.5 in the description arrives as -1.5.
        EXPECT_FLOAT_EQ(static_cast<float>(bias[0]->floats[1]), -c.slope);
        scene.Draw(); // nothing changed: the raster state is not sent again
        EXPECT_EQ(Find(scene.Render(), "setCullMode:").size(), 1u);
        scene.device->PresentFrame();
    }
}

// The GPU reads constants when the command buffer runs, long after both draws have been encoded.
// Had the second install overwritten the first one's block, both draws would read 7.
TEST(GfxDeviceMetalDraw, EachDrawReadsItsOwnConstantBlock)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    // Parameters are looked up by the index of their name, so the value source is filled under the
    // same index the layout uses.
    const int tint = FastPropertyName::IndexOf("_Tint").index;
    // Makes a value stream whose tint differs in its first component alone, which is then enough
    // to tell the two blocks apart.
    auto valuesFor = [&](float x) {
        Values v;
        v.values[tint] = { x, 2.0f, 3.0f, 4.0f };
        std::vector<uint8_t> out;
        WriteParamValues(scene.vertexLayout, v, out);
        return out;
    };
    // Both streams are named variables because SetShaders hands the device a bare pointer to their
    // bytes.
    const std::vector<uint8_t> first = valuesFor(1.0f), second = valuesFor(7.0f);
    scene.SetShaders(&first);
    scene.Draw();
    scene.SetShaders(&second);
    scene.Draw();
    // The constant buffer is bound at vertex buffer index 0 for both draws, at two blocks.
    std::vector<std::pair<const mtl::Buffer*, int64_t>> bindings;
    // Kept outside the loop for the offset-only rebinds, which have to be paired with the buffer
    // bound before them.
    const mtl::Buffer* buffer = nullptr;
    for (const mtl::EncodedCommand& c : scene.Render()->Commands())
    {
        if (c.selector == "setVertexBuffer:offset:atIndex:" && c.ints[1] == 0)
        {
            buffer = static_cast<const mtl::Buffer*>(c.objects[0]);
            bindings.push_back({ buffer, c.ints[0] });
        }
        else if (c.selector == "setVertexBufferOffset:atIndex:" && c.ints[1] == 0)
            bindings.push_back({ buffer, c.ints[0] });
    }
    ASSERT_EQ(bindings.size(), 2u);
    // The two draws have to read at different offsets, otherwise the values compared below would
    // come from one and the same place.
    ASSERT_NE(bindings[0].second, bindings[1].second);
    float a = 0, b = 0;
    std::memcpy(&a, static_cast<const unsigned char*>(const_cast<mtl::Buffer*>(bindings[0].first)->Contents()) + bindings[0].second, 4);
    std::memcpy(&b, static_cast<const unsigned char*>(const_cast<mtl::Buffer*>(bindings[1].first)->Contents()) + bindings[1].second, 4);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 7.0f);
    scene.device->PresentFrame();
}

// Programs installed after the camera matrices were set get a fresh constant block: its draw
// still reads the view and projection matrices, though neither changed since the last draw.
TEST(GfxDeviceMetalDraw, NewProgramsDrawWithTheCameraMatricesSetBefore)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    ProgramParamLayout layout;
    // Room for two 4 by 4 float matrices of 64 bytes each, the view at 0 and the projection at 64.
    layout.AddConstantBuffer("VGlobals", 128, 0, false);
    layout.AddMatrixParam("orvex_MatrixV", 0, 1, kShaderParamFloat, 4, 4, 0, 0, nullptr);
    layout.AddMatrixParam("glstate_matrix_projection", 64, 1, kShaderParamFloat, 4, 4, 0, 0, nullptr);
    layout.FinishParams();
    scene.vertexLayout = layout;
    Matrix4x4f view, projection;
    // The view holds 1 to 16 and the projection 100 to 115, so swapped or shifted matrices cannot
    // pass for each other.
    for (int i = 0; i < 16; ++i)
    {
        view.GetPtr()[i] = static_cast<float>(i + 1);
        projection.GetPtr()[i] = static_cast<float>(100 + i);
    }
    // Both matrices are set once, before any program is installed, and are not touched again in
    // this test.
    scene.device->SetViewMatrix(view);
    scene.device->SetProjectionMatrix(projection);
    const std::vector<float> expectedView(view.GetPtr(), view.GetPtr() + 16);
    // The device keeps a projection of its own for the shaders, which may differ from the matrix
    // passed in, so the expected values come from there. They are copied before the draws.
    const Matrix4x4f& deviceProjection = scene.device->GetDeviceProjectionMatrix();
    const std::vector<float> expectedProjection(deviceProjection.GetPtr(), deviceProjection.GetPtr() + 16);

    scene.SetShaders();
    scene.Draw();
    GpuProgramMetal* other = MakeProgram(*scene.device.Get(), kGpuProgramMetalFS, "fprog2");
    // The vertex program and its layout stay the same and just the fragment program is new, yet
    // the install has to lead to a filled constant block.
    scene.SetShaders(nullptr, other);
    scene.Draw();
    const std::vector<const unsigned char*> blocks = VertexConstantBlocks(scene.Render());
    ASSERT_EQ(blocks.size(), 2u);
    // If both draws shared one block, the matrices would be there from the first draw and the test
    // would prove nothing about the second.
    ASSERT_NE(blocks[0], blocks[1]);
    for (size_t draw = 0; draw < blocks.size(); ++draw)
    {
        SCOPED_TRACE(testing::Message() << "draw " << draw);
        EXPECT_EQ(FloatsAt(blocks[draw], 16), expectedView);
        EXPECT_EQ(FloatsAt(blocks[draw] + 64, 16), expectedProjection);
    }
    scene.device->PresentFrame();
    // This program is not the scene's, so the test destroys it, after the frame that used it has
    // been presented.
    scene.device->DestroyGpuProgram(other);
}

// Setting a sheet updates the values of the programs already installed. What the sheet lacks has
// to be carried over, because the next draw reads a new block and not the old one.
TEST(GfxDeviceMetalDraw, ASheetSetByCopyChangesOnlyTheValuesItHolds)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    ProgramParamLayout layout;
    // The tint takes bytes 0 to 15, the scale 16 to 19 and the matrix 32 to 95, which fills the 96
    // bytes exactly.
    layout.AddConstantBuffer("VGlobals", 96, 0, false);
    layout.AddValueParam("_Tint", 0, 0, kShaderParamFloat, 4, 0, nullptr);
    layout.AddValueParam("_Scale", 16, 0, kShaderParamFloat, 1, 0, nullptr);
    layout.AddMatrixParam("_Frame", 32, 0, kShaderParamFloat, 4, 4, 0, 1, nullptr);
    layout.FinishParams();
    scene.vertexLayout = layout;
    scene.fragmentLayout = ProgramParamLayout();
    // The fragment stage gets a texture parameter, so that the sheet's texture has a slot to go
    // to.
    scene.fragmentLayout.AddTextureParam("_MainTex", 3, 3, kTexDim2D, nullptr);
    scene.fragmentLayout.FinishParams();
    const int tint = FastPropertyName::IndexOf("_Tint").index, scale = FastPropertyName::IndexOf("_Scale").index, frame = FastPropertyName::IndexOf("_Frame").index;
    Values v;
    v.values[tint] = { 1.0f, 2.0f, 3.0f, 4.0f };
    v.values[scale] = { 5.0f };
    v.values[frame] = std::vector<float>(16, 0.5f);
    // Gives all three parameters a known value first, so that values carried over can be told from
    // zeros.
    std::vector<uint8_t> stream;
    WriteParamValues(layout, v, stream);
    scene.SetShaders(&stream);
    scene.Draw();

    const TextureID texture = CreateTextureIDGlobal();
    const uint8_t texel[4] = { 1, 2, 3, 4 };
    scene.device->UploadTexture2D(texture, kTexDim2D, texel, 4, 1, 1, 4, 1, 0, 0, kTexColorSpaceLinear);
    ShaderPropertySheet sheet;
    const float newTint[4] = { 7.0f, 8.0f, 9.0f, 10.0f };
    sheet.SetVector(FastPropertyName(tint), newTint);
    // A name the installed programs do not have must be passed over without touching the block.
    sheet.SetFloat(FastPropertyName::IndexOf("_NotInTheProgram"), 99.0f);
    sheet.SetFloat(FastPropertyName(frame), 6.0f); // a float under a matrix's name is not that matrix
    sheet.SetTextureID(FastPropertyName::IndexOf("_MainTex"), texture, kTexDim2D, 0);
    // No SetShaders follows, so the next draw uses the same programs with the changed values.
    scene.device->SetShaderValuesByCopy(sheet);
    scene.Draw();

    const std::vector<const unsigned char*> blocks = VertexConstantBlocks(scene.Render());
    // The second draw needs a block of its own, as the first one is already encoded and still has
    // to read the old tint.
    ASSERT_EQ(blocks.size(), 2u);
    // The first draw keeps its values; the second reads the sheet's tint and the values the
    // sheet does not hold from the block before.
    EXPECT_EQ(FloatsAt(blocks[0], 5), (std::vector<float>{ 1, 2, 3, 4, 5 }));
    // Five floats cover the tint and the scale behind it: 7 to 10 come from the sheet, and the 5
    // is carried over from the first block.
    EXPECT_EQ(FloatsAt(blocks[1], 5), (std::vector<float>{ 7, 8, 9, 10, 5 }));
    // The matrix at byte 32 is still 0.5 throughout, so the float 6 set under its name was not
    // written over its first element.
    EXPECT_EQ(FloatsAt(blocks[1] + 32, 16), std::vector<float>(16, 0.5f));
    auto textures = Find(scene.Render(), "setFragmentTexture:atIndex:");
    ASSERT_FALSE(textures.empty());
    // The last texture bound is the sheet's, at the slot 3 that the layout gives for its name.
    EXPECT_EQ(textures.back()->objects[0], scene.device->GetNativeTextureHandle(texture));
    EXPECT_EQ(textures.back()->ints[0], 3);
    scene.device->PresentFrame();
    scene.device->DeleteTexture(texture);
}

// A texture ID may have nothing uploaded behind it. The choice of what to bind instead is made at
// the first bind and again when a new pass rebinds the slot, so both moments are checked.
TEST(GfxDeviceMetalDraw, ATextureWithoutARecordSamplesTheDefaultTexture)
{
    mtl::AutoreleasePool pool;
    // Names what a bind is expected to show, as the native textures differ from case to case.
    enum Bound { kOwn, kDefault, kNothing };
    struct Case
    {
        const char* name;
        bool uploaded;      // the bound ID has a texture
        bool deletedLater;  // ... deleted before the next pass rebinds it
        bool defaultExists; // the texture classes have handed down their default texture
        Bound atBind, atRebind;
    };
    const Case cases[] = {
        { "an uploaded texture binds itself", true, false, true, kOwn, kOwn },
        { "an ID never uploaded binds the default", false, false, true, kDefault, kDefault },
        { "a texture deleted since binds the default at the rebind", true, true, true, kOwn, kDefault },
        { "no default texture yet: nothing is bound", false, false, false, kNothing, kNothing },
    };
    const uint8_t texel[4] = { 9, 9, 9, 9 };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawScene scene;
        // Both IDs are created in each case, but an ID alone has no native texture until something
        // is uploaded under it.
        const TextureID own = CreateTextureIDGlobal(), fallback = CreateTextureIDGlobal();
        if (c.uploaded)
            scene.device->UploadTexture2D(own, kTexDim2D, texel, 4, 1, 1, 4, 1, 0, 0, kTexColorSpaceLinear);
        scene.device->UploadTexture2D(fallback, kTexDim2D, texel, 4, 1, 1, 4, 1, 0, 0, kTexColorSpaceLinear);
        // An ID of 0 stands for having no default texture.
        SetDefaultTextureID(kTexDim2D, c.defaultExists ? fallback : 0);
        // Taken before a case may delete the texture. Afterwards the pointer serves for comparison
        // alone and is not followed.
        const void* ownNative = scene.device->GetNativeTextureHandle(own);
        const void* fallbackNative = scene.device->GetNativeTextureHandle(fallback);
        // kNothing maps to null, the same value lastBound gives when no texture bind was encoded,
        // so the two can be compared directly.
        auto expected = [&](Bound b) { return b == kOwn ? ownNative : b == kDefault ? fallbackNative : nullptr; };
        auto lastBound = [&]() -> const void* {
            auto sets = Find(scene.Render(), "setFragmentTexture:atIndex:");
            return sets.empty() ? nullptr : sets.back()->objects[0];
        };

        scene.SetShaders();
        const GfxTextureBinding binding{ 5, 5, own };
        // Sends the bind to the encoder at once, without waiting for a draw, so the check can
        // follow directly.
        scene.device->SetTextures(kShaderFragment, 1, &binding);
        // Checked before any deletion, so the case with a texture deleted later still expects the
        // texture itself here.
        EXPECT_EQ(lastBound(), expected(c.atBind));
        if (c.deletedLater)
            scene.device->DeleteTexture(own);
        // A new pass invalidates the bindings: the next draw binds the slot again.
        scene.device->EndRenderPass();
        // Opens the new pass. From here Render finds the new encoder, so binds left over from the
        // old one cannot satisfy the second check.
        scene.SetShaders();
        scene.Draw();
        EXPECT_EQ(lastBound(), expected(c.atRebind));
        scene.device->PresentFrame();
        // The default texture is shared by the whole process. It is cleared before the texture
        // behind it is deleted, so that neither the next case nor another test meets a stale ID.
        SetDefaultTextureID(kTexDim2D, 0);
        // Reached in each case, also for an ID that was deleted above or had nothing uploaded.
        scene.device->DeleteTexture(own);
        scene.device->DeleteTexture(fallback);
    }
}

// The value stream names compute buffers by the parameter's position in the layout, while the bind
// has to use that parameter's own buffer index. Position 0 and index 6 are chosen so that the two
// cannot be confused.
TEST(GfxDeviceMetalDraw, AValueStreamsComputeBuffersAreBoundAtTheirParametersIndex)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    scene.fragmentLayout = ProgramParamLayout();
    scene.fragmentLayout.AddRandomWriteParam("_Counts", 6, nullptr, -1, -1);
    scene.fragmentLayout.AddRandomWriteParam("_Unset", 2, nullptr, -1, -1);
    scene.fragmentLayout.FinishParams();
    const ComputeBufferID buffer = 41;
    scene.device->CreateComputeBuffer(buffer, 4, 4, 0);
    // An empty source leaves both buffer parameters without a value in the stream.
    Values none;
    std::vector<uint8_t> stream;
    WriteParamValues(scene.fragmentLayout, none, stream);
    // The stream ends with {0, id}, {1, id} and -1: give the first parameter the buffer.
    ASSERT_GE(stream.size(), 20u);
    // Counted from the end, the first pair starts at 20 and its ID at 16. The second pair starts
    // at 12 and is left as it is.
    std::memcpy(stream.data() + stream.size() - 16, &buffer, sizeof(buffer));
    // Built by hand instead of through the scene's SetShaders, which has no way to pass a stream
    // for the fragment stage.
    GpuProgram* programs[kShaderTypeCount] = { nullptr, scene.vertex, scene.fragment };
    const GpuProgramParameters* layouts[kShaderTypeCount] = { nullptr, reinterpret_cast<const GpuProgramParameters*>(&scene.vertexLayout),
                                                              reinterpret_cast<const GpuProgramParameters*>(&scene.fragmentLayout) };
    const uint8_t* values[kShaderTypeCount] = { nullptr, nullptr, stream.data() };
    scene.device->SetShadersThreadable(programs, layouts, values);
    const void* native = scene.device->GetNativeComputeBuffer(buffer);
    std::vector<int64_t> slots;
    for (const mtl::EncodedCommand* c : Find(scene.Render(), "setFragmentBuffer:offset:atIndex:"))
        if (c->objects[0] == native)
            slots.push_back(c->ints[1]);
    // Comparing the whole list shows that the buffer is bound once, at 6, and not also at index 2
    // for the parameter left unset.
    EXPECT_EQ(slots, std::vector<int64_t>{ 6 });
    scene.device->PresentFrame();
    scene.device->DestroyComputeBuffer(buffer);
}

// Streams hold floats whatever the parameter's type, and the install converts them on the way into
// the constant buffer. No draw is needed to see the result.
TEST(GfxDeviceMetalDraw, ParameterTypesAreConvertedIntoTheConstantBuffer)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        int dataType;
        int columns;
        std::vector<float> values;
        // Each list is one byte longer than the converted value. The extra zero shows that the
        // conversion did not write past its end.
        std::vector<uint8_t> expected; // the bytes written from offset 0
    };
    // As halves, 1.0 is 0x3C00, -2.0 is 0xC000 and 0.5 is 0x3800, stored low byte first. 5.9 is
    // cut to 5, and -1 becomes 0xFF 0xFF. Of the four floats given for a two-column vector the
    // first two are written, so the 9s must not appear.
    const Case cases[] = {
        { "half array of 3 takes 6 bytes", 3, 1, { 1.0f, -2.0f, 0.5f }, { 0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38, 0 } },
        { "boolean bytes", 2, 1, { 0.0f, 3.0f }, { 0, 1, 0 } },
        { "16-bit integers truncate", 4, 1, { 5.9f, -1.0f }, { 5, 0, 0xFF, 0xFF, 0 } },
        { "two-column vectors are packed", 0, 2, { 1.0f, 2.0f, 9.0f, 9.0f }, { 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawScene scene;
        ProgramParamLayout layout;
        layout.AddConstantBuffer("VGlobals", 64, 0, false);
        // Scalars form an array with one element per value, while a vector is a single element
        // whatever the number of floats given for it.
        const int count = c.columns == 1 ? static_cast<int>(c.values.size()) : 1;
        layout.AddValueParam("_Converted", 0, count, c.dataType, c.columns, 0, nullptr);
        layout.FinishParams();
        scene.vertexLayout = layout;
        Values v;
        v.values[FastPropertyName::IndexOf("_Converted").index] = c.values;
        std::vector<uint8_t> stream;
        WriteParamValues(layout, v, stream);
        scene.SetShaders(&stream);
        // Points at the bytes the vertex stage's constant buffer 0 holds on the CPU side, so they
        // can be read right after the install.
        const unsigned char* slot = scene.device->GetConstantStream().SlotPointer(kShaderVertex, 0);
        ASSERT_NE(slot, nullptr);
        // The bytes the values take, then untouched (fresh, zero) memory.
        EXPECT_EQ(std::vector<uint8_t>(slot, slot + c.expected.size()), c.expected);
        scene.device->PresentFrame();
    }
}

// Values of long parameter arrays are converted through a block of the temporary label, short
// ones on the stack; either way the constant buffer holds every converted value. The programs
// are installed on a thread of its own, so that its temporary stack has seen nothing else.
TEST(GfxDeviceMetalDraw, LongArraysAreConvertedThroughATemporaryBlock)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        int dataType;
        int count;
        bool temporary;
    };
    // The counts sit on both sides of 2000 converted bytes: 2000 booleans of 1 byte, 1000 halves
    // or 16-bit integers of 2, and 500 integers of 4. One element fewer gives 1999, 1998 or 1996
    // bytes and stays on the stack.
    const Case cases[] = {
        { "1999 booleans", 2, 1999, false }, { "2000 booleans", 2, 2000, true },
        { "999 halves", 3, 999, false },     { "1000 halves", 3, 1000, true },
        { "999 16-bit integers", 4, 999, false }, { "1000 16-bit integers", 4, 1000, true },
        { "499 32-bit integers", 1, 499, false }, { "500 32-bit integers", 1, 500, true },
    };
    // The value of element i, and the bytes it becomes for the type.
    const auto valueOf = [](int dataType, int i) { return dataType == 3 ? (i % 2 != 0 ? 1.0f : -2.0f) : static_cast<float>(i % 2 != 0 ? i % 100 : 0); };
    // Computes the expected bytes apart from the code under test, element by element and with the
    // low byte first.
    const auto bytesOf = [&](int dataType, int count) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < count; ++i)
        {
            const float v = valueOf(dataType, i);
            if (dataType == 2)
                bytes.push_back(v != 0.0f ? 1 : 0);
            else if (dataType == 3)
            {
                // The low byte of both halves used here is zero, so the high byte alone depends on
                // the value.
                bytes.push_back(0);
                bytes.push_back(v > 0.0f ? 0x3C : 0xC0); // 1.0 and -2.0 as halves
            }
            else
            {
                const int32_t x = static_cast<int32_t>(v);
                // Emits two bytes for the 16-bit type and four for the 32-bit one. Element 3 has
                // the value 3 and becomes 03 00 or 03 00 00 00.
                for (int b = 0; b < (dataType == 4 ? 2 : 4); ++b)
                    bytes.push_back(static_cast<uint8_t>(x >> (8 * b)));
            }
        }
        return bytes;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawScene scene;
        ProgramParamLayout layout;
        // Large enough for the longest case, which converts to 2000 bytes.
        layout.AddConstantBuffer("VGlobals", 4096, 0, false);
        layout.AddValueParam("_Converted", 0, c.count, c.dataType, 1, 0, nullptr);
        layout.FinishParams();
        scene.vertexLayout = layout;
        Values v;
        std::vector<float>& values = v.values[FastPropertyName::IndexOf("_Converted").index];
        for (int i = 0; i < c.count; ++i)
            values.push_back(valueOf(c.dataType, i));
        // Lives until the thread has ended, as the thread receives a mere pointer to it.
        std::vector<uint8_t> stream;
        WriteParamValues(layout, v, stream);
        scene.SetShaders(); // the pass is open before the measured install

        // Carries the input to the thread and its measurements back. The thread writes hadStack
        // and peak, and they are read here after it has ended.
        struct Install
        {
            DrawScene* scene;
            const std::vector<uint8_t>* stream;
            bool hadStack = false;
            size_t peak = 0;
        } install{ &scene, &stream };
        Thread thread;
        thread.Run(
            [](void* data) -> void* {
                Install& in = *static_cast<Install*>(data);
                // Autorelease pools belong to a thread, so the pool at the top of the test does
                // not cover objects released on this one.
                mtl::AutoreleasePool threadPool;
                // Asks for the temporary allocator of the running thread. It can be null, and then
                // just the converted bytes are checked and not where they were converted.
                StackAllocator* stack = TLSAllocator<StackAllocator>::GetCurrentStack();
                in.hadStack = stack != nullptr;
                in.scene->SetShaders(in.stream);
                // The peak is used because it still shows a temporary block after that block has
                // been given back. It is read on the thread whose allocator it describes.
                if (stack != nullptr)
                    in.peak = stack->GetPeakAllocatedMemorySize();
                return nullptr;
            },
            &install);
        // Has to come before any result is read and before install, stream and scene go out of
        // scope, since the thread uses all three through pointers.
        thread.WaitForExit();
        const std::vector<uint8_t> expected = bytesOf(c.dataType, c.count);
        const unsigned char* slot = scene.device->GetConstantStream().SlotPointer(kShaderVertex, 0);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(slot, slot + expected.size()), expected);
        if (install.hadStack)
        {
            // A temporary block has to hold the whole converted array, so the peak is at least
            // that large. On the stack path whatever else was allocated must stay below it.
            if (c.temporary)
                EXPECT_GE(install.peak, expected.size()) << "converted through a temporary block";
            else
                EXPECT_LT(install.peak, expected.size()) << "converted on the stack";
        }
        scene.device->PresentFrame();
    }
}

// The same call has two ways out: the GPU reads the arguments from the compute buffer, or the CPU
// reads its copy and encodes an ordinary draw. The feature sets decide which one is taken.
TEST(GfxDeviceMetalDraw, IndirectDrawsUseTheGpuArgumentsOrTheCpuCopy)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        std::vector<uint32_t> featureSets;
        const char* expectedSelector;
    };
    const Case cases[] = { { "indirect arguments", { 1, 4, 5, 7 }, "drawPrimitives:indirectBuffer:indirectBufferOffset:" },
                           { "no indirect arguments", { 1 }, "drawPrimitives:vertexStart:vertexCount:instanceCount:" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawScene* scene = new DrawScene(c.featureSets);
        const ComputeBufferID args = CreateComputeBufferIDGlobal();
        // Four elements of four bytes, exactly the size of the argument values.
        scene->device->CreateComputeBuffer(args, 4, 4, 0);
        const uint32_t values[4] = { 0, 6, 2, 1 }; // at offset 4: vertex count 6, instances 2, first vertex 1
        scene->device->SetComputeBufferData(args, values, sizeof(values));
        scene->SetShaders();
        // The byte offset 4 skips the leading 0, so the arguments start at the vertex count. An
        // offset that was ignored would read a vertex count of 0.
        scene->device->DrawBuffersIndirect(nullptr, &scene->stream, 1, scene->declaration, kPrimitiveTriangles, args, 4, 0x5);
        auto draws = Find(scene->Render(), c.expectedSelector);
        ASSERT_EQ(draws.size(), 1u);
        // On the GPU path the encoded offset is 4 counter bytes plus the caller's 4, so 8. On the
        // CPU path the numbers appear in the draw itself: triangles from vertex 1, with 6 vertices
        // and 2 instances.
        if (std::string(c.expectedSelector).find("indirect") != std::string::npos)
            EXPECT_EQ(draws[0]->ints[1], 8); // past the buffer's 4 counter bytes
        else
            EXPECT_EQ(draws[0]->ints, (std::vector<int64_t>{ mtl::PrimitiveTypeTriangle, 1, 6, 2 }));
        scene->device->DestroyComputeBuffer(args);
        scene->device->PresentFrame();
        delete scene;
    }
}

// A clear in the middle of a pass cannot use the target's load action, so it is drawn as a quad.
// That replaces the pipeline, constants and streams, and the next ordinary draw has to bring the
// scene's own back.
TEST(GfxDeviceMetalDraw, AClearInsideAPassDrawsTheClearProgramsAndRestoresTheState)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    // Blending is turned on and a stencil reference set so that the scene's state differs from the
    // clear's, and a failed restore becomes visible.
    BlendStateDesc alpha;
    alpha.renderTarget[0].srcBlend = 5;
    alpha.renderTarget[0].dstBlend = 10;
    scene.device->SetBlendState(scene.device->CreateBlendState(alpha));
    StencilStateDesc stencil;
    scene.device->SetStencilState(scene.device->CreateStencilState(stencil), 3);
    scene.SetShaders();
    scene.Draw();
    const float blue[4] = { 0, 0, 1, 1 };
    scene.device->Clear(1, blue, 1.0f, 0); // the pass is open: a quad
    // Read before the next scene draw, while the clear's pipeline is still the last one set.
    const mtl::RenderPipelineState* clear = LastPipeline(scene.Render());
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->Descriptor().vertexFunction->Name(), "mtlClearVertexShader");
    EXPECT_EQ(clear->Descriptor().fragmentFunction->Name(), "mtlClearFragmentShader");
    // The clear colour has to replace what is there, so the scene's alpha blending must not leak
    // into the clear, and all four channels are written.
    EXPECT_FALSE(clear->Descriptor().colorAttachments[0]->blendingEnabled);
    EXPECT_EQ(clear->Descriptor().colorAttachments[0]->writeMask, 15u);
    auto quads = Find(scene.Render(), "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:instanceCount:");
    // The scene's own draws have no index buffer, so the single indexed draw in the encoder is the
    // clear's quad.
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0]->ints[1], 6);
    // The quad is immediate-mode geometry (88-byte vertices, the colour as four floats at byte
    // 24): its corners (0, 0), (0, 1), (1, 1), (1, 0) drawn as two triangles in the clear colour.
    size_t quadCommand = 0;
    // Finds the quad's position by address, which works because Find returns pointers into this
    // same list and ends because the quad is in it.
    while (&scene.Render()->Commands()[quadCommand] != quads[0])
        ++quadCommand;
    const auto drawn = VerticesDrawn(scene.Render(), quadCommand, 88);
    ASSERT_EQ(drawn.size(), 1u);
    // The corners have x values 0, 0, 1 and 1. The triangles 0, 1, 2 and 0, 2, 3 therefore read 0,
    // 0, 1 and 0, 1, 1.
    EXPECT_EQ(drawn[0], (std::vector<float>{ 0, 0, 1, 0, 1, 1 }));
    const unsigned char* firstVertex = nullptr;
    // Stops short of the quad's own command, so that the stream found is the one bound for it and
    // not for a later draw.
    for (size_t i = 0; i < quadCommand; ++i)
    {
        const mtl::EncodedCommand& c = scene.Render()->Commands()[i];
        if (c.selector == "setVertexBuffer:offset:atIndex:" && c.ints[1] == 1)
            firstVertex = static_cast<const unsigned char*>(static_cast<mtl::Buffer*>(c.objects[0])->Contents()) + c.ints[0];
    }
    ASSERT_NE(firstVertex, nullptr);
    // The four floats at byte 24 of the first vertex are the blue passed to Clear.
    EXPECT_EQ(FloatsAt(firstVertex + 24, 4), (std::vector<float>{ 0, 0, 1, 1 }));
    // The quad's constants: object-to-world is the identity.
    mtl::Buffer* constants = nullptr;
    int64_t offset = 0;
    for (const mtl::EncodedCommand& c : scene.Render()->Commands())
    {
        // Leaves the loop at the quad, with the buffer and offset that were in force when it was
        // drawn.
        if (&c == quads[0])
            break;
        if (c.selector == "setVertexBuffer:offset:atIndex:" && c.ints[1] == 0)
        {
            constants = static_cast<mtl::Buffer*>(c.objects[0]);
            offset = c.ints[0];
        }
        else if (c.selector == "setVertexBufferOffset:atIndex:" && c.ints[1] == 0)
            offset = c.ints[0];
    }
    ASSERT_NE(constants, nullptr);
    float objectToWorld[16];
    // Takes the 64 bytes at the start of the block, one 4 by 4 float matrix.
    std::memcpy(objectToWorld, static_cast<const unsigned char*>(constants->Contents()) + offset, 64);
    EXPECT_EQ(objectToWorld[0], 1.0f);
    EXPECT_EQ(objectToWorld[1], 0.0f);
    EXPECT_EQ(objectToWorld[15], 1.0f);

    // The next draw is the scene's again, with its blend state and stencil reference.
    scene.Draw();
    const mtl::RenderPipelineState* after = LastPipeline(scene.Render());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Descriptor().vertexFunction->Name(), "vprog");
    // The clear's pipeline had blending off, so this shows that the scene's blend state was put
    // back.
    EXPECT_TRUE(after->Descriptor().colorAttachments[0]->blendingEnabled);
    auto references = Find(scene.Render(), "setStencilReferenceValue:");
    ASSERT_FALSE(references.empty());
    // The last reference sent has to be the scene's 3, whether the clear changed it in between or
    // not.
    EXPECT_EQ(references.back()->ints[0], 3);
    scene.device->PresentFrame();
}

// A reference set on its own reaches the encoder at the next draw; the stencil state stays.
TEST(GfxDeviceMetalDraw, AStencilReferenceSetOnItsOwnReachesTheNextDraw)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    StencilStateDesc equal;
    equal.stencilEnable = 1;
    equal.stencilFuncFront = equal.stencilFuncBack = 3;
    const DeviceStencilState* state = scene.device->CreateStencilState(equal);
    // Sets the state together with its first reference, 3, which the first draw sends.
    scene.device->SetStencilState(state, 3);
    scene.SetShaders();
    scene.Draw();
    // Changes the number alone. The state object is not named again and has to stay in force.
    scene.device->SetStencilReference(7);
    scene.Draw();
    auto references = Find(scene.Render(), "setStencilReferenceValue:");
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[0]->ints[0], 3);
    EXPECT_EQ(references[1]->ints[0], 7);
    // The state in force is still the one set: setting it again with the new reference changes
    // nothing the next draw would send.
    scene.device->SetStencilState(state, 7);
    scene.Draw();
    // Still two commands after the third draw: 3 and 7 were sent once each, and setting an equal
    // state did not add a third.
    EXPECT_EQ(Find(scene.Render(), "setStencilReferenceValue:").size(), 2u);
    scene.device->PresentFrame();
}

// A write has to leave storage alone that the GPU may still read. Each case brings a buffer into
// one state and then opens a write to see whether new storage is taken or the old reused.
TEST(GfxDeviceMetalDraw, WritingABufferTheGpuMayReadTakesFreshStorage)
{
    mtl::AutoreleasePool pool;
    // How the buffer is first given contents: not at all, through a write, or an update.
    enum First
    {
        kNothing,
        kWrite,
        kUpdate
    };
    struct Case
    {
        const char* name;
        int updateMode;
        First first;
        bool drawnFirst;
        bool expectFresh;
    };
    // It is the contents given to the buffer this frame, and not the draw, that make a dynamic
    // buffer count as in use. Immutable buffers are not moved by a write, even after a draw.
    const Case cases[] = {
        { "dynamic, written and drawn this frame", kGfxBufferModeDynamic, kWrite, true, true },
        // A finished write or update may be read by the GPU in this frame: it is stamped.
        { "dynamic, written this frame", kGfxBufferModeDynamic, kWrite, false, true },
        { "dynamic, updated this frame", kGfxBufferModeDynamic, kUpdate, false, true },
        { "dynamic, never given to the GPU", kGfxBufferModeDynamic, kNothing, false, false },
        { "immutable buffers are written in place", kGfxBufferModeImmutable, kWrite, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawScene scene;
        BufferDesc desc;
        desc.size = 64;
        desc.updateMode = c.updateMode;
        GfxBuffer* buffer = scene.device->CreateBuffer(desc, nullptr, 0);
        // Gives access to the storage and mapping fields, which the checks below compare before
        // and after the write.
        BufferMetal* metal = static_cast<BufferMetal*>(buffer);
        scene.device->SetBufferName(buffer, "Dynamic");
        uint8_t contents[64];
        std::memset(contents, 0x5A, sizeof(contents));
        if (c.first == kWrite)
        {
            uint8_t* first = static_cast<uint8_t*>(scene.device->BeginBufferWrite(buffer, 0, 64));
            ASSERT_NE(first, nullptr);
            std::memcpy(first, contents, sizeof(contents));
            // Ends the write. From here on the storage counts as handed to the GPU in this frame.
            scene.device->EndBufferWrite(buffer, 64);
        }
        else if (c.first == kUpdate)
            scene.device->UpdateBuffer(buffer, contents, 0);
        // -1 means that no range is mapped, also after an update, which opens none that stays
        // open.
        EXPECT_EQ(metal->mappedOffset, -1);
        // Read from the storage: handing the native buffer out would count as a GPU use.
        const mtl::Buffer* before = metal->storage.buffer;
        if (c.drawnFirst)
        {
            scene.stream.buffer = buffer;
            scene.SetShaders();
            scene.Draw();
        }
        // Starts at byte 8 with size 0, which stands for the rest of the 64 bytes and so maps 56.
        uint8_t* second = static_cast<uint8_t*>(scene.device->BeginBufferWrite(buffer, 8, 0));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(metal->mappedOffset, 8);
        EXPECT_EQ(metal->mappedSize, 56); // size 0 maps up to the end
        // The flag says that this write took new storage. It is checked together with the native
        // buffer itself, so the two cannot drift apart.
        EXPECT_EQ(metal->replaced, c.expectFresh);
        mtl::Buffer* after = metal->storage.buffer;
        EXPECT_EQ(after != before, c.expectFresh);
        if (c.first != kNothing)
        {
            // The pointer is at byte 8, so index -8 is byte 0 of the buffer, outside the mapped
            // range. A write to part of a buffer has to keep the rest, hence the copy into new
            // storage.
            EXPECT_EQ(second[-8], 0x5A); // a fresh region starts as a copy of the old contents
            EXPECT_EQ(second[55], 0x5A);
        }
        EXPECT_EQ(after->GetLabel(), "Dynamic");
        // Finishing the write resets the mapped range and the flag, so that the next write decides
        // anew.
        scene.device->EndBufferWrite(buffer, 56);
        EXPECT_EQ(metal->mappedOffset, -1);
        EXPECT_EQ(metal->mappedSize, -1);
        EXPECT_FALSE(metal->replaced);
        // The buffer is about to be deleted, so the scene's stream goes back to the vertex buffer
        // the scene owns.
        scene.stream.buffer = scene.vertices;
        scene.device->PresentFrame();
        scene.device->DeleteBuffer(buffer);
    }
}

// Every buffer that owns storage has a scratch allocator of its own and holds a region of one
// of its native buffers: dynamic buffers may take up to 16 chunks (4 kept), static ones one,
// allocated whole at creation; a compute buffer's region has its 4 counter bytes in front.
TEST(GfxDeviceMetalDraw, EachBufferTakesItsStorageFromAnAllocatorOfItsOwn)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        int updateMode;
        bool initialData;
        bool compute;
        int kind;
        size_t chunkSize;
        int maxChunks, keepCount;
        uint32_t regionSize;
        const char* label; // the native buffer's
    };
    // Updatable buffers get up to 16 chunks of which 4 are kept, the immutable ones a single
    // chunk. The compute case has 48 bytes of elements and 4 of counter, so its chunk and region
    // are 52 bytes.
    const Case cases[] = {
        { "dynamic", kGfxBufferModeDynamic, false, false, 1, 48, 16, 4, 48, "ScratchBuffer1_0" },
        // Storage taken by a write carries the buffer's label, none here.
        { "dynamic with initial data: the upload allocates", kGfxBufferModeStreamed, true, false, 1, 48, 16, 4, 48, "" },
        { "static with initial data: the whole size at once", kGfxBufferModeImmutable, true, false, 1, 48, 1, 1, 48, "ScratchBuffer1_0" },
        { "static without data", kGfxBufferModeImmutable, false, false, 1, 48, 1, 1, 48, "ScratchBuffer1_0" },
        { "compute: the counter's 4 bytes more", kGfxBufferModeDynamic, false, true, 4, 52, 16, 4, 52, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MetalDeviceScope device;
        device->BeginFrame();
        std::vector<uint8_t> data(48);
        // The bytes run from 1 to 48 and none is zero, so uploaded data cannot be taken for fresh,
        // zeroed storage.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i + 1);
        const BufferMetal* buffer = nullptr;
        GfxBuffer* vertexBuffer = nullptr;
        const ComputeBufferID id = c.compute ? device->CreateComputeBufferID() : ComputeBufferID();
        mtl::Buffer* native = nullptr;
        if (c.compute)
        {
            // Twelve elements of 4 bytes, so the contents are 48 bytes like those of the vertex
            // buffers.
            device->CreateComputeBuffer(id, 12, 4, 0);
            native = static_cast<mtl::Buffer*>(static_cast<mtl::Object*>(device->GetNativeComputeBuffer(id)));
            ASSERT_NE(native, nullptr);
            // A compute buffer is labelled with its ID instead of the allocator's chunk name, so
            // the table gives no label for it.
            EXPECT_EQ(native->GetLabel(), "Compute_" + std::to_string(static_cast<int>(id)));
            buffer = device->ComputeBuffer(id);
        }
        else
        {
            BufferDesc desc;
            desc.size = 48;
            desc.updateMode = c.updateMode;
            vertexBuffer = device->CreateBuffer(desc, c.initialData ? data.data() : nullptr, 0);
            buffer = static_cast<BufferMetal*>(vertexBuffer);
            native = static_cast<mtl::Buffer*>(static_cast<mtl::Object*>(device->GetNativeVertexBuffer(vertexBuffer)));
            ASSERT_NE(native, nullptr);
            EXPECT_EQ(native->GetLabel(), c.label) << "the first chunk of the buffer's own allocator";
            EXPECT_EQ(buffer->Allocator()->LabelCounter(), 0) << "its first chunk";
        }
        ASSERT_NE(buffer, nullptr);
        const metal::MetalScratchBuffer* allocator = buffer->Allocator();
        ASSERT_NE(allocator, nullptr);
        EXPECT_EQ(allocator->Kind(), c.kind);
        // The chunk size equals the region size, so one chunk holds one copy of the buffer.
        EXPECT_EQ(allocator->ChunkSize(), c.chunkSize);
        EXPECT_EQ(allocator->MaxChunks(), c.maxChunks);
        EXPECT_EQ(allocator->KeepCount(), c.keepCount);
        // The native buffer handed out has to be the very one the storage refers to, with the
        // region at its start.
        EXPECT_EQ(buffer->storage.buffer, native);
        EXPECT_EQ(buffer->storage.size, c.regionSize);
        EXPECT_EQ(buffer->storage.offset, 0u);
        EXPECT_EQ(buffer->storage.contents, static_cast<unsigned char*>(native->Contents()) + buffer->storage.offset);
        // Requests of 48 and of 52 bytes both round up to 64.
        EXPECT_EQ(native->Length(), 64u) << "a chunk is at least the next power of two of its request";
        const unsigned char* region = static_cast<const unsigned char*>(native->Contents()) + buffer->storage.offset;
        if (c.initialData)
            EXPECT_EQ(std::vector<uint8_t>(region, region + 48), data);
        else
            EXPECT_EQ(std::vector<uint8_t>(region, region + c.regionSize), std::vector<uint8_t>(c.regionSize, 0));
        // Writes and reads through the device, which has to step over the 4 counter bytes both
        // ways.
        if (c.compute)
        {
            device->SetComputeBufferData(id, data.data(), data.size());
            // The read buffer is 16 bytes longer than the contents and filled with 0xEE, so bytes
            // written behind the elements would show.
            std::vector<uint8_t> read(64, 0xEE);
            device->GetComputeBufferData(id, read.data(), read.size());
            EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 48), data);
            EXPECT_EQ(read[48], 0xEE) << "no more than the elements are read";
            device->DestroyComputeBuffer(id);
        }
        else
            device->DeleteBuffer(vertexBuffer);
        device->PresentFrame();
    }
}

// Frame counters a test moves, put back when it ends.
struct FrameCountersScope
{
    // Both counters are shared by the whole process, so their values are saved when the scope
    // begins.
    uint32_t frame = metal::FrameNumber().load();
    uint32_t completed = metal::CompletedFrameNumber().load();
    ~FrameCountersScope()
    {
        metal::FrameNumber().store(frame);
        metal::CompletedFrameNumber().store(completed);
    }
    // A new frame; the GPU has finished the one before the last.
    void NextFrame()
    {
        // fetch_add returns the old number, so 1 is added to get the new one. From frame 5 this
        // gives f = 6 and marks 5 as completed.
        const uint32_t f = metal::FrameNumber().fetch_add(1) + 1;
        metal::CompletedFrameNumber().store(f - 1);
    }
};

// A dynamic buffer written, drawn, written again and drawn again every frame: each write that
// finds its storage in GPU use goes to a new region of its own allocator, so every draw of this
// frame and the last (which the GPU may still read) keeps the bytes it was given, and regions
// of finished frames are reused: the buffer cycles through a few native buffers.
TEST(GfxDeviceMetalDraw, ADynamicBufferRewrittenWhileTheGpuReadsItCyclesThroughItsOwnChunks)
{
    mtl::AutoreleasePool pool;
    FrameCountersScope frames; // outlives the scene, whose device waits for its GPU work
    // Created after the counter scope and so destroyed before it, while the counters still have
    // the values the test gave them.
    DrawScene scene;
    BufferDesc desc;
    desc.size = 16 * 8;
    desc.updateMode = kGfxBufferModeDynamic;
    GfxBuffer* buffer = scene.device->CreateBuffer(desc, nullptr, 0);
    BufferMetal* metal = static_cast<BufferMetal*>(buffer);
    scene.stream.buffer = buffer;
    scene.SetShaders();
    // Writes x into all eight vertices, so whichever vertices a draw reads, they show which write
    // it saw. A failed assertion in here leaves the lambda and not the test.
    auto write = [&](float x) {
        auto* p = static_cast<unsigned char*>(scene.device->BeginBufferWrite(buffer, 0, 0));
        ASSERT_NE(p, nullptr);
        for (int v = 0; v < 8; ++v)
            std::memcpy(p + 16 * v, &x, sizeof(x));
        scene.device->EndBufferWrite(buffer, 16 * 8);
    };
    std::set<const mtl::Buffer*> natives;
    // Command positions mark where frames begin. No frame is presented in the loop, so all draws
    // end up in one encoder.
    size_t lastFrameStart = scene.Render()->Commands().size();
    std::vector<std::vector<float>> expected;
    const int kFrames = 12;
    // Frames advance through the counters alone, which lets the test say exactly which frames the
    // GPU has finished.
    for (int f = 0; f < kFrames; ++f)
    {
        SCOPED_TRACE(f);
        frames.NextFrame();
        const size_t frameStart = scene.Render()->Commands().size();
        // Each write gets a number of its own: 1 and 2 in the first frame, 3 and 4 in the second,
        // up to 24. Old contents can thus be told from new.
        const float first = static_cast<float>(2 * f + 1), second = static_cast<float>(2 * f + 2);
        write(first);
        scene.Draw();
        // A copy, since the next write changes the buffer's storage in place.
        const BufferStorage drawnFirst = metal->storage;
        write(second);
        scene.Draw();
        // A new region may lie in the same native buffer, so a different offset counts as well.
        EXPECT_TRUE(metal->storage.buffer != drawnFirst.buffer || metal->storage.offset != drawnFirst.offset) << "the second write has a region of its own";
        natives.insert(drawnFirst.buffer);
        natives.insert(metal->storage.buffer);
        // What this frame's and the last frame's draws read is still what they were given.
        std::vector<std::vector<float>> now = { { first, first, first }, { second, second, second } };
        std::vector<std::vector<float>> recent = expected;
        recent.insert(recent.end(), now.begin(), now.end());
        // Reads the draws of the last frame and of this one. In the second frame that is 1, 2, 3
        // and 4, three vertices each. In the first frame expected is still empty, so just its own
        // two draws are compared.
        EXPECT_EQ(VerticesDrawn(scene.Render(), lastFrameStart, 16), recent);
        expected = now;
        // The window moves on by one frame. Older draws are not checked, because their regions may
        // have been reused by then.
        lastFrameStart = frameStart;
    }
    // Twelve frames make 24 writes. Without reuse the number of native buffers would keep growing,
    // or the buffer would run out of its 16 chunks.
    EXPECT_LE(natives.size(), 6u) << "regions of finished frames are reused";
    scene.stream.buffer = scene.vertices;
    scene.device->DeleteBuffer(buffer);
}

// An update of a buffer a draw of the frame already reads goes to a new region, static
// buffers included: the encoded draw keeps the vertices it was given.
TEST(GfxDeviceMetalDraw, UpdatingABufferADrawReadsLeavesTheDrawItsVertices)
{
    mtl::AutoreleasePool pool;
    const int modes[] = { kGfxBufferModeImmutable, kGfxBufferModeDynamic };
    for (int mode : modes)
    {
        SCOPED_TRACE(mode);
        DrawScene scene;
        // Eight vertices of four floats with x in the first, which is the scene's 16-byte stride.
        auto vertices = [](float x) {
            std::vector<float> v(4 * 8, 0.0f);
            for (int i = 0; i < 8; ++i)
                v[static_cast<size_t>(4 * i)] = x;
            return v;
        };
        const std::vector<float> first = vertices(1.0f), second = vertices(2.0f);
        BufferDesc desc;
        desc.size = 16 * 8;
        desc.updateMode = mode;
        GfxBuffer* buffer = scene.device->CreateBuffer(desc, first.data(), 0);
        // The encoder may not exist yet at this point, in which case its first command is where
        // the checked draws begin.
        const size_t start = scene.Render() != nullptr ? scene.Render()->Commands().size() : 0;
        scene.stream.buffer = buffer;
        scene.SetShaders();
        scene.Draw();
        // Sits between the two draws of one encoder, neither of which has run on a GPU yet.
        // Writing in place would change what the first draw reads to 2.
        scene.device->UpdateBuffer(buffer, second.data(), 0);
        scene.Draw();
        const std::vector<std::vector<float>> expected = { { 1, 1, 1 }, { 2, 2, 2 } };
        EXPECT_EQ(VerticesDrawn(scene.Render(), start, 16), expected);
        scene.stream.buffer = scene.vertices;
        scene.device->DeleteBuffer(buffer);
    }
}

// Mip level, face and slice are part of the target state. If a new frame kept them, its first
// draws would go to a mip or face that the back buffer does not have.
TEST(GfxDeviceMetalDraw, EachFrameStartsOnTheBackBufferAtMipZeroAndNoFace)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    RenderTargetBinding binding;
    binding.color[0] = scene.color;
    binding.colorCount = 1;
    // Mip, face and slice are all set away from their starting values, so each one left over would
    // show.
    binding.mipLevel = 1;
    binding.cubemapFace = 2;
    binding.depthSlice = 3;
    scene.device->SetRenderTargets(binding);
    // Makes sure that the odd target was in force at all, otherwise the checks after the frame
    // change would pass on their own.
    ASSERT_EQ(scene.device->GetActiveMipLevel(), 1);
    scene.device->PresentFrame();
    EXPECT_EQ(scene.device->GetActiveMipLevel(), 0);
    // -1 stands for no face, since 0 is a face of its own.
    EXPECT_EQ(scene.device->GetActiveCubemapFace(), -1);
    EXPECT_EQ(scene.device->GetActiveDepthSlice(), 0);
    // One entry more than the number of colour targets supported. It is cleared, so entries the
    // call does not fill are null.
    RenderSurfaceBase* colors[kMaxSupportedRenderTargets + 1] = {};
    RenderSurfaceBase* depth = nullptr;
    ASSERT_EQ(scene.device->GetActiveTargets(colors, &depth), 1);
    EXPECT_EQ(colors[0], scene.device->GetBackBufferColor());
    EXPECT_EQ(depth, scene.device->GetBackBufferDepth());
}

// Dynamic chunks run the shared reserve / release / draw sequence over the scratch allocator:
// each draw reads the vertices its chunk was given, quads as triangles.
TEST(GfxDeviceMetalDraw, DynamicChunksCountTheirVertexAndIndexBytes)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    DynamicVBO* vbo = scene.device->TryGetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    // A copy, because the statistics returned by the later call are the live ones. With a
    // reference here both sides would be equal and the differences zero.
    const DynamicVBO::Statistics before = vbo->GetStatistics();
    DynamicVBOChunkHandle indexed, plain;
    // Each chunk is reserved and then released with the counts really used. Here all four vertices
    // and six indices are.
    ASSERT_TRUE(vbo->GetChunk(16, 4, 6, kPrimitiveTriangles, &indexed));
    vbo->ReleaseChunk(&indexed, 4, 6);
    ASSERT_TRUE(vbo->GetChunk(12, 5, 0, kPrimitiveTriangles, &plain));
    vbo->ReleaseChunk(&plain, 5, 0);
    const DynamicVBO::Statistics& after = vbo->GetStatistics();
    EXPECT_EQ(after.vertexAllocations - before.vertexAllocations, 2u);
    // 64 bytes for the first chunk and 60 for the second, 124 together.
    EXPECT_EQ(after.vertexBytes - before.vertexBytes, 16u * 4 + 12u * 5);
    // The second chunk asked for no indices, so just one index allocation is counted, with 6
    // indices of 2 bytes.
    EXPECT_EQ(after.indexAllocations - before.indexAllocations, 1u);
    EXPECT_EQ(after.indexBytes - before.indexBytes, 6u * 2);
    scene.device->PresentFrame();
}

// The chunk records are kept under the renderer's memory label.
TEST(GfxDeviceMetalDraw, DynamicChunkRecordsLiveUnderTheRendererLabel)
{
    // Without an active memory manager there is no allocator for the label, and the test is
    // skipped instead of failing.
    BaseAllocator* heap = GetMemoryManager().IsActive() ? GetMemoryManager().GetAllocator(kMemRenderer) : nullptr;
    if (heap == nullptr)
        GTEST_SKIP() << "the default allocators are not active";
    mtl::AutoreleasePool pool;
    DrawScene scene;
    DynamicVBO* vbo = scene.device->TryGetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    // Chunk 0 of the render thread's own list: the record at the start of the list's block, which
    // holds the 64 records reserved up front (a small block, whatever earlier frames numbered).
    DynamicVBOChunkHandle first;
    // The handle is put together by hand and not obtained from GetChunk, so that it names the
    // first record of the list.
    first.chunkIndex = 0;
    first.chunkFrame = kRenderThreadChunkFrame;
    const DynamicVBOChunk* record = vbo->GetChunkRecord(first, true);
    ASSERT_NE(record, nullptr);
    // Asks the allocator itself whether the record's address is its own, which shows where the
    // memory came from.
    EXPECT_TRUE(heap->Contains(record));
    scene.device->PresentFrame();
}

// Compares the x values the encoded draws read with the numbers written into the chunk, so
// mistakes in offsets, base vertices or quad indices all show up as wrong numbers.
TEST(GfxDeviceMetalDraw, DynamicChunksDrawTheVerticesTheyWereGiven)
{
    struct Case
    {
        const char* name;
        uint32_t primitive, vertices;
        std::vector<uint16_t> indices;
        std::vector<DynamicVBODrawRange> ranges; // none: the whole chunk
        uint32_t recordIndexCount;               // what the chunk's record holds after release
        std::vector<std::vector<float>> drawn;   // per draw, the x of each vertex read
    };
    // Quads become the triangles 0, 1, 2 and 0, 2, 3 of their four corners, so two quads record 12
    // indices. In the last case the second range has base vertex 3 and starts at index 3, so its
    // indices 2, 1, 0 read the vertices 5, 4, 3.
    const Case cases[] = {
        { "eight quad vertices", kPrimitiveQuads, 8, {}, {}, 12, { { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 } } },
        { "indexed quad", kPrimitiveQuads, 8, { 4, 5, 6, 7 }, {}, 6, { { 4, 5, 6, 4, 6, 7 } } },
        { "two ranges of triangles", kPrimitiveTriangles, 8, {}, { { 16, 0, 3, 0, 0 }, { 16, 4, 3, 0, 0 } }, 0, { { 0, 1, 2 }, { 4, 5, 6 } } },
        { "two indexed ranges", kPrimitiveTriangles, 6, { 0, 1, 2, 2, 1, 0 }, { { 16, 0, 3, 0, 3 }, { 16, 3, 3, 3, 3 } }, 6, { { 0, 1, 2 }, { 5, 4, 3 } } },
    };
    mtl::AutoreleasePool pool;
    DrawScene scene;
    scene.SetShaders();
    DynamicVBO* vbo = scene.device->TryGetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    // Earlier scratch data, so that the chunks do not start at the native buffer's first byte.
    DynamicVBOChunkHandle earlier;
    // Takes 60 bytes first. An offset forgotten when drawing would read from this chunk and not
    // give the expected numbers.
    ASSERT_TRUE(vbo->GetChunk(12, 5, 0, kPrimitiveTriangles, &earlier));
    vbo->ReleaseChunk(&earlier, 5, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DynamicVBOChunkHandle handle;
        // An index count of 0 asks for no index memory. For quads the indices are then generated.
        ASSERT_TRUE(vbo->GetChunk(16, c.vertices, static_cast<uint32_t>(c.indices.size()), c.primitive, &handle));
        for (uint32_t v = 0; v < c.vertices; ++v)
        {
            // The x of each vertex is its own number, so a list of x values is the list of
            // vertices read.
            const float position[3] = { static_cast<float>(v), 0.0f, 0.0f };
            std::memcpy(static_cast<unsigned char*>(handle.vertexData) + 16 * v, position, 12);
            std::memset(static_cast<unsigned char*>(handle.vertexData) + 16 * v + 12, 0xFF, 4);
        }
        if (!c.indices.empty())
            std::memcpy(handle.indexData, c.indices.data(), c.indices.size() * 2);
        // The chunk has to be released before it is drawn. This is also where quads are turned
        // into triangles, so the record is looked at afterwards.
        vbo->ReleaseChunk(&handle, c.vertices, static_cast<uint32_t>(c.indices.size()));
        const DynamicVBOChunk* record = vbo->GetChunkRecord(handle, false);
        ASSERT_NE(record, nullptr);
        // Also the chunks reserved as quads are recorded as triangles once released.
        EXPECT_EQ(record->primitiveType, static_cast<int32_t>(kPrimitiveTriangles));
        EXPECT_EQ(record->vertexCount, c.vertices);
        EXPECT_EQ(record->indexCount, c.recordIndexCount);
        // Earlier cases have drawn into the same encoder, so the check starts at the commands this
        // draw adds.
        const size_t before = scene.Render()->Commands().size();
        // No ranges stands for the whole chunk. Otherwise each range becomes a draw of its own.
        vbo->DrawChunk(handle, 0x5, 0x5, scene.declaration, c.ranges.empty() ? nullptr : c.ranges.data(), static_cast<int>(c.ranges.size()));
        EXPECT_EQ(VerticesDrawn(scene.Render(), before, 16), c.drawn);
    }
    scene.device->PresentFrame();
}

// Handing a buffer's native buffer out counts as a GPU use: whoever took it may encode it this
// frame, so the next write goes to fresh storage and what was handed out keeps its bytes.
TEST(GfxDeviceMetalDraw, ABufferHandedOutIsInFlightForTheNextWrite)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        // A null pointer leaves the buffer unasked for, the case to compare the two getters with.
        void* (GfxDeviceMetal::*getter)(GfxBuffer*);
        bool expectFresh;
    };
    const Case cases[] = {
        { "vertex getter", &GfxDeviceMetal::GetNativeVertexBuffer, true },
        { "index getter", &GfxDeviceMetal::GetNativeIndexBuffer, true },
        { "never handed out: written in place", nullptr, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FrameCountersScope frames;
        DrawScene scene;
        frames.NextFrame();
        frames.NextFrame();
        BufferDesc desc;
        desc.size = 64;
        desc.updateMode = kGfxBufferModeDynamic;
        // Marked for both uses, as the cases fetch it once as a vertex and once as an index
        // buffer.
        desc.target = kGfxBufferTargetVertex | kGfxBufferTargetIndex;
        GfxBuffer* buffer = scene.device->CreateBuffer(desc, nullptr, 0);
        BufferMetal* metal = static_cast<BufferMetal*>(buffer);
        // Read from the storage field, which does not count as handing the buffer out, so the
        // third case stays untouched by the GPU.
        mtl::Buffer* handed = metal->storage.buffer;
        if (c.getter != nullptr)
            handed = static_cast<mtl::Buffer*>(static_cast<mtl::Object*>((scene.device.Get()->*c.getter)(buffer)));
        // The address is worked out before the write, since the storage's buffer and offset may be
        // different ones afterwards.
        const unsigned char* handedBytes = static_cast<const unsigned char*>(handed->Contents()) + metal->storage.offset;
        auto* p = static_cast<unsigned char*>(scene.device->BeginBufferWrite(buffer, 0, 0));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x77, 64);
        scene.device->EndBufferWrite(buffer, 64);
        EXPECT_EQ(metal->storage.buffer != handed, c.expectFresh);
        // With fresh storage the old bytes keep the zero they were created with. Written in place,
        // the same address shows 0x77.
        EXPECT_EQ(handedBytes[0], c.expectFresh ? 0x00 : 0x77) << "what was handed out keeps its bytes";
        scene.device->DeleteBuffer(buffer);
    }
}

// A write to storage the GPU may read takes fresh storage once: a second range opened before
// the first is finished goes to the same fresh storage, so the bytes written through both
// pointers arrive.
TEST(GfxDeviceMetalDraw, TwoRangesOpenAtOnceOnABufferInFlightBothArrive)
{
    mtl::AutoreleasePool pool;
    FrameCountersScope frames;
    DrawScene scene;
    frames.NextFrame();
    BufferDesc desc;
    desc.size = 64;
    desc.updateMode = kGfxBufferModeDynamic;
    GfxBuffer* buffer = scene.device->CreateBuffer(desc, nullptr, 0);
    BufferMetal* metal = static_cast<BufferMetal*>(buffer);
    const std::vector<uint8_t> zeros(64, 0);
    scene.device->UpdateBuffer(buffer, zeros.data(), 0); // stamped: the GPU may read it this frame
    const mtl::Buffer* given = metal->storage.buffer;
    // Both ranges are open before either is finished: bytes 0 to 31 here, 32 to 63 next. If the
    // second call moved the buffer once more, what is written through the first pointer would land
    // in storage the buffer has left.
    auto* first = static_cast<unsigned char*>(scene.device->BeginBufferWrite(buffer, 0, 32));
    auto* second = static_cast<unsigned char*>(scene.device->BeginBufferWrite(buffer, 32, 32));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::memset(first, 0x11, 32);
    std::memset(second, 0x22, 32);
    // A single end closes the write for both ranges and covers all 64 bytes.
    scene.device->EndBufferWrite(buffer, 64);
    EXPECT_NE(metal->storage.buffer, given) << "the write found it in flight";
    std::vector<uint8_t> expected(32, 0x11);
    expected.insert(expected.end(), 32, 0x22);
    // Read through the buffer's current storage, where both halves have to be found in order.
    EXPECT_EQ(std::vector<uint8_t>(metal->storage.contents, metal->storage.contents + 64), expected);
    scene.device->DeleteBuffer(buffer);
}

// Fresh storage carries the buffer's own label, or none: never the allocator's chunk label.
TEST(GfxDeviceMetalDraw, FreshStorageCarriesTheBuffersLabelOrNone)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        bool named;
        const char* label;
        std::string expected;
    };
    // A label with text carries over, while a null label and no label at all both end as an empty
    // string.
    const Case cases[] = {
        { "named", true, "Particles", "Particles" },
        { "named with no text", true, nullptr, "" },
        { "never named", false, nullptr, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FrameCountersScope frames;
        DrawScene scene;
        frames.NextFrame();
        BufferDesc desc;
        desc.size = 64;
        desc.updateMode = kGfxBufferModeDynamic;
        GfxBuffer* buffer = scene.device->CreateBuffer(desc, nullptr, 0);
        BufferMetal* metal = static_cast<BufferMetal*>(buffer);
        if (c.named)
            scene.device->SetBufferName(buffer, c.label);
        const std::vector<uint8_t> bytes(64, 3);
        // Giving the buffer contents marks its storage as used in this frame, so the write below
        // has to take new storage.
        scene.device->UpdateBuffer(buffer, bytes.data(), 0);
        const mtl::Buffer* given = metal->storage.buffer;
        ASSERT_NE(scene.device->BeginBufferWrite(buffer, 0, 0), nullptr);
        scene.device->EndBufferWrite(buffer, 64);
        // Checked first, because the label of the old storage would say nothing about fresh
        // storage.
        ASSERT_NE(metal->storage.buffer, given) << "the write took fresh storage";
        EXPECT_EQ(metal->storage.buffer->GetLabel(), c.expected);
        scene.device->DeleteBuffer(buffer);
    }
}

// Index memory takes the alignment of the chunk's vertex memory (its stride, twice an odd one
// so that 16-bit indices stay on even bytes), also when other memory came between: here a
// quad chunk's triangle indices, taken at release after another chunk's vertices.
TEST(GfxDeviceMetalDraw, DynamicIndexMemoryIsAlignedLikeItsVertices)
{
    struct Case
    {
        const char* name;
        uint32_t stride;
        uint32_t fillerBytes; // vertices of a stride-1 chunk reserved in between
        size_t alignment;
    };
    // Stride 16 is used as it is, and the odd stride 3 is doubled to 6. The filler puts an amount
    // in between that is no multiple of the stride.
    const Case cases[] = {
        { "stride 16", 16, 4, 16 },
        { "odd stride 3", 3, 1, 6 },
    };
    mtl::AutoreleasePool pool;
    DrawScene scene;
    scene.SetShaders();
    DynamicVBO* vbo = scene.device->TryGetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DynamicVBOChunkHandle quads, filler;
        // Reserved without indices, so the index memory for the quad is taken when the chunk is
        // released.
        ASSERT_TRUE(vbo->GetChunk(c.stride, 4, 0, kPrimitiveQuads, &quads));
        for (uint32_t v = 0; v < 4 * c.stride; ++v)
            static_cast<unsigned char*>(quads.vertexData)[v] = static_cast<unsigned char>(v / c.stride);
        ASSERT_TRUE(vbo->GetChunk(1, c.fillerBytes, 0, kPrimitiveTriangles, &filler));
        // The order matters: the filler takes its memory before the quads are released, so the
        // indices come after it. That is 64 + 4 bytes past the quads' start for stride 16 and 12 +
        // 1 for stride 3, neither of them aligned without padding.
        vbo->ReleaseChunk(&filler, c.fillerBytes, 0);
        vbo->ReleaseChunk(&quads, 4, 0);
        const auto* record = static_cast<const MetalDynamicVBO::ChunkRecord*>(vbo->GetChunkRecord(quads, false));
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->index.buffer, nullptr);
        // Multiples of 6 in the odd case satisfy both the stride of 3 and the even address that
        // 16-bit indices need.
        EXPECT_EQ(record->index.offset % c.alignment, 0u) << record->index.offset;
        EXPECT_EQ(record->vertex.offset % c.stride, 0u);
        const auto* indices = reinterpret_cast<const uint16_t*>(record->index.chunkContents + record->index.offset);
        // The six indices are the two triangles of the one quad, read at the recorded offset to
        // show that they were written there and not before the padding.
        EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{ 0, 1, 2, 0, 2, 3 }));
    }
    scene.device->PresentFrame();
}

// The chunk records are the buffer's own: a second dynamic buffer made and destroyed while the
// first holds chunks of the frame (a device made again before the old one is gone) leaves the
// first's records, and its chunks still draw the vertices they were given.
TEST(GfxDeviceMetalDraw, AnotherDynamicBufferGoingAwayLeavesThisOnesChunks)
{
    mtl::AutoreleasePool pool;
    DrawScene scene;
    scene.SetShaders();
    DynamicVBO* vbo = scene.device->TryGetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    DynamicVBOChunkHandle mine;
    ASSERT_TRUE(vbo->GetChunk(16, 3, 0, kPrimitiveTriangles, &mine));
    for (uint32_t v = 0; v < 3; ++v)
    {
        // The x values are 7, 8 and 9 and not 0 to 2, so that neither zeroed memory nor a plain
        // vertex number can pass for them.
        const float position[4] = { static_cast<float>(v + 7), 0.0f, 0.0f, 0.0f };
        std::memcpy(static_cast<unsigned char*>(mine.vertexData) + 16 * v, position, 16);
    }
    vbo->ReleaseChunk(&mine, 3, 0);
    {
        // The second buffer and its scratch memory live in this block alone. The scratch memory is
        // declared first, so it outlives the dynamic buffer built on it.
        metal::MetalScratchBuffer otherScratch(scene.device.Native(), 0, 4u << 20, 16, 4);
        MetalDynamicVBO other(*scene.device.Get(), otherScratch);
        DynamicVBOChunkHandle theirs;
        ASSERT_TRUE(other.GetChunk(16, 3, 0, kPrimitiveTriangles, &theirs));
        other.ReleaseChunk(&theirs, 3, 0);
        EXPECT_NE(theirs.chunkIndex, mine.chunkIndex) << "chunk numbers of one frame are shared by every buffer";
    }
    // The other buffer is gone by now, and a record that went with it would leave the handle
    // pointing nowhere.
    ASSERT_NE(vbo->GetChunkRecord(mine, false), nullptr);
    const size_t before = scene.Render()->Commands().size();
    // Draws the chunk that was released before the other buffer existed, which shows that both its
    // record and its vertices have survived.
    vbo->DrawChunk(mine, 0x5, 0x5, scene.declaration, nullptr, 0);
    EXPECT_EQ(VerticesDrawn(scene.Render(), before, 16), (std::vector<std::vector<float>>{ { 7, 8, 9 } }));
    scene.device->PresentFrame();
}
