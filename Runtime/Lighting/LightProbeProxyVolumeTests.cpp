/*
 * Drives light probe proxy volumes from component settings through to filled 3D textures, render
 * records and the volume index given to a renderer. The fixture puts its own lightmap and graphics
 * settings into the global manager slots, over a grid of baked probes and a recording device, and
 * puts the old ones back afterwards. Tests make volumes on game objects, change a setting and call
 * the manager's update, which turns the feature on or off, fills textures and assigns render
 * indices. What a volume or renderer reports is therefore checked after that update, and the
 * device's upload count shows whether a fill took place. The manager and the graphics capabilities
 * are shared global state, so tests destroy or disable volumes where a later step counts on a
 * fixed number of them.
 */
#include "Runtime/Lighting/LightProbeProxyVolume.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Lighting/Testing/LightProbeTestSupport.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace proxyvolume_tests
{
// Probes over [0, 3]^3 whose red coefficients are k + 1 everywhere, a Metal-coded recording
// device and graphics settings with proxy volumes switched on.
class ProxyVolumeTest : public ::testing::Test
{
protected:
    // The order matters: the device exists before any object is made, the two manager slots are
    // read before they are overwritten, and the probes exist before the settings refer to them by
    // instance ID.
    void SetUp() override
    {
        {
            // The inner scope ends the capture right after the object model is built, so messages
            // from the rest of the set-up and from the test are not caught by it.
            LogCapture quiet;
            EnsureObjectModel();
        }
        m_Device = std::make_unique<texturetest::TextureDeviceScope>(std::initializer_list<int>{ kTexFormatARGBFloat });
        m_Device->device.SetRendererKind(kRendererMetal);
        m_SavedSettings = GetGameManager(kLightmapSettingsSlot);
        m_SavedGraphics = GetGameManager(kGraphicsSettingsSlot);
        m_Probes = Keep(Object::Produce<LightProbes>());
        lightprobetest::MakeCubeGrid(*m_Probes, 3);
        // Of the 27 coefficients the first nine become 1 to 9 and the other eighteen 0, so sh[0]
        // is 1, sh[3] is 4 and sh[6] is 7. All probes hold the same values, so interpolation gives
        // the same result wherever a volume samples, and expected texels need no positions.
        for (SphericalHarmonicsL2& sh : m_Probes->GetBakedCoefficientsForWrite())
            for (int k = 0; k < 27; ++k)
                sh.sh[k] = k < 9 ? static_cast<float>(k + 1) : 0.0f;
        LightmapSettings* settings = Keep(Object::Produce<LightmapSettings>());
        settings->SetLightProbesID(m_Probes->GetInstanceID());
        SetGameManager(kLightmapSettingsSlot, settings);
        GraphicsSettings* graphics = Keep(Object::Produce<GraphicsSettings>());
        // All three tiers are switched, so a test does not depend on which tier is active. The
        // tests that turn the feature off do the same.
        for (int tier = 0; tier < 3; ++tier)
            graphics->GetTierSettingsForWrite(tier).enableLPPV = true;
        SetGameManager(kGraphicsSettingsSlot, graphics);
    }
    void TearDown() override
    {
        // Objects go in the reverse order of their creation; with three of them the unsigned index
        // runs 2, 1, 0 and stops without wrapping. An ID that no longer resolves belongs to an
        // object the test destroyed itself and is skipped.
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* o = Object::IDToPointer(m_Objects[i]))
                DestroyObjectHighLevel(o, true);
        // The slots get their old managers back before the device goes, and the device goes last,
        // so the objects above are destroyed while it still exists.
        SetGameManager(kLightmapSettingsSlot, m_SavedSettings);
        SetGameManager(kGraphicsSettingsSlot, m_SavedGraphics);
        m_Device.reset();
    }
    template<class T>
    T* Keep(T* object)
    {
        // The instance ID is stored instead of the pointer, because a test may destroy the object
        // early and TearDown must be able to notice that.
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // Adds the volume to a new game object and records that game object for TearDown; the
    // component goes with it. The custom size is set in all modes, but the automatic ones are
    // expected to work out their own box. No texture exists until the manager updates.
    LightProbeProxyVolume* MakeVolume(const Vector3f& position, int32_t boxMode = LightProbeProxyVolume::kCustom, const Vector3f& size = Vector3f(2, 2, 2))
    {
        GameObject* go = Keep(CreateGameObject("volume", "Transform", nullptr));
        go->QueryComponent<Transform>()->SetPosition(position);
        LightProbeProxyVolume* volume = static_cast<LightProbeProxyVolume*>(AddComponent(*go, LightProbeProxyVolume::GetTypeStatic()));
        volume->SetBoundingBoxMode(boxMode);
        volume->SetCustomBox(size, Vector3f(0, 0, 0));
        return volume;
    }
    static LightProbeProxyVolumeManager& Manager() { return *GetLightProbeProxyVolumeManager(); }
    // Counts from the creation of the device, so tests compare it with a value taken just before
    // the step they measure.
    size_t Uploads() const { return m_Device->device.uploads.size(); }

    std::unique_ptr<texturetest::TextureDeviceScope> m_Device;
    // The managers that were in the slots before the test; they are put back and not destroyed
    // here.
    Object* m_SavedSettings = nullptr;
    Object* m_SavedGraphics = nullptr;
    LightProbes* m_Probes = nullptr;
    std::vector<int32_t> m_Objects;
};
} // namespace proxyvolume_tests

