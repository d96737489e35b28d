/*
 * Exercises compute dispatch, buffer readback, atomic counters, random-write targets and memory
 * barriers of the OpenGL ES device, using small GLSL programs whose results are easy to compute by
 * hand. The device tests open a scoped ES 3.1 device, build a program or surface, bind resources,
 * dispatch or prepare a draw, then compare buffer contents or the barrier tracker's issued count
 * and bits. The two barrier tests drive the tracker alone on null GL entry points, so they need no
 * driver. Because barrier counts accumulate on the device, a test samples the count just before
 * the step it measures and checks the difference.
 */
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GLESLevelScope.h"
#include "Runtime/GfxDevice/Testing/QuadDrawing.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace
{
using gfxtest::GLESLevelScope;

// Has to be a macro: GTEST_SKIP returns from the function it stands in, and the scope object must
// live in the test body so the device lasts until the test ends. The final statement has no
// semicolon, so the one written at the call site completes it.
#define REQUIRE_COMPUTE_DEVICE(scope)                                                                       \
    GFX_REQUIRE_EGL();                                                                                      \
    GLESLevelScope scope(kGLLevelES31);                                                                     \
    if (scope.Device() == nullptr)                                                                          \
        GTEST_SKIP() << "no OpenGL ES 3.1 device on this machine";                                              \
    if (!GetGraphicsCapabilities().gl.hasComputeShaders)                                                    \
        GTEST_SKIP() << "the driver offers no compute shaders (OpenGL ES 3.1): " << GetGraphicsCapabilities().versionString

// Passes the source as bytes with an explicit length that leaves out the string's terminator. The
// result is null when the text does not compile or link, so callers assert on it first, and they
// destroy the program themselves.
ComputeProgramHandle MakeProgram(GfxDevice& device, const std::string& text)
{
    return device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Doubles each element and adds the block's value.
const char* kDoubleAndAdd = R"(#version 310 es
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Data { uint v[]; };
layout(std140, binding = 1) uniform Params { uint add; };
void main() { v[gl_GlobalInvocationID.x] = v[gl_GlobalInvocationID.x] * 2u + add; }
)";

// With a group size of 1, the number of groups dispatched equals the number of increments, which
// lets the tests predict counts directly from the dispatch arguments.
const char* kCountInvocations = R"(#version 310 es
layout(local_size_x = 1) in;
layout(binding = 0, offset = 0) uniform atomic_uint hits;
void main() { atomicCounterIncrement(hits); }
)";

// Holds 4 x 4 = 16 floats. The loop reads all four elements, so the linker has to keep the whole
// array active and the last element can be queried.
const char* kUniformArray = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Data { vec4 v[]; };
uniform vec4 values[4];
void main() { for (int i = 0; i < 4; ++i) v[i] = values[i]; }
)";
} // namespace

