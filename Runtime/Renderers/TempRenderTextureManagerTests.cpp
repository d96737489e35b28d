/*
 * Exercises a pool of temporary render textures: how long a free one lives, when it is reused,
 * which requests are refused, and how it parts from its graphics device. Most tests run on a
 * fixture with a pool of its own over a counting device installed as the main device; the rest use
 * the shared pool, which stereo pairs, VR shutdown and meta-pass targets also draw from.
 * Destruction is checked by instance id, since a destroyed texture's pointer can't be read. The
 * order at the end matters throughout: textures are released first, and then the main device's
 * place is given back.
 */
#include "Runtime/Renderers/TempRenderTextureManager.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/MetaPassRenderTargets.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Renderers/StereoRenderTexture.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>


namespace
{
// The text is matched against the captured log, so it has to stay the same as the message the pool
// prints when it refuses a release.
const char* const kNotATemp = "Attempting to release RenderTexture that were not gotten as a temp buffer";

// A pool of its own over a recording device installed as the main device.
class TempPoolFixture : public testing::Test
{
protected:
    // The object model has to exist before a test produces a render texture. The previous main
    // device is remembered so that TearDown can put it back.
    void SetUp() override
    {
        cameratest::EnsureCameraObjectModel();
        m_Previous = GetMainGfxDevice();
        SetMainGfxDevice(&device);
    }
    void TearDown() override
    {
        // The textures hold surfaces of this fixture's device, so they go while it is still the
        // main device; only then does the previous device return.
        pool.ReleaseAll();
        gfxtest::GiveBackMainDevice(&device, m_Previous);
    }
    // Sets only the size and flags; the other fields keep the description's own defaults, and a
    // test changes them one at a time.
    static RenderTextureDesc Desc(int32_t width, int32_t height, uint32_t flags = 0)
    {
        RenderTextureDesc d;
        d.width = width;
        d.height = height;
        d.flags = flags;
        return d;
    }
    // Takes the description by value, so the resolved size or flags the pool writes back are lost
    // here. Tests that check those call GetTempBuffer on the pool with their own variable.
    RenderTexture* Take(RenderTextureDesc d) { return pool.GetTempBuffer(d); }

    // Declared before the pool: members are destroyed in reverse order, so the device outlives the
    // pool that made textures on it.
    gfxtest::CountingGfxDevice device;
    TempRenderTextureManager pool;
    GfxDevice* m_Previous = nullptr;
};

// Each collection moves the pool's frame on by one, and a free texture goes once more than 15
// frames have passed since its release. Released at frame 2, it is still there at frame 17 and
// gone at 18.
TEST_F(TempPoolFixture, AFreeTextureAgesOutOnTheSixteenthCollectionAfterItsRelease)
{
    // Two collections first, so that the release falls on a later frame than the pool's first and
    // the age has to be counted from the release.
    pool.GarbageCollect(15);
    pool.GarbageCollect(15);
    RenderTexture* texture = Take(Desc(16, 8));
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsCreated());
    // The id is kept because the pointer dangles once the pool destroys the texture; looking the
    // id up then gives null.
    const int32_t id = texture->GetInstanceID();
    const int32_t released = pool.GetFrame();
    pool.ReleaseTempBuffer(texture);
    // Runs 15 collections and checks after each that the texture is still alive; the one after the
    // loop is the sixteenth.
    while (pool.GetFrame() < released + 15)
    {
        pool.GarbageCollect(15);
        ASSERT_NE(Object::IDToPointer(id), nullptr) << "frame " << pool.GetFrame();
    }
    pool.GarbageCollect(15);
    EXPECT_EQ(pool.GetFrame(), released + 16);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0);

    // The created counter never goes back: the next texture is the second.
    RenderTexture* next = Take(Desc(512, 256));
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->GetName(), "TempBuffer 2 512x256");
    EXPECT_EQ(next->GetHideFlags(), uint32_t(kHideAndDontSave));
}