using namespace proxyvolume_tests;

// Volumes need a renderer of the listed codes that makes 3D textures (Metal always, the GL
// family when it reports them) in a float format: OpenGL ES 2 and 3 (8 and 11) never do.
TEST_F(ProxyVolumeTest, SupportFollowsTheRendererCodeThe3DTexturesAndAFloatFormat)
{
    struct Case
    {
        int32_t renderer;
        bool has3D, argbFloat, rgbaFloat;
        bool supported;
    };
    // The first three rows show that Metal passes without the 3D texture flag but still needs one
    // of the two float formats. The two rows for 17 differ in that flag: without it, both formats
    // together do not help. Code 4 has everything and is still refused, since the renderer code
    // itself has to be accepted.
    const Case cases[] = {
        { 16, false, true, false, true },  { 16, false, false, true, true },  { 16, false, false, false, false },
        { 8, true, true, true, false },    { 11, true, true, true, false },   { 17, true, false, true, true },
        { 17, false, true, true, false },  { 2, true, true, false, true },    { 21, true, true, true, true },
        { 4, true, true, true, false },
    };
    // This is a reference to the global capabilities, so the writes in the loop reach the code
    // under test directly. The copy on the next line is what undoes them.
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const GraphicsCaps saved = caps;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer << " 3D " << c.has3D << " floats " << c.argbFloat << c.rgbaFloat);
        m_Device->device.SetRendererKind(static_cast<RendererKind>(c.renderer));
        caps.gl.has3DTextures = c.has3D;
        caps.textureFormatSupported[kTexFormatARGBFloat] = c.argbFloat;
        caps.textureFormatSupported[kTexFormatRGBAFloat] = c.rgbaFloat;
        EXPECT_EQ(IsLightProbeProxyVolumeSupported(), c.supported);
    }
    // A failing EXPECT does not leave the test, so this restore is reached whatever the rows gave.
    caps = saved;
    m_Device->device.SetRendererKind(kRendererMetal);
}

// The sample count n is size times density, with 2.5 counted as 3 and 0.5 as 1. For n = 3 the
// powers 2 and 4 are equally near and 4 wins; for n = 50, 64 is 14 away and 32 is 18 away; for n =
// 10, 8 is nearer than 16. A size of 0 still gives 1, so no axis ends up without samples.
TEST(LightProbeProxyVolumeResolution, TheNearestPowerOfTwoTiesGoingToTheLargerOne)
{
    struct Case
    {
        float size, density;
        uint32_t resolution;
    } cases[] = {
        { 10, 0.25f, 4 },  // n = 3
        { 200, 0.25f, 64 }, // n = 50; the volume clamps it to 32
        { 5, 1.0f, 4 },    // n = 5
        { 6, 1.0f, 8 },    // n = 6: a tie
        { 2, 0.25f, 1 },   // n = 1
        { 0, 0.25f, 1 },
        { 10, 5.0f, 8 },   // the density is at most 1: n = 10
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(ComputeProxyVolumeResolution(c.size, c.density), c.resolution);
    }
}

