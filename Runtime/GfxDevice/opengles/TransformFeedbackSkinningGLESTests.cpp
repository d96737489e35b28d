/*
 * Checks the skinning path by drawing on an OpenGL ES 3 device and reading the destination back,
 * and skips those tests where no such device is available. Capabilities are overridden for a
 * limited scope to steer the choice of upload method, and results are compared with the CPU
 * skinning kernels or with simple known values. Other tests cover program keys and shader text
 * without a device, pose buffer lifetime, and the order in which a device's destruction frees its
 * objects. That last one swaps GL entry points and a device service for recording versions.
 */
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GLESLevelScope.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/VertexKernels.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using gfxtest::GLESLevelScope;

// Forces GPU skinning on (capability detection clears it on this device) and the limits that
// choose the upload method; restores them afterwards.
class ForcedSkinningCaps
{
public:
    // The copy is taken in the initialiser, before the flag is set, so the destructor restores the
    // device's real values even when a failed ASSERT leaves the test early.
    ForcedSkinningCaps() : m_Saved(GetGraphicsCapabilities().gl) { GetGraphicsCapabilities().gl.hasGPUSkinning = true; }
    ~ForcedSkinningCaps() { GetGraphicsCapabilities().gl = m_Saved; }
    void ForceMethod(TFMethodKind kind)
    {
        GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
        // Uniforms are the first choice anyway, so this case leaves the limits alone and relies on
        // the device having room for the padded bones.
        if (kind == kTFMethodUniform)
            return;
        // A limit of 0 rules out uniforms for every padded count. The block flag then decides
        // between the other two methods, using the device's own block size.
        c.maxVertexUniformComponents = 40; // (40 / 4 - 10) / 3 = 0 bones as uniforms
        c.hasUniformBuffers = kind == kTFMethodUniformBlock;
    }

private:
    // Holds all the GL capabilities, not just the ones changed here, so tests may alter further
    // fields while the object lives.
    GraphicsCapabilities::GL m_Saved;
};

// This is a macro because GTEST_SKIP returns from the function it appears in, which has to be the
// test body. It also declares the scope variable there, keeping the device alive until the body
// ends. The colour target gives the flush a complete framebuffer to draw with.
#define REQUIRE_ES3_DEVICE(scope)                                       \
    GFX_REQUIRE_EGL();                                                  \
    GLESLevelScope scope(kGLLevelES30);                                 \
    if (scope.Device() == nullptr)                                      \
        GTEST_SKIP() << "no OpenGL ES 3 device on this machine";        \
    scope.BindColorTarget(4, 4)

// The caller owns the result and hands it back through DeleteBuffer.
GfxBuffer* MakeBuffer(GfxDevice& device, const void* data, size_t size)
{
    BufferDesc desc;
    desc.size = size;
    desc.target = kGfxBufferTargetVertex;
    desc.updateMode = kGfxBufferModeImmutable;
    return device.CreateBuffer(desc, data, 0);
}

std::vector<float> ReadBack(GfxBuffer* buffer, size_t floats)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    // The filler value means that a failed map shows up as a mismatch instead of passing for
    // zeros.
    std::vector<float> out(floats, -999.0f);
    // Goes through the buffer's current m_Data, because a skinning job may have replaced the
    // storage since creation.
    const void* p = b->m_Data->Map(0, floats * 4, GL_MAP_READ_BIT);
    if (p != nullptr)
    {
        std::memcpy(out.data(), p, floats * 4);
        b->m_Data->Unmap();
    }
    return out;
}

// Builds a uniform scale followed by a translation, which sits in column 3. Bone(1, 2, 3, 1) takes
// the point (1, 0, 0) to (2, 2, 3).
Matrix4x4f Bone(float tx, float ty, float tz, float scale)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = scale;
    m.Get(0, 3) = tx;
    m.Get(1, 3) = ty;
    m.Get(2, 3) = tz;
    return m;
}
} // namespace

