/*
 * Checks flares at two levels. The fixture tests build game objects with cameras, LensFlare
 * components and lights, then read back the entries and per-camera fade values of the process-wide
 * FlareManager. The FlareDrawing tests call the free functions for atlas rectangles, quad
 * vertices, colours, the screen test, fading and draw splitting directly, on hand-made records
 * that need no scene. Because the manager is shared by the whole process, the fixture clears it
 * before and after each test, and entry handles can be predicted from 0 upwards. The last test is
 * a generator that writes seed files for the fuzz target when an environment variable names a
 * directory.
 */
#include "Runtime/Camera/LensFlare.h"

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lensflaretests
{
void RegisterLensFlareTestsClasses()
{
    cameratest::RegisterTestCameraClasses();
    // One test adds a Light component, so the light classes have to be registered beside the
    // camera ones.
    AddClassRegistrationFunction(&RegisterLightClasses);
}
} // namespace lensflaretests
// The comma expression turns the registration into an initialiser, which runs during static
// initialisation. The callback is therefore in place before main starts a test and the fixture
// constructor asks for the object model.
static const bool s_LensFlareTestsClassRegistration = (AddClassRegistrationFunction(&lensflaretests::RegisterLensFlareTestsClasses), true);

namespace lensflaretests
{
// Game objects destroyed with the fixture; the manager starts and ends empty.
class FlareScene : public ::testing::Test
{
public:
    FlareScene()
    {
        cameratest::EnsureCameraObjectModel();
        FlareManager::Get().Clear();
    }
    // Order matters here. The current camera is dropped first so that the camera manager does not
    // keep pointing at an object about to be destroyed. Game objects go in reverse order of
    // creation and before the flare assets their components refer to. The managers are cleared
    // last, after the components have had their chance to unregister.
    ~FlareScene() override
    {
        GetCameraManager().SetCurrentCamera(nullptr);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        for (Object* o : m_Assets)
            DestroyObjectHighLevel(o, true);
        GetCameraManager().Clear();
        FlareManager::Get().Clear();
    }

    GameObject& Make(const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = CreateGameObject("flare", "Transform", nullptr);
        m_Objects.push_back(go);
        // The position is set before the caller adds a component, so a LensFlare added afterwards
        // registers with it already: the entry holds (1, 2, 3) with no further move.
        go->GetTransform().SetPosition(position);
        return *go;
    }
    template<class T>
    T* Add(GameObject& go)
    {
        return static_cast<T*>(AddComponent(go, T::GetTypeStatic()));
    }
    // A camera at the origin looking along +z, drawing flares, the manager's current camera.
    Camera& MakeFlareCamera()
    {
        GameObject& go = Make();
        Camera* camera = Add<Camera>(go);
        // Adding the layer is what makes this a flare camera: from here GetFadeValues returns an
        // array for it, with one value for each entry that already exists. The camera component
        // has to be on the object first.
        Add<FlareLayer>(go);
        GetCameraManager().SetCurrentCamera(camera);
        return *camera;
    }
    // Gives an asset with the default single element, image 0 with size 0.5, rather than an empty
    // one. The fixture keeps the pointer and destroys the asset after the game objects.
    Flare* MakeFlare()
    {
        Flare* flare = Object::Produce<Flare>();
        flare->ResetToDefaults();
        m_Assets.push_back(flare);
        return flare;
    }

private:
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Assets;
};

// A raycast service that records its rays and answers with a set result.
class RecordingRaycast : public PhysicsRaycast
{
public:
    // Installs itself for its own lifetime and puts the previous service back on destruction.
    // Nested instances must therefore end in reverse order, which plain local variables do.
    RecordingRaycast() : m_Previous(GetPhysXRaycast()) { SetPhysXRaycast(this); }
    ~RecordingRaycast() override { SetPhysXRaycast(m_Previous); }
    // The hit record is left unwritten, so code under test can rely on the returned flag alone.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask, int32_t, RaycastHit&) override
    {
        rays.push_back(Ray{ origin, direction, maxDistance, layerMask });
        return hits;
    }
    struct Ray
    {
        Vector3f origin, direction;
        float distance;
        uint32_t mask;
    };
    std::vector<Ray> rays;
    bool hits = false;

private:
    PhysicsRaycast* m_Previous;
};

// Value initialisation leaves what is not set here at zero or false: atlas layout 0, no half-texel
// inset, no fog, a point flare, mono, gamma colour space. With identity matrices world and camera
// space coincide, so a flare in front of the camera has a negative z. The record only points at
// the elements, so the caller's array must outlive it.
FlareDrawRecord MakeRecord(const FlareElement* elements, uint32_t count, const Vector3f& position)
{
    FlareDrawRecord r{};
    r.worldToCamera.SetIdentity();
    r.cameraToWorld.SetIdentity();
    r.intensity = 1.0f;
    r.color = ColorRGBA(1, 1, 1, 1);
    r.twiceNear = 0.6f;
    r.position = position;
    r.elementCount = count;
    r.elements = elements;
    return r;
}

// The fields not given keep the struct's defaults: image 0, fade on, and light colour, rotation
// and zoom off.
FlareElement Element(float position, float size, const ColorRGBA& colour)
{
    FlareElement e;
    e.m_Position = position;
    e.m_Size = size;
    e.m_Color = colour;
    return e;
}
} // namespace lensflaretests