// CheckConsistency brings the resolution into 1 to 32 and the density into 0.01 to 1. The 7 stays
// 7, so an explicit resolution is not rounded to a power of two. NaN compares false with every
// number, so it needs a defined outcome of its own: the lower limit.
TEST_F(ProxyVolumeTest, LoadedLimitsAreKeptSilently)
{
    LightProbeProxyVolume* volume = MakeVolume(Vector3f(0, 0, 0));
    struct Case
    {
        uint32_t x;
        float density;
        uint32_t loadedX;
        float loadedDensity;
    } cases[] = { { 0, 5.0f, 1, 1.0f }, { 40, NAN, 32, 0.01f }, { 7, 0.001f, 7, 0.01f } };
    for (const Case& c : cases)
    {
        volume->SetResolution(c.x, 1, 1);
        volume->SetProbesPerUnit(c.density);
        volume->CheckConsistency();
        EXPECT_EQ(volume->GetResolutionX(), c.loadedX);
        EXPECT_EQ(volume->GetProbesPerUnit(), c.loadedDensity);
    }
}

// Sizes 10 and 200 are the ones the resolution test uses at density 0.25: the first gives 4, the
// second 64, which the volume cuts to 32.
TEST_F(ProxyVolumeTest, AutomaticResolutionSizesTheTextureAndRefillsOnlyOnChange)
{
    struct Case
    {
        float size;
        uint32_t resolution;
    } cases[] = { { 10, 4 }, { 200, 32 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        LightProbeProxyVolume* volume = MakeVolume(Vector3f(1.5f, 1.5f, 1.5f), LightProbeProxyVolume::kCustom, Vector3f(c.size, c.size, c.size));
        // Taken after the volume is made and before the update, so the difference is what the
        // update alone uploaded.
        const size_t before = Uploads();
        Manager().Update();
        ASSERT_TRUE(Manager().IsEnabled());
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(volume->GetEffectiveResolution()[axis], c.resolution);
        Texture3D* texture = volume->GetCurrentTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), "LPPV_SHCoefficients");
        // Four blocks lie side by side along x, one for each colour and one for occlusion, so only
        // the width is multiplied: resolution 4 gives 16 x 4 x 4 and 32 gives 128 x 32 x 32.
        EXPECT_EQ(texture->GetDataWidth(), static_cast<int32_t>(4 * c.resolution));
        EXPECT_EQ(texture->GetDataHeight(), static_cast<int32_t>(c.resolution));
        EXPECT_EQ(texture->GetImageDepth(), static_cast<int32_t>(c.resolution));
        EXPECT_EQ(texture->GetFormat(), kTexFormatARGBFloat);
        // One fill costs one upload for the whole texture, not one for each block or slice.
        EXPECT_EQ(Uploads(), before + 1);
        EXPECT_FALSE(volume->IsDirty());
        // Nothing changed: no refill in the next frame.
        Manager().Update();
        EXPECT_FALSE(volume->IsDirty());
        EXPECT_EQ(Uploads(), before + 1);
        // The next row must start with no volume left over, or its upload count could include this
        // one's. TearDown finds the ID gone and skips it.
        DestroyObjectHighLevel(volume->GetGameObjectPtr(), true);
    }
}