// Runs the same program through both dispatch paths: 4 groups of 64 invocations cover the 256
// elements exactly once, so element 10 must go from 10 to 10 * 2 + 7 = 27. A missing group, a
// double run or an unbound constant block would each show up as a wrong element.
TEST(ComputeGLES, DispatchDirectAndIndirectWritesTheBufferThatIsReadBack)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    ComputeProgramHandle program = MakeProgram(device, kDoubleAndAdd);
    ASSERT_NE(program, nullptr);
    ComputeProgramKernel kernel;
    std::vector<ComputeConstantBufferDesc> constantBuffers;
    std::vector<ComputeParameterDesc> uniforms;
    // Fills the kernel and both lists from the program's reflection. The last argument is false
    // because the kernel starts empty; the merge test passes true to reconcile a kernel that
    // already has entries.
    device.BindComputeProgramResources(program, &kernel, &constantBuffers, &uniforms, false);
    EXPECT_EQ(kernel.threadGroupSize[0], 64);
    EXPECT_EQ(kernel.threadGroupSize[1], 1);
    // The reflection says where the program reads its block from.
    ASSERT_EQ(constantBuffers.size(), 1u);
    ASSERT_EQ(kernel.constantBufferBindings.size(), 1u);
    // The block declares one 4-byte uint, but a driver may report a padded std140 size, so the
    // check is a lower bound.
    EXPECT_GE(constantBuffers[0].size, 4);
    const int bindPoint = constantBuffers[0].bindPoint;
    // The kernel's own entry says where this program reads the block from.
    EXPECT_EQ(kernel.constantBufferBindings[0].bindPoint, bindPoint);

    // Buffers are created afresh in each pass, since the shader updates in place and a second run
    // over the same data would double it again.
    for (bool indirect : { false, true })
    {
        SCOPED_TRACE(indirect ? "indirect" : "direct");
        const ComputeBufferID data = device.CreateComputeBufferID();
        device.CreateComputeBuffer(data, 256, 4, 0);
        std::vector<uint32_t> values(256);
        std::iota(values.begin(), values.end(), 0u);
        device.SetComputeBufferData(data, values.data(), values.size() * 4);

        ConstantBufferHandle constants[1] = { nullptr };
        // The block's single uint is padded out to 16 bytes; the shader reads just the first of
        // the four params, the 7 that is added to each element.
        const uint32_t size = 16;
        device.CreateComputeConstants(1, &size, constants);
        ASSERT_NE(constants[0], nullptr);
        const uint32_t params[4] = { 7, 0, 0, 0 };
        const uint32_t offset = 0;
        // Takes the bind point found by reflection. No other call here tells the device where the
        // block goes, so the shader sees 7 only if this write also attaches the buffer at that
        // point.
        device.WriteComputeConstants(1, constants, 1, reinterpret_cast<const uint8_t*>(params), &size, &offset, &bindPoint);

        const TextureID noTexture = 0;
        const int binding = 0;
        const int64_t noCounter = -1;
        // The first two groups of arguments are empty. The last one describes a single
        // random-write entry: texture 0 leaves the slot to the buffer, binding 0 matches the
        // shader's Data block, and -1 says that no counter goes with it.
        device.ApplyComputeResources(0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 1, &noTexture, &data, &binding, &noCounter);
        ComputeBufferID args = 0;
        if (indirect)
        {
            args = device.CreateComputeBufferID();
            device.CreateComputeBuffer(args, 3, 4, 0x100);
            // Three group counts of 4 bytes each fill the argument buffer exactly, and dispatching
            // from byte offset 0 reads them as the same 4, 1, 1 that the direct path passes.
            const uint32_t groups[3] = { 4, 1, 1 };
            device.SetComputeBufferData(args, groups, sizeof(groups));
            device.DispatchComputeProgramIndirect(program, args, 0);
        }
        else
            device.DispatchComputeProgram(program, 4, 1, 1);

        ComputeGLES& compute = device.GetCompute();
        // Sampled after the dispatch, so a barrier issued by the dispatch itself is not credited
        // to the read.
        const uint32_t barriersBefore = compute.Barriers().IssuedCount();
        std::vector<uint32_t> result(256, 0);
        device.GetComputeBufferData(data, result.data(), result.size() * 4);
        // The shader's writes reach the mapped read through a buffer-update barrier.
        EXPECT_EQ(compute.Barriers().IssuedCount(), barriersBefore + 1);
        // 0x200 is GL_BUFFER_UPDATE_BARRIER_BIT. Equality also shows that no other kind was issued
        // along with it.
        EXPECT_EQ(compute.Barriers().LastIssuedBits(), 0x200u);
        for (uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(result[i], i * 2 + 7) << i;

        device.DestroyComputeConstants(1, constants);
        EXPECT_EQ(constants[0], nullptr);
        device.DestroyComputeBuffer(data);
        // In the direct pass args is still 0, so this call also covers destroying an ID that no
        // buffer was created for.
        device.DestroyComputeBuffer(args);
        EXPECT_EQ(device.GetNativeComputeBuffer(data), nullptr);
    }
    // Takes the handle by reference and clears it, as the constant buffers' destroy call does for
    // its array, so a destroyed handle cannot be mistaken for a live one.
    device.DestroyComputeProgram(program);
    EXPECT_EQ(program, nullptr);
}

// Merging a program's resources into a kernel keeps the kernel's entries of the names the program
// declares (at the program's bindings) and drops the buffers it no longer declares.
TEST(ComputeGLES, AMergedKernelTakesTheProgramsBindingsAndDropsBuffersItNoLongerDeclares)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    ComputeProgramHandle program = MakeProgram(device, kDoubleAndAdd);
    ASSERT_NE(program, nullptr);
    const int data = FastPropertyName::IndexOf("Data").index, stale = FastPropertyName::IndexOf("Stale").index;
    ComputeProgramKernel kernel;
    // Binding 5 deliberately differs from the 0 in the shader text: finding 0 afterwards proves
    // that the entry was rewritten and not merely kept.
    kernel.buffers.push_back({ data, 5, 0 });
    kernel.buffers.push_back({ stale, 3, 0 });
    std::vector<ComputeConstantBufferDesc> constantBuffers;
    std::vector<ComputeParameterDesc> uniforms;
    // Passing true selects merging. Data is declared by the program and survives with its binding
    // changed from 5 to 0, while Stale matches no block and is removed, leaving one entry.
    device.BindComputeProgramResources(program, &kernel, &constantBuffers, &uniforms, true);
    ASSERT_EQ(kernel.buffers.size(), 1u);
    EXPECT_EQ(kernel.buffers[0].nameID, data);
    EXPECT_EQ(kernel.buffers[0].binding, 0);
    device.DestroyComputeProgram(program);
}