// Both textures match the request, so the order of release alone decides: first went back before
// second and comes out before it.
TEST_F(TempPoolFixture, TheOldestMatchingFreeTextureIsReusedWithFreshSamplerSettings)
{
    RenderTexture* first = Take(Desc(16, 8));
    RenderTexture* second = Take(Desc(16, 8));
    ASSERT_NE(first, second) << "a texture handed out is not handed out twice";
    // These settings differ from what a new request expects. They are not part of the match, so
    // the pool must reset them on reuse, or one user's sampling would leak into the next.
    first->SetFilterMode(kTexFilterNearest);
    first->SetWrapMode(kTexWrapRepeat);
    first->SetAnisoLevel(4);
    pool.ReleaseTempBuffer(first);
    pool.ReleaseTempBuffer(second);
    EXPECT_EQ(Take(Desc(16, 8)), first);
    EXPECT_EQ(first->GetFilterMode(), kTexFilterBilinear);
    EXPECT_EQ(first->GetWrapMode(), kTexWrapClamp);
    EXPECT_EQ(first->GetAnisoLevel(), 0);
    EXPECT_EQ(Take(Desc(16, 8)), second);
    EXPECT_EQ(pool.GetTakenCount(), 2);
    EXPECT_EQ(pool.GetFreeCount(), 0);
}

// Each case frees a plain 16 by 16 texture, changes one thing in an equal description and asks
// again. A true case gets the same texture back; a false case must not, because the difference
// matters to the surfaces or their use.
TEST_F(TempPoolFixture, OnlyTheMatchedFlagsAndFieldsDecideReuse)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each edits the
        // description it is given.
        void (*change)(RenderTextureDesc&);
        bool reused;
    };
    const Case cases[] = {
        { "automatic mip generation", [](RenderTextureDesc& d) { d.flags |= RenderTexture::kFlagGenerateMips; }, true },
        { "depth sampling mode", [](RenderTextureDesc& d) { d.depthSamplingMode = 0; }, true },
        { "render upside down", [](RenderTextureDesc& d) { d.flags |= RenderTexture::kFlagRenderUpsideDown; }, true },
        { "random write", [](RenderTextureDesc& d) { d.flags |= RenderTexture::kFlagRandomWrite; }, false },
        { "depth creation flag", [](RenderTextureDesc& d) { d.flags |= RenderTexture::kFlagDepthCreationFlag; }, false },
        { "no resolved surface", [](RenderTextureDesc& d) { d.flags |= RenderTexture::kFlagNoResolvedSurface; }, false },
        { "depth format", [](RenderTextureDesc& d) { d.depthFormat = kDepthFormat24; }, false },
        { "VR usage", [](RenderTextureDesc& d) { d.vrUsage = 2; }, false },
        { "width", [](RenderTextureDesc& d) { d.width = 32; }, false },
    };
    // Capabilities are shared by the whole process. Random write is switched on for format 0 for
    // the length of the loop and off again after it, so later tests don't see it.
    GetGraphicsCapabilities().randomWriteFormatSupported[0] = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTexture* texture = Take(Desc(16, 16));
        pool.ReleaseTempBuffer(texture);
        RenderTextureDesc d = Desc(16, 16);
        c.change(d);
        RenderTexture* again = Take(d);
        EXPECT_EQ(again == texture, c.reused);
        // Empties the pool between cases; otherwise a texture left by one case could answer the
        // next case's request.
        pool.ReleaseAll();
    }
    GetGraphicsCapabilities().randomWriteFormatSupported[0] = false;
}

// Cubes are refused when not square (256 by 128), when the side is no power of two (200) and when
// the size is zero. Three samples and a camera-relative size with no current camera are refused
// too. Callers must therefore check for null, as nothing is logged.
TEST_F(TempPoolFixture, RequestsThatCannotBeMetAnswerNull)
{
    auto cube = [](int32_t w, int32_t h) {
        RenderTextureDesc d = Desc(w, h);
        d.dimension = kTexDimCube;
        return d;
    };
    RenderTextureDesc threeSamples = Desc(16, 16);
    threeSamples.samples = 3;
    LogCapture log;
    EXPECT_EQ(Take(cube(256, 128)), nullptr);
    EXPECT_EQ(Take(cube(200, 200)), nullptr);
    EXPECT_EQ(Take(cube(0, 0)), nullptr);
    EXPECT_EQ(Take(threeSamples), nullptr);
    EXPECT_EQ(Take(Desc(-1, -1)), nullptr) << "a relative size without a current camera";
    EXPECT_TRUE(log.Entries().empty()) << "refused without a message";
    // The same kind of request with a valid size works, so the refusals above come from the sizes
    // and not from the cube dimension.
    EXPECT_NE(Take(cube(256, 256)), nullptr);
}

