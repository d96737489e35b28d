/*
 * Checks the halo list, the components that feed it, and the two drawing steps that turn records
 * into vertices. The HaloScene tests share the one global list, so the fixture clears it on both
 * sides of a test and the expected handles count from 1. Components and lights are followed
 * through their records in that list. The HaloDrawing tests need no scene: they build records by
 * hand, pass them through BuildHaloChunks, which culls and groups them, and then FillHaloChunk,
 * which writes the vertices.
 */
#include "Runtime/Camera/Halo.h"

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace halotests
{
// Runs later, when the object model calls its registration functions; the static below merely
// queues it.
void RegisterHaloTestsClasses()
{
    cameratest::RegisterTestCameraClasses();
    AddClassRegistrationFunction(&RegisterLightClasses);
}
} // namespace halotests
// The comma expression makes the call and then yields true, so registration happens during static
// initialisation, before a test body can build the object model.
static const bool s_HaloTestsClassRegistration = (AddClassRegistrationFunction(&halotests::RegisterHaloTestsClasses), true);

namespace halotests
{
// Halos on their own game objects, destroyed with the fixture; the list starts empty.
class HaloScene : public ::testing::Test
{
public:
    // The object model has to exist before a test creates game objects. Clearing the list drops
    // records left by an earlier test, which is what lets the tests expect handle 1 first.
    HaloScene()
    {
        cameratest::EnsureCameraObjectModel();
        GetHaloManager().Clear();
    }
    // Goes through the objects newest first, then clears the list so that records added directly
    // with AddHalo, which no object owns, are gone too.
    ~HaloScene() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        GetHaloManager().Clear();
    }

    // Creates a game object holding one component of type T and leaves its destruction to the
    // fixture, so a test must not destroy what it gets from here.
    template<class T>
    T* Add(const Vector3f& position = Vector3f(0, 0, 0), uint32_t layer = 0)
    {
        GameObject* go = CreateGameObject("halo", "Transform", nullptr);
        m_Objects.push_back(go);
        // Layer and position are set before the component is added, so a halo's first record can
        // already carry them.
        go->SetLayer(layer);
        go->GetTransform().SetPosition(position);
        return static_cast<T*>(AddComponent(*go, T::GetTypeStatic()));
    }

    // Handles in list order, so comparing the vector checks both which records exist and how they
    // are ordered.
    static std::vector<int32_t> Handles()
    {
        std::vector<int32_t> out;
        for (const HaloRecord& r : GetHaloManager().GetRecords())
            out.push_back(r.handle);
        return out;
    }

private:
    std::vector<GameObject*> m_Objects;
};

// The braces zero the fields not set here, among them cameraPosition, which BuildHaloChunks
// writes. Layer bit 1 is layer 0.
HaloRecord MakeRecord(const Vector3f& position, float size, uint32_t layerBit = 1)
{
    HaloRecord r{};
    r.position = position;
    r.color = Color32(200, 100, 40, 255);
    r.size = size;
    r.handle = 1;
    r.layerBit = layerBit;
    return r;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}
} // namespace halotests

using namespace halotests;

TEST_F(HaloScene, ListHandlesDefaultsAndUnknownHandles)
{
    HaloManager& list = GetHaloManager();
    EXPECT_EQ(1, list.AddHalo());
    EXPECT_EQ(2, list.AddHalo());
    // Taken after both AddHalo calls, since a reference into the list may not survive its growth.
    const HaloRecord& fresh = list.GetRecords()[1];
    EXPECT_EQ(Color32(0, 0, 0, 255), fresh.color);
    EXPECT_EQ(1.0f, fresh.size);
    EXPECT_EQ(1u, fresh.layerBit);
    // Handle 7 was never given out: updating or deleting it must leave both records as they were.
    list.UpdateHalo(7, Vector3f(1, 2, 3), Color32(1, 2, 3, 4), 9.0f, 4);
    list.DeleteHalo(7);
    ASSERT_EQ(2u, list.GetRecords().size());
    EXPECT_EQ(1.0f, list.GetRecords()[0].size);
    list.UpdateHalo(2, Vector3f(1, 2, 3), Color32(1, 2, 3, 4), 9.0f, 4);
    EXPECT_EQ(9.0f, list.GetRecords()[1].size);
    EXPECT_EQ(4u, list.GetRecords()[1].layerBit);
}