// Both buffers use counter binding 0 at offset 0, so binding one displaces the other's value from
// the shared slot. The value has to be saved and brought back for totals to continue: a runs 100,
// 110, 115 and b runs 0, 3, 4.
TEST(ComputeGLES, CountersSharingAnOffsetKeepTheirOwnValuesAcrossAlternateDispatches)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    ComputeProgramHandle program = MakeProgram(device, kCountInvocations);
    ASSERT_NE(program, nullptr);
    const ComputeBufferID a = device.CreateComputeBufferID(), b = device.CreateComputeBufferID(), out = device.CreateComputeBufferID();
    device.CreateComputeBuffer(a, 1, 4, 2);
    device.CreateComputeBuffer(b, 1, 4, 2);
    device.CreateComputeBuffer(out, 2, 4, 0);
    // Only a is given a start value. The expected total for b therefore also relies on a new
    // buffer's counter beginning at zero.
    device.SetComputeBufferCounter(a, 100);
    ComputeGLES& compute = device.GetCompute();
    struct Step
    {
        ComputeBufferID buffer;
        uint32_t invocations;
    };
    // Returning to a after b is the point of this order; with a single switch, a value lost when
    // its buffer gives up the slot would not be noticed for b.
    const Step steps[] = { { a, 10 }, { b, 3 }, { a, 5 }, { b, 1 } };
    for (const Step& s : steps)
    {
        // Binding 0 of the atomic counters, byte offset 0 of the shared counter buffer.
        compute.BindComputeBuffer(s.buffer, kNoBufferBinding, 0, true, true);
        device.DispatchComputeProgram(program, s.invocations, 1, 1);
    }
    // The copy targets are byte offsets, so the two counts land side by side in out and are read
    // back as counts[0] and counts[1].
    device.CopyComputeBufferCount(a, out, 0);
    device.CopyComputeBufferCount(b, out, 4);
    uint32_t counts[2] = { 0, 0 };
    device.GetComputeBufferData(out, counts, sizeof(counts));
    EXPECT_EQ(counts[0], 115u);
    EXPECT_EQ(counts[1], 4u);
    device.DestroyComputeBuffer(a);
    device.DestroyComputeBuffer(b);
    device.DestroyComputeBuffer(out);
    device.DestroyComputeProgram(program);
}

// The counter binding handed with a kernel's buffers carries the counter's byte offset: the
// buffer's counter goes to the slot the shader increments, and the count comes back from there.
TEST(ComputeGLES, ACounterBoundWithItsOffsetCountsTheInvocationsOfAShaderAtThatOffset)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    // Atomic counters are 4 bytes wide, so the offsets are multiples of 4. Zero alone would pass
    // even if the offset were dropped on the way.
    for (int offset : { 0, 4, 12 })
    {
        SCOPED_TRACE(offset);
        const std::string text = "#version 310 es\nlayout(local_size_x = 1) in;\nlayout(binding = 0, offset = " + std::to_string(offset) +
                                 ") uniform atomic_uint hits;\nvoid main() { atomicCounterIncrement(hits); }\n";
        ComputeProgramHandle program = MakeProgram(device, text);
        ASSERT_NE(program, nullptr);
        const ComputeBufferID counted = device.CreateComputeBufferID(), out = device.CreateComputeBufferID();
        device.CreateComputeBuffer(counted, 1, 4, 2);
        device.CreateComputeBuffer(out, 1, 4, 0);
        // Starting at 20 separates the two halves of the path: a result of 7 would mean that the
        // start value never reached the slot, and 20 that the increments were not read back from
        // it.
        device.SetComputeBufferCounter(counted, 20);
        // The shader declares no storage block, so the buffer takes part through its counter and
        // needs no binding of its own.
        const int binding = kNoBufferBinding;
        // Packs two numbers into one value: the byte offset in the high 32 bits and the counter
        // binding in the low 32. For offset 12 that is 12 << 32 with a low half of 0. The shift is
        // done in 64 bits, as an int would lose the offset.
        const int64_t counter = int64_t{ offset } << 32; // atomic-counter binding 0
        // Here the buffer goes through the middle group of arguments, the kernel's plain buffers,
        // and the random-write group stays empty.
        device.ApplyComputeResources(0, nullptr, nullptr, nullptr, nullptr, 1, &counted, &binding, &counter, 0, nullptr, nullptr, nullptr, nullptr);
        device.DispatchComputeProgram(program, 7, 1, 1);
        device.CopyComputeBufferCount(counted, out, 0);
        uint32_t count = 0;
        device.GetComputeBufferData(out, &count, sizeof(count));
        EXPECT_EQ(count, 27u);
        device.DestroyComputeBuffer(counted);
        device.DestroyComputeBuffer(out);
        device.DestroyComputeProgram(program);
    }
}

