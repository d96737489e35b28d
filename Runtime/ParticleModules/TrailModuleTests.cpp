// The trail module: validation, the stored form (a change of space clears the trails), the ring
// growth that keeps a particle's points in order, expiry by the trail clock, the ratio and the
// minimum distance, and the vertex count.
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trailmodule_tests
{
// One system with the module on and particles the test moves by hand.
class TrailPoints : public testing::Test
{
protected:
    // m_Scope is declared before m_System and so is built first, which this initialiser depends
    // on.
    TrailPoints() : m_System(m_Scope.Make("trail points"))
    {
        Trail().enabled = true;
        // A round binary value: 0.5 squares to exactly 0.25, so the tests can probe the limit
        // itself.
        Trail().minVertexDistance = 0.5f;
        m_Job.Init(*m_System, m_System->GetSettings(), m_System->GetState());
    }
    TrailModule& Trail() { return m_System->GetModules().trail; }
    ParticleStorage& Storage() { return m_System->GetStorage(); }
    ParticleTrailData& Rings() { return Storage().trails; }
    // Calls the module's update alone, with no integration, so positions and ages change only
    // where a test writes them. dt moves the trail clock, and a step of 0 can lay points without
    // ageing any.
    void Step(float dt, size_t from = 0) { Trail().Update(m_Job, Storage(), from, dt); }
    // Particle i's points from the oldest, x only.
    std::vector<float> PointsX(size_t i)
    {
        std::vector<float> xs;
        const ParticleTrailData& t = Rings();
        // Starts at the oldest slot and wraps at the stride, so the result shows the logical order
        // wherever the ring begins.
        for (int32_t k = 0; k < t.index[2][i]; ++k)
            xs.push_back(t.points[t.Slot(i, (t.index[1][i] + k) % t.stride)].x);
        return xs;
    }

    particletest::Systems m_Scope;
    // Comes from m_Scope; the fixture itself does not delete it.
    ParticleSystem* m_System;
    ParticleUpdateJob m_Job;
};

// The first case breaks the upper limits of ratio and lifetime and the lower limits of distance
// and width, the second the lower limits of ratio and lifetime. The third has legal values, two of
// them zero, that must come through unchanged.
TEST(TrailModule, ValidationClampsItsRanges)
{
    struct Case
    {
        float ratio, lifetime, minVertexDistance, width;
        float expectedRatio, expectedLifetime, expectedDistance, expectedWidth;
    };
    for (const Case& c : { Case{ 1.5f, 3.0f, -1.0f, -2.0f, 1.0f, 1.0f, 0.0f, 0.0f }, Case{ -0.5f, -1.0f, 0.3f, 2.0f, 0.0f, 0.0f, 0.3f, 2.0f },
                           Case{ 0.25f, 0.5f, 0.0f, 0.0f, 0.25f, 0.5f, 0.0f, 0.0f } })
    {
        SCOPED_TRACE(c.ratio);
        TrailModule trail;
        trail.ratio = c.ratio;
        trail.lifetime.SetScalar(c.lifetime);
        trail.minVertexDistance = c.minVertexDistance;
        trail.widthOverTrail.SetScalar(c.width);
        trail.Validate();
        EXPECT_EQ(trail.ratio, c.expectedRatio);
        EXPECT_EQ(trail.lifetime.GetScalar(), c.expectedLifetime);
        EXPECT_EQ(trail.minVertexDistance, c.expectedDistance);
        EXPECT_EQ(trail.widthOverTrail.GetScalar(), c.expectedWidth);
        // GetScalar could be right while the curve's fast form is stale; evaluating the curve
        // shows that Validate rebuilt it too.
        EXPECT_EQ(trail.lifetime.Evaluate(0.5f, 0.5f), c.expectedLifetime) << "what the update evaluates";
    }
}

// The flags and scalars below all differ from the Reset defaults, so a setting that Transfer
// skipped would show up as its default in the loaded module.
TEST(TrailModule, StoredFormKeepsEverySettingAndAChangedSpaceClearsTheTrails)
{
    TrailModule source;
    source.enabled = true;
    source.ratio = 0.5f;
    source.lifetime.SetScalar(0.25f);
    source.minVertexDistance = 0.1f;
    source.textureMode = 3;
    source.worldSpace = true;
    source.dieWithParticles = false;
    source.sizeAffectsWidth = false;
    source.sizeAffectsLifetime = true;
    source.inheritParticleColor = false;
    source.colorOverLifetime.maxColor = ColorRGBA(1.0f, 0.0f, 0.5f, 1.0f);
    source.widthOverTrail.SetScalar(0.1f);
    source.colorOverTrail.maxColor = ColorRGBA(0.0f, 1.0f, 0.0f, 0.5f);

    TypeTree tree;
    transfertest::GenerateTree(source, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.Name());
    // The order matters as much as the names, since the streamed form holds the values in this
    // sequence. The run time fields, such as trailClock, must not appear.
    const std::vector<std::string> expected = { "enabled",
                                                "ratio",
                                                "lifetime",
                                                "minVertexDistance",
                                                "textureMode",
                                                "worldSpace",
                                                "dieWithParticles",
                                                "sizeAffectsWidth",
                                                "sizeAffectsLifetime",
                                                "inheritParticleColor",
                                                "colorOverLifetime",
                                                "widthOverTrail",
                                                "colorOverTrail" };
    EXPECT_EQ(names, expected);

    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(source);
    EXPECT_EQ(bytes.size() % 4, 0u) << "the five flags are padded to a whole word";
    // Pass 0 reads the raw stream and must consume all of it; pass 1 reads the same bytes with the
    // type tree as a guide. Both have to give the same module.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        TrailModule loaded;
        if (pass == 0)
            EXPECT_EQ(transfertest::ReadStreamed<StreamedReadTransfer>(bytes, loaded), bytes.size());
        else
            transfertest::ReadSafe(tree, bytes, loaded);
        EXPECT_TRUE(loaded.enabled);
        EXPECT_EQ(loaded.ratio, 0.5f);
        EXPECT_EQ(loaded.lifetime.GetScalar(), 0.25f);
        EXPECT_EQ(loaded.minVertexDistance, 0.1f);
        EXPECT_EQ(loaded.textureMode, 3);
        EXPECT_TRUE(loaded.worldSpace);
        EXPECT_FALSE(loaded.dieWithParticles);
        EXPECT_FALSE(loaded.sizeAffectsWidth);
        EXPECT_TRUE(loaded.sizeAffectsLifetime);
        EXPECT_FALSE(loaded.inheritParticleColor);
        EXPECT_EQ(loaded.colorOverLifetime.maxColor.b, 0.5f);
        EXPECT_EQ(loaded.widthOverTrail.GetScalar(), 0.1f);
        EXPECT_EQ(loaded.colorOverTrail.maxColor.a, 0.5f);
        // A new module starts with worldSpace false and the stored value is true, so the read
        // changes the space.
        EXPECT_TRUE(loaded.clearRequested) << "read into a module in local space";
    }
    // Starts with the stored space already set: the same bytes must then request no clear, or
    // reloading unchanged settings would wipe the trails.
    TrailModule same;
    same.worldSpace = true;
    transfertest::ReadStreamed<StreamedReadTransfer>(bytes, same);
    EXPECT_FALSE(same.clearRequested) << "the space did not change";
}