using namespace lensflaretests;

TEST_F(FlareScene, EntriesAreReusedAndEveryCameraKeepsAFadeValuePerEntry)
{
    FlareManager& manager = FlareManager::Get();
    // This entry is made before the camera exists and the next one after it, so both ways of
    // growing a camera's fade array are covered: sized on AddCamera, and extended by AddFlare.
    EXPECT_EQ(0, manager.AddFlare());
    Camera& camera = MakeFlareCamera();
    ASSERT_NE(manager.GetFadeValues(camera), nullptr);
    EXPECT_EQ(1u, manager.GetFadeValues(camera)->size());
    EXPECT_EQ(1, manager.AddFlare());
    EXPECT_EQ(2u, manager.GetFadeValues(camera)->size());
    // The reference points into the manager's array, which an append may move, so its checks are
    // finished before the next AddFlare.
    const FlareEntry& fresh = manager.GetEntries()[1];
    EXPECT_EQ(0xFFFFFFFFu, fresh.ignoreLayers);
    EXPECT_EQ(0.0f, fresh.brightness);
    EXPECT_EQ(3.0f, fresh.fadeSpeed);
    EXPECT_TRUE(fresh.used);

    manager.UpdateFlare(9, 1, Vector3f(1, 2, 3), false, ColorRGBA(1, 0, 0, 1), 0, 1, 1); // unknown: nothing
    // Deleting only marks the entry as unused. The array keeps its size, so handle 1 stays valid,
    // and the next AddFlare returns 0 instead of 2.
    manager.DeleteFlare(0);
    EXPECT_FALSE(manager.GetEntries()[0].used);
    EXPECT_EQ(0, manager.AddFlare()); // the freed entry comes back
    EXPECT_EQ(2u, manager.GetEntries().size());

    // Disabling the layer drops the camera's values; enabling it again starts them at 0.
    FlareLayer* layer = camera.GetGameObject().QueryComponent<FlareLayer>();
    layer->SetEnabled(false);
    EXPECT_EQ(nullptr, manager.GetFadeValues(camera));
    EXPECT_FALSE(CameraDrawsFlares(camera));
    layer->SetEnabled(true);
    EXPECT_EQ((std::vector<float>{ 0.0f, 0.0f }), std::vector<float>(manager.GetFadeValues(camera)->begin(), manager.GetFadeValues(camera)->end()));
    EXPECT_TRUE(CameraDrawsFlares(camera));
}