// Follows the barrier bookkeeping through a dispatch that writes, a draw that reads, and a second
// draw with nothing new to wait for. The buffer's contents are not examined.
TEST(ComputeGLES, ABufferWrittenByADispatchMakesTheNextDrawIssueAStorageBarrierFirst)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    ComputeProgramHandle program = MakeProgram(device, kDoubleAndAdd);
    ASSERT_NE(program, nullptr);
    const ComputeBufferID data = device.CreateComputeBufferID();
    device.CreateComputeBuffer(data, 64, 4, 0);
    ComputeGLES& compute = device.GetCompute();
    // Binds the buffer for the dispatch, with true as the fourth argument where the draw's binding
    // below passes false. The -1 means that no atomic counter is attached.
    compute.BindComputeBuffer(data, 0, -1, true, true);
    device.DispatchComputeProgram(program, 1, 1, 1);
    const uint32_t before = compute.Barriers().IssuedCount();
    // The draw binds it as its random-write buffer, which reads what the dispatch wrote.
    compute.BindComputeBuffer(data, 0, -1, false, true);
    // Stands in for a draw: pending barriers are issued while the state is prepared, so no
    // geometry or graphics program is needed to observe them.
    device.PrepareStateForDraw();
    ASSERT_EQ(compute.Barriers().IssuedCount(), before + 1);
    // 0x2000 is GL_SHADER_STORAGE_BARRIER_BIT. It is tested as one bit, since other kinds pending
    // at the same time may be issued in the same call.
    EXPECT_NE(compute.Barriers().LastIssuedBits() & 0x2000u, 0u);
    EXPECT_EQ(compute.Barriers().Mask(), static_cast<uint32_t>(kBarrierMaskDraw));
    // Nothing new written: the next draw issues nothing.
    device.PrepareStateForDraw();
    EXPECT_EQ(compute.Barriers().IssuedCount(), before + 1);
    device.DestroyComputeBuffer(data);
    device.DestroyComputeProgram(program);
}

// A draw whose fragments append to its random-write buffer counts them through the buffer's own
// counter: the slot's buffer is bound with the counter of the program's buffer parameter.
TEST(ComputeGLES, ADrawCountsItsFragmentsInTheCounterOfItsRandomWriteBuffer)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    GLint fragmentCounters = 0, fragmentBlocks = 0;
    // ES 3.1 allows both limits to be zero for fragment shaders, so compute support does not imply
    // that this test can run.
    device.GetGL().gl.glGetIntegerv(GL_MAX_FRAGMENT_ATOMIC_COUNTERS, &fragmentCounters);
    device.GetGL().gl.glGetIntegerv(GL_MAX_FRAGMENT_SHADER_STORAGE_BLOCKS, &fragmentBlocks);
    if (fragmentCounters < 1 || fragmentBlocks < 1)
        GTEST_SKIP() << "the driver offers no atomic counters or storage blocks to fragment shaders";
    // The target's size fixes the expected count: 4 x 4 pixels without multisampling give 16
    // fragments when each is covered once.
    scope.BindColorTarget(4, 4);
    gfxtest::SetPlainDrawState(device, false);
    // The vertices are (-1, -1), (-1, 3) and (3, -1), one triangle that covers the whole target,
    // so no pixel is shaded twice along a shared edge. The counter starts at 5 and hands out 5 to
    // 20; the modulo wraps 16 to 20 round to 0 to 4, keeping every index inside the 16-element
    // buffer.
    const std::string text = "#version 310 es\n"
                             "#ifdef VERTEX\nvoid main() { vec2 p = vec2(gl_VertexID == 2 ? 3.0 : -1.0, gl_VertexID == 1 ? 3.0 : -1.0); "
                             "gl_Position = vec4(p, 0.0, 1.0); }\n#endif\n"
                             "#ifdef FRAGMENT\nlayout(std430, binding = 0) buffer Hits { uint h[]; };\n"
                             "layout(binding = 0, offset = 0) uniform atomic_uint Hits_counter;\nout highp vec4 fragColor;\n"
                             "void main() { h[atomicCounterIncrement(Hits_counter) % 16u] = 1u; fragColor = vec4(1.0); }\n#endif\n";
    GpuProgramSource source;
    source.text = text;
    CreateGpuProgramOutput output;
    GpuProgram* program = device.CreateGpuProgram(4, source, output);
    ASSERT_TRUE(program != nullptr && program->IsSupported());
    // Answers every request for a value or texture with nothing, which suits a program that
    // declares neither. It exists because filling the parameter block requires a source.
    struct NoValues : ParamValueSource
    {
        int GetValue(int, const ValueParameter&, const uint8_t**) override { return 0; }
        bool GetTextureSlot(const TextureParameter&, GfxTextureBinding&) override { return false; }
    } none;
    std::vector<uint8_t> values;
    // Lets the program's own parameter layout decide the contents of the block, which must stay
    // alive until the draw because the device is given a pointer into it.
    WriteParamValues(static_cast<GlslGpuProgramGLES*>(program)->GetParams(), none, values);
    // One program object serves both the vertex and the fragment entry, since its source holds the
    // two stages behind VERTEX and FRAGMENT.
    GpuProgram* programs[kShaderTypeCount] = { nullptr, program, program, nullptr, nullptr, nullptr };
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = { nullptr, values.data(), nullptr, nullptr, nullptr, nullptr };
    device.SetShadersThreadable(programs, params, buffers);

    const ComputeBufferID hits = device.CreateComputeBufferID(), out = device.CreateComputeBufferID();
    device.CreateComputeBuffer(hits, 16, 4, 2);
    device.CreateComputeBuffer(out, 1, 4, 0);
    device.SetComputeBufferCounter(hits, 5);
    // Slot 0 has to match the binding of the Hits block. The counter is not mentioned here; the
    // device must pair it with the buffer from the program's parameters.
    device.SetRandomWriteTargetBuffer(0, hits);
    device.DrawWithoutVertices(kPrimitiveTriangles, 3, 1);
    // Unbinds the buffer before its count is copied, so the total must survive leaving the
    // random-write slot.
    device.ClearRandomWriteTargets();
    device.CopyComputeBufferCount(hits, out, 0);
    uint32_t count = 0;
    device.GetComputeBufferData(out, &count, sizeof(count));
    EXPECT_EQ(count, 5u + 16u) << "one count per fragment of the 4 x 4 target, after the value set before";
    device.DestroyComputeBuffer(hits);
    device.DestroyComputeBuffer(out);
    device.DestroyGpuProgram(program);
}