// A negative size divides the camera's size and zero asks for the full size. On a 1280 by 720
// screen, -2 as height gives 720 / 2 = 360, and -4 as width gives 1280 / 4 = 320.
TEST_F(TempPoolFixture, ARelativeSizeComesFromTheCurrentCamera)
{
    cameratest::ScopedScreen screen(1280, 720);
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0.0f);
    GetCameraManager().SetCurrentCamera(&camera);
    struct Case
    {
        int32_t width, height, expectedWidth, expectedHeight;
    };
    // In the second case the zero height makes the whole request full size, so the positive width
    // of 512 is not used and the result is 1280 by 720.
    for (const Case& c : { Case{ 0, -2, 1280, 360 }, Case{ 512, 0, 1280, 720 }, Case{ -4, -1, 320, 720 } })
    {
        RenderTextureDesc d = Desc(c.width, c.height);
        // Called on the pool and not through Take, because the pool writes the resolved size into
        // the caller's description, which is checked below.
        RenderTexture* texture = pool.GetTempBuffer(d);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), c.expectedWidth);
        EXPECT_EQ(texture->GetDataHeight(), c.expectedHeight);
        EXPECT_EQ(d.width, c.expectedWidth) << "the description reads the resolved size";
        EXPECT_EQ(d.height, c.expectedHeight);
    }
    // The camera manager outlives this test while the camera goes with its owner at the end of the
    // scope, so the pointer has to be cleared first.
    GetCameraManager().SetCurrentCamera(nullptr);
}

TEST_F(TempPoolFixture, TheSRGBFlagSurvivesOnlyInALinearProjectAndNotForTheSecondDefaultFormat)
{
    struct Case
    {
        int space;
        int32_t format;
        bool kept;
    };
    // Static because the query is a plain function: a lambda that captured a local could not be
    // passed as one.
    static int s_Space = 0;
    SetColorSpaceQuery([] { return s_Space; });
    // The device's own HDR format is tried beside the symbolic default HDR format; both must drop
    // the flag even in colour space 1.
    const int32_t secondDefault = device.GetDefaultHdrTargetFormat();
    for (const Case& c : { Case{ 0, 0, false }, Case{ 1, 0, true }, Case{ 1, RenderTexture::kFormatDefaultHDR, false }, Case{ 1, secondDefault, false } })
    {
        SCOPED_TRACE(testing::Message() << "space " << c.space << " format " << c.format);
        s_Space = c.space;
        RenderTextureDesc d = Desc(16, 16, RenderTextureDesc::kFlagSRGB);
        d.colorFormat = c.format;
        RenderTexture* texture = pool.GetTempBuffer(d);
        ASSERT_NE(texture, nullptr);
        // The pool clears the flag in the caller's description as well as on the texture, so the
        // two must agree in each case.
        EXPECT_EQ((d.flags & RenderTextureDesc::kFlagSRGB) != 0, c.kept);
        EXPECT_EQ(texture->GetSRGBReadWrite(), c.kept);
        EXPECT_EQ(d.colorFormat, c.format) << "the request keeps its format";
    }
    // The query is global and would otherwise go on answering for the tests that follow.
    SetColorSpaceQuery(nullptr);
}

