/*
 * Checks how a compute shader picks its variant, loads it, takes values and resources, dispatches,
 * and is written and read back. Most tests put up a ComputeDeviceScope, whose device records what
 * it is asked to do, build variants in memory, hand them to a shader through Made, and then
 * compare the device's records and the captured log with the expected ones. The scope is declared
 * before the shaders, so they are destroyed while the device still exists. The stored-form tests
 * at the end compare bytes with a hand-built layout, and use look-alike types to write data that
 * the real writer does not produce.
 */
#include "Runtime/Shading/ComputeShader.h"

#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Testing/ComputeTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace computeshadertests
{
using namespace computetest;

// Shaders made by a test, destroyed (clean-up first) at its end.
class Made
{
public:
    // Runs at the end of the test, or of the loop pass that declared it. A shader the test has
    // already destroyed must be taken off the list first, or it would be destroyed a second time
    // here.
    ~Made()
    {
        for (ComputeShader* s : m_Shaders)
            DestroyObjectHighLevel(s, true);
    }
    // Copies the variants into a new shader, so a test can hand in the same variant again and
    // again. With load false the shader stays as data: no programs are made and no empty variant
    // is appended, which the tests of variant choice and of stored bytes depend on.
    ComputeShader* Shader(std::vector<ComputeShaderVariant> variants, bool load = true)
    {
        ComputeShader* s = Object::Produce<ComputeShader>();
        s->SetName("Test Compute");
        for (ComputeShaderVariant& v : variants)
            s->GetVariants().push_back(v);
        if (load)
            s->AwakeAfterLoad(0);
        m_Shaders.push_back(s);
        return s;
    }
    // Gives up ownership without destroying anything. The shader must still be in the list:
    // erasing at end() is undefined behaviour.
    void Forget(ComputeShader* s) { m_Shaders.erase(std::find(m_Shaders.begin(), m_Shaders.end(), s)); }

private:
    std::vector<ComputeShader*> m_Shaders;
};

// The code string doubles as the program's label: the test device lists it in its created,
// destroyed and programsSet records, so a test can tell which program was used.
ComputeShaderVariant OneKernel(int32_t renderer, const char* code = "k0", int32_t level = 0)
{
    ComputeShaderVariant v = Variant(renderer, level);
    v.kernels.push_back(Kernel("Main", code));
    return v;
}

// Wants the whole message to be equal, the error type and the shader's own instance ID, all in one
// entry. A right message logged against another object does not count.
bool LoggedFor(const LogCapture& log, const std::string& message, int32_t instanceID)
{
    for (const CapturedLog& e : log.Entries())
        if (e.message == message && e.instanceID == instanceID && e.type == kLogTypeError)
            return true;
    return false;
}

// ---- Stored bytes built by hand
class Bytes
{
public:
    // Appends the four bytes in the machine's own order and adds no padding, so the caller has to
    // be on a 4-byte boundary already for the result to match the stored layout.
    Bytes& I32(int32_t v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        m_Bytes.insert(m_Bytes.end(), p, p + 4);
        return *this;
    }
    // Writes the length, the characters without a terminator, then zeros up to the boundary. "cs"
    // gives 2 as four bytes, 'c', 's' and two zeros: 8 bytes in all.
    Bytes& Text(const std::string& s)
    {
        I32(static_cast<int32_t>(s.size()));
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
        return Pad();
    }
    // Leaves the position unaligned on purpose, so that runs of bytes can be built up; Pad has to
    // follow before the next I32.
    Bytes& Byte(uint8_t b)
    {
        m_Bytes.push_back(b);
        return *this;
    }
    // Counts from the start of the whole buffer, not of the last record. After 5 bytes it adds 3
    // zeros; on a multiple of 4 it adds none.
    Bytes& Pad()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// A failed write is reported but does not stop the test, because a function that returns a value
// can use EXPECT but not ASSERT. The bytes are copied out of the temporary allocation so that the
// caller can keep and compare them.
std::vector<uint8_t> StoredComputeShader(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToVector(object, bytes, 0));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A variant that exercises every record of the format.
ComputeShaderVariant FullVariant()
{
    ComputeShaderVariant v = Variant(kRendererMetal, 0);
    // Five bytes of code do not end on a 4-byte boundary, so the padding after the code is
    // exercised as well.
    ComputeShaderKernel k = Kernel("CSMain", "abcde");
    k.cbs.push_back(Resource("Params", 1));
    k.textures.push_back(Resource("_Input", 2));
    k.textures.back().generatedName = FastPropertyName::IndexOf("_Input_gen");
    // Sampler 3 at bind point 2, the bind point of "_Input". Once loaded, the two are packed into
    // one number for that texture, sampler in the high half and bind point in the low: (3 << 16) |
    // 2.
    k.builtinSamplers.push_back(ComputeShaderBuiltinSampler{ 3, 2 });
    // Bind point 4, with a counter at binding 5 and byte offset 8. The output below has -1 as its
    // counter binding, which stands for no counter.
    k.inBuffers.push_back(Resource("Points", 4, 5, 8));
    k.outBuffers.push_back(Resource("Result", 0, -1, 0));
    k.threadGroupSize[0] = 64;
    k.threadGroupSize[1] = 2;
    k.threadGroupSize[2] = 1;
    v.kernels.push_back(k);
    v.kernels.push_back(Kernel("Second", "xy"));
    v.constantBuffers.push_back(ConstantBuffer("Params", 48, { Param("scale", 0, 0, 1, 1), Param("offsets", 16, 2, 1, 4) }));
    v.resourcesResolved = true;
    return v;
}
} // namespace computeshadertests

using namespace computeshadertests;

// ---- The active variant

TEST(ComputeShader, TheVariantForTheDeviceIsChosenByRendererAndOpenGLLevel)
{
    // On the OpenGL renderers the highest level that does not exceed the device's wins, and the
    // earliest of equal ones; variants of another renderer are passed over. With a device at level
    // 8 and variants at 5, 7 and 9, the 9 is too high and 7 beats 5, so index 1 is expected. Metal
    // ignores levels.
    struct Case
    {
        const char* what;
        RendererKind renderer;
        int32_t level;
        std::vector<std::pair<int32_t, int32_t>> variants; // renderer, level
        int32_t expected; // -1: an empty variant is appended
    };
    const Case cases[] = {
        { "ES 3.1 takes level 2, not the level 4 above it", kRendererOpenGLES3x, 3, { { 11, 2 }, { 11, 4 } }, 0 },
        { "of two levels below, the higher", kRendererOpenGLES3x, 3, { { 11, 1 }, { 11, 2 } }, 1 },
        { "the exact level over an earlier lower one", kRendererOpenGLES3x, 3, { { 11, 2 }, { 11, 3 } }, 1 },
        { "of equal levels, the earlier", kRendererOpenGLES3x, 3, { { 16, 0 }, { 11, 2 }, { 11, 2 } }, 1 },
        { "desktop levels do not serve OpenGL ES", kRendererOpenGLES3x, 3, { { 11, 5 }, { 17, 3 } }, -1 },
        { "OpenGL ES levels do not serve desktop OpenGL", kRendererOpenGLCore, 8, { { 17, 2 }, { 17, 4 } }, -1 },
        { "a desktop level below", kRendererOpenGLCore, 8, { { 17, 5 }, { 17, 7 }, { 17, 9 } }, 1 },
        { "Metal takes its first variant whatever the levels", kRendererMetal, 3, { { 11, 3 }, { 16, 5 }, { 16, 0 } }, 1 },
        { "nothing for Metal", kRendererMetal, 3, { { 11, 3 } }, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ComputeDeviceScope scope(c.renderer, c.level);
        Made made;
        std::vector<ComputeShaderVariant> variants;
        for (const auto& rl : c.variants)
            variants.push_back(Variant(rl.first, rl.second));
        // Left unloaded so that the list is still as given when the choice is made. Loading can
        // append the empty variant by itself, as the next test shows with two variants going in
        // and three coming out.
        ComputeShader* shader = made.Shader(variants, false);
        ComputeShaderVariant& chosen = shader->GetActiveVariant();
        const dynamic_array<ComputeShaderVariant>& list = shader->GetVariants();
        if (c.expected >= 0)
        {
            // Compares addresses, not contents: in the case with two equal level 2 variants
            // nothing else tells the earlier from the later. The size check then shows that a
            // match appends nothing.
            EXPECT_EQ(&chosen, &list[static_cast<size_t>(c.expected)]);
            EXPECT_EQ(list.size(), c.variants.size());
            continue;
        }
        ASSERT_EQ(list.size(), c.variants.size() + 1);
        EXPECT_EQ(&chosen, &list.back());
        EXPECT_EQ(chosen.targetRenderer, c.renderer);
        // The appended variant takes the device's level on OpenGL, but 0 on Metal even though
        // these cases give the Metal device level 3.
        EXPECT_EQ(chosen.targetLevel, c.renderer == kRendererMetal ? 0 : c.level);
        EXPECT_TRUE(chosen.kernels.empty() && chosen.constantBuffers.empty() && !chosen.resourcesResolved);
    }
}

TEST(ComputeShader, WithVariantsOnlyForOtherRenderersKernelZeroIsOutOfRange)
{
    ComputeDeviceScope scope(kRendererMetal);
    Made made;
    ComputeShader* shader = made.Shader({ OneKernel(kRendererOpenGLES3x, "gles", 3), OneKernel(kRendererOpenGLCore, "core", 8) });
    EXPECT_TRUE(scope.device.created.empty()) << "no program of another renderer is made";
    // The two given plus the empty Metal one appended by the load. It has no kernels, which is why
    // index 0 is already out of range below.
    EXPECT_EQ(shader->GetVariants().size(), 3u);
    LogCapture log;
    EXPECT_FALSE(shader->Dispatch(0, 1, 1, 1));
    EXPECT_FALSE(shader->DispatchIndirect(0, 7, 0));
    EXPECT_FALSE(shader->SetBufferParam(0, FastPropertyName::IndexOf("Result"), 9));
    // One message from each of the three calls above: the direct dispatch, the indirect one and
    // the buffer binding.
    EXPECT_EQ(log.Count("Kernel index (0) out of range"), 3u);
    EXPECT_TRUE(LoggedFor(log, "Kernel index (0) out of range", shader->GetInstanceID()));
    EXPECT_TRUE(scope.device.programsSet.empty() && scope.device.dispatches.empty() && scope.device.resources.empty());
}

// ---- Load

TEST(ComputeShader, TablesHoldSixteenEntriesAndDataWithMoreIsRefusedAtLoad)
{
    enum Kind
    {
        kConstantBuffers,
        kTextures,
        kSamplers,
        kInputs,
        kOutputs,
        kBufferSize,
        kReportedBuffers,
    };
    struct Case
    {
        const char* what;
        Kind kind;
        // Number of entries to create, except for kBufferSize, where it is the size in bytes of a
        // single buffer.
        int32_t count;
        const char* refusal; // null: loads
    };
    // Cases come in pairs around each limit: 16 entries load and 17 are refused, 65536 bytes load
    // and 65537 are refused. The size of -4 shows that the range has a lower end too, reported
    // with the same wording.
    const Case cases[] = {
        { "16 constant buffers", kConstantBuffers, 16, nullptr },
        { "17 constant buffers", kConstantBuffers, 17, "its variant has 17 constant buffers, at most 16 are supported" },
        { "16 textures", kTextures, 16, nullptr },
        { "17 textures", kTextures, 17, "kernel 'Main' has 17 textures, at most 16 are supported" },
        { "16 built-in samplers", kSamplers, 16, nullptr },
        { "17 built-in samplers", kSamplers, 17, "kernel 'Main' has 17 built-in samplers, at most 16 are supported" },
        { "16 input buffers", kInputs, 16, nullptr },
        { "17 input buffers", kInputs, 17, "kernel 'Main' has 17 input buffers, at most 16 are supported" },
        { "16 output buffers", kOutputs, 16, nullptr },
        { "17 output buffers", kOutputs, 17, "kernel 'Main' has 17 output buffers, at most 16 are supported" },
        { "a constant buffer of 64 KiB", kBufferSize, 65536, nullptr },
        { "a byte more", kBufferSize, 65537, "constant buffer 'Big' has a size of 65537 bytes, at most 65536 are supported" },
        { "a negative size", kBufferSize, -4, "constant buffer 'Big' has a size of -4 bytes, at most 65536 are supported" },
        { "16 buffers from an OpenGL device's programs", kReportedBuffers, 16, nullptr },
        { "17 from its programs", kReportedBuffers, 17, "its variant has 17 constant buffers, at most 16 are supported" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The OpenGL devices rebuild the buffer list: the data's own lists are checked on Metal.
        ComputeDeviceScope scope(c.kind == kReportedBuffers ? kRendererOpenGLES3x : kRendererMetal, 3);
        // Takes the renderer from the device, so this variant is the one chosen on either kind of
        // device. Level 3 equals the OpenGL device's level and does not matter on Metal.
        ComputeShaderVariant v = Variant(scope.device.GetRenderer(), 3);
        v.kernels.push_back(Kernel("Main", "k0"));
        // The reference stays valid because no further kernel is added to v; another push_back
        // could move the array.
        ComputeShaderKernel& k = v.kernels.back();
        for (int32_t i = 0; i < c.count; ++i)
        {
            const std::string name = "R" + std::to_string(i);
            switch (c.kind)
            {
            case kConstantBuffers: v.constantBuffers.push_back(ConstantBuffer(name.c_str(), 16)); break;
            case kTextures: k.textures.push_back(Resource(name.c_str(), i)); break;
            case kSamplers: k.builtinSamplers.push_back(ComputeShaderBuiltinSampler{ 1, i }); break;
            case kInputs: k.inBuffers.push_back(Resource(name.c_str(), i)); break;
            case kOutputs: k.outBuffers.push_back(Resource(name.c_str(), i)); break;
            default: break;
            }
        }
        if (c.kind == kBufferSize)
            v.constantBuffers.push_back(ConstantBuffer("Big", c.count));
        // The stored variant has no constant buffers here; the device reports them all while the
        // shader loads. The limit therefore has to be checked after the programs have been asked,
        // not just on the stored data. The callback must be in place before the shader is made.
        if (c.kind == kReportedBuffers)
            scope.device.resolve = [&c](ComputeProgramKernel&, std::vector<ComputeConstantBufferDesc>& buffers, std::vector<ComputeParameterDesc>&, bool) {
                for (int32_t i = 0; i < c.count; ++i)
                {
                    ComputeConstantBufferDesc d;
                    d.nameID = FastPropertyName::IndexOf(("G" + std::to_string(i)).c_str()).index;
                    d.size = 16;
                    buffers.push_back(d);
                }
            };
        // Opened before the shader is made, because the refusal is logged during the load.
        LogCapture log;
        Made made;
        ComputeShader* shader = made.Shader({ v });
        if (c.refusal == nullptr)
        {
            EXPECT_FALSE(log.Contains("is not loaded"));
            ASSERT_EQ(shader->GetKernelCount(), 1);
            EXPECT_TRUE(shader->Dispatch(0, 1, 1, 1));
            continue;
        }
        EXPECT_TRUE(LoggedFor(log, std::string("Compute shader 'Test Compute' is not loaded: ") + c.refusal, shader->GetInstanceID()));
        EXPECT_EQ(shader->GetKernelCount(), 0);
        EXPECT_EQ(shader->GetConstantBufferCount(), 0);
        // For buffers reported by the programs, the count is known only once a program exists, so
        // a refusal can come after programs were made. Equal counts show none was left behind, and
        // also hold if none was ever made.
        EXPECT_EQ(scope.device.created.size(), scope.device.destroyed.size()) << "every program made is given back";
        EXPECT_EQ(scope.device.liveConstants, 0);
        log.Clear();
        EXPECT_FALSE(shader->Dispatch(0, 1, 1, 1));
        EXPECT_TRUE(LoggedFor(log, "Kernel index (0) out of range", shader->GetInstanceID()));
        EXPECT_TRUE(shader->SetValueParam(FastPropertyName::IndexOf("R0"), 4, "abcd")) << "nothing to write into, and no harm";
    }
}

TEST(ComputeShader, AnOpenGLDeviceRebuildsTheBuffersAndTheKernelListsFromItsPrograms)
{
    // The device reports a buffer list, bindings and resources that differ from the stored ones,
    // and the loaded variant must follow the device. What survives from the stored data is the
    // counter of a buffer that the program still reports under the same name.
    ComputeDeviceScope scope(kRendererOpenGLES3x, 3);
    ComputeShaderVariant v = Variant(kRendererOpenGLES3x, 3);
    ComputeShaderKernel k0 = Kernel("First", "k0");
    // Stored with bind point 9 and counter binding 6. The program below reports "Data" at 1, so
    // the loaded entry ends up with bind point 1 and counter 6.
    k0.inBuffers.push_back(Resource("Data", 9, 6, 0)); // the stored counter stays with it
    // Not among the textures the program reports, so it must be gone after the load, as must the
    // buffer "Stale" below.
    k0.textures.push_back(Resource("_Gone", 0));
    v.kernels.push_back(k0);
    v.kernels.push_back(Kernel("Second", "k1"));
    v.constantBuffers.push_back(ConstantBuffer("Stale", 64));
    const int32_t globals = FastPropertyName::IndexOf("Globals").index;
    const int32_t gain = FastPropertyName::IndexOf("gain").index;
    // Like the OpenGL ES device: lists emptied without the resolved flag, every program's blocks
    // bound at their own index, the buffer added once with its members, uniforms reported loose.
    scope.device.resolve = [&](ComputeProgramKernel& kernel, std::vector<ComputeConstantBufferDesc>& buffers,
                               std::vector<ComputeParameterDesc>& loose, bool merge) {
        EXPECT_FALSE(merge);
        // The buffer list is shared by the variant's programs: the first call finds it empty and
        // adds "Globals", the second finds "Globals" already there. "Stale" in the first place
        // would mean the stored list had been kept.
        EXPECT_TRUE(buffers.empty() || buffers[0].nameID == globals) << "the stored list was dropped first";
        // Tells the two kernels apart by their stored lists: "First" arrives with one buffer and
        // "Second" with none. It has to be read before the lists are cleared.
        const bool first = kernel.buffers.size() == 1;
        kernel.textures.clear();
        kernel.buffers.clear();
        kernel.images.clear();
        kernel.constantBufferBindings.clear();
        if (buffers.empty())
        {
            ComputeConstantBufferDesc d;
            d.nameID = globals;
            d.size = 32;
            ComputeParameterDesc scale;
            scale.nameID = FastPropertyName::IndexOf("scale").index;
            scale.location = 16;
            scale.columns = 1;
            d.members.push_back(scale);
            buffers.push_back(d);
        }
        // The same block sits at binding 2 in the first program and at 0 in the second, so a
        // binding kept once per variant rather than per kernel would fail the checks further down.
        kernel.constantBufferBindings.push_back({ globals, 32, first ? 2 : 0 });
        // "Data" matches a stored input and stays an input. "Fresh" matches nothing stored and
        // becomes an output, as does the image "Img", which is listed after it.
        kernel.buffers.push_back({ FastPropertyName::IndexOf("Data").index, 1, 0 });
        kernel.buffers.push_back({ FastPropertyName::IndexOf("Fresh").index, 3, 0 });
        kernel.images.push_back({ FastPropertyName::IndexOf("Img").index, 5, 0 });
        kernel.textures.push_back({ FastPropertyName::IndexOf("_Source").index, 4, 4 });
        kernel.threadGroupSize[0] = 8;
        kernel.threadGroupSize[1] = 8;
        kernel.threadGroupSize[2] = 1;
        // Reported for the first program alone, so setting "gain" later must reach the program
        // "k0" and no other.
        if (first)
        {
            ComputeParameterDesc g;
            g.nameID = gain;
            loose.push_back(g);
        }
    };
    Made made;
    ComputeShader* shader = made.Shader({ v });
    ASSERT_EQ(shader->GetKernelCount(), 2);
    const ComputeShaderVariant& built = shader->GetVariants()[0];
    ASSERT_EQ(built.constantBuffers.size(), 1u);
    EXPECT_EQ(built.constantBuffers[0].name.index, globals);
    ASSERT_EQ(built.constantBuffers[0].params.size(), 1u);
    EXPECT_EQ(built.constantBuffers[0].params[0].offset, 16);
    EXPECT_EQ(scope.device.constantSizes, std::vector<uint32_t>{ 32 });
    EXPECT_EQ(shader->GetKernel(0).cbBindPoints[0], 2);
    EXPECT_EQ(shader->GetKernel(1).cbBindPoints[0], 0) << "each program has its own binding";

    const ComputeShaderKernel& first = built.kernels[0];
    ASSERT_EQ(first.inBuffers.size(), 1u);
    EXPECT_EQ(first.inBuffers[0].bindPoint, 1);
    EXPECT_EQ(first.inBuffers[0].counter.bindpoint, 6);
    ASSERT_EQ(first.outBuffers.size(), 2u) << "a new storage buffer and the image are outputs";
    EXPECT_EQ(first.outBuffers[0].name, FastPropertyName::IndexOf("Fresh"));
    EXPECT_EQ(first.outBuffers[0].counter.bindpoint, -1);
    EXPECT_EQ(first.outBuffers[1].name, FastPropertyName::IndexOf("Img"));
    ASSERT_EQ(first.textures.size(), 1u);
    EXPECT_EQ(first.textures[0].name, FastPropertyName::IndexOf("_Source"));
    EXPECT_EQ(first.threadGroupSize[0], 8u);
    EXPECT_EQ(shader->GetKernel(0).outCount, 2);

    // "scale" lives in the block; "gain" is the first program's own uniform.
    const float value[4] = { 1.5f, 0, 0, 0 };
    // Sixteen bytes are offered but "scale" is a single float. "Globals" is the first buffer and
    // starts at 0 in the block, so the value lands at byte 16, the location the device reported.
    shader->SetValueParam(FastPropertyName::IndexOf("scale"), 16, value);
    float stored = 0;
    std::memcpy(&stored, shader->GetConstantBlock() + 16, 4);
    EXPECT_EQ(stored, 1.5f);
    shader->SetValueParam(FastPropertyName(gain), 4, value);
    ASSERT_EQ(scope.device.uniformsSet.size(), 1u);
    EXPECT_EQ(scope.device.uniformsSet[0].code, "k0");
    EXPECT_EQ(scope.device.uniformsSet[0].size, 4u);
}

TEST(ComputeShader, LoadingAgainAndDestroyingGiveBackWhatALoadMade)
{
    ComputeDeviceScope scope(kRendererMetal);
    ComputeShaderVariant v = OneKernel(kRendererMetal, "k0");
    v.kernels.push_back(Kernel("Second", "k1"));
    v.constantBuffers.push_back(ConstantBuffer("A", 16));
    v.constantBuffers.push_back(ConstantBuffer("B", 32));
    Made made;
    ComputeShader* shader = made.Shader({ v });
    EXPECT_EQ(scope.device.created, (std::vector<std::string>{ "k0", "k1" }));
    EXPECT_EQ(scope.device.liveConstants, 2);
    // A second load replaces what the first one made: two programs are destroyed and two more
    // created, so created grows to 4 while the live constant buffers stay at 2.
    shader->AwakeAfterLoad(0);
    EXPECT_EQ(scope.device.destroyed, (std::vector<std::string>{ "k0", "k1" })) << "the first load's programs";
    EXPECT_EQ(scope.device.created.size(), 4u);
    EXPECT_EQ(scope.device.liveConstants, 2);
    // Taken off the list first, because the test destroys the shader itself on the next line.
    made.Forget(shader);
    DestroyObjectHighLevel(shader, true);
    EXPECT_EQ(scope.device.destroyed.size(), 4u);
    EXPECT_EQ(scope.device.liveConstants, 0);

    // Freed without its clean-up, a shader still gives its device objects back.
    ComputeShader* freed = made.Shader({ v });
    made.Forget(freed);
    Object::DestroyAndFree(freed);
    // The four programs from before plus the two of this shader. The shader's destruction alone
    // has to return them, since this path skips the clean-up step.
    EXPECT_EQ(scope.device.destroyed.size(), 6u);
    EXPECT_EQ(scope.device.liveConstants, 0);
}

// ---- Values, textures and buffers

TEST(ComputeShader, AValueIsCopiedUpToTheParameterSizeAndNeverPastItsBuffer)
{
    // The bytes written are the smallest of three amounts: what is given, the size of the
    // parameter, and what is left of its buffer. For "tail" that is 16 given, 16 wanted and 16 -
    // 12 = 4 left, so 4 bytes land at 32 + 12 = 44.
    struct Case
    {
        const char* what;
        const char* name;
        int32_t given;
        // Counted from the start of the whole block: "scalar" has offset 4 in "B", which begins at
        // 32, hence 36. With nothing copied the value has no effect.
        int32_t at;     // block offset of the first byte written
        int32_t copied; // bytes written
        // One bit per constant buffer, in list order. A parameter that is found marks its buffer
        // even when no byte could be written, as "before" shows; an unknown name marks none.
        uint32_t dirty;
    };
    // Buffers "A" (32 bytes at 0), "B" (16 at 32), "C" (64 at 48).
    const Case cases[] = {
        { "20 bytes into a float4 array of 2", "arr", 20, 0, 20, 1u << 0 },
        { "20 bytes into a scalar", "scalar", 20, 36, 4, 1u << 1 },
        { "80 bytes into a 4x4 matrix", "mat", 80, 48, 64, 1u << 2 },
        { "a float4 at offset 12 of a 16-byte buffer", "tail", 16, 44, 4, 1u << 1 },
        { "a stored offset below the buffer", "before", 16, 0, 0, 1u << 1 },
        { "a name no buffer declares", "unknown", 16, 0, 0, 0 },
        { "stored counts whose product overflows", "huge", 16, 56, 16, 1u << 2 },
    };
    ComputeDeviceScope scope(kRendererMetal);
    ComputeShaderVariant v = OneKernel(kRendererMetal);
    v.constantBuffers.push_back(ConstantBuffer("A", 32, { Param("arr", 0, 2, 1, 4) }));
    v.constantBuffers.push_back(ConstantBuffer("B", 16, { Param("scalar", 4, 0, 1, 1), Param("tail", 12), Param("before", -4) }));
    // The counts of "huge", times four bytes a value, come to about 2 to the power of 65, too much
    // even for 64 bits. A wrapped product could give a wrong small or negative size; the expected
    // result is that the 16 bytes given are copied, at 48 + 8 = 56.
    v.constantBuffers.push_back(ConstantBuffer("C", 64, { Param("mat", 0, 0, 4, 4), Param("huge", 8, INT32_MAX, 2, INT32_MAX) }));
    // The values run from 0x80 to 0xFF, so they are all different and none is zero. A missing,
    // shifted or surplus byte therefore shows against the zeroed block.
    std::vector<uint8_t> source(128);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(0x80 + i);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that the block starts as zeros and the dirty mask as 0.
        Made made;
        ComputeShader* shader = made.Shader({ v });
        ASSERT_EQ(shader->GetConstantBlockSize(), 112u);
        EXPECT_EQ(shader->GetConstantBufferOffset(2), 48u);
        EXPECT_TRUE(shader->SetValueParam(FastPropertyName::IndexOf(c.name), c.given, source.data()));
        std::vector<uint8_t> expected(112, 0);
        std::copy(source.begin(), source.begin() + c.copied, expected.begin() + c.at);
        // Compares all 112 bytes and not just the parameter's, so that a write running into a
        // neighbouring buffer is caught.
        EXPECT_EQ(std::vector<uint8_t>(shader->GetConstantBlock(), shader->GetConstantBlock() + 112), expected);
        EXPECT_EQ(shader->GetDirtyMask(), c.dirty);
    }
}

TEST(ComputeShader, ABufferChangedTwiceUploadsOnceAndStaysDirtyForKernelsThatDoNotBindIt)
{
    ComputeDeviceScope scope(kRendererMetal);
    ComputeShaderVariant v = Variant(kRendererMetal);
    v.kernels.push_back(Kernel("UsesP", "k0"));
    v.kernels.back().cbs.push_back(Resource("P", 3));
    v.kernels.push_back(Kernel("UsesQ", "k1"));
    v.kernels.back().cbs.push_back(Resource("Q", 5));
    v.constantBuffers.push_back(ConstantBuffer("P", 16, { Param("x", 0, 0, 1, 1) }));
    v.constantBuffers.push_back(ConstantBuffer("Q", 16, { Param("y", 0, 0, 1, 1) }));
    Made made;
    ComputeShader* shader = made.Shader({ v });
    const int32_t one = 1, two = 2, three = 3;
    // Two writes to "x" before any dispatch: both set the same dirty bit, and the first dispatch
    // uploads the block with the later value.
    shader->SetValueParam(FastPropertyName::IndexOf("x"), 4, &one);
    shader->SetValueParam(FastPropertyName::IndexOf("x"), 4, &two);
    shader->SetValueParam(FastPropertyName::IndexOf("y"), 4, &three);
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    ASSERT_TRUE(shader->Dispatch(1, 1, 1, 1));
    const std::vector<ComputeDevice::Upload>& uploads = scope.device.uploads;
    ASSERT_EQ(uploads.size(), 3u);
    // The mask handed over covers both buffers, while the bind points say which ones this kernel
    // uses: "P" at 3 and -1 for "Q". Only the bit of a bound buffer is cleared afterwards, so "Q"
    // is still dirty for the next kernel; clearing the whole mask would lose its value.
    EXPECT_EQ(uploads[0].dirtyMask, 0b11u);
    EXPECT_EQ(uploads[0].bindPoints, (std::vector<int>{ 3, -1 }));
    int32_t uploaded = 0;
    std::memcpy(&uploaded, uploads[0].block.data(), 4);
    EXPECT_EQ(uploaded, 2) << "the last value set";
    EXPECT_EQ(uploads[1].dirtyMask, 0b10u) << "P went up once; Q waits for a kernel that binds it";
    EXPECT_EQ(uploads[2].dirtyMask, 0b10u);
    EXPECT_EQ(uploads[2].bindPoints, (std::vector<int>{ -1, 5 }));
    EXPECT_EQ(shader->GetDirtyMask(), 0u);
}

TEST(ComputeShader, TexturesAndBuffersBindByNameAndAnOutputHoldsATextureOrABuffer)
{
    ComputeDeviceScope scope(kRendererMetal);
    ComputeShaderVariant v = OneKernel(kRendererMetal);
    ComputeShaderKernel& k = v.kernels.back();
    k.textures.push_back(Resource("_Tex", 0));
    k.textures.push_back(Resource("_Other", 1));
    // The same name a second time, at another bind point. Setting "_Tex" once must fill both
    // entries, and the sampler in the next line belongs to this one, at bind point 2.
    k.textures.push_back(Resource("_Tex", 2));
    k.builtinSamplers.push_back(ComputeShaderBuiltinSampler{ 3, 2 });
    k.inBuffers.push_back(Resource("In", 4, 7, 12));
    k.outBuffers.push_back(Resource("Result", 1, -1, 0));
    Made made;
    ComputeShader* shader = made.Shader({ v });
    const FastPropertyName tex = FastPropertyName::IndexOf("_Tex"), result = FastPropertyName::IndexOf("Result");
    {
        LogCapture log;
        EXPECT_FALSE(shader->SetTextureParam(1, tex, 11, kTexDim3D));
        EXPECT_TRUE(log.Entries().empty()) << "a texture on a missing kernel fails quietly";
        EXPECT_FALSE(shader->SetBufferParam(1, result, 41));
        EXPECT_TRUE(LoggedFor(log, "Kernel index (1) out of range", shader->GetInstanceID()));
    }
    EXPECT_TRUE(shader->SetTextureParam(0, tex, 11, kTexDim3D));
    EXPECT_TRUE(shader->SetTextureParam(0, result, 21, kTexDim2D));
    EXPECT_TRUE(shader->SetBufferParam(0, FastPropertyName::IndexOf("In"), 31));
    // The device records the bound resources at each dispatch, so bound[0], [1] and [2] below show
    // "Result" as a texture, then a buffer, then a texture again.
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    EXPECT_TRUE(shader->SetBufferParam(0, result, 41));
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    EXPECT_TRUE(shader->SetTextureParam(0, result, 22, kTexDim2D));
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));

    const std::vector<ComputeDevice::Resources>& bound = scope.device.resources;
    ASSERT_EQ(bound.size(), 3u);
    EXPECT_EQ(bound[0].textures, (std::vector<TextureID>{ 11, 0, 11 })) << "every texture of the name";
    // "_Other" was never set: it goes to the device with texture 0 and dimension 2. The two
    // entries of "_Tex" have the 3D dimension passed with the texture.
    EXPECT_EQ(bound[0].textureDimensions, (std::vector<int>{ 3, 2, 3 }));
    EXPECT_EQ(bound[0].textureUnits, (std::vector<int>{ 0, 1, 2 }));
    EXPECT_EQ(bound[0].samplers, (std::vector<uint32_t>{ 4, 4, 3 })) << "the built-in sampler at the texture's bind point";
    EXPECT_EQ(bound[0].inBuffers, std::vector<ComputeBufferID>{ 31 });
    EXPECT_EQ(bound[0].inBindings, std::vector<int>{ 4 });
    // Both numbers travel in one 64-bit value, the byte offset in the upper half and the binding
    // in the lower. The widening to int64_t has to come before the shift, as moving a 32-bit value
    // by 32 is undefined.
    EXPECT_EQ(bound[0].inCounters, std::vector<int64_t>{ (int64_t{ 12 } << 32) | 7 }) << "the counter's binding with its byte offset";
    // An output slot holds either kind of resource, and a flag bit in its binding tells the device
    // which one. Bind point 1 with the flag means a texture, plain 1 a buffer.
    const int textureBinding = static_cast<int>(1u | ComputeShader::kOutputTextureBit);
    EXPECT_EQ(bound[0].outTextures, std::vector<TextureID>{ 21 });
    EXPECT_EQ(bound[0].outBindings, std::vector<int>{ textureBinding });
    // Without a counter the whole 64-bit value is -1, not an offset of 0 packed with a binding of
    // -1.
    EXPECT_EQ(bound[0].outCounters, std::vector<int64_t>{ -1 });
    EXPECT_EQ(bound[1].outBuffers, std::vector<ComputeBufferID>{ 41 });
    EXPECT_EQ(bound[1].outBindings, std::vector<int>{ 1 }) << "a buffer clears the texture flag";
    EXPECT_EQ(bound[2].outTextures, std::vector<TextureID>{ 22 });
    EXPECT_EQ(bound[2].outBindings, std::vector<int>{ textureBinding }) << "and a texture sets it again";
}