TEST_F(FlareScene, LensFlaresSendTheirDataWhileEnabledAndFollowTheirTransform)
{
    Flare* asset = MakeFlare();
    GameObject& go = Make(Vector3f(1, 2, 3));
    LensFlare* flare = Add<LensFlare>(go);
    EXPECT_EQ(0, flare->GetHandle());
    const FlareEntry& entry = FlareManager::Get().GetEntries()[0];
    EXPECT_EQ(Vector3f(1, 2, 3), entry.position);
    // The default mask 6 has bits 1 and 2 set, so those two layers do not block the flare.
    EXPECT_EQ(6u, entry.ignoreLayers);
    EXPECT_EQ(1.0f, entry.brightness);
    EXPECT_EQ(3.0f, entry.fadeSpeed);
    EXPECT_EQ(ColorRGBA(1, 1, 1, 0), entry.color);

    // Serialized fields reach the entry on the next refresh, the transform's move at once.
    flare->SetFlare(asset);
    flare->SetBrightness(0.5f);
    // The setters change only the component, so the entry still holds flare 0. Moving the
    // transform then sends the full set of data, and the asset and brightness arrive along with
    // the position.
    EXPECT_EQ(0, FlareManager::Get().GetEntries()[0].flare);
    go.GetTransform().SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(Vector3f(4, 5, 6), FlareManager::Get().GetEntries()[0].position);
    EXPECT_EQ(asset->GetInstanceID(), FlareManager::Get().GetEntries()[0].flare);
    EXPECT_EQ(0.5f, FlareManager::Get().GetEntries()[0].brightness);

    // A directional flare sends its forward axis.
    flare->SetDirectional(true);
    // A quarter turn about y takes the forward axis from +z to +x. The rotation also triggers the
    // refresh that carries the directional flag set just before.
    go.GetTransform().SetRotation(EulerToQuaternion(Vector3f(0, 3.14159265f * 0.5f, 0)));
    const Vector3f axis = FlareManager::Get().GetEntries()[0].position;
    EXPECT_NEAR(1.0f, axis.x, 1e-5f);
    EXPECT_NEAR(0.0f, axis.z, 1e-5f);
    EXPECT_TRUE(FlareManager::Get().GetEntries()[0].directional);

    flare->SetEnabled(false);
    // Unregistering resets the handle to -1, so the component no longer refers to an entry that
    // another flare may take over.
    EXPECT_EQ(-1, flare->GetHandle());
    EXPECT_FALSE(FlareManager::Get().GetEntries()[0].used);
}

TEST_F(FlareScene, LightsWithAFlareTakeAnEntryWithTheRenderSettingsValues)
{
    Flare* asset = MakeFlare();
    GameObject& go = Make(Vector3f(0, 0, 4));
    // Layer 3 would be the mask 8. The entry is still expected to hold 6, which shows that the
    // object's own layer does not enter the mask.
    go.SetLayer(3);
    Light* light = Add<Light>(go);
    light->SetFlare(asset->GetInstanceID());
    // Pushes the new reference to the manager explicitly; the handle is checked only after this
    // call.
    light->UpdateFlare();
    ASSERT_EQ(0, light->GetFlareHandle());
    const FlareEntry& entry = FlareManager::Get().GetEntries()[0];
    EXPECT_EQ(asset->GetInstanceID(), entry.flare);
    EXPECT_EQ(6u, entry.ignoreLayers);
    EXPECT_EQ(1.0f, entry.brightness);
    EXPECT_EQ(3.0f, entry.fadeSpeed);
    light->SetEnabled(false);
    EXPECT_FALSE(FlareManager::Get().GetEntries()[0].used);

    // A reference to something that is no flare is no flare.
    light->SetEnabled(true);
    // The ID is that of an existing object of another class, so the type has to be checked and not
    // just whether the object exists. The light then ends up without a handle.
    light->SetFlare(go.GetInstanceID());
    light->UpdateFlare();
    EXPECT_EQ(-1, light->GetFlareHandle());
}

