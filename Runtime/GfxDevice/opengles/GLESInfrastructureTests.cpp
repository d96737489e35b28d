/*
 * Checks the GLES back end's tables, shader text handling, state cache, sparse textures, uniform
 * blocks and buffer pool, mostly with tables of cases run in a loop. Tests that need an interface
 * but no context put one over the null driver and swap single entry points for fakes that record
 * calls or return chosen values. The fakes keep their state in namespace variables, so a test sets
 * or clears them before the call it examines. The enum tables are built from the capability
 * record, so a test that changes a capability they depend on has to fill them again. The pool
 * tests use a real OpenGL ES 3 device and are skipped where there is none.
 */
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/UniformBufferSetGLES.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Makes a GL interface over the null driver current, with the tables of a level.
class NullInterfaceScope
{
public:
    // The initialiser list saves the current interface and a copy of the global capabilities
    // before the body overwrites both.
    explicit NullInterfaceScope(int level) : m_Previous(GetCurrentGLInterface()), m_SavedCaps(GetGraphicsCapabilities())
    {
        // Fills the entry points first; a test puts its own fakes over single entries after the
        // scope is built, so they are not overwritten.
        FillNullEntryPoints(m_GL.gl);
        // From a fresh record: devices made by earlier tests leave theirs behind.
        GraphicsCapabilities& caps = GetGraphicsCapabilities();
        caps = GraphicsCapabilities();
        caps.gl.glLevel = level;
        caps.gl.hasTextureStorage = level >= kGLLevelES30;
        // Points at the global record, not at a copy, so capabilities a test changes later through
        // GetGraphicsCapabilities() are the ones this interface sees.
        m_GL.m_Caps = &caps;
        m_GL.m_Level = level;
        // Has to follow the capability assignments, because the tables are derived from them.
        m_GL.FillEnumTables(caps, level);
        SetCurrentGLInterface(&m_GL);
    }
    // Puts the earlier interface back before m_GL is destroyed, so the current pointer never
    // refers to a dead object. Scopes may be nested as long as they end in reverse order.
    ~NullInterfaceScope()
    {
        SetCurrentGLInterface(m_Previous);
        GetGraphicsCapabilities() = m_SavedCaps;
    }
    GLInterfaceGLES& GL() { return m_GL; }

private:
    GLInterfaceGLES m_GL;
    GLInterfaceGLES* m_Previous;
    GraphicsCapabilities m_SavedCaps;
};

TEST(GLESTextureFormats, CompressedChainsStopAtTheirMinimumBlockSize)
{
    NullInterfaceScope scope(kGLLevelES30);
    struct Case
    {
        int formatIndex;
        int mips;
        int dim;
        int levels;
    };
    // Nine mips are the full chain of a 256 texel texture. Stopping at 4x4 drops the last two
    // levels (9 - 2 = 7), at 8x8 three (6) and at 16x16 four (5). Where the subtraction gives zero
    // or less, as with 2 - 2, one level remains.
    const Case cases[] = {
        { 62, 9, kTexDim2D, 7 },  // ETC2: down to 4x4
        { 50, 9, kTexDim2D, 5 },  // 2-bit PVRTC: down to 16x16
        { 52, 9, kTexDim2D, 6 },  // 4-bit PVRTC, 2D: 8x8
        { 52, 9, kTexDimCube, 5 }, // and 16x16 otherwise
        { 3, 9, kTexDim2D, 9 },   // uncompressed: the whole chain
        { 62, 1, kTexDim2D, 1 },
        { 62, 2, kTexDim2D, 1 },  // fewer levels than the block needs
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.formatIndex << " " << c.dim);
        EXPECT_EQ(GLInterfaceGLES::MipLevelsForStorage(c.formatIndex, c.mips, c.dim), c.levels);
    }
}

