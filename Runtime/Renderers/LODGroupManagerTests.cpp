/*
 * Checks the manager without scene objects: groups are plain descriptions or hand-filled records,
 * and the camera is a position with a null key. A replaced clock decides when GetCameraLODData
 * computes again, so tests that query a camera move s_Now forward to get a new selection. Pure
 * steps such as SelectLOD and CalculateLODFade are called directly with chosen numbers. The last
 * two tests touch state shared by the process, so they restore it or measure relative to what they
 * found.
 */
#include "Runtime/Renderers/LODGroupManager.h"

#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>

namespace lodmanager_tests
{
// Starts above zero because a new camera state counts as updated at 0, and the first query
// computes only when the clock is more than a millisecond past that.
double s_Now = 1.0;
double TestClock() { return s_Now; }

// Resets the time for each test, so none depends on what ran before. The destructor restores the
// default clock even when a failed ASSERT leaves the test early.
struct ClockScope
{
    ClockScope()
    {
        s_Now = 1.0;
        LODGroupManager::SetClock(&TestClock);
    }
    ~ClockScope() { LODGroupManager::SetClock(nullptr); }
};

// Takes at most eight heights, the size of the array. Widths stay 0, so mode 1 gives no band until
// a test sets one.
LODGroupDescription Levels(std::initializer_list<float> heights, int32_t fadeMode = 0)
{
    LODGroupDescription d;
    d.fadeMode = fadeMode;
    for (float h : heights)
        d.heights[d.levelCount++] = h;
    return d;
}

LODCameraParameters CameraAt(float z)
{
    LODCameraParameters p;
    // Groups at the origin are then exactly z away.
    p.cameraPosition = Vector3f(0, 0, -z);
    p.fieldOfView = 60.0f;
    return p;
}

// The mask of record 1 for a camera at distance z, a fresh selection each time.
uint8_t MaskAt(LODGroupManager& manager, float z)
{
    // A second is well past the one-millisecond limit, so the changed bias, level or position
    // takes effect in the next query.
    s_Now += 1.0;
    return manager.GetCameraLODData(CameraAt(z), nullptr, 0.0f).masks[1];
}
} // namespace lodmanager_tests

using namespace lodmanager_tests;