// ---- Dispatch

TEST(ComputeShader, AFailedDispatchNamesTheFirstReasonAndSendsNothing)
{
    struct Case
    {
        const char* what;
        bool compute;
        const char* code;
        uint32_t kernel;
        const char* message; // null: dispatched
    };
    // The checks are expected in a fixed order: platform support, kernel index, then whether the
    // program was made. Kernel 5 on a device without compute breaks the first two rules and must
    // still be reported as missing support.
    const Case cases[] = {
        { "no compute support, even for a kernel out of range", false, "k0", 5, "Platform does not support compute shaders" },
        { "no compute support", false, "k0", 0, "Platform does not support compute shaders" },
        { "a kernel out of range", true, "k0", 1, "Kernel index (1) out of range" },
        { "a kernel whose program was not made", true, "refuse", 0, "Kernel at index (0) is invalid" },
        { "a valid kernel", true, "k0", 0, nullptr },
    };
    for (const Case& c : cases)
        for (bool indirect : { false, true })
        {
            SCOPED_TRACE(testing::Message() << c.what << (indirect ? ", indirect" : ", direct"));
            ComputeDeviceScope scope(kRendererMetal, 0, c.compute);
            Made made;
            ComputeShader* shader = made.Shader({ OneKernel(kRendererMetal, c.code) });
            // Opened after the shader is made, so messages from the load stay out of the count of
            // one entry below.
            LogCapture log;
            const bool dispatched = indirect ? shader->DispatchIndirect(c.kernel, 12, 16) : shader->Dispatch(c.kernel, 4, 2, 1);
            EXPECT_EQ(dispatched, c.message == nullptr);
            if (c.message != nullptr)
            {
                EXPECT_TRUE(LoggedFor(log, c.message, shader->GetInstanceID()));
                EXPECT_EQ(log.Entries().size(), 1u);
                EXPECT_TRUE(scope.device.programsSet.empty() && scope.device.uploads.empty() && scope.device.dispatches.empty());
                continue;
            }
            EXPECT_EQ(scope.device.programsSet, std::vector<std::string>{ "k0" });
            ASSERT_EQ(scope.device.dispatches.size(), 1u);
            const ComputeDevice::Dispatch& d = scope.device.dispatches[0];
            // A direct dispatch passes its three group counts and leaves the argument buffer at 0;
            // an indirect one passes the buffer 12 and the byte offset 16 within it.
            const bool asAsked = indirect ? d.arguments == 12 && d.offset == 16 : d.x == 4 && d.y == 2 && d.z == 1 && d.arguments == 0;
            EXPECT_TRUE(asAsked);
        }
}