// Follows three halos through disabling, adding, moving and destroying; the list must keep its
// order throughout.
TEST_F(HaloScene, ComponentsKeepRecordsInOrderWhileEnabled)
{
    Halo* a = Add<Halo>(Vector3f(1, 0, 0));
    Halo* b = Add<Halo>(Vector3f(2, 0, 0), 3);
    Halo* c = Add<Halo>(Vector3f(3, 0, 0));
    EXPECT_EQ((std::vector<int32_t>{ 1, 2, 3 }), Handles());
    const HaloRecord& second = GetHaloManager().GetRecords()[1];
    EXPECT_EQ(Vector3f(2, 0, 0), second.position);
    EXPECT_EQ(Color32(128, 128, 128, 255), second.color);
    EXPECT_EQ(5.0f, second.size);
    EXPECT_EQ(1u << 3, second.layerBit);

    // Disabling drops the record and resets the component's handle to 0, while the records around
    // it keep their handles.
    b->SetEnabled(false);
    EXPECT_EQ(0, b->GetHandle());
    EXPECT_EQ((std::vector<int32_t>{ a->GetHandle(), c->GetHandle() }), Handles());
    Add<Halo>();
    // The new halo gets 4 and goes last: the freed handle 2 is not given out again.
    EXPECT_EQ((std::vector<int32_t>{ 1, 3, 4 }), Handles());

    // A move and a new size reach the record.
    c->GetGameObject().GetTransform().SetPosition(Vector3f(0, 7, 0));
    c->SetSize(2.0f);
    EXPECT_EQ(Vector3f(0, 7, 0), GetHaloManager().GetRecords()[1].position);
    EXPECT_EQ(2.0f, GetHaloManager().GetRecords()[1].size);

    // A halo layer takes no record.
    Add<HaloLayer>();
    EXPECT_EQ(3u, GetHaloManager().GetRecords().size());

    // Destroying a halo's game object takes its record with it.
    GameObject* go = CreateGameObject("short-lived", "Transform", nullptr);
    // This object stays out of m_Objects because the test destroys it itself. Its record is the
    // fourth, and the list must then be back to 1, 3, 4.
    AddComponent(*go, Halo::GetTypeStatic());
    EXPECT_EQ(4u, GetHaloManager().GetRecords().size());
    DestroyObjectHighLevel(go, true);
    EXPECT_EQ((std::vector<int32_t>{ 1, 3, 4 }), Handles());
}

// The written values differ from the defaults of 128 grey and size 5, so a field that was not read
// back would show. 0.25 is exact in a float, which allows the equality check.
TEST_F(HaloScene, StreamedRoundTripKeepsColourAndSize)
{
    Halo* halo = Add<Halo>();
    halo->SetColor(Color32(10, 20, 30, 40));
    halo->SetSize(0.25f);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*halo, bytes, 0));
    Halo* copy = Add<Halo>();
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_EQ(Color32(10, 20, 30, 40), copy->GetColor());
    EXPECT_EQ(0.25f, copy->GetSize());
    copy->ResetToDefaults();
    EXPECT_EQ(Color32(128, 128, 128, 255), copy->GetColor());
    EXPECT_EQ(5.0f, copy->GetSize());
}