// A texture one draw wrote as its random-write target and that is then sampled, or uploaded
// over, is waited for: sampling makes the texture-fetch barrier (0x8) pending, which the next
// draw issues first; an upload makes the texture-update barrier (0x100) pending.
TEST(ComputeGLES, ATextureWrittenByADrawIsWaitedForBeforeItIsSampledOrUploadedOver)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    ComputeGLES& compute = device.GetCompute();
    struct Case
    {
        const char* what;
        bool upload;
        uint32_t bit;
    };
    // The sampled case is followed through to the barrier being issued by the next draw; the
    // upload case ends once its barrier is pending.
    const Case cases[] = { { "sampled", false, 0x8u }, { "uploaded over", true, 0x100u } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const TextureID texture = device.CreateTextureID();
        RenderSurfaceBase* surface = device.CreateColorSurface(texture, 4, 4, 1, 1, kTexDim2D, 0, 0);
        ASSERT_NE(surface, nullptr);
        device.SetRandomWriteTargetTexture(0, texture);
        // Preparing the state is enough to record the texture as written; nothing has to be
        // rasterized.
        device.PrepareStateForDraw(); // the draw that writes the texture
        device.ClearRandomWriteTargets();
        // Confirms that neither the write nor the unbinding makes this kind pending, so that the
        // later check can credit the sampling or the upload alone.
        EXPECT_EQ(compute.Barriers().Pending() & c.bit, 0u);
        if (c.upload)
        {
            // 4 x 4 texels of 4 bytes each, the full 64-byte level that the upload call expects.
            const std::vector<uint8_t> pixels(4 * 4 * 4, 255);
            device.UploadTexture2D(texture, kTexDim2D, pixels.data(), pixels.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, kTexColorSpaceLinear);
        }
        else
        {
            const GfxTextureBinding binding{ 0, 0, texture };
            device.SetTextures(kShaderFragment, 1, &binding);
        }
        EXPECT_NE(compute.Barriers().Pending() & c.bit, 0u);
        if (!c.upload)
        {
            const uint32_t before = compute.Barriers().IssuedCount();
            device.PrepareStateForDraw(); // the draw that samples it
            ASSERT_EQ(compute.Barriers().IssuedCount(), before + 1);
            EXPECT_NE(compute.Barriers().LastIssuedBits() & c.bit, 0u);
        }
        device.DestroySurface(surface);
    }
}

// Slots run from 0 to 7. Both ends of the range are tried, 8 as a buffer and -1 as a texture, and
// a refused call must leave the slots set earlier as they were.
TEST(ComputeGLES, RandomWriteSlotsAboveSevenAreRefusedWithAWarning)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    ComputeGLES& compute = device.GetCompute();
    // The IDs 42, 77 and so on name nothing that was created; the test just reads back which ID
    // each slot holds.
    device.SetRandomWriteTargetBuffer(7, 42);
    device.SetRandomWriteTargetTexture(3, 77);
    // Opened after the two valid calls, so the expected count of 2 covers exactly the two refused
    // ones.
    LogCapture log;
    device.SetRandomWriteTargetBuffer(8, 43);
    device.SetRandomWriteTargetTexture(-1, 78);
    EXPECT_EQ(log.Count("Random write target index out of bounds"), 2u);
    EXPECT_EQ(compute.RandomWriteBuffer(7), 42);
    EXPECT_EQ(compute.RandomWriteTexture(3), 77);
    EXPECT_TRUE(device.HasActiveRandomWriteTarget());
    device.SetRandomWriteTargetTexture(7, 79); // a texture clears the slot's buffer
    EXPECT_EQ(compute.RandomWriteBuffer(7), 0);
    device.ClearRandomWriteTargets();
    EXPECT_FALSE(device.HasActiveRandomWriteTarget());
    EXPECT_EQ(compute.RandomWriteTexture(3), 0);
}