TEST(ComputeShader, ACounterIsCopiedOnlyFromAnAppendOrCounterBufferBetweenDeviceBuffers)
{
    ComputeDeviceScope scope(kRendererMetal);
    ComputeBuffer append(4, 4, ComputeBuffer::kComputeBufferAppend), counter(4, 4, ComputeBuffer::kComputeBufferCounter), plain(4, 4, 0),
        destination(4, 4, 0);
    // With no main device while it is constructed, the next buffer gets no device buffer. The
    // device is put back straight afterwards, before the copies are tried.
    SetMainGfxDevice(nullptr);
    ComputeBuffer withoutDevice(4, 4, ComputeBuffer::kComputeBufferAppend);
    SetMainGfxDevice(&scope.device);
    struct Case
    {
        const char* what;
        const ComputeBuffer* source;
        const ComputeBuffer* destination;
        bool copies;
    };
    const Case cases[] = {
        { "from an append buffer", &append, &destination, true },
        { "from a counter buffer", &counter, &destination, true },
        { "from a plain buffer", &plain, &destination, false },
        { "without a source", nullptr, &destination, false },
        { "without a destination", &append, nullptr, false },
        { "from a buffer the device does not have", &withoutDevice, &destination, false },
        { "into a buffer the device does not have", &append, &withoutDevice, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Emptied for each case, since the list would otherwise still hold the copies of earlier
        // ones.
        scope.device.copies.clear();
        ComputeBuffer::CopyCount(c.source, c.destination, 8);
        ASSERT_EQ(scope.device.copies.size(), c.copies ? 1u : 0u);
        if (c.copies)
        {
            // Comparing with the one shared destination is enough, because both cases that copy
            // write to it. The 8 is the byte offset passed to CopyCount.
            EXPECT_TRUE(scope.device.copies[0].source == c.source->GetBufferID() && scope.device.copies[0].destination == destination.GetBufferID() &&
                        scope.device.copies[0].offset == 8);
        }
    }
}

// ---- The stored form

TEST(ComputeShaderStoredForm, TheStreamedBytesFollowTheFormat)
{
    ComputeDeviceScope scope(kRendererMetal);
    Made made;
    ComputeShader* empty = made.Shader({}, false);
    empty->SetName("cs");
    // Twelve bytes in all: the length 2, "cs" with two zeros, then the count 0.
    EXPECT_EQ(StoredComputeShader(*empty), Bytes().Text("cs").I32(0).Get()) << "no variants: a count of 0 after the name";

    ComputeShaderVariant v = Variant(kRendererOpenGLES3x, 3);
    v.kernels.push_back(Kernel("K", "abcde"));
    v.kernels.back().threadGroupSize[0] = 8;
    v.kernels.back().threadGroupSize[1] = 4;
    v.kernels.back().threadGroupSize[2] = 2;
    // Its name is never set. The expected bytes below hold the text "<noninit>" for it rather than
    // an empty string, and its offset of 4 comes after that name.
    ComputeShaderParam unnamed;
    unnamed.offset = 4;
    unnamed.rowCount = 1;
    unnamed.colCount = 1;
    v.constantBuffers.push_back(ConstantBuffer("P", 16));
    v.constantBuffers.back().params.push_back(unnamed);
    v.resourcesResolved = true;
    // Not loaded: this variant is for OpenGL ES and the device is Metal, so a load would append an
    // empty variant and the stored count would no longer be 1.
    ComputeShader* shader = made.Shader({ v }, false);
    shader->SetName("cs");
    Bytes expected;
    expected.Text("cs").I32(1).I32(11).I32(3);
    // One kernel named "K", followed by the five empty lists in stored order: constant buffers,
    // textures, built-in samplers, input buffers and output buffers.
    expected.I32(1).Text("K").I32(0).I32(0).I32(0).I32(0).I32(0);
    expected.I32(5).Byte('a').Byte('b').Byte('c').Byte('d').Byte('e').Pad(); // 5 bytes, 3 of padding
    // The thread-group sizes are stored like an array, with their count of 3 in front, although
    // the kernel holds a fixed number of them.
    expected.I32(3).I32(8).I32(4).I32(2);
    expected.I32(1).Text("P").I32(16).I32(1).Text("<noninit>").I32(0).I32(4).I32(0).I32(1).I32(1);
    // The resolved flag takes a single byte, and padding brings the variant back to a 4-byte
    // boundary.
    expected.Byte(1).Pad();
    EXPECT_EQ(StoredComputeShader(*shader), expected.Get());
}

TEST(ComputeShaderStoredForm, EveryReaderReadsWhatTheWriterWrote)
{
    ComputeDeviceScope scope(kRendererMetal);
    Made made;
    ComputeShader* written = made.Shader({ FullVariant(), OneKernel(kRendererOpenGLES3x, "gles", 3) }, false);
    const std::vector<uint8_t> bytes = StoredComputeShader(*written);
    TypeTree tree;
    // Describes the layout of the stored data. The byte-swapped case needs it to know how wide
    // each value is, and the name-checked reader uses it to find the fields.
    GenerateTypeTree(*written, tree, 0);
    for (int reader = 0; reader < 3; ++reader)
    {
        SCOPED_TRACE(reader == 0 ? "streamed" : reader == 1 ? "byte-swapped" : "name-checked");
        // Starts out with a variant of its own, so a reader that appended to the list instead of
        // replacing it would fail the byte comparison.
        ComputeShader* read = made.Shader({ OneKernel(kRendererMetal, "left over") }, false);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(bytes.begin(), bytes.end());
        if (reader == 1)
        {
            std::vector<uint8_t> swapped = bytes;
            size_t at = 0;
            ASSERT_TRUE(transfertest::SwapStreamedBytes(tree.Root(), swapped, at));
            // The walk must end exactly at the last byte; stopping short would leave part of the
            // data in the wrong byte order.
            ASSERT_EQ(at, swapped.size());
            data.assign(swapped.begin(), swapped.end());
        }
        if (reader == 2)
        {
            MemoryCacheReader cache(data);
            ReadObjectSafe(*read, tree, cache, 0, data.size(), 0);
        }
        else
            ASSERT_TRUE(ReadObjectFromVector(*read, data, 0, reader == 1));
        // Compared before the load below, while the shader holds nothing but what was read.
        // Writing it again covers all stored fields without listing them here.
        EXPECT_EQ(StoredComputeShader(*read), bytes);
        read->AwakeAfterLoad(0);
        ASSERT_EQ(read->GetKernelCount(), 2) << "the Metal variant";
        // The values loaded from the stored records: the counter offset 8 of "Points", and the
        // sampler packed with its bind point, (3 << 16) | 2 = 196610.
        EXPECT_EQ(read->GetKernel(0).inCounters[0].offset, 8);
        EXPECT_EQ(read->GetKernel(0).samplers[0], (3u << 16) | 2u);
    }
}

namespace computeshadertests
{
// Stored data the writer never makes: a kernel with more thread-group sizes than three, in data
// with or without the resolved flag, and a constant buffer after it that shows the reader kept
// its place in the bytes.
struct LongKernel
{
    std::vector<uint32_t> sizes;
    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    // Field names and their order follow the real kernel's stored form, because the streamed
    // readers go by position and the name-checked one by name. The fields are filled from locals
    // that are thrown away, so the type serves for writing and for building a type tree, not for
    // reading.
    template<class TF>
    void Transfer(TF& transfer)
    {
        core::string name("K");
        dynamic_array<ComputeShaderResource> resources(kMemTempAlloc);
        dynamic_array<ComputeShaderBuiltinSampler> samplers(kMemTempAlloc);
        dynamic_array<uint8_t> code(kMemTempAlloc);
        code.push_back('k');
        dynamic_array<uint32_t> stored(kMemTempAlloc);
        stored.assign(sizes.begin(), sizes.end());
        transfer.Transfer(name, "name");
        transfer.Transfer(resources, "cbs");
        transfer.Transfer(resources, "textures");
        transfer.Transfer(samplers, "builtinSamplers");
        transfer.Transfer(resources, "inBuffers");
        transfer.Transfer(resources, "outBuffers");
        transfer.Transfer(code, "code", kHideInEditorMask);
        // The single code byte leaves the position unaligned; without this the count of the sizes
        // would start in the middle of a 4-byte unit.
        transfer.Align();
        transfer.TransferSTLStyleArray(stored, "threadGroupSize", "staticvector");
    }
};

struct LongVariant
{
    // The type tree is made from a default element: the layout choice holds for every one.
    static inline bool s_WithResolved = true;
    dynamic_array<LongKernel> kernels = dynamic_array<LongKernel>(kMemTempAlloc);
    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        int32_t renderer = kRendererMetal, level = 0;
        dynamic_array<ComputeShaderCB> buffers(kMemTempAlloc);
        // Stored right behind the kernels. A reader that left surplus sizes unread would take them
        // for the start of this list, and its name, size and parameter would come out wrong.
        buffers.push_back(ConstantBuffer("After", 24, { Param("p", 8) }));
        bool resolved = true;
        transfer.Transfer(renderer, "targetRenderer");
        transfer.Transfer(level, "targetLevel");
        transfer.Transfer(kernels, "kernels");
        transfer.Transfer(buffers, "constantBuffers");
        if (s_WithResolved)
            transfer.Transfer(resolved, "resourcesResolved");
        transfer.Align();
    }
};

struct LongShader
{
    dynamic_array<LongVariant> variants = dynamic_array<LongVariant>(kMemTempAlloc);
    static const char* GetTypeString() { return "ComputeShader"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        core::string name("long");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(variants, "variants");
    }
};

// Sets the shared layout choice as a side effect, so two shaders with different choices cannot be
// written side by side: the latest call decides for both.
LongShader MakeLongShader(std::vector<uint32_t> sizes, bool withResolved)
{
    LongShader shader;
    LongVariant::s_WithResolved = withResolved;
    shader.variants.resize(1);
    shader.variants[0].kernels.resize(1);
    shader.variants[0].kernels[0].sizes = sizes;
    return shader;
}
} // namespace computeshadertests