TEST_F(TrailPoints, AFullRingDoublesAndKeepsThePointsInOrder)
{
    // A 100 s lifetime keeps points from expiring during the first half of the test.
    particletest::AddParticles(Storage(), 2, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 100.0f);
    // The first step creates the rings and gives both particles their birth point at x = 0.
    Step(0.0f);
    ASSERT_TRUE(Storage().HasTrails());
    EXPECT_EQ(Rings().stride, 4) << "rings start at four points";
    // Wrap particle 0's ring first so its oldest point is not in slot 0: expire one point.
    for (int k = 1; k <= 3; ++k)
    {
        // A move of 1 is beyond the 0.5 minimum, so each pass adds a point, and three on top of
        // the birth point fill the ring of four exactly.
        Storage().position[0][0] = float(k);
        Step(0.0f);
    }
    EXPECT_EQ(PointsX(0), (std::vector<float>{ 0, 1, 2, 3 }));
    // The ring holds 4 of 4, so this fifth point forces the growth before it is stored.
    Storage().position[0][0] = 4.0f;
    Step(0.0f);
    EXPECT_EQ(Rings().stride, 8) << "the fifth point doubled every ring";
    EXPECT_EQ(PointsX(0), (std::vector<float>{ 0, 1, 2, 3, 4 }));
    // The stride is shared by all rings, so the second particle's points are moved too, although
    // its own ring was not full.
    EXPECT_EQ(PointsX(1), (std::vector<float>{ 0 })) << "the other particle keeps its one point";
    EXPECT_EQ(Rings().index[1][0], 0) << "the oldest moved to the first slot";
    EXPECT_EQ(Rings().index[0][0], 4);

    // Growth after the ring wrapped: oldest past slot 0.
    Trail().lifetime.SetScalar(1.0f);
    Storage().invStartLifetime[0] = 1.0f; // points live 1 s
    // The clock reaches 0.75, short of the 1 s span, so the points stamped 0 all stay; the
    // particle has not moved and adds none.
    Step(0.75f);
    for (int k = 5; k <= 11; ++k)
    {
        Storage().position[0][0] = float(k);
        // At k = 5 the clock goes to 1.25 and the five points stamped 0 expire before x = 5 is
        // laid in slot 5. The later points go to slots 6, 7, 0, 1, 2 and 3, which wraps the ring.
        Step(k == 5 ? 0.5f : 0.0f); // the first five expire at 1.25 s
    }
    EXPECT_EQ(Rings().stride, 8);
    EXPECT_EQ(PointsX(0), (std::vector<float>{ 5, 6, 7, 8, 9, 10, 11 }));
    EXPECT_NE(Rings().index[1][0], 0);
    // x = 12 fills the eighth slot and x = 13 doubles the ring to 16. A growth that copied slots
    // as they lay, not from the oldest on, would break the order checked below.
    for (int k = 12; k <= 13; ++k)
    {
        Storage().position[0][0] = float(k);
        Step(0.0f);
    }
    EXPECT_EQ(Rings().stride, 16);
    EXPECT_EQ(PointsX(0), (std::vector<float>{ 5, 6, 7, 8, 9, 10, 11, 12, 13 }));
}