// A release counts only for a texture that is handed out at that moment. The second release of one
// texture, or that of a texture made elsewhere, logs one message and leaves the free list alone;
// null is ignored without a message.
TEST_F(TempPoolFixture, ReleasingATextureTwiceOrOneNotFromThePoolIsRefusedOnce)
{
    RenderTexture* texture = Take(Desc(8, 8));
    RenderTexture* stranger = Object::Produce<RenderTexture>();
    LogCapture log;
    pool.ReleaseTempBuffer(texture);
    EXPECT_EQ(log.Count(kNotATemp), 0u);
    pool.ReleaseTempBuffer(texture);
    EXPECT_EQ(log.Count(kNotATemp), 1u);
    // Still one entry after the double release. Two entries for one texture would let it be handed
    // out to two users.
    EXPECT_EQ(pool.GetFreeCount(), 1);
    pool.ReleaseTempBuffer(stranger);
    EXPECT_EQ(log.Count(kNotATemp), 2u);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    pool.ReleaseTempBuffer(nullptr);
    EXPECT_EQ(log.Count(kNotATemp), 2u);
    // The pool never took this texture over, so the test that produced it has to destroy it.
    DestroyObjectHighLevel(stranger, true);
}

// The argument form turns option bits into description fields. The first request passes 0x1 alone
// and must give a cube that also has the upside-down and mip generation flags; the second combines
// three options with a depth of two slices.
TEST_F(TempPoolFixture, TheArgumentFormBuildsItsDescriptionFromTheOptions)
{
    RenderTexture* cube = pool.GetTempBuffer(64, 64, kDepthFormat16, 0, 0x1u);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    EXPECT_EQ(cube->GetDepthFormat(), kDepthFormat16);
    EXPECT_EQ(cube->GetFlags() & (RenderTexture::kFlagRenderUpsideDown | RenderTexture::kFlagGenerateMips),
              uint32_t(RenderTexture::kFlagRenderUpsideDown | RenderTexture::kFlagGenerateMips));
    RenderTexture* later = pool.GetTempBuffer(32, 32, 0, 0, 0x2u | 0x20u | 0x4u, 1, 0, 1, 2);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->GetDimension(), kTexDim2DArray);
    EXPECT_EQ(later->GetImageDepth(), 2);
    // This request hands back a texture without surfaces, so a caller can't take a non-null answer
    // to mean that the surfaces exist.
    EXPECT_FALSE(later->IsCreated()) << "created on first use";
    EXPECT_NE(later->GetFlags() & RenderTexture::kFlagDepthCreationFlag, 0u);
    EXPECT_EQ(later->GetFlags() & RenderTexture::kFlagSRGB, 0u);
}