TEST(ComputeShaderStoredForm, ThreadGroupSizesPastTheThirdAreReadThenDropped)
{
    struct Case
    {
        const char* what;
        int reader; // 0 streamed, 1 byte-swapped, 2 name-checked
        std::vector<uint32_t> sizes;
        std::vector<uint32_t> kept;
    };
    // The surplus values 99 and 98 must be consumed yet never show up in the kernel. With just two
    // values stored, the third keeps the 0 it had in a new kernel.
    const Case cases[] = {
        { "five values, streamed", 0, { 8, 4, 2, 99, 98 }, { 8, 4, 2 } },
        { "five values, byte-swapped", 1, { 8, 4, 2, 99, 98 }, { 8, 4, 2 } },
        { "five values, name-checked", 2, { 8, 4, 2, 99, 98 }, { 8, 4, 2 } },
        { "two values keep the third at its default", 0, { 8, 4 }, { 8, 4, 0 } },
    };
    ComputeDeviceScope scope(kRendererMetal);
    Made made;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LongShader stored = MakeLongShader(c.sizes, true);
        ComputeShader* read = nullptr;
        // This helper creates the object as well as reading it, whereas the other branch makes its
        // own shader. In both cases the test owns the result.
        if (c.reader == 2)
            read = static_cast<ComputeShader*>(transfertest::ReadStoredObject("ComputeShader", stored));
        else
        {
            const std::vector<uint8_t> bytes = c.reader == 1 ? transfertest::WriteStreamedSwapped(stored) : transfertest::WriteStreamed(stored);
            ASSERT_FALSE(bytes.empty());
            read = Object::Produce<ComputeShader>();
            dynamic_array<uint8_t> data(kMemTempAlloc);
            data.assign(bytes.begin(), bytes.end());
            EXPECT_TRUE(ReadObjectFromVector(*read, data, 0, c.reader == 1));
        }
        ASSERT_NE(read, nullptr);
        // Takes ownership right after the null check, so that a failing ASSERT further down, which
        // leaves the test at once, still destroys the shader.
        std::unique_ptr<ComputeShader, void (*)(ComputeShader*)> owned(read, [](ComputeShader* s) { DestroyObjectHighLevel(s, true); });
        ASSERT_EQ(read->GetVariants().size(), 1u);
        const ComputeShaderVariant& v = read->GetVariants()[0];
        ASSERT_EQ(v.kernels.size(), 1u);
        EXPECT_EQ(std::vector<uint32_t>(v.kernels[0].threadGroupSize, v.kernels[0].threadGroupSize + 3), c.kept);
        ASSERT_EQ(v.constantBuffers.size(), 1u);
        EXPECT_EQ(v.constantBuffers[0].name, FastPropertyName::IndexOf("After"));
        EXPECT_EQ(v.constantBuffers[0].byteSize, 24);
        ASSERT_EQ(v.constantBuffers[0].params.size(), 1u);
        EXPECT_EQ(v.constantBuffers[0].params[0].offset, 8);
        EXPECT_TRUE(v.resourcesResolved);
        // Written back, the kernel holds exactly three sizes.
        const std::vector<uint8_t> again = StoredComputeShader(*read);
        LongShader three = MakeLongShader(c.kept, true);
        // Expected to match a look-alike written with the three kept sizes: { 8, 4, 2, 99, 98 }
        // comes back as { 8, 4, 2 }, and { 8, 4 } as { 8, 4, 0 }. The name "long" came in with the
        // data, so it matches too.
        EXPECT_EQ(again, transfertest::WriteStreamed(three));
    }
}