// The times 0.5, 2 and 2.5 are exact in binary floating point, so the step that lands right on the
// limit is a dependable check of the strict comparison.
TEST_F(TrailPoints, PointsExpireByTheClockAgainstTheirStamp)
{
    // "lifetime" 0.5 of a 4 s particle: a point lives 2 s past its stamp.
    Trail().lifetime.SetScalar(0.5f);
    particletest::AddParticles(Storage(), 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 4.0f);
    // The clock advances before the point is laid, so the stamp is 0.5 and not 0.
    Step(0.5f); // a point stamped 0.5
    ASSERT_EQ(PointsX(0).size(), 1u);
    EXPECT_EQ(Rings().pointTimes[Rings().Slot(0, Rings().index[0][0])], 0.5f);
    Step(2.0f); // clock 2.5: not past 0.5 + 2
    EXPECT_EQ(PointsX(0).size(), 1u);
    // The clock reads 2.51 and the only point expires. The ring is then empty, so the minimum
    // distance does not apply and the count returns to 1; only the stamp below tells the new point
    // from the old.
    Step(0.01f);
    EXPECT_EQ(PointsX(0).size(), 1u) << "expired, and a new point laid at once where the particle stands";
    EXPECT_FLOAT_EQ(Rings().pointTimes[Rings().Slot(0, Rings().index[1][0])], 2.51f);

    // A particle whose life is over lays nothing but still loses its points.
    Storage().age[0] = 100.0f;
    // The clock reaches 5.01, past 2.51 + 2, and age 100 stops a replacement from being laid.
    Step(2.5f);
    EXPECT_TRUE(PointsX(0).empty());
}

TEST_F(TrailPoints, RatioAndMinimumDistanceDecideNewPoints)
{
    // Several particles with seeds of their own check that ratio 1 and ratio 0 hold for all, not
    // just for a lucky draw.
    particletest::AddParticles(Storage(), 8, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f);
    struct Case
    {
        float ratio;
        float moveTo;
        size_t expectedPoints; // for each particle
    };
    // Exactly at the minimum distance is not farther; ratio 1 takes every particle.
    for (const Case& c : { Case{ 1.0f, 0.5f, 1 }, Case{ 1.0f, 0.51f, 2 }, Case{ 0.0f, 5.0f, 1 } })
    {
        SCOPED_TRACE(c.ratio);
        Storage().ResetTrails();
        // Ratio goes back to 1 so that all the particles have their first point before the case's
        // own ratio applies.
        Trail().ratio = 1.0f;
        for (size_t i = 0; i < 8; ++i)
            Storage().position[0][i] = 0.0f;
        Step(0.0f);
        Trail().ratio = c.ratio;
        for (size_t i = 0; i < 8; ++i)
            Storage().position[0][i] = c.moveTo;
        Step(0.0f);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(PointsX(i).size(), c.expectedPoints) << i;
    }
    // Ratio 0 lays nothing, and what is there still expires.
    Step(1.5f);
    // Ratio is still 0 from the last case. The clock is now 1.5 and the points are stamped 0 with
    // a 1 s span, so all expire and none is replaced.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_TRUE(PointsX(i).empty()) << i;
}