TEST_F(FlareScene, StoredFormsRoundTripAndResetToTheirDefaults)
{
    Flare* asset = MakeFlare();
    asset->SetTextureLayout(3);
    asset->SetUseFog(false);
    // The second element differs from the default one in its image, position, size, colour and
    // four flags, so a field that was skipped or swapped in the stream shows up.
    FlareElement second = Element(2.0f, 7.0f, ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    second.m_ImageIndex = 5;
    second.m_Rotate = true;
    second.m_Fade = false;
    asset->GetElements().push_back(second);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*asset, bytes, 0));
    Flare* copy = MakeFlare();
    // MakeFlare has already put the default element in. Clearing it ensures that the two elements
    // found after the read came from the bytes.
    copy->GetElements().clear();
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_EQ(3, copy->GetTextureLayout());
    EXPECT_FALSE(copy->GetUseFog());
    ASSERT_EQ(2u, copy->GetElements().size());
    const FlareElement& first = copy->GetElements()[0];
    EXPECT_EQ(0.5f, first.m_Size);
    EXPECT_EQ(ColorRGBA(1, 1, 1, 0), first.m_Color);
    EXPECT_TRUE(first.m_UseLightColor && first.m_Zoom && first.m_Fade && !first.m_Rotate);
    const FlareElement& read = copy->GetElements()[1];
    EXPECT_EQ(5u, read.m_ImageIndex);
    EXPECT_EQ(2.0f, read.m_Position);
    EXPECT_EQ(7.0f, read.m_Size);
    EXPECT_EQ(ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f), read.m_Color);
    EXPECT_TRUE(read.m_Rotate && !read.m_Fade && !read.m_UseLightColor && !read.m_Zoom);

    GameObject& go = Make();
    LensFlare* flare = Add<LensFlare>(go);
    flare->SetFlare(asset);
    flare->SetColor(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    flare->SetFadeSpeed(9.0f);
    flare->SetIgnoreLayers(0xF0u);
    flare->SetDirectional(true);
    bytes.clear();
    ASSERT_TRUE(WriteObjectToVector(*flare, bytes, 0));
    LensFlare* other = Add<LensFlare>(Make());
    ASSERT_TRUE(ReadObjectFromVector(*other, bytes, 0));
    // The reference is stored as an object reference, so reading it in the same process leads back
    // to the very same asset.
    EXPECT_EQ(asset, other->GetFlare());
    EXPECT_EQ(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f), other->GetColor());
    EXPECT_EQ(9.0f, other->GetFadeSpeed());
    EXPECT_EQ(0xF0u, other->GetIgnoreLayers());
    EXPECT_TRUE(other->GetDirectional());
    other->ResetToDefaults();
    EXPECT_EQ(ColorRGBA(1, 1, 1, 0), other->GetColor());
    EXPECT_EQ(6u, other->GetIgnoreLayers());
    EXPECT_EQ(3.0f, other->GetFadeSpeed());
    EXPECT_FALSE(other->GetDirectional());
}

TEST(FlareDrawing, AtlasImagesOfEachLayout)
{
    struct Case
    {
        int32_t layout;
        uint32_t image;
        Vector4f expected; // ua, va, ub, vb after the v flip
    };
    // The inset is far larger than the 1e-6 tolerance, so a missing or doubled half texel fails
    // the comparison.
    const float h = 0.01f;
    // In layout 3 the grid has 3 - 1 = 2 cells a side, so image 3 is column 1, row 1: u runs from
    // 0.5 to 1 and v from 0.5 to 1. Flipping v gives 0.5 down to 0, and the inset makes it 0.5 - h
    // down to h. The large images of layout 1 are inset only at ub and vb; their ua and va stay
    // exact.
    const Case cases[] = {
        { 0, 0, Vector4f(h, 1 - h, 1 - h, 0.5f + h) },
        { 0, 1, Vector4f(h, 0.5f - h, 0.5f - h, 0.25f + h) },
        { 0, 4, Vector4f(0.5f + h, 0.25f - h, 1 - h, h) },
        { 1, 0, Vector4f(0, 1, 1 - h, 0.5f + h) },
        { 1, 2, Vector4f(0, 0.25f, 0.5f - h, h) },
        { 1, 6, Vector4f(0.75f + h, 0.375f - h, 1 - h, 0.25f + h) },
        { 3, 3, Vector4f(0.5f + h, 0.5f - h, 1 - h, h) }, // the upper-right cell of a 2 x 2 grid before the flip
        { 2, 0, Vector4f(h, 1 - h, 1 - h, h) },
        { -4, 0, Vector4f(h, 1 - h, 1 - h, 0.5f + h) }, // not a layout: as layout 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " image " << c.image);
        const Vector4f r = FlareAtlasRect(c.layout, c.image, h, h);
        EXPECT_NEAR(c.expected.x, r.x, 1e-6f);
        EXPECT_NEAR(c.expected.y, r.y, 1e-6f);
        EXPECT_NEAR(c.expected.z, r.z, 1e-6f);
        EXPECT_NEAR(c.expected.w, r.w, 1e-6f);
    }
}

