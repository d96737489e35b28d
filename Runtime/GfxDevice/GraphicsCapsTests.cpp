/*
 * Tests the capability record: its defaults, the GPU check's messages, the rendering-path step,
 * the emptying of the device strings and the skipping of program kinds. Tests that touch the
 * process-wide record do so inside a scope that copies it, installs a fake main device and colour
 * space, and puts everything back at the end. Most cases are tables of inputs and expected
 * results, each row traced by name or values so that a failure tells which one broke.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/Math/ColorUtility.h"

#include <gtest/gtest.h>

namespace graphicscapstests_detail
{
// A null device that differs only in its renderer kind, so code that branches on the main device's
// kind can be run without a real graphics API.
class RendererDevice : public gfxtest::NullGfxDeviceBase
{
public:
    explicit RendererDevice(RendererKind kind) { m_Renderer = kind; }
};

// Installs a main device of a renderer kind and a colour space over a saved copy of the record.
class CapsScope
{
public:
    // The record is copied and the previous device noted in the initialisers, before the body
    // installs anything; the destructor depends on both being the state from outside the scope.
    CapsScope(RendererKind kind, int colorSpace) : m_Saved(GetGraphicsCapabilities()), m_Device(kind), m_Previous(GetMainGfxDevice())
    {
        s_ColorSpace = colorSpace;
        // The lambda captures nothing, so the colour space has to live in a static. That static is
        // shared by all scopes, so a nested scope would change the value the outer one reports.
        SetColorSpaceQuery([] { return s_ColorSpace; });
        SetMainGfxDevice(&m_Device);
    }
    ~CapsScope()
    {
        // The device is given back while m_Device still exists, since members are destroyed only
        // after this body. The record is restored last, which also undoes changes the earlier
        // steps may make to it.
        gfxtest::GiveBackMainDevice(&m_Device, m_Previous);
        SetColorSpaceQuery(nullptr);
        GetGraphicsCapabilities() = m_Saved;
    }

private:
    static inline int s_ColorSpace = 0;
    GraphicsCaps m_Saved;
    RendererDevice m_Device;
    GfxDevice* m_Previous;
};

// The ready callback is a plain function without arguments, so its count is kept outside the test.
// It is never reset; tests compare it with a value read just before the call.
int s_CapsReadyCalls = 0;
int s_MemoryMB = 0;
void CountCapsReady() { ++s_CapsReadyCalls; }

TEST(GraphicsCaps, ARecordStartsWithTheDefaultsTheShaderCodeReads)
{
    // A local record rather than the process-wide one, whose fields a device or another test may
    // already have changed.
    const GraphicsCaps fresh;
    EXPECT_EQ(fresh.shaderLevel, 20);
    EXPECT_EQ(fresh.graphicsTier, 2);
    EXPECT_EQ(fresh.videoMemoryMB, 16.0f);
    EXPECT_EQ(fresh.maxTexUnits, 8);
    EXPECT_EQ(fresh.maxAnisoLevel, 1);
    EXPECT_EQ(fresh.maxTextureSize, 256);
    EXPECT_EQ(fresh.maxCubemapSize, 64);
    EXPECT_EQ(fresh.maxRenderbufferSize, 128);
    EXPECT_EQ(fresh.maxTextureArrayLayers, 1);
    EXPECT_EQ(fresh.maxMRTs, 1);
    EXPECT_EQ(fresh.maxRandomWrite, 0);
    EXPECT_FALSE(fresh.hasSRGBReadWrite);
    EXPECT_FALSE(fresh.hasComputeShaders);
    EXPECT_FALSE(fresh.hasRenderingPath2);
    EXPECT_FALSE(fresh.hasRenderingPath3);
    EXPECT_TRUE(fresh.rendererString.empty());
    EXPECT_EQ(fresh.vendorID + fresh.rendererID + fresh.graphicsMemoryMB, 0);
    EXPECT_FALSE(fresh.supportsShadows);
    EXPECT_EQ(fresh.gl.glLevel, 0);
}

TEST(GraphicsCaps, TheGPUCheckAsksForTheLevelsVersionAndLinearSupportTheProjectNeeds)
{
    struct Case
    {
        const char* what;
        RendererKind renderer;
        int level, major, minor;
        bool sRGB;
        int colorSpace;
        const char* expected;
    };
    // Rows sit on both sides of each limit: core 3.1 packs to 31, below 32, and fails, while 3.2
    // passes; ES 1.9 packs to 19 and fails at level 1, while 2.0 passes. The row with neither sRGB
    // nor a version fails both checks and so fixes which message wins.
    const Case cases[] = {
        { "ES 3.0 level without a version", kRendererOpenGLES3x, 2, 0, 0, true, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3" },
        { "ES 3.0 level at 2.0", kRendererOpenGLES3x, 2, 2, 0, true, 0,
          "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0" },
        { "ES 3.0 level at 3.0", kRendererOpenGLES3x, 2, 3, 0, true, 0, "" },
        { "ES 3.1 level at 3.1", kRendererOpenGLES3x, 3, 3, 1, true, 0, "" },
        { "ES 3.1 level at 3.0", kRendererOpenGLES3x, 3, 3, 0, true, 0,
          "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0" },
        { "ES 2.0 level at 1.9", kRendererOpenGLES20, 1, 1, 9, true, 0,
          "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.9" },
        { "ES 2.0 level at 2.0", kRendererOpenGLES20, 1, 2, 0, true, 0, "" },
        { "desktop core 3.1", kRendererOpenGLCore, 7, 3, 1, true, 0, "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1" },
        { "desktop core 3.2", kRendererOpenGLCore, 7, 3, 2, true, 0, "" },
        { "linear without sRGB, before the version", kRendererOpenGLES3x, 2, 0, 0, false, 1,
          "Your GPU (Test GPU) or driver doesn't support linear rendering" },
        { "Metal, linear without sRGB", kRendererMetal, 0, 0, 0, false, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering" },
        { "Metal, linear with sRGB", kRendererMetal, 0, 0, 0, true, 1, "" },
        { "the null device never needs sRGB", kRendererNone, 0, 0, 0, false, 1, "" },
        { "gamma without sRGB", kRendererOpenGLES3x, 2, 3, 0, false, 0, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made before the record is changed, because its constructor takes the copy to restore.
        // Being local to the loop body, it gives every row a record free of the previous row's
        // settings.
        CapsScope scope(c.renderer, c.colorSpace);
        GraphicsCaps& caps = GetGraphicsCapabilities();
        caps.rendererString = "Test GPU";
        caps.gl.glLevel = c.level;
        caps.gl.glVersionMajor = c.major;
        caps.gl.glVersionMinor = c.minor;
        caps.hasSRGBReadWrite = c.sRGB;
        EXPECT_EQ(std::string(caps.CheckGPUSupported().c_str()), c.expected);
    }
}

TEST(GraphicsCaps, RenderingPathTwoNeedsLevel30DepthTexturesAndEnoughMemory)
{
    struct Case
    {
        int shaderLevel;
        bool depthTextures;
        int memoryMB;
        bool expected;
    };
    // The first two rows straddle the memory limit and the third covers an unknown amount. The
    // last two leave memory unknown and fail on one condition each: a shader level of 20, then
    // missing depth textures at level 50.
    const Case cases[] = {
        { 30, true, 449, false }, { 30, true, 450, true }, { 30, true, 0, true }, { 20, true, 0, false }, { 50, false, 0, false },
    };
    CapsScope scope(kRendererOpenGLES3x, 0);
    GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    // CapsScope restores the record, the device and the colour space but not these services, so
    // the test keeps its own copy and writes it back at the end.
    const GfxDeviceSetupServices savedServices = services;
    services.systemMemoryMB = [] { return s_MemoryMB; };
    GetGraphicsCapsFinishedCallbacks().Register(&CountCapsReady);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.shaderLevel << " " << c.depthTextures << " " << c.memoryMB);
        GraphicsCaps& caps = GetGraphicsCapabilities();
        caps.shaderLevel = c.shaderLevel;
        caps.renderTextureFormatSupported[1] = c.depthTextures;
        // Set to true on purpose: the expectation below then shows that the step clears the flag,
        // not merely that it was false from the start.
        caps.hasRenderingPath3 = true;
        s_MemoryMB = c.memoryMB;
        const int before = s_CapsReadyCalls;
        FinishGraphicsCapabilities();
        EXPECT_EQ(caps.hasRenderingPath2, c.expected);
        EXPECT_FALSE(caps.hasRenderingPath3);
        EXPECT_EQ(s_CapsReadyCalls, before + 1) << "the capabilities-ready list runs after the step";
    }
    // The callback list is global and outlives the test, so an entry left here would go on
    // counting in later device creations.
    GetGraphicsCapsFinishedCallbacks().Unregister(&CountCapsReady);
    services = savedServices;
}

TEST(GraphicsCaps, ClearingTheDeviceStringsEmptiesAllFive)
{
    CapsScope scope(kRendererNone, 0);
    GraphicsCaps& caps = GetGraphicsCapabilities();
    // Every string gets a non-empty value first, so one that the call misses would still read
    // "set" and fail the check.
    caps.rendererString = caps.vendorString = caps.versionString = caps.deviceVersionString = caps.driverVersionString = "set";
    caps.ClearDeviceStrings();
    EXPECT_TRUE(caps.rendererString.empty() && caps.vendorString.empty() && caps.versionString.empty() && caps.deviceVersionString.empty() &&
                caps.driverVersionString.empty());
}

// Which program kinds a device skips: everything runs on the null device; the GLSL kinds only on
// the OpenGL devices that list them; the Metal kinds only on Metal; 1, 9-22 and 25 nowhere.
TEST(GraphicsCaps, ProgramKindsAreSkippedAsTheDeviceAndItsTargetsSay)
{
    struct Case
    {
        RendererKind renderer;
        int kind;
        bool skipped;
    };
    // Kinds 4 and 5 both lie in the GLSL range of 2 to 8, yet only 4 is listed by the device, so 5
    // is skipped on OpenGL ES. Metal skips 4 although the same list is set there, so the list
    // alone does not decide. Kinds 0 and 26 fall outside the enum's values and are not skipped.
    const Case cases[] = {
        { kRendererNone, 1, false },          { kRendererNone, 12, false },         { kRendererNone, 23, false },
        { kRendererOpenGLES3x, 0, false },    { kRendererOpenGLES3x, 1, true },     { kRendererOpenGLES3x, 4, false },
        { kRendererOpenGLES3x, 5, true },     { kRendererOpenGLES3x, 9, true },     { kRendererOpenGLES3x, 22, true },
        { kRendererOpenGLES3x, 23, true },    { kRendererOpenGLES3x, 25, true },    { kRendererOpenGLES3x, 26, false },
        { kRendererOpenGLES20, 4, false },    { kRendererMetal, 4, true },          { kRendererMetal, 23, false },
        { kRendererMetal, 24, false },        { kRendererMetal, 25, true },         { kRendererMetal, 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer << ", kind " << c.kind);
        CapsScope scope(c.renderer, 0);
        GraphicsCaps& caps = GetGraphicsCapabilities();
        // Set after the scope has saved the record, so the one-entry list lasts for this row only.
        caps.shaderTargetCount = 1;
        caps.shaderTargets[0] = 4; // the device lists one GLSL kind
        EXPECT_EQ(IsGpuProgramKindSkipped(c.kind), c.skipped);
    }
}

} // namespace graphicscapstests_detail