TEST_F(HaloScene, LightsWithHalosUseTheList)
{
    GameObject* go = CreateGameObject("light", "Transform", nullptr);
    go->SetLayer(2);
    go->GetTransform().SetPosition(Vector3f(0, 0, 4));
    Light* light = static_cast<Light*>(AddComponent(*go, Light::GetTypeStatic()));
    // Writing the flag directly is followed by an explicit UpdateHalo, after which the light must
    // own one record with its position and layer bit.
    light->GetLightDataForWrite().m_DrawHalo = true;
    light->UpdateHalo();
    ASSERT_EQ(1u, GetHaloManager().GetRecords().size());
    const HaloRecord& r = GetHaloManager().GetRecords()[0];
    EXPECT_EQ(light->GetHaloHandle(), r.handle);
    EXPECT_EQ(Vector3f(0, 0, 4), r.position);
    EXPECT_EQ(1u << 2, r.layerBit);
    light->SetEnabled(false);
    EXPECT_TRUE(GetHaloManager().GetRecords().empty());
    DestroyObjectHighLevel(go, true);
}

// The fade depends on distance over size: 1.5 at size 1 and 3 at size 2 both lie halfway and give
// a factor of 129 / 256. Red is then 200 * 129 / 256 = 100 in whole numbers. From two sizes on,
// the colour is unchanged.
TEST(HaloDrawing, ColourFadesBetweenOneAndTwoSizes)
{
    struct Case
    {
        float depth, size;
        Color32 expected;
    };
    const Color32 c(200, 100, 40, 255);
    const Case cases[] = {
        { -1.5f, 1.0f, Color32(200 * 129 / 256, 100 * 129 / 256, 40 * 129 / 256, 255 * 129 / 256) },
        { -2.0f, 1.0f, c },
        { -9.0f, 1.0f, c },
        { -1.0f, 1.0f, Color32(0, 0, 0, 0) }, // k = 1: 255 / 256 truncates to 0
        { -3.0f, 2.0f, Color32(200 * 129 / 256, 100 * 129 / 256, 40 * 129 / 256, 255 * 129 / 256) },
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(testing::Message() << "depth " << t.depth << " size " << t.size);
        EXPECT_EQ(t.expected, FadeHaloColor(c, t.depth, t.size));
    }
}

// Of 68 records 65 are visible, so the first chunk holds 64 * 21 = 1344 vertices and the second
// 21. The chunk array is sized for all 68, rounded up: (68 + 63) / 64 = 2.
TEST(HaloDrawing, ChunksHoldOnlyVisibleHalosSixtyFourEach)
{
    std::vector<HaloRecord> records;
    for (int i = 0; i < 65; ++i)
        records.push_back(MakeRecord(Vector3f(0, 0, -5), 1.0f));
    records.push_back(MakeRecord(Vector3f(0, 0, -0.9f), 1.0f)); // closer than one size
    records.push_back(MakeRecord(Vector3f(0, 0, 5), 1.0f));     // behind
    records.push_back(MakeRecord(Vector3f(0, 0, -5), 1.0f, 1u << 4)); // a layer not rendered
    std::vector<HaloDrawChunk> chunks((records.size() + 63) / 64);
    const uint32_t n = BuildHaloChunks(records.data(), static_cast<uint32_t>(records.size()), Identity(), ~(1u << 4), Vector3f(0, 0, 0), false, chunks.data());
    ASSERT_EQ(2u, n);
    EXPECT_EQ(1344u, chunks[0].vertexCount);
    EXPECT_EQ(21u, chunks[1].vertexCount);
    EXPECT_EQ(24u, chunks[0].vertexStride);
    EXPECT_EQ(Vector3f(0, 0, 5), records[66].cameraPosition); // written back even when skipped

    records.resize(1);
    // The limit itself counts as visible, although the fade there already truncates the colour to
    // zero.
    records[0].position = Vector3f(0, 0, -1.0f); // exactly one size in front: drawn
    EXPECT_EQ(1u, BuildHaloChunks(records.data(), 1, Identity(), ~0u, Vector3f(0, 0, 0), false, chunks.data()));
}