TEST(FlareDrawing, QuadsLieAlongTheLineThroughTheScreenCentre)
{
    // A flare at camera-space (2, 1, -10): the first element on it, the second mirrored through
    // the centre (position 2), the third turned along the line.
    FlareElement elements[3] = { Element(0.0f, 10.0f, ColorRGBA(1, 0, 0, 1)), Element(2.0f, 10.0f, ColorRGBA(1, 0, 0, 1)),
                                 Element(1.0f, 10.0f, ColorRGBA(1, 0, 0, 1)) };
    elements[2].m_Rotate = true;
    const FlareDrawRecord record = MakeRecord(elements, 3, Vector3f(2, 1, -10));
    FlareVertex v[12];
    FillFlareVertices(record, v);
    // Here s is -1, negative because the depth is. The first corner, 2 - s, is thus at x = 3 and
    // is the one with the larger x and y.
    const float s = -10.0f * 10.0f * 0.01f; // half size: depth times size times 0.01
    EXPECT_EQ(Vector3f(2 - s, 1 - s, -10), v[0].position);
    EXPECT_EQ(Vector3f(2 + s, 1 - s, -10), v[1].position);
    EXPECT_EQ(Vector3f(2 + s, 1 + s, -10), v[2].position);
    EXPECT_EQ(Vector3f(2 - s, 1 + s, -10), v[3].position);
    // Position 2 goes from (2, 1) through the centre to (-2, -1), so this corner is at (-1, 0,
    // -10).
    EXPECT_EQ(Vector3f(-2 - s, -1 - s, -10), v[4].position);
    // Rotated: the corner vector is 1.4 s along the line's direction.
    const float gx = 2.0f / std::sqrt(5.0f), gy = 1.0f / std::sqrt(5.0f);
    // Position 1 puts the element on the screen centre, so the corners show the rotation alone:
    // the first is near (1.25, 0.63), the second near (-0.63, 1.25), a quarter turn further on.
    EXPECT_NEAR(-1.4f * s * gx, v[8].position.x, 1e-5f);
    EXPECT_NEAR(-1.4f * s * gy, v[8].position.y, 1e-5f);
    EXPECT_NEAR(1.4f * s * gy, v[9].position.x, 1e-5f);
    EXPECT_NEAR(-1.4f * s * gx, v[9].position.y, 1e-5f);
    // Corners take the atlas image's corners: (ub, va), (ua, va), (ua, vb), (ub, vb).
    const Vector4f uv = FlareAtlasRect(0, 0, 0, 0);
    EXPECT_EQ(uv.z, v[0].u);
    EXPECT_EQ(uv.y, v[0].v);
    EXPECT_EQ(uv.x, v[2].u);
    EXPECT_EQ(uv.w, v[2].v);

    // A directional flare stands at twice the near distance against its direction.
    const FlareDrawRecord directional = [&] {
        FlareDrawRecord r = MakeRecord(elements, 1, Vector3f(0, 0, 1));
        r.directional = true;
        return r;
    }();
    FillFlareVertices(directional, v);
    EXPECT_NEAR(-0.6f, v[0].position.z, 1e-6f);
    // The half size is -0.6 times 10 times 0.01, or -0.06, which puts the first corner at x =
    // 0.06.
    EXPECT_NEAR(-(-0.6f * 0.1f), v[0].position.x, 1e-6f); // no screen offset: the quad is centred
}