TEST_F(TempPoolFixture, ReleaseAllDestroysHandedOutAndFreeTextures)
{
    RenderTexture* taken = Take(Desc(8, 8));
    RenderTexture* free = Take(Desc(8, 8));
    // Read while both textures are alive; after ReleaseAll neither pointer may be followed.
    const int32_t ids[] = { taken->GetInstanceID(), free->GetInstanceID() };
    pool.ReleaseTempBuffer(free);
    pool.ReleaseAll();
    for (int32_t id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(pool.GetTakenCount() + pool.GetFreeCount(), 0);
}

// With vrUsage 2 one texture serves both eyes; with vrUsage 1 each eye has its own. The pair draws
// on the shared pool and not on the fixture's, so the counts are read from the shared one.
TEST_F(TempPoolFixture, AStereoPairTakesOneOrTwoEyesAndReportsMisuse)
{
    TempRenderTextureManager::Create();
    TempRenderTextureManager& shared = GetTempRenderTextureManager();
    LogCapture log;
    {
        StereoRenderTexture pair;
        EXPECT_TRUE(pair.IsEmpty());
        RenderTextureDesc d = Desc(16, 16);
        d.vrUsage = 2;
        pair.Allocate(d);
        ASSERT_FALSE(pair.IsEmpty());
        EXPECT_EQ(pair.GetEye(1), pair.GetEye(0)) << "one texture serves both eyes";
        // The second Allocate only reports; the free count of one after Release shows that it took
        // no further texture.
        pair.Allocate(d);
        EXPECT_TRUE(log.Contains("StereoRenderTexture already allocated."));
        pair.Release();
        EXPECT_TRUE(pair.IsEmpty());
        EXPECT_EQ(shared.GetFreeCount(), 1);
        pair.Release();
        EXPECT_TRUE(log.Contains("Can't release a temp StereoRenderTexture that is not allocated."));
    }
    {
        // The inner scope ends without a Release, so the pair's destructor has to give both eyes
        // back.
        StereoRenderTexture pair;
        RenderTextureDesc d = Desc(16, 16);
        d.vrUsage = 1;
        pair.Allocate(d);
        EXPECT_NE(pair.GetEye(1), pair.GetEye(0));
        EXPECT_EQ(shared.GetTakenCount(), 2);
    }
    EXPECT_EQ(shared.GetTakenCount(), 0) << "the destructor returned both eyes";
    // These textures were made on the fixture's device, and TearDown empties only the fixture's
    // own pool, so the shared pool is emptied here.
    shared.ReleaseAll();
}

// The texture is deliberately still handed out when the device scope ends: the pool has to drop
// taken textures as well as free ones, since neither can outlive the device.
TEST(TempRenderTextureManager, ThePoolLetsGoOfItsTexturesBeforeTheDeviceGoes)
{
    GFX_REQUIRE_EGL();
    cameratest::EnsureCameraObjectModel();
    // Declared outside the device's scope so that the id can be looked up after the device has
    // gone.
    int32_t id = 0;
    {
        gfxtest::DeviceScope scope(3);
        if (scope.Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context";
        RenderTexture* texture = GetTempRenderTextureManager().GetTempBuffer(8, 8, 0, 0);
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(texture->IsCreated());
        id = texture->GetInstanceID();
    }
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount() + GetTempRenderTextureManager().GetFreeCount(), 0);
}

// A test scope whose stand-in device takes the main device's place lets go, when it gives the
// place back, of what holds the stand-in's surfaces, as a destroyed device does: a pooled texture
// given back (as the environment capture gives its target back) goes, and a render texture made
// on it is no longer created, so that no later device (one that recreates every render texture
// after a lost context) meets surface records it never made.
template <class Scope>
void ExpectTheScopeLeavesNothingOfItsDevice(const char* name)
{
    SCOPED_TRACE(name);
    int32_t pooled = 0;
    // Made before the scope and destroyed after it, so this texture outlives the device it is
    // created on. It must stay alive as an object and lose only its surfaces.
    RenderTexture* owned = Object::Produce<RenderTexture>();
    owned->ResetToDefaults();
    owned->SetWidth(4);
    owned->SetHeight(4);
    owned->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    {
        Scope scope;
        RenderTexture* texture = GetTempRenderTextureManager().GetTempBuffer(2, 2, 0, 0);
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(texture->IsCreated());
        pooled = texture->GetInstanceID();
        GetTempRenderTextureManager().ReleaseTempBuffer(texture);
        // Creates the surfaces on the scope's device; without this the final check that the
        // texture is not created would hold trivially.
        ASSERT_TRUE(owned->Create());
    }
    EXPECT_EQ(Object::IDToPointer(pooled), nullptr) << "the pool's free texture went with the device";
    EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount() + GetTempRenderTextureManager().GetFreeCount(), 0);
    EXPECT_FALSE(owned->IsCreated()) << "the render texture let go of the device's surfaces";
    DestroyObjectHighLevel(owned, true);
}

// The template above constructs its scope without arguments, so this type supplies the format list
// that the texture tests' scope asks for.
struct TextureTestsScope : texturetest::TextureDeviceScope
{
    TextureTestsScope() : texturetest::TextureDeviceScope({ kTexFormatRGBA32, kTexFormatARGB32 }) {}
};

TEST(TempRenderTextureManager, NoTestDeviceScopeLeavesARenderTextureWithItsDevicesSurfacesWhenItGoes)
{
    cameratest::EnsureCameraObjectModel();
    ExpectTheScopeLeavesNothingOfItsDevice<TextureTestsScope>("the texture tests' scope");
    ExpectTheScopeLeavesNothingOfItsDevice<gfxtest::MainDeviceScope<>>("the draw-recording scope");
    ExpectTheScopeLeavesNothingOfItsDevice<meshtest::MeshDeviceScope>("the mesh tests' scope");
    ExpectTheScopeLeavesNothingOfItsDevice<shadertest::ShaderDeviceScope>("the shader tests' scope");
    ExpectTheScopeLeavesNothingOfItsDevice<renderlooptest::RenderLoopDevice>("the render loop tests' device");
}