// Sends an exact, an overlong and a short array to a uniform of 16 floats. Excess is cut off and
// the rest is still set, whereas a short array changes nothing.
TEST(ComputeGLES, UniformElementCountsAreCheckedAgainstTheDescription)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    ComputeProgramHandle program = MakeProgram(device, kUniformArray);
    ASSERT_NE(program, nullptr);
    // The handle is cast to its concrete type to reach the GL program name, which the raw uniform
    // queries need.
    const GLuint name = static_cast<ComputeProgramGLES*>(program)->program;
    ComputeParameterDesc p;
    p.type = 0;
    p.location = device.GetGL().gl.glGetUniformLocation(name, "values");
    ASSERT_GE(p.location, 0);
    // Array size, rows and columns multiply to the expected number of floats, 4 * 4 * 1 = 16,
    // against which the supplied data is measured.
    p.arraySize = 4;
    p.rows = 4;
    p.columns = 1;
    struct Case
    {
        int floats;
        const char* message;
        bool set;
    };
    const Case cases[] = {
        { 16, nullptr, true },
        { 20, "ComputeShader: Trying to set uniform with 20 elements whereas only 16 were expected. The excess data is being discarded.", true },
        { 12, "ComputeShader: Trying to set uniform with 12 elements whereas 16 were expected. Could not set uniform.", false },
    };
    // Moves up by 100 per case so that no case can pass on values left by the one before.
    float base = 1.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.floats);
        std::vector<float> values(static_cast<size_t>(c.floats));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = base + static_cast<float>(i);
        // Whole-number values read back exactly through the integer query.
        GLint before[4];
        // Elements of a uniform array have consecutive locations, so location + 3 is values[3],
        // and its last component is the sixteenth float. Reading it beforehand gives the value
        // that a refused call must preserve.
        device.GetGL().gl.glGetUniformiv(name, p.location + 3, before);
        LogCapture log;
        // The size is given in bytes, while the messages count floats: 20 floats are passed as 80
        // bytes.
        device.SetComputeUniform(program, p, values.size() * 4, values.data());
        if (c.message != nullptr)
            EXPECT_EQ(log.Count(c.message), 1u);
        else
            EXPECT_TRUE(log.Entries().empty());
        GLint last[4];
        device.GetGL().gl.glGetUniformiv(name, p.location + 3, last);
        // The three cases expect 1 + 15 = 16, then 101 + 15 = 116 with the last four floats
        // dropped, then 116 again because the short array was refused.
        EXPECT_EQ(last[3], c.set ? static_cast<GLint>(base + 15.0f) : before[3]);
        base += 100.0f;
    }
    device.DestroyComputeProgram(program);
}

// The limit of 16 holds for creating and for destroying, and a call above it is refused as a
// whole: no handle is filled in or released for the first 16 entries either.
TEST(ComputeGLES, ConstantBufferTablesOfMoreThanSixteenAreRefused)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    std::vector<uint32_t> sizes(17, 16);
    std::vector<ConstantBufferHandle> handles(17, nullptr);
    LogCapture log;
    device.CreateComputeConstants(17, sizes.data(), handles.data());
    EXPECT_EQ(log.Count("at most 16 in one call"), 1u);
    for (ConstantBufferHandle h : handles)
        EXPECT_EQ(h, nullptr);
    device.CreateComputeConstants(16, sizes.data(), handles.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(handles[i], nullptr);
    // Refused like the oversized create call, so the 16 live handles stay valid and the next call
    // can release them. The log count is cumulative, which is why 2 is expected.
    device.DestroyComputeConstants(17, handles.data());
    EXPECT_EQ(log.Count("at most 16 in one call"), 2u);
    device.DestroyComputeConstants(16, handles.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(handles[i], nullptr);
}

TEST(ComputeGLES, ALinkFailureIsReportedAndGivesNoProgram)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    // Compiles, but a compute program without a work-group size does not link.
    const char* noGroupSize = "#version 310 es\nvoid main() {}\n";
    LogCapture log;
    ConsoleCapture console;
    EXPECT_EQ(MakeProgram(device, noGroupSize), nullptr);
    EXPECT_EQ(log.Count("ERROR: Unable to link compute shader!"), 1u);
    // Fails one stage earlier, at compilation, and must give the same null result as the link
    // failure.
    EXPECT_EQ(MakeProgram(device, "#version 310 es\nthis is not glsl\n"), nullptr);
}

// Each case starts with a fresh tracker and takes the three steps in their working order: a read
// is marked with the stamp of the write it depends on, the mask of the coming operation is set,
// then whatever is pending under that mask is issued.
TEST(MemoryBarrierGLES, PendingKindsAreIssuedUnderTheMaskOfTheNextOperation)
{
    // Null entry points stand in for the driver, so the barrier call has no effect and the
    // tracker's own records are what is checked.
    GLInterfaceGLES gl;
    FillNullEntryPoints(gl.gl);
    struct Case
    {
        const char* name;
        // The stamp of the write being read; 0 means never written, so such a read has nothing to
        // wait for.
        uint64_t stamp;
        MemoryBarrierKind kind;
        uint32_t mask;
        uint32_t issuedBits; // 0: no call
        uint64_t counterAfter;
        uint32_t maskAfter;
    };
    // A stamped read moves the counter to 1 even in the third case, where the mask holds the
    // barrier back. In the last case, 0x40 is the command barrier, and the mask falls back from
    // indirect draw to draw once the operation has been served.
    const Case cases[] = {
        { "nothing pending keeps the mask and the counter", 0, kBarrierShaderStorage, kBarrierMaskDispatch, 0, 0, kBarrierMaskDispatch },
        { "storage read after a write", 1, kBarrierShaderStorage, kBarrierMaskDraw, 0x2000, 1, kBarrierMaskDraw },
        { "a kind outside the mask stays pending", 1, kBarrierBufferUpdate, kBarrierMaskDraw, 0, 1, kBarrierMaskDraw },
        { "command under the indirect mask", 1, kBarrierCommand, kBarrierMaskIndirectDraw, 0x40, 1, kBarrierMaskDraw },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemoryBarrierGLES b;
        b.MarkRead(c.stamp, c.kind);
        b.SetMask(c.mask);
        b.IssuePendingBarriers(gl);
        EXPECT_EQ(b.IssuedCount(), c.issuedBits != 0 ? 1u : 0u);
        if (c.issuedBits != 0)
        {
            EXPECT_EQ(b.LastIssuedBits(), c.issuedBits);
        }
        EXPECT_EQ(b.Counter(), c.counterAfter);
        EXPECT_EQ(b.Mask(), c.maskAfter);
        // Whatever the mask admits must be gone by now. In the third case the buffer-update kind
        // is still pending, but it lies outside the draw mask and so does not show here.
        EXPECT_EQ(b.Pending() & c.mask, 0u);
    }
}