TEST(GLESTextureFormats, EngineFormatsMapToTableEntriesAndTheirSRGBTwins)
{
    NullInterfaceScope scope(kGLLevelES30);
    GLInterfaceGLES& gl = scope.GL();
    struct Case
    {
        int format;
        bool render;
        bool sRGB;
        int index;
        GLenum internal;
    };
    // Texture formats and render formats are numbered separately: texture format 4 and render
    // format 0 both lead to entry 3, and the sRGB flag moves texture format 4 on to entry 4.
    // Render format 21 has no entry, which is reported as -1.
    const Case cases[] = {
        { 4, false, false, 3, GL_RGBA8 },     { 4, false, true, 4, GL_SRGB8_ALPHA8 }, { 3, false, false, 1, GL_RGB8 },
        { 1, false, false, 13, GL_ALPHA }, // no swizzle support here       { 34, false, false, 60, GL_COMPRESSED_RGB8_ETC2 },
        { 0, true, false, 3, GL_RGBA8 },      { 2, true, false, 23, GL_RGBA16F },     { 21, true, false, -1, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const int index = c.render ? gl.RenderFormatIndexOf(c.format, c.sRGB) : gl.FormatIndexOf(c.format, c.sRGB);
        EXPECT_EQ(index, c.index);
        // Keeps -1 from being used as a table index; for such a case only the index itself is
        // compared.
        if (index > 0)
        {
            EXPECT_EQ(gl.Format(index).internalFormat, c.internal);
        }
    }
    EXPECT_EQ(gl.FormatIndexOfGLFormat(0x1234), 3) << "unknown formats read as RGBA8";
    EXPECT_EQ(gl.FormatIndexOfGLFormat(GL_RGB10_A2), 11);
    EXPECT_TRUE(gl.IsDepthStencilFormat(36));
    EXPECT_FALSE(gl.IsDepthStencilFormat(35));
    EXPECT_TRUE(gl.IsFloatFormat(23));
    EXPECT_TRUE(gl.IsIntegerFormat(32));
    // Bit 4 of the flags depends on hasTextureStorage, which the scope turns on from level ES 3.0
    // upwards.
    EXPECT_EQ(gl.Format(3).flags & 4, 4u) << "immutable storage with texture storage support";
}

TEST(GLESTextureFormats, AlphaOnlyFollowsTheSwizzleSupport)
{
    struct Case
    {
        int swizzle;
        GLenum internal;
    };
    // Only swizzle support 2 turns entry 13 into a one-channel red format; 1 is not enough and
    // keeps GL_ALPHA, just as 0 does.
    const Case cases[] = { { 2, GL_R8 }, { 1, GL_ALPHA }, { 0, GL_ALPHA } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.swizzle);
        NullInterfaceScope scope(kGLLevelES30);
        GraphicsCapabilities& caps = GetGraphicsCapabilities();
        caps.gl.textureSwizzleSupport = c.swizzle;
        // The scope's constructor has already filled the tables with the default swizzle value, so
        // without this second fill each case would read the same entry.
        scope.GL().FillEnumTables(caps, kGLLevelES30);
        EXPECT_EQ(scope.GL().Format(13).internalFormat, c.internal);
    }
}

namespace fakeshader
{
// GL entry points are plain function pointers and can't carry an object, so what the fakes return
// and count lives in namespace variables that outlast a test.
GLint s_Status = 0;
GLint s_LogLength = 0;
int s_Deleted = 0;
// Any query other than the compile status is answered with the log length.
void GL_APIENTRY GetShaderiv(GLuint, GLenum pname, GLint* value) { *value = pname == GL_COMPILE_STATUS ? s_Status : s_LogLength; }
void GL_APIENTRY DeleteShader(GLuint) { ++s_Deleted; }
int s_Attached = 0;
void GL_APIENTRY AttachShader(GLuint, GLuint) { ++s_Attached; }
GLuint GL_APIENTRY CreateProgram() { return 9; }
} // namespace fakeshader