TEST(FlareDrawing, ColoursFollowTheLightColourAndFadeFlagsAndTheSRGBCurve)
{
    struct Case
    {
        bool useLightColor, fade;
        float intensity;
        Color32 expected;
    };
    // The intensity goes through the linear-to-gamma curve before it scales the colour, so a
    // quarter of the intensity leaves about 0.54 of each channel, a byte near 137.
    const float half = LinearToGammaSpace(0.25f); // about 0.537
    const uint8_t k = NormalizedFloatToByte(half);
    const uint8_t kHalf = NormalizedFloatToByte(half * 0.5f);
    const Case cases[] = {
        { false, true, 1.0f, Color32(255, 128, 0, 255) },
        { false, true, 0.25f, Color32(k, NormalizedFloatToByte(0.50196f * half), 0, k) },
        { true, true, 0.25f, Color32(kHalf, NormalizedFloatToByte(0.50196f * 0.5f * half), 0, k) }, // times the entry's (0.5, 0.5, 1, 1)
        { true, false, 0.25f, Color32(128, 64, 0, 255) },                                             // no fade: not dimmed
        { false, true, 0.0f, Color32(0, 0, 0, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.useLightColor << c.fade << " " << c.intensity);
        FlareElement element = Element(0.0f, 1.0f, ColorRGBA(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
        element.m_UseLightColor = c.useLightColor;
        element.m_Fade = c.fade;
        FlareDrawRecord record = MakeRecord(&element, 1, Vector3f(0, 0, -5));
        record.intensity = c.intensity;
        // Set for every case, but it counts only where the element uses the light colour: the
        // first case keeps 255 and 128, while the fourth is halved to 128 and 64.
        record.color = ColorRGBA(0.5f, 0.5f, 1.0f, 1.0f);
        FlareVertex v[4];
        FillFlareVertices(record, v);
        EXPECT_EQ(c.expected, v[0].color);
        EXPECT_EQ(c.expected, v[3].color);
    }

    // Fog dims with the depth; a linear project converts the colour but not alpha.
    FlareElement element = Element(0.0f, 1.0f, ColorRGBA(1.0f, 0.5f, 0.0f, 0.5f));
    // Depth 10 times density 0.1 makes the fog exponent -1. The dimming is applied before the
    // gamma curve, so the red byte is expected near 163 and not near 94.
    FlareDrawRecord record = MakeRecord(&element, 1, Vector3f(0, 0, -10));
    record.useFog = true;
    record.fogDensity = 0.1f;
    FlareVertex v[4];
    FillFlareVertices(record, v);
    EXPECT_EQ(NormalizedFloatToByte(LinearToGammaSpace(std::exp(-1.0f))), v[0].color.r);
    record.useFog = false;
    record.linear = true;
    FillFlareVertices(record, v);
    // The green 0.5 is first rounded to the byte 128 and then converted, which gives about 55.
    // Alpha is 128 as well but stays as it is, since it is coverage and not colour.
    EXPECT_EQ(Color32(255, NormalizedFloatToByte(GammaToLinearSpace(128 / 255.0f)), 0, 128), v[0].color);
}

TEST(FlareDrawing, TheViewportBorderIsOffScreenAndOnlyPointFlaresEndAtTheFarPlane)
{
    struct Case
    {
        Vector3f viewport;
        bool directional;
        bool onScreen;
    };
    // The far distance used below is 50. A depth of 100 therefore hides the point flare but not
    // the directional one, while the last case shows that a directional flare is still bound by
    // the border.
    const Case cases[] = {
        { Vector3f(0.5f, 0.5f, 10), false, true },  { Vector3f(0.0f, 0.5f, 10), false, false }, { Vector3f(1.0f, 0.5f, 10), false, false },
        { Vector3f(0.5f, 0.0f, 10), false, false }, { Vector3f(0.5f, 1.0f, 10), false, false }, { Vector3f(0.5f, 0.5f, 100), false, false },
        { Vector3f(0.5f, 0.5f, 100), true, true },  { Vector3f(0.0f, 0.5f, 10), true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.viewport.x << ", " << c.viewport.y << ", " << c.viewport.z << (c.directional ? " directional" : ""));
        EXPECT_EQ(c.onScreen, FlareOnScreen(c.viewport, c.directional, 50.0f));
    }
}

TEST(FlareDrawing, FadingTakesTwentyFramesInAndFortyOut)
{
    float fade = 0.0f;
    int frames = 0;
    while (fade < 1.0f && frames < 100)
    {
        // The step is 0.05, so the way up takes 1 / 0.05 = 20 frames. The way down uses half of
        // it, 0.025, and takes 40. As 0.05 has no exact binary form, the sum may end just short of
        // the limit and need one more frame, hence the tolerance of 1. The cap of 100 ends the
        // loop if the fade stops moving.
        fade = StepFlareFade(fade, 1.0f, 3.0f / 60.0f);
        ++frames;
    }
    EXPECT_NEAR(20, frames, 1);
    frames = 0;
    while (fade > 0.0f && frames < 100)
    {
        fade = StepFlareFade(fade, 0.0f, 3.0f / 60.0f);
        ++frames;
    }
    EXPECT_NEAR(40, frames, 1);
    EXPECT_EQ(0.5f, StepFlareFade(0.5f, 0.5f, 0.1f));
}

TEST(FlareDrawing, ConsecutiveFlaresOfOneTextureShareADraw)
{
    int a = 0, b = 0;
    // The addresses serve only as two distinct identities and there is no texture behind them, so
    // SplitFlareDraws may compare the pointers but must not read through them.
    const Texture* ta = reinterpret_cast<const Texture*>(&a);
    const Texture* tb = reinterpret_cast<const Texture*>(&b);
    const uint32_t counts[3] = { 4, 8, 12 };
    const Texture* same[3] = { ta, ta, ta };
    const dynamic_array<FlareDrawRun> one = SplitFlareDraws(same, counts, 3);
    ASSERT_EQ(1u, one.size());
    EXPECT_EQ(24u, one[0].vertexCount);
    // The third flare has the texture of the first but does not join its draw, because merging
    // them would change the drawing order. The runs start at 0, 4 and 4 + 8 = 12.
    const Texture* split[3] = { ta, tb, ta };
    const dynamic_array<FlareDrawRun> three = SplitFlareDraws(split, counts, 3);
    ASSERT_EQ(3u, three.size());
    EXPECT_EQ(4u, three[1].firstVertex);
    EXPECT_EQ(8u, three[1].vertexCount);
    EXPECT_EQ(12u, three[2].firstVertex);
}

TEST_F(FlareScene, OnlyFlaresInsideTheViewportAndUnblockedFadeIn)
{
    // A square screen makes the horizontal view angle equal to the vertical one, so the border
    // computed from the 60-degree angle also holds for x.
    cameratest::ScopedScreen screen(100, 100);
    Camera& camera = MakeFlareCamera();
    camera.SetFar(50.0f);
    FlareManager& manager = FlareManager::Get();
    struct Case
    {
        const char* what;
        Vector3f position;
        bool directional;
        bool visible;
    };
    // The camera looks along +z from the origin with a 60-degree view.
    const float border = std::tan(3.14159265f / 6.0f) * 10.0f;
    // At depth 10 the view ends at about 5.77 to the side, and the second case lies one percent
    // beyond it. A depth of 60 is past the far plane set to 50.
    const Case cases[] = {
        { "ahead", Vector3f(0, 0, 10), false, true },
        { "just left of the view", Vector3f(-border * 1.01f, 0, 10), false, false },
        { "beyond the far plane", Vector3f(0, 0, 60), false, false },
        { "directional, any distance", Vector3f(0, 0, 1), true, true },
    };
    for (const Case& c : cases)
    {
        const int32_t handle = manager.AddFlare();
        // The manager started empty, so the handles run from 0 in step with the cases and the fade
        // array can be read with the case index.
        manager.UpdateFlare(handle, 0, c.position, c.directional, ColorRGBA(1, 1, 1, 1), 0x10u, 1.0f, 3.0f);
    }
    RecordingRaycast raycast;
    // A full step of 3 is cut off at 1, so one update is enough to fade a flare in completely.
    manager.Update(); // outside play mode the step is the whole fade speed
    const dynamic_array<float>& fades = *manager.GetFadeValues(camera);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(cases[i].visible ? 1.0f : 0.0f, fades[i]);
    }
    // Only visible flares cast a ray: against every layer but the ignored ones, a directional one
    // towards where its light comes from, 10000 long.
    ASSERT_EQ(2u, raycast.rays.size());
    EXPECT_EQ(Vector3f(0, 0, 1), raycast.rays[0].direction);
    EXPECT_NEAR(10.0f, raycast.rays[0].distance, 1e-5f);
    EXPECT_EQ(~0x10u, raycast.rays[0].mask);
    EXPECT_EQ(Vector3f(0, 0, -1), raycast.rays[1].direction);
    EXPECT_EQ(10000.0f, raycast.rays[1].distance);

    // A hit hides a flare: it fades out at half the speed.
    raycast.hits = true;
    // The fade speed is lowered to 1 so that the step down is 0.5 and lands at 1 - 0.5 = 0.5. With
    // the earlier speed of 3 it would be 1.5 and the fade would stop at 0, which would not show
    // the half speed.
    manager.UpdateFlare(0, 0, Vector3f(0, 0, 10), false, ColorRGBA(1, 1, 1, 1), 0x10u, 1.0f, 1.0f);
    manager.Update();
    EXPECT_EQ(0.5f, (*manager.GetFadeValues(camera))[0]);

    // A camera without a layer is left alone.
    GetCameraManager().SetCurrentCamera(static_cast<Camera*>(nullptr));
    manager.Update();
}

TEST_F(FlareScene, ManyFlaresAreTestedInBatchesOfTen)
{
    cameratest::ScopedScreen screen(100, 100);
    Camera& camera = MakeFlareCamera();
    FlareManager& manager = FlareManager::Get();
    // Twenty-five entries fill two batches of ten and leave a last one of five, so the partial
    // batch is covered too.
    for (int i = 0; i < 25; ++i)
    {
        const int32_t handle = manager.AddFlare();
        // The step of 0.25 stays clear of the limit at 1, so an entry handled by two batches would
        // show 0.5 and a skipped one 0.
        manager.UpdateFlare(handle, 0, Vector3f(0, 0, 5.0f + i), false, ColorRGBA(1, 1, 1, 1), 0, 1.0f, 0.25f);
    }
    // Leaves a hole inside the first batch. The entries after it keep their indices, and the
    // deleted one has to stay at 0.
    manager.DeleteFlare(7);
    manager.Update();
    const dynamic_array<float>& fades = *manager.GetFadeValues(camera);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(i == 7 ? 0.0f : 0.25f, fades[i]) << i;
}

TEST_F(FlareScene, SeedCorpusGenerator)
{
    const char* dir = std::getenv("ORVEX_FLARE_FUZZ_CORPUS_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_FLARE_FUZZ_CORPUS_DIR not set";
    // The assertion macros return from the function they stand in, so this lambda has to return
    // void. A failure ends that one save, and the generator goes on with the next.
    auto save = [dir](Object& object, const std::string& name, uint8_t reader) {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(object, bytes, 0));
        FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The fuzz target takes its reader from the first byte and treats the rest as the stored
        // Flare, so this byte has to come before the object's data.
        std::fputc(reader, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    Flare* flare = MakeFlare();
    save(*flare, "flare-0", 0);
    FlareElement ring = Element(1.5f, 20.0f, ColorRGBA(0.2f, 0.4f, 1.0f, 0.5f));
    ring.m_ImageIndex = 6;
    ring.m_Rotate = true;
    flare->GetElements().push_back(ring);
    flare->SetTextureLayout(1);
    save(*flare, "flare-2", 2);
    // Layout 4 is a grid of three cells a side, so image 6 of the second element is still one of
    // its nine cells.
    flare->SetTextureLayout(4);
    save(*flare, "flare-1", 1);
}