TEST(ComputeShaderStoredForm, DataWithoutTheResolvedFlagReadsItAsFalse)
{
    ComputeDeviceScope scope(kRendererMetal);
    LongShader stored = MakeLongShader({ 1, 1, 1 }, false);
    LogCapture log;
    ComputeShader* read = static_cast<ComputeShader*>(transfertest::ReadStoredObject("ComputeShader", stored));
    // Set back as soon as the data has been written and read, ahead of the ASSERTs: one that
    // failed would return early and leave the choice switched off for later tests.
    LongVariant::s_WithResolved = true;
    // A missing flag counts as ordinary data, so reading it must not log anything.
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_NE(read, nullptr);
    std::unique_ptr<ComputeShader, void (*)(ComputeShader*)> owned(read, [](ComputeShader* s) { DestroyObjectHighLevel(s, true); });
    ASSERT_EQ(read->GetVariants().size(), 1u);
    EXPECT_FALSE(read->GetVariants()[0].resourcesResolved);
    EXPECT_EQ(read->GetVariants()[0].constantBuffers.size(), 1u);
    read->AwakeAfterLoad(0);
    // One entry, as the variant has one kernel. The load passes the flag on to the device, so data
    // stored without it asks for the same treatment as data that stores false.
    ASSERT_EQ(scope.device.resolveFlags, std::vector<bool>{ false }) << "the flag the device is handed";
}