TEST(GLESShaders, AFailedCompileWithoutLogIsReportedAndTheNameBecomesInvalid)
{
    NullInterfaceScope scope(kGLLevelES30);
    GLInterfaceGLES& gl = scope.GL();
    gl.gl.glGetShaderiv = &fakeshader::GetShaderiv;
    gl.gl.glDeleteShader = &fakeshader::DeleteShader;
    fakeshader::s_Status = 0;
    fakeshader::s_LogLength = 0;
    fakeshader::s_Deleted = 0;
    // A variable, not a literal, because CheckShader takes the name by reference and overwrites it
    // with 0xFFFFFFFF when compilation failed, after deleting the shader.
    GLuint shader = 5;
    LogCapture log;
    EXPECT_FALSE(gl.CheckShader(shader));
    EXPECT_TRUE(log.Contains("GLSL compilation failed, no infolog provided"));
    EXPECT_EQ(shader, 0xFFFFFFFFu);
    EXPECT_EQ(fakeshader::s_Deleted, 1);
    // The log length is still 0 here, so success is decided by the compile status alone, and the
    // name must come back unchanged.
    fakeshader::s_Status = 1;
    shader = 6;
    EXPECT_TRUE(gl.CheckShader(shader));
    EXPECT_EQ(shader, 6u);

    gl.gl.glAttachShader = &fakeshader::AttachShader;
    gl.gl.glCreateProgram = &fakeshader::CreateProgram;
    fakeshader::s_Attached = 0;
    // Of the five stage names only 3 and 4 are non-zero, hence two attach calls; the 9 is the name
    // the fake CreateProgram returns.
    EXPECT_EQ(gl.CreateProgram(3, 4, 0, 0, 0), 9u);
    EXPECT_EQ(fakeshader::s_Attached, 2) << "zero names are not attached";
}

TEST(GLESShaders, AttributeLocationsFollowTheNameTableAndItsLimit)
{
    NullInterfaceScope scope(kGLLevelES30);
    GLInterfaceGLES& gl = scope.GL();
    struct Case
    {
        const char* text;
        int maxAttribs;
        bool ok;
        uint32_t mask;
    };
    // The mask has one bit per location: _glesVertex is bit 0 and _glesNormal bit 1, so both
    // together give 3. The names are searched in the raw text, so one inside a comment counts too.
    // The third text has more names than its limit of 8 allows and is refused.
    const Case cases[] = {
        { "_glesVertex in_POSITION0", 15, true, 1u },
        { "// _glesNormal in a comment\n_glesVertex", 15, true, 3u },
        { "_glesVertex _glesNormal _glesColor _glesMultiTexCoord0 _glesMultiTexCoord1 _glesMultiTexCoord2 _glesMultiTexCoord3 _glesTANGENT "
          "in_TANGENT0",
          8, false, 0u },
        { "nothing", 15, true, 0u },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The limit is read from the global capabilities, so it has to be in place before the
        // call.
        GetGraphicsCapabilities().gl.maxVertexAttribs = c.maxAttribs;
        uint32_t mask = 0;
        LogCapture log;
        EXPECT_EQ(GlslGpuProgramGLES::BindVertexAttributeLocations(gl, c.text, 1, &mask), c.ok);
        // The mask is compared only on success; a refused text is judged by the return value and
        // the logged message.
        if (c.ok)
        {
            EXPECT_EQ(mask, c.mask);
        }
        else
        {
            EXPECT_TRUE(log.Contains("Shader uses too many vertex attributes for this platform (max is 8)"));
        }
    }
}