// Covers the route that skips the mask and issues at once, as a CPU read of a buffer needs. Stamp
// 0 issues nothing, stamp 1 issues one barrier, and stamp 0 afterwards again issues nothing.
TEST(MemoryBarrierGLES, AnImmediateBarrierIsIssuedOnlyForWritesNewerThanTheLastOne)
{
    GLInterfaceGLES gl;
    FillNullEntryPoints(gl.gl);
    MemoryBarrierGLES b;
    b.IssueBarrierNow(gl, 0, kBarrierBufferUpdate); // never written
    EXPECT_EQ(b.IssuedCount(), 0u);
    b.MarkRead(1, kBarrierBufferUpdate);
    b.IssueBarrierNow(gl, 1, kBarrierBufferUpdate);
    EXPECT_EQ(b.IssuedCount(), 1u);
    EXPECT_EQ(b.LastIssuedBits(), 0x200u);
    // The immediate barrier also clears the pending entry left by the marked read; otherwise the
    // next draw or dispatch would wait for the same write again.
    EXPECT_EQ(b.Pending(), 0u);
    EXPECT_EQ(b.Counter(), 1u);
    b.IssueBarrierNow(gl, 0, kBarrierBufferUpdate);
    EXPECT_EQ(b.IssuedCount(), 1u);
}