TEST(LODGroupManager, ThresholdsAndLevelSelectionByDistanceBiasAndMaximumLevel)
{
    ClockScope clock;
    LODGroupManager manager(kMemDefault);
    // The first group gets index 1, as record 0 is the placeholder.
    ASSERT_EQ(manager.Add(nullptr, Levels({ 0.6f, 0.3f, 0.1f }), Vector3f(0, 0, 0), 10.0f), 1u);
    const LODGroupRecord& r = manager.GetRecord(1);
    EXPECT_NEAR(r.thresholds[0], 16.667f, 1e-3f);
    EXPECT_NEAR(r.thresholds[1], 33.333f, 1e-3f);
    EXPECT_NEAR(r.thresholds[2], 100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(r.largestThreshold, r.thresholds[2]);

    struct Case
    {
        float bias;
        int32_t maximum;
        float distance;
        uint8_t mask;
    } cases[] = {
        { 1, 0, 10, 0b001 }, { 1, 0, 20, 0b010 }, { 1, 0, 90, 0 }, // m = 11.547, 23.094, 103.92
        { 2, 0, 20, 0b001 },                                       // the bias halves the metric
        { 1, 1, 10, 0b010 },                                       // level 0 may not be chosen
        { 1, 3, 10, 0 },                                           // no level at or above the count
    };
    for (const Case& c : cases)
    {
        manager.SetLODBias(c.bias);
        manager.SetMaximumLODLevel(c.maximum);
        EXPECT_EQ(MaskAt(manager, c.distance), c.mask) << c.bias << " " << c.maximum << " " << c.distance;
    }
}

TEST(LODGroupManager, AMetricAtAThresholdSelectsTheNextLevelAndAtTheLargestCulls)
{
    // Filled by hand so that the thresholds are exact and equality with the metric can be tested
    // without rounding.
    LODGroupRecord r;
    r.levelCount = 2;
    r.thresholds[0] = 10.0f;
    r.thresholds[1] = 20.0f;
    r.largestThreshold = 20.0f;
    uint8_t state = 0;
    float fade = 0;
    LODGroupManager::SelectLOD(r, 0, 1, state, fade, 10.0f, 0.0f);
    EXPECT_EQ(state, 0b10);
    // 20 equals largestThreshold, so the record is culled before its levels are looked at.
    LODGroupManager::SelectLOD(r, 0, 1, state, fade, 20.0f, 0.0f);
    EXPECT_EQ(state, 0);
    // Bit 2 lies outside this two-level record. The forced mask is taken as it is, ahead of the
    // threshold checks.
    r.forcedMask = 0b100;
    LODGroupManager::SelectLOD(r, 0, 1, state, fade, 1.0f, 0.0f);
    EXPECT_EQ(state, 0b100);
    EXPECT_EQ(fade, 0.0f);
}

TEST(LODGroupManager, BandCrossFadeAndTheRendererFadesEitherSideOfIt)
{
    ClockScope clock;
    LODGroupManager manager(kMemDefault);
    LODGroupDescription d = Levels({ 0.6f, 0.3f, 0.1f }, 1);
    d.widths[0] = 0.5f;
    manager.Add(nullptr, d, Vector3f(0, 0, 0), 10.0f);
    const LODGroupRecord& r = manager.GetRecord(1);
    EXPECT_NEAR(std::bit_cast<float>(r.fades[0]), 4.1667f, 1e-3f);
    uint8_t state = 0;
    float fade = 0;
    // The middle of the band, which runs from 12.5 to 16.667: (16.667 - 14.583) / 4.167 = 0.5.
    LODGroupManager::SelectLOD(r, 0, 1, state, fade, 14.583f, 0.0f);
    EXPECT_EQ(state, 0b11);
    EXPECT_NEAR(fade, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(CalculateLODFade(0b01, 0b11, 0.5f), 0.499f);
    EXPECT_FLOAT_EQ(CalculateLODFade(0b10, 0b11, 0.5f), 0.501f);
}

TEST(LODGroupManager, CalculateLODFadeCases)
{
    // The last case has three group bits, which is no cross-fade pair, so the result is 0.
    struct Case
    {
        uint8_t renderer, group;
        float fade, expected;
    } cases[] = {
        { 0b01, 0b11, 0.5f, 0.499f }, { 0b10, 0b11, 0.5f, 0.501f }, // the two sides of a cross-fade
        { 0b01, 0b11, 0.0f, 0.001f }, { 0b01, 0b11, 1.0f, 0.999f }, // kept inside the open range
        { 0b11, 0b11, 0.3f, 0.0f },                                 // listed in both levels
        { 0b01, 0b01, 0.3f, -0.3f }, { 0b01, 0b01, -0.2f, 0.0f },   // percentage fade of one level
        { 0b01, 0b111, 0.3f, 0.0f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CalculateLODFade(c.renderer, c.group, c.fade), c.expected) << int(c.renderer) << " " << int(c.group) << " " << c.fade;
}

TEST(LODGroupManager, FadeModesMarkTheirLevels)
{
    // No camera is queried here, so the clock does not matter.
    LODGroupManager manager(kMemDefault);
    LODGroupDescription percentage = Levels({ 0.6f, 0.3f, 0.1f }, 2);
    percentage.widths[2] = 0.5f;
    manager.Add(nullptr, percentage, Vector3f(0, 0, 0), 10.0f);
    EXPECT_EQ(manager.GetRecord(1).fades[0], kLODFadePercentage);
    EXPECT_EQ(manager.GetRecord(1).fades[1], kLODFadePercentage);
    // Only the last level cross-fades in mode 2. Its band starts at height 0.1 + 0.5 * (0.3 - 0.1)
    // = 0.2, so it is 100 - 50 = 50 wide.
    EXPECT_GT(std::bit_cast<float>(manager.GetRecord(1).fades[2]), 0.0f);
    percentage.animateCrossFading = true;
    manager.UpdateRecord(1, nullptr, percentage, Vector3f(0, 0, 0), 10.0f);
    // Animation takes precedence over the width that is still set.
    EXPECT_EQ(manager.GetRecord(1).fades[2], kLODFadeAnimatedFirst);
    percentage.lastLevelIsBillboard = true;
    manager.UpdateRecord(1, nullptr, percentage, Vector3f(0, 0, 0), 10.0f);
    // The billboard moves the first cross-fading level from 2 to 1, so level 2 now has an animated
    // level before it.
    EXPECT_EQ(manager.GetRecord(1).fades[1], kLODFadeAnimatedFirst);
    EXPECT_EQ(manager.GetRecord(1).fades[2], kLODFadeAnimatedLater);

    LODGroupDescription eight = Levels({ 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f }, 1);
    eight.animateCrossFading = true;
    LogCapture log;
    manager.Add(nullptr, eight, Vector3f(0, 0, 0), 10.0f);
    EXPECT_TRUE(log.Contains("Animated Cross-fading is disabled for LODGroups with 8 LODs."));
    // With animation refused the widths decide, and they are 0, so no fade remains.
    EXPECT_EQ(manager.GetRecord(2).fades[0], 0u);
}

TEST(LODGroupManager, AnimatedCrossFadeShowsBothLevelsForTheFadeDuration)
{
    ClockScope clock;
    LODGroupManager manager(kMemDefault);
    LODGroupDescription d = Levels({ 0.6f, 0.3f, 0.1f }, 1);
    d.animateCrossFading = true;
    manager.Add(nullptr, d, Vector3f(0, 0, 0), 10.0f);
    // Over the default duration of 0.5 s this is a step of 1/30 per query.
    const float dt = 1.0f / 60.0f;
    s_Now += 1;
    // The state was empty, so the first selection snaps to level 0 and gives the fade a level to
    // start from.
    EXPECT_EQ(manager.GetCameraLODData(CameraAt(10), nullptr, dt).masks[1], 0b001);
    int both = 0;
    uint8_t mask = 0;
    // The limit ends the loop even if the fade never finishes.
    for (int frame = 0; frame < 100; ++frame)
    {
        s_Now += dt;
        mask = manager.GetCameraLODData(CameraAt(20), nullptr, dt).masks[1];
        if (mask == 0b011)
            ++both;
        else
            break;
    }
    // The first query shows both levels at weight 1 and each later one takes off 1/30. Rounding
    // may move the end by a frame.
    EXPECT_NEAR(both, 30, 1);
    EXPECT_EQ(mask, 0b010);
}

TEST(LODGroupManager, RemovalMovesTheLastRecordAndItsCameraEntries)
{
    ClockScope clock;
    LODGroupManager manager(kMemDefault);
    int groups[5];
    for (int i = 0; i < 5; ++i)
        manager.Add(&groups[i], Levels({ 0.5f }), Vector3f(0, 0, static_cast<float>(i)), 1.0f);
    // Creates a camera state before the removal, so that its arrays have to shrink with the
    // records.
    manager.GetCameraLODData(CameraAt(0), nullptr, 0.0f);
    // Static because a lambda passed as a plain function pointer cannot capture locals.
    static void* s_Renumbered;
    static uint32_t s_Index;
    s_Renumbered = nullptr;
    manager.Remove(3, [](void* group, uint32_t index) {
        s_Renumbered = group;
        s_Index = index;
    });
    // Five groups and the placeholder made six records.
    EXPECT_EQ(manager.GetRecordCount(), 5u);
    // groups[4] held index 5, the last, so it is the one moved into 3.
    EXPECT_EQ(s_Renumbered, &groups[4]);
    EXPECT_EQ(s_Index, 3u);
    EXPECT_EQ(manager.GetRecord(3).worldReferencePoint.z, 4.0f);
    // The clock has not moved, so this returns the stored selection; the count still follows the
    // records.
    EXPECT_EQ(manager.GetCameraLODData(CameraAt(0), nullptr, 0.0f).count, 5u);
    // A camera idle past the fade duration loses its state.
    s_Now += 1.0;
    manager.ExpireCameraStates();
    EXPECT_EQ(manager.GetCameraStateCount(), 0u);
}

TEST(LODGroupManager, QualitySettingsReachTheGlobalManagerThroughTheInstalledServices)
{
    // Held by value, so that installing the new services does not change what is restored at the
    // end.
    const QualitySettingsServices saved = GetQualitySettingsServices();
    const bool existed = GetLODGroupManager() != nullptr;
    CreateLODGroupManager();
    InstallLODGroupQualityServices();
    const QualitySettingsServices& s = GetQualitySettingsServices();
    ASSERT_NE(s.lodGroupManagerExists, nullptr);
    EXPECT_TRUE(s.lodGroupManagerExists());
    const float bias = GetLODGroupManager()->GetLODBias();
    const int32_t level = GetLODGroupManager()->GetMaximumLODLevel();
    s.setLODBias(2.5f);
    s.setMaximumLODLevel(2);
    EXPECT_EQ(GetLODGroupManager()->GetLODBias(), 2.5f);
    EXPECT_EQ(GetLODGroupManager()->GetMaximumLODLevel(), 2);
    GetLODGroupManager()->SetLODBias(bias);
    GetLODGroupManager()->SetMaximumLODLevel(level);
    // A manager that was there before belongs to others; only one made here is destroyed.
    if (!existed)
        DestroyLODGroupManager();
    SetQualitySettingsServices(saved);
}

// A manager's source number is freed with it and handed to the next manager made, so the
// sources counted do not grow while tree sets come and go.
TEST(LODGroupManager, AFreedSourceNumberIsTakenByTheNextManager)
{
    const int32_t before = GetLODDataSourceCount();
    auto a = std::make_unique<LODGroupManager>(kMemDefault);
    auto b = std::make_unique<LODGroupManager>(kMemDefault);
    auto c = std::make_unique<LODGroupManager>(kMemDefault);
    const int32_t middle = b->GetSourceIndex();
    // Other managers may hold sources already, so the checks are relative to c's number and not to
    // fixed counts.
    EXPECT_EQ(GetLODDataSourceCount(), c->GetSourceIndex() + 1);
    b.reset();
    EXPECT_EQ(GetLODDataSourceCount(), c->GetSourceIndex() + 1) << "a slot in the middle stays counted";
    auto d = std::make_unique<LODGroupManager>(kMemDefault);
    EXPECT_EQ(d->GetSourceIndex(), middle);
    EXPECT_EQ(GetLODDataSourceCount(), c->GetSourceIndex() + 1);
    // c holds the highest slot, so each reset frees slots at the end and the count can fall back
    // to where it began.
    c.reset();
    d.reset();
    a.reset();
    EXPECT_EQ(GetLODDataSourceCount(), before) << "free slots at the end are no longer sources";
}
