/*
 * Checks the OpenGL ES device from the outside: by logged text, counters, raw GL queries and
 * pixels read back. The first tests need no GPU; they put a few fake entry points into a
 * GLInterfaceGLES and watch what reaches them. The fixtures after them make a real device for API
 * 3 and for API 2 and skip where no context can be had, and the tests near the end run the generic
 * dynamic vertex buffer over plain memory, the creation and loss callbacks, and shader parameters.
 * Capabilities, command line, extension override, shell hooks and entry tables outlive a single
 * check, so a test that changes them puts them back, mostly before its surfaces or device are
 * destroyed.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceCreationCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuInstancing.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GLESLevelScope.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/Testing/ProgramDrawingGLES.h"
#include "Runtime/GfxDevice/Testing/QuadDrawing.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/SceneManager/InterfaceRegistry.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/ScopeExit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using gfxtest::DeviceScope;

using gfxtest::DrawFullScreenQuad;
using gfxtest::SetPlainDrawState;

// ---- Without a GPU: the GL interface over fake entry points.

namespace fakegl
{
// Errors that GetError still has to hand out. CheckGLError takes them one by one, so the number
// left here afterwards tells where it stopped reading.
int s_PendingErrors = 0;
// Plays GL's error queue: one GL_INVALID_ENUM for each pending error, then GL_NO_ERROR. With two
// pending, three calls give invalid, invalid, none.
GLenum GL_APIENTRY GetError()
{
    // The empty case is tested before the decrement, so the counter stops at zero and a reader
    // that loops until GL_NO_ERROR comes to an end.
    if (s_PendingErrors == 0)
        return GL_NO_ERROR;
    --s_PendingErrors;
    return GL_INVALID_ENUM;
}
// The space-separated list that GetString answers for GL_EXTENSIONS. It points at the literals of
// the running test, so nothing has to be freed.
const char* s_Extensions = "";
const GLubyte* GL_APIENTRY GetString(GLenum name)
{
    // Names other than GL_EXTENSIONS get a fixed non-null text, so code that reads another string
    // still has one to work on.
    return reinterpret_cast<const GLubyte*>(name == GL_EXTENSIONS ? s_Extensions : "fake");
}
// One counter for both fakes below, so an unexpected call to either shows in the same expectation.
// The test that uses it sets it to zero first.
int s_Calls = 0;
void GL_APIENTRY CountCullFace(GLenum) { ++s_Calls; }
void GL_APIENTRY CountClear(GLbitfield) { ++s_Calls; }
} // namespace fakegl

// The error check reads until GL reports none or the limit is reached. The limit message comes
// with the eleventh error: 11 pending errors log 11 entries and the message, and with 12 the last
// one is still in the queue when reading stops.
TEST(GLInterfaceErrors, ErrorsAreLoggedUpToElevenThenTheLimitMessageStopsReading)
{
    GLInterfaceGLES gl;
    // There is no context here, so the table is filled first and the one entry under test is then
    // replaced by its fake.
    FillNullEntryPoints(gl.gl);
    gl.gl.glGetError = &fakegl::GetError;
    struct Case
    {
        int pending;
        bool result;
        size_t logged;
        bool limitMessage;
        int left;
    };
    // Read as pending, result, entries logged, limit message, errors left. The last two rows log
    // the same eleven entries; only the count left behind, 0 against 1, shows that reading stopped
    // at the limit and not because the queue ran dry.
    const Case cases[] = { { 0, true, 0, false, 0 }, { 1, false, 1, false, 0 }, { 11, false, 11, true, 0 }, { 12, false, 11, true, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pending);
        fakegl::s_PendingErrors = c.pending;
        LogCapture log;
        // The two captures are both needed: the single errors are counted in the log, while the
        // limit message is looked for in the console text.
        ConsoleCapture console;
        EXPECT_EQ(gl.CheckGLError("PREFIX", "file.cpp", 7), c.result);
        EXPECT_EQ(log.Count("PREFIX: GL_INVALID_ENUM: enum argument out of range"), c.logged);
        EXPECT_EQ(console.Text().find("GLES: error count exceeds 10, stop reporting errors") != std::string::npos, c.limitMessage);
        EXPECT_EQ(fakegl::s_PendingErrors, c.left);
        // With no error pending there is no entry, and taking the first one of an empty list would
        // read past it.
        if (!log.Entries().empty())
        {
            EXPECT_EQ(log.Entries()[0].type, kLogTypeAssert);
            EXPECT_EQ(log.Entries()[0].line, 7);
        }
    }
    // Without the entry point there is nothing to ask, so the check has to answer true before it
    // calls through the table. The null prefix and empty file name must not matter on that path.
    gl.gl.glGetError = nullptr;
    EXPECT_TRUE(gl.CheckGLError(nullptr, "", 0)) << "no entry point: nothing to check";
}

// At the ES 2 level the extensions are one string and the name is searched in it. Just the first
// hit counts, and just the character after it: in "GL_EXT_texture_storage_two
// GL_EXT_texture_storage" the first hit is followed by "_", so the answer is false although the
// exact name comes later.
TEST(GLInterfaceExtensions, LevelOneTestsOnlyTheFirstOccurrenceAndWhatFollowsIt)
{
    GLInterfaceGLES gl;
    FillNullEntryPoints(gl.gl);
    gl.gl.glGetString = &fakegl::GetString;
    GraphicsCapabilities caps;
    caps.gl.glLevel = kGLLevelES20;
    // The interface keeps a pointer to the capabilities, not a copy, so caps has to stay alive for
    // as long as the interface is queried.
    gl.m_Caps = &caps;
    struct Case
    {
        const char* list;
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        { "GL_A GL_EXT_texture_storage", "GL_EXT_texture_storage", true },
        { "GL_EXT_texture_storage GL_B", "GL_EXT_texture_storage", true },
        { "GL_EXT_texture_storage_two GL_EXT_texture_storage", "GL_EXT_texture_storage", false },
        { "XGL_EXT_texture_storage", "GL_EXT_texture_storage", true }, // nothing before is checked
        { "GL_A", "GL_EXT_texture_storage", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list);
        fakegl::s_Extensions = c.list;
        EXPECT_EQ(gl.HasExtension(c.name), c.expected);
    }
    static const char* const args[] = { "p", "-no-extensions" };
    // With -no-extensions on the command line even an exact match is refused: the list is "GL_A",
    // the name is "GL_A", and the answer is false.
    SetupCommandLine(2, args);
    fakegl::s_Extensions = "GL_A";
    EXPECT_FALSE(gl.HasExtension("GL_A"));
    static const char* const none[] = { "p" };
    // The command line is process-wide. Left in place, the switch would hide the extensions from
    // the tests that run afterwards.
    SetupCommandLine(1, none);
}

// Covers two small tables: the name printed for a feature level, and the level asked for when a
// renderer kind comes with an API number.
TEST(GLInterfaceLevels, LevelNamesWithAndWithoutClamping)
{
    EXPECT_STREQ(GetGLFeatureLevelName(2), " <OpenGL ES 3.0>");
    EXPECT_STREQ(GetGLFeatureLevelName(0), " <OpenGL>");
    static const char* const args[] = { "p", "-force-clamped" };
    SetupCommandLine(2, args);
    // Clamping adds "(no extensions)" to the name of an ES level, but plain OpenGL, level 0, keeps
    // its name, as the next check shows.
    EXPECT_STREQ(GetGLFeatureLevelName(4), " <OpenGL ES 3.1 AEP (no extensions)>");
    EXPECT_STREQ(GetGLFeatureLevelName(0), " <OpenGL>");
    static const char* const none[] = { "p" };
    SetupCommandLine(1, none);
    struct Case
    {
        RendererKind kind;
        int api;
        int level;
    };
    // For the ES 3.x kind the API number picks the level: 2 gives 1, 3 gives 2, 4 gives 3 and 5
    // gives 4, where it stops, so 9 gives 4 as well. For API 3 the ES 2 kind gives 1 and the core
    // kind 12. A renderer that is not OpenGL gives 0.
    const Case cases[] = { { kRendererOpenGLES20, 3, 1 }, { kRendererOpenGLCore, 3, 12 }, { kRendererOpenGLES3x, 2, 1 },
                           { kRendererOpenGLES3x, 3, 2 }, { kRendererOpenGLES3x, 4, 3 }, { kRendererOpenGLES3x, 5, 4 },
                           { kRendererOpenGLES3x, 9, 4 }, { kRendererMetal, 3, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.api);
        EXPECT_EQ(RequestedLevelForRenderer(c.kind, c.api), c.level);
    }
}

namespace capsfake
{
// Answer for GL_RENDERER. Detection reads it as text and prints it on the start-up lines, where
// the test looks for it.
const char* s_Renderer = "";
// The extensions are held twice because a driver can give them in two shapes: as an indexed list
// or as one string. Both have to be filled from the same names, or detection would see another
// list at ES 2 than at ES 3.
std::vector<std::string> s_Extensions;
std::string s_ExtensionString;
// The version numbers the fake driver claims. A test sets them to fit the level it asks for, so
// that driver and request agree.
GLint s_Major = 2, s_Minor = 0;
// The renderer and the extension string come from the running case. Whatever else is asked, the
// version string included, gets one fixed text that is the same at every level.
const GLubyte* GL_APIENTRY GetString(GLenum name)
{
    const char* text = name == GL_RENDERER ? s_Renderer : name == GL_EXTENSIONS ? s_ExtensionString.c_str() : "OpenGL ES 3.0 fake";
    return reinterpret_cast<const GLubyte*>(text);
}
// The kind of string asked for is ignored, as just extensions are indexed. An index past the list
// gives an empty string instead of reading past the vector.
const GLubyte* GL_APIENTRY GetStringi(GLenum, GLuint i)
{
    return reinterpret_cast<const GLubyte*>(i < s_Extensions.size() ? s_Extensions[i].c_str() : "");
}
// Answers the two version numbers and the extension count, and 0 for whatever else is asked, so
// limits come out as 0 in these runs. It writes one value, also for queries that fill several in
// real GL.
void GL_APIENTRY GetIntegerv(GLenum name, GLint* value)
{
    *value = name == GL_MAJOR_VERSION ? s_Major : name == GL_MINOR_VERSION ? s_Minor : name == GL_NUM_EXTENSIONS ? static_cast<GLint>(s_Extensions.size()) : 0;
}
} // namespace capsfake

// Detection over a driver that answers only strings and version numbers.
TEST(GLCapabilityDetection, ClampingAndTheExtensionListDecideTheDepthCubemapInvalidateAndFailureRows)
{
    struct Case
    {
        const char* name;
        int level, major, minor;
        const char* renderer;
        std::vector<std::string> extensions;
        bool clamped;
        bool noDepthCubemap, hasInvalidateFramebuffer, failureLogged;
    };
    // The full set for a depth cube map at ES 2: depth textures, packed depth and stencil, and the
    // cube-map extension. Both rows that use it share the renderer too, so clamping is the one
    // thing that tells them apart.
    const std::vector<std::string> es2List = { "GL_OES_depth_texture", "GL_OES_packed_depth_stencil", "GL_OES_depth_texture_cube_map" };
    // The rows work in pairs. In the first two, clamping alone turns noDepthCubemap from false to
    // true; in the next two, the discard extension alone turns hasInvalidateFramebuffer on. The
    // last two have an empty list, read by index at ES 3 and as one string at ES 2, and both have
    // to log the failure.
    const Case cases[] = {
        { "ES 2 Adreno with the cube-map extension", kGLLevelES20, 2, 0, "Adreno (TM) 330", es2List, false, false, false, false },
        { "clamped, the extension is not consulted", kGLLevelES20, 2, 0, "Adreno (TM) 330", es2List, true, true, false, false },
        { "desktop 4.2 with the discard extension", 9, 4, 2, "fake", { "GL_EXT_discard_framebuffer" }, false, false, true, false },
        { "desktop 4.2 without either extension", 9, 4, 2, "fake", { "GL_ARB_timer_query" }, false, false, false, false },
        { "ES 3 with an empty indexed list", kGLLevelES30, 3, 0, "fake", {}, false, false, true, true },
        { "ES 2 with an empty list", kGLLevelES20, 2, 0, "fake", {}, false, false, false, true },
    };
    // Detection gets capabilities of its own, but the process-wide ones are saved as well and put
    // back after the loop, so whatever it leaves in them does not reach later tests.
    GraphicsCapabilities saved = GetGraphicsCapabilities();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        capsfake::s_Renderer = c.renderer;
        capsfake::s_Extensions = c.extensions;
        capsfake::s_ExtensionString.clear();
        // Joins the names with single spaces and none in front, which is the form GL uses: two
        // names A and B become "A B".
        for (const std::string& e : c.extensions)
            capsfake::s_ExtensionString += (capsfake::s_ExtensionString.empty() ? "" : " ") + e;
        capsfake::s_Major = c.major;
        capsfake::s_Minor = c.minor;
        static const char* const clampedArgs[] = { "p", "-force-clamped" };
        static const char* const plainArgs[] = { "p" };
        // The count has to go with the array: 2 hands over the program name and the switch, 1 the
        // program name alone. Setting it for each case also removes the switch left by the clamped
        // row.
        SetupCommandLine(c.clamped ? 2 : 1, c.clamped ? clampedArgs : plainArgs);
        GLInterfaceGLES gl;
        FillNullEntryPoints(gl.gl);
        gl.gl.glGetString = &capsfake::GetString;
        gl.gl.glGetStringi = &capsfake::GetStringi;
        gl.gl.glGetIntegerv = &capsfake::GetIntegerv;
        GraphicsCapabilities caps;
        // The level is handed over as a variable that detection can change. The comparison after
        // the call makes sure the level asked for was kept.
        int level = c.level;
        LogCapture log;
        ConsoleCapture console;
        DetectGLCapabilities(gl, caps, level);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(caps.gl.noDepthCubemap, c.noDepthCubemap);
        EXPECT_EQ(caps.gl.hasInvalidateFramebuffer, c.hasInvalidateFramebuffer);
        EXPECT_EQ(log.Count("glGetString(GL_EXTENSIONS) - failure"), c.failureLogged ? 1u : 0u);
        // The start-up lines end with the whole extension list when it can be read.
        const std::string printed = console.Text();
        // The line break is part of the text looked for, so a renderer name that is merely the
        // start of a longer one does not count.
        EXPECT_NE(printed.find("Renderer: " + std::string(c.renderer) + "\n"), std::string::npos);
        if (!c.failureLogged)
        {
            EXPECT_NE(printed.find(capsfake::s_ExtensionString), std::string::npos) << printed;
        }
    }
    static const char* const none[] = { "p" };
    SetupCommandLine(1, none);
    GetGraphicsCapabilities() = saved;
}

// Comparison samplers are core above ES 2, so the ES 2 extension decides only at ES 2 (where it
// counts even when the extensions are clamped).
TEST(GLCapabilityDetection, ShadowSamplersAreCoreAboveES2AndFollowTheExtensionAtES2)
{
    struct Case
    {
        const char* name;
        int level, major;
        std::vector<std::string> extensions;
        bool clamped;
        bool expected;
    };
    // At ES 3 the extension list is empty in both rows and the answer is still true, because core
    // features do not depend on it. At ES 2 the two rows with the extension are true, clamped or
    // not, and the row that lists another extension is false.
    const Case cases[] = {
        { "ES 3 without the extension", kGLLevelES30, 3, {}, false, true },
        { "ES 3 clamped", kGLLevelES30, 3, {}, true, true },
        { "ES 2 with the extension", kGLLevelES20, 2, { "GL_EXT_shadow_samplers" }, false, true },
        { "ES 2 clamped with the extension", kGLLevelES20, 2, { "GL_EXT_shadow_samplers" }, true, true },
        { "ES 2 without the extension", kGLLevelES20, 2, { "GL_OES_depth_texture" }, false, false },
    };
    GraphicsCapabilities saved = GetGraphicsCapabilities();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        capsfake::s_Renderer = "fake";
        capsfake::s_Extensions = c.extensions;
        // The fakes' strings outlive the loop body. A name left over from the row before would
        // make the last row, which has to come out false, find the shadow extension.
        capsfake::s_ExtensionString.clear();
        for (const std::string& e : c.extensions)
            capsfake::s_ExtensionString += (capsfake::s_ExtensionString.empty() ? "" : " ") + e;
        // The major version follows the level of the row; the minor stays 0, which fits ES 3.0 as
        // well as ES 2.0.
        capsfake::s_Major = c.major;
        capsfake::s_Minor = 0;
        static const char* const clampedArgs[] = { "p", "-force-clamped" };
        static const char* const plainArgs[] = { "p" };
        SetupCommandLine(c.clamped ? 2 : 1, c.clamped ? clampedArgs : plainArgs);
        GLInterfaceGLES gl;
        FillNullEntryPoints(gl.gl);
        gl.gl.glGetString = &capsfake::GetString;
        gl.gl.glGetStringi = &capsfake::GetStringi;
        gl.gl.glGetIntegerv = &capsfake::GetIntegerv;
        GraphicsCapabilities caps;
        int level = c.level;
        LogCapture log;
        ConsoleCapture console;
        DetectGLCapabilities(gl, caps, level);
        EXPECT_EQ(caps.gl.hasShadowSamplers, c.expected);
    }
    static const char* const none[] = { "p" };
    SetupCommandLine(1, none);
    // Written back through the reference the getter returns, so the process-wide object itself is
    // restored.
    GetGraphicsCapabilities() = saved;
}

namespace fbbitsfake
{
// Each query answers a value of its own, so that a mixed-up query shows.
void GL_APIENTRY GetIntegerv(GLenum name, GLint* value)
{
    switch (name)
    {
        case GL_RED_BITS: *value = 5; break;
        case GL_GREEN_BITS: *value = 6; break;
        case GL_BLUE_BITS: *value = 7; break;
        case GL_ALPHA_BITS: *value = 8; break;
        case GL_DEPTH_BITS: *value = 24; break;
        case GL_STENCIL_BITS: *value = 3; break;
        case GL_SAMPLES: *value = 4; break;
        case GL_SAMPLE_BUFFERS: *value = 1; break;
        case GL_COVERAGE_SAMPLES_NV: *value = 16; break;
        case GL_COVERAGE_BUFFERS_NV: *value = 2; break;
        // A query the switch does not list gives -1, a value no row of the test expects, so it
        // shows as a failed check and not as a plausible count.
        default: *value = -1; break;
    }
}
} // namespace fbbitsfake

// The bound framebuffer's bits: colour, depth and stencil always; the sample counts only with
// multisampling and the coverage counts only with NV coverage sampling.
TEST(GLFramebufferBits, TheSampleCountsAreReadOnlyWhereSupported)
{
    struct Case
    {
        bool multisampling, coverage;
        GLint samples, sampleBuffers, coverageSamples, coverageBuffers;
    };
    // The two switches are independent. Multisampling alone gives 4 samples in 1 buffer and leaves
    // the coverage counts at 0; coverage alone gives 16 and 2 and leaves the sample counts at 0. A
    // count that is not supported must be 0, not whatever the driver would answer.
    const Case cases[] = { { false, false, 0, 0, 0, 0 }, { true, false, 4, 1, 0, 0 }, { false, true, 0, 0, 16, 2 }, { true, true, 4, 1, 16, 2 } };
    GLInterfaceGLES gl;
    FillNullEntryPoints(gl.gl);
    gl.gl.glGetIntegerv = &fbbitsfake::GetIntegerv;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.multisampling << " " << c.coverage);
        const GLInterfaceGLES::FramebufferBits bits = gl.GetFramebufferBits(c.multisampling, c.coverage);
        EXPECT_EQ(bits.red, 5);
        EXPECT_EQ(bits.green, 6);
        EXPECT_EQ(bits.blue, 7);
        EXPECT_EQ(bits.alpha, 8);
        EXPECT_EQ(bits.depth, 24);
        EXPECT_EQ(bits.stencil, 3);
        EXPECT_EQ(bits.samples, c.samples);
        EXPECT_EQ(bits.sampleBuffers, c.sampleBuffers);
        EXPECT_EQ(bits.coverageSamples, c.coverageSamples);
        EXPECT_EQ(bits.coverageBuffers, c.coverageBuffers);
    }
}

// A setter compares the new value with the last one it sent and drops a repeat. The counting fakes
// show what still reaches GL, and m_SkippedCalls counts what was dropped.
TEST(GLInterfaceStateCache, RepeatedValuesSkipTheGLCall)
{
    GLInterfaceGLES gl;
    FillNullEntryPoints(gl.gl);
    GraphicsCapabilities caps;
    gl.m_Caps = &caps;
    // No device has set this interface up, so the cache has to be switched on by hand before
    // repeats can be dropped.
    gl.m_CacheEnabled = true;
    gl.gl.glCullFace = &fakegl::CountCullFace;
    gl.gl.glClear = &fakegl::CountClear;
    // The counter is shared with other uses of the fakes, so it starts from zero here.
    fakegl::s_Calls = 0;
    gl.SetCullMode(kCullFront);
    gl.SetCullMode(kCullFront);
    EXPECT_EQ(fakegl::s_Calls, 1);
    gl.SetCullMode(kCullOff);
    EXPECT_EQ(fakegl::s_Calls, 1) << "turning culling off leaves the face alone";
    const float black[4] = {};
    gl.Clear(0, black, false, 0, 1.0f);
    EXPECT_EQ(fakegl::s_Calls, 1) << "a clear of nothing makes no call";
    // Taken before the first bind. Unit 3 and texture 7 are new to the cache, so the first bind
    // skips nothing. The second skips two calls, the choice of the unit and the bind itself, which
    // gives the difference of 2.
    const uint64_t skipped = gl.m_SkippedCalls;
    gl.BindTextureOnUnit(3, 7, GL_TEXTURE_2D);
    gl.BindTextureOnUnit(3, 7, GL_TEXTURE_2D);
    EXPECT_EQ(gl.m_SkippedCalls, skipped + 2) << "unit and texture both cached";
}

// Two rules of the cache: a reset ties it to the thread that runs it, and a changed element array
// binding makes the device set its drawing state again.
TEST(GLInterfaceStateCache, AResetRecordsItsThreadAndANewElementBufferMarksTheDeviceStateDirty)
{
    GLInterfaceGLES gl;
    FillNullEntryPoints(gl.gl);
    GraphicsCapabilities caps;
    gl.m_Caps = &caps;
    std::thread::id resetOn;
    // The reset has to run on another thread, since on this one the recorded thread could not be
    // told from the one that made the interface.
    std::thread worker([&] {
        gl.ResetState(nullptr);
        resetOn = std::this_thread::get_id();
    });
    // The join puts the worker's writes to gl and resetOn before the reads below. Without it the
    // two threads would race on both.
    worker.join();
    EXPECT_EQ(gl.m_Thread, resetOn) << "the cache belongs to the thread that reset it";
    EXPECT_NE(gl.m_Thread, std::this_thread::get_id());
    EXPECT_FALSE(gl.m_DeviceStateDirty) << "a reset leaves the state as the reset made it";
    // In GL the element array binding belongs to the bound vertex array object. Binding a buffer
    // therefore alters the object the device had set up for its draws, and the flag tells the
    // device to apply its state once more.
    gl.BindElementArrayBuffer(5);
    EXPECT_TRUE(gl.m_DeviceStateDirty) << "the vertex array object captured the new binding";
    // The flag is cleared by hand so that the next bind would have to set it again. Buffer 5 is
    // already in the cache, so no GL call is made and the flag stays down.
    gl.m_DeviceStateDirty = false;
    gl.BindElementArrayBuffer(5);
    EXPECT_FALSE(gl.m_DeviceStateDirty) << "a cached binding changes nothing";
}

// Deletes the device's default vertex array object with a plain GL call and then expects the next
// reset to notice that the name is dead and to make a new object.
TEST(GfxDeviceGLESVertexArrays, ADefaultVertexArrayDeletedBehindTheDeviceIsMadeAgainAtTheNextReset)
{
    std::string reason;
    if (!EAGLIsAvailable(&reason))
        GTEST_SKIP() << "no working EGL on this machine: " << reason;
    gfxtest::GLESLevelScope scope(kGLLevelES31);
    if (scope.Device() == nullptr || !GetGraphicsCapabilities().gl.useVertexArrayObjects)
        GTEST_SKIP() << "no OpenGL ES 3.1 device with vertex array objects";
    GfxDeviceGLES& device = *scope.Device();
    GLFunctionsGLES& gl = device.GetGL().gl;
    GLint bound = 0;
    gl.glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    // A binding of 0 would mean the device has no vertex array object in use, and there would be
    // nothing to delete.
    ASSERT_NE(bound, 0);
    EXPECT_TRUE(gl.glIsVertexArray(static_cast<GLuint>(bound)));

    const GLuint old = static_cast<GLuint>(bound);
    // Deleting the bound object makes GL fall back to binding 0. The device still holds the old
    // name and learns of the loss only at the reset below.
    gl.glDeleteVertexArrays(1, &old);
    device.InvalidateState();
    gl.glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_NE(bound, 0) << "the reset bound a live default vertex array object";
    // GL may give the deleted name out again, so the check asks whether the bound name is live,
    // not whether it differs from the old one.
    EXPECT_TRUE(gl.glIsVertexArray(static_cast<GLuint>(bound)));
    EXPECT_EQ(static_cast<GLuint>(bound), device.GetContextRegistry().DefaultVertexArray().name);
    // Binding a name that was deleted raises a GL error. None may be left, so the reset has to
    // test the name before it binds it.
    EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- On the GPU, both API paths.

class GfxDeviceGLESTest : public testing::TestWithParam<int>
{
protected:
    // Makes the device for the API number given as the test parameter. A skip here keeps the test
    // body from running, so the bodies can rely on m_Device being set.
    void SetUp() override
    {
        std::string reason;
        if (!EAGLIsAvailable(&reason))
            GTEST_SKIP() << "no working EGL on this machine: " << reason;
        m_Scope.reset(new DeviceScope(GetParam()));
        if (m_Scope->Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES context for API " << GetParam();
        m_Device = m_Scope->Device();
    }
    // Runs after a skip as well, when there may be no scope; resetting an empty pointer does
    // nothing. The device goes first and the extension override after it, so a device that was
    // started with forced answers is also shut down with them.
    void TearDown() override
    {
        m_Scope.reset();
        SetGLExtensionOverride(nullptr);
    }

    // Makes a colour surface with a texture of its own and a depth surface of the same size that
    // is given no texture ID. Both are single-sampled, and the caller has to destroy them.
    RenderSurfaceBase* MakeTarget(int w, int h, RenderSurfaceBase** depth)
    {
        RenderSurfaceBase* color = m_Device->CreateColorSurface(m_Device->CreateTextureID(), w, h, 1, 1, kTexDim2D, 0, 0);
        *depth = m_Device->CreateDepthSurface(0, w, h, 1, kTexDim2D, kDepthFormat24, 0);
        return color;
    }
    // Sets one colour target and a depth target and leaves the other binding fields at their
    // defaults. GL may not be told at once: the device can hold the binding back until the next
    // clear, draw or read needs it.
    void Bind(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        RenderTargetBinding b;
        b.color[0] = color;
        b.colorCount = 1;
        b.depth = depth;
        m_Device->SetRenderTargets(b);
    }
    // Asks GL itself and not the device's cache, so the two can be compared. The start value of -1
    // is no framebuffer name and would show a query that wrote nothing.
    GLint GetFramebufferBinding()
    {
        GLint name = -1;
        m_Device->GetGL().gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
        return name;
    }
    // Reads w x h pixels from the corner of the active target, four bytes each and no padding
    // between rows, so pixel (x, y) starts at (y * w + x) * 4. Reading also applies a target
    // binding that is still pending. If it fails, the expectation reports it and the caller gets
    // zeros.
    std::vector<uint8_t> Read(int w, int h)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        ImageReference image;
        image.format = 4;
        image.width = w;
        image.height = h;
        image.rowBytes = w * 4;
        image.pixels = pixels.data();
        EXPECT_TRUE(m_Device->ReadPixelsToImage(image, 0, 0, w, h, 0, 0));
        return pixels;
    }

    // Destroying the bound target falls back to the back buffer, which is logged.
    void Destroy(RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
    {
        LogCapture log;
        // DestroySurface sets the pointer it is given to null. The parameters are references, so
        // the caller's own variables are cleared too.
        m_Device->DestroySurface(color);
        m_Device->DestroySurface(depth);
    }

    // Owns the device. Resetting it shuts the device down.
    std::unique_ptr<DeviceScope> m_Scope;
    // Borrowed from m_Scope and dangling once that is reset. A test that resets the scope itself
    // has to set this to null or to the new device.
    GfxDeviceGLES* m_Device = nullptr;
};

// Checks what a new device says about itself: its level, renderer kind, start-up text and the
// capabilities that follow from them, in both API runs.
TEST_P(GfxDeviceGLESTest, StartsAtTheLevelOfItsAPIAndNamesIt)
{
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    if (GetParam() == 3)
    {
        EXPECT_EQ(caps.gl.glLevel, kGLLevelES30);
        EXPECT_EQ(m_Device->GetRenderer(), kRendererOpenGLES3x);
        EXPECT_NE(m_Scope->StartupText().find("Context level  <OpenGL ES 3.0>"), std::string::npos) << m_Scope->StartupText();
    }
    else
    {
        EXPECT_EQ(caps.gl.glLevel, kGLLevelES20);
        EXPECT_EQ(m_Device->GetRenderer(), kRendererOpenGLES20);
        EXPECT_NE(m_Scope->StartupText().find("Context level  <OpenGL ES 2.0>"), std::string::npos) << m_Scope->StartupText();
    }
    // A native plugin learns the renderer through the graphics interface it looks up.
    auto* graphics = static_cast<GraphicsInterface*>(GetInterfaceRegistry()->GetInterfaceSplit(kGraphicsInterfaceGUIDHigh, kGraphicsInterfaceGUIDLow));
    // The registry is searched by the two halves of the interface's identifier, and a null result
    // would crash the comparison below.
    ASSERT_NE(nullptr, graphics);
    EXPECT_EQ(m_Device->GetRenderer(), graphics->GetRenderer());
    EXPECT_TRUE(caps.gl.isPowerVR) << "every device counts as a tiled GPU here";
    EXPECT_TRUE(caps.gl.needsTiledGPUClearWorkaround);
    EXPECT_EQ(GetGfxThreadingMode(), 0) << "OpenGL ES devices are always direct";
    EXPECT_EQ(GetMainGfxDevice(), m_Device);
    EXPECT_TRUE(caps.renderTextureFormatSupported[0]);
    // llvmpipe reports no ids and no memory extension; both contexts have depth textures with
    // comparison samplers (ES 3 always, ES 2 through Mesa's extensions).
    EXPECT_EQ(caps.vendorID, 0);
    EXPECT_EQ(caps.rendererID, 0);
    EXPECT_EQ(caps.graphicsMemoryMB, 0);
    // Shadow support is the two features together, so a context that lacks either one reports
    // none. The ES 3 run has to have both.
    EXPECT_EQ(caps.supportsShadows, caps.gl.hasDepthTextures && caps.gl.hasShadowSamplers);
    if (GetParam() == 3)
    {
        EXPECT_TRUE(caps.supportsShadows);
    }
}

TEST_P(GfxDeviceGLESTest, ARenderTextureClearedToAColourReadsBackThoseBytes)
{
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(8, 4, &depth);
    ASSERT_FALSE(color->flags & kSurfaceCreateNeverUsed);
    Bind(color, depth);
    // Four different roles in one colour: full, half, zero and full alpha. Swapped channels would
    // therefore show.
    const float c[4] = { 1.0f, 0.5f, 0.0f, 1.0f };
    m_Device->Clear(7, c, 1.0f, 0);
    const std::vector<uint8_t> pixels = Read(8, 4);
    for (int i = 0; i < 8 * 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(pixels[i * 4 + 0], 255);
        // Half of 255 is 127.5, which a driver may round either way, hence the tolerance of 1
        // around 128. Zero and one convert exactly and are compared without any.
        EXPECT_NEAR(pixels[i * 4 + 1], 128, 1);
        EXPECT_EQ(pixels[i * 4 + 2], 0);
        EXPECT_EQ(pixels[i * 4 + 3], 255);
    }
    {
        // The colour surface is still the active target, so the device must leave it before it is
        // destroyed, and it says so in the log.
        LogCapture log;
        m_Device->DestroySurface(color);
        EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
        m_Device->DestroySurface(depth);
    }
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(GetFramebufferBinding(), 0) << "the default framebuffer is bound again";
}

// Texture records and the surfaces' shared counters are the device's own memory, made under
// the graphics-device label, whichever way a record comes to be.
TEST_P(GfxDeviceGLESTest, TextureRecordsAndSurfaceCountersAreMadeUnderTheDeviceLabel)
{
    // The label's allocator can tell whether an address came from it, but just while the memory
    // manager is running; otherwise there is nothing to ask and the test is skipped.
    BaseAllocator* heap = GetMemoryManager().IsActive() ? GetMemoryManager().GetAllocator(kMemGfxDevice) : nullptr;
    if (heap == nullptr)
        GTEST_SKIP() << "the default allocators are not active";
    const TextureID sampled = m_Device->CreateTextureID();
    // No texels were uploaded for this ID. Setting its sampling is enough to give it a record,
    // which is the first of the ways the test covers.
    m_Device->SetTextureSampling(sampled, kTexDim2D, kTexFilterNearest, kTexWrapClamp, kTexWrapClamp, kTexWrapClamp, 0, 0.0f, false,
                                 kTexColorSpaceLinear, 2);
    const TextureID adopted = m_Device->CreateTextureID();
    // Adopting the GL name 0 still makes a record for the ID, so no real texture is needed here.
    m_Device->AdoptNativeTexture(adopted, reinterpret_cast<void*>(uintptr_t(0)), kTexDim2D);
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(4, 4, &depth);
    struct Case
    {
        const char* name;
        const void* block;
    };
    // Five blocks made along different paths. The record entries look the ID up in the shared map;
    // the counter entries are the blocks that the surfaces point at, allocated apart from the
    // surfaces themselves.
    const Case cases[] = {
        { "a sampled texture's record", QueryTextureRecordAs<TextureRecordGLES>(sampled) },
        { "an adopted texture's record", QueryTextureRecordAs<TextureRecordGLES>(adopted) },
        { "a colour surface's record", QueryTextureRecordAs<TextureRecordGLES>(color->textureID) },
        { "a colour surface's counter", static_cast<RenderSurfaceGLES*>(color)->refCount },
        { "a depth surface's counter", static_cast<RenderSurfaceGLES*>(depth)->refCount },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A null block would say that nothing was allocated at all, which is a different failure
        // from memory taken under another label.
        ASSERT_NE(c.block, nullptr);
        EXPECT_TRUE(heap->Contains(c.block));
    }
    m_Device->DestroySurface(color);
    m_Device->DestroySurface(depth);
    // The adopted ID is released, not deleted: an adopted texture is not the device's to delete.
    // The sampled one belongs to the device and is deleted.
    m_Device->ReleaseNativeTexture(adopted);
    m_Device->DeleteTexture(sampled);
}

// A refused call has to be refused as a whole. The device must check the surfaces before it stores
// a field of the binding.
TEST_P(GfxDeviceGLESTest, SetRenderTargetsRefusesADepthSurfaceAsColourAndKeepsItsState)
{
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(4, 4, &depth);
    RenderTargetBinding good;
    good.color[0] = color;
    good.colorCount = 1;
    good.depth = depth;
    good.mipLevel = 0;
    good.cubemapFace = 2;
    good.depthSlice = 1;
    m_Device->SetRenderTargets(good);
    // The bad binding differs in mip, face and slice as well as in the surface. A device that
    // stored these before the check would afterwards answer 3, 4 and 5 where 0, 2 and 1 are
    // expected.
    RenderTargetBinding bad = good;
    bad.color[0] = depth;
    bad.mipLevel = 3;
    bad.cubemapFace = 4;
    bad.depthSlice = 5;
    {
        LogCapture log;
        m_Device->SetRenderTargets(bad);
        EXPECT_TRUE(log.Contains("SetRenderTargets: Cannot set a depth surface as a color render target"));
    }
    EXPECT_EQ(m_Device->GetActiveMipLevel(), 0);
    EXPECT_EQ(m_Device->GetActiveCubemapFace(), 2);
    EXPECT_EQ(m_Device->GetActiveDepthSlice(), 1);
    EXPECT_EQ(m_Device->GetActiveColorTarget(0), color);
    // Starts again from the good binding, so the colour surface in the depth place is the only
    // thing wrong with it.
    bad = good;
    bad.depth = color;
    {
        LogCapture log;
        m_Device->SetRenderTargets(bad);
        EXPECT_TRUE(log.Contains("SetRenderTargets: Cannot set a color surface as a depth render target"));
    }
    Destroy(color, depth);
}

// Setting the same targets again while their binding is still pending changes nothing: the
// viewport set in between is the one the targets are drawn with.
TEST_P(GfxDeviceGLESTest, TheSameTargetsAgainKeepTheViewportSetMeanwhile)
{
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(4, 4, &depth);
    Bind(color, depth);
    const RectInt inner{ 1, 1, 2, 2 };
    // Set while the target binding is still waiting to be applied. The request has to survive both
    // the second, equal binding and the moment the first one is applied.
    m_Device->SetViewport(inner);
    Bind(color, depth); // equal, with the first still pending
    EXPECT_EQ(m_Device->GetFramebufferCache().RequestedViewport(), inner);
    Read(4, 4); // applies the pending binding
    GLint viewport[4] = {};
    // GL is asked directly, because the cache would give the requested rectangle whether or not it
    // was ever sent.
    m_Device->GetGL().gl.glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{ 1, 1, 2, 2 }));

    RenderTargetBinding forced;
    forced.color[0] = color;
    forced.colorCount = 1;
    forced.depth = depth;
    forced.flags = 0x10; // a forced re-bind starts over with the whole target
    m_Device->SetRenderTargets(forced);
    // No readback comes between the forced binding and this query, so the re-bind has to have
    // reached GL at once, with the full 4 x 4 viewport in place of the inner one.
    m_Device->GetGL().gl.glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{ 0, 0, 4, 4 }));
    Destroy(color, depth);
}

// Default vertex buffers stand behind channels that a mesh does not supply. One buffer per kind is
// kept and made larger when a bigger draw asks for it.
TEST_P(GfxDeviceGLESTest, DefaultVertexBuffersGrowInPowersOfTwoAndHoldTheirConstants)
{
    int stride = 0;
    GfxBuffer* normals = m_Device->GetDefaultVertexBuffer(2, 0, &stride);
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(stride, 28);
    EXPECT_EQ(normals->m_Desc.size, 28u);
    // The size is rounded up to a power of two: asking with 5 gives room for 8 vertices of 28
    // bytes, 224 bytes in all. Asking with 7 fits in those 8 and must return the same buffer.
    GfxBuffer* grown = m_Device->GetDefaultVertexBuffer(2, 5, &stride);
    EXPECT_EQ(grown->m_Desc.size, 8u * 28u);
    EXPECT_EQ(m_Device->GetDefaultVertexBuffer(2, 7, &stride), grown) << "large enough: reused";
    // Another kind has its own buffer and stride: asking with 3 gives 4 vertices of 8 bytes, 32
    // bytes.
    GfxBuffer* colors = m_Device->GetDefaultVertexBuffer(0, 3, &stride);
    EXPECT_EQ(stride, 8);
    EXPECT_EQ(colors->m_Desc.size, 4u * 8u);
    // glMapBufferRange is part of ES 3, so the bytes are looked at in that run.
    if (GetParam() == 3)
    {
        GLInterfaceGLES& gl = m_Device->GetGL();
        // The native buffer is the GL name carried in a pointer, so it is turned back through an
        // integer and not dereferenced.
        const GLuint name = static_cast<GLuint>(reinterpret_cast<uintptr_t>(m_Device->GetNativeVertexBuffer(colors)));
        gl.gl.glBindBuffer(GL_ARRAY_BUFFER, name);
        const uint32_t* words = static_cast<const uint32_t*>(gl.gl.glMapBufferRange(GL_ARRAY_BUFFER, 0, 16, GL_MAP_READ_BIT));
        ASSERT_NE(words, nullptr);
        // The 16 mapped bytes are two vertices of 8 bytes. Words 0 and 1 are the first vertex, all
        // ones and then zero; word 2 begins the second and has to repeat word 0.
        EXPECT_EQ(words[0], 0xFFFFFFFFu);
        EXPECT_EQ(words[1], 0u);
        EXPECT_EQ(words[2], 0xFFFFFFFFu);
        gl.gl.glUnmapBuffer(GL_ARRAY_BUFFER);
        // The buffer was bound past the interface, so its cache no longer matches GL and has to be
        // forgotten.
        m_Device->InvalidateState();
    }
}

// A kind the device cannot place at all is an error in the log, while kinds that belong to other
// APIs are passed over in silence. Both give null, so the log is what tells them apart.
TEST_P(GfxDeviceGLESTest, UnknownProgramKindsAreReportedAndKindsOfOtherAPIsGiveNothing)
{
    GpuProgramSource source;
    CreateGpuProgramOutput output;
    {
        LogCapture log;
        EXPECT_EQ(m_Device->CreateGpuProgram(0, source, output), nullptr);
        EXPECT_TRUE(log.Contains(
            "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Orvex version."));
    }
    LogCapture log;
    EXPECT_EQ(m_Device->CreateGpuProgram(1, source, output), nullptr);
    EXPECT_EQ(m_Device->CreateGpuProgram(12, source, output), nullptr);
    EXPECT_EQ(m_Device->CreateGpuProgram(23, source, output), nullptr);
    // Each API run has one GLSL kind of its own, 4 at ES 3 and 5 at ES 2. The other run's kind has
    // to give null without a message.
    EXPECT_EQ(m_Device->CreateGpuProgram(GetParam() == 3 ? 5 : 4, source, output), nullptr) << "a GLSL kind not in the list";
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(IsGpuProgramKindSkipped(1));
    // The skip query has to agree with creation: the kind this device can build is not skipped.
    EXPECT_FALSE(IsGpuProgramKindSkipped(GetParam() == 3 ? 4 : 5));
    EXPECT_TRUE(IsGpuProgramKindSkipped(23));
    EXPECT_FALSE(IsGpuProgramKindSkipped(40));
}

namespace quad_detail
{
// Writes one text that holds both stages. The VERTEX and FRAGMENT blocks are picked by a define
// when the stages are compiled. ES 3 text needs a version line, in and out, and an output variable
// of its own; ES 2 text uses attribute, varying and gl_FragColor.
std::string QuadShader(int api)
{
    const char* version = api == 3 ? "#version 300 es\n" : "";
    const char* in = api == 3 ? "in" : "attribute";
    const char* vout = api == 3 ? "out" : "varying";
    const char* fin = api == 3 ? "in" : "varying";
    const char* fragOut = api == 3 ? "out highp vec4 fragColor;\n" : "";
    const char* write = api == 3 ? "fragColor" : "gl_FragColor";
    const char* sample = api == 3 ? "texture" : "texture2D";
    // The version line has to come before everything else in the text, so it goes in front of the
    // shared uniforms. For ES 2 it is empty.
    return std::string(version) + "uniform highp mat4 orvex_MatrixVP;\nuniform highp vec4 _Tint;\n#ifdef VERTEX\n" + in +
           " highp vec4 _glesVertex;\n" + in + " highp vec4 _glesMultiTexCoord0;\n" + vout +
           " highp vec2 uv;\nvoid main() { uv = _glesMultiTexCoord0.xy; gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\n" + fin + " highp vec2 uv;\n" + fragOut + "void main() { " + write + " = " + sample +
           "(_MainTex, uv) * _Tint; }\n#endif\n";
}

// Supplies the quad shader's values. The parameter writer asks by name; the return value is the
// number of elements supplied, and 0 means the source does not know the name.
struct Values : ParamValueSource
{
    float tint[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    TextureID texture = 0;
    // Hands out a pointer to the tint member itself, so this object has to stay alive while the
    // values are being written.
    int GetValue(int nameID, const ValueParameter&, const uint8_t** data) override
    {
        if (nameID == FastPropertyName::IndexOf("_Tint").index)
        {
            *data = reinterpret_cast<const uint8_t*>(tint);
            return 1;
        }
        return 0;
    }
    // Gives the same texture for whatever slot is asked, which is enough for a shader with one
    // sampler.
    bool GetTextureSlot(const TextureParameter&, GfxTextureBinding& out) override
    {
        out.textureID = texture;
        return true;
    }
};
} // namespace quad_detail

// A program made from GLSL reports the plain property names it reads (its value and its texture),
// not the built-in matrix it reads too.
TEST_P(GfxDeviceGLESTest, AGLSLProgramReportsThePlainNamesItReads)
{
    GpuProgramSource source;
    source.text = quad_detail::QuadShader(GetParam());
    source.name = "Test/Quad";
    CreateGpuProgramOutput output;
    GpuProgram* program = m_Device->CreateGpuProgram(GetParam() == 3 ? 4 : 5, source, output);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsSupported());
    // The order in which names are reported is not part of the check, so both lists are sorted.
    // Comparing whole lists still catches a name reported twice and an extra one, such as the
    // matrix.
    std::vector<int> reported = output.usedNames;
    std::sort(reported.begin(), reported.end());
    std::vector<int> expected = { FastPropertyName::IndexOf("_Tint").index, FastPropertyName::IndexOf("_MainTex").index };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reported, expected);
    m_Device->DestroyGpuProgram(program);
}

// Runs the whole drawing path once: upload, program, parameter values, state, draw, counters and
// readback.
TEST_P(GfxDeviceGLESTest, ATexturedQuadDrawnWithAGLSLProgramShowsItsTexels)
{
    const int W = 8, H = 8;
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(W, H, &depth);
    Bind(color, depth);
    const float black[4] = { 0, 0, 0, 1 };
    // Black is a colour that no probe below expects, so a quad that was not drawn shows at each of
    // the four places.
    m_Device->Clear(7, black, 1.0f, 0);

    // A 2x2 texture: red, green / blue, white (rows bottom to top).
    const uint8_t texels[16] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 2, 2, 4, 1, 0, 0, kTexColorSpaceLinear);
    m_Device->SetTextureSampling(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, kTexWrapClamp, kTexWrapClamp, 0, 0.0f, false,
                                 kTexColorSpaceLinear, 2);

    GpuProgramSource source;
    source.text = quad_detail::QuadShader(GetParam());
    source.name = "Test/Quad";
    CreateGpuProgramOutput output;
    GpuProgram* program = m_Device->CreateGpuProgram(GetParam() == 3 ? 4 : 5, source, output);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    // Bit 0 is the position and bit 3 the first texture coordinate, the two attributes the shader
    // reads. The same mask is later handed to the quad drawing.
    EXPECT_EQ(output.channelMask, (1u << 0) | (1u << 3));
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    ASSERT_EQ(glsl->GetParams().m_Textures.size(), 1u);
    // GL gives -1 for a uniform that is not in the program. The matrix is recognised as a built-in
    // one, so it has a location here and is not among the named values.
    EXPECT_GE(glsl->GetParams().m_BuiltinMatrices[kPerDrawMatrixVP].location, 0);

    quad_detail::Values values;
    values.texture = texture;
    values.tint[1] = 0.5f; // green halves
    std::vector<uint8_t> buffer;
    // Lays the values out in the order the program's parameters ask for. The device reads them
    // from this buffer when the shaders are set, so the buffer has to live until then.
    WriteParamValues(glsl->GetParams(), values, buffer);
    // The arrays have one place per shader type. One GL program holds the vertex and the fragment
    // stage, so it stands in both places, while the values are given once, since GL keeps one set
    // of uniforms for the program.
    GpuProgram* programs[kShaderTypeCount] = { nullptr, program, program, nullptr, nullptr, nullptr };
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = { nullptr, buffer.data(), nullptr, nullptr, nullptr, nullptr };

    SetPlainDrawState(*m_Device, true);
    m_Device->SetShadersThreadable(programs, params, buffers);

    // Clears the counters so that they measure the one draw that follows and not the clear or an
    // earlier draw.
    m_Device->ResetFrameStats();
    DrawFullScreenQuad(*m_Device, output.channelMask);
    EXPECT_EQ(m_Device->GetFrameStats().m_Counters.calls, 1);
    EXPECT_EQ(m_Device->GetFrameStats().m_Counters.triangles, 2);

    const std::vector<uint8_t> pixels = Read(W, H);
    struct Probe
    {
        int x, y;
        uint8_t r, g, b;
    };
    // Nearest filtering spreads each texel over a 4 x 4 block of the 8 x 8 target, and each probe
    // lies inside another block. The tint halves green: green becomes (0, 128, 0) and white (255,
    // 128, 255), while red and blue stay as they are.
    const Probe probes[] = { { 1, 1, 255, 0, 0 }, { 6, 1, 0, 128, 0 }, { 1, 6, 0, 0, 255 }, { 6, 6, 255, 128, 255 } };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        // Rows follow each other without padding: probe (6, 1) is pixel 1 * 8 + 6 = 14 and starts
        // at byte 56.
        const uint8_t* px = &pixels[(p.y * W + p.x) * 4];
        EXPECT_NEAR(px[0], p.r, 1);
        EXPECT_NEAR(px[1], p.g, 1);
        EXPECT_NEAR(px[2], p.b, 1);
    }
    EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    m_Device->DestroyGpuProgram(program);
    m_Device->DeleteTexture(texture);
    Destroy(color, depth);
}

// The sampler's compare mode reaches GL: a depth texture made without the shadow-map flag (so
// without comparison) and given compare mode 0 reads through a shadow sampler as the comparison
// of each reference with its depth (less or equal: 1), and a later mode 2 leaves it so.
TEST_P(GfxDeviceGLESTest, TheSamplersCompareModeMakesADepthTextureReadAsAComparison)
{
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    if (GetParam() != 3 || !caps.gl.hasDepthTextures || !caps.gl.hasShadowSamplers)
        GTEST_SKIP() << "shadow samplers are drawn here with OpenGL ES 3 text";
    const int W = 8, H = 8;
    const float black[4] = { 0, 0, 0, 1 };
    // The depth surface gets a texture ID of its own, unlike those of MakeTarget, because the
    // shader has to sample it later.
    const TextureID shadowID = m_Device->CreateTextureID();
    RenderSurfaceBase* shadowDepth = m_Device->CreateDepthSurface(shadowID, W, H, 1, kTexDim2D, kDepthFormat24, 0);
    RenderSurfaceBase* shadowColor = m_Device->CreateColorSurface(m_Device->CreateTextureID(), W, H, 1, 1, kTexDim2D, 0, 0);
    Bind(shadowColor, shadowDepth);
    // Stores the depth 0.5 over the whole map, the value that both references are compared with.
    m_Device->Clear(7, black, 0.5f, 0);

    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(W, H, &depth);
    // The left half compares 0.25 with the stored 0.5 (passes), the right half 0.75 (fails).
    const std::string glsl = "#version 300 es\nuniform highp mat4 orvex_MatrixVP;\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                             "in highp vec4 _glesMultiTexCoord0;\nout highp vec2 uv;\n"
                             "void main() { uv = _glesMultiTexCoord0.xy; gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
                             "#ifdef FRAGMENT\nuniform highp sampler2DShadow _MainTex;\nin highp vec2 uv;\nout highp vec4 fragColor;\n"
                             "void main() { fragColor = vec4(vec3(texture(_MainTex, vec3(uv, uv.x < 0.5 ? 0.25 : 0.75))), 1.0); }\n#endif\n";
    GpuProgramSource source;
    source.text = glsl;
    source.name = "Test/ShadowCompare";
    CreateGpuProgramOutput output;
    GpuProgram* program = m_Device->CreateGpuProgram(4, source, output);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    GlslGpuProgramGLES* shadowProgram = static_cast<GlslGpuProgramGLES*>(program);
    // One texture parameter shows that the shadow sampler was taken as a texture. Without it the
    // values written below would bind nothing.
    ASSERT_EQ(shadowProgram->GetParams().m_Textures.size(), 1u);

    struct Case
    {
        const char* what;
        std::vector<int> modes;
    };
    // Each row lists the compare modes to set one after another. The second row ends with mode 2,
    // so its expected pixels are the same only if that mode leaves the comparison as mode 0 made
    // it.
    const Case cases[] = {
        { "compare", { 0 } },
        { "compare, then leave it", { 0, 2 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int mode : c.modes)
            m_Device->SetTextureSampling(shadowID, kTexDim2D, kTexFilterNearest, kTexWrapClamp, kTexWrapClamp, kTexWrapClamp, 0, 0.0f, false,
                                         kTexColorSpaceLinear, mode);
        // The other target is bound before the map is sampled. Sampling a texture that is attached
        // to the framebuffer being drawn into gives undefined results.
        Bind(color, depth);
        m_Device->Clear(7, black, 1.0f, 0);
        quad_detail::Values values;
        values.texture = shadowID;
        std::vector<uint8_t> buffer;
        WriteParamValues(shadowProgram->GetParams(), values, buffer);
        GpuProgram* programs[kShaderTypeCount] = { nullptr, program, program, nullptr, nullptr, nullptr };
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* buffers[kShaderTypeCount] = { nullptr, buffer.data(), nullptr, nullptr, nullptr, nullptr };
        SetPlainDrawState(*m_Device, true);
        m_Device->SetShadersThreadable(programs, params, buffers);
        DrawFullScreenQuad(*m_Device, output.channelMask);

        const std::vector<uint8_t> pixels = Read(W, H);
        // Column 1 has uv.x = 1.5 / 8, about 0.19, so it compares 0.25 with 0.5, passes and gives
        // 255. Column 6 has 6.5 / 8, about 0.81, so it compares 0.75, fails and gives 0. Two rows
        // are read because the result must not depend on y.
        for (int y : { 1, 6 })
        {
            EXPECT_EQ(pixels[(y * W + 1) * 4], 255) << "left, row " << y;
            EXPECT_EQ(pixels[(y * W + 6) * 4], 0) << "right, row " << y;
        }
        EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    m_Device->DestroyGpuProgram(program);
    Destroy(color, depth);
    Destroy(shadowColor, shadowDepth);
}

// glCopyImageSubData moves blocks of bytes without converting them. The device therefore compares
// the block sizes of the two formats and lets different formats of equal size through.
TEST_P(GfxDeviceGLESTest, CopyTextureNeedsTheSameBlockSizeNotTheSameFormat)
{
    if (m_Device->GetGL().gl.glCopyImageSubData == nullptr)
        GTEST_SKIP() << "no image copies on this context";
    std::vector<uint8_t> rgba(4 * 4 * 4, 200);
    std::vector<uint8_t> rgb(4 * 4 * 3, 10);
    const TextureID a = m_Device->CreateTextureID(), b = m_Device->CreateTextureID(), c = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(a, kTexDim2D, rgba.data(), rgba.size(), 4, 4, 4, 1, 0, 0, kTexColorSpaceLinear);
    m_Device->UploadTexture2D(b, kTexDim2D, rgb.data(), rgb.size(), 4, 4, 3, 1, 0, 0, kTexColorSpaceLinear);
    m_Device->UploadTexture2D(c, kTexDim2D, rgba.data(), rgba.size(), 4, 4, 4, 1, 0, 0, kTexColorSpaceLinear);
    // The record alone is changed and the GL texture stays as it was made. The device decides by
    // the record, so this is enough to make the two formats differ.
    QueryTextureRecordAs<TextureRecordGLES>(c)->internalFormat = GL_RGB10_A2; // same 4 bytes per pixel
    {
        LogCapture log;
        // The numbers in the message are GL's own constants in decimal, 32856 for GL_RGBA8 and
        // 32849 for GL_RGB8. Their blocks of 4 and 3 bytes do not match, so no copy is made.
        m_Device->CopyTexture(a, b);
        EXPECT_TRUE(log.Contains("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=32856, "
                                 "blockSize=4 ; dst=32849, blockSize=3)"));
    }
    {
        LogCapture log;
        m_Device->CopyTexture(a, c);
        EXPECT_TRUE(log.Entries().empty());
        // No texture was made here for ID 9999, so looking up the destination fails and the copy
        // ends with a message of its own.
        m_Device->CopyTexture(a, 9999);
        EXPECT_TRUE(log.Contains("Graphics.CopyTexture could not find destination GL texture object."));
    }
    m_Device->DeleteTexture(a);
    m_Device->DeleteTexture(b);
    m_Device->DeleteTexture(c);
}

TEST_P(GfxDeviceGLESTest, ResolvingNonColourOrMissingBuffersWarnsAndDoesNothing)
{
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(4, 4, &depth);
    LogCapture log;
    // The depth surface is the source here, and the device has to refuse it by its kind before it
    // looks at buffers.
    m_Device->ResolveColorTarget(depth, color);
    EXPECT_TRUE(log.Contains("RenderTexture: Resolving non-color surfaces."));
    m_Device->ResolveColorTarget(color, color);
    EXPECT_TRUE(log.Contains("RenderTexture: Resolving NULL buffers."));
    Destroy(color, depth);
}

// A multisampled target resolved into a texture, as a render texture is when another target
// takes its place: from the active setup, and from a target the active setup does not hold (a
// texture whose depth alone is bound). Each resolve takes the source's pixels and leaves no GL
// error: the read buffer set on the source is given back on the source, not on the framebuffer
// bound for reading before (the default one takes no colour attachment).
TEST_P(GfxDeviceGLESTest, AMultisampledTargetResolvesItsOwnPixelsIntoItsTexture)
{
    // The three conditions pick one path: multisampled renderbuffers that are resolved by a
    // framebuffer blit. With multisampled rendering into textures the driver resolves on its own
    // and there would be no blit to look at.
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    if (!c.hasMSAA || c.hasMSAARenderToTexture || !c.hasFramebufferBlit)
        GTEST_SKIP() << "no multisampled renderbuffers resolved by a blit at this level";
    struct Case
    {
        const char* name;
        bool sourceActive;
    };
    const Case cases[] = { { "the active target", true }, { "a target another one replaced", false } };
    const float red[4] = { 1, 0, 0, 1 }, green[4] = { 0, 1, 0, 1 }, black[4] = { 0, 0, 0, 1 };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Texture ID 0 and four samples ask for a surface that lives in a multisampled
        // renderbuffer alone.
        RenderSurfaceBase* source = m_Device->CreateColorSurface(0, 4, 4, 4, 1, kTexDim2D, 0, 0);
        RenderSurfaceBase* other = m_Device->CreateColorSurface(0, 4, 4, 4, 1, kTexDim2D, 0, 0);
        RenderSurfaceBase* resolved = m_Device->CreateColorSurface(m_Device->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
        // The device may grant fewer samples than asked for. With one sample there would be
        // nothing to resolve and the test would prove nothing.
        ASSERT_GT(source->samples, 1);
        // Three colours tell the outcomes apart: black left in the destination means nothing was
        // resolved, red means the other target was read, and green means the source itself was
        // read.
        Bind(resolved, nullptr);
        m_Device->Clear(1, black, 1.0f, 0);
        Bind(source, nullptr);
        m_Device->Clear(1, green, 1.0f, 0);
        Bind(other, nullptr);
        m_Device->Clear(1, red, 1.0f, 0);
        // In the second case the source stays unbound, so the device has to find a framebuffer for
        // it and cannot rely on the active one.
        if (k.sourceActive)
            Bind(source, nullptr);
        // Errors from the set-up are taken out and reported here, so that an error seen after the
        // resolve belongs to the resolve.
        EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "before the resolve";

        m_Device->ResolveColorTarget(source, resolved);
        EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "after the resolve";
        Bind(resolved, nullptr);
        const std::vector<uint8_t> pixels = Read(4, 4);
        EXPECT_EQ((std::vector<int>{ pixels[0], pixels[1], pixels[2], pixels[3] }), (std::vector<int>{ 0, 255, 0, 255 }));
        EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "after the read";

        // The back buffer is made active before the surfaces go, so none of them is destroyed
        // while it is the active target.
        Bind(m_Device->GetBackBufferColor(), m_Device->GetBackBufferDepth());
        for (RenderSurfaceBase* s : { source, other, resolved })
            m_Device->DestroySurface(s);
    }
}

// A multisampled active target is resolved before its pixels are read back or copied into a
// texture (GL reads no pixels from a multisampled framebuffer): the whole target straight into
// the destination, a part of it through a resolved copy of its own.
TEST_P(GfxDeviceGLESTest, AMultisampledTargetIsResolvedBeforeItIsReadOrCopied)
{
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    if (!c.hasMSAA || c.hasMSAARenderToTexture || !c.hasFramebufferBlit)
        GTEST_SKIP() << "no multisampled renderbuffers resolved by a blit at this level";
    struct Case
    {
        const char* name;
        bool copy;
        int x, y, width, height;
    };
    // Rectangles as x, y, width and height. The first two cover the 4 x 4 target; the last takes
    // the 2 x 2 middle, which a blit could not resolve straight into a destination of another
    // size.
    const Case cases[] = {
        { "read back", false, 0, 0, 4, 4 },
        { "whole target copied", true, 0, 0, 4, 4 },
        { "part copied", true, 1, 1, 2, 2 },
    };
    const float green[4] = { 0, 1, 0, 1 }, black[4] = { 0, 0, 0, 1 };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        RenderSurfaceBase* source = m_Device->CreateColorSurface(0, 4, 4, 4, 1, kTexDim2D, 0, 0);
        // The destination has the size of the rectangle, not of the source, so pixel (0, 0) of the
        // copy comes from (x, y) of the source.
        RenderSurfaceBase* copy = m_Device->CreateColorSurface(m_Device->CreateTextureID(), k.width, k.height, 1, 1, kTexDim2D, 0, 0);
        ASSERT_GT(source->samples, 1);
        // The destination starts black, so a copy that did nothing reads as black and not by
        // chance as green.
        Bind(copy, nullptr);
        m_Device->Clear(1, black, 1.0f, 0);
        Bind(source, nullptr);
        m_Device->Clear(1, green, 1.0f, 0);
        std::vector<uint8_t> pixels;
        // Without the copy the multisampled source stays bound and Read works on it directly,
        // which is the first case.
        if (k.copy)
        {
            m_Device->CopyFramebufferToTexture(copy, nullptr, k.x, k.y, k.width, k.height);
            Bind(copy, nullptr);
        }
        pixels = Read(k.width, k.height);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            EXPECT_EQ((std::vector<int>{ pixels[i], pixels[i + 1], pixels[i + 2] }), (std::vector<int>{ 0, 255, 0 })) << "pixel " << i / 4;
        }
        EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        Bind(m_Device->GetBackBufferColor(), m_Device->GetBackBufferDepth());
        m_Device->DestroySurface(source);
        m_Device->DestroySurface(copy);
    }
}

// A pass that does not keep its depth or its colour: the resolve drops the depth before it reads
// and the colour after, so the resolved pixels are the pass's and both store actions are spent.
TEST_P(GfxDeviceGLESTest, AResolveInvalidatesWhatThePassDoesNotKeepAroundItsRead)
{
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    if (!c.hasMSAA || c.hasMSAARenderToTexture || !c.hasFramebufferBlit)
        GTEST_SKIP() << "no multisampled renderbuffers resolved by a blit at this level";
    RenderSurfaceBase* source = m_Device->CreateColorSurface(0, 4, 4, 4, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = m_Device->CreateDepthSurface(0, 4, 4, 4, kTexDim2D, kDepthFormat24, 0);
    RenderSurfaceBase* resolved = m_Device->CreateColorSurface(m_Device->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
    RenderTargetBinding pass;
    pass.color[0] = source;
    pass.colorCount = 1;
    pass.depth = depth;
    // A store action of 1 marks contents that need not be kept once the pass is over. Both
    // surfaces get it, so the resolve has to order the two drops around its own read.
    pass.colorStoreAction[0] = 1;
    pass.depthStoreAction = 1;
    m_Device->SetRenderTargets(pass);
    const float green[4] = { 0, 1, 0, 1 };
    m_Device->Clear(7, green, 1.0f, 0);
    // Setting the targets hands the binding's store actions on to the surfaces. The checks after
    // the resolve look for the change from 1 to 0, so the start has to be 1.
    ASSERT_EQ(source->storeAction, 1);
    ASSERT_EQ(depth->storeAction, 1);

    m_Device->ResolveColorTarget(source, resolved);
    EXPECT_EQ(depth->storeAction, 0) << "the depth was invalidated before the resolve";
    // Dropping the colour before the read would leave the resolve with undefined pixels. The
    // action goes back to 0 once it has been carried out, so the same contents are not dropped a
    // second time.
    EXPECT_EQ(source->storeAction, 0) << "the colour was invalidated after the resolve read it";
    EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Bind(resolved, nullptr);
    const std::vector<uint8_t> pixels = Read(4, 4);
    EXPECT_EQ((std::vector<int>{ pixels[0], pixels[1], pixels[2], pixels[3] }), (std::vector<int>{ 0, 255, 0, 255 }));

    Bind(m_Device->GetBackBufferColor(), m_Device->GetBackBufferDepth());
    for (RenderSurfaceBase* s : { source, depth, resolved })
        m_Device->DestroySurface(s);
}

// Equal descriptions share one state object, so the device can tell a change of state by comparing
// pointers.
TEST_P(GfxDeviceGLESTest, StateObjectsAreInternedAndSetOnlyOnChange)
{
    BlendStateDesc blend;
    blend.renderTarget[0].srcBlend = 5;
    blend.renderTarget[0].dstBlend = 10;
    EXPECT_EQ(m_Device->CreateBlendState(blend), m_Device->CreateBlendState(blend));
    RasterStateDesc raster;
    raster.depthBias = 1;
    const DeviceRasterState* r = m_Device->CreateRasterState(raster);
    EXPECT_EQ(r, m_Device->CreateRasterState(raster));
    m_Device->SetRasterState(r);
    const uint64_t skipped = m_Device->GetGL().m_SkippedCalls;
    m_Device->SetRasterState(r);
    // The check is made before GL's own cache comes in: a repeated handle does not even count as a
    // skipped call.
    EXPECT_EQ(m_Device->GetGL().m_SkippedCalls, skipped) << "the same handle makes no call at all";
    // The global bias is added to the one in the state, so the same handle now means another GL
    // state and has to be sent again in spite of the pointer check.
    m_Device->SetGlobalDepthBias(1.5f, 0.0f);
    m_Device->SetRasterState(r);
    GLfloat units = 0;
    m_Device->GetGL().gl.glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_EQ(units, 2.0f) << "integer part of 1.5 + 1";
    // Puts the global bias back to zero, as it stays with the device and not with the raster
    // state.
    m_Device->SetGlobalDepthBias(0.0f, 0.0f);
    EXPECT_FALSE(m_Device->GetSRGBWrite());
    // The request is accepted without an error, but the device goes on reporting false.
    m_Device->SetSRGBWrite(true);
    EXPECT_FALSE(m_Device->GetSRGBWrite());
}

TEST_P(GfxDeviceGLESTest, ReadbackRefusesImageFormatsItCannotWrite)
{
    uint8_t pixels[64] = {};
    ImageReference image;
    // Size, row length and buffer all fit a 2 x 2 image at 8 bytes a row, so the format number is
    // the thing that makes the call fail.
    image.format = 9;
    image.width = image.height = 2;
    image.rowBytes = 8;
    image.pixels = pixels;
    EXPECT_FALSE(m_Device->ReadPixelsToImage(image, 0, 0, 2, 2, 0, 0));
}

TEST_P(GfxDeviceGLESTest, BaseProjectionInversionIsAppliedOnceAndUndoneExactly)
{
    Matrix4x4f p;
    p.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    m_Device->SetProjectionMatrix(p);
    // A copy, not a reference: it has to keep the matrix from before the inversion for the exact
    // comparison at the end.
    const Matrix4x4f before = m_Device->GetDeviceProjectionMatrix();
    // The qualified name calls the base class's version and passes by an override in the device.
    // The second call with the same value must change nothing; flipping again would undo the
    // first.
    m_Device->GfxDevice::SetInvertProjectionMatrix(true);
    m_Device->GfxDevice::SetInvertProjectionMatrix(true);
    const Matrix4x4f& inverted = m_Device->GetDeviceProjectionMatrix();
    // Inverting turns the picture upside down by changing the sign of the second row, the one that
    // gives clip-space y.
    EXPECT_EQ(inverted.Get(1, 1), -before.Get(1, 1));
    EXPECT_EQ(inverted.Get(1, 3), -before.Get(1, 3));
    EXPECT_EQ(m_Device->GetBuiltinParamValues().GetVector(kBuiltinVectorProjectionParams)[0], -1.0f);
    m_Device->GfxDevice::SetInvertProjectionMatrix(false);
    // Compared byte by byte and not within a tolerance. Changing a sign twice loses nothing, so
    // the matrix has to come back exactly.
    EXPECT_EQ(std::memcmp(m_Device->GetDeviceProjectionMatrix().GetPtr(), before.GetPtr(), sizeof(float) * 16), 0);
    EXPECT_EQ(m_Device->GetBuiltinParamValues().GetVector(kBuiltinVectorProjectionParams)[0], 1.0f);
    // OpenGL clip space keeps the user projection; another clip space maps z to [0, 1].
    EXPECT_EQ(std::memcmp(m_Device->GetProjectionMatrix().GetPtr(), p.GetPtr(), sizeof(float) * 16), 0);
    // The reversed-depth answer comes from the capabilities, which earlier devices may have set.
    const bool savedReverseZ = GetGraphicsCapabilities().usesReverseZ;
    for (bool reversed : { false, true })
    {
        SCOPED_TRACE(reversed);
        GetGraphicsCapabilities().usesReverseZ = reversed;
        Matrix4x4f other = p;
        m_Device->MakeDeviceProjectionMatrix(other, false, false);
        // Each element of the third row becomes 0.5 * z + 0.5 * w, which takes z/w from [-1, 1] to
        // [0, 1]: -1 gives 0 and 1 gives 1. With reversed depth the factor is -0.5, so -1 gives 1
        // and 1 gives 0.
        const float scale = reversed ? -0.5f : 0.5f;
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(other.Get(2, j), scale * p.Get(2, j) + 0.5f * p.Get(3, j));
    }
    // The flag is process-wide and would change the projection of later tests.
    GetGraphicsCapabilities().usesReverseZ = savedReverseZ;
}

namespace plugin_detail
{
// Works the way a native plug-in does: it calls GL directly, past the device's interface, and
// leaves the active unit with another binding than the cache believes. Deleting the bound texture
// makes GL bind 0.
void BindSomething(int)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glDeleteTextures(1, &t);
}
} // namespace plugin_detail

TEST_P(GfxDeviceGLESTest, APluginEventLeavesTheCachedStateForgottenAndStateCopiesRoundTrip)
{
    GLInterfaceGLES& gl = m_Device->GetGL();
    // Puts a name into the cache that has to be gone after the event. If 77 were still there, a
    // later bind of 77 would be skipped although GL has something else bound.
    gl.BindTextureOnUnit(0, 77, GL_TEXTURE_2D);
    m_Device->IssuePluginEvent(&plugin_detail::BindSomething, 3);
    EXPECT_EQ(gl.m_Cache.textures[0], 0u) << "the state cache was reset after the plug-in ran";
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    m_Device->SetWorldMatrix(world);
    m_Device->SetGlobalDepthBias(2.0f, 3.0f);
    DeviceStateSnapshot snapshot;
    // The snapshot takes the values as they are now. The two calls after it overwrite both, so
    // what is read at the end can only come from the restore.
    m_Device->SaveState(snapshot);
    m_Device->SetWorldMatrix(Matrix4x4f().SetIdentity());
    m_Device->SetGlobalDepthBias(0.0f, 0.0f);
    m_Device->RestoreState(snapshot);
    // The matrix is stored column by column, so element 12 is the first of the fourth column: the
    // x translation, 1.
    EXPECT_EQ(m_Device->GetWorldMatrix().m_Data[12], 1.0f);
    float bias = 0, slope = 0;
    m_Device->GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 2.0f);
    EXPECT_EQ(slope, 3.0f);
    m_Device->SetGlobalDepthBias(0.0f, 0.0f);
}

TEST_P(GfxDeviceGLESTest, ABackBufferSurfaceIsNeverDestroyed)
{
    RenderSurfaceBase* back = m_Device->CreatePlaceholderSurface(true, 4, 4);
    back->backBuffer = 1;
    // DestroySurface clears the pointer it is handed. The second pointer keeps the address to
    // compare with, and shows that a refused call leaves it alone.
    RenderSurfaceBase* alias = back;
    m_Device->DestroySurface(alias);
    EXPECT_EQ(alias, back);
    // With the mark taken away the same call has to destroy the surface, which also frees the
    // record made by this test.
    back->backBuffer = 0;
    m_Device->DestroySurface(alias);
    EXPECT_EQ(alias, nullptr);
}

// The framebuffer cache's default setup is copied from the device's own back-buffer records
// once they hold what was given: a surface given alone (here a new depth) leaves the other one
// as it was for both, so the cache never draws a back buffer the device does not report.
TEST_P(GfxDeviceGLESTest, TheDefaultSetupMatchesTheBackBufferAfterOnlyOneSurfaceIsGiven)
{
    // Fills a surface record by hand with no GL object behind it. The sample count is what tells
    // the records apart afterwards.
    const auto make = [this](bool color, int w, int h, int samples) {
        RenderSurfaceBase* s = m_Device->AllocSurfaceRecord(color);
        s->width = w;
        s->height = h;
        s->samples = samples;
        s->dim = kTexDim2D;
        s->colorSurface = color ? 1 : 0;
        return s;
    };
    RenderSurfaceBase* color = make(true, 16, 8, 2);
    RenderSurfaceBase* depth = make(false, 16, 8, 2);
    RenderSurfaceBase* laterDepth = make(false, 16, 8, 4);
    m_Device->SetBackBufferSurfaces(color, depth);
    // Null for the colour means keep the one given before. Just the depth changes here, from 2
    // samples to 4.
    m_Device->SetBackBufferSurfaces(nullptr, laterDepth);
    // Makes the cache's default setup the active one, so the getters below answer from the cache's
    // copy and not from the device's records.
    m_Device->GetFramebufferCache().SelectSetup(0, false);
    RenderSurfaceBase* active = m_Device->GetActiveColorTarget(0);
    ASSERT_NE(active, nullptr);
    ASSERT_NE(m_Device->GetActiveDepthTarget(), nullptr);
    EXPECT_EQ(active->samples, 2);
    // The cache and the device have to agree on the colour surface, and both have to hold the one
    // from the first call.
    EXPECT_EQ(active->samples, m_Device->GetBackBufferColor()->samples);
    EXPECT_EQ(active->width, 16);
    EXPECT_EQ(m_Device->GetActiveDepthTarget()->samples, 4);
    // These records are the test's own. The device copied their contents into its back-buffer
    // records, so they are freed and not destroyed as surfaces.
    for (RenderSurfaceBase* s : { color, depth, laterDepth })
        m_Device->FreeSurfaceRecord(s);
}

TEST_P(GfxDeviceGLESTest, CopyingDepthIntoATextureLeavesTheActiveSetupBound)
{
    if (!GetGraphicsCapabilities().gl.hasFramebufferBlit)
        GTEST_SKIP() << "depth is copied by a framebuffer blit";
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(4, 4, &depth);
    RenderSurfaceBase* otherDepth = nullptr;
    RenderSurfaceBase* otherColor = MakeTarget(4, 4, &otherDepth);
    RenderSurfaceBase* copy = m_Device->CreateDepthSurface(m_Device->CreateTextureID(), 4, 4, 1, kTexDim2D, kDepthFormat24, 0);
    Bind(color, depth);
    const float black[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    // The clear makes the device apply the pending binding, so the framebuffer read from the cache
    // next is the one of the active setup.
    m_Device->Clear(1, black, 1.0f, 0);
    FramebufferCacheGLES& cache = m_Device->GetFramebufferCache();
    const GLNameInContext active = cache.Bound();
    // Another framebuffer left bound for drawing: the copy reads from it, drawing then goes on
    // into the active setup.
    const GLNameInContext other = cache.FramebufferForDepthSurface(otherDepth);
    // If both depth surfaces shared a framebuffer, the binding could not show whether the active
    // one was put back.
    ASSERT_NE(other.name, active.name);
    m_Device->GetGL().BindFramebuffer(0, other);
    // A null source means the depth of the active setup, which is why the copy has to bind that
    // setup's framebuffer again before it reads.
    m_Device->CopyDepthToTexture(nullptr, copy);
    EXPECT_EQ(GetFramebufferBinding(), static_cast<GLint>(active.name));
    EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Destroy(color, depth);
    // The colour surface and the copy are handed over as a pair just to be destroyed together;
    // they were not made as one.
    Destroy(otherColor, copy);
    LogCapture log;
    m_Device->DestroySurface(otherDepth);
}

TEST_P(GfxDeviceGLESTest, ReadingPixelsLeavesASurfaceWithoutAFormatIndexDrawingIntoItsRenderbuffer)
{
    // A shell's surface may hand over its pixels in a renderbuffer and a texture of its own
    // besides; without a format index a framebuffer attaches the renderbuffer. Giving the surface
    // an index when it is read back would have every framebuffer made afterwards attach the
    // texture instead, so later drawing and reading would miss the surface's pixels.
    if (m_Device->GetGL().m_Level < kGLLevelES30)
        GTEST_SKIP() << "RGBA8 renderbuffers need ES 3.0";
    GLFunctionsGLES& gl = m_Device->GetGL().gl;
    std::vector<uint8_t> green(4 * 4 * 4, 0);
    // Fills the texture with opaque green: bytes 1 and 3 of each pixel are 255 and the rest stay
    // 0. If green is read later, the texture was attached and not the renderbuffer.
    for (size_t i = 0; i < 16; ++i)
        green[i * 4 + 1] = green[i * 4 + 3] = 255;
    GLuint texture = 0, renderbuffer = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, green.data());
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    // Texture and renderbuffer were bound past the interface, so the cache is made to forget what
    // it believed was bound.
    m_Device->InvalidateState();
    // Wraps the two foreign objects in a surface. The texture holds green and the renderbuffer has
    // no contents yet; the clear below decides which of them becomes red.
    RenderSurfaceBase* color = m_Device->CreateBackBufferSurface(nullptr, true, texture, renderbuffer, 0, 4, 4, 1);
    RenderSurfaceBase* depth = m_Device->CreateDepthSurface(0, 4, 4, 1, kTexDim2D, kDepthFormat24, 0);
    RenderSurfaceBase* laterDepth = m_Device->CreateDepthSurface(0, 4, 4, 1, kTexDim2D, kDepthFormat24, 0);
    Bind(color, depth);
    const float red[4] = { 1.0f, 0.0f, 0.0f, 1.0f };
    m_Device->Clear(1, red, 1.0f, 0);
    const std::vector<uint8_t> expected = { 255, 0, 0, 255 };
    std::vector<uint8_t> pixels = Read(4, 4);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), expected);
    // The readback must not store a format index on the surface, since that is what the choice of
    // attachment depends on.
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(color)->formatIndex, 0);
    // The same colour with another depth surface is a new combination, so the cache cannot reuse
    // the framebuffer made before the readback.
    Bind(color, laterDepth); // a framebuffer made after the readback
    pixels = Read(4, 4);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), expected) << "read from the renderbuffer, not the texture";
    EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Destroy(color, depth);
    LogCapture log;
    m_Device->DestroySurface(laterDepth);
}

// Runs each TEST_P of the fixture for API 3 and API 2 and names the runs ES3 and ES2. It also
// covers the tests of this fixture defined further down, since googletest collects them by suite
// and not by their place in the file.
INSTANTIATE_TEST_SUITE_P(API, GfxDeviceGLESTest, testing::Values(3, 2), [](const testing::TestParamInfo<int>& info) {
    return info.param == 3 ? std::string("ES3") : std::string("ES2");
});

namespace invalidate_detail
{
// The attachment list of each invalidate call in order, so both the number of calls and their
// contents can be compared in one step.
std::vector<std::vector<GLenum>> s_Calls;
// Copies the list, because the caller's array need not outlive the call, and hands nothing on to
// GL.
void GL_APIENTRY Record(GLenum, GLsizei count, const GLenum* attachments) { s_Calls.emplace_back(attachments, attachments + count); }
} // namespace invalidate_detail

// Where the GPU wants attachments that are not loaded invalidated before a pass, only those are:
// one of two colour targets discarded leaves the other's pixels to be loaded.
TEST_P(GfxDeviceGLESTest, OnlyTheTargetsNotLoadedAreInvalidatedWhenAPassStarts)
{
    if (GetParam() != 3)
        GTEST_SKIP() << "two colour targets need ES 3";
    GraphicsCapabilities& caps = GetGraphicsCapabilities();
    // A copy, while caps is a reference to the process-wide object. Assigning the copy back at the
    // end undoes the three changes at once.
    const GraphicsCapabilities saved = caps;
    caps.gl.needsAdrenoTargetWorkaround = true;
    caps.gl.hasInvalidateFramebuffer = true;
    // Switched off so that targets which are not loaded are handled by the invalidation and not by
    // the clearing that the other workaround does.
    caps.gl.needsTiledGPUClearWorkaround = false;
    GLInterfaceGLES& gl = m_Device->GetGL();
    const auto savedInvalidate = gl.gl.glInvalidateFramebuffer;
    gl.gl.glInvalidateFramebuffer = &invalidate_detail::Record;
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* first = MakeTarget(4, 4, &depth);
    RenderSurfaceBase* second = m_Device->CreateColorSurface(m_Device->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
    struct Case
    {
        const char* name;
        bool firstNotLoaded, secondNotLoaded;
        std::vector<std::vector<GLenum>> expected;
    };
    // One call per pass that names just the discarded targets: the second alone, then both in one
    // list, then no call at all. An empty list handed to GL would show as one empty entry.
    const Case cases[] = {
        { "the second discarded", false, true, { { GL_COLOR_ATTACHMENT0 + 1 } } },
        { "both discarded", true, true, { { GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT0 + 1 } } },
        { "both loaded", false, false, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTargetBinding b;
        b.color[0] = first;
        b.color[1] = second;
        b.colorCount = 2;
        b.depth = depth;
        m_Device->SetRenderTargets(b);
        // Set on the surfaces after the binding and before the clear that starts the pass, which
        // is when the device looks at them. A load action of 2 means the contents are not needed,
        // 0 that they have to be loaded.
        first->loadAction = c.firstNotLoaded ? 2 : 0;
        second->loadAction = c.secondNotLoaded ? 2 : 0;
        depth->loadAction = 0;
        // Emptied just before the clear, so that calls made while the targets were being set do
        // not count.
        invalidate_detail::s_Calls.clear();
        const float black[4] = { 0, 0, 0, 1 };
        m_Device->Clear(1, black, 1.0f, 0);
        EXPECT_EQ(invalidate_detail::s_Calls, c.expected);
        // Leaves the targets before the next row. Setting equal targets again would change
        // nothing, and no new pass would start.
        Bind(nullptr, nullptr);
    }
    // The real entry and capabilities come back before the surfaces are destroyed, so the clean-up
    // works with the driver's own function.
    gl.gl.glInvalidateFramebuffer = savedInvalidate;
    caps = saved;
    LogCapture log;
    m_Device->DestroySurface(second);
    Destroy(first, depth);
}

// At the end of a frame the back buffer's depth and stencil are discarded only when it has a depth
// buffer: a back buffer made without one has a depth surface of no depth format.
TEST_P(GfxDeviceGLESTest, TheBackBufferDepthIsDiscardedOnlyWhenItHasADepthFormat)
{
    GraphicsCapabilities& caps = GetGraphicsCapabilities();
    const GraphicsCapabilities saved = caps;
    caps.gl.hasInvalidateFramebuffer = true;
    GLInterfaceGLES& gl = m_Device->GetGL();
    const auto savedInvalidate = gl.gl.glInvalidateFramebuffer;
    gl.gl.glInvalidateFramebuffer = &invalidate_detail::Record;
    FramebufferCacheGLES& cache = m_Device->GetFramebufferCache();
    // The cache's own default record and not a copy, so a format written here is seen by the end
    // of the frame.
    RenderSurfaceGLES* backDepth = static_cast<RenderSurfaceGLES*>(cache.Default().depth);
    ASSERT_NE(backDepth, nullptr);
    const int32_t savedFormat = backDepth->formatIndex;
    struct Case
    {
        const char* name;
        int32_t formatIndex;
        std::vector<std::vector<GLenum>> expected;
    };
    // On the default framebuffer GL names the buffers GL_DEPTH_EXT and GL_STENCIL_EXT instead of
    // attachment points. With format index 0 there is no depth buffer, so no call may be made, not
    // even for the stencil.
    const Case cases[] = {
        { "depth 24", 36, { { GL_DEPTH_EXT, GL_STENCIL_EXT } } },
        { "no depth buffer", 0, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        backDepth->formatIndex = c.formatIndex;
        m_Device->BeginFrame();
        const float black[4] = { 0, 0, 0, 1 };
        // The clear applies the binding of the back buffer. The two assertions after it make sure
        // that the end of the frame acts on it and not on a target left from before.
        m_Device->Clear(1, black, 1.0f, 0);
        ASSERT_EQ(GetFramebufferBinding(), 0);
        ASSERT_EQ(cache.Active().depth, backDepth);
        invalidate_detail::s_Calls.clear();
        m_Device->EndFrame();
        EXPECT_EQ(invalidate_detail::s_Calls, c.expected);
    }
    // The record belongs to the device, which goes on using it after the test.
    backDepth->formatIndex = savedFormat;
    gl.gl.glInvalidateFramebuffer = savedInvalidate;
    caps = saved;
}

// Without a current context the device is not made: no GL call goes into no context.
TEST(GfxDeviceGLESInit, NoDeviceIsMadeWithoutACurrentContext)
{
    std::string reason;
    if (!EAGLIsAvailable(&reason))
        GTEST_SKIP() << "no working EGL on this machine: " << reason;
    const GraphicsCapabilities saved = GetGraphicsCapabilities();
    GLESShellHooks& hooks = GetGLESShellHooks();
    // Hooks are saved by value and replaced by empty ones, so there is no shell that could supply
    // a context when the device asks for one.
    const GLESShellHooks savedHooks = hooks;
    hooks = GLESShellHooks();
    ASSERT_TRUE(EAGLSetCurrentContext(nullptr));
    // Checked before the creation, because with a context still current the device would be made
    // and the test would look at the wrong case.
    ASSERT_EQ(EAGLGetCurrentContext(), nullptr);
    GfxDevice* device = CreateGfxDeviceGLES(kRendererOpenGLES3x);
    EXPECT_EQ(device, nullptr);
    // A creation that failed must not leave a context of its own current.
    EXPECT_EQ(EAGLGetCurrentContext(), nullptr);
    hooks = savedHooks;
    GetGraphicsCapabilities() = saved;
    // Makes a context current on this thread again, as the test took the former one away.
    EAGLSetCurrentContext(gfxtest::ContextFor(3));
}

namespace labels_detail
{
// Labels by object type and name, the two things GL identifies an object by: a texture and a
// framebuffer may have the same number.
std::map<std::pair<GLenum, GLuint>, std::string> s_Labels;
// A length of 0 means the text ends with a null character, as the debug label extension defines
// it; a positive length is taken as given.
void GL_APIENTRY Label(GLenum type, GLuint name, GLsizei length, const GLchar* text)
{
    s_Labels[{ type, name }] = length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string(text);
}
void GL_APIENTRY GetLabel(GLenum type, GLuint name, GLsizei size, GLsizei* length, GLchar* text)
{
    // The index operator adds an empty entry for an object without a label, so a look-up can make
    // the map larger. Code that compares map sizes has to take the first size after its look-ups.
    const std::string& label = s_Labels[{ type, name }];
    // One place is kept for the closing null: a buffer of 64 takes 63 characters at most. The size
    // has to be at least 1.
    const size_t n = std::min(label.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, label.data(), n);
    text[n] = '\0';
    if (length != nullptr)
        *length = static_cast<GLsizei>(n);
}
} // namespace labels_detail

// A framebuffer made for attachments that all carry one label takes that label; attachments
// labelled differently (or not at all) leave it without one.
TEST_P(GfxDeviceGLESTest, AFramebufferTakesTheLabelItsAttachmentsShare)
{
    GraphicsCapabilities& caps = GetGraphicsCapabilities();
    const GraphicsCapabilities saved = caps;
    // Switched on although the driver may lack the extension, since both label entries are
    // replaced by the fakes above.
    caps.gl.hasDebugLabel = true;
    GLInterfaceGLES& gl = m_Device->GetGL();
    const auto savedLabel = gl.gl.glLabelObjectEXT;
    const auto savedGet = gl.gl.glGetObjectLabelEXT;
    gl.gl.glLabelObjectEXT = &labels_detail::Label;
    gl.gl.glGetObjectLabelEXT = &labels_detail::GetLabel;
    struct Case
    {
        const char* name;
        const char* colourLabel;
        const char* depthLabel;
        const char* expected;
    };
    // The first row is the one that may pass a label on. In the second the attachments disagree,
    // and in the third they agree on having none, which must not count as a shared label.
    const Case cases[] = {
        { "one label", "Reflection", "Reflection", "Reflection" },
        { "two labels", "Reflection", "Depth", "" },
        { "no labels", "", "", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        labels_detail::s_Labels.clear();
        RenderSurfaceBase* depth = nullptr;
        RenderSurfaceBase* color = MakeTarget(4, 4, &depth);
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(color->textureID);
        ASSERT_NE(record, nullptr);
        // Written straight into the map, as if the label had been set through GL. The device then
        // reads it back through the fake getter.
        labels_detail::s_Labels[{ GL_TEXTURE, record->texture }] = c.colourLabel;
        const TextureRecordGLES* depthRecord = QueryTextureRecordAs<TextureRecordGLES>(depth->textureID);
        // The depth may live in a texture or in a renderbuffer, depending on the context. The
        // label has to go to the object that is going to be attached, or the framebuffer would see
        // no label there.
        if (depthRecord != nullptr && depthRecord->texture != 0)
            labels_detail::s_Labels[{ GL_TEXTURE, depthRecord->texture }] = c.depthLabel;
        else
            labels_detail::s_Labels[{ GL_RENDERBUFFER, static_cast<RenderSurfaceGLES*>(depth)->colorRenderbuffer }] = c.depthLabel;
        RenderTargetBinding b;
        b.color[0] = color;
        b.colorCount = 1;
        b.depth = depth;
        // The framebuffer is made after the labels are in place, because it takes its label when
        // it is created. The surfaces are new in each row, so none from the row before can be
        // reused.
        const GLNameInContext fb = m_Device->GetFramebufferCache().GetOrCreateFramebuffer(b);
        const std::pair<GLenum, GLuint> key(GL_FRAMEBUFFER, fb.name);
        EXPECT_EQ(labels_detail::s_Labels[key], c.expected);
        Destroy(color, depth);
    }
    gl.gl.glLabelObjectEXT = savedLabel;
    gl.gl.glGetObjectLabelEXT = savedGet;
    caps = saved;
}

// Surfaces and programs take their debug names on their GL objects: a texture-backed surface on
// its texture, one without a texture on its renderbuffers, a program on its GL program; a
// program that failed carries none.
TEST_P(GfxDeviceGLESTest, SurfacesAndProgramsNameTheirGLObjects)
{
    GraphicsCapabilities& caps = GetGraphicsCapabilities();
    const GraphicsCapabilities saved = caps;
    caps.gl.hasDebugLabel = true;
    GLInterfaceGLES& gl = m_Device->GetGL();
    const auto savedLabel = gl.gl.glLabelObjectEXT;
    const auto savedGet = gl.gl.glGetObjectLabelEXT;
    gl.gl.glLabelObjectEXT = &labels_detail::Label;
    gl.gl.glGetObjectLabelEXT = &labels_detail::GetLabel;
    labels_detail::s_Labels.clear();
    // Reads a label through the interface. The kind is the interface's own number for the object
    // type: the calls below use 7 for a texture, 8 for a renderbuffer and 2 for a program.
    auto labelOf = [&](int kind, GLuint name) {
        char text[64] = {};
        GLsizei length = 0;
        gl.GetObjectLabel(kind, name, sizeof(text), &length, text);
        return std::string(text);
    };

    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(4, 4, &depth);
    m_Device->SetRenderSurfaceName(color, "Scene");
    m_Device->SetRenderSurfaceName(depth, "SceneDepth");
    const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(color->textureID);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(labelOf(7, record->texture), "Scene");
    // A depth surface without a texture ID has no record to look up, so the ID is tested before
    // the map is asked.
    const TextureRecordGLES* depthRecord = depth->textureID != 0 ? QueryTextureRecordAs<TextureRecordGLES>(depth->textureID) : nullptr;
    if (depthRecord != nullptr && depthRecord->texture != 0)
    {
        EXPECT_EQ(labelOf(7, depthRecord->texture), "SceneDepth");
    }
    else
    {
        const GLuint renderbuffer = static_cast<RenderSurfaceGLES*>(depth)->colorRenderbuffer;
        // Name 0 is no renderbuffer. Without this check a surface with no storage could be taken
        // for an unlabelled one.
        ASSERT_NE(renderbuffer, 0u);
        EXPECT_EQ(labelOf(8, renderbuffer), "SceneDepth");
    }

    GpuProgramSource source;
    source.text = quad_detail::QuadShader(GetParam());
    source.name = "Test/Quad";
    CreateGpuProgramOutput output;
    GpuProgram* program = m_Device->CreateGpuProgram(GetParam() == 3 ? 4 : 5, source, output);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    m_Device->SetGpuProgramName(program, "Quad");
    const GLuint glProgram = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram();
    EXPECT_EQ(labelOf(2, glProgram), "Quad");

    GpuProgramSource broken;
    // The vertex stage uses a name that is declared nowhere, so it cannot compile at either API
    // level.
    broken.text = "#ifdef VERTEX\nvoid main() { gl_Position = undefinedThing; }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n";
    broken.name = "Test/Broken";
    GpuProgram* failed = nullptr;
    {
        LogCapture log;
        failed = m_Device->CreateGpuProgram(GetParam() == 3 ? 4 : 5, broken, output);
    }
    // A program that fails to compile is still returned as an object that says it is not
    // supported. It therefore has to be destroyed like a good one.
    ASSERT_NE(failed, nullptr);
    EXPECT_FALSE(failed->IsSupported());
    // Taken right before the call under test, after the label look-ups, which can add entries
    // themselves.
    const size_t before = labels_detail::s_Labels.size();
    m_Device->SetGpuProgramName(failed, "Broken");
    EXPECT_EQ(labels_detail::s_Labels.size(), before);
    m_Device->DestroyGpuProgram(failed);

    m_Device->DestroyGpuProgram(program);
    Destroy(color, depth);
    gl.gl.glLabelObjectEXT = savedLabel;
    gl.gl.glGetObjectLabelEXT = savedGet;
    caps = saved;
}

// A setup's depth slice picks the layer of a layered target (a cube face by its face), and slice
// -1 attaches every layer at once, so one clear reaches them all.
TEST_P(GfxDeviceGLESTest, DepthSliceMinusOneRendersEveryLayerAndAnotherSliceOnlyItsOwn)
{
    if (GetParam() != 3 || m_Device->GetGL().gl.glFramebufferTexture == nullptr || m_Device->GetGL().gl.glFramebufferTextureLayer == nullptr)
        GTEST_SKIP() << "no layered attachments on this context";
    struct Case
    {
        const char* name;
        TextureDimension dim;
        int layers;
        bool byFace;
    };
    // The cube is the odd one: its six images are chosen by face, so it is made with depth 1,
    // while the array and the 3D texture are made with three layers and chosen by slice.
    const Case cases[] = {
        { "2D array", kTexDim2DArray, 3, false },
        { "3D", kTexDim3D, 3, false },
        { "cube", kTexDimCube, 6, true },
    };
    const float red[4] = { 1, 0, 0, 1 }, green[4] = { 0, 1, 0, 1 };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderSurfaceBase* color = m_Device->CreateColorSurface(m_Device->CreateTextureID(), 4, 4, 1, c.byFace ? 1 : c.layers, c.dim, 0, 0);
        ASSERT_NE(color, nullptr);
        // Sets the colour surface alone, without depth, so the attachment under test decides
        // whether the framebuffer is complete.
        auto bind = [&](int slice, int face) {
            RenderTargetBinding b;
            b.color[0] = color;
            b.colorCount = 1;
            b.depthSlice = slice;
            b.cubemapFace = face;
            m_Device->SetRenderTargets(b);
        };
        // Hides the difference between the kinds: a cube layer is slice 0 with a face, the others
        // are a slice with face -1.
        auto bindLayer = [&](int layer) { c.byFace ? bind(0, layer) : bind(layer, -1); };
        // All layers are cleared to red in one go, then layer 1 alone to green. Each layer is then
        // read by itself: layer 1 has to be green and the others still red, so a clear that
        // reached too few or too many layers shows.
        bind(-1, -1);
        m_Device->Clear(1, red, 1.0f, 0);
        bindLayer(1);
        m_Device->Clear(1, green, 1.0f, 0);
        for (int layer = 0; layer < c.layers; ++layer)
        {
            SCOPED_TRACE(layer);
            bindLayer(layer);
            const std::vector<uint8_t> pixels = Read(4, 4);
            EXPECT_EQ(pixels[0], layer == 1 ? 0 : 255);
            EXPECT_EQ(pixels[1], layer == 1 ? 255 : 0);
            EXPECT_EQ(pixels[3], 255);
        }
        EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        Bind(nullptr, nullptr);
        LogCapture log;
        m_Device->DestroySurface(color);
    }
}

namespace ownership_detail
{
int s_Flushes = 0;
// What the shell answers when the device asks whether its context can be used.
bool s_Valid = true;
void GL_APIENTRY Flush() { ++s_Flushes; }
bool IsValid() { return s_Valid; }
void Release() {}
} // namespace ownership_detail

// Giving up the context flushes its commands only while the shell reports it usable.
TEST_P(GfxDeviceGLESTest, GivingUpOwnershipFlushesOnlyAUsableContext)
{
    GLESShellHooks& hooks = GetGLESShellHooks();
    const GLESShellHooks savedHooks = hooks;
    GLInterfaceGLES& gl = m_Device->GetGL();
    const auto savedFlush = gl.gl.glFlush;
    // The fake flush counts and does nothing else, and the release hook does nothing, so the
    // context is still there for the second round and for the clean-up.
    gl.gl.glFlush = &ownership_detail::Flush;
    hooks.isValidState = &ownership_detail::IsValid;
    hooks.releaseContext = &ownership_detail::Release; // the context stays current for the test
    for (const bool valid : { true, false })
    {
        SCOPED_TRACE(valid);
        ownership_detail::s_Valid = valid;
        ownership_detail::s_Flushes = 0;
        m_Device->GiveUpDeviceOwnership();
        EXPECT_EQ(ownership_detail::s_Flushes, valid ? 1 : 0);
    }
    // The real flush and hooks come back before the fixture shuts the device down, so the shutdown
    // uses them.
    gl.gl.glFlush = savedFlush;
    hooks = savedHooks;
}

// Where the GPU wants targets that are not loaded cleared before a pass, only those are
// cleared: the other target of the pass keeps its pixels.
TEST_P(GfxDeviceGLESTest, OnlyTheTargetsNotLoadedAreClearedWhenAPassStarts)
{
    if (GetParam() != 3)
        GTEST_SKIP() << "two colour targets need ES 3";
    GraphicsCapabilities& caps = GetGraphicsCapabilities();
    const GraphicsCapabilities saved = caps;
    // Turns on the clearing of targets that are not loaded and turns off the other workaround, so
    // that the effect seen can come from one of them alone.
    caps.gl.needsTiledGPUClearWorkaround = true;
    caps.gl.needsAdrenoTargetWorkaround = false;
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* first = MakeTarget(4, 4, &depth);
    RenderSurfaceBase* second = m_Device->CreateColorSurface(m_Device->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
    RenderTargetBinding both;
    both.color[0] = first;
    both.color[1] = second;
    both.colorCount = 2;
    both.depth = depth;
    m_Device->SetRenderTargets(both);
    const float red[4] = { 1, 0, 0, 1 };
    // Fills both targets with red in a first pass, which is then closed by leaving the targets.
    // The second pass has contents to keep or to lose.
    m_Device->Clear(1, red, 1.0f, 0);
    Bind(nullptr, nullptr);

    m_Device->SetRenderTargets(both);
    // The actions are given to the surfaces after the binding and before the read that starts the
    // pass. First and depth are loaded; second is not.
    first->loadAction = 0;
    second->loadAction = 2; // its contents are not needed
    depth->loadAction = 0;
    const std::vector<uint8_t> kept = Read(4, 4); // the pass starts: the first target is read
    EXPECT_EQ(std::vector<uint8_t>(kept.begin(), kept.begin() + 4), (std::vector<uint8_t>{ 255, 0, 0, 255 }));
    // The second target is read as the first attachment of its own setup. It has to show the
    // opaque black of the clear, while the first kept its red.
    Bind(second, depth);
    const std::vector<uint8_t> cleared = Read(4, 4);
    EXPECT_EQ(std::vector<uint8_t>(cleared.begin(), cleared.begin() + 4), (std::vector<uint8_t>{ 0, 0, 0, 255 }));
    caps = saved;
    LogCapture log;
    Bind(nullptr, nullptr);
    m_Device->DestroySurface(second);
    Destroy(first, depth);
}

// A state with separate per-target blending sets each bound target's write mask, factors and
// equation on its own where the device offers the indexed calls; without the flag every target
// takes target 0's.
TEST_P(GfxDeviceGLESTest, SeparatePerTargetBlendingSetsEachTargetOnItsOwn)
{
    if (GetParam() != 3)
        GTEST_SKIP() << "two colour targets need ES 3";
    // The indexed getters are fetched by name from EGL, so the state is read from GL itself and
    // not from the interface's cache.
    const auto getBooleani = reinterpret_cast<PFNGLGETBOOLEANI_VPROC>(EAGLGetProcAddress("glGetBooleani_v"));
    const auto getIntegeri = reinterpret_cast<PFNGLGETINTEGERI_VPROC>(EAGLGetProcAddress("glGetIntegeri_v"));
    GLInterfaceGLES& gl = m_Device->GetGL();
    GraphicsCapabilities& caps = GetGraphicsCapabilities();
    // Indexed blending is core from ES 3.2, here written as 3 * 10 + 2 = 32, and otherwise comes
    // with one of two extensions. Major and minor are joined so that one comparison does.
    const bool indexed = caps.gl.glVersionMajor * 10 + caps.gl.glVersionMinor >= 32 || gl.HasExtension("GL_OES_draw_buffers_indexed") ||
                         gl.HasExtension("GL_EXT_draw_buffers_indexed");
    if (getBooleani == nullptr || getIntegeri == nullptr || !indexed)
        GTEST_SKIP() << "the context has no indexed blend state";
    const GraphicsCapabilities saved = caps;
    caps.gl.hasSeparateBlendPerTarget = true;
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* first = MakeTarget(4, 4, &depth);
    RenderSurfaceBase* second = m_Device->CreateColorSurface(m_Device->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
    RenderTargetBinding both;
    both.color[0] = first;
    both.color[1] = second;
    both.colorCount = 2;
    both.depth = depth;
    m_Device->SetRenderTargets(both);
    // The blend state is sent for the targets that are bound, so the waiting binding has to be
    // applied before the state is set.
    m_Device->GetFramebufferCache().ApplyPending();

    struct Case
    {
        const char* name;
        uint32_t flags;
        GLboolean secondRed, secondAlpha;
        GLint secondSource, secondEquation;
    };
    // With the flag the second target has its own values: red masked out, alpha written, source
    // alpha and reverse subtract. Without it the same description has to give the second target
    // the values of the first: all channels, one and add.
    const Case cases[] = {
        { "separate", 2, GL_FALSE, GL_TRUE, GL_SRC_ALPHA, GL_FUNC_REVERSE_SUBTRACT },
        { "one for all", 0, GL_TRUE, GL_TRUE, GL_ONE, GL_FUNC_ADD },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BlendStateDesc desc;
        desc.flags = c.flags;
        desc.renderTarget[0].srcBlend = 1; // one, add, every channel
        desc.renderTarget[0].dstBlend = 1;
        desc.renderTarget[1].writeMask = 1; // alpha only
        desc.renderTarget[1].srcBlend = 5;  // source alpha
        desc.renderTarget[1].dstBlend = 10;
        desc.renderTarget[1].blendOp = 2; // reverse subtract
        m_Device->SetBlendState(m_Device->CreateBlendState(desc));
        GLboolean mask[4] = {};
        getBooleani(GL_COLOR_WRITEMASK, 1, mask);
        EXPECT_EQ(mask[0], c.secondRed);
        EXPECT_EQ(mask[3], c.secondAlpha);
        GLint source = 0, equation = 0;
        getIntegeri(GL_BLEND_SRC_RGB, 1, &source);
        getIntegeri(GL_BLEND_EQUATION_RGB, 1, &equation);
        EXPECT_EQ(source, c.secondSource);
        EXPECT_EQ(equation, c.secondEquation);
        // The first target is checked in both rows, since sending the second target's values with
        // the unindexed call would overwrite it.
        getBooleani(GL_COLOR_WRITEMASK, 0, mask);
        EXPECT_EQ(mask[0], GL_TRUE) << "the first target writes every channel";
        getIntegeri(GL_BLEND_SRC_RGB, 0, &source);
        EXPECT_EQ(source, GL_ONE);
    }
    caps = saved;
    m_Device->SetBlendState(m_Device->CreateBlendState(BlendStateDesc()));
    LogCapture log;
    Bind(nullptr, nullptr);
    m_Device->DestroySurface(second);
    Destroy(first, depth);
}

// The blit program has no clip distances: drawing it turns off those the program before it left
// on, draws the texture, and leaves the device state to be applied again by the next draw.
TEST_P(GfxDeviceGLESTest, TheBlitProgramTurnsOffThePreviousProgramsClipDistances)
{
    if (!GetGraphicsCapabilities().gl.hasClipDistance)
        GTEST_SKIP() << "the driver has no clip distances";
    // Asked of GL directly, because the cache would only repeat what the interface believes.
    const auto isEnabled = reinterpret_cast<PFNGLISENABLEDPROC>(EAGLGetProcAddress("glIsEnabled"));
    ASSERT_NE(isEnabled, nullptr);
    const int W = 4, H = 4;
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(W, H, &depth);
    Bind(color, depth);
    const float black[4] = { 0, 0, 0, 1 };
    m_Device->Clear(7, black, 1.0f, 0);
    const uint8_t red[4] = { 255, 0, 0, 255 };
    const TextureID texture = m_Device->CreateTextureID();
    // A single red texel, so each pixel the blit covers becomes red whatever its coordinates are.
    m_Device->UploadTexture2D(texture, kTexDim2D, red, sizeof(red), 1, 1, 4, 1, 0, 0, kTexColorSpaceLinear);

    GLInterfaceGLES& gl = m_Device->GetGL();
    // Two distances are switched on, as a program that writes two of them would need. The blit's
    // shader writes none, and clipping against undefined values could cut the picture away.
    gl.SetClipDistances(0x3);
    ASSERT_TRUE(isEnabled(GL_CLIP_DISTANCE0));
    // Cleared so that the flag seen after the draw is the blit's doing.
    gl.m_DeviceStateDirty = false;
    BlitProgramGLES& blit = m_Device->GetBlitProgram();
    ASSERT_TRUE(blit.Create(*m_Device, true, false));
    const float whole[4] = { 0, 0, 1, 1 };
    blit.Draw(*m_Device, texture, whole);
    EXPECT_FALSE(isEnabled(GL_CLIP_DISTANCE0));
    EXPECT_FALSE(isEnabled(GL_CLIP_DISTANCE0 + 1));
    // The blit sets its own program and state past the device, so the device has to be told that
    // its state needs to be applied again.
    EXPECT_TRUE(gl.m_DeviceStateDirty);
    const std::vector<uint8_t> pixels = Read(W, H);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    m_Device->DeleteTexture(texture);
    Destroy(color, depth);
}

// ---- The ES 2 path with forced extension answers.

namespace forced
{
// A forced answer for one extension: 1 says it is there, 0 says it is missing, whatever the driver
// lists.
struct Answer
{
    const char* name;
    int value;
};
// Kept at namespace level because the override is a plain function pointer and cannot carry data
// of its own.
std::vector<Answer> s_Answers;
// Looks the name up by its full text and takes the first match. A result of -1 means there is no
// forced answer for this name.
int Override(const char* name)
{
    for (const Answer& a : s_Answers)
        if (std::strcmp(a.name, name) == 0)
            return a.value;
    return -1;
}
int s_Resolves = 0;
void GL_APIENTRY FakeResolve() { ++s_Resolves; }
// The framebuffer the device had bound for reading when it called the resolve.
GfxDeviceGLES* s_ResolvingDevice = nullptr;
GLNameInContext s_ResolveRead;
// Notes the framebuffer in the cache's reading place, index 1; index 0 is the one for drawing. The
// GL call has no parameters, so the device comes from s_ResolvingDevice, which has to be set
// first.
void GL_APIENTRY FakeResolveNotingTheRead()
{
    ++s_Resolves;
    s_ResolveRead = s_ResolvingDevice->GetGL().m_Cache.framebuffers[1];
}
// The answers are in force while it lives: devices made meanwhile see them.
struct Answers
{
    // Has to be made before the device, since extensions are looked up while a device starts. The
    // list is stored first, so the override already finds it when it is installed.
    explicit Answers(std::vector<Answer> answers)
    {
        s_Answers = std::move(answers);
        SetGLExtensionOverride(&Override);
    }
    // Only the hook is taken away; the list stays until the next object replaces it.
    ~Answers() { SetGLExtensionOverride(nullptr); }
};
// An ES 2 device whose one way to resolve a multisampled target is the resolve extension's call.
struct ResolveExtensionDevice
{
    // Members are made in the order they are declared and destroyed in reverse. The answers are
    // therefore in force before the device starts and until it is gone.
    Answers answers{ { { "GL_APPLE_framebuffer_multisample", 1 },
                       { "GL_EXT_multisampled_render_to_texture", 0 },
                       { "GL_IMG_multisampled_render_to_texture", 0 } } };
    DeviceScope scope{ 2 };
};
} // namespace forced

TEST(GfxDeviceGLESES2, DepthFormatFollowsThePackedAndDepth24Extensions)
{
    GFX_REQUIRE_EGL();
    struct Case
    {
        int packed;
        int depth24;
        GLenum internal;
        GLenum format;
        GLenum type;
    };
    // The packed format wins when it is there, then 24-bit depth without stencil, and 16 bits is
    // what remains. The rows force one combination each.
    const Case cases[] = {
        { 1, 0, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8 },
        { 0, 1, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT },
        { 0, 0, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.packed << c.depth24);
        // Packed depth and stencil can be offered under two names, so both are forced alike. If
        // just one were denied, the driver's answer for the other would decide.
        forced::Answers answers({ { "GL_OES_packed_depth_stencil", c.packed }, { "GL_EXT_packed_depth_stencil", c.packed }, { "GL_OES_depth24", c.depth24 } });
        DeviceScope scope(2);
        ASSERT_NE(scope.Device(), nullptr);
        // The same table index is read each time; what the interface puts into it depends on the
        // extensions found when the device started.
        const GLFormatDescGLES& d = scope.Device()->GetGL().Format(36);
        EXPECT_EQ(d.internalFormat, c.internal);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.type, c.type);
        EXPECT_EQ(GetGraphicsCapabilities().gl.hasPackedDepthStencil, c.packed != 0);
    }
}

// An extension-suffixed entry is left null when its extension is missing, whatever the driver's
// name lookup hands out for it, and is loaded when the extension is there.
TEST(GLInterfaceExtensions, AnEntryOfAMissingExtensionStaysNull)
{
    GFX_REQUIRE_EGL();
    using Read = const void* (*)(const GLFunctionsGLES&);
// Expands to two initialisers, the entry's name as text and a function that reads that entry from
// a table. The lambda captures nothing, so it converts to the plain function pointer of the Case.
#define GL_ENTRY_READER(name) #name, [](const GLFunctionsGLES& f) { return reinterpret_cast<const void*>(f.name); }
    struct Case
    {
        const char* entry;
        Read read;
        int api;
        std::vector<const char*> extensions; // all answered alike
    };
    // An entry is listed with the extensions that can bring it, because one of them is enough to
    // have it loaded. For the null check all of them have to be denied together.
    const Case cases[] = {
        { GL_ENTRY_READER(glPushGroupMarkerEXT), 2, { "GL_EXT_debug_marker" } },
        { GL_ENTRY_READER(glPushGroupMarkerEXT), 3, { "GL_EXT_debug_marker" } },
        { GL_ENTRY_READER(glPopGroupMarkerEXT), 3, { "GL_EXT_debug_marker" } },
        { GL_ENTRY_READER(glLabelObjectEXT), 3, { "GL_EXT_debug_label" } },
        { GL_ENTRY_READER(glGetObjectLabelEXT), 2, { "GL_EXT_debug_label" } },
        { GL_ENTRY_READER(glRenderbufferStorageMultisampleEXT), 2, { "GL_EXT_multisampled_render_to_texture" } },
        { GL_ENTRY_READER(glRenderbufferStorageMultisampleEXT), 3, { "GL_EXT_multisampled_render_to_texture" } },
        { GL_ENTRY_READER(glFramebufferTexture2DMultisampleEXT), 3,
          { "GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture" } },
        { GL_ENTRY_READER(glResolveMultisampleFramebufferAPPLE), 2, { "GL_APPLE_framebuffer_multisample" } },
        { GL_ENTRY_READER(glResolveMultisampleFramebufferAPPLE), 3, { "GL_APPLE_framebuffer_multisample" } },
        { GL_ENTRY_READER(glTexImage3DOES), 2, { "GL_OES_texture_3D" } },
        { GL_ENTRY_READER(glMapBufferOES), 2, { "GL_OES_map_buffer" } },
        { GL_ENTRY_READER(glTexPageCommitmentEXT), 3, { "GL_ARB_sparse_texture", "GL_EXT_sparse_texture" } },
        { GL_ENTRY_READER(glBlendBarrierKHR), 3, { "GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced" } },
        { GL_ENTRY_READER(glFramebufferTextureMultiviewOVR), 3, { "GL_OVR_multiview" } },
    };
#undef GL_ENTRY_READER
    for (const Case& c : cases)
    {
        // First denied, then granted. A driver's name look-up may give a non-null address for a
        // function it does not support, so the extension answer has to decide and not the address.
        for (int listed : { 0, 1 })
        {
            SCOPED_TRACE(testing::Message() << c.entry << " at API " << c.api << (listed ? " with" : " without") << " its extension");
            std::vector<forced::Answer> answers;
            for (const char* name : c.extensions)
                answers.push_back({ name, listed });
            forced::Answers forcedAnswers(answers);
            // The table is loaded when a device starts, so each combination needs a device of its
            // own, made after the answers are in force.
            DeviceScope scope(c.api);
            ASSERT_NE(scope.Device(), nullptr);
            EXPECT_EQ(c.read(scope.Device()->GetGL().gl) != nullptr, listed == 1);
        }
    }
}

// The GL interface's debug record points back at the interface it was made with, for a device's
// interface as for one on its own, and lives under the device's memory label.
TEST(GLInterfaceDebugRecord, TheRecordPointsBackAtItsInterface)
{
    // Made without a context or a device: the record has to exist from the interface's
    // construction on.
    GLInterfaceGLES alone;
    ASSERT_NE(alone.GetDebugRecord(), nullptr);
    EXPECT_EQ(alone.GetDebugRecord()->owner, &alone);
    GLInterfaceGLES other;
    // Each interface needs its own record. A shared one could point back at just one of them.
    EXPECT_NE(other.GetDebugRecord(), alone.GetDebugRecord());
    EXPECT_EQ(other.GetDebugRecord()->owner, &other);
    if (BaseAllocator* heap = GetMemoryManager().IsActive() ? GetMemoryManager().GetAllocator(kMemGfxDevice) : nullptr)
    {
        EXPECT_TRUE(heap->Contains(alone.GetDebugRecord()));
    }

    // The skip stands in the middle on purpose: the checks above need no GPU and run on each
    // machine, the ones below need a device.
    GFX_REQUIRE_EGL();
    DeviceScope scope(3);
    ASSERT_NE(scope.Device(), nullptr);
    const GLInterfaceGLES& gl = scope.Device()->GetGL();
    ASSERT_NE(gl.GetDebugRecord(), nullptr);
    EXPECT_EQ(gl.GetDebugRecord()->owner, &gl);
    // The interface that a debug callback would reach through the record has to be the one that is
    // current.
    EXPECT_EQ(GetCurrentGLInterface(), gl.GetDebugRecord()->owner);
}

TEST(GfxDeviceGLESES2, MultisampleResolveUsesTheResolveExtensionCall)
{
    GFX_REQUIRE_EGL();
    forced::ResolveExtensionDevice es2;
    GfxDeviceGLES* device = es2.scope.Device();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(GetGraphicsCapabilities().gl.hasMSAA);
    // If rendering into multisampled textures were found after all, the driver would resolve by
    // itself and the extension call would never come.
    ASSERT_FALSE(GetGraphicsCapabilities().gl.hasMSAARenderToTexture);
    ASSERT_GT(GetGraphicsCapabilities().gl.maxSamples, 1);
    // The extension was forced on, so the driver may not have the function at all. The fake takes
    // its place and counts the calls.
    device->GetGL().gl.glResolveMultisampleFramebufferAPPLE = &forced::FakeResolve;
    RenderSurfaceBase* msaa = device->CreateColorSurface(0, 4, 4, 4, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* resolved = device->CreateColorSurface(device->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
    RenderTargetBinding b;
    b.color[0] = msaa;
    b.colorCount = 1;
    device->SetRenderTargets(b);
    forced::s_Resolves = 0;
    device->ResolveColorTarget(msaa, resolved);
    // Exactly one call: none would mean another way of resolving was taken, and two that the
    // resolve ran twice.
    EXPECT_EQ(forced::s_Resolves, 1);
    LogCapture log;
    device->DestroySurface(msaa);
    device->DestroySurface(resolved);
}

// The resolve call reads whatever framebuffer is bound for reading: the device binds the one that
// holds the source, whether or not the source is still the active target.
TEST(GfxDeviceGLESES2, TheResolveExtensionCallReadsTheSourcesFramebuffer)
{
    GFX_REQUIRE_EGL();
    forced::ResolveExtensionDevice es2;
    GfxDeviceGLES* device = es2.scope.Device();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(GetGraphicsCapabilities().gl.hasMSAA);
    device->GetGL().gl.glResolveMultisampleFramebufferAPPLE = &forced::FakeResolveNotingTheRead;
    forced::s_ResolvingDevice = device;
    const float black[4] = { 0, 0, 0, 1 };
    // Makes a surface the target and returns the framebuffer that the cache then has for drawing.
    // The clear in it is needed because setting targets alone may leave the binding pending.
    auto bind = [&](RenderSurfaceBase* color) {
        RenderTargetBinding b;
        b.color[0] = color;
        b.colorCount = 1;
        device->SetRenderTargets(b);
        device->Clear(1, black, 1.0f, 0); // binds the setup's framebuffer
        return device->GetGL().m_Cache.framebuffers[0];
    };
    for (bool sourceActive : { true, false })
    {
        SCOPED_TRACE(sourceActive ? "the active target" : "a target another one replaced");
        RenderSurfaceBase* source = device->CreateColorSurface(0, 4, 4, 4, 1, kTexDim2D, 0, 0);
        RenderSurfaceBase* other = device->CreateColorSurface(0, 4, 4, 4, 1, kTexDim2D, 0, 0);
        RenderSurfaceBase* resolved = device->CreateColorSurface(device->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, 0, 0);
        const GLNameInContext sourceFramebuffer = bind(source);
        const GLNameInContext otherFramebuffer = bind(other);
        // Source and replacement have to be in different framebuffers, or reading the wrong one
        // could not be told from reading the right one.
        ASSERT_FALSE(sourceFramebuffer == otherFramebuffer);
        if (sourceActive)
            bind(source);
        forced::s_Resolves = 0;
        // Reset to an empty name, so a value left by the round before cannot pass the check.
        forced::s_ResolveRead = GLNameInContext();
        device->ResolveColorTarget(source, resolved);
        EXPECT_EQ(forced::s_Resolves, 1);
        EXPECT_TRUE(forced::s_ResolveRead == sourceFramebuffer) << "read framebuffer " << forced::s_ResolveRead.name << ", the source's "
                                                                 << sourceFramebuffer.name;
        LogCapture log;
        for (RenderSurfaceBase* s : { source, other, resolved })
            device->DestroySurface(s);
    }
    // The device is destroyed at the end of this test, and the pointer must not outlive it.
    forced::s_ResolvingDevice = nullptr;
}

// ---- Uniform blocks, buffer copies, indirect draws, adopted textures, contexts

namespace resources_detail
{
// A full-screen triangle from gl_VertexID, coloured by a vec4 from a uniform block or a plain
// uniform.
std::string FullScreenShader(bool block)
{
    // Both forms hold one vec4. The block form uses the std140 layout, whose offsets are fixed by
    // the standard and are the same in each program.
    const std::string colour = block ? "layout(std140) uniform Tints { highp vec4 _BlockTint; };\n" : "uniform highp vec4 _Tint;\n";
    // Needs no vertex buffer: vertex 0 lies at (-1, -1), vertex 1 at (-1, 3) and vertex 2 at (3,
    // -1), a triangle that covers the whole clip square. Its z of 0 becomes the depth 0.5 in the
    // window.
    return "#version 300 es\n" + colour +
           "#ifdef VERTEX\nvoid main() { vec2 p = vec2(gl_VertexID == 2 ? 3.0 : -1.0, gl_VertexID == 1 ? 3.0 : -1.0); gl_Position = vec4(p, 0.0, "
           "1.0); }\n#endif\n#ifdef FRAGMENT\nout highp vec4 fragColor;\nvoid main() { fragColor = " +
           (block ? "_BlockTint" : "_Tint") + "; }\n#endif\n";
}

// Supplies one vec4 under a name that the test can change, so the same source serves the plain
// uniform and the block member.
struct Colour : ParamValueSource
{
    const char* name = "_Tint";
    float value[4] = { 0, 0, 0, 1 };
    int GetValue(int nameID, const ValueParameter&, const uint8_t** data) override
    {
        if (nameID != FastPropertyName::IndexOf(name).index)
            return 0;
        *data = reinterpret_cast<const uint8_t*>(value);
        return 1;
    }
    // These shaders have no samplers, so no texture is given.
    bool GetTextureSlot(const TextureParameter&, GfxTextureBinding&) override { return false; }
};

} // namespace resources_detail

class GfxDeviceGLESResourcesTest : public GfxDeviceGLESTest
{
protected:
    // Makes a program from ES 3 text, writes the given values for it and sets it for drawing. The
    // caller gets the program and has to destroy it, also when it is not supported.
    GpuProgram* UseProgram(const std::string& text, ParamValueSource& colour)
    {
        GpuProgramSource source;
        source.text = text;
        source.name = "Test/FullScreen";
        CreateGpuProgramOutput output;
        GpuProgram* program = m_Device->CreateGpuProgram(4, source, output);
        // A program that failed has no parameters to write and must not be set. It is returned as
        // it is, so that the test can report it.
        if (program == nullptr || !program->IsSupported())
            return program;
        GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
        // Kept in the fixture rather than on the stack, so that a test can hand the same bytes to
        // the device once more.
        m_Buffer.clear();
        WriteParamValues(glsl->GetParams(), colour, m_Buffer);
        GpuProgram* programs[kShaderTypeCount] = { nullptr, program, program, nullptr, nullptr, nullptr };
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* buffers[kShaderTypeCount] = { nullptr, m_Buffer.data(), nullptr, nullptr, nullptr, nullptr };
        // Set after the program is made and before it is put to use. A test that needs another
        // depth or blend state has to set it after this call.
        SetPlainDrawState(*m_Device, false);
        m_Device->SetShadersThreadable(programs, params, buffers);
        return program;
    }
    // Reads w x h RGBA32 pixels of mip 0 of one image (cube face, array layer or 3D slice) of a
    // texture through a framebuffer of its own; empty when the image cannot be attached.
    std::vector<uint8_t> ReadTextureImage(const TextureRecordGLES& record, int image, int w, int h)
    {
        // Works with raw GL and a framebuffer of its own, so the device's framebuffer cache has no
        // part in the result.
        GLInterfaceGLES& gl = m_Device->GetGL();
        GLuint framebuffer = 0;
        gl.gl.glGenFramebuffers(1, &framebuffer);
        gl.gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // Layers and slices are attached by number. Cube faces are targets of their own with
        // consecutive values, so face 5 is GL_TEXTURE_CUBE_MAP_POSITIVE_X + 5.
        if (record.target == GL_TEXTURE_2D_ARRAY || record.target == GL_TEXTURE_3D || record.target == GL_TEXTURE_CUBE_MAP_ARRAY)
            gl.gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, record.texture, 0, image);
        else
            gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                         record.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + image : GL_TEXTURE_2D, record.texture, 0);
        std::vector<uint8_t> pixels;
        // A format the level cannot render into leaves the framebuffer incomplete. Reading would
        // then raise an error, so the result stays empty and the caller can tell.
        if (gl.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        {
            pixels.resize(static_cast<size_t>(w) * h * 4);
            gl.gl.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        gl.gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.gl.glDeleteFramebuffers(1, &framebuffer);
        // The bindings made here went past the interface, so its cache is made to forget them.
        m_Device->InvalidateState();
        return pixels;
    }
    // The upload kinds a test can read back at this level.
    bool CanReadKind(TextureDimension kind)
    {
        const GraphicsCapabilities& caps = GetGraphicsCapabilities();
        // Reading one layer takes glFramebufferTextureLayer, which ES 2 does not have. 2D images
        // and cube faces attach without it, hence the default of true.
        const bool layers = m_Device->GetGL().m_Level >= kGLLevelES30 && m_Device->GetGL().gl.glFramebufferTextureLayer != nullptr;
        switch (kind)
        {
        case kTexDim2DArray: return layers && caps.gl.has2DArrayTextures;
        case kTexDim3D: return layers && caps.gl.has3DTextures;
        default: return true;
        }
    }
    // The values last written by UseProgram, in the layout of that program. The next call
    // overwrites them.
    std::vector<uint8_t> m_Buffer;
};

namespace resources_detail
{
// A plain float array uniform whose values are all 1 (the first count of them given).
struct Weights : ParamValueSource
{
    // Number of elements handed out; it must not go beyond the 80 in the array.
    int count = 0;
    float value[80];
    Weights() { std::fill(std::begin(value), std::end(value), 1.0f); }
    int GetValue(int nameID, const ValueParameter&, const uint8_t** data) override
    {
        if (nameID != FastPropertyName::IndexOf("_Weights").index)
            return 0;
        *data = reinterpret_cast<const uint8_t*>(value);
        return count;
    }
    bool GetTextureSlot(const TextureParameter&, GfxTextureBinding&) override { return false; }
};
} // namespace resources_detail

// Values equal to the last ones sent are not sent again, but only for runs of up to 64 values:
// a longer array is sent as given, so a value changed behind the program's back is put back.
TEST_P(GfxDeviceGLESResourcesTest, OnlyShortRunsOfUnchangedValuesAreNotSentAgain)
{
    if (GetParam() != 3)
        GTEST_SKIP() << "the shader is OpenGL ES 3";
    struct Case
    {
        int count;
        GLint expected; // the first element after the same values were applied again
    };
    // An array of 64 equal values is left out the second time, so the 7 written behind the
    // device's back stays. With 65 values the array is sent whatever it holds, and the first
    // element is 1 again.
    const Case cases[] = { { 64, 7 }, { 65, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        // The fragment stage adds up the whole array. Elements that a shader does not use can be
        // dropped by the driver, and the array would then be shorter than the case says.
        const std::string text = "#version 300 es\nuniform highp float _Weights[" + std::to_string(c.count) +
                                 "];\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nout highp vec4 "
                                 "fragColor;\nvoid main() { highp float s = 0.0; for (int i = 0; i < " +
                                 std::to_string(c.count) + "; ++i) s += _Weights[i]; fragColor = vec4(s); }\n#endif\n";
        resources_detail::Weights weights;
        weights.count = c.count;
        GpuProgram* program = UseProgram(text, weights);
        ASSERT_NE(program, nullptr);
        ASSERT_TRUE(program->IsSupported());
        GLInterfaceGLES& gl = m_Device->GetGL();
        const GLuint glProgram = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram();
        const GLint location = gl.gl.glGetUniformLocation(glProgram, "_Weights");
        ASSERT_GE(location, 0);
        GLint first = 0;
        // The uniform is a float and is read as an integer; GL converts, so 1.0 is read as 1.
        gl.gl.glGetUniformiv(glProgram, location, &first);
        EXPECT_EQ(first, 1);
        // The program is current: change the first element without the device knowing.
        const GLfloat poked = 7.0f;
        // Goes straight to GL, so the device still believes that the value it sent is in place.
        // This makes visible whether the second application sends anything.
        gl.gl.glUniform1fv(location, 1, &poked);
        // The same values once more, to the same program.
        GpuProgram* programs[kShaderTypeCount] = { nullptr, program, program, nullptr, nullptr, nullptr };
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* buffers[kShaderTypeCount] = { nullptr, m_Buffer.data(), nullptr, nullptr, nullptr, nullptr };
        // The same buffer is used again, byte for byte, so a comparison with the values last sent
        // finds no difference.
        m_Device->SetShadersThreadable(programs, params, buffers);
        gl.gl.glGetUniformiv(glProgram, location, &first);
        EXPECT_EQ(first, c.expected);
        m_Device->DestroyGpuProgram(program);
    }
    EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GfxDeviceGLESResourcesTest, UniformBlockValuesReachTheShaderThroughTheBufferSet)
{
    if (GetParam() != 3)
        GTEST_SKIP() << "uniform blocks need OpenGL ES 3";
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(4, 4, &depth);
    Bind(color, depth);
    resources_detail::Colour colour;
    colour.name = "_BlockTint";
    // The second colour has the opposite channels, so a block that kept the first round's contents
    // would fail in each of them.
    const float values[2][4] = { { 1.0f, 0.0f, 1.0f, 1.0f }, { 0.0f, 1.0f, 0.0f, 1.0f } };
    for (const auto& v : values)
    {
        SCOPED_TRACE(v[0]);
        std::memcpy(colour.value, v, sizeof(colour.value));
        GpuProgram* program = UseProgram(resources_detail::FullScreenShader(true), colour);
        ASSERT_NE(program, nullptr);
        ASSERT_TRUE(program->IsSupported());
        const ProgramParamLayout& params = static_cast<GlslGpuProgramGLES*>(program)->GetParams();
        ASSERT_EQ(params.m_ConstantBuffers.size(), 1u);
        // The buffer set finds a block by name and size together. An index of 0 or more means that
        // making the program has already declared it there.
        EXPECT_GE(m_Device->GetUniformBuffers().Find(params.m_ConstantBuffers[0].nameID, params.m_ConstantBuffers[0].size), 0)
            << "the program declares its block to the device";
        // The three corners come from gl_VertexID, so no vertex buffer is involved.
        m_Device->DrawWithoutVertices(kPrimitiveTriangles, 3, 1);
        const std::vector<uint8_t> pixels = Read(4, 4);
        EXPECT_EQ(pixels[0], static_cast<uint8_t>(v[0] * 255));
        EXPECT_EQ(pixels[1], static_cast<uint8_t>(v[1] * 255));
        EXPECT_EQ(pixels[2], static_cast<uint8_t>(v[2] * 255));
        m_Device->DestroyGpuProgram(program);
    }
    EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Destroy(color, depth);
}

TEST_P(GfxDeviceGLESResourcesTest, ADepthCopyIntoALargerTextureCopiesTheSourceAndLeavesTheRest)
{
    if (GetParam() != 3 || !GetGraphicsCapabilities().gl.hasFramebufferBlit)
        GTEST_SKIP() << "the full-screen shader and the depth blit need OpenGL ES 3";
    // A 4 x 4 depth buffer at 0.25 copied into an 8 x 8 depth texture at 1.0: the copy covers
    // the source alone (past it GL would read undefined pixels), the rest keeps its depth.
    RenderSurfaceBase* sourceDepth = nullptr;
    RenderSurfaceBase* source = MakeTarget(4, 4, &sourceDepth);
    RenderSurfaceBase* probe = m_Device->CreateColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* copy = m_Device->CreateDepthSurface(m_Device->CreateTextureID(), 8, 8, 1, kTexDim2D, kDepthFormat24, 0);
    const float black[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    // The large depth texture is filled with 1.0 first, the value that has to survive outside the
    // copied corner.
    Bind(probe, copy);
    m_Device->Clear(3, black, 1.0f, 0);
    Bind(source, sourceDepth);
    m_Device->Clear(3, black, 0.25f, 0);
    m_Device->CopyDepthToTexture(nullptr, copy);

    // Red where the copy's depth is at least the triangle's 0.5.
    Bind(probe, copy);
    // Clears the colour alone. The copied depth has to stay, as the draw that follows is tested
    // against it.
    m_Device->Clear(1, black, 1.0f, 0);
    resources_detail::Colour red;
    red.value[0] = 1.0f;
    GpuProgram* program = UseProgram(resources_detail::FullScreenShader(false), red);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    // Set after UseProgram, which puts a plain draw state of its own in place. Depth writes are
    // off, so the draw does not change what it tests.
    DepthStateDesc test;
    test.depthWrite = 0;
    test.depthFunc = 4; // less-equal
    m_Device->SetDepthState(m_Device->CreateDepthState(test));
    m_Device->DrawWithoutVertices(kPrimitiveTriangles, 3, 1);
    const std::vector<uint8_t> pixels = Read(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // The triangle's depth of 0.5 is tested as less or equal. In the 4 x 4 corner the
            // stored depth is 0.25, the test fails and the pixel stays black; elsewhere it is 1.0
            // and the pixel turns red.
            EXPECT_EQ(pixels[(static_cast<size_t>(y) * 8 + x) * 4], x < 4 && y < 4 ? 0 : 255);
        }
    EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    m_Device->DestroyGpuProgram(program);
    Destroy(source, sourceDepth);
    Destroy(probe, copy);
}

namespace depthcopy_detail
{
// The rectangles of the blits GL is handed, passed on to the driver's own entry.
struct BlitRecord
{
    GLint source[4];
    GLint destination[4];
    GLbitfield mask;
};
// The blits seen since the recorder was installed, in order.
std::vector<BlitRecord> g_Blits;
// The driver's own entry, kept here because the fake is a plain function and has no object to ask.
PFNGLBLITFRAMEBUFFERPROC g_RealBlit = nullptr;

void GL_APIENTRY RecordBlit(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1, GLbitfield mask, GLenum filter)
{
    // Noted first, then carried out with the same arguments, so the copy still happens and a GL
    // error it causes still shows.
    g_Blits.push_back(BlitRecord{ { sx0, sy0, sx1, sy1 }, { dx0, dy0, dx1, dy1 }, mask });
    g_RealBlit(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
}

// Puts the recorder in the device's entry table for its lifetime.
class BlitRecorderScope
{
public:
    // Takes the entry out of the table before it puts its own there. Two recorders must not be
    // nested: the inner one would save RecordBlit as the real function, and the call would then go
    // round in itself without end.
    explicit BlitRecorderScope(GLFunctionsGLES& gl) : m_GL(gl), m_Saved(gl.glBlitFramebuffer)
    {
        g_RealBlit = m_Saved;
        g_Blits.clear();
        gl.glBlitFramebuffer = &RecordBlit;
    }
    ~BlitRecorderScope()
    {
        m_GL.glBlitFramebuffer = m_Saved;
        g_Blits.clear();
    }
    // A copy would put the entry back a second time, possibly after another function was
    // installed, so copying is ruled out.
    BlitRecorderScope(const BlitRecorderScope&) = delete;
    BlitRecorderScope& operator=(const BlitRecorderScope&) = delete;

private:
    GLFunctionsGLES& m_GL;
    PFNGLBLITFRAMEBUFFERPROC m_Saved;
};
} // namespace depthcopy_detail

// The depth copy hands GL one depth blit over the smaller of the two sizes in each direction,
// from the corner: a larger destination is never read past the source (whose pixels there GL
// leaves undefined, which a driver that does not clip would write), a smaller one gets the
// source's corner.
TEST_P(GfxDeviceGLESResourcesTest, TheDepthCopyBlitsTheSmallerOfTheTwoSizes)
{
    if (GetParam() != 3 || !GetGraphicsCapabilities().gl.hasFramebufferBlit)
        GTEST_SKIP() << "the depth blit needs OpenGL ES 3";
    ASSERT_NE(m_Device->GetGL().gl.glBlitFramebuffer, nullptr);
    struct Case
    {
        int sourceWidth, sourceHeight, copyWidth, copyHeight;
        GLint width, height;
    };
    // Source size, copy size, expected size. Each direction is decided by itself: 8 x 2 into 4 x 6
    // gives 4 x 2, the width from the copy and the height from the source.
    const Case cases[] = {
        { 4, 4, 8, 8, 4, 4 },
        { 8, 8, 4, 4, 4, 4 },
        { 8, 2, 4, 6, 4, 2 },
        { 6, 6, 6, 6, 6, 6 },
    };
    const float black[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sourceWidth << "x" << c.sourceHeight << " into " << c.copyWidth << "x" << c.copyHeight);
        RenderSurfaceBase* sourceDepth = nullptr;
        RenderSurfaceBase* source = MakeTarget(c.sourceWidth, c.sourceHeight, &sourceDepth);
        RenderSurfaceBase* copy = m_Device->CreateDepthSurface(m_Device->CreateTextureID(), c.copyWidth, c.copyHeight, 1, kTexDim2D, kDepthFormat24, 0);
        Bind(source, sourceDepth);
        m_Device->Clear(3, black, 0.25f, 0);
        {
            // Lives just for the copy, so blits made by the set-up or the clean-up are not
            // counted.
            depthcopy_detail::BlitRecorderScope recorder(m_Device->GetGL().gl);
            m_Device->CopyDepthToTexture(nullptr, copy);
            ASSERT_EQ(depthcopy_detail::g_Blits.size(), 1u);
            const depthcopy_detail::BlitRecord& blit = depthcopy_detail::g_Blits[0];
            EXPECT_EQ(blit.mask, static_cast<GLbitfield>(GL_DEPTH_BUFFER_BIT));
            // The same rectangle for both sides, starting in the corner. Equal rectangles also
            // mean that nothing is scaled, which GL allows for depth only with restrictions on the
            // filter.
            const GLint expected[4] = { 0, 0, c.width, c.height };
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(blit.source[i], expected[i]) << "source " << i;
                EXPECT_EQ(blit.destination[i], expected[i]) << "destination " << i;
            }
        }
        EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        LogCapture log;
        m_Device->DestroySurface(copy);
        Destroy(source, sourceDepth);
    }
}

TEST_P(GfxDeviceGLESResourcesTest, ValuesSetByCopyFromASheetReachTheProgramAndOnlyThose)
{
    if (GetParam() != 3)
        GTEST_SKIP() << "the full-screen shader needs OpenGL ES 3";
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(4, 4, &depth);
    Bind(color, depth);
    // The pass first sets red. A green result therefore comes from the sheet, and a red one shows
    // that the sheet left the value alone.
    struct Case
    {
        const char* what;
        bool block;
        const char* sheetName; // the name the sheet sets; the pass set red before
        uint8_t r, g;
    };
    const Case cases[] = {
        { "plain uniform", false, "_Tint", 0, 255 },
        { "uniform block member", true, "_BlockTint", 0, 255 },
        { "a sheet without the program's value leaves the pass's value", false, "_Other", 255, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        resources_detail::Colour colour;
        colour.name = c.block ? "_BlockTint" : "_Tint";
        colour.value[0] = 1.0f;
        GpuProgram* program = UseProgram(resources_detail::FullScreenShader(c.block), colour);
        ASSERT_TRUE(program != nullptr && program->IsSupported());
        ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempJobAlloc);
        const float green[4] = { 0.0f, 1.0f, 0.0f, 1.0f };
        sheet->SetVector(FastPropertyName::IndexOf(c.sheetName), green);
        // A name the program does not have, present in each sheet. It has to be passed over
        // without disturbing the value before it.
        sheet->SetFloat(FastPropertyName::IndexOf("_Unused"), 3.0f);
        // The values are copied when the call is made. They go on top of what the pass set, name
        // by name.
        m_Device->SetShaderValuesByCopy(*sheet);
        m_Device->DrawWithoutVertices(kPrimitiveTriangles, 3, 1);
        const std::vector<uint8_t> pixels = Read(4, 4);
        EXPECT_EQ(pixels[0], c.r);
        EXPECT_EQ(pixels[1], c.g);
        EXPECT_EQ(pixels[2], 0);
        // Released with the same label it was made with, since the memory goes back to that
        // allocator.
        sheet->Release(kMemTempJobAlloc);
        m_Device->DestroyGpuProgram(program);
    }
    {
        // An empty sheet, or no current program, changes nothing and does not fail.
        ShaderPropertySheet* empty = ShaderPropertySheet::Create(kMemTempJobAlloc);
        // The program of the last row is destroyed by now, so this covers the empty sheet and the
        // missing program in one call.
        m_Device->SetShaderValuesByCopy(*empty);
        empty->Release(kMemTempJobAlloc);
    }
    EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Destroy(color, depth);
}

TEST_P(GfxDeviceGLESResourcesTest, ABufferCopyMovesTheBytesOfTheRange)
{
    if (GetParam() != 3)
        GTEST_SKIP() << "buffer copies need OpenGL ES 3";
    DataBufferPoolGLES& pool = GetDataBufferPool();
    DataBufferGLES* source = pool.Acquire(16, 7, false);
    DataBufferGLES* destination = pool.Acquire(16, 7, false);
    const uint8_t bytes[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    const uint8_t zeros[16] = {};
    source->Update(0, 16, bytes);
    // The destination is filled with zeros first, so each byte outside the copied range has a
    // known value.
    destination->Update(0, 16, zeros);
    // Takes 6 bytes from offset 4 of the source to offset 8: the bytes 5 to 10 land in places 8 to
    // 13, and the places around them stay 0.
    destination->CopyFrom(*source, 4, 8, 6);
    const uint8_t* mapped = static_cast<const uint8_t*>(destination->Map(0, 16, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    const uint8_t expected[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 8, 9, 10, 0, 0 };
    EXPECT_EQ(std::memcmp(mapped, expected, 16), 0);
    // The mapping has to end before the buffer goes back to the pool, where another user could get
    // it.
    destination->Unmap();
    source->Release();
    destination->Release();
}

// Indirect draws take their arguments from compute buffers, which need the ES 3.1 level.
TEST(GfxDeviceGLESIndirect, AnIndirectDrawTakesItsCountsFromAComputeBufferAndWaitsForItsWrites)
{
    GFX_REQUIRE_EGL();
    gfxtest::GLESLevelScope scope(kGLLevelES31);
    GfxDeviceGLES* device = scope.Device();
    // The level alone is not enough, as the test uses a compute program as well as the indirect
    // entry. Without either there is nothing to check.
    if (device == nullptr || !GetGraphicsCapabilities().gl.hasComputeShaders || device->GetGL().gl.glDrawArraysIndirect == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3.1 device with indirect draws on this machine";
    scope.BindColorTarget(4, 4);
    SetPlainDrawState(*device, false);

    // A dispatch that writes the arguments of a three-vertex draw.
    const std::string writer = "#version 310 es\nlayout(local_size_x = 1) in;\nlayout(std430, binding = 0) buffer Args { uint a[]; };\n"
                               "void main() { a[0] = 3u; a[1] = 1u; a[2] = 0u; a[3] = 0u; }\n";
    ComputeProgramHandle compute = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(writer.data()), writer.size());
    ASSERT_NE(compute, nullptr);

    struct Case
    {
        const char* what;
        uint32_t upload[4]; // count, instances, first, base instance
        bool dispatchWrites;
        bool missingBuffer;
        uint32_t offset;
        uint8_t blue;
        bool commandBarrier;
    };
    // Blue 255 means the triangle was drawn. The fourth row moves the start by 4 bytes: 4 + 16 is
    // 20, past the 16 bytes of the buffer, so the device must refuse the draw. In the last row the
    // uploaded words are all zero, so blue can only come from the dispatch.
    const Case cases[] = {
        { "uploaded count 0", { 0, 1, 0, 0 }, false, false, 0, 0, false },
        { "uploaded count 3", { 3, 1, 0, 0 }, false, false, 0, 255, false },
        { "an ID without a buffer draws nothing", { 3, 1, 0, 0 }, false, true, 0, 0, false },
        { "arguments past the buffer's end draw nothing", { 3, 1, 0, 0 }, false, false, 4, 0, false },
        { "written by a dispatch: the draw waits with the command barrier", { 0, 0, 0, 0 }, true, false, 0, 255, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const float black[4] = { 0, 0, 0, 1 };
        device->Clear(7, black, 1.0f, 0);
        const ComputeBufferID args = device->CreateComputeBufferID();
        // Four elements of 4 bytes make the 16 bytes of one set of arguments.
        device->CreateComputeBuffer(args, 4, 4, 0x100);
        device->SetComputeBufferData(args, c.upload, sizeof(c.upload));
        if (c.dispatchWrites)
        {
            const TextureID noTexture = 0;
            const int binding = 0;
            const int64_t noCounter = -1;
            // Gives the dispatch no textures and one buffer, the arguments at binding 0, where the
            // shader's block expects them.
            device->ApplyComputeResources(0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 1, &noTexture, &args, &binding,
                                          &noCounter);
            device->DispatchComputeProgram(compute, 1, 1, 1);
        }
        resources_detail::Colour colour;
        colour.value[2] = 1.0f;
        GpuProgramSource source;
        source.text = resources_detail::FullScreenShader(false);
        CreateGpuProgramOutput output;
        GpuProgram* program = device->CreateGpuProgram(4, source, output);
        ASSERT_TRUE(program != nullptr && program->IsSupported());
        std::vector<uint8_t> values;
        WriteParamValues(static_cast<GlslGpuProgramGLES*>(program)->GetParams(), colour, values);
        GpuProgram* programs[kShaderTypeCount] = { nullptr, program, program, nullptr, nullptr, nullptr };
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* buffers[kShaderTypeCount] = { nullptr, values.data(), nullptr, nullptr, nullptr, nullptr };
        device->SetShadersThreadable(programs, params, buffers);

        MemoryBarrierGLES& barriers = device->GetCompute().Barriers();
        // Counted just before the draw, so a barrier issued for the dispatch itself is not taken
        // for the draw's.
        const uint32_t issued = barriers.IssuedCount();
        // An ID 1000 above the real one has no buffer behind it. The device has to notice that and
        // draw nothing.
        device->DrawWithoutVerticesIndirect(kPrimitiveTriangles, c.missingBuffer ? args + 1000 : args, c.offset);
        if (c.commandBarrier)
        {
            ASSERT_EQ(barriers.IssuedCount(), issued + 1);
            // 0x40 is GL_COMMAND_BARRIER_BIT. It makes GL finish shader writes before it reads
            // draw arguments from the buffer; without it the draw could see the zeros from before
            // the dispatch.
            EXPECT_NE(barriers.LastIssuedBits() & 0x40u, 0u);
            EXPECT_EQ(barriers.Mask(), static_cast<uint32_t>(kBarrierMaskDraw)) << "the next draw goes back to the draw mask";
        }
        else
            EXPECT_EQ(barriers.IssuedCount(), issued);

        std::vector<uint8_t> pixels(4 * 4 * 4);
        ImageReference image;
        image.format = 4;
        image.width = 4;
        image.height = 4;
        image.rowBytes = 16;
        image.pixels = pixels.data();
        ASSERT_TRUE(device->ReadPixelsToImage(image, 0, 0, 4, 4, 0, 0));
        // Byte 2 of the first pixel is its blue channel.
        EXPECT_EQ(pixels[2], c.blue);
        device->DestroyGpuProgram(program);
        device->DestroyComputeBuffer(args);
    }
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    device->DestroyComputeProgram(compute);
}

// An adopted texture comes as a bare name and a dimension. The device has to find out which GL
// target the name was made with, as a name can be bound to just that one later.
TEST_P(GfxDeviceGLESResourcesTest, AnAdoptedTextureKeepsTheTargetItWasMadeWith)
{
    GLInterfaceGLES& gl = m_Device->GetGL();
    struct Case
    {
        GLenum target;
        TextureDimension dim;
        bool needsExternal;
    };
    // The last row is the telling one: an external image is announced as plain 2D, so the
    // dimension alone would give the wrong target.
    const Case cases[] = { { GL_TEXTURE_2D, kTexDim2D, false }, { GL_TEXTURE_CUBE_MAP, kTexDimCube, false },
                           { GL_TEXTURE_EXTERNAL_OES, kTexDim2D, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        // Binding to the external target raises an error where the extension is missing, so the
        // row is left out there.
        if (c.needsExternal && !gl.HasExtension("GL_OES_EGL_image_external"))
            continue;
        GLuint name = 0;
        gl.gl.glGenTextures(1, &name);
        gl.gl.glBindTexture(c.target, name); // the first bind gives the name its target
        gl.gl.glBindTexture(c.target, 0);
        const TextureID id = m_Device->CreateTextureID();
        m_Device->AdoptNativeTexture(id, reinterpret_cast<void*>(static_cast<uintptr_t>(name)), c.dim);
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->target, c.target);
        // After the first texture of a kind the interface has settled on a way to ask for targets,
        // so the state is no longer unresolved.
        EXPECT_NE(gl.TargetQueryStrategy(c.dim), kGLTargetQueryUnresolved);
        // Releasing takes the ID's record away but leaves the GL texture, which this test made and
        // deletes itself.
        m_Device->ReleaseNativeTexture(id);
        gl.gl.glDeleteTextures(1, &name);
        // Finding the target by trial binds can leave GL errors behind. They are read until none
        // is left, so the next row starts clean.
        while (gl.gl.glGetError() != GL_NO_ERROR)
        {
        }
    }
    // The probes and trial binds leave the cached binding of the unit true.
    GLint bound = -1;
    gl.gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // An active unit below 0 means the cache does not know the unit; 0 is used then. The name GL
    // has bound must be the one the cache holds for it.
    EXPECT_EQ(static_cast<GLuint>(bound), gl.m_Cache.textures[gl.m_Cache.activeUnit < 0 ? 0 : gl.m_Cache.activeUnit]);
}

namespace vr_detail
{
// A VR plug-in that makes the texture of VR-owned surfaces itself (or declines) and answers the
// release as told, without deleting anything: what stays alive shows who deleted what.
struct FakeVRDevice : IVRDevice
{
    GLInterfaceGLES* gl = nullptr;
    bool creates = false;
    bool releases = false;
    int createCalls = 0, releaseCalls = 0;
    // The texture the record had before and the one made here, kept so that the test can ask GL
    // afterwards which of them is still alive.
    GLuint previous = 0, made = 0;
    bool CreateEyeTextureSurface(void*, RenderSurfaceBase* surface, bool*, intptr_t* native) override
    {
        ++createCalls;
        if (!creates)
            return false;
        // Read before the new texture is made, since the record's name is replaced once this call
        // has returned true.
        previous = QueryTextureRecordAs<TextureRecordGLES>(surface->textureID)->texture;
        gl->gl.glGenTextures(1, &made);
        gl->gl.glBindTexture(GL_TEXTURE_2D, made);
        // The texture gets storage of the surface's size, so the surface can be drawn into like
        // one the device made.
        gl->gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface->width, surface->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        *native = static_cast<intptr_t>(made);
        return true;
    }
    // Says whether the plug-in takes care of the texture. It deletes nothing either way, so a
    // deleted texture is the device's doing.
    bool ReleaseEyeTextureSurface(RenderSurfaceBase*) override
    {
        ++releaseCalls;
        return releases;
    }
};

struct InstalledVRDevice
{
    // Uninstalls at the end of the scope. It has to be declared after the device object it points
    // to, so that it lets go before that object is destroyed.
    explicit InstalledVRDevice(IVRDevice* device) { SetVRDevice(device); }
    ~InstalledVRDevice() { SetVRDevice(nullptr); }
};
} // namespace vr_detail

TEST_P(GfxDeviceGLESResourcesTest, AVROwnedSurfaceTakesItsTextureFromThePluginAndLeavesItToThePlugin)
{
    EXPECT_EQ(GetVRDevice(), nullptr) << "no VR device unless one is installed";
    GLInterfaceGLES& gl = m_Device->GetGL();
    auto isTexture = reinterpret_cast<PFNGLISTEXTUREPROC>(EAGLGetProcAddress("glIsTexture"));
    ASSERT_NE(isTexture, nullptr);
    struct Case
    {
        const char* what;
        bool install;
        uint32_t flags;
        bool creates, releases;
        int createCalls, releaseCalls;
        bool pluginTextureStays; // after the surface is destroyed
    };
    // The release is asked for each flagged surface while a device is installed, even when the
    // plug-in declined to make the texture. Only the fourth row, made and released by the plug-in,
    // leaves the texture alive.
    const Case cases[] = {
        { "no VR device: the device makes the storage", false, kSurfaceCreateVRTexture, false, false, 0, 0, false },
        { "a surface not flagged as VR-owned is not offered", true, 0, true, true, 0, 0, false },
        { "the plug-in declines: the device makes and deletes the storage", true, kSurfaceCreateVRTexture, false, false, 1, 1, false },
        { "the plug-in makes and releases the texture", true, kSurfaceCreateVRTexture, true, true, 1, 1, true },
        { "the plug-in makes it but does not release it: the device deletes it", true, kSurfaceCreateVRTexture, true, false, 1, 1, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        vr_detail::FakeVRDevice vr;
        vr.gl = &gl;
        vr.creates = c.creates;
        vr.releases = c.releases;
        vr_detail::InstalledVRDevice installed(c.install ? &vr : nullptr);

        const TextureID id = m_Device->CreateTextureID();
        RenderSurfaceBase* color = m_Device->CreateColorSurface(id, 4, 4, 1, 1, kTexDim2D, 0, c.flags);
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(vr.createCalls, c.createCalls);
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(id);
        ASSERT_NE(record, nullptr);
        // Copied out of the record, because the record is gone after the surface is destroyed and
        // the name is still needed.
        const GLuint name = record->texture;
        if (vr.made != 0)
        {
            EXPECT_EQ(name, vr.made);
            EXPECT_EQ(isTexture(vr.previous), GL_FALSE) << "the texture the record was made with is deleted";
        }
        // Whoever made the storage, the surface renders.
        Bind(color, nullptr);
        const float green[4] = { 0, 1, 0, 1 };
        m_Device->Clear(1, green, 1.0f, 0);
        const std::vector<uint8_t> pixels = Read(4, 4);
        EXPECT_EQ(pixels[1], 255);

        LogCapture destroyingTheActiveTarget;
        m_Device->DestroySurface(color);
        EXPECT_EQ(vr.releaseCalls, c.releaseCalls);
        EXPECT_EQ(QueryTextureRecordAs<TextureRecordGLES>(id), nullptr) << "the mapping always goes";
        // Asks GL whether the name is still a texture, which shows who deleted what better than a
        // counter would.
        EXPECT_EQ(isTexture(name) == GL_TRUE, c.pluginTextureStays);
        // The plug-in kept it, so it is deleted here.
        if (c.pluginTextureStays)
            gl.gl.glDeleteTextures(1, &name);
    }
    EXPECT_EQ(gl.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GfxDeviceGLESResourcesTest, AnUploadRecordsTheMipCountItsStorageHolds)
{
    // Formats whose chain stops at 4x4 get fewer levels of storage than asked for; the record
    // must say how many exist, not how many were wanted.
    GLInterfaceGLES& gl = m_Device->GetGL();
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    int tried = 0;
    for (int f = 0; f < kTextureFormatCount; ++f)
    {
        // Index 0 means the interface knows no such format. Both flag bits have to be set for a
        // format whose chain stops at 4 x 4; one alone is not enough.
        const int index = gl.FormatIndexOf(static_cast<TextureFormat>(f), false);
        if (index == 0 || !caps.textureFormatSupported[f] || (gl.Format(index).flags & 6) != 6)
            continue;
        SCOPED_TRACE(f);
        const TextureID id = m_Device->CreateTextureID();
        // Asks for four levels, 8, 4, 2 and 1, without data. Storage for 8 and 4 is all such a
        // format gets, so 2 has to be recorded.
        m_Device->UploadTexture2D(id, kTexDim2D, nullptr, 0, 8, 8, static_cast<TextureFormat>(f), 4, 0, 0, kTexColorSpaceLinear);
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mipCount, 2) << "8x8 down to 4x4";
        m_Device->DeleteTexture(id);
        // Counts the formats really checked, so that a context with none of them skips and does
        // not pass without having looked at one.
        ++tried;
    }
    if (tried == 0)
        GTEST_SKIP() << "no supported format stops its chain at 4x4 here";
    EXPECT_EQ(gl.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GfxDeviceGLESResourcesTest, ADepthTextureIsMadeLikeAColourTextureAndAShadowMapCompares)
{
    GLInterfaceGLES& gl = m_Device->GetGL();
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    if (!caps.gl.hasDepthTextures)
        GTEST_SKIP() << "no depth textures";
    struct Case
    {
        const char* what;
        TextureDimension dim;
        uint32_t flags;
        int mipCount, depth;
        bool compares;
    };
    // An 8 x 8 texture with mips has the levels 8, 4, 2 and 1, so four. A cube is recorded with
    // depth 6, one for each face.
    const Case cases[] = {
        { "plain 2D", kTexDim2D, 0, 1, 1, false },
        { "2D with mips", kTexDim2D, kSurfaceCreateMipmap, 4, 1, false },
        { "shadow map", kTexDim2D, kSurfaceCreateShadowMap, 1, 1, true },
        { "cube", kTexDimCube, 0, 1, 6, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Left out where the driver has no depth cube maps, and in the ES 2 run.
        if (c.dim == kTexDimCube && (caps.gl.noDepthCubemap || GetParam() == 2))
            continue;
        if (c.compares && !caps.gl.hasShadowSamplers)
            continue;
        const TextureID id = m_Device->CreateTextureID();
        RenderSurfaceBase* depth = m_Device->CreateDepthSurface(id, 8, 8, 1, c.dim, kDepthFormat24, c.flags);
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mipCount, GetParam() == 2 ? 1 : c.mipCount) << "ES 2 depth textures hold one level";
        EXPECT_EQ(record->depth, c.depth);
        // Bound past the interface because the parameters of a texture can be read just through
        // its target.
        gl.gl.glBindTexture(record->target, record->texture);
        GLint wrap = 0, mag = 0, compare = -1;
        gl.gl.glGetTexParameteriv(record->target, GL_TEXTURE_WRAP_S, &wrap);
        gl.gl.glGetTexParameteriv(record->target, GL_TEXTURE_MAG_FILTER, &mag);
        // Asking for the compare mode without shadow samplers would raise a GL error and spoil the
        // check at the end of the row.
        if (caps.gl.hasShadowSamplers)
            gl.gl.glGetTexParameteriv(record->target, GL_TEXTURE_COMPARE_MODE, &compare);
        // Gives the unit the texture the cache believes is there, so cache and GL agree again
        // without a full reset.
        gl.gl.glBindTexture(record->target, gl.m_Cache.textures[gl.m_Cache.activeUnit < 0 ? 0 : gl.m_Cache.activeUnit]);
        if (c.dim == kTexDim2D)
        {
            EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE) << "2D surfaces get the default sampler parameters";
            EXPECT_EQ(mag, GL_LINEAR);
        }
        if (caps.gl.hasShadowSamplers)
        {
            EXPECT_EQ(compare, c.compares ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
        }
        m_Device->DestroySurface(depth);
        EXPECT_EQ(QueryTextureRecordAs<TextureRecordGLES>(id), nullptr);
        EXPECT_EQ(gl.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    EXPECT_EQ(gl.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Creating the storage of a surface a second time has to use the renderbuffers it already has. New
// names would overwrite the old ones in the surface, and the old objects could never be deleted.
TEST_P(GfxDeviceGLESResourcesTest, CreatingASurfaceAgainKeepsItsRenderbuffers)
{
    GLInterfaceGLES& gl = m_Device->GetGL();
    auto isRenderbuffer = reinterpret_cast<PFNGLISRENDERBUFFERPROC>(EAGLGetProcAddress("glIsRenderbuffer"));
    ASSERT_NE(isRenderbuffer, nullptr);
    RenderSurfaceBase* base = m_Device->CreateDepthSurface(0, 4, 4, 1, kTexDim2D, kDepthFormat24, 0);
    RenderSurfaceGLES* depth = static_cast<RenderSurfaceGLES*>(base);
    // The stencil name may be 0, where depth and stencil share one renderbuffer; it must then stay
    // 0.
    const GLuint first = depth->colorRenderbuffer, stencil = depth->stencilRenderbuffer;
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(m_Device->CreateDepthSurfaceOnDevice(base, kDepthFormat24));
    EXPECT_EQ(depth->colorRenderbuffer, first);
    EXPECT_EQ(depth->stencilRenderbuffer, stencil);
    m_Device->DestroySurface(base);
    // Asked of GL by the name noted first. If the second creation had made another one, this one
    // would still be alive.
    EXPECT_EQ(isRenderbuffer(first), GL_FALSE) << "the one renderbuffer goes with the surface";
    EXPECT_EQ(gl.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A multisampled colour surface drawing into a renderbuffer (no multisampled rendering into
// textures here) keeps the one renderbuffer when it is created on the device again.
TEST_P(GfxDeviceGLESResourcesTest, CreatingAMultisampledColourSurfaceAgainKeepsItsRenderbuffer)
{
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    if (!c.hasMSAA || c.hasMSAARenderToTexture)
        GTEST_SKIP() << "no multisampled renderbuffers at this level";
    auto isRenderbuffer = reinterpret_cast<PFNGLISRENDERBUFFERPROC>(EAGLGetProcAddress("glIsRenderbuffer"));
    ASSERT_NE(isRenderbuffer, nullptr);
    // With a texture the surface has two pieces of storage, the renderbuffer drawn into and the
    // texture resolved into. The renderbuffer has to be kept in both forms.
    for (const bool textured : { false, true })
    {
        SCOPED_TRACE(textured ? "resolving into a texture" : "a renderbuffer alone");
        RenderSurfaceBase* base = m_Device->CreateColorSurface(textured ? m_Device->CreateTextureID() : TextureID(0), 4, 4, 4, 1, kTexDim2D, 0, 0);
        RenderSurfaceGLES* color = static_cast<RenderSurfaceGLES*>(base);
        ASSERT_GT(color->samples, 1);
        const GLuint first = color->colorRenderbuffer;
        ASSERT_NE(first, 0u);
        EXPECT_TRUE(m_Device->CreateColorSurfaceOnDevice(base, 0)); // format 0: 8-bit RGBA
        EXPECT_EQ(color->colorRenderbuffer, first);
        m_Device->DestroySurface(base);
        EXPECT_EQ(isRenderbuffer(first), GL_FALSE) << "the one renderbuffer goes with the surface";
        EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_P(GfxDeviceGLESResourcesTest, APlaceholderColourSurfaceStillNamesATextureOfItsKind)
{
    GLInterfaceGLES& gl = m_Device->GetGL();
    const TextureID id = m_Device->CreateTextureID();
    // The flag says that the surface will not be drawn into. Its ID still has to lead to a texture
    // name with the target of its dimension, so that code which binds by ID finds something of the
    // right kind.
    RenderSurfaceBase* color = m_Device->CreateColorSurface(id, 4, 4, 1, 1, kTexDimCube, 0, kSurfaceCreateNeverUsed);
    const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(id);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->texture, 0u);
    EXPECT_EQ(record->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    m_Device->DestroySurface(color);
    EXPECT_EQ(QueryTextureRecordAs<TextureRecordGLES>(id), nullptr);
    EXPECT_EQ(gl.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The depth path has to ask the plug-in just like the colour path, once when the texture is made
// and once when it goes.
TEST_P(GfxDeviceGLESResourcesTest, AVROwnedDepthTextureIsOfferedToThePluginToo)
{
    if (!GetGraphicsCapabilities().gl.hasDepthTextures)
        GTEST_SKIP() << "no depth textures";
    GLInterfaceGLES& gl = m_Device->GetGL();
    vr_detail::FakeVRDevice vr;
    vr.gl = &gl;
    vr.creates = true;
    vr.releases = true;
    vr_detail::InstalledVRDevice installed(&vr);
    const TextureID id = m_Device->CreateTextureID();
    RenderSurfaceBase* depth = m_Device->CreateDepthSurface(id, 4, 4, 1, kTexDim2D, kDepthFormat24, kSurfaceCreateVRTexture);
    EXPECT_EQ(vr.createCalls, 1);
    const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->texture, vr.made);
    m_Device->DestroySurface(depth);
    EXPECT_EQ(vr.releaseCalls, 1);
    // The plug-in answered that it takes care of the texture and deleted nothing, so it is still
    // there and goes here.
    gl.gl.glDeleteTextures(1, &vr.made);
    EXPECT_EQ(gl.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Framebuffer objects belong to one context and cannot be deleted from another, even when the two
// share their textures. The device therefore keeps a cache per context and notes deletions for
// later.
TEST_P(GfxDeviceGLESResourcesTest, ADestroyedContextIsForgottenAndOthersDeleteTheirFramebuffersLater)
{
    EAGLContext* main = gfxtest::ContextFor(GetParam());
    // Shares with the main context, so the surfaces made below can be used in both.
    EAGLContext* second = EAGLCreateContext(GetParam() == 2 ? kEAGLRenderingAPIOpenGLES2 : kEAGLRenderingAPIOpenGLES3, main);
    ASSERT_NE(second, nullptr);
    ContextRegistryGLES& registry = m_Device->GetContextRegistry();
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(4, 4, &depth);

    // EGL switches first and the device is told next. In the other order the device would send its
    // GL calls to the context that is about to be left.
    ASSERT_TRUE(EAGLSetCurrentContext(second));
    m_Device->SetActiveContext(second);
    EXPECT_EQ(registry.ContextCount(), 2u);
    Bind(color, depth);
    const float red[4] = { 1, 0, 0, 1 };
    // The clear is what makes the second context's framebuffer for these surfaces, which is the
    // one to be deleted later.
    m_Device->Clear(1, red, 1.0f, 0);
    FramebufferCacheGLES* secondCache = registry.FramebufferCacheOf(second);
    ASSERT_NE(secondCache, nullptr);
    const size_t framebuffers = secondCache->FramebufferCount();

    // Destroyed from the main context: the second one deletes its framebuffer when current again.
    ASSERT_TRUE(EAGLSetCurrentContext(main));
    // The value 1 is no pointer to a context. It tells the device to go back to its own main one.
    m_Device->SetActiveContext(reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
    Destroy(color, depth);
    // The deletion is noted but not done: the second context is not current, so its count of
    // framebuffers is still the same.
    EXPECT_GT(secondCache->DeferredDeleteCount(), 0u);
    EXPECT_EQ(secondCache->FramebufferCount(), framebuffers);
    ASSERT_TRUE(EAGLSetCurrentContext(second));
    m_Device->SetActiveContext(second);
    EXPECT_EQ(secondCache->DeferredDeleteCount(), 0u);
    // Making the context active again carries out what was noted, so the list is empty and the
    // count has gone down.
    EXPECT_LT(secondCache->FramebufferCount(), framebuffers);

    ASSERT_TRUE(EAGLSetCurrentContext(main));
    m_Device->SetActiveContext(reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
    // The registry has to learn of the destruction by itself and drop the context with its cache,
    // since a later context could get the same address.
    EAGLDestroyContext(second);
    EXPECT_EQ(registry.ContextCount(), 1u);
    EXPECT_EQ(registry.FramebufferCacheOf(second), nullptr);
}

TEST_P(GfxDeviceGLESResourcesTest, TexturesLeftAtShutdownAreDeletedExceptAdoptedOnes)
{
    const uint8_t texel[4] = { 1, 2, 3, 4 };
    const TextureID made = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(made, kTexDim2D, texel, sizeof(texel), 1, 1, 4, 1, 0, 0, kTexColorSpaceLinear);
    // The names are noted now, as the records go away with the device.
    const GLuint madeName = QueryTextureRecordAs<TextureRecordGLES>(made)->texture;
    GLuint adoptedName = 0;
    m_Device->GetGL().gl.glGenTextures(1, &adoptedName);
    m_Device->GetGL().gl.glBindTexture(GL_TEXTURE_2D, adoptedName);
    m_Device->AdoptNativeTexture(m_Device->CreateTextureID(), reinterpret_cast<void*>(static_cast<uintptr_t>(adoptedName)), kTexDim2D);
    // Fetched from EGL and not taken from the device's table, because it is called after the
    // device is gone. The context itself stays current.
    auto isTexture = reinterpret_cast<PFNGLISTEXTUREPROC>(EAGLGetProcAddress("glIsTexture"));
    ASSERT_TRUE(isTexture(madeName));
    // Shuts the device down with both textures still in place, then clears the borrowed pointer,
    // which would dangle.
    m_Scope.reset();
    m_Device = nullptr;
    EXPECT_FALSE(isTexture(madeName));
    EXPECT_TRUE(isTexture(adoptedName));
    auto deleteTextures = reinterpret_cast<PFNGLDELETETEXTURESPROC>(EAGLGetProcAddress("glDeleteTextures"));
    deleteTextures(1, &adoptedName);
}

// Draws through the device's own dynamic buffer in two frames, once with indices and once as
// quads, which the buffer has to turn into triangles since GL ES has none.
TEST_P(GfxDeviceGLESResourcesTest, TheDeviceSuppliesADynamicVertexBufferThatDrawsItsChunks)
{
    DynamicVBO* vbo = m_Device->TryGetDynamicVBO();
    ASSERT_NE(vbo, nullptr) << "the worker skips chunk commands without one";
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(8, 8, &depth);
    Bind(color, depth);
    GpuProgramSource source;
    source.text = quad_detail::QuadShader(GetParam());
    source.name = "Test/Quad";
    CreateGpuProgramOutput output;
    GpuProgram* program = m_Device->CreateGpuProgram(GetParam() == 3 ? 4 : 5, source, output);
    ASSERT_TRUE(program != nullptr && program->IsSupported());
    // A white 1x1 texture tinted by the case's colour.
    const uint8_t white[4] = { 255, 255, 255, 255 };
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, white, 4, 1, 1, 4, 1, 0, 0, kTexColorSpaceLinear);
    SetPlainDrawState(*m_Device, true);
    VertexLayoutKey key;
    // Zeroed first, so that the channels not set below count as absent.
    std::memset(&key, 0, sizeof(key));
    // Stream, offset, format and number of components: three floats of position at byte 0, then
    // two of texture coordinate at byte 12. Together they make the 20-byte stride used for the
    // chunk.
    key.channels[0] = ChannelInfo{ 0, 0, kChannelFormatFloat, 3 };
    key.channels[3] = ChannelInfo{ 0, 12, kChannelFormatFloat, 2 };
    VertexDeclaration* declaration = m_Device->GetVertexDeclaration(key);
    struct Case
    {
        PrimitiveTopology topology;
        bool indexed;
        float tint[4];
    };
    const Case cases[] = { { kPrimitiveTriangles, true, { 1, 0, 0, 1 } }, { kPrimitiveQuads, false, { 0, 1, 0, 1 } } };
    for (int frame = 0; frame < 2; ++frame)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " topology " << c.topology);
            quad_detail::Values values;
            values.texture = texture;
            std::memcpy(values.tint, c.tint, sizeof(values.tint));
            std::vector<uint8_t> buffer;
            WriteParamValues(static_cast<GlslGpuProgramGLES*>(program)->GetParams(), values, buffer);
            GpuProgram* programs[kShaderTypeCount] = { nullptr, program, program, nullptr, nullptr, nullptr };
            const GpuProgramParameters* params[kShaderTypeCount] = {};
            const uint8_t* buffers[kShaderTypeCount] = { nullptr, buffer.data(), nullptr, nullptr, nullptr, nullptr };
            m_Device->SetShadersThreadable(programs, params, buffers);
            DynamicVBOChunkHandle handle;
            // Reserves four vertices of 20 bytes, and six indices in the indexed case. The handle
            // receives the places to write to, which can be used until the chunk is released.
            ASSERT_TRUE(vbo->GetChunk(20, 4, c.indexed ? 6 : 0, c.topology, &handle));
            const float quad[] = { -1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1 };
            std::memcpy(handle.vertexData, quad, sizeof(quad));
            if (c.indexed)
            {
                const uint16_t indices[] = { 0, 1, 2, 0, 2, 3 };
                std::memcpy(handle.indexData, indices, sizeof(indices));
            }
            // Says how much was really written. Drawing is allowed within that and not within what
            // was reserved.
            vbo->ReleaseChunk(&handle, 4, c.indexed ? 6 : 0);
            vbo->DrawChunk(handle, output.channelMask, output.channelMask, declaration, nullptr, 0);
            const std::vector<uint8_t> pixels = Read(8, 8);
            // The first and the last pixel of the 8 x 8 target, opposite corners of the quad.
            for (int at : { 0, 63 })
            {
                EXPECT_EQ(pixels[at * 4 + 0], static_cast<uint8_t>(c.tint[0] * 255));
                EXPECT_EQ(pixels[at * 4 + 1], static_cast<uint8_t>(c.tint[1] * 255));
            }
            // A range past what was committed draws nothing.
            const float black[4] = { 0, 0, 0, 1 };
            m_Device->Clear(1, black, 1.0f, 0);
            // Starts at vertex 2 and asks for 4, so it would end at 6, while 4 were released. The
            // target was cleared to black before, and black has to remain.
            const DynamicVBODrawRange outside{ 20, 2, 4, 0, c.indexed ? 6u : 0u };
            vbo->DrawChunk(handle, output.channelMask, output.channelMask, declaration, &outside, 1);
            EXPECT_EQ(Read(8, 8)[0], 0);
        }
        // Starts a new frame for the buffers, so the second round reserves with frame numbers that
        // have moved on.
        m_Device->AdvanceDynamicBufferFrame(static_cast<uint32_t>(frame + 1));
    }
    EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    m_Device->DestroyGpuProgram(program);
    m_Device->DeleteTexture(texture);
    Destroy(color, depth);
}

// The device's frame ends in the render step, so the player loop's device slot leaves the dynamic
// buffers alone and the render step's end of the frame's geometry tags the next frame's chunks
// (with the number the Player's setup service hands out): a handle kept from the frame before is
// stale and gets a chunk of the new frame, one reserved again within its frame keeps its own.
TEST_P(GfxDeviceGLESResourcesTest, EachRenderedFrameGivesTheDynamicBuffersChunksANewFrame)
{
    DynamicVBO* vbo = m_Device->TryGetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    ASSERT_TRUE(m_Device->DoesFrameEndInRender());
    GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    const GfxDeviceSetupServices saved = services;
    // The service that numbers the frames is replaced by the plain counter, so this test works
    // without the player that normally supplies it.
    services.advanceDynamicVBOFrame = &AdvanceMainThreadFrame;
    // Reserves and releases at once, since just the numbers in the handle matter here. It passes
    // the handle back in, as the point is whether it is still accepted.
    auto reserve = [&](DynamicVBOChunkHandle& handle) {
        ASSERT_TRUE(vbo->GetChunk(12, 3, 0, kPrimitiveTriangles, &handle));
        vbo->ReleaseChunk(&handle, 3, 0);
    };
    DynamicVBOChunkHandle handle;
    reserve(handle);
    const DynamicVBOChunkHandle first = handle;
    PlayerLoopFunction frameUpdate = GetPlayerLoopCallbacks()[kPlayerLoopGraphicsDeviceFrameUpdate];
    ASSERT_NE(frameUpdate, nullptr) << "the main device fills the player loop's device slot";
    // The player loop's slot must not start a new frame for this device: the chunk number and
    // frame compared below have to stay as they were.
    frameUpdate();
    reserve(handle);
    EXPECT_EQ(first.chunkIndex, handle.chunkIndex) << "within its frame a chunk keeps its number";
    EXPECT_EQ(first.chunkFrame, handle.chunkFrame);
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        const DynamicVBOChunkHandle before = handle;
        // This is the step that ends a frame's geometry. The handle kept from before must be
        // refused from here on.
        GfxDeviceFinishFrameGeometry();
        EXPECT_FALSE(vbo->IsChunkHandleValid(before));
        reserve(handle);
        // The frame number has 31 bits. After 0x7FFFFFFF the mask takes it back to 0, so the check
        // also holds when it wraps.
        EXPECT_EQ(handle.chunkFrame, (before.chunkFrame + 1) & 0x7FFFFFFFu) << "a chunk of the next frame";
    }
    services = saved;
}

TEST_P(GfxDeviceGLESResourcesTest, ReadbackConvertsIntoEveryImageFormatAndStaysInsideTheImage)
{
    RenderSurfaceBase* depth = nullptr;
    RenderSurfaceBase* color = MakeTarget(4, 4, &depth);
    Bind(color, depth);
    const float colour[4] = { 1.0f, 0.0f, 0.0f, 0.0f }; // red, alpha 0
    m_Device->Clear(1, colour, 1.0f, 0);
    struct Case
    {
        int format;
        std::vector<uint8_t> expected; // one pixel
    };
    const float one = 1.0f, zero = 0.0f;
    // Turns a list of floats into their bytes, so that the float formats can be compared with the
    // same byte vectors as the others.
    auto floats = [](std::initializer_list<float> v) {
        std::vector<uint8_t> b(v.size() * 4);
        std::memcpy(b.data(), v.begin(), b.size());
        return b;
    };
    (void)one;
    (void)zero;
    // One red pixel with alpha 0 in each layout. Format 5 and format 6 put alpha first, so red
    // comes second. Format 7 packs red as 0xF800, low byte first, and format 17 writes 1.0 as the
    // half float 0x3C00, also low byte first. Format 1 holds alpha alone, which is 0.
    const Case cases[] = {
        { 1, { 0 } },
        { 3, { 255, 0, 0 } },
        { 4, { 255, 0, 0, 0 } },
        { 5, { 0, 255, 0, 0 } },
        { 7, { 0x00, 0xF8 } },
        { 17, { 0x00, 0x3C, 0, 0, 0, 0, 0, 0 } },
        { 20, floats({ 1.0f, 0.0f, 0.0f, 0.0f }) },
        { 6, floats({ 0.0f, 1.0f, 0.0f, 0.0f }) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const int bpp = static_cast<int>(c.expected.size());
        // A 3x2 image with a padded row: the rectangle 2x1 goes to (1, 1).
        const int rowBytes = 3 * bpp + 4;
        // Filled with 0xAB and 16 bytes longer than the image, so a write outside the rectangle or
        // past the end changes a byte that is checked.
        std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes) * 2 + 16, 0xAB);
        ImageReference image;
        image.format = c.format;
        image.width = 3;
        image.height = 2;
        image.rowBytes = rowBytes;
        image.pixels = pixels.data();
        // Two pixels go to columns 1 and 2 of row 1. With 4 bytes per pixel a row is 3 * 4 + 4 =
        // 16 bytes, so the first one starts at byte 20.
        ASSERT_TRUE(m_Device->ReadPixelsToImage(image, 0, 0, 2, 1, 1, 1));
        for (int x = 1; x < 3; ++x)
            EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + rowBytes + x * bpp, pixels.begin() + rowBytes + (x + 1) * bpp), c.expected);
        EXPECT_EQ(pixels[0], 0xAB) << "row 0 is outside the rectangle";
        struct Outside
        {
            int width, height, x, y;
        };
        const int far = std::numeric_limits<int>::max(); // sums past it would wrap negative
        // Each rectangle leaves the 3 x 2 image in another way: 1 + 3 is past the width, 1 + 2
        // past the height, then a negative start and two starts whose sum with the size would
        // overflow.
        for (const Outside& o : { Outside{ 3, 1, 1, 0 }, Outside{ 1, 2, 0, 1 }, Outside{ 1, 1, -1, 0 }, Outside{ 1, 1, far, 0 }, Outside{ 1, 1, 0, far } })
        {
            std::vector<uint8_t> before = pixels;
            EXPECT_FALSE(m_Device->ReadPixelsToImage(image, 0, 0, o.width, o.height, o.x, o.y)) << "would write past the image";
            // A refused readback must not have written the part that would have fitted.
            EXPECT_EQ(pixels, before);
        }
        EXPECT_EQ(pixels[pixels.size() - 1], 0xAB);
    }
    Destroy(color, depth);
}

TEST_P(GfxDeviceGLESResourcesTest, CompressedFormatsTheGPULacksAreDecodedOnTheCPU)
{
    GLInterfaceGLES& gl = m_Device->GetGL();
    // One 4x4 block: colour 0 pure red (565 0xF800), colour 1 pure blue (0x001F); rows 0-1 take
    // colour 0, rows 2-3 colour 1 (two index bits per texel, first texel lowest).
    const uint8_t colourBlock[8] = { 0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x55 };
    uint8_t dxt5[16] = { 255, 0, 0, 0, 0, 0, 0, 0 }; // alpha 255 everywhere (index 0 = alpha 0)
    std::memcpy(dxt5 + 8, colourBlock, 8);
    uint8_t dxt3[16] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }; // explicit 4-bit alpha 15 everywhere
    std::memcpy(dxt3 + 8, colourBlock, 8);
    struct Case
    {
        const char* what;
        int format;
        const uint8_t* block;
        size_t size;
        TextureDimension kind;
        bool warns; // once per format and device
    };
    // The order of the rows matters. The device warns once for each format, so the DXT1 rows after
    // the first expect no warning, and moving one of them to the front would turn both
    // expectations round.
    const Case cases[] = {
        { "DXT1", 10, colourBlock, sizeof(colourBlock), kTexDim2D, true },
        // The decoder gives RGBA for these too: reversing each texel's bytes as well would store
        // blue (0, 0, 255, 255) as (255, 255, 0, 0), yellow without alpha.
        { "DXT3 (no byte reversal)", 11, dxt3, sizeof(dxt3), kTexDim2D, true },
        { "DXT5 (no byte reversal)", 12, dxt5, sizeof(dxt5), kTexDim2D, true },
        { "DXT1 cube, already warned about", 10, colourBlock, sizeof(colourBlock), kTexDimCube, false },
        { "DXT1 2D array of two layers", 10, colourBlock, sizeof(colourBlock), kTexDim2DArray, false },
        { "DXT1 3D of two slices", 10, colourBlock, sizeof(colourBlock), kTexDim3D, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!CanReadKind(c.kind))
            continue;
        GraphicsCapabilities& caps = GetGraphicsCapabilities();
        const bool saved = caps.textureFormatSupported[c.format];
        // Turned off after the device has started, so the upload takes the decoding path also
        // where the GPU knows the format.
        caps.textureFormatSupported[c.format] = false;
        const TextureID texture = m_Device->CreateTextureID();
        // A cube has six images, the array and the 3D texture two each. The same block is repeated
        // once for each image.
        const int images = c.kind == kTexDimCube ? 6 : c.kind == kTexDim2D ? 1 : 2;
        {
            ConsoleCapture console;
            std::vector<uint8_t> data;
            for (int i = 0; i < images; ++i)
                data.insert(data.end(), c.block, c.block + c.size);
            // Uploads the same data twice, so that a warning tied to the upload and not to the
            // format would appear two times.
            for (int twice = 0; twice < 2; ++twice)
            {
                switch (c.kind)
                {
                case kTexDimCube: m_Device->UploadTextureCube(texture, data.data(), c.size, data.size(), 4, c.format, 1, 0, kTexColorSpaceLinear); break;
                case kTexDim2DArray: m_Device->UploadTexture2DArray(texture, data.data(), c.size, 4, 4, 2, c.format, 1, 0, kTexColorSpaceLinear); break;
                case kTexDim3D: m_Device->UploadTexture3D(texture, data.data(), data.size(), 4, 4, 2, c.format, 1, 0); break;
                default: m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), data.size(), 4, 4, c.format, 1, 0, 0, kTexColorSpaceLinear); break;
                }
            }
            const std::string text = console.Text();
            const std::string warning = "WARNING: DXT texture format is not supported, decompressing texture\n";
            const size_t first = text.find(warning);
            EXPECT_EQ(first != std::string::npos, c.warns);
            if (first != std::string::npos)
            {
                EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << "warned once";
            }
        }
        caps.textureFormatSupported[c.format] = saved;
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(texture);
        ASSERT_NE(record, nullptr);
        // The record has to name the format the texels are stored in, since later region uploads
        // go by it.
        EXPECT_EQ(record->format, 4) << "stored as RGBA32";
        // The last image read back: each image is decoded from its own block.
        const std::vector<uint8_t> pixels = ReadTextureImage(*record, images - 1, 4, 4);
        ASSERT_EQ(pixels.size(), 4u * 4 * 4);
        const uint8_t red[4] = { 255, 0, 0, 255 }, blue[4] = { 0, 0, 255, 255 };
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                // The first two rows of the block are red and the last two blue, the same in each
                // format. Exchanged channels or rows would show at once.
                EXPECT_EQ(std::memcmp(&pixels[(y * 4 + x) * 4], y < 2 ? red : blue, 4), 0);
            }
        m_Device->DeleteTexture(texture);
        EXPECT_EQ(gl.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// A compressed format the GPU lacks and no decoder here reads is still stored as RGBA32, in
// transparent black, instead of leaving the texture without storage.
TEST_P(GfxDeviceGLESResourcesTest, ACompressedFormatNoDecoderReadsIsStoredAsTransparentRGBA32)
{
    struct SupportOff
    {
        // Turns the support for one format off and puts it back when the scope ends, also when an
        // assertion leaves the loop early.
        explicit SupportOff(int f) : format(f), saved(GetGraphicsCapabilities().textureFormatSupported[f])
        {
            GetGraphicsCapabilities().textureFormatSupported[f] = false;
        }
        ~SupportOff() { GetGraphicsCapabilities().textureFormatSupported[format] = saved; }
        int format;
        bool saved;
    };
    for (const int format : { 28, 29 }) // DXT1 and DXT5, crunched
    {
        SCOPED_TRACE(format);
        // Makes sure that these formats really have no decoder; with one, the upload would take
        // the path of the test above.
        ASSERT_FALSE(CanDecompressTextureFormat(format));
        const SupportOff off(format);
        const TextureID texture = m_Device->CreateTextureID();
        // The data is not zero, so the transparent black read back cannot be the data handed
        // through.
        const std::vector<uint8_t> data(static_cast<size_t>(GetTextureSize(4, 4, format)), 0xAB);
        {
            ConsoleCapture console;
            m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), data.size(), 4, 4, format, 1, 0, 0, kTexColorSpaceLinear);
            EXPECT_NE(console.Text().find("is not supported, decompressing texture"), std::string::npos);
        }
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(texture);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->format, 4) << "stored as RGBA32";
        EXPECT_EQ(record->width, 4);
        EXPECT_EQ(record->height, 4);
        // All 64 bytes have to be 0: storage was made and filled, and not left undefined.
        EXPECT_EQ(ReadTextureImage(*record, 0, 4, 4), std::vector<uint8_t>(4 * 4 * 4, 0));
        m_Device->DeleteTexture(texture);
        EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The record counts the bytes that GL was given, in the format the texture is stored in. That can
// differ from the size of the data handed to the upload.
TEST_P(GfxDeviceGLESResourcesTest, AnUploadKeepsTheBytesItGaveGLInTheStoredFormat)
{
    // 4 x 4 with three levels is 16 + 4 + 1 texels.
    struct Case
    {
        const char* what;
        int format;
        bool decode; // the GPU is made to lack the format
        TextureDimension kind;
        int side, mips;
        size_t given;    // bytes of data; 0 for none
        size_t uploaded; // in the stored format
    };
    // Worked sizes: 21 texels of 4 bytes are 84, and 16 texels of 3 bytes are 48. One DXT1 block
    // of 8 bytes becomes 16 texels of 4, so 64. Data that ends after two levels gives (16 + 4) * 4
    // = 80, since the missing level is not counted, and the cube gives 6 * 4 * 4 = 96.
    const Case cases[] = {
        { "RGBA32 with three levels", 4, false, kTexDim2D, 4, 3, 84, 84 },
        { "ARGB32 stored as RGBA32", 5, false, kTexDim2D, 4, 3, 84, 84 },
        { "RGB24 as it is", 3, false, kTexDim2D, 4, 1, 48, 48 },
        { "DXT1 decoded into RGBA32", 10, true, kTexDim2D, 4, 1, 8, 64 },
        { "data that ends after two of three levels", 4, false, kTexDim2D, 4, 3, 80, 80 },
        { "a cube of six 2 x 2 faces", 4, false, kTexDimCube, 2, 1, 96, 96 },
        { "no data", 4, false, kTexDim2D, 4, 1, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphicsCapabilities& caps = GetGraphicsCapabilities();
        const bool saved = caps.textureFormatSupported[c.format];
        if (c.decode)
            caps.textureFormatSupported[c.format] = false;
        std::vector<uint8_t> data(c.given, 0x40);
        // No data is handed over as a null pointer, which asks for storage alone.
        const uint8_t* p = c.given != 0 ? data.data() : nullptr;
        const TextureID texture = m_Device->CreateTextureID();
        {
            ConsoleCapture console; // the decoding warning
            // The size of one face is a sixth of the data, as all six faces follow each other.
            if (c.kind == kTexDimCube)
                m_Device->UploadTextureCube(texture, p, c.given / 6, c.given, c.side, c.format, c.mips, 0, kTexColorSpaceLinear);
            else
                m_Device->UploadTexture2D(texture, kTexDim2D, p, c.given, c.side, c.side, c.format, c.mips, 0, 0, kTexColorSpaceLinear);
        }
        caps.textureFormatSupported[c.format] = saved;
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(texture);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->uploadedBytes, c.uploaded);
        m_Device->DeleteTexture(texture);
    }
    EXPECT_EQ(m_Device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GfxDeviceGLESResourcesTest, UploadsConvertLayoutsTheGPUDoesNotTakeInEveryKind)
{
    struct Format
    {
        int format;
        std::vector<uint8_t> texel; // one texel of the format
    };
    // Every texel is orange (255, 128, 0) with alpha 255 in its own layout.
    const Format formats[] = { { 5, { 255, 255, 128, 0 } }, { 8, { 0, 128, 255 } }, { 3, { 255, 128, 0 } } };
    const TextureDimension kinds[] = { kTexDim2D, kTexDimCube, kTexDim2DArray, kTexDim3D };
    for (TextureDimension kind : kinds)
        for (const Format& f : formats)
        {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", format " << f.format);
            if (!CanReadKind(kind))
                continue;
            // 2x2 texels per image: one image, six faces, or two layers or slices.
            const int images = kind == kTexDimCube ? 6 : kind == kTexDim2D ? 1 : 2;
            // The size of one 2 x 2 image in the given format, 16 bytes for format 5 and 12 for
            // the other two.
            const size_t imageBytes = f.texel.size() * 4;
            std::vector<uint8_t> data;
            for (int i = 0; i < 4 * images; ++i)
                data.insert(data.end(), f.texel.begin(), f.texel.end());
            const TextureID texture = m_Device->CreateTextureID();
            switch (kind)
            {
            case kTexDimCube: m_Device->UploadTextureCube(texture, data.data(), imageBytes, data.size(), 2, f.format, 1, 0, kTexColorSpaceLinear); break;
            case kTexDim2DArray: m_Device->UploadTexture2DArray(texture, data.data(), imageBytes, 2, 2, 2, f.format, 1, 0, kTexColorSpaceLinear); break;
            case kTexDim3D: m_Device->UploadTexture3D(texture, data.data(), data.size(), 2, 2, 2, f.format, 1, 0); break;
            default: m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), data.size(), 2, 2, f.format, 1, 0, 0, kTexColorSpaceLinear); break;
            }
            const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(texture);
            ASSERT_NE(record, nullptr);
            // One pixel of the last image is enough, as the texels are all alike. Taking the last
            // one shows that the conversion went on past the first image.
            const std::vector<uint8_t> px = ReadTextureImage(*record, images - 1, 1, 1);
            if (!px.empty()) // a format the level cannot render into is not read back
            {
                EXPECT_EQ(px[0], 255);
                EXPECT_NEAR(px[1], 128, 1);
                EXPECT_EQ(px[2], 0);
            }
            m_Device->DeleteTexture(texture);
        }
    // A cube whose data holds fewer than six faces uploads nothing (no read past the data), also
    // where six face sizes add up past the largest size and wrap round to a small one.
    const size_t wrapsToTwo = std::numeric_limits<size_t>::max() / 6 + 1;
    // The first size needs 24 bytes where 20 are given. The second is chosen so that six times it
    // wraps round to 2, which looks as if it fitted into the 20 bytes; a check that multiplies
    // without care would let it through.
    for (size_t faceBytes : { size_t(4), wrapsToTwo })
    {
        SCOPED_TRACE(faceBytes);
        const TextureID cube = m_Device->CreateTextureID();
        std::vector<uint8_t> faces(4 * 5, 7);
        m_Device->UploadTextureCube(cube, faces.data(), faceBytes, faces.size(), 1, 4, 1, 0, kTexColorSpaceLinear);
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(cube);
        // No record at all is accepted as well as one that names no RGBA32 texture, since the ID
        // may have been entered before the data was refused.
        EXPECT_TRUE(record == nullptr || record->format != 4) << "nothing recorded for a short cube";
        m_Device->DeleteTexture(cube);
    }
}

TEST_P(GfxDeviceGLESResourcesTest, AnAlphaTextureReadsItsAlphaFromTheRedChannelInEveryKind)
{
    // Where the context has real alpha textures no swizzle is set, and ES 2 has no swizzle
    // parameters to ask for.
    if (GetGraphicsCapabilities().gl.textureSwizzleSupport != 2 || m_Device->GetGL().m_Level < kGLLevelES30)
        GTEST_SKIP() << "alpha textures need no channel swizzle here";
    GLInterfaceGLES& gl = m_Device->GetGL();
    // Six bytes serve both kinds: one texel for each face of the cube, and just the first one for
    // the 2D texture.
    const uint8_t alpha[6] = { 9, 9, 9, 9, 9, 9 };
    for (TextureDimension kind : { kTexDim2D, kTexDimCube })
    {
        SCOPED_TRACE(kind);
        const TextureID texture = m_Device->CreateTextureID();
        if (kind == kTexDimCube)
            m_Device->UploadTextureCube(texture, alpha, 1, sizeof(alpha), 1, kTexFormatAlpha8, 1, 0, kTexColorSpaceLinear);
        else
            m_Device->UploadTexture2D(texture, kTexDim2D, alpha, 1, 1, 1, kTexFormatAlpha8, 1, 0, 0, kTexColorSpaceLinear);
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(texture);
        ASSERT_NE(record, nullptr);
        gl.gl.glBindTexture(record->target, record->texture);
        GLint swizzle[4] = {};
        gl.gl.glGetTexParameteriv(record->target, GL_TEXTURE_SWIZZLE_R, &swizzle[0]);
        gl.gl.glGetTexParameteriv(record->target, GL_TEXTURE_SWIZZLE_A, &swizzle[3]);
        // The texture was bound past the interface to read its parameters, so the cache has to be
        // reset.
        m_Device->InvalidateState();
        // An alpha texture has no colour, so sampling its red has to give 0 although the value is
        // stored in the red channel.
        EXPECT_EQ(swizzle[0], GL_ZERO);
        EXPECT_EQ(swizzle[3], GL_RED) << "stored as one red channel, sampled as alpha";
        m_Device->DeleteTexture(texture);
    }
}

TEST_P(GfxDeviceGLESResourcesTest, ARegionUploadIsStoredLikeItsTexture)
{
    GLInterfaceGLES& gl = m_Device->GetGL();
    // Pure red, rows 0-1, and pure blue, rows 2-3, as one DXT1 block (see the decoding test).
    const uint8_t redOverBlue[8] = { 0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x55 };
    // One texel each. The blue one is written with alpha first, so storing it without conversion
    // would give (255, 0, 0, 255), which is red.
    const uint8_t blueARGB[4] = { 255, 0, 0, 255 }, greenRGBA[4] = { 0, 255, 0, 255 };
    struct Case
    {
        const char* what;
        int format;
        bool decoded; // the GPU lacks the format
        const uint8_t* region;
        size_t size;
        int regionSide; // a square region at (4, 4) of an 8x8 texture
        bool writes;
        uint8_t expected[4]; // texel (4, 4) afterwards
    };
    // The second row uploads a whole 4 x 4 block at (4, 4), whose first texel is red. The third
    // gives 3 bytes for a texel of 4, so the texel has to keep its former value.
    const Case cases[] = {
        { "ARGB32, stored as RGBA32", 5, false, blueARGB, 4, 1, true, { 0, 0, 255, 255 } },
        { "DXT1 the GPU lacks, stored decoded", 10, true, redOverBlue, 8, 4, true, { 255, 0, 0, 255 } },
        { "data shorter than the rectangle: nothing written", 4, false, greenRGBA, 3, 1, false, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphicsCapabilities& caps = GetGraphicsCapabilities();
        const bool saved = caps.textureFormatSupported[c.format];
        if (c.decoded)
            caps.textureFormatSupported[c.format] = false;
        const TextureID texture = m_Device->CreateTextureID();
        std::vector<uint8_t> before, after;
        {
            ConsoleCapture console; // the decoding warning
            std::vector<uint8_t> zeros(static_cast<size_t>(GetTextureSize(8, 8, c.format)), 0);
            m_Device->UploadTexture2D(texture, kTexDim2D, zeros.data(), zeros.size(), 8, 8, c.format, 1, 0, 0, kTexColorSpaceLinear);
            const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(texture);
            ASSERT_NE(record, nullptr);
            // The contents before the region upload are read back and not assumed, since zero
            // bytes in a compressed format need not decode to zero.
            before = ReadTextureImage(*record, 0, 8, 8);
            m_Device->UploadTextureRegion2D(texture, c.region, c.size, 0, 4, 4, c.regionSide, c.regionSide, c.format, kTexColorSpaceLinear);
            after = ReadTextureImage(*record, 0, 8, 8);
        }
        caps.textureFormatSupported[c.format] = saved;
        EXPECT_EQ(gl.gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        ASSERT_EQ(after.size(), 8u * 8 * 4);
        ASSERT_EQ(before.size(), after.size());
        // Byte offsets in the 8 x 8 image: texel (4, 4) is the region's first and starts at 144;
        // texel (3, 3) at 108 is its diagonal neighbour and lies outside.
        const size_t inside = (4 * 8 + 4) * 4, outside = (3 * 8 + 3) * 4;
        EXPECT_EQ(std::memcmp(&after[inside], c.writes ? c.expected : &before[inside], 4), 0);
        EXPECT_EQ(std::memcmp(&after[outside], &before[outside], 4), 0) << "outside the region";
        m_Device->DeleteTexture(texture);
    }
}

TEST_P(GfxDeviceGLESResourcesTest, AnIncompleteFramebufferReportNamesEachAttachment)
{
    GLInterfaceGLES& gl = m_Device->GetGL();
    GLuint texture = 0;
    gl.gl.glGenTextures(1, &texture);
    gl.gl.glBindTexture(GL_TEXTURE_2D, texture); // no storage: an incomplete attachment
    GLNameInContext framebuffer = gl.GenFramebuffer();
    // The framebuffer has to be bound before the attachment, since GL attaches to whatever is
    // bound.
    gl.BindFramebuffer(0, framebuffer);
    gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    LogCapture log;
    // With true as the second argument the check writes its report to the log; with false it just
    // answers.
    EXPECT_FALSE(gl.CheckFramebuffer(framebuffer, true));
    ASSERT_EQ(log.Entries().size(), 1u);
    const std::string expected =
        "Framebuffer fail: INCOMPLETE_ATTACHMENT\nDetailed description:\nGL_COLOR_ATTACHMENT0 Type:GL_TEXTURE Value:" + std::to_string(texture) + "\n";
    // The whole message is compared, as it is what a user sees: the reason, then one line for each
    // attachment with its type and GL name.
    EXPECT_EQ(log.Entries()[0].message, expected);
    EXPECT_FALSE(gl.CheckFramebuffer(framebuffer, false));
    EXPECT_EQ(log.Entries().size(), 1u) << "the probe's check reports nothing";
    // The second name is the framebuffer to go back to, 0 in the same context, because the deleted
    // one is still bound.
    gl.DeleteFramebuffer(framebuffer, GLNameInContext{ 0, gl.m_Context });
    gl.gl.glDeleteTextures(1, &texture);
    m_Device->InvalidateState();
}

TEST_P(GfxDeviceGLESResourcesTest, SRGBWriteIsNeverReportedOnThisDevice)
{
    m_Device->SetSRGBWrite(true);
    EXPECT_FALSE(m_Device->GetSRGBWrite());
    // Looks at the cached GL state too, since the getter alone could answer false while the switch
    // was in fact on.
    EXPECT_EQ(m_Device->GetGL().m_Cache.enabledCaps & (1u << kGLCapFramebufferSRGB), 0u) << "the write control is cleared on GLES";
    m_Device->SetSRGBWrite(false);
}

TEST_P(GfxDeviceGLESResourcesTest, EachLayerOfATextureArrayGetsItsOwnImage)
{
    if (!CanReadKind(kTexDim2DArray))
        GTEST_SKIP() << "no 2D array textures at this level";
    // Three 1x1 layers: red, green, blue; the data of a fourth layer is missing.
    const uint8_t layers[12] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255 };
    const TextureID texture = m_Device->CreateTextureID();
    // Image size 4, width 1, height 1 and three layers, followed by format 4 and one level.
    m_Device->UploadTexture2DArray(texture, layers, 4, 1, 1, 3, 4, 1, 0, kTexColorSpaceLinear);
    const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(texture);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->target, static_cast<GLenum>(GL_TEXTURE_2D_ARRAY));
    EXPECT_EQ(record->depth, 3);
    for (int layer = 0; layer < 3; ++layer)
    {
        SCOPED_TRACE(layer);
        const std::vector<uint8_t> px = ReadTextureImage(*record, layer, 1, 1);
        ASSERT_EQ(px.size(), 4u);
        // Layer n has to hold bytes 4n to 4n + 3. Three different colours show a layer that got
        // its neighbour's image.
        EXPECT_EQ(std::memcmp(px.data(), layers + layer * 4, 4), 0);
    }
    m_Device->DeleteTexture(texture);
    int tileX = 0, tileY = 0;
    // Callers divide by the tile size, so a device without sparse textures still has to write a
    // size that is not 0.
    m_Device->CreateSparseTexture(m_Device->CreateTextureID(), 64, 64, 4, 1, &tileX, &tileY);
    if (!GetGraphicsCapabilities().gl.hasSparseTextures)
    {
        EXPECT_EQ(tileX, 1);
        EXPECT_EQ(tileY, 1) << "no sparse textures: a 1x1 tile";
    }
}

using testsupport::RestoreOnExit;

// Answers each query with 16, so a page is 16 texels wide and 16 high.
void GL_APIENTRY SixteenTexelPages(GLenum, GLenum, GLenum, GLsizei, GLint* params)
{
    *params = 16;
}
// The storage in this test is not sparse, so committing pages has nothing to act on.
void GL_APIENTRY IgnorePageCommitment(GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLboolean) {}

// The drivers here have no sparse textures: the caps flag and the page queries are faked, the
// storage is real. A device made after the first finds none of the first one's sparse textures.
TEST_P(GfxDeviceGLESResourcesTest, ADeviceMadeAgainFindsNoSparseTextureOfTheOneBefore)
{
    if (m_Device->GetGL().m_Level < kGLLevelES30)
        GTEST_SKIP() << "sparse storage is immutable storage, which ES2 lacks";
    const TextureID texture = m_Device->CreateTextureID();
    {
        // The three guards put the flag and the entries back at the end of this block, before the
        // device is destroyed, so its shutdown works with the real functions.
        RestoreOnExit<bool> caps(GetGraphicsCapabilities().gl.hasSparseTextures);
        GLFunctionsGLES& gl = m_Device->GetGL().gl;
        RestoreOnExit<decltype(gl.glGetInternalformativ)> pageSize(gl.glGetInternalformativ);
        RestoreOnExit<decltype(gl.glTexPageCommitmentEXT)> commitment(gl.glTexPageCommitmentEXT);
        GetGraphicsCapabilities().gl.hasSparseTextures = true;
        gl.glGetInternalformativ = &SixteenTexelPages;
        gl.glTexPageCommitmentEXT = &IgnorePageCommitment;
        int tileX = 0, tileY = 0;
        m_Device->CreateSparseTexture(texture, 64, 64, 4, 1, &tileX, &tileY);
        // The tile size handed to the caller is the page size the driver reported.
        EXPECT_EQ(tileX, 16);
        EXPECT_EQ(tileY, 16);
        const GfxDeviceGLES::SparseTextureGLES* entry = m_Device->FindSparseTexture(texture);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->width, 64);
        EXPECT_EQ(entry->tileWidth, 16);
        // The sparse parameters the driver does not know leave errors behind.
        while (gl.glGetError() != GL_NO_ERROR)
        {
        }
    }
    // Two steps, not one: resetting with a new scope straight away would build the second device
    // before the first is gone. The ID is kept, so the look-up below uses the very same number.
    m_Scope.reset();
    m_Scope.reset(new DeviceScope(GetParam()));
    m_Device = m_Scope->Device();
    ASSERT_NE(m_Device, nullptr);
    EXPECT_EQ(m_Device->FindSparseTexture(texture), nullptr) << "the entry went with the device that made it";
}

// A fixture derived from another needs its own line. The tests written for the base fixture are
// not repeated under this one.
INSTANTIATE_TEST_SUITE_P(API, GfxDeviceGLESResourcesTest, testing::Values(3, 2), [](const testing::TestParamInfo<int>& info) {
    return info.param == 3 ? std::string("ES3") : std::string("ES2");
});
} // namespace

// ---- The generic dynamic vertex buffer over memory buffers (no GL)

namespace genericdynamicvbotests_detail
{
// Memory buffers, the generic buffer as the device's own (in the usage mode and with the
// minimum sizes asked for), and every draw with the indices and the first vertex's bytes it
// reads.
class GenericVBODevice : public gfxtest::CountingGfxDevice
{
public:
    // What one draw asked for, with the data it would read copied out at that moment, because the
    // buffers may be written again before the test looks.
    struct Draw
    {
        PrimitiveTopology topology;
        int streamCount;
        GfxBuffer* vertexBuffer;
        GfxBuffer* secondStream;
        std::vector<uint16_t> indices;
        int32_t firstVertex, baseVertex, vertexCount;
        std::vector<uint8_t> firstVertexBytes; // of the first vertex the draw reads
    };
    explicit GenericVBODevice(uint32_t mode = 1, uint32_t minVertexBytes = 0, uint32_t minIndexBytes = 0)
        : m_Mode(mode), m_MinVertexBytes(minVertexBytes), m_MinIndexBytes(minIndexBytes)
    {
    }
    // The dynamic buffer works through this device, so it is deleted here, while the overrides and
    // members of this class still exist, and not later in the base class.
    ~GenericVBODevice() override { DeleteDynamicVBO(); }
    DynamicVBO* CreateDynamicVBO() override { return new GenericDynamicVBO(*this, m_Mode, m_MinVertexBytes, m_MinIndexBytes); }
    // Notes each description that is granted. Refused requests are not noted, so created.size() is
    // the number of buffers there are.
    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void* initialData, uint32_t flags) override
    {
        if (refuseBuffers)
            return nullptr;
        created.push_back(desc);
        return CountingGfxDevice::CreateBuffer(desc, initialData, flags);
    }
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount, VertexDeclaration*,
                     uint32_t) override
    {
        for (int i = 0; i < rangeCount; ++i)
        {
            const DrawRange& r = ranges[i];
            Draw d{ r.topology, streamCount, streams[0].buffer, streamCount > 1 ? streams[1].buffer : nullptr, {}, r.firstVertex, r.baseVertex, r.vertexCount, {} };
            if (indices != nullptr)
            {
                d.indices.resize(static_cast<size_t>(r.indexCount));
                // The first index is given as a byte offset, while the count is in indices of 2
                // bytes each.
                std::memcpy(d.indices.data(), static_cast<gfxtest::MemoryBuffer*>(indices)->bytes.data() + r.firstIndexByte, d.indices.size() * 2);
            }
            const auto& bytes = static_cast<gfxtest::MemoryBuffer*>(streams[0].buffer)->bytes;
            // The first vertex read is the sum of the range's first and base vertex, counted in
            // strides of the first stream.
            const size_t at = static_cast<size_t>(r.firstVertex + r.baseVertex) * streams[0].stride;
            d.firstVertexBytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + streams[0].stride));
            draws.push_back(std::move(d));
        }
    }
    std::vector<Draw> draws;
    std::vector<BufferDesc> created;
    // Set by a test to make the device behave as if it were out of memory.
    bool refuseBuffers = false;

private:
    uint32_t m_Mode, m_MinVertexBytes, m_MinIndexBytes;
};

// Reserves a chunk of vertices filled with the given byte, releases it whole and draws it.
DynamicVBOChunkHandle DrawFilledChunk(GenericVBODevice& device, uint32_t stride, uint32_t vertices, uint8_t fill, DynamicVBOChunkHandle handle = {})
{
    // The handle comes in by value and goes back as the result. Passing one kept from an earlier
    // frame shows how the buffer treats an old handle; the default is an empty one.
    DynamicVBO& vbo = device.GetDynamicVBO();
    EXPECT_TRUE(vbo.GetChunk(stride, vertices, 0, kPrimitiveTriangles, &handle));
    // A failed reservation leaves no place to write to. The expectation above has reported it by
    // then, and writing would crash.
    if (handle.vertexData != nullptr)
        std::memset(handle.vertexData, fill, size_t(stride) * vertices);
    vbo.ReleaseChunk(&handle, vertices, 0);
    vbo.DrawChunk(handle, 0x1, 0x1, device.DeviceDeclaration(), nullptr, 0);
    return handle;
}
} // namespace genericdynamicvbotests_detail

using genericdynamicvbotests_detail::DrawFilledChunk;
using genericdynamicvbotests_detail::GenericVBODevice;

// GL ES draws no quads, so each group of four vertices becomes the triangles 0, 1, 2 and 0, 2, 3
// when the chunk is released.
TEST(GenericDynamicVBO, QuadsBecomeTrianglesAtReleaseAndChunksWithoutEnoughDataDrawNothing)
{
    struct Case
    {
        const char* name;
        PrimitiveTopology topology;
        uint32_t vertices, verticesReleased;
        std::vector<uint16_t> indices; // reserved with indices when not empty
        uint32_t indicesReleased;
        bool draws;
        std::vector<uint16_t> expected;
    };
    // Eight vertices make two quads; the second continues at 4, which gives 4, 5, 6, 4, 6, 7.
    // Three vertices or three indices do not make a whole quad, so there is nothing to draw. For
    // an indexed quad the chunk's own indices are put into the pattern in place of the vertex
    // numbers.
    const Case cases[] = {
        { "8 quad vertices", kPrimitiveQuads, 8, 8, {}, 0, true, { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 } },
        { "3 quad vertices", kPrimitiveQuads, 3, 3, {}, 0, false, {} },
        { "indexed quad (4, 5, 6, 7)", kPrimitiveQuads, 8, 8, { 4, 5, 6, 7 }, 4, true, { 4, 5, 6, 4, 6, 7 } },
        { "indexed quad of 3 indices", kPrimitiveQuads, 8, 8, { 0, 1, 2 }, 3, false, {} },
        { "indexed triangles released without indices", kPrimitiveTriangles, 3, 3, { 0, 1, 2 }, 0, false, {} },
        { "triangles released with no vertices", kPrimitiveTriangles, 3, 0, {}, 0, false, {} },
        { "plain triangles", kPrimitiveTriangles, 3, 3, {}, 0, true, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GenericVBODevice device;
        DynamicVBO& vbo = device.GetDynamicVBO();
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.GetChunk(12, c.vertices, static_cast<uint32_t>(c.indices.size()), c.topology, &handle));
        std::memset(handle.vertexData, 0, 12u * c.vertices);
        if (!c.indices.empty())
            std::memcpy(handle.indexData, c.indices.data(), c.indices.size() * 2);
        vbo.ReleaseChunk(&handle, c.verticesReleased, c.indicesReleased);
        vbo.DrawChunk(handle, 0x1, 0x1, device.DeviceDeclaration(), nullptr, 0);
        ASSERT_EQ(device.draws.size(), c.draws ? 1u : 0u);
        if (!c.draws)
            continue;
        // The draw arrives as triangles whatever topology was reserved.
        EXPECT_EQ(device.draws[0].topology, kPrimitiveTriangles);
        EXPECT_EQ(device.draws[0].indices, c.expected);
        EXPECT_EQ(device.draws[0].vertexCount, static_cast<int32_t>(c.vertices));
    }
}

TEST(GenericDynamicVBO, RequestedChannelsTheChunkLacksComeFromTheDefaultStreams)
{
    GenericVBODevice device;
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &handle));
    vbo.ReleaseChunk(&handle, 3, 0);
    // The first mask is what the shader asks for, the second what the chunk supplies. 0x5 against
    // 0x1 leaves bit 2 without data, and that channel has to come from a second stream.
    vbo.DrawChunk(handle, 0x5, 0x1, device.DeviceDeclaration(), nullptr, 0); // colour requested, positions supplied
    vbo.DrawChunk(handle, 0x1, 0x1, device.DeviceDeclaration(), nullptr, 0);
    ASSERT_EQ(device.draws.size(), 2u);
    int stride = 0;
    EXPECT_EQ(device.draws[0].streamCount, 2);
    // The second stream has to be the shared default buffer itself and not one made for this draw.
    // Asking for it again must return the same buffer.
    EXPECT_EQ(device.draws[0].secondStream, device.GetDefaultVertexBuffer(0, 3, &stride));
    EXPECT_EQ(device.draws[1].streamCount, 1);
}

TEST(GenericDynamicVBO, AReservationFirstReleasesTheDevicesOwnOpenChunk)
{
    // The device's open chunk (immediate mode, the per-mesh batch) holds a mapping of the
    // shared buffers: it must be out before the next chunk is mapped, and then stays closed.
    struct Case
    {
        const char* name;
        bool immediate;
    };
    const Case cases[] = { { "immediate mode", true }, { "per-mesh dynamic batch", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GenericVBODevice device(2, 0x100000, 0x10000);
        DynamicVBO& vbo = device.GetDynamicVBO();
        if (c.immediate)
        {
            // Opens a chunk without closing it. Three vertices are written, so if it were drawn by
            // mistake it would show as a draw.
            device.ImmBegin(kPrimitiveTriangles, 0x1);
            for (int i = 0; i < 3; ++i)
                device.ImmVertex(static_cast<float>(i), 0, 0);
        }
        else
            device.OpenDynamicBatch(0x1, 0x1, 12, device.DeviceDeclaration(), 3, 3, kPrimitiveTriangles);
        DynamicVBOChunkHandle handle;
        // The reservation under test, made while the device's own chunk is still mapped.
        ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &handle));
        if (c.immediate)
        {
            device.ImmVertex(9, 9, 9); // the primitive was cut off: nothing more is written
            device.ImmEnd();
        }
        else
            device.CloseDynamicBatch(0);
        // A pattern that neither of the open chunks wrote, so the bytes seen by the draw show
        // whose memory it read.
        std::memset(handle.vertexData, 0x5A, 36);
        vbo.ReleaseChunk(&handle, 3, 0);
        vbo.DrawChunk(handle, 0x1, 0x1, device.DeviceDeclaration(), nullptr, 0);
        ASSERT_EQ(device.draws.size(), 1u) << "only the second chunk draws";
        EXPECT_EQ(device.draws[0].firstVertexBytes, std::vector<uint8_t>(12, 0x5A)) << "from its own place in the buffer";
    }
}

// In usage mode 2 the frame's chunks are appended into one shared buffer of at least the
// minimum size (a power of two), each starting on a whole vertex of its own stride; the next
// frame writes from the start again, and a handle kept from the frame before names no chunk
// of the new one: its next reservation takes a new chunk. Mode 1 gives each chunk a buffer of
// its exact size.
TEST(GenericDynamicVBO, ChunksCountTheirVertexAndIndexBytes)
{
    GenericVBODevice device(2, 0x100000, 0x10000);
    DynamicVBO& vbo = device.GetDynamicVBO();
    // A copy, since the getter returns the running totals and the differences below need their
    // value from before.
    const DynamicVBO::Statistics before = vbo.GetStatistics();
    DynamicVBOChunkHandle indexed, plain;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, &indexed));
    vbo.ReleaseChunk(&indexed, 4, 6);
    ASSERT_TRUE(vbo.GetChunk(12, 5, 0, kPrimitiveTriangles, &plain));
    vbo.ReleaseChunk(&plain, 5, 0);
    const DynamicVBO::Statistics& after = vbo.GetStatistics();
    EXPECT_EQ(after.vertexAllocations - before.vertexAllocations, 2u);
    // 4 vertices of 16 bytes and 5 of 12 make 124 bytes. The second chunk has no indices, so it
    // adds nothing to the index counts: one allocation of 6 * 2 = 12 bytes.
    EXPECT_EQ(after.vertexBytes - before.vertexBytes, 16u * 4 + 12u * 5);
    EXPECT_EQ(after.indexAllocations - before.indexAllocations, 1u);
    EXPECT_EQ(after.indexBytes - before.indexBytes, 6u * 2);
}

TEST(GenericDynamicVBO, ChunksAreLaidOutByUsageModeAndEachFrameWritesFromTheStart)
{
    GenericVBODevice device(2, 0x100000, 0x10000);
    const DynamicVBOChunkHandle first = DrawFilledChunk(device, 10, 13, 0x11); // 130 bytes
    // The buffer holds 130 bytes at this point. A vertex of 20 bytes has to start at a multiple of
    // 20, so the chunk begins at 140, which is vertex 7; the 10 bytes between are left free.
    const DynamicVBOChunkHandle second = DrawFilledChunk(device, 20, 30, 0x22);
    // Vertices 25 and 26 of the second chunk, which holds 30. Within the shared buffer that is
    // vertex 7 + 25 = 32.
    DynamicVBODrawRange range{ 20, 25, 2, 0, 0 };
    device.GetDynamicVBO().DrawChunk(second, 0x1, 0x1, device.DeviceDeclaration(), &range, 1);
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_EQ(device.draws[0].firstVertex, 0);
    EXPECT_EQ(device.draws[1].firstVertex, 7) << "stride 20 after 130 bytes starts at byte 140";
    EXPECT_EQ(device.draws[1].vertexBuffer, device.draws[0].vertexBuffer);
    EXPECT_EQ(device.draws[1].firstVertexBytes, std::vector<uint8_t>(20, 0x22));
    EXPECT_EQ(device.draws[2].firstVertex, 7 + 25) << "a range's first vertex counts from the chunk's";
    // All three draws came from one buffer of 1 MiB, the minimum size that was asked for.
    ASSERT_EQ(device.created.size(), 1u);
    EXPECT_EQ(device.created[0].size, 0x100000u);
    EXPECT_EQ(device.created[0].target, kGfxBufferTargetVertex);
    EXPECT_EQ(device.created[0].updateMode, 2);
    // A chunk larger than the buffer has room for goes to a second one, of the next power of two.
    DrawFilledChunk(device, 16, 0x18000, 0x33);
    // 0x18000 vertices of 16 bytes are 1.5 MiB. They do not fit into the first buffer at all, and
    // the next power of two is 2 MiB.
    ASSERT_EQ(device.created.size(), 2u);
    EXPECT_EQ(device.created[1].size, 0x200000u);
    EXPECT_EQ(device.draws.back().firstVertex, 0);

    // Starts the next frame. From here the first buffer is written from its beginning again, so
    // the handles kept above point at places that will hold other data.
    device.AdvanceDynamicBufferFrame(AdvanceMainThreadFrame());
    device.draws.clear();
    device.GetDynamicVBO().DrawChunk(first, 0x1, 0x1, device.DeviceDeclaration(), nullptr, 0);
    EXPECT_TRUE(device.draws.empty()) << "the chunk of the frame before is gone";
    // Hands the old handle back in. Were it taken as still valid, the new data would go to the old
    // chunk's place.
    const DynamicVBOChunkHandle again = DrawFilledChunk(device, 20, 30, 0x44, second);
    EXPECT_NE(again.chunkFrame, second.chunkFrame) << "the kept handle was replaced by a chunk of the new frame";
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].firstVertex, 0) << "the new frame writes from the start of the first buffer";
    EXPECT_EQ(device.draws[0].vertexBuffer, static_cast<GenericDynamicVBO&>(device.GetDynamicVBO()).GetVertexBuffers()[0]);
    EXPECT_EQ(device.draws[0].firstVertexBytes, std::vector<uint8_t>(20, 0x44));

    // The other mode, where nothing is shared: 3 vertices of 12 bytes give a buffer of 36 bytes
    // and 3 of 8 bytes one of 24, with no rounding up.
    GenericVBODevice exact(1);
    DrawFilledChunk(exact, 12, 3, 0x55);
    DrawFilledChunk(exact, 8, 3, 0x66);
    ASSERT_EQ(exact.created.size(), 2u);
    EXPECT_EQ(exact.created[0].size, 36u);
    EXPECT_EQ(exact.created[1].size, 24u);
    EXPECT_EQ(exact.created[1].updateMode, 1);
    ASSERT_EQ(exact.draws.size(), 2u);
    EXPECT_EQ(exact.draws[1].firstVertexBytes, std::vector<uint8_t>(8, 0x66));
}

// A chunk shared by geometry jobs of several strides is reserved in a common multiple of them
// and drawn in ranges of each job's own stride: a range is drawn when its bytes lie within what
// was released, however its stride divides the chunk's.
TEST(GenericDynamicVBO, ARangeOfAFinerStrideIsDrawnWithinTheReleasedBytes)
{
    struct Case
    {
        const char* name;
        DynamicVBODrawRange range;
        bool draws;
    };
    // 10 vertices of 24 bytes: 240 bytes, 60 vertices of 4 bytes.
    const Case cases[] = {
        { "the chunk's own stride, all of it", { 24, 0, 10, 0, 0 }, true },
        { "the chunk's own stride, one past the end", { 24, 1, 10, 0, 0 }, false },
        { "a quarter stride, the last bytes", { 4, 40, 20, 0, 0 }, true },
        { "a quarter stride, past the end", { 4, 41, 20, 0, 0 }, false },
    };
    // The end of a range is compared in bytes with the 240 released. Vertices 40 to 59 of 4 bytes
    // end at exactly 240 and are drawn; starting at 41 they end at 244 and are not. In the chunk's
    // own stride (1 + 10) * 24 is 264, also past the end.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GenericVBODevice device;
        DynamicVBO& vbo = device.GetDynamicVBO();
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.GetChunk(24, 10, 0, kPrimitiveTriangles, &handle));
        // Each byte holds its own offset. 240 values fit into a byte without repeating, so the
        // bytes a draw reads tell where it read them.
        for (uint32_t i = 0; i < 240; ++i)
            static_cast<uint8_t*>(handle.vertexData)[i] = static_cast<uint8_t>(i);
        vbo.ReleaseChunk(&handle, 10, 0);
        vbo.DrawChunk(handle, 0x1, 0x1, device.DeviceDeclaration(), &c.range, 1);
        ASSERT_EQ(device.draws.size(), c.draws ? 1u : 0u);
        if (!c.draws)
            continue;
        EXPECT_EQ(device.draws[0].vertexCount, static_cast<int32_t>(c.range.vertexCount));
        // The start in bytes is counted in the range's stride: vertex 40 of 4 bytes is byte 160,
        // so the bytes 160 to 163 are expected.
        const uint32_t at = c.range.firstVertex * c.range.stride;
        std::vector<uint8_t> expected(c.range.stride);
        for (uint32_t i = 0; i < c.range.stride; ++i)
            expected[i] = static_cast<uint8_t>(at + i);
        EXPECT_EQ(device.draws[0].firstVertexBytes, expected) << "the range's first vertex, in its own stride";
    }
}

TEST(GenericDynamicVBO, AReservationThatGetsNoMemoryFailsWithNoPointersAndDrawsNothing)
{
    struct Case
    {
        const char* name;
        bool refuseBuffers;
        uint32_t stride, vertices, indices;
    };
    // The last two rows go past 32 bits. 2^20 vertices of 2^20 bytes are 2^40, which would wrap to
    // 0, and 0xFFFFFFFF indices of 2 bytes would wrap to 0xFFFFFFFE. The sizes have to be worked
    // out in a wider type and refused.
    const Case cases[] = {
        { "the device gives no buffer", true, 12, 3, 3 },
        { "1 TiB of vertices", false, 1u << 20, 1u << 20, 0 },
        { "4 GiB of indices", false, 12, 4, 0xFFFFFFFFu },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GenericVBODevice device;
        DynamicVBO& vbo = device.GetDynamicVBO();
        device.refuseBuffers = c.refuseBuffers;
        DynamicVBOChunkHandle handle;
        EXPECT_FALSE(vbo.GetChunk(c.stride, c.vertices, c.indices, kPrimitiveTriangles, &handle));
        EXPECT_FALSE(vbo.LastReserveSucceeded());
        // Both pointers have to be null even if one half could have been had, so a caller that
        // tests either of them notices the failure.
        EXPECT_EQ(handle.vertexData, nullptr);
        EXPECT_EQ(handle.indexData, nullptr);
        // Callers may release and draw without looking at the result, so both have to put up with
        // a handle whose reservation failed. The counts of 3 are claims that nothing stands
        // behind.
        vbo.ReleaseChunk(&handle, 3, 3);
        vbo.DrawChunk(handle, 0x1, 0x1, device.DeviceDeclaration(), nullptr, 0);
        EXPECT_TRUE(device.draws.empty()) << "the chunk was closed empty";
    }
}

namespace
{
// The events in the order they arrived, as one text, so a single comparison covers order and
// number.
std::string s_DeviceEvents;
void RecordCreated() { s_DeviceEvents += "created "; }
void RecordLost() { s_DeviceEvents += "lost "; }
void RecordDestroying() { s_DeviceEvents += "destroying "; }
bool s_ReportLost = false;
// Answers through the pointer. The return value of true says that the question could be answered,
// not that the context is lost.
bool ReportContextLost(bool* lost)
{
    *lost = s_ReportLost;
    return true;
}
} // namespace

// What keeps device content hears of it through the three lists: the main device's creation,
// a lost context (before its resources are dropped, and again as created once they are made
// anew), and its destruction. A recovery without a loss tells nobody.
TEST(GfxDeviceGLESLifetime, TheDeviceTellsItsListsOfCreationLossAndDestruction)
{
    GFX_REQUIRE_EGL();
    s_DeviceEvents.clear();
    // Registered before the device is made, since the creation itself is the first event to be
    // seen.
    g_GfxDeviceCreatedCallbacks.Register(&RecordCreated);
    g_GfxDeviceLostCallbacks.Register(&RecordLost);
    g_GfxDeviceDestroyingCallbacks.Register(&RecordDestroying);
    GLESShellHooks& hooks = GetGLESShellHooks();
    const GLESShellHooks saved = hooks;
    {
        DeviceScope scope(3);
        ASSERT_NE(scope.Device(), nullptr);
        EXPECT_EQ(s_DeviceEvents, "created ");
        // Put in after the device has started, so that just the recovery below asks it.
        hooks.checkContextLost = &ReportContextLost;
        s_ReportLost = false;
        // Recovery succeeds here because nothing was lost, and the lists must stay silent.
        EXPECT_TRUE(scope.Device()->TryRecoverDevice());
        EXPECT_EQ(s_DeviceEvents, "created ");
        s_ReportLost = true;
        EXPECT_TRUE(scope.Device()->TryRecoverDevice());
        // The loss is told while the old resources can still be let go, and the creation once new
        // ones can be made. The order in the text is what users of the lists rely on.
        EXPECT_EQ(s_DeviceEvents, "created lost created ");
        // The hook is taken out before the scope ends, so the shutdown works with the shell's own
        // hooks.
        hooks = saved;
    }
    EXPECT_EQ(s_DeviceEvents, "created lost created destroying ");
    // The lists are process-wide and hold plain function pointers, so devices made by later tests
    // would go on calling these.
    g_GfxDeviceCreatedCallbacks.Unregister(&RecordCreated);
    g_GfxDeviceLostCallbacks.Unregister(&RecordLost);
    g_GfxDeviceDestroyingCallbacks.Unregister(&RecordDestroying);
}

// Before the main device is made the device set-up's list for that moment runs, with no device yet;
// once made, the device renders in the colour space the player settings give (none loaded:
// gamma).
namespace devicecreation_detail
{
std::vector<bool> s_DeviceSeenBefore;
// Notes whether there was a device at that moment, and one entry for each call, so that a list run
// twice shows as well.
void RecordWillCreate() { s_DeviceSeenBefore.push_back(IsGfxDeviceCreated() || GetMainGfxDevice() != nullptr); }
int s_ColorSpace = -1;
int ProjectColorSpace() { return s_ColorSpace; }
} // namespace devicecreation_detail

TEST(GfxDeviceGLESLifetime, TheListBeforeCreationSeesNoDeviceAndTheDeviceTakesTheProjectColourSpace)
{
    GFX_REQUIRE_EGL();
    using namespace devicecreation_detail;
    struct Case
    {
        int colorSpace;
        bool linear;
    };
    // Just 1 means linear. 0 and -1, the answer when no settings are loaded, both give gamma.
    const Case cases[] = { { 1, true }, { 0, false }, { -1, false } };
    const ColorSpaceQuery savedQuery = GetColorSpaceQuery();
    SetColorSpaceQuery(&ProjectColorSpace);
    GetWillCreateMainGfxDeviceCallbacks().Register(&RecordWillCreate);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.colorSpace);
        // Emptied before each device, so that one entry is expected every time.
        s_DeviceSeenBefore.clear();
        s_ColorSpace = c.colorSpace;
        DeviceScope scope(3);
        ASSERT_NE(scope.Device(), nullptr);
        EXPECT_EQ(s_DeviceSeenBefore, std::vector<bool>{ false }) << "the list ran once, before any device existed";
        EXPECT_EQ(scope.Device()->GetColorSpaceLinear(), c.linear);
    }
    // Both the list and the query are process-wide, so each is put back to what it was.
    GetWillCreateMainGfxDeviceCallbacks().Unregister(&RecordWillCreate);
    SetColorSpaceQuery(savedQuery);
}

// ---- Program parameters as the driver receives them
namespace programvalues_detail
{
// Values by name: floats for value parameters (vectors of four, matrices of sixteen), compute
// buffers for buffer names.
struct NamedValues : ParamValueSource
{
    // Values under their plain property names. The writer asks by name number, so each name is
    // turned into its number for the comparison.
    std::map<std::string, std::vector<float>> values;
    std::map<std::string, ComputeBufferID> buffers;
    int GetValue(int nameID, const ValueParameter& param, const uint8_t** data) override
    {
        for (const auto& [name, v] : values)
            if (FastPropertyName::IndexOf(name.c_str()).index == nameID)
            {
                *data = reinterpret_cast<const uint8_t*>(v.data());
                // Gives the number of elements and not of floats. A matrix takes 16 floats, a
                // vector 4 and a single value 1: the 32 floats of two matrices give 2, the 4
                // floats of a two-component vector give 1.
                const size_t element = (param.flags & 1) ? 16 : param.columns > 1 ? 4 : 1;
                return static_cast<int>(v.size() / element);
            }
        return 0;
    }
    bool GetTextureSlot(const TextureParameter&, GfxTextureBinding&) override { return false; }
    // An ID of 0 means that there is no buffer under this name.
    ComputeBufferID GetBuffer(int nameID) override
    {
        for (const auto& [name, id] : buffers)
            if (FastPropertyName::IndexOf(name.c_str()).index == nameID)
                return id;
        return 0;
    }
};

// A full-screen quad whose fragments are the expression, after the fragment declarations.
std::string ValueShader(const char* version, const char* declarations, const char* colour)
{
    // The version line comes first, then the matrix both stages may see. The declarations stand
    // behind the precision line, so they can leave their float precision out.
    return std::string(version) + "uniform highp mat4 orvex_MatrixVP;\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                                  "void main() { gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
                                  "#ifdef FRAGMENT\nprecision highp float;\n" +
           declarations + "out highp vec4 fragColor;\nvoid main() { fragColor = " + colour + "; }\n#endif\n";
}

// Adds nothing to its base; it gives these tests a suite name of their own.
class ProgramValuesGLES : public gfxtest::ProgramDrawingGLES
{
};
} // namespace programvalues_detail

using programvalues_detail::ProgramValuesGLES;

// Unsigned uniforms, matrices in vec4-array form (three-row ones as vec3 arrays) and a draw
// shader's storage buffer all reach the fragments.
TEST_F(ProgramValuesGLES, EveryKindOfParameterReachesTheFragments)
{
    const bool storage = GetGraphicsCapabilities().gl.hasComputeShaders;
    // Storage buffers come with compute shaders. Where those are missing the ID stays 0 and the
    // row that needs it is left out.
    const ComputeBufferID tint = storage ? m_Device->CreateComputeBufferID() : 0;
    if (storage)
    {
        // One element of 16 bytes, which is the single vec4 that the shader's block declares.
        m_Device->CreateComputeBuffer(tint, 1, 16, 0);
        const float green[4] = { 0.0f, 0.8f, 0.0f, 1.0f };
        m_Device->SetComputeBufferData(tint, green, sizeof(green));
    }
    // Two 4 x 4 matrices one after the other, each stored by columns. The second starts at 16, so
    // 16 + 4 + 1 is its column 1, row 1. Using the second one shows that the step from matrix to
    // matrix is right too.
    std::vector<float> rotations(32, 0.0f);
    rotations[16 + 4 + 1] = 0.6f; // second matrix, its column 1, row 1
    rotations[16 + 8 + 2] = 0.4f; // second matrix, column 2, row 2
    std::vector<float> fours(32, 0.0f);
    fours[16 + 12 + 3] = 0.2f; // second matrix, its last element
    struct Case
    {
        const char* name;
        const char* version;
        const char* declarations;
        const char* colour;
        bool needsStorage;
        uint8_t expected[3];
    };
    // In the 3x3 row each matrix takes three vec3, so index 4 is column 1 and index 5 column 2 of
    // the second matrix: 0.6 gives 153 and 0.4 gives 102. In the 4x4 row index 7 is the last
    // column of the second one, and its w of 0.2 gives 51.
    const Case cases[] = {
        { "unsigned", "#version 300 es\n", "uniform highp uint _Count;\nuniform highp uvec2 _Pair;\n",
          "vec4(float(_Count) / 255.0, float(_Pair.y) / 255.0, 0.0, 1.0)", false, { 200, 40, 0 } },
        { "3x3 in vec3 rows", "#version 300 es\n", "uniform highp vec3 hlslcc_mtx3x3_Rot[6];\n",
          "vec4(hlslcc_mtx3x3_Rot[4].y, hlslcc_mtx3x3_Rot[5].z, hlslcc_mtx3x3_Rot[0].x, 1.0)", false, { 153, 102, 0 } },
        { "4x4 in vec4 rows", "#version 300 es\n", "uniform highp vec4 hlslcc_mtx4x4_Four[8];\n",
          "vec4(hlslcc_mtx4x4_Four[7].w, hlslcc_mtx4x4_Four[0].x, 0.0, 1.0)", false, { 51, 0, 0 } },
        { "storage buffer", "#version 310 es\n", "layout(std430, binding = 0) buffer Tint { highp vec4 tint; };\n", "tint", true, { 0, 204, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needsStorage && !storage)
            continue;
        programvalues_detail::NamedValues values;
        // The values come as floats also for the unsigned uniforms, so they have to be converted
        // before they are sent; passed on as raw bits, 200.0 would be a huge number.
        values.values["_Count"] = { 200.0f };
        values.values["_Pair"] = { 7.0f, 40.0f, 0.0f, 0.0f };
        // Stored under the plain name. The prefix hlslcc_mtx3x3_ in the shader says how the matrix
        // is laid out and is not part of the property's name.
        values.values["_Rot"] = rotations;
        values.values["_Four"] = fours;
        values.buffers["Tint"] = tint;
        const std::string glsl = programvalues_detail::ValueShader(c.version, c.declarations, c.colour);
        const std::vector<uint8_t> pixels = DrawWith(4, 4, glsl, 0, [this](uint32_t mask) { gfxtest::DrawFullScreenQuad(*m_Device, mask); }, &values);
        // Pixel 5 of the 4 x 4 target is (1, 1), away from the edges. The alpha is not compared.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pixels[5 * 4 + k], c.expected[k], 2) << "channel " << k;
    }
    if (storage)
        m_Device->DestroyComputeBuffer(tint);
}

// Square and non-square matrices declared as GL matrices reach the fragments, each in its own
// shape taken from the column-major 4x4 source.
TEST_F(ProgramValuesGLES, MatricesOfEveryShapeReachTheFragments)
{
    // One 4 x 4 source by columns, from which each shape takes its own part. The five elements set
    // are the ones the shaders read as non-zero, and the rest are 0.
    std::vector<float> source(16, 0.0f);
    source[1 * 4 + 1] = 0.6f; // column 1, row 1
    source[1 * 4 + 2] = 0.2f; // column 1, row 2
    source[2 * 4 + 1] = 0.4f; // column 2, row 1
    source[3 * 4 + 1] = 0.8f; // column 3, row 1
    source[1 * 4 + 3] = 1.0f; // column 1, row 3
    struct Case
    {
        const char* declarations;
        const char* colour;
        uint8_t expected[3];
    };
    // GLSL names a matrix by columns, then rows, and indexes it the same way: _M[1][2] is column
    // 1, row 2, here 0.2 or 51. Taking the floats in one run would go wrong: for mat2 the element
    // [1][1] would then be float 3, which is 0, and not float 5, which is 0.6 or 153.
    const Case cases[] = {
        { "uniform highp mat2 _M;\n", "vec4(_M[1][1], _M[0][0], 0.0, 1.0)", { 153, 0, 0 } },
        { "uniform highp mat2x3 _M;\n", "vec4(_M[1][2], _M[1][1], 0.0, 1.0)", { 51, 153, 0 } },
        { "uniform highp mat2x4 _M;\n", "vec4(_M[1][3], _M[1][2], 0.0, 1.0)", { 255, 51, 0 } },
        { "uniform highp mat3x2 _M;\n", "vec4(_M[2][1], _M[1][1], 0.0, 1.0)", { 102, 153, 0 } },
        { "uniform highp mat3x4 _M;\n", "vec4(_M[2][1], _M[1][3], 0.0, 1.0)", { 102, 255, 0 } },
        { "uniform highp mat4x2 _M;\n", "vec4(_M[3][1], _M[2][1], 0.0, 1.0)", { 204, 102, 0 } },
        { "uniform highp mat4x3 _M;\n", "vec4(_M[3][1], _M[1][2], 0.0, 1.0)", { 204, 51, 0 } },
        { "uniform highp mat3 _M;\n", "vec4(_M[2][1], _M[1][2], 0.0, 1.0)", { 102, 51, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.declarations);
        programvalues_detail::NamedValues values;
        // The same 16 floats are supplied for each shape; the program's description has to say how
        // many columns and rows to take from them.
        values.values["_M"] = source;
        const std::string glsl = programvalues_detail::ValueShader("#version 300 es\n", c.declarations, c.colour);
        const std::vector<uint8_t> pixels = DrawWith(4, 4, glsl, 0, [this](uint32_t mask) { gfxtest::DrawFullScreenQuad(*m_Device, mask); }, &values);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pixels[5 * 4 + k], c.expected[k], 2) << "channel " << k;
    }
}

// Every sampler form of the array and cube-array dimensions becomes a texture parameter of that
// dimension; a vec4-rows matrix name whose shape digits are no matrix shape stays an ordinary
// vector parameter under its full name.
TEST_F(ProgramValuesGLES, ArraySamplersAreTexturesAndOddMatrixNamesStayVectors)
{
    // Uses each of the six samplers and the last element of the odd array, since a driver drops
    // uniforms that have no effect, and they would then be missing from the description.
    const std::string glsl = "#version 320 es\nuniform highp mat4 orvex_MatrixVP;\n"
                             "#ifdef VERTEX\nin highp vec4 _glesVertex;\nvoid main() { gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
                             "#ifdef FRAGMENT\nprecision highp float;\n"
                             "uniform highp sampler2DArrayShadow _A;\nuniform highp isampler2DArray _B;\nuniform highp usampler2DArray _C;\n"
                             "uniform highp samplerCubeArrayShadow _D;\nuniform highp isamplerCubeArray _E;\nuniform highp usamplerCubeArray _F;\n"
                             "uniform highp vec4 hlslcc_mtx5x4_Odd[4];\nout highp vec4 fragColor;\n"
                             "void main() { fragColor = vec4(texture(_A, vec4(0.5)) + float(texture(_B, vec3(0.5)).x) + float(texture(_C, vec3(0.5)).x)"
                             " + texture(_D, vec4(0.5), 0.5) + float(texture(_E, vec4(0.5)).x) + float(texture(_F, vec4(0.5)).x)) + hlslcc_mtx5x4_Odd[3]; }\n#endif\n";
    GpuProgramSource source;
    source.text = glsl;
    CreateGpuProgramOutput output;
    GpuProgram* program = m_Device->CreateGpuProgram(4, source, output);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    const ProgramParamLayout& params = static_cast<GlslGpuProgramGLES*>(program)->GetParams();
    // Collected by name, because the order in which a driver lists its uniforms is not fixed.
    std::map<std::string, int> dims;
    for (const TextureParameter& t : params.m_Textures)
        dims[FastPropertyName(t.nameID).GetName()] = t.dim;
    const std::map<std::string, int> expected = { { "_A", kTexDim2DArray },   { "_B", kTexDim2DArray },   { "_C", kTexDim2DArray },
                                                  { "_D", kTexDimCubeArray }, { "_E", kTexDimCubeArray }, { "_F", kTexDimCubeArray } };
    EXPECT_EQ(dims, expected);
    const ValueParameter* odd = nullptr;
    for (const ValueParameter& v : params.m_Globals.values)
    {
        // If the odd name were taken for a matrix, its prefix would be cut off and it would appear
        // as "_Odd".
        EXPECT_STRNE(FastPropertyName(v.nameID).GetName(), "_Odd");
        if (std::string(FastPropertyName(v.nameID).GetName()) == "hlslcc_mtx5x4_Odd")
            odd = &v;
    }
    ASSERT_NE(odd, nullptr);
    // No flag and four columns say that it is a plain vector, and the array size of 4 is the one
    // declared in the text.
    EXPECT_EQ(odd->flags, 0);
    EXPECT_EQ(odd->columns, 4);
    EXPECT_EQ(odd->arraySize, 4);
    m_Device->DestroyGpuProgram(program);
}

// The driver gets the vertex text without the external-image extension line on the GPUs that
// refuse it there; the fragment text keeps it.
TEST_F(ProgramValuesGLES, TheExternalImageExtensionLeavesTheVertexTextWhereTheGPURefusesIt)
{
    GraphicsCapabilities& caps = GetGraphicsCapabilities();
    const GraphicsCapabilities saved = caps;
    const std::string glsl = "#version 300 es\n#extension GL_OES_EGL_image_external : enable\nuniform highp mat4 orvex_MatrixVP;\n"
                             "#ifdef VERTEX\nin highp vec4 _glesVertex;\nvoid main() { gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
                             "#ifdef FRAGMENT\nout highp vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n#endif\n";
    struct Case
    {
        bool nvidia, vertexTextures, vertexKeepsLine;
    };
    // The line is removed in one case only: on a GPU with the flag set and without vertex
    // textures. With vertex textures, or without the flag, the vertex text keeps it.
    for (const Case& c : { Case{ true, false, false }, Case{ true, true, true }, Case{ false, false, true } })
    {
        SCOPED_TRACE(testing::Message() << "nvidia " << c.nvidia << " vertex textures " << c.vertexTextures);
        // The flags are changed on the running device, since they are looked at when a program is
        // made.
        caps.gl.isNVIDIA = c.nvidia;
        caps.gl.hasVertexTextures = c.vertexTextures;
        GpuProgramSource source;
        source.text = glsl;
        CreateGpuProgramOutput output;
        GpuProgram* program = m_Device->CreateGpuProgram(4, source, output);
        ASSERT_NE(program, nullptr);
        const auto& gl = m_Device->GetGL().gl;
        GLuint shaders[4] = {};
        GLsizei count = 0;
        const auto getAttachedShaders = reinterpret_cast<PFNGLGETATTACHEDSHADERSPROC>(EAGLGetProcAddress("glGetAttachedShaders"));
        ASSERT_NE(getAttachedShaders, nullptr);
        // The shader objects are asked for from GL, so what is compared is the text the driver
        // received and not the one the device keeps.
        getAttachedShaders(static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram(), 4, &count, shaders);
        int seen = 0;
        for (GLsizei i = 0; i < count; ++i)
        {
            GLint type = 0;
            gl.glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
            char text[2048] = {};
            GLsizei length = 0;
            gl.glGetShaderSource(shaders[i], sizeof(text), &length, text);
            const bool hasLine = std::string(text).find("GL_OES_EGL_image_external") != std::string::npos;
            // The fragment text has to keep the line in all three cases; the vertex text follows
            // the row.
            EXPECT_EQ(hasLine, type == GL_VERTEX_SHADER ? c.vertexKeepsLine : true) << "stage " << type;
            ++seen;
        }
        // A program whose shaders had been detached would give none, and the loop would pass
        // without having compared a text.
        EXPECT_EQ(seen, 2);
        m_Device->DestroyGpuProgram(program);
    }
    caps = saved;
}

// A uniform block named as the engine's instancing buffer is an instancing buffer, so the
// instancing layout takes its arrays.
TEST_F(ProgramValuesGLES, TheInstancingBufferIsKnownByItsNameToo)
{
    // The block's name is all that marks it here. Its array is indexed by gl_InstanceID, so its
    // length is the number of instances that one draw can hold.
    const std::string glsl = "#version 300 es\nuniform highp mat4 orvex_MatrixVP;\nlayout(std140) uniform OrvexDrawCallInfo { highp vec4 _Colors[16]; };\n"
                             "#ifdef VERTEX\nin highp vec4 _glesVertex;\nout highp vec4 colour;\n"
                             "void main() { colour = _Colors[gl_InstanceID]; gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
                             "#ifdef FRAGMENT\nin highp vec4 colour;\nout highp vec4 fragColor;\nvoid main() { fragColor = colour; }\n#endif\n";
    GpuProgramSource source;
    source.text = glsl;
    CreateGpuProgramOutput output;
    GpuProgram* program = m_Device->CreateGpuProgram(4, source, output);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    // Just the vertex place is filled; the others are null, and building the layout has to pass
    // over them.
    const ProgramParamLayout* programs[kShaderTypeCount] = { nullptr, &static_cast<GlslGpuProgramGLES*>(program)->GetParams() };
    InstancingLayout layout;
    layout.Build(programs);
    // Taken from the array size of 16 in the block, the most instances whose values fit at once.
    EXPECT_EQ(layout.maxInstances, 16);
    ASSERT_NE(layout.FindProp(FastPropertyName::IndexOf("_Colors").index), nullptr);
    EXPECT_EQ(layout.FindProp(FastPropertyName::IndexOf("_Colors").index)->kind, kInstancedVector);
    m_Device->DestroyGpuProgram(program);
}

// The description holds plain arrays under their name without "[0]"; members of an array of
// structures are refused one by one with an error and get no parameter.
TEST_F(ProgramValuesGLES, ArraysOfStructuresAreRefusedAndPlainArraysKeepTheirName)
{
    // All members are used in the fragment stage, so that the driver reports each of them. GL
    // lists a structure array member by member, as "_Lights[0].colour" and "_Lights[1].colour",
    // and a plain array once, as "_Tints[0]".
    const std::string glsl = "#version 300 es\nuniform highp mat4 orvex_MatrixVP;\n"
                             "struct Light { highp vec4 colour; };\nuniform Light _Lights[2];\nuniform highp vec4 _Tints[3];\n"
                             "#ifdef VERTEX\nin highp vec4 _glesVertex;\nvoid main() { gl_Position = orvex_MatrixVP * _glesVertex; }\n#endif\n"
                             "#ifdef FRAGMENT\nout highp vec4 fragColor;\n"
                             "void main() { fragColor = _Lights[0].colour + _Lights[1].colour + _Tints[2]; }\n#endif\n";
    GpuProgramSource source;
    source.text = glsl;
    CreateGpuProgramOutput output;
    LogCapture log;
    GpuProgram* program = m_Device->CreateGpuProgram(4, source, output);
    // The refused members do not stop the program from being made; they are reported and left
    // without a parameter.
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(log.Count("GLSL: unsupported array parameter '_Lights[0].colour'"), 1);
    EXPECT_EQ(log.Count("GLSL: unsupported array parameter '_Lights[1].colour'"), 1);
    std::vector<std::string> names;
    int tintsSize = 0;
    for (const ValueParameter& v : static_cast<GlslGpuProgramGLES*>(program)->GetParams().m_Globals.values)
    {
        names.push_back(FastPropertyName(v.nameID).GetName());
        if (names.back() == "_Tints")
            tintsSize = v.arraySize;
    }
    // Three elements give one entry of size 3 and not three entries.
    EXPECT_EQ(std::count(names.begin(), names.end(), "_Tints"), 1);
    EXPECT_EQ(tintsSize, 3);
    // No name may hold a bracket: this catches both a leftover "[0]" and a structure member that
    // got in after all.
    for (const std::string& n : names)
        EXPECT_EQ(n.find('['), std::string::npos) << n;
    m_Device->DestroyGpuProgram(program);
}