// A texture a shader wrote and that a resolve or a copy then writes outside any draw is waited for
// at once, with the barrier of what writes it: a resolve or a depth copy writes through a
// framebuffer (0x400), a copy of the current target through a texture update (0x100), and a copy
// that reads pixels back to upload them through the pixel-buffer kind (0x80, after the texture
// update). The destination carries the write stamp an image binding of a draw gives it.
TEST(ComputeGLES, ResolvesAndCopiesIntoAShaderWrittenTextureWaitForItsWrites)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    ComputeGLES& compute = device.GetCompute();
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    // The expected bits belong to the path where a multisampled renderbuffer is resolved by a
    // framebuffer blit. Drivers that render multisampled straight into textures, or have no blit,
    // work differently.
    if (!caps.gl.hasMSAA || caps.gl.hasMSAARenderToTexture || !caps.gl.hasFramebufferBlit)
        GTEST_SKIP() << "no multisampled renderbuffers resolved by a blit";
    enum Operation
    {
        kResolve,
        kCopyDepth,
        kCopyWholeMultisampled,
        kCopyFromTexture,
        kCopyFromInteger
    };
    struct Case
    {
        const char* what;
        Operation operation;
        uint32_t issued; // barrier calls made
        uint32_t lastBits;
    };
    // Each row pairs an operation with its number of barrier calls and the bits of the last one.
    // The integer row expects two calls, of which the tracker's last-issued value can show just
    // the second, 0x80.
    const Case cases[] = {
        { "resolved into", kResolve, 1, 0x400u },
        { "depth copied into", kCopyDepth, 1, 0x400u },
        { "a whole multisampled target copied into", kCopyWholeMultisampled, 1, 0x400u },
        { "a texture target copied into", kCopyFromTexture, 1, 0x100u },
        { "an integer target read back into", kCopyFromInteger, 2, 0x80u },
    };
    const RenderTextureFormat kIntegerFormat = 17; // RGBA32I
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.operation == kCopyFromInteger && !caps.renderTextureFormatSupported[kIntegerFormat])
            continue;
        LogCapture log;
        RenderSurfaceBase* destination = c.operation == kCopyDepth
                                             ? device.CreateDepthSurface(device.CreateTextureID(), 4, 4, 1, kTexDim2D, kDepthFormat24, 0)
                                             : device.CreateColorSurface(device.CreateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
        // The two texture copies need a single-sampled source. The resolve, the whole-target copy
        // and the depth copy start from 4 samples.
        const int samples = c.operation == kCopyFromTexture || c.operation == kCopyFromInteger ? 1 : 4;
        // Texture ID 0 makes the surface a renderbuffer without a texture, the multisampled kind
        // that the skip condition above asks for.
        const TextureID sourceTexture = samples == 1 ? device.CreateTextureID() : 0;
        RenderSurfaceBase* source = device.CreateColorSurface(sourceTexture, 4, 4, samples, 1, kTexDim2D,
                                                              c.operation == kCopyFromInteger ? kIntegerFormat : 0, 0);
        RenderSurfaceBase* sourceDepth = c.operation == kCopyDepth ? device.CreateDepthSurface(0, 4, 4, samples, kTexDim2D, kDepthFormat24, 0) : nullptr;
        ASSERT_NE(destination, nullptr);
        ASSERT_NE(source, nullptr);
        RenderTargetBinding b;
        b.color[0] = source;
        b.colorCount = 1;
        b.depth = sourceDepth;
        device.SetRenderTargets(b);
        // Makes the source the bound framebuffer right away, so that the deferred target change is
        // not carried out inside the measured operation.
        device.GetFramebufferCache().ApplyPending();
        // Imitates a shader write without running one. A stamp one above the current counter is
        // newer than every barrier so far, so the next use must wait. It is set last because a
        // barrier issued during setup could overtake it.
        QueryTextureRecordAs<TextureRecordGLES>(destination->textureID)->writeStamp = compute.Barriers().Counter() + 1;

        const uint32_t before = compute.Barriers().IssuedCount();
        // The three colour copies share one call; the kind of source bound above decides whether
        // it blits, copies directly or reads pixels back.
        switch (c.operation)
        {
        case kResolve: device.ResolveColorTarget(source, destination); break;
        case kCopyDepth: device.CopyDepthToTexture(source, destination); break;
        default: device.CopyFramebufferToTexture(destination, nullptr, 0, 0, 4, 4); break;
        }
        EXPECT_EQ(compute.Barriers().IssuedCount(), before + c.issued);
        EXPECT_EQ(compute.Barriers().LastIssuedBits(), c.lastBits);
        // The destination is bound as any texture is, so a later fetch from it still waits.
        if (c.operation == kCopyFromTexture || c.operation == kCopyFromInteger)
        {
            EXPECT_NE(compute.Barriers().Pending() & kMemoryBarrierBits[kBarrierTextureFetch], 0u);
        }
        while (device.GetGL().gl.glGetError() != GL_NO_ERROR)
        {
        } // an integer source read as bytes is refused by GL; the barrier came first

        // Returns to the back buffer before the surfaces are destroyed, since the source is still
        // the current render target.
        RenderTargetBinding back;
        back.color[0] = device.GetBackBufferColor();
        back.colorCount = 1;
        back.depth = device.GetBackBufferDepth();
        device.SetRenderTargets(back);
        for (RenderSurfaceBase* s : { destination, source, sourceDepth })
            if (s != nullptr)
                device.DestroySurface(s);
    }
}

namespace
{
// The hook is a plain function pointer with no user data, so the answer it should give is kept at
// file level.
bool s_ContextLost = false;
bool ReportLostContext(bool* lost)
{
    *lost = s_ContextLost;
    return true;
}

// Adds the buffers waiting for the GPU to those ready for reuse under each usage, so a leftover in
// either place is counted.
size_t PooledBufferCount()
{
    const DataBufferPoolGLES& pool = GetDataBufferPool();
    size_t count = pool.PendingCount();
    for (int usage = 0; usage < kDataBufferUsageCount; ++usage)
        count += pool.FreeCount(usage);
    return count;
}
} // namespace

// A lost context takes every buffer name with it. The compute state lets go of its buffers and
// constant blocks (into the pool) before the pool forgets its records, so no buffer of the dead
// context is left in the pool to be handed out again with a name that no longer exists.
TEST(ComputeGLES, ALostContextLeavesNoComputeBufferOfItInThePool)
{
    REQUIRE_COMPUTE_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    GLESShellHooks& hooks = GetGLESShellHooks();
    // The hooks are shared by the whole process, so the original set is put back after the
    // recovery; later tests would otherwise see the replaced callback.
    const GLESShellHooks saved = hooks;
    const ComputeBufferID data = device.CreateComputeBufferID();
    device.CreateComputeBuffer(data, 64, 4, 0);
    const uint32_t values[4] = { 1, 2, 3, 4 };
    // Uploads data so that the buffer owns real GL storage when the context is lost. It and the
    // constant block are deliberately not destroyed here: recovery has to release them.
    device.SetComputeBufferData(data, values, sizeof(values));
    const uint32_t size = 16;
    ConstantBufferHandle constants[1] = { nullptr };
    device.CreateComputeConstants(1, &size, constants);
    ASSERT_NE(constants[0], nullptr);
    hooks.checkContextLost = &ReportLostContext;
    s_ContextLost = true;
    // Runs the recovery path with the hook reporting a lost context. The flag is cleared straight
    // afterwards, so any later query through the hook answers no.
    EXPECT_TRUE(device.TryRecoverDevice());
    s_ContextLost = false;
    hooks = saved;
    EXPECT_EQ(PooledBufferCount(), 0u);
}