TEST(TransformFeedbackSkinning, EachUploadMethodSkinsLikeTheCPUKernels)
{
    REQUIRE_ES3_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    // The three bones differ in both offset and scale, so a wrong index or a transposed matrix
    // changes the result.
    const Matrix4x4f bones[3] = { Bone(1, 2, 3, 1), Bone(0, 0, 0, 2), Bone(-4, 0, 1, 0.5f) };
    const int kVertices = 5;
    // Position and normal per vertex.
    const float vertices[kVertices][6] = {
        { 0, 0, 0, 0, 0, 1 }, { 1, 0, 0, 0, 1, 0 }, { 0, 1, 0, 1, 0, 0 }, { 2, 3, 4, 0, 0, 1 }, { -1, -2, 5, 1, 0, 0 },
    };
    struct Case
    {
        TFMethodKind method;
        int bonesPerVertex;
        bool normals;
    };
    // Each method meets one, two and four bones per vertex, and runs both with and without
    // normals.
    const Case cases[] = {
        { kTFMethodUniform, 1, false },      { kTFMethodUniform, 2, true },       { kTFMethodUniform, 4, true },
        { kTFMethodUniformBlock, 1, true },  { kTFMethodUniformBlock, 2, false }, { kTFMethodUniformBlock, 4, true },
        { kTFMethodTexture, 1, true },       { kTFMethodTexture, 2, true },       { kTFMethodTexture, 4, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "method " << c.method << ", " << c.bonesPerVertex << " bones, normals " << c.normals);
        // Declared inside the loop so that the limits are restored before the next case forces its
        // own.
        ForcedSkinningCaps caps;
        caps.ForceMethod(c.method);
        GPUSkinPoseBuffer* poses = device.CreateSkinPoseBuffer();
        ASSERT_NE(poses, nullptr);
        SkinningRequest request;
        request.bones = bones;
        request.boneCount = 3;
        device.WriteSkinPoses(poses, request);
        // Three bones are padded to 8.
        EXPECT_EQ(poses->GetBoneCount(), 8);
        ASSERT_NE(static_cast<TransformFeedbackSkinPoseBuffer*>(poses)->m_Method, nullptr);
        EXPECT_EQ(static_cast<TransformFeedbackSkinPoseBuffer*>(poses)->m_Method->GetKind(), c.method);

        // Source stream: positions, or positions and normals.
        const int stride = c.normals ? 24 : 12;
        std::vector<float> source;
        // Copies the first three floats of a vertex, or all six when normals are wanted, so the
        // stream is tightly packed at the stride above.
        for (const auto& v : vertices)
            source.insert(source.end(), v, v + (c.normals ? 6 : 3));
        // Skin stream and the CPU reference.
        std::vector<uint8_t> skin;
        // The skinned output has the same interleaved layout as the source, so the sizes match.
        std::vector<float> expected(static_cast<size_t>(kVertices) * (c.normals ? 6 : 3));
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(source.data());
        const uint8_t* end = begin + source.size() * 4;
        if (c.bonesPerVertex == 1)
        {
            // The one-bone stream is a bare 32-bit index per vertex. Vertex 1 at (1, 0, 0) uses
            // bone 1, which scales by 2, and ends up at (2, 0, 0).
            const int32_t indices[kVertices] = { 0, 1, 2, 1, 0 };
            skin.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + sizeof(indices));
            if (c.normals)
                SkinVertices1BonePosNormal(bones, begin, end, indices, expected.data());
            else
                SkinVertices1BonePos(bones, begin, end, indices, expected.data());
        }
        else if (c.bonesPerVertex == 2)
        {
            // Weights come before indices, as RunJob's offsets expect. Vertex 1 mixes bones 0 and
            // 1 equally: (2, 2, 3) and (2, 0, 0) average to (2, 1, 1.5).
            BoneInfluence2 inf[kVertices] = {
                { { 1.0f, 0.0f }, { 0, 1 } }, { { 0.5f, 0.5f }, { 0, 1 } }, { { 0.25f, 0.75f }, { 2, 1 } },
                { { 0.9f, 0.1f }, { 1, 2 } }, { { 0.6f, 0.4f }, { 2, 0 } },
            };
            skin.assign(reinterpret_cast<const uint8_t*>(inf), reinterpret_cast<const uint8_t*>(inf) + sizeof(inf));
            if (c.normals)
                SkinVertices2BonesPosNormal(bones, begin, end, inf, expected.data());
            else
                SkinVertices2BonesPos(bones, begin, end, inf, expected.data());
        }
        else
        {
            // The weights of each vertex add up to 1, and some are zero to go through the shader's
            // skipped branches. Vertex 1 gives a quarter of (2, 2, 3), a quarter of (2, 0, 0) and
            // half of (-3.5, 0, 1), which is (-0.75, 0.5, 1.25).
            BoneInfluence4 inf[kVertices] = {
                { { 1.0f, 0.0f, 0.0f, 0.0f }, { 0, 1, 2, 0 } },   { { 0.25f, 0.25f, 0.5f, 0.0f }, { 0, 1, 2, 0 } },
                { { 0.1f, 0.2f, 0.3f, 0.4f }, { 2, 1, 0, 1 } },   { { 0.5f, 0.5f, 0.0f, 0.0f }, { 1, 2, 0, 0 } },
                { { 0.7f, 0.1f, 0.1f, 0.1f }, { 2, 0, 1, 2 } },
            };
            skin.assign(reinterpret_cast<const uint8_t*>(inf), reinterpret_cast<const uint8_t*>(inf) + sizeof(inf));
            if (c.normals)
                SkinVertices4BonesPosNormal(bones, begin, end, inf, expected.data());
            else
                SkinVertices4BonesPos(bones, begin, end, inf, expected.data());
        }
        GfxBuffer* sourceBuffer = MakeBuffer(device, source.data(), source.size() * 4);
        GfxBuffer* skinBuffer = MakeBuffer(device, skin.data(), skin.size());
        // Starting from zeros means that a job that was dropped leaves values the comparison will
        // catch.
        std::vector<float> zeros(expected.size(), 0.0f);
        GfxBuffer* destination = MakeBuffer(device, zeros.data(), zeros.size() * 4);
        VertexStreamBinding stream;
        stream.buffer = sourceBuffer;
        stream.stride = static_cast<uint32_t>(stride);
        const uint32_t flags = kSkinWritePositions | (c.normals ? kSkinHasNormals : 0u);
        // The last argument flushes at once, so the result can be read back directly and the queue
        // is empty again.
        device.SkinVerticesOnGPU(stream, skinBuffer, poses, destination, kVertices, c.bonesPerVertex, flags, true);
        EXPECT_EQ(device.GetSkinning().QueuedJobCount(), 0u);

        const std::vector<float> got = ReadBack(destination, expected.size());
        // The tolerance allows for rounding differences between GPU and CPU arithmetic. ASSERT
        // stops at the first wrong float rather than listing all of them.
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(got[i], expected[i], 1e-4f) << "float " << i;

        // The buffers can go now because the flush has left no job pointing to them.
        device.DeleteBuffer(sourceBuffer);
        device.DeleteBuffer(skinBuffer);
        device.DeleteBuffer(destination);
        device.DeleteSkinPoseBuffer(poses);
    }
}