TEST_F(ProxyVolumeTest, TexelsHoldTheConstantAndLinearTermsInTheDevicesOrder)
{
    // The expected texel is sh[3], sh[1], sh[2] and then sh[0] - sh[6], which with the fixture's
    // coefficients is 4, 2, 3 and 1 - 7 = -6. The second row holds the same four numbers moved on
    // by one place, with the last one in front.
    struct Case
    {
        const char* name;
        int format;
        float first[4];
    } cases[] = {
        { "format 6 supported", kTexFormatARGBFloat, { 4, 2, 3, 1 - 7 } },
        { "stored rotated", kTexFormatRGBAFloat, { 1 - 7, 4, 2, 3 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphicsCaps& caps = GetGraphicsCapabilities();
        caps.textureFormatSupported[kTexFormatARGBFloat] = c.format == kTexFormatARGBFloat;
        // RGBA float is available in both rows. The first row therefore also shows that ARGB float
        // is preferred when both can be had, and the second that RGBA float is the fallback.
        caps.textureFormatSupported[kTexFormatRGBAFloat] = true;
        LightProbeProxyVolume* volume = MakeVolume(Vector3f(1.5f, 1.5f, 1.5f));
        Manager().Update();
        Texture3D* texture = volume->GetCurrentTexture();
        ASSERT_NE(texture, nullptr);
        // The pixels are read straight after Update without waiting for anything, so the fill must
        // be complete when Update returns.
        const float* texel = reinterpret_cast<const float*>(texture->GetPixelData());
        ASSERT_NE(texel, nullptr);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(texel[i], c.first[i], 1e-4f);
        // Green and blue are zero; the occlusion texel (column 3X) is unoccluded.
        const uint32_t X = volume->GetEffectiveResolution()[0];
        // Indices count floats, four to a texel, so column X starts at float 4 * X. With X = 1 the
        // green block starts at float 4 and the occlusion block at float 12.
        EXPECT_NEAR(texel[4 * X], 0.0f, 1e-5f);
        EXPECT_NEAR(texel[4 * 3 * X], 1.0f, 1e-5f);
        DestroyObjectHighLevel(volume->GetGameObjectPtr(), true);
    }
}

TEST_F(ProxyVolumeTest, WithoutQualifyingRenderersTheAutomaticBoxesAreUnitBoxes)
{
    // The world box is centred on the game object's position, while the local box below is centred
    // on 0 in the object's own space. An extent is half a side, so 0.5 means a box one unit wide,
    // although MakeVolume also set a custom size of 2.
    LightProbeProxyVolume* world = MakeVolume(Vector3f(5, 6, 7), LightProbeProxyVolume::kAutomaticWorld);
    world->UpdateBounds();
    EXPECT_EQ(world->GetBoxCentre().x, 5.0f);
    EXPECT_EQ(world->GetBoxCentre().z, 7.0f);
    EXPECT_EQ(world->GetBoxExtent().y, 0.5f);
    LightProbeProxyVolume* local = MakeVolume(Vector3f(5, 6, 7), LightProbeProxyVolume::kAutomaticLocal);
    local->UpdateBounds();
    EXPECT_EQ(local->GetBoxCentre().x, 0.0f);
    EXPECT_EQ(local->GetBoxExtent().x, 0.5f);
    // A custom box without a size takes the automatic local box once.
    LightProbeProxyVolume* custom = MakeVolume(Vector3f(0, 0, 0), LightProbeProxyVolume::kCustom, Vector3f(INFINITY, INFINITY, INFINITY));
    custom->CheckConsistency();
    // This is the full side, twice the extent of 0.5 that the automatic local box has above.
    EXPECT_EQ(custom->GetBoundingBoxSize().x, 1.0f);
}

// With a, b and c registered in that order, removing a puts c into slot 0 and leaves b in slot 1,
// so nothing else has to move.
TEST_F(ProxyVolumeTest, RemovingAVolumeMovesTheLastIntoItsPlace)
{
    LightProbeProxyVolume* a = MakeVolume(Vector3f(1, 1, 1));
    LightProbeProxyVolume* b = MakeVolume(Vector3f(1, 1, 1));
    LightProbeProxyVolume* c = MakeVolume(Vector3f(1, 1, 1));
    a->SetEnabled(false);
    // The removed volume loses its index at once, without an update. The volumes that stay are
    // checked after the next Update.
    EXPECT_EQ(a->GetRenderIndex(), -1);
    ASSERT_EQ(Manager().GetVolumes().size(), 2u);
    EXPECT_EQ(Manager().GetVolumes()[0], c);
    Manager().Update();
    EXPECT_EQ(c->GetRenderIndex(), 0);
    EXPECT_EQ(b->GetRenderIndex(), 1);
    ASSERT_EQ(Manager().GetRenderData().size(), 2u);
    // Render records follow the order of the volume list, so record 0 must carry the texture of c,
    // which took over the slot of a. A stale record here would make a renderer sample another
    // volume's texture.
    EXPECT_EQ(Manager().GetRenderData()[0].texture, c->GetCurrentTexture()->GetTextureID());
}

TEST_F(ProxyVolumeTest, ProxyVolumeJobsFillTheSameTexelsAsOneThread)
{
    // Probes that vary over the grid, sampled by a volume of 16 x 8 x 8 points (16 batches).
    for (size_t i = 0; i < m_Probes->GetBakedCoefficientsForWrite().size(); ++i)
        m_Probes->GetBakedCoefficientsForWrite()[i].sh[3] = static_cast<float>(i % 7);
    // The varied coefficient is sh[3], the first float of a red texel. With the fixture's uniform
    // probes a batch written to the wrong place would go unnoticed.
    LightProbeProxyVolume* volume = MakeVolume(Vector3f(1.5f, 1.5f, 1.5f), LightProbeProxyVolume::kCustom, Vector3f(2.5f, 2.5f, 2.5f));
    volume->SetResolutionMode(1);
    // The copy made in the lambda below relies on exactly this size, so the two must be changed
    // together.
    volume->SetResolution(16, 8, 8);
    // Nothing changes between the two fills. Without this mode the second Update would leave the
    // texture alone, and the comparison would read the first fill twice.
    volume->SetRefreshMode(1); // every frame
    // Returns a copy, because the second fill writes over the pixels the first one produced. Its
    // length is 4 floats x 4 blocks x 1024 points = 16384 floats.
    auto fill = [&] {
        Manager().Update();
        const Texture3D* texture = volume->GetCurrentTexture();
        const float* texels = reinterpret_cast<const float*>(texture->GetPixelData());
        return std::vector<float>(texels, texels + 4 * 4 * 16 * 8 * 8);
    };
    // True when no job queue existed before the test. The first fill needs the queue gone; at the
    // end the new one is destroyed if there was none before and stays in place otherwise.
    const bool ownQueue = !HasJobQueue();
    if (HasJobQueue())
        DestroyJobQueue();
    const std::vector<float> serial = fill();
    CreateJobQueue("Orvex Job System", "Worker Thread", 4);
    const std::vector<float> parallel = fill();
    if (ownQueue)
        DestroyJobQueue();
    // The floats are compared exactly: splitting the points into batches must not change how a
    // single point is computed.
    EXPECT_EQ(serial, parallel);
    float largest = 0;
    for (float v : serial)
        largest = std::max(largest, v);
    EXPECT_GT(largest, 1.0f); // the linear term varies
}

// A camera rendered on its own before the frame's renderer update (a script's render into a
// texture in its Update) finds a volume made this frame already filled, with its render record.
TEST_F(ProxyVolumeTest, ACameraRenderedOnItsOwnUpdatesTheVolumesFirst)
{
    // The test never calls the manager's Update itself, so the filled texture and the render
    // record can only come from the camera's own render call.
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    LightProbeProxyVolume* volume = MakeVolume(Vector3f(1.5f, 1.5f, 1.5f));
    // Confirms that making the volume did not fill it already, which would make the checks after
    // the render pointless.
    ASSERT_EQ(volume->GetCurrentTexture(), nullptr);
    camera.StandaloneRender(0, nullptr, core::string());
    EXPECT_TRUE(Manager().IsEnabled());
    EXPECT_NE(volume->GetCurrentTexture(), nullptr);
    ASSERT_EQ(Manager().GetRenderData().size(), 1u);
    EXPECT_EQ(Manager().GetRenderData()[0].texture, volume->GetCurrentTexture()->GetTextureID());
}

namespace proxyvolume_tests
{
// A renderer without materials owned by a game object, as a component renderer is.
class OwnedRenderer : public BaseRenderer
{
public:
    // The proxy volume usage makes the renderer ask for a volume; with blended probes it would get
    // none even with one on its owner.
    explicit OwnedRenderer(int32_t owner, RendererType type = kRendererMesh) : BaseRenderer(type), m_Owner(owner)
    {
        m_RendererData.worldMatrix.SetIdentity();
        m_RendererData.previousWorldMatrix.SetIdentity();
        m_RendererData.node.SetLightProbeUsage(kLightProbeUsageProxyVolume);
    }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int32_t) const override { return 0; }
    // The owner is named by instance ID, and this is how a test decides which game object's volume
    // the renderer may find.
    int32_t GetOwnerGameObjectID() const override { return m_Owner; }

private:
    int32_t m_Owner;
};
} // namespace proxyvolume_tests

// A renderer asking for a proxy volume gets the one on its game object only while the manager is
// enabled (probes, a supporting device and the tier's switch); otherwise its draw blends probes.
TEST_F(ProxyVolumeTest, ARendererTakesItsVolumeOnlyWhileTheManagerIsEnabled)
{
    LightProbeProxyVolume* volume = MakeVolume(Vector3f(1, 1, 1));
    OwnedRenderer renderer(volume->GetGameObject().GetInstanceID());
    // The settings in the slot are the ones SetUp installed, so changing them leaves the saved
    // manager untouched.
    GraphicsSettings* graphics = static_cast<GraphicsSettings*>(GetGameManager(kGraphicsSettingsSlot));
    struct Case
    {
        const char* name;
        bool tierSwitch;
        int32_t index;
        uint32_t usage;
    };
    // The volume and the renderer stay the same in all rows. The third row would fail if the
    // fallback of the second were written into the renderer itself, since it would then no longer
    // ask for a volume.
    const Case cases[] = {
        { "enabled", true, 0, kLightProbeUsageProxyVolume },
        { "the tier's switch off", false, -1, kLightProbeUsageBlendProbes },
        { "enabled again", true, 0, kLightProbeUsageProxyVolume },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int tier = 0; tier < 3; ++tier)
            graphics->GetTierSettingsForWrite(tier).enableLPPV = c.tierSwitch;
        // The manager reads the tier's switch during its update, so this has to come between the
        // change and the queue.
        Manager().Update();
        ASSERT_EQ(Manager().IsEnabled(), c.tierSwitch);
        // A new queue for each row keeps the node count at one and makes node 0 the node of this
        // row.
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { &renderer };
        queue.AddVisibleRenderers(list, nullptr, 1);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        EXPECT_EQ(queue.GetNode(0).lightProbeProxyVolumeIndex, c.index);
        EXPECT_EQ(queue.GetNode(0).data.GetLightProbeUsage(), c.usage);
    }
}