TEST(GLESShaders, StagesAreTheCommonTextPlusTheirBlocks)
{
    std::string stages[6];
    GlslGpuProgramGLES::SplitStages("common;\n#ifdef VERTEX\nv;\n#endif\n#ifdef FRAGMENT\nf;\n#endif\n#ifdef GEOMETRY\n\n#endif\n", stages);
    // Cutting the three blocks out of the text leaves "common;" and four line breaks. The vertex
    // block adds its own leading break and "v;", which makes five breaks, and the end of the
    // result is trimmed. Stage 1 is vertex, 2 fragment and 3 geometry.
    EXPECT_EQ(stages[1], "common;\n\n\n\n\nv;");
    EXPECT_EQ(stages[2], "common;\n\n\n\n\nf;");
    EXPECT_TRUE(stages[3].empty()) << "a geometry block of two characters or fewer is no stage";

    // A missing or empty vertex or fragment block still leaves that stage the common part.
    struct Case
    {
        const char* text;
        const char* vertex;
        const char* fragment;
    };
    // The last case shows that the start is trimmed as well: without common text the vertex stage
    // is just "v;" and the fragment stage is empty.
    const Case cases[] = {
        { "common;\n#ifdef FRAGMENT\nf;\n#endif\n", "common;", "common;\n\n\nf;" },
        { "common;\n#ifdef VERTEX\n#endif\n#ifdef FRAGMENT\nf;\n#endif\n", "common;", "common;\n\n\n\nf;" },
        { "common;\n#ifdef VERTEX\nv;\n#endif\n", "common;\n\n\nv;", "common;" },
        { "#ifdef VERTEX\nv;\n#endif\n", "v;", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The same array serves every case, so SplitStages must also overwrite a stage that comes
        // out empty, or text of the previous case would show up here.
        GlslGpuProgramGLES::SplitStages(c.text, stages);
        EXPECT_EQ(stages[1], c.vertex);
        EXPECT_EQ(stages[2], c.fragment);
    }
}

TEST(GLESShaders, BlitFragmentOutputFollowsSRGBAndAlpha)
{
    struct Case
    {
        bool sRGB, keepAlpha;
        const char* expression;
    };
    const Case cases[] = { { false, false, "FRAG_COLOR = vec4(c.rgb, 1.0);" },
                           { false, true, "FRAG_COLOR = c;" },
                           { true, false, "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), 1.0);" },
                           { true, true, "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        const std::string fs = BlitProgramGLES::FragmentSource(kGLLevelES30, c.keepAlpha, c.sRGB);
        EXPECT_NE(fs.find(c.expression), std::string::npos);
        // The conversion function is declared exactly when the output is sRGB; the expression
        // alone would not compile without it.
        EXPECT_EQ(fs.find("vec3 LinearToSRGB") != std::string::npos, c.sRGB);
        // Searching backwards from position 0 can match only at the very start, which is where
        // GLSL requires the version directive.
        EXPECT_EQ(fs.rfind("#version 300 es", 0), 0u);
    }
    // ES 2.0 shaders go without a version directive, which means GLSL ES 1.00, and there vertex
    // inputs are declared with "attribute" instead of "in".
    EXPECT_EQ(BlitProgramGLES::VertexSource(kGLLevelES20).find("#version"), std::string::npos);
    EXPECT_NE(BlitProgramGLES::VertexSource(kGLLevelES20).find("#define ATTRIBUTE_IN attribute"), std::string::npos);
}

// ---- Buffers on the GPU

class DataBufferPoolTest : public testing::Test
{
protected:
    // A skip raised in SetUp keeps the test body from running, so the bodies use the device
    // without checking it for null.
    void SetUp() override
    {
        GFX_REQUIRE_EGL();
        m_Scope.reset(new gfxtest::DeviceScope(3));
        if (m_Scope->Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context";
    }
    // Runs after the body's local pools and buffers have been destroyed, so they still have their
    // device while they go.
    void TearDown() override { m_Scope.reset(); }
    std::unique_ptr<gfxtest::DeviceScope> m_Scope;
};

TEST_F(DataBufferPoolTest, AcquireTakesTheSmallestFreeBufferBelowOneAndAHalfTimesTheRequest)
{
    DataBufferPoolGLES pool;
    // For a request of 1000 the upper limit is 1500: 900 is too small, 1400 fits and 1600 is too
    // large.
    DataBufferGLES* sizes[3] = { new DataBufferGLES(pool, 900, 1, false), new DataBufferGLES(pool, 1400, 1, false),
                                 new DataBufferGLES(pool, 1600, 1, false) };
    for (DataBufferGLES* b : sizes)
        pool.Release(b);
    // None of the three was marked as used, so releasing them makes them free at once instead of
    // pending.
    EXPECT_EQ(pool.FreeCount(1), 3u);
    DataBufferGLES* got = pool.Acquire(1000, 1, false);
    EXPECT_EQ(got, sizes[1]);
    // With 1400 taken, nothing in the pool fits any more, so a new buffer of exactly the requested
    // size is made.
    DataBufferGLES* fresh = pool.Acquire(1000, 1, false);
    EXPECT_NE(fresh, sizes[2]) << "1600 is more than half again 1000";
    EXPECT_EQ(fresh->GetSize(), 1000u);
    // Acquired buffers belong to the caller until they are released, so the test deletes these two
    // itself; the 900 and 1600 ones are left to DestroyAll.
    delete got;
    delete fresh;
    pool.DestroyAll(true);
}

TEST_F(DataBufferPoolTest, AUsedBufferStaysPendingUntilItsFrameIsDone)
{
    DataBufferPoolGLES pool;
    DataBufferGLES* b = pool.Acquire(64, 1, false);
    b->EnsureStorage(64);
    // The mark is what makes the following Release put the buffer among the pending ones instead
    // of the free ones.
    b->MarkUsed();
    pool.Release(b);
    EXPECT_EQ(pool.PendingCount(), 1u);
    // glFinish waits until the GPU has completed its work, and OnFrameEnd then lets finished
    // buffers move to the free list. The bound of eight frames makes a buffer that never gets
    // there fail the checks below instead of hanging the test.
    for (int frame = 0; frame < 8 && pool.PendingCount() != 0; ++frame)
    {
        GetCurrentGLInterface()->gl.glFinish();
        pool.OnFrameEnd();
    }
    EXPECT_EQ(pool.PendingCount(), 0u);
    EXPECT_EQ(pool.FreeCount(1), 1u);
    pool.DestroyAll(true);
}

TEST_F(DataBufferPoolTest, PartialUpdateOfABufferWithoutStorageAllocatesAllOfIt)
{
    DataBufferPoolGLES pool;
    DataBufferGLES b(pool, 64, 1, false);
    EXPECT_FALSE(b.HasStorage());
    const uint8_t data[16] = { 1, 2, 3 };
    // Writes 16 of 64 bytes into a buffer that has no storage yet. The allocation must cover the
    // full 64, or a later write past byte 16 would fall outside it.
    b.Update(0, 16, data);
    EXPECT_TRUE(b.HasStorage());
    EXPECT_EQ(b.GetSize(), 64u);
    GLint size = 0;
    GLInterfaceGLES& gl = *GetCurrentGLInterface();
    gl.gl.glBindBuffer(GL_COPY_WRITE_BUFFER, b.GetName());
    // Asks the driver for the real allocation, since GetSize() returned 64 even if less had been
    // allocated.
    glGetBufferParameteriv(GL_COPY_WRITE_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 64);
    // The bind above went straight to GL, past the device's record of its state, so that record
    // must be dropped before the device is used again.
    m_Scope->Device()->InvalidateState();
}

TEST_F(DataBufferPoolTest, AnInvalidUsageIsReportedAndTheBufferStillWorks)
{
    DataBufferPoolGLES pool;
    ConsoleCapture console;
    DataBufferGLES b(pool, 32, 11, false);
    // Checked before any other call on the buffer, so the report has to come from the constructor.
    EXPECT_NE(console.Text().find("ERROR: Invalid DataBufferGLES usage: 11"), std::string::npos);
    b.RecreateStorage(32, nullptr);
    EXPECT_TRUE(b.HasStorage());
}

namespace extras_detail
{
// Keeps the calls in order, each with true for enable or false for disable, so a test can compare
// the exact sequence.
std::vector<std::pair<bool, GLenum>> s_Toggles;
void GL_APIENTRY RecordEnable(GLenum cap) { s_Toggles.push_back({ true, cap }); }
void GL_APIENTRY RecordDisable(GLenum cap) { s_Toggles.push_back({ false, cap }); }
GLint s_Tile = 128;
// Gives the same number for whatever is queried, so tile width and height are equal.
void GL_APIENTRY TileSize(GLenum, GLenum, GLenum, GLsizei, GLint* params) { *params = s_Tile; }
int s_Storage = 0;
void GL_APIENTRY CountStorage(GLenum, GLsizei, GLenum, GLsizei, GLsizei) { ++s_Storage; }
} // namespace extras_detail

TEST(GLESStateCache, ClipDistancesToggleOnlyTheBitsThatChange)
{
    NullInterfaceScope scope(kGLLevelES30);
    GLInterfaceGLES& gl = scope.GL();
    GetGraphicsCapabilities().gl.hasClipDistance = true;
    gl.gl.glEnable = &extras_detail::RecordEnable;
    gl.gl.glDisable = &extras_detail::RecordDisable;
    // The cache must be on and start from a known mask of 0, because the expected calls are
    // differences from the cached value.
    gl.m_CacheEnabled = true;
    gl.m_Cache.clipDistances = 0;
    struct Case
    {
        uint32_t mask;
        std::vector<std::pair<bool, GLenum>> calls;
    };
    // The cases build on each other, each starting from the mask before it. Going from 0x5 to 0x4
    // changes bit 0 only, which is one disable; from 0x4 to 0x10 bits 2 and 4 differ, giving a
    // disable and an enable in rising bit order.
    const Case cases[] = {
        { 0x5, { { true, GL_CLIP_DISTANCE0 }, { true, GL_CLIP_DISTANCE0 + 2 } } },
        { 0x5, {} },
        { 0x4, { { false, GL_CLIP_DISTANCE0 } } },
        { 0x10, { { false, GL_CLIP_DISTANCE0 + 2 }, { true, GL_CLIP_DISTANCE0 + 4 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        extras_detail::s_Toggles.clear();
        gl.SetClipDistances(c.mask);
        EXPECT_EQ(extras_detail::s_Toggles, c.calls);
    }
    GetGraphicsCapabilities().gl.hasClipDistance = false;
    extras_detail::s_Toggles.clear();
    // The cached mask is still 0x10, so with the capability on this call would have toggled bits 0
    // and 4.
    gl.SetClipDistances(0x1);
    EXPECT_TRUE(extras_detail::s_Toggles.empty()) << "no clip distances without the capability";
}

TEST(GLESEnumTables, SamplerTypesAndExtraTargetsFollowTheSupportedDimensions)
{
    struct Case
    {
        bool has3D;
        GLenum type;
        int dim;
    };
    // A type that is no sampler, such as GL_FLOAT_VEC4, gives -1, and so does a 3D sampler where
    // 3D textures are not supported. Shadow and integer samplers map to the same dimension as the
    // plain ones.
    const Case cases[] = {
        { true, GL_SAMPLER_CUBE_SHADOW, kTexDimCube },   { true, GL_UNSIGNED_INT_SAMPLER_2D, kTexDim2D }, { true, GL_SAMPLER_3D, kTexDim3D },
        { false, GL_SAMPLER_3D, -1 },                     { false, GL_SAMPLER_2D, kTexDim2D },             { true, GL_FLOAT_VEC4, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " 3D:" << c.has3D);
        NullInterfaceScope scope(kGLLevelES30);
        GetGraphicsCapabilities().gl.has3DTextures = c.has3D;
        scope.GL().FillEnumTables(GetGraphicsCapabilities(), kGLLevelES30);
        EXPECT_EQ(scope.GL().DimensionOfSamplerType(c.type), c.dim);
        // External textures count as 2D whether or not 3D textures are supported.
        EXPECT_EQ(scope.GL().DimensionOfTarget(GL_TEXTURE_EXTERNAL_OES), kTexDim2D);
        EXPECT_EQ(scope.GL().DimensionOfTarget(GL_TEXTURE_3D), c.has3D ? kTexDim3D : -1);
    }
    EXPECT_EQ(GLInterfaceGLES::LabelKind(7), static_cast<GLenum>(GL_TEXTURE));
    EXPECT_EQ(GLInterfaceGLES::ReadBuffer(1), kGLInvalidEnum) << "1 leaves the read buffer unchanged";
    EXPECT_EQ(GLInterfaceGLES::MemoryBarrier(5), static_cast<GLenum>(GL_COMMAND_BARRIER_BIT));
    EXPECT_EQ(GLInterfaceGLES::DepthFormatIndex(2), 36);
}

TEST(GLESSparseTextures, SizesMustBeWholeTilesOfTheFormat)
{
    NullInterfaceScope scope(kGLLevelES31);
    GLInterfaceGLES& gl = scope.GL();
    gl.gl.glGetInternalformativ = &extras_detail::TileSize;
    gl.gl.glTexStorage2D = &extras_detail::CountStorage;
    struct Case
    {
        GLint tile;
        int size;
        bool ok;
    };
    // 1000 is seven tiles of 128 and 104 texels over, so it is refused, while 1024 is exactly
    // eight. A tile size of 0 has no multiple to match and is refused too; with -1 every size
    // divides evenly and the texture is made.
    const Case cases[] = { { 128, 1000, false }, { 128, 1024, true }, { 0, 64, false }, { -1, 1000, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tile << " " << c.size);
        extras_detail::s_Tile = c.tile;
        extras_detail::s_Storage = 0;
        LogCapture log;
        int tw = 0, th = 0, levels = 0;
        EXPECT_EQ(gl.CreateSparseTexture(GL_TEXTURE_2D, 3, 1, c.size, c.size, &tw, &th, &levels), c.ok);
        // The tile size is handed back even when the texture is refused.
        EXPECT_EQ(tw, c.tile);
        // A refused size must not reach glTexStorage2D, so no storage is allocated for it.
        EXPECT_EQ(extras_detail::s_Storage, c.ok ? 1 : 0);
        const std::string expected = "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is " + std::to_string(c.tile) +
                                     "x" + std::to_string(c.tile) + "; trying to create texture of size " + std::to_string(c.size) + "x" +
                                     std::to_string(c.size);
        EXPECT_EQ(log.Count(expected.c_str()), c.ok ? 0u : 1u);
    }
}

TEST(GLESUniformBuffers, ConstantsMarkChangesAndStayInsideTheirBlock)
{
    NullInterfaceScope scope(kGLLevelES30);
    UniformBufferSetGLES set;
    const float zero[8] = {}; // the block's 32 bytes
    const int entry = set.FindOrCreate(5, 32, zero);
    // Stops the test at once on failure, because the entry is used as an index from here on.
    ASSERT_GE(entry, 0);
    EXPECT_EQ(set.FindOrCreate(5, 32, nullptr), entry) << "name and size find the same entry";
    EXPECT_NE(set.FindOrCreate(5, 48, nullptr), entry) << "another size is another block";
    EXPECT_EQ(set.FindOrCreate(6, 0, nullptr), -1);
    // Uploading clears the dirty flag, so the first case starts from a clean entry.
    set.Upload(scope.GL());
    struct Case
    {
        int offset, size;
        float value;
        bool dirty;
    };
    // The order matters, as each case is compared with what the earlier ones left. Offset 16 with
    // 16 bytes ends exactly at the block's 32 and is accepted, and repeating it changes nothing;
    // offset 24 would end at 40 and is refused whole, as is a negative offset.
    const Case cases[] = {
        { 0, 4, 0.0f, false }, // equal to the copy
        { 0, 4, 1.0f, true },  { 16, 16, 2.0f, true }, { 16, 16, 2.0f, false },
        { 24, 16, 3.0f, false }, // past the block: refused
        { -4, 4, 3.0f, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.size);
        // Four floats cover the largest size in the table, 16 bytes.
        const float values[4] = { c.value, c.value, c.value, c.value };
        set.SetConstant(entry, c.offset, values, c.size);
        EXPECT_EQ(set.At(entry).dirty, c.dirty);
        set.Upload(scope.GL());
        EXPECT_FALSE(set.At(entry).dirty);
    }
    float last;
    // Bytes 28 to 31 are the block's last float, set to 2 by the write at offset 16. The refused
    // write at 24 would have covered them, so a 3 here would mean part of it got through.
    std::memcpy(&last, set.At(entry).copy.data() + 28, 4);
    EXPECT_EQ(last, 2.0f) << "the refused write left the copy alone";
    // The binding is looked up by name and size together; a name that was never created gives -1
    // and no entry is made for it.
    EXPECT_EQ(set.SetBinding(5, 3, 32), entry);
    EXPECT_EQ(set.SetBinding(9, 3, 32), -1);
    set.Clear();
    EXPECT_EQ(set.Count(), 0u);
    // Called while the scope's null interface is still current, so the shared pool is torn down
    // before the earlier interface returns.
    DestroyDataBufferPool();
}
} // namespace