TEST(TransformFeedbackSkinning, TheMethodFollowsTheBoneCountAndTheLimits)
{
    REQUIRE_ES3_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    struct Case
    {
        int bones;
        int components;
        bool uniformBuffers;
        int blockSize;
        int padded;
        TFMethodKind method;
    };
    // (1024 / 4 - 10) / 3 = 82: 80 bones still fit as uniforms, 88 go to a block.
    const Case cases[] = {
        { 80, 1024, true, 16384, 80, kTFMethodUniform },    { 81, 1024, true, 16384, 88, kTFMethodUniformBlock },
        { 88, 1024, true, 4224, 88, kTFMethodUniformBlock }, { 88, 1024, true, 4223, 88, kTFMethodTexture },
        { 88, 1024, false, 16384, 88, kTFMethodTexture },    { 9, 1024, true, 16384, 16, kTFMethodUniform },
    };
    // There are more bones than the largest case reads, which is 88.
    std::vector<Matrix4x4f> bones(100, Bone(0, 0, 0, 1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bones << " bones");
        ForcedSkinningCaps caps;
        GraphicsCapabilities::GL& gl = GetGraphicsCapabilities().gl;
        gl.maxVertexUniformComponents = c.components;
        gl.hasUniformBuffers = c.uniformBuffers;
        gl.maxUniformBlockSize = c.blockSize;
        // Every case needs a new pose buffer, because an existing one keeps its method for as long
        // as the bone count fits.
        GPUSkinPoseBuffer* poses = device.CreateSkinPoseBuffer();
        SkinningRequest request;
        request.bones = bones.data();
        request.boneCount = c.bones;
        // Writing the poses is enough to pick the method; nothing is drawn in this test.
        device.WriteSkinPoses(poses, request);
        EXPECT_EQ(poses->GetBoneCount(), c.padded);
        EXPECT_EQ(static_cast<TransformFeedbackSkinPoseBuffer*>(poses)->m_Method->GetKind(), c.method);
        device.DeleteSkinPoseBuffer(poses);
    }
}