TEST_F(TrailPoints, VertexCountAndAClearAfterASpaceChange)
{
    particletest::AddParticles(Storage(), 2, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f);
    Trail().ratio = 1.0f;
    Step(0.0f, 0);
    for (int k = 1; k <= 2; ++k)
    {
        // Two moves after the birth point give particle 0 three points; particle 1 stays put and
        // keeps one.
        Storage().position[0][0] = float(k);
        Step(0.0f, 0);
    }
    // Written straight into the ring's count, to get an empty ring beside a filled one without
    // waiting for expiry.
    Rings().index[2][1] = 0; // the second particle holds none
    Trail().CountVertices(Storage());
    EXPECT_EQ(Trail().trailVertexCount, 10u) << "3 points: 2 x 3 + 4; none: 0";

    // Raised by hand to test what Update does with the flag; that a transfer raises it is checked
    // in the stored form test.
    Trail().clearRequested = true;
    Storage().age[0] = 100.0f; // lays no new point after the clear
    Storage().age[1] = 100.0f;
    Step(0.0f);
    // The request is used up by one update; left set, it would wipe the trails at each step.
    EXPECT_FALSE(Trail().clearRequested);
    EXPECT_TRUE(PointsX(0).empty());
    Trail().CountVertices(Storage());
    EXPECT_EQ(Trail().trailVertexCount, 0u);
}

// Goes by property name through the whole binding path, so a name table and a field switch that
// disagree would write the wrong member.
TEST(TrailModule, AnimatableProperties)
{
    const ParticleSystemPropertyBinding binding;
    particletest::Systems scope;
    ParticleSystem& system = *scope.Make("trail bound");
    TrailModule& trail = system.GetModules().trail;
    struct Case
    {
        const char* name;
        float value;
        float readBack;
    };
    for (const Case& c : { Case{ "TrailModule.enabled", 1.0f, 1.0f }, Case{ "TrailModule.ratio", 0.25f, 0.25f },
                           Case{ "TrailModule.lifetime.scalar", 0.75f, 0.75f }, Case{ "TrailModule.minVertexDistance", 0.3f, 0.3f },
                           Case{ "TrailModule.sizeAffectsLifetime", 0.0005f, 0.0f }, Case{ "TrailModule.inheritParticleColor", 0.0f, 0.0f },
                           Case{ "TrailModule.colorOverLifetime.maxColor.g", 0.5f, 0.5f }, Case{ "TrailModule.widthOverTrail.scalar", 0.1f, 0.1f },
                           Case{ "TrailModule.colorOverTrail.minColor.a", 0.2f, 0.2f } })
    {
        SCOPED_TRACE(c.name);
        GenericBinding generic;
        ASSERT_TRUE(binding.GenerateBinding(core::string(c.name), false, generic));
        BoundCurve bound;
        bound.targetObject = &system;
        ASSERT_NE(binding.BindValue(system, generic, bound), nullptr);
        binding.SetFloatValue(bound, c.value);
        EXPECT_FLOAT_EQ(binding.GetFloatValue(bound), c.readBack);
    }
    // Looks at the module itself, since a binding that wrote and read the same wrong field would
    // still pass the loop above.
    EXPECT_TRUE(trail.enabled);
    EXPECT_EQ(trail.colorOverLifetime.maxColor.g, 0.5f);
    EXPECT_EQ(trail.widthOverTrail.GetScalar(), 0.1f);
    EXPECT_EQ(trail.widthOverTrail.Evaluate(0.5f, 0.5f), 0.1f) << "what the trail geometry evaluates";
}

} // namespace trailmodule_tests