// The even vertices from 2 to 18 walk round the square and end where they began, closing the fan;
// the others repeat the centre. With centre x = 1 and size 2 the rim spans x from -1 to 3.
TEST(HaloDrawing, OneHaloIsAFanOfTwentyOneStripVertices)
{
    HaloRecord record = MakeRecord(Vector3f(1, 2, -10), 2.0f);
    HaloDrawChunk chunk{};
    ASSERT_EQ(1u, BuildHaloChunks(&record, 1, Identity(), ~0u, Vector3f(0, 0, 0), false, &chunk));
    HaloVertex v[21];
    FillHaloChunk(chunk, v);
    // The centre is pulled a third of the size towards the camera: -10 + 0.666 = -9.334. The rim
    // stays at -10.
    const Vector3f centre(1, 2, -10 + 2.0f * 0.333f);
    struct Rim
    {
        int index;
        Vector3f position;
        float u, v;
    };
    const Rim rims[] = {
        { 2, { -1, 2, -10 }, 0, 0.5f }, { 4, { -1, 0, -10 }, 0, 0 }, { 6, { 1, 0, -10 }, 0.5f, 0 }, { 8, { 3, 0, -10 }, 1, 0 },
        { 10, { 3, 2, -10 }, 1, 0.5f }, { 12, { 3, 4, -10 }, 1, 1 }, { 14, { 1, 4, -10 }, 0.5f, 1 }, { 16, { -1, 4, -10 }, 0, 1 },
        { 18, { -1, 2, -10 }, 0, 0.5f },
    };
    for (int i : { 0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20 })
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(centre, v[i].position);
        EXPECT_EQ(0.5f, v[i].u);
        EXPECT_EQ(0.5f, v[i].v);
    }
    for (const Rim& r : rims)
    {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(r.position, v[r.index].position);
        EXPECT_EQ(r.u, v[r.index].u);
        EXPECT_EQ(r.v, v[r.index].v);
        // At five sizes away no fade applies, so the record's colour arrives unchanged.
        EXPECT_EQ(record.color, v[r.index].color);
    }
}

TEST(HaloDrawing, StereoHalosFaceTheCameraInWorldSpace)
{
    HaloRecord record = MakeRecord(Vector3f(0, 0, 10), 1.0f);
    HaloDrawChunk chunk{};
    Matrix4x4f view; // looking down +z from the origin: camera space flips z
    view.SetScale(Vector3f(1, 1, -1));
    ASSERT_EQ(1u, BuildHaloChunks(&record, 1, view, ~0u, Vector3f(0, 0, 0), true, &chunk));
    HaloVertex v[21];
    FillHaloChunk(chunk, v);
    EXPECT_NEAR(10.0f - 0.333f, v[0].position.z, 1e-5f); // moved towards the camera
    for (int i = 2; i <= 18; i += 2)
        EXPECT_NEAR(10.0f, v[i].position.z, 1e-5f);
    EXPECT_NEAR(1.0f, v[14].position.y, 1e-5f); // top is world up
    EXPECT_NEAR(1.0f, v[10].position.x, 1e-5f); // right as the camera sees it
}

// Full and zero channels map to themselves, so red carries the check: 128 becomes 55, where a
// plain 2.2 power would round to 56. Alpha must stay 128.
TEST(HaloDrawing, LinearProjectsConvertTheColourButNotAlpha)
{
    HaloRecord record = MakeRecord(Vector3f(0, 0, -10), 1.0f);
    record.color = Color32(128, 255, 0, 128);
    HaloDrawChunk chunk{};
    ASSERT_EQ(1u, BuildHaloChunks(&record, 1, Identity(), ~0u, Vector3f(0, 0, 0), false, &chunk));
    // Set after the chunk is built, so the conversion has to happen in FillHaloChunk. It is
    // cleared before the checks so that later tests do not run with it.
    SetColorSpaceQuery([] { return 1; });
    HaloVertex v[21];
    FillHaloChunk(chunk, v);
    SetColorSpaceQuery(nullptr);
    EXPECT_EQ(Color32(NormalizedFloatToByte(GammaToLinearSpace(128 / 255.0f)), 255, 0, 128), v[0].color);
    EXPECT_EQ(55, v[0].color.r); // the sRGB curve, not a plain power
}