TEST(TransformFeedbackSkinning, ProgramKeysAndShaderTextUseThePaddedBoneCount)
{
    // The key and text builders are static and work only from their arguments, so this test needs
    // no device.
    const uint64_t key = TransformFeedbackSkinningGLES::ProgramKey(kSkinWritePositions | kSkinHasNormals, 2, kTFMethodTexture, 16);
    EXPECT_EQ(key, 3u + (2u << 16) + (2u << 19) + (static_cast<uint64_t>(16) << 25));
    // There are tangents but no normals here, so the indices move up to location 1 and the tangent
    // follows the weights at 3.
    const std::string es = TransformFeedbackSkinningGLES::VertexShaderText(true, 16, 4, kSkinWritePositions | kSkinHasTangents, kTFMethodUniform);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with the given string.
    EXPECT_EQ(es.rfind("#version 300 es\n\nconst int max_bone_count = 16;\nconst highp float max_bone_count_inv", 0), 0u);
    EXPECT_NE(es.find("layout(location=1) in vec4 in_boneIndices;\nlayout(location=2) in vec4 in_boneWeights;\nlayout(location=3) in vec4 in_tangent;\n"),
              std::string::npos);
    EXPECT_NE(es.find("uniform vec4 bones[max_bone_count*3];\n"), std::string::npos);
    // One bone per vertex on desktop GL: the index is a plain float without a precision qualifier,
    // and the matrix is used without a weight.
    const std::string desktop = TransformFeedbackSkinningGLES::VertexShaderText(false, 8, 1, kSkinWritePositions, kTFMethodUniformBlock);
    EXPECT_EQ(desktop.rfind("#version 150\n\n#extension GL_ARB_explicit_attrib_location : enable\nconst int max_bone_count = 8;\nconst float", 0), 0u);
    EXPECT_NE(desktop.find(") in float in_boneIndices;\n"), std::string::npos);
    EXPECT_NE(desktop.find(" mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n"), std::string::npos);
    EXPECT_EQ(TransformFeedbackSkinningGLES::FragmentShaderText(true),
              "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n");
}

TEST(TransformFeedbackSkinning, TheTextureMethodRotatesItsThreeTexturesAndProgramsAreCached)
{
    REQUIRE_ES3_DEVICE(scope);
    GfxDeviceGLES& device = *scope.Device();
    ForcedSkinningCaps caps;
    caps.ForceMethod(kTFMethodTexture);
    const Matrix4x4f bones[1] = { Bone(1, 1, 1, 1) };
    GPUSkinPoseBuffer* poses = device.CreateSkinPoseBuffer();
    SkinningRequest request;
    request.bones = bones;
    request.boneCount = 1;
    int released = 0;
    // The release callback captures nothing, so it reaches the local counter through this static
    // pointer, which is set again on every run.
    static int* s_Released = nullptr;
    s_Released = &released;
    request.release = [](const SkinningRequest*) { ++*s_Released; };
    device.WriteSkinPoses(poses, request);
    // The callback has already run when WriteSkinPoses returns, and it ran just once.
    EXPECT_EQ(released, 1);
    // The cast holds because the forced limits leave the texture as the only choice.
    TextureTFMethod* method = static_cast<TextureTFMethod*>(static_cast<TransformFeedbackSkinPoseBuffer*>(poses)->m_Method);
    const float position[3] = { 0, 0, 0 };
    const int32_t index = 0;
    GfxBuffer* source = MakeBuffer(device, position, sizeof(position));
    GfxBuffer* skin = MakeBuffer(device, &index, sizeof(index));
    GfxBuffer* destination = MakeBuffer(device, position, sizeof(position));
    VertexStreamBinding stream;
    stream.buffer = source;
    stream.stride = 12;
    // The index advances after a draw, not after a write: the poses have already been written once
    // before the loop and the first expected index is still 0. After three draws it is back at 0.
    const int sequence[] = { 0, 1, 2, 0 };
    for (int expectedCurrent : sequence)
    {
        EXPECT_EQ(method->CurrentTextureIndex(), expectedCurrent);
        // The poses are written before each draw so that the texture about to be read holds them.
        device.WriteSkinPoses(poses, request);
        device.SkinVerticesOnGPU(stream, skin, poses, destination, 1, 1, kSkinWritePositions, true);
        const std::vector<float> got = ReadBack(destination, 3);
        // The bone moves the origin by 1 along each axis, so x reads 1 whichever texture was used.
        EXPECT_FLOAT_EQ(got[0], 1.0f);
    }
    EXPECT_NE(method->TextureName(0), method->TextureName(1));
    // All four draws had the same flags, bone count and method, and so shared one key.
    EXPECT_EQ(device.GetSkinning().CachedProgramCount(), 1u);
    // A pose buffer deleted with a job still queued takes the job with it.
    device.SkinVerticesOnGPU(stream, skin, poses, destination, 1, 1, kSkinWritePositions, false);
    // Without the flush flag the job stays in the queue, still pointing at the poses.
    EXPECT_EQ(device.GetSkinning().QueuedJobCount(), 1u);
    device.DeleteSkinPoseBuffer(poses);
    EXPECT_EQ(device.GetSkinning().QueuedJobCount(), 0u);
    device.DeleteBuffer(source);
    device.DeleteBuffer(skin);
    device.DeleteBuffer(destination);
}