// The volume a renderer samples: the one on its own game object for the component renderer
// kinds, else the one on its override game object; a renderer of another kind (an intermediate
// one drawn for a command) never takes one from the game object it names as its owner.
TEST_F(ProxyVolumeTest, ARendererTakesItsOwnVolumeFirstThenItsOverride)
{
    {
        // No registry, or a renderer that does not ask for a volume: none.
        LightProbeProxyVolume* volume = MakeVolume(Vector3f(1, 1, 1));
        // Render indices are assigned here; the comparison below would otherwise read one that is
        // not set yet.
        Manager().Update();
        OwnedRenderer renderer(volume->GetGameObject().GetInstanceID());
        EXPECT_EQ(GetProxyVolumeIndex(&Manager(), renderer), volume->GetRenderIndex());
        EXPECT_EQ(GetProxyVolumeIndex(nullptr, renderer), -1);
        renderer.GetRendererData().node.SetLightProbeUsage(kLightProbeUsageBlendProbes);
        EXPECT_EQ(GetProxyVolumeIndex(&Manager(), renderer), -1);
        // Takes this volume out of the registry, so the part below works with just its own two
        // volumes.
        volume->SetEnabled(false);
    }
    LightProbeProxyVolume* own = MakeVolume(Vector3f(1, 1, 1));
    LightProbeProxyVolume* other = MakeVolume(Vector3f(2, 2, 2));
    // A game object without a volume, for rows in which the owner has nothing to offer.
    GameObject* bare = Keep(CreateGameObject("bare", "Transform", nullptr));
    Manager().Update();
    ASSERT_TRUE(Manager().IsEnabled());
    const int32_t ownIndex = own->GetRenderIndex(), otherIndex = other->GetRenderIndex();
    // With equal indices the rows could not tell the renderer's own volume from the override.
    ASSERT_NE(ownIndex, otherIndex);
    struct Case
    {
        const char* name;
        RendererType type;
        bool ownerHasVolume;
        bool overrideSet;
        int32_t expected; // 0 own, 1 override, -1 none
    };
    const Case cases[] = {
        { "a mesh renderer with both: its own", kRendererMesh, true, true, 0 },
        { "a mesh renderer with its own only", kRendererMesh, true, false, 0 },
        { "a mesh renderer on a bare object: the override", kRendererMesh, false, true, 1 },
        { "a billboard renderer with both: its own", kRendererBillboard, true, true, 0 },
        { "an intermediate renderer with both: the override", kRendererIntermediate, true, true, 1 },
        { "an intermediate renderer without an override: none", kRendererIntermediate, true, false, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OwnedRenderer renderer(c.ownerHasVolume ? own->GetGameObject().GetInstanceID() : bare->GetInstanceID(), c.type);
        if (c.overrideSet)
            renderer.SetLightProbeVolumeOverride(other->GetGameObject().GetInstanceID());
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { &renderer };
        queue.AddVisibleRenderers(list, nullptr, 1);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        // Turns the row's code into a real index: for the mesh renderer on the bare object, code 1
        // becomes otherIndex. The lookup function and the queue's node must both give this value,
        // and -1 also switches the node to blended probes.
        const int32_t expected = c.expected == 0 ? ownIndex : c.expected == 1 ? otherIndex : -1;
        EXPECT_EQ(GetProxyVolumeIndex(&Manager(), renderer), expected);
        EXPECT_EQ(queue.GetNode(0).lightProbeProxyVolumeIndex, expected);
        EXPECT_EQ(queue.GetNode(0).data.GetLightProbeUsage(), expected == -1 ? kLightProbeUsageBlendProbes : kLightProbeUsageProxyVolume);
    }
}

// The manager's switch follows the settings at every update, also while no volume is registered.
TEST_F(ProxyVolumeTest, TheSwitchFollowsTheSettingsWithNoVolumeRegistered)
{
    LightProbeProxyVolume* volume = MakeVolume(Vector3f(1, 1, 1));
    Manager().Update();
    ASSERT_TRUE(Manager().IsEnabled());
    // Disabling the only volume empties the registry, and the update that follows still has to
    // notice the settings change.
    volume->SetEnabled(false);
    ASSERT_TRUE(Manager().GetVolumes().empty());
    GraphicsSettings* graphics = static_cast<GraphicsSettings*>(GetGameManager(kGraphicsSettingsSlot));
    for (int tier = 0; tier < 3; ++tier)
        graphics->GetTierSettingsForWrite(tier).enableLPPV = false;
    Manager().Update();
    EXPECT_FALSE(Manager().IsEnabled());
    EXPECT_TRUE(Manager().GetRenderData().empty());
    // The support update alone: the switch back on with the tier's, the records emptied.
    volume->SetEnabled(true);
    for (int tier = 0; tier < 3; ++tier)
        graphics->GetTierSettingsForWrite(tier).enableLPPV = true;
    // A full update with the volume back gives one record, so the emptiness checked below is the
    // work of the support update and not left over from before.
    Manager().Update();
    ASSERT_EQ(Manager().GetRenderData().size(), 1u);
    for (int tier = 0; tier < 3; ++tier)
        graphics->GetTierSettingsForWrite(tier).enableLPPV = false;
    // Called without the manager's Update. The records must go together with the switch, so that
    // none outlives the state it was made for.
    UpdateProxyVolumeSupport(Manager());
    EXPECT_FALSE(Manager().IsEnabled());
    EXPECT_TRUE(Manager().GetRenderData().empty());
    for (int tier = 0; tier < 3; ++tier)
        graphics->GetTierSettingsForWrite(tier).enableLPPV = true;
    UpdateProxyVolumeSupport(Manager());
    EXPECT_TRUE(Manager().IsEnabled());
}