// Shutting the VR device down empties the free list but leaves handed-out textures to their users.
// It runs here while a main device is installed, so the free texture's surfaces still have a
// device to be released on.
TEST(TempRenderTextureManager, TheVRDeviceShutDownDestroysTheFreeTexturesWhileADeviceExists)
{
    cameratest::EnsureCameraObjectModel();
    gfxtest::CountingGfxDevice device;
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(&device);
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    RenderTexture* taken = pool.GetTempBuffer(8, 8, 0, 0);
    RenderTexture* free = pool.GetTempBuffer(8, 8, 0, 0);
    const int32_t freeID = free->GetInstanceID();
    pool.ReleaseTempBuffer(free);
    ShutdownVRDevice();
    EXPECT_EQ(Object::IDToPointer(freeID), nullptr);
    EXPECT_EQ(pool.GetTakenCount(), 1) << "handed-out textures stay";
    EXPECT_FLOAT_EQ(GetVREyeTextureScale(), 1.0f) << "no VR device";
    // The shared pool outlives the local device, so the remaining texture is given back and
    // destroyed before the device leaves.
    pool.ReleaseTempBuffer(taken);
    pool.ReleaseAll();
    gfxtest::GiveBackMainDevice(&device, previous);
}
} // namespace

namespace
{
// The meta-pass services with only their render-target entries real.
class RenderTargetsOnly : public MetaPassRenderTargets
{
public:
    // The stubs from here on give fixed answers or do nothing. GetTempBuffer, ReleaseTempBuffer
    // and SetActiveRenderTarget are not overridden, so calls to them reach the base class's code.
    bool IsInsideFrame() const override { return true; }
    void BeginFrame() override {}
    void EndFrame() override {}
    bool GetSRGBWrite() const override { return false; }
    void SetSRGBWrite(bool) override {}
    void Clear(uint32_t, const ColorRGBA&, float, uint32_t) override {}
    Matrix4x4f GetWorldMatrix() const override { return Matrix4x4f::identity; }
    Matrix4x4f GetViewMatrix() const override { return Matrix4x4f::identity; }
    Matrix4x4f GetProjectionMatrix() const override { return Matrix4x4f::identity; }
    void SetWorldMatrix(const Matrix4x4f&) override {}
    void SetViewMatrix(const Matrix4x4f&) override {}
    void SetProjectionMatrix(const Matrix4x4f&) override {}
    void SetInvertProjectionMatrix(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetWireframe(bool) override {}
    bool ReadbackImage(Image&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return true; }
    void RenderMetaPassObjects(uint32_t, const void*, int32_t) override {}
};

TEST(MetaPassRenderTargets, TheReadbackTargetComesFromThePoolAndGoesBackToIt)
{
    cameratest::EnsureCameraObjectModel();
    gfxtest::CountingGfxDevice device;
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(&device);
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    RenderTargetsOnly services;
    // The 24 is a count of depth bits, which the service has to translate into a depth format,
    // unlike the pool's own argument form, which takes the format.
    RenderTexture* target = static_cast<RenderTexture*>(services.GetTempBuffer(32, 16, 24, 0, 0, 1, 2, 1));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetDepthFormat(), kDepthFormat24) << "24 depth bits";
    EXPECT_EQ(target->GetFlags() & RenderTexture::kFlagSRGB, 0u) << "linear read and write";
    EXPECT_EQ(pool.GetTakenCount(), 1);
    services.SetActiveRenderTarget(target, 0, -1, 0, 0);
    EXPECT_EQ(RenderTexture::GetActive(), target);
    // The target stops being active before it goes back to the pool, so the active pointer never
    // refers to a texture that ReleaseAll destroys.
    services.SetActiveRenderTarget(nullptr, 0, -1, 0, 0);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    services.ReleaseTempBuffer(target);
    EXPECT_EQ(pool.GetTakenCount(), 0);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    pool.ReleaseAll();
    gfxtest::GiveBackMainDevice(&device, previous);
}
} // namespace