TEST(TransformFeedbackSkinning, WithoutTheCapabilityNoPoseBufferIsMade)
{
    REQUIRE_ES3_DEVICE(scope);
    // Runs without ForcedSkinningCaps, so it sees the value capability detection left behind.
    EXPECT_FALSE(GetGraphicsCapabilities().gl.hasGPUSkinning);
    EXPECT_EQ(scope.Device()->CreateSkinPoseBuffer(), nullptr);
    // Without a pose buffer the request is still handed back: its owner frees it there.
    static int s_Released = 0;
    // Statics keep their value when the test is repeated in one process, so the count is reset
    // here.
    s_Released = 0;
    SkinningRequest request;
    request.release = [](const SkinningRequest*) { ++s_Released; };
    scope.Device()->WriteSkinPoses(nullptr, request);
    EXPECT_EQ(s_Released, 1);
}

namespace
{
namespace teardown_detail
{
// The replacement functions are plain function pointers with no room for context, so what they
// need and what they record lives in these statics.
GfxDeviceGLES* s_Device = nullptr;
PFNGLDELETEPROGRAMPROC s_DeleteProgram = nullptr;
void (*s_DestroyDynamicVBO)(DynamicVBO*) = nullptr;
PFNGLCREATEPROGRAMPROC s_CreateProgram = nullptr;
std::vector<GLuint> s_SkinningPrograms;
int s_SkinningProgramsDeleted = 0;
// Starts true and can only turn false, so it would also hold if nothing were deleted; the test
// checks the delete count as well.
bool s_BaseBufferStoodAtEveryDelete = true;
// The value -1 means the dynamic buffer's hook was not called, which sets it apart from a count of
// 0.
int s_UniformEntriesAtDynamicVBODestroy = -1;

// Passes the call on and remembers the name, so that the delete hook can tell skinning programs
// from the device's others.
GLuint CreateProgramNotingTheName()
{
    const GLuint program = s_CreateProgram();
    s_SkinningPrograms.push_back(program);
    return program;
}

// Other programs go straight through. For a remembered one it checks that the default vertex
// buffer still exists at the moment of deletion.
void DeleteProgramNotingTheBaseBuffer(GLuint program)
{
    for (GLuint p : s_SkinningPrograms)
        if (p == program)
        {
            ++s_SkinningProgramsDeleted;
            s_BaseBufferStoodAtEveryDelete = s_BaseBufferStoodAtEveryDelete && s_Device->HasDefaultVertexBuffer(0);
        }
    s_DeleteProgram(program);
}

// Takes the count before the buffer goes, then does the real destruction: through the earlier hook
// if there was one, otherwise with delete.
void DestroyDynamicVBONotingTheUniformBlocks(DynamicVBO* vbo)
{
    s_UniformEntriesAtDynamicVBODestroy = static_cast<int>(s_Device->GetUniformBuffers().Count());
    if (s_DestroyDynamicVBO != nullptr)
        s_DestroyDynamicVBO(vbo);
    else
        delete vbo;
}
} // namespace teardown_detail
} // namespace

