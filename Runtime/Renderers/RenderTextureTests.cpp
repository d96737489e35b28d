/*
 * Checks render textures from description to release: which descriptions creation accepts, repairs
 * or refuses, what activation binds, and what memory and surfaces remain after release or after
 * the device goes. Many tests run on a headless OpenGL ES 3 context whose global capability
 * answers they overwrite; others need no device, use a counting device that stands in as the main
 * one, or render with Metal. Results are read from the texture, from the device's counters and
 * from captured log messages. The main device and the capabilities are global, so a test that
 * swaps or edits them has to put them back, and textures normally go while their device is still
 * there.
 */
#include "Runtime/Renderers/RenderTexture.h"

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderBufferIdMap.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/metal/MetalTestDevice.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/SparseTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Testing/LogCapture.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>


namespace
{
// Render textures made by a test, destroyed with it.
class Textures
{
public:
    ~Textures()
    {
        for (RenderTexture* texture : m_Made)
            DestroyObjectHighLevel(texture, true);
    }
    // Leaves the texture uncreated, because the setters are refused once surfaces exist; a test
    // can go on changing the description until it calls Create or SetActive. What is not passed
    // keeps its default, notably one sample and a 24-bit depth buffer. A width of 0 is stored as
    // given and only matters at creation or after loading.
    RenderTexture* Make(int32_t width, int32_t height, int32_t format = RenderTexture::kFormatARGB32, int32_t dimension = kTexDim2D)
    {
        RenderTexture* texture = Object::Produce<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(format);
        texture->SetDimension(dimension);
        m_Made.push_back(texture);
        return texture;
    }

private:
    // The destructor destroys these pointers, so a test must not destroy a texture it got from
    // Make.
    std::vector<RenderTexture*> m_Made;
};

// A headless OpenGL ES 3 device whose capability answers a test may change; they are put back
// when the test ends.
class RenderTextureGLES : public testing::Test
{
protected:
    // A skip here still leads to TearDown, with m_Scope either null or holding no device.
    void SetUp() override
    {
        GFX_REQUIRE_EGL();
        cameratest::EnsureCameraObjectModel();
        m_Scope.reset(new gfxtest::DeviceScope(3));
        if (m_Scope->Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context";
        // Copied after the device scope is made, so these are the answers in force for this
        // device.
        m_Saved = GetGraphicsCapabilities();
    }
    // The order matters: unbind, destroy the textures, restore the capabilities, then drop the
    // device. When SetUp skipped, there is no device to unbind from and no texture was made, so
    // only the scope is reset.
    void TearDown() override
    {
        if (m_Scope != nullptr && m_Scope->Device() != nullptr)
        {
            // Releasing a texture that is still the active target logs a message and has to fall
            // back to the back buffer; unbinding first avoids both.
            RenderTexture::SetActive(nullptr);
            m_Textures.reset();
            // The capabilities are one global object, so an answer left forced would reach
            // whatever runs next in this process.
            GetGraphicsCapabilities() = m_Saved;
        }
        m_Scope.reset();
    }
    GraphicsCaps& Caps() { return GetGraphicsCapabilities(); }

    std::unique_ptr<gfxtest::DeviceScope> m_Scope;
    // Held by pointer so that TearDown can destroy the textures at a chosen moment, before the
    // device scope ends.
    std::unique_ptr<Textures> m_Textures{ new Textures() };
    GraphicsCaps m_Saved;
};

// Oversized requests are halved only when the size is a power of two: 4096 becomes 2048, while
// 3000 is refused and keeps its size. Too many samples never refuse creation here; the count drops
// to one the mask allows, so 4 becomes 2 with bit 2 set and 1 with an empty mask.
TEST_F(RenderTextureGLES, CreationWithADeviceMaximumOf2048)
{
    struct Case
    {
        const char* what;
        int32_t size;
        int32_t samples;
        // The bit's index is the sample count: 1u << 2 allows 2 samples.
        uint32_t sampleMask; // of format 0 and the 24-bit depth format
        bool created;
        int32_t expectedSize;
        // Compared only when creation succeeds, so the 0 in the refused row is never read.
        int32_t expectedSamples;
        // Null means that creation succeeds without logging anything, even when it lowers the size
        // or the sample count.
        const char* message;
    };
    const Case cases[] = {
        { "too large and not a power of two", 3000, 1, 0, false, 3000, 0, "RenderTexture.Create failed: requested size is too large." },
        { "too large, halved", 4096, 1, 0, true, 2048, 1, nullptr },
        { "4 samples where the format allows 2", 256, 4, 1u << 2, true, 256, 2, nullptr },
        { "4 samples where the format allows none", 256, 4, 0, true, 256, 1, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set again for each row, together with both masks, so that no row depends on the one
        // before it.
        Caps().maxRenderTextureSize = 2048;
        Caps().renderTextureSampleMask[0][0] = c.sampleMask;
        // Colour and depth get the same mask, so both surfaces allow the same sample counts.
        Caps().depthSampleMask[kDepthFormat24] = c.sampleMask;
        RenderTexture* texture = m_Textures->Make(c.size, c.size);
        texture->SetAntiAliasing(c.samples);
        LogCapture log;
        EXPECT_EQ(texture->Create(), c.created);
        EXPECT_EQ(texture->IsCreated(), c.created);
        // Halving is written back into the description, so the getters report the size really made
        // and not the one asked for.
        EXPECT_EQ(texture->GetDataWidth(), c.expectedSize);
        EXPECT_EQ(texture->GetDataHeight(), c.expectedSize);
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1u);
        }
        if (c.created)
        {
            EXPECT_TRUE(log.Entries().empty());
            EXPECT_EQ(texture->GetColorSurface()->samples, c.expectedSamples);
            // A multisampled surface needs a separate resolved one to be sampled from, unless the
            // device resolves by itself. Only the row that ends with 2 samples gets this far.
            if (c.expectedSamples > 1 && !Caps().hasMultiSampleAutoResolve)
            {
                EXPECT_NE(texture->GetResolvedColorSurface(), nullptr) << "the texture is sampled from a resolved surface";
            }
        }
    }
}

TEST_F(RenderTextureGLES, AnInvalidAntiAliasingValueIsLoggedAndTheOldValueKept)
{
    RenderTexture* texture = m_Textures->Make(64, 64);
    // 2 differs from the default of 1, so a setter that fell back to the default instead of
    // keeping the old value would be caught.
    texture->SetAntiAliasing(2);
    // One value inside the range but not a power of two, one below the range and one above it.
    for (int32_t invalid : { 3, 0, 16 })
    {
        // A new capture for each value makes the count of 1 apply to that value alone.
        LogCapture log;
        texture->SetAntiAliasing(invalid);
        EXPECT_EQ(log.Count("Invalid antiAliasing value (must be 1, 2, 4 or 8)"), 1u) << invalid;
        EXPECT_EQ(texture->GetAntiAliasing(), 2);
    }
}

// Every check of creation in its order, each forced on the device: the texture stays uncreated
// and the check's message is logged.
TEST_F(RenderTextureGLES, EachCapabilityCheckRefusesWithItsMessage)
{
    struct Case
    {
        const char* message;
        // Changes the capabilities, the description or both, so that creation stops at the check
        // under test.
        std::function<void(GraphicsCaps&, RenderTexture&)> arrange;
    };
    const Case cases[] = {
        { "RenderTexture.Create failed: width & height must be larger than 0", [](GraphicsCaps&, RenderTexture& t) { t.SetWidth(0); } },
        { "RenderTexture.Create failed: cube maps must be power of two and width must match height",
          [](GraphicsCaps&, RenderTexture& t) {
              // The cube keeps its width of 64, so with a height of 32 both sides are powers of
              // two and only the mismatch is left to refuse.
              t.SetDimension(kTexDimCube);
              t.SetHeight(32);
          } },
        { "RenderTexture.Create failed: maxRenderTextureSize(2) is too small", [](GraphicsCaps& caps, RenderTexture&) { caps.maxRenderTextureSize = 2; } },
        { "RenderTexture.Create failed: format unsupported - 2.",
          [](GraphicsCaps& caps, RenderTexture& t) {
              caps.renderTextureFormatSupported[2] = false;
              t.SetColorFormat(2);
          } },
        { "RenderTexture.Create failed: format unsupported for random writes - 0.",
          [](GraphicsCaps& caps, RenderTexture& t) {
              caps.randomWriteFormatSupported[0] = false;
              // SetFlags replaces the whole word without checks, so the current flags are read and
              // kept alongside the new bit.
              t.SetFlags(t.GetFlags() | RenderTexture::kFlagRandomWrite);
          } },
        { "RenderTexture.Create failed: non-power-of-two sizes not supported.",
          [](GraphicsCaps& caps, RenderTexture& t) {
              caps.npotRenderTextureSupport = 0;
              // Only the width becomes 100; a height of 64 remains, which shows that one odd side
              // is enough.
              t.SetWidth(100);
          } },
        { "RenderTexture.Create failed: cubemap not supported.",
          [](GraphicsCaps& caps, RenderTexture& t) {
              caps.hasRenderToCubemap = false;
              t.SetDimension(kTexDimCube);
          } },
        { "RenderTexture.Create failed: volume texture not supported.",
          [](GraphicsCaps& caps, RenderTexture& t) {
              // Volume rendering is reported as available but only for random writes. The texture
              // does not carry that flag, so it is refused although hasRenderTo3D is true.
              caps.hasRenderTo3D = true;
              caps.hasRenderTo3DOnlyRandomWrite = true;
              t.SetDimension(kTexDim3D);
          } },
        { "RenderTexture.Create failed: 2DArray textures are not supported.",
          [](GraphicsCaps& caps, RenderTexture& t) {
              caps.hasRenderTo2DArray = false;
              t.SetDimension(kTexDim2DArray);
          } },
        { "RenderTexture.Create failed: CubeArray textures are not supported.",
          [](GraphicsCaps& caps, RenderTexture& t) {
              caps.hasRenderToCubeArray = false;
              t.SetDimension(kTexDimCubeArray);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        GraphicsCaps& caps = Caps();
        // Undoes the answer forced by the previous case; otherwise an earlier check could refuse
        // first and log another message.
        caps = m_Saved;
        RenderTexture* texture = m_Textures->Make(64, 64);
        c.arrange(caps, *texture);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_EQ(texture->GetColorSurface(), nullptr);
        EXPECT_EQ(log.Count(c.message), 1u);
    }
}

TEST_F(RenderTextureGLES, ADepthTextureWithoutADepthBufferGetsA16BitOne)
{
    if (!Caps().renderTextureFormatSupported[RenderTexture::kFormatDepth])
        GTEST_SKIP() << "no depth textures";
    // Forced so that the depth surface itself can be the sampled texture, which the last
    // expectation relies on.
    Caps().hasNativeDepthTexture = true;
    RenderTexture* texture = m_Textures->Make(64, 64, RenderTexture::kFormatDepth);
    // Make leaves a 24-bit depth buffer, with which the fallback to 16 bits would not be needed.
    texture->SetDepthFormat(kDepthFormatNone);
    LogCapture log;
    ASSERT_TRUE(texture->Create());
    EXPECT_TRUE(log.Contains("Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer."));
    EXPECT_EQ(texture->GetDepthFormat(), kDepthFormat16);
    EXPECT_EQ(texture->GetDepthSurface()->textureID, texture->GetTextureID()) << "the depth surface is the sampled texture";
}

TEST_F(RenderTextureGLES, TheActiveTextureIsFoundByItsSurfacesAndReleasingItFallsBackToTheBackBuffer)
{
    RenderTexture* texture = m_Textures->Make(32, 16);
    // Create was not called: activation makes the surfaces itself. Flags of 0 leave the
    // keep-viewport bit clear, so the viewport becomes the texture's full 32 by 16.
    ASSERT_TRUE(RenderTexture::SetActive(texture, 0, -1, 0, 0));
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    EXPECT_EQ(RenderTexture::FindBySurface(texture->GetDepthSurface()), texture);
    EXPECT_EQ(m_Scope->Device()->GetViewport(), (RectInt{ 0, 0, 32, 16 }));
    // Taken while the surfaces exist. At 4 bytes of colour and 4 of depth a pixel, 32 by 16 comes
    // to 4096 bytes, which the release below must give back.
    const int64_t before = m_Scope->Device()->GetRenderTextureMemory();
    EXPECT_GT(texture->GetExtraMemorySize(), 0u);
    EXPECT_EQ(texture->GetExtraMemorySize(), size_t(texture->EstimateMemorySize())) << "a created texture holds its surfaces";
    LogCapture log;
    texture->Release();
    EXPECT_EQ(texture->GetExtraMemorySize(), 0u) << "a released one holds none";
    EXPECT_EQ(log.Count("Releasing render texture that is set to be RenderTexture.active!"), 1u);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(m_Scope->Device()->GetRenderTextureMemory(), before - texture->EstimateMemorySize()) << "accounted memory is given back";
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_TRUE(texture->Create()) << "released textures can be made again";
}

TEST_F(RenderTextureGLES, SettingsAreRefusedOnceCreatedAndInvalidValuesAreLogged)
{
    RenderTexture* texture = m_Textures->Make(32, 32);
    {
        LogCapture log;
        // The three values lie just past or beyond the valid ones: depth formats end at 2,
        // dimensions at 6 and colour formats at 25.
        texture->SetDepthFormat(3);
        texture->SetDimension(7);
        texture->SetColorFormat(26);
        EXPECT_EQ(log.Count("Invalid DepthBufferFormat!"), 1u);
        EXPECT_EQ(log.Count("Setting unsupported RenderTexture dimension 7 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)"), 1u);
        EXPECT_EQ(log.Count("Invalid RenderTextureFormat!"), 1u);
        EXPECT_EQ(texture->GetDepthFormat(), kDepthFormat24);
        EXPECT_EQ(texture->GetDimension(), kTexDim2D);
        EXPECT_EQ(texture->GetColorFormat(), RenderTexture::kFormatARGB32);
    }
    // The default format is replaced when it is set, not at creation, so the getter already
    // returns the device's own format.
    texture->SetColorFormat(RenderTexture::kFormatDefault);
    EXPECT_EQ(texture->GetColorFormat(), m_Scope->Device()->GetDefaultTargetFormat());
    ASSERT_TRUE(texture->Create());
    LogCapture log;
    texture->SetWidth(64);
    texture->SetAntiAliasing(2);
    RenderTextureDesc desc;
    texture->SetDescription(desc);
    EXPECT_EQ(log.Count("Setting width of already created render texture is not supported!"), 1u);
    EXPECT_EQ(log.Count("Setting anti-aliasing of already created render texture is not supported!"), 1u);
    EXPECT_EQ(log.Count("Setting render texture desc of already created render texture is not supported!"), 1u);
    // The refused setters only log; the size in use stays as the surfaces were made.
    EXPECT_EQ(texture->GetDataWidth(), 32);
}

// Works from the description alone, so nothing is created and no device is set up.
TEST(RenderTexture, TheMemoryEstimateCountsColourDepthFacesAndSamples)
{
    cameratest::EnsureCameraObjectModel();
    Textures textures;
    RenderTexture* flat = textures.Make(256, 256);
    // 256 by 256 is 65536 pixels; colour and 24-bit depth take 4 bytes each, giving 262144 for
    // either surface.
    EXPECT_EQ(flat->EstimateMemorySize(), 262144 + 262144);
    RenderTexture* cube = textures.Make(256, 256, RenderTexture::kFormatARGB32, kTexDimCube);
    // The six faces multiply the colour only; they share one depth surface.
    EXPECT_EQ(cube->EstimateMemorySize(), 6 * 262144 + 262144);
    RenderTexture* half = textures.Make(256, 256, RenderTexture::kFormatARGBHalf);
    half->SetDepthFormat(kDepthFormat16);
    half->SetAntiAliasing(4);
    // Half-float colour takes 8 bytes a pixel and 16-bit depth 2. The 4 samples multiply both, for
    // 2621440 bytes in all.
    EXPECT_EQ(half->EstimateMemorySize(), 4 * (8 * 65536 + 2 * 65536));
}

TEST(RenderTexture, ALoadedDescriptionIsMadeCreatable)
{
    cameratest::EnsureCameraObjectModel();
    Textures textures;
    // Neither size is usable as it stands: the width of 0 is raised to 1, and the height of 100
    // then gives way to the width.
    RenderTexture* texture = textures.Make(0, 100, RenderTexture::kFormatDepth, kTexDimCube);
    texture->GetSettingsForWrite().m_WrapMode = kTexWrapRepeat;
    // Called directly in place of a real load; the clean-up repairs the fields instead of refusing
    // them.
    texture->AwakeAfterLoad(0);
    EXPECT_EQ(texture->GetDataWidth(), 1);
    EXPECT_EQ(texture->GetDataHeight(), 1) << "a cube's height follows its width";
    EXPECT_EQ(texture->GetWrapMode(), kTexWrapClamp);
    EXPECT_FALSE(texture->GetUseMipMap());
}

TEST(SparseTexture, ReleasingTheDeviceTextureDeletesItOnceAndOnlyWhenCreated)
{
    cameratest::EnsureCameraObjectModel();
    gfxtest::CountingGfxDevice device;
    GfxDevice* previous = GetMainGfxDevice();
    // The unload reaches whatever device is the main one, so the counting device has to be
    // installed before the texture is used.
    SetMainGfxDevice(&device);
    SparseTexture* texture = Object::Produce<SparseTexture>();
    EXPECT_EQ(texture->GetFormat(), 5);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    // Not created yet, so the unload must not ask the device to delete anything.
    texture->UnloadFromGfxDevice(false);
    EXPECT_EQ(device.Calls("DeleteTexture"), 0);
    texture->MarkCreated();
    texture->UnloadFromGfxDevice(false);
    EXPECT_FALSE(texture->IsCreated());
    // Destruction finds the texture already unloaded, so the total stays at one deletion.
    DestroyObjectHighLevel(texture, true);
    EXPECT_EQ(device.Calls("DeleteTexture"), 1);
    // The counting device is a local, so it must stop being the main device before the test
    // returns.
    gfxtest::GiveBackMainDevice(&device, previous);
}
} // namespace

namespace
{
TEST(RenderTexture, EveryCreatedTextureLetsGoOfItsSurfacesBeforeTheDeviceGoes)
{
    GFX_REQUIRE_EGL();
    cameratest::EnsureCameraObjectModel();
    // Declared outside the device's block so that the texture outlives the device and can be
    // inspected afterwards.
    Textures textures;
    RenderTexture* texture = textures.Make(16, 16);
    {
        gfxtest::DeviceScope scope(3);
        if (scope.Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context";
        ASSERT_TRUE(texture->Create());
        // Being the bound target must not keep the texture's surfaces alive when the device goes.
        RenderTexture::SetActive(texture);
    }
    EXPECT_FALSE(texture->IsCreated()) << "no surface handle outlives its device";
    EXPECT_EQ(texture->GetColorSurface(), nullptr);
}

TEST(RenderTexture, ItsRenderBuffersAreFoundByTheirIdsWhileTheDeviceLives)
{
    GFX_REQUIRE_EGL();
    cameratest::EnsureCameraObjectModel();
    Textures textures;
    RenderTexture* texture = textures.Make(16, 16);
    {
        gfxtest::DeviceScope scope(3);
        if (scope.Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context";
        ASSERT_TRUE(IsRenderBufferIdMapCreated()) << "the device's creation makes the map";
        ASSERT_TRUE(texture->Create());
        // Colour and depth are registered under separate ids, and each id has to lead to its own
        // surface.
        EXPECT_EQ(FindRenderBufferSurface(texture->GetTextureID()), texture->GetColorSurface());
        EXPECT_EQ(FindRenderBufferSurface(texture->GetDepthTextureID()), texture->GetDepthSurface());
        texture->Release();
        EXPECT_EQ(FindRenderBufferSurface(texture->GetTextureID()), nullptr) << "a released buffer is no longer found";
        EXPECT_EQ(FindRenderBufferSurface(texture->GetDepthTextureID()), nullptr);
        // Making the surfaces again has to register them again, since the release removed their
        // entries. The texture is then left created so that the device goes with entries still in
        // the map.
        ASSERT_TRUE(texture->Create());
        EXPECT_EQ(FindRenderBufferSurface(texture->GetTextureID()), texture->GetColorSurface());
    }
    EXPECT_FALSE(IsRenderBufferIdMapCreated()) << "the map goes with the device";
    // A lookup is allowed when there is no map and finds nothing.
    EXPECT_EQ(FindRenderBufferSurface(texture->GetTextureID()), nullptr);
}
} // namespace

namespace
{
// A device whose colour surfaces fail to get storage.
class FailingColorDevice : public gfxtest::CountingGfxDevice
{
public:
    // The surface object has been made by the time this fails, so creation has something to undo.
    bool CreateColorSurfaceOnDevice(RenderSurfaceBase*, RenderTextureFormat) override { return false; }
};

TEST(RenderTexture, ASurfaceTheDeviceCouldNotMakeFailsCreationAndLeavesNothingBehind)
{
    cameratest::EnsureCameraObjectModel();
    FailingColorDevice device;
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(&device);
    {
        // The inner block destroys the textures while the failing device is still the main one.
        Textures textures;
        RenderTexture* texture = textures.Make(16, 16);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_EQ(log.Count("RenderTexture.Create failed"), 1u);
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_EQ(device.GetRenderTextureMemory(), 0);
        // Exactly one destruction also shows that no depth surface was left to clean up after the
        // colour one failed.
        EXPECT_EQ(device.Calls("DestroySurfaceOnDevice"), 1) << "the colour surface made so far is destroyed";
    }
    gfxtest::GiveBackMainDevice(&device, previous);
}
} // namespace

// A Metal frame starts on the back buffer through the texture module's setter: whatever the last
// frame left set (a viewport of its own, a flipped projection), the new frame draws into the
// whole back buffer, upright, and its first pass clears what the last frame drew there, the back
// buffer being bound already.
TEST(RenderTexture, AMetalFrameStartsOnTheWholeBackBufferUprightAndCleared)
{
    cameratest::EnsureCameraObjectModel();
    // Checked first because the frame starts below reach the setter through this service.
    ASSERT_EQ(GetGfxDeviceServices().setRenderTargetsToBackBuffer, &SetRenderTargetsToBackBuffer) << "the texture module installs its setter";
    // Declared before the device scope, so it is drained after the device has gone.
    mtl::AutoreleasePool pool;
    metaltesting::MetalDeviceScope device;
    ASSERT_NE(device.Get(), nullptr);
    device->BeginFrame();
    // A surface of 2 by 2 pixels serves as the screen, so the frame can be read back without a
    // window.
    RenderSurfaceBase* screen = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 7, 0);
    device->SetBackBufferSurfaces(screen, nullptr);
    RenderSurfaceBase* back = device->GetBackBufferColor();
    SetRenderTargetsFromSurfaces(*device.Get(), 1, &back, device->GetBackBufferDepth(), 0, -1, 0, 0);
    const float red[4] = { 1, 0, 0, 1 };
    device->Clear(1, red, 1.0f, 0);
    // This viewport covers a single pixel and the projection is flipped; if either survived into
    // the next frame, the expectations after BeginFrame would fail.
    device->SetViewport(RectInt{ 1, 1, 1, 1 });
    device->SetInvertProjectionMatrix(true);
    device->PresentFrame();

    device->BeginFrame();
    back = device->GetBackBufferColor();
    EXPECT_EQ(device->GetActiveColorTarget(0), back);
    EXPECT_EQ(device->GetViewport(), (RectInt{ 0, 0, back->width, back->height }));
    EXPECT_FALSE(device->GetInvertProjectionMatrix());
    // Nothing is drawn in this frame, so the pass has to be opened explicitly for its clear to
    // take place.
    device->EnsureRenderPass();
    // The filler is neither the cleared value nor red, so a read that wrote nothing cannot pass as
    // a cleared screen.
    std::vector<uint8_t> pixels(2 * 2 * 4, 0x55);
    ImageReference image;
    image.format = 4;
    image.width = image.height = 2;
    // Two pixels of 4 bytes, with no padding between rows.
    image.rowBytes = 8;
    image.pixels = pixels.data();
    ASSERT_TRUE(device->ReadPixelsToImage(image, 0, 0, 2, 2, 0, 0));
    EXPECT_EQ(pixels, std::vector<uint8_t>(16, 0)) << "the last frame's red is cleared";
    device->PresentFrame();
    // The test made this surface, so it destroys it here, while the device still exists.
    device->DestroySurface(screen);
}