// The device's destruction shuts the skinning programs down while the device's default vertex
// buffers still stand, and lets go of its uniform blocks before its dynamic vertex buffer goes.
TEST(TransformFeedbackSkinning, TheDevicesEndShutsSkinningDownFirstAndReleasesUniformBlocksBeforeTheDynamicBuffer)
{
    using namespace teardown_detail;
    // The statics outlive a single run, so all the results start afresh.
    s_SkinningPrograms.clear();
    s_SkinningProgramsDeleted = 0;
    s_BaseBufferStoodAtEveryDelete = true;
    s_UniformEntriesAtDynamicVBODestroy = -1;
    GfxDeviceServices& services = GetGfxDeviceServices();
    s_DestroyDynamicVBO = services.destroyDynamicVBO;
    {
        // The block around the device makes its destruction happen at the closing brace, with the
        // hooks still in place, and the checks come after it. Skipping here leaves the services
        // untouched, since the hook goes in only at the end.
        REQUIRE_ES3_DEVICE(scope);
        GfxDeviceGLES& device = *scope.Device();
        ForcedSkinningCaps caps;
        caps.ForceMethod(kTFMethodUniform);
        const Matrix4x4f bones[1] = { Bone(1, 1, 1, 1) };
        GPUSkinPoseBuffer* poses = device.CreateSkinPoseBuffer();
        ASSERT_NE(poses, nullptr);
        SkinningRequest request;
        request.bones = bones;
        request.boneCount = 1;
        device.WriteSkinPoses(poses, request);
        const float position[3] = { 0, 0, 0 };
        const int32_t index = 0;
        GfxBuffer* source = MakeBuffer(device, position, sizeof(position));
        GfxBuffer* skin = MakeBuffer(device, &index, sizeof(index));
        GfxBuffer* destination = MakeBuffer(device, position, sizeof(position));
        VertexStreamBinding stream;
        stream.buffer = source;
        stream.stride = 12;
        // The skinning program is made at the first job: its name is what the shutdown deletes.
        s_CreateProgram = device.GetGL().gl.glCreateProgram;
        // The creation hook is in place only for this one job, so the recorded names belong to
        // skinning.
        device.GetGL().gl.glCreateProgram = &CreateProgramNotingTheName;
        device.SkinVerticesOnGPU(stream, skin, poses, destination, 1, 1, kSkinWritePositions, true);
        device.GetGL().gl.glCreateProgram = s_CreateProgram;
        ASSERT_EQ(device.GetSkinning().CachedProgramCount(), 1u);
        ASSERT_FALSE(s_SkinningPrograms.empty());
        // The test's own objects are deleted before the delete hook goes in, leaving the cached
        // program for the device to clean up.
        device.DeleteSkinPoseBuffer(poses);
        device.DeleteBuffer(source);
        device.DeleteBuffer(skin);
        device.DeleteBuffer(destination);
        // Creates the things whose teardown order is checked: a default vertex buffer, a uniform
        // block entry and the dynamic vertex buffer. Without them the hooks would have nothing to
        // observe.
        ASSERT_NE(device.GetDefaultVertexBuffer(0, 4, nullptr), nullptr);
        device.GetUniformBuffers().FindOrCreate(1, 16, nullptr);
        ASSERT_NE(device.TryGetDynamicVBO(), nullptr);
        s_Device = &device;
        s_DeleteProgram = device.GetGL().gl.glDeleteProgram;
        // Installed last, so that only deletions during the device's destruction are counted.
        device.GetGL().gl.glDeleteProgram = &DeleteProgramNotingTheBaseBuffer;
        services.destroyDynamicVBO = &DestroyDynamicVBONotingTheUniformBlocks;
    }
    // The services are shared beyond this device, so the earlier hook has to be put back for later
    // tests.
    services.destroyDynamicVBO = s_DestroyDynamicVBO;
    s_Device = nullptr;
    // One job built one program, so exactly one recorded name should be deleted.
    EXPECT_EQ(s_SkinningProgramsDeleted, 1);
    EXPECT_TRUE(s_BaseBufferStoodAtEveryDelete);
    EXPECT_EQ(s_UniformEntriesAtDynamicVBODestroy, 0);
}
