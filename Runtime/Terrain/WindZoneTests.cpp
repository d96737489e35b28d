// Wind zones: the list of enabled zones, the tree-wind sums of directional and spherical zones,
// and the legacy pulsing force.
#include "Runtime/Terrain/WindZone.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace windzonetests
{
using namespace terraintest;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

struct ZoneFixture
{
    TerrainScope scope;
    WindZone* Zone(int32_t mode, const Vector3f& position, const Vector3f& euler = Vector3f(0, 0, 0))
    {
        GameObject* go = scope.MakeObject("Wind", position);
        go->GetTransform().SetLocalEulerAngles(euler);
        // The zone joins the list through AddComponent, not through a call here. Its mode is set
        // afterwards, which works because the walks read the mode at each call.
        WindZone* zone = static_cast<WindZone*>(AddComponent(*go, WindZone::GetTypeStatic()));
        zone->SetMode(mode);
        return zone;
    }
};

std::vector<const WindZone*> Zones()
{
    std::vector<const WindZone*> out;
    const WindZoneListNode& head = GetWindZoneList();
    for (const WindZoneListNode* n = head.prev; n != &head; n = n->prev)
        out.push_back(n->zone);
    return out;
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}

TEST(WindZone, ListHoldsTheEnabledZonesOldestFirst)
{
    ZoneFixture f;
    EXPECT_TRUE(Zones().empty());
    WindZone* a = f.Zone(0, Vector3f(0, 0, 0));
    WindZone* b = f.Zone(1, Vector3f(0, 0, 0));
    EXPECT_EQ((std::vector<const WindZone*>{ a, b }), Zones());
    // Enabling again moves the zone to the newest place, linked once.
    a->AddToManager();
    EXPECT_EQ((std::vector<const WindZone*>{ b, a }), Zones());
    // Disabling must null the node's links as well as take it off the list, as IsLinked decides
    // whether a later add unlinks first.
    a->SetEnabled(false);
    EXPECT_EQ((std::vector<const WindZone*>{ b }), Zones());
    EXPECT_FALSE(a->GetListNode().IsLinked());
    a->SetEnabled(true);
    EXPECT_EQ((std::vector<const WindZone*>{ b, a }), Zones());
    // Destroying the object has to take b off the list, or the list would still point into the
    // destroyed zone.
    DestroyObjectHighLevel(&b->GetGameObject(), true);
    EXPECT_EQ((std::vector<const WindZone*>{ a }), Zones());
}

TEST(WindZone, SpeedTreeSums)
{
    // The box spans -1 to 1 in z, and the distances in the cases below are measured from its
    // faces.
    const AABB tree(Vector3f(0, 1, 0), Vector3f(1, 1, 1)); // sample point (0, 1.5, 0)
    {
        ZoneFixture f;
        EXPECT_EQ(Vector3f(0, 0, 0), ComputeSpeedTreeZoneWind(tree, 0));
        EXPECT_EQ(Vector3f(0, 0, 0), ComputeSpeedTreeZoneWind(tree, 1));
        EXPECT_EQ(Vector4f(0, 0, 0, 0), ComputeWindZoneForce(GetWindZoneList(), tree));
    }
    struct Case
    {
        const char* name;
        int32_t mode;
        Vector3f position;
        Vector3f euler;
        float main;
        Vector3f directional, spherical;
    };
    // A yaw of 90 degrees turns +z into +x, and the position 50 away has no effect on a
    // directional zone. At z = -11 the near face is 10 away; the reach of 0.75 decides only
    // whether the wind applies, not its strength. At z = -21 it is 20 away, the reach is 1 -
    // 400/400 = 0, and the strict comparison leaves the zone out.
    const Case cases[] = {
        { "directional along its forward axis", 0, Vector3f(50, 0, 0), Vector3f(0, 90, 0), 2, Vector3f(2, 0, 0), Vector3f(0, 0, 0) },
        { "spherical inside the bounds: full strength", 1, Vector3f(0, 1.5f, -0.5f), Vector3f(0, 0, 0), 3, Vector3f(0, 0, 0),
            Vector3f(0, 0, 3) },
        { "spherical in reach", 1, Vector3f(0, 1.5f, -11), Vector3f(0, 0, 0), 1, Vector3f(0, 0, 0), Vector3f(0, 0, 1) },
        { "spherical exactly at its radius", 1, Vector3f(0, 1.5f, -21), Vector3f(0, 0, 0), 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0) },
        { "mode 2 counts in neither sum", 2, Vector3f(0, 1.5f, -5), Vector3f(0, 0, 0), 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZoneFixture f;
        WindZone* zone = f.Zone(c.mode, c.position, c.euler);
        zone->SetWindMain(c.main);
        ExpectNear(c.directional, ComputeSpeedTreeZoneWind(tree, 0));
        ExpectNear(c.spherical, ComputeSpeedTreeZoneWind(tree, 1));
    }
    // Two opposite directional zones cancel: (0, 0, 1) + (0, 0, -1), up to the rounding of the
    // rotation.
    ZoneFixture f;
    f.Zone(0, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    f.Zone(0, Vector3f(0, 0, 0), Vector3f(0, 180, 0));
    ExpectNear(Vector3f(0, 0, 0), ComputeSpeedTreeZoneWind(tree, 0));
}

TEST(WindZone, LegacyForcePulses)
{
    // A bounds centre at x = z = 0 and a frequency of 0: θ = 0 whatever the time.
    const AABB tree(Vector3f(0, 1, 0), Vector3f(1, 1, 1));
    struct Case
    {
        const char* name;
        int32_t mode;
        Vector3f position;
        float magnitude;
        float expectedPulse; // times the fall-off for spherical zones
        Vector3f direction;
    };
    // At theta 0 the cosines sum to 3, so magnitude 0.5 gives 1 + 0.5 * 3 * 0.333 = 1.4995. Mode 2
    // at z = -11 is 10 from the box and gets 1 - 100/400 = 0.75.
    const Case cases[] = {
        { "directional at theta 0", 0, Vector3f(0, 0, 0), 0.5f, 1 + 0.999f * 0.5f, Vector3f(0, 0, 1) },
        { "steady without magnitude", 0, Vector3f(0, 0, 0), 0.0f, 1, Vector3f(0, 0, 1) },
        { "mode 2 is spherical", 2, Vector3f(0, 1.5f, -11), 0.0f, 1 - 100.0f / 400.0f, Vector3f(0, 0, 1) },
        { "spherical inside: fall-off 1", 1, Vector3f(0, 1.5f, -0.5f), 0.0f, 1, Vector3f(0, 0, 1) },
        { "spherical at its radius: nothing", 1, Vector3f(0, 1.5f, -21), 0.5f, 0, Vector3f(0, 0, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZoneFixture f;
        WindZone* zone = f.Zone(c.mode, c.position);
        zone->SetWindPulseFrequency(0);
        zone->SetWindPulseMagnitude(c.magnitude);
        zone->SetWindMain(2);
        zone->SetWindTurbulence(3);
        const Vector4f force = ComputeWindZoneForce(GetWindZoneList(), tree);
        // Main 2 scales only the direction and turbulence 3 only w: a pulse of 0.75 gives 1.5
        // along z and 2.25 in w.
        ExpectNear(c.direction * (2 * c.expectedPulse), Vector3f(force.x, force.y, force.z));
        EXPECT_NEAR(3 * c.expectedPulse, force.w, 1e-5f);
        // One zone is listed and time drops out at frequency 0, so the sum equals this zone's
        // force at an unrelated time.
        EXPECT_EQ(force, zone->ComputeWindForce(tree, 123.0f));
    }
}

// The engine's static clean-up takes the list down, unlinking the zones still in it; the list
// used afterwards starts empty. In a child: the clean-up pass ends the process's engine state.
TEST(WindZoneDeathTest, TheStaticCleanUpEmptiesTheListForTheNextStart)
{
    // The threadsafe style runs the child as a fresh execution of the test binary, instead of
    // going on from a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One zone stays linked over the clean-up and one has left beforehand, so the child shows both
    // that the pass clears the first one's links and that the second can join the new list. It
    // ends through _Exit, which skips destructors, so the fixture is not torn down against the
    // restarted state.
    EXPECT_EXIT(
        {
            ZoneFixture f;
            WindZone* old = f.Zone(0, Vector3f(0, 0, 0));
            WindZone* later = f.Zone(1, Vector3f(0, 0, 0));
            later->RemoveFromManager();
            ExecuteStaticCleanups();
            const bool unlinked = !old->GetListNode().IsLinked();
            ExecuteStaticInitializers();
            later->AddToManager();
            const bool onlyLater = Zones() == std::vector<const WindZone*>{ later };
            std::fprintf(stderr, "[unlinked %d only the new zone %d]", int(unlinked), int(onlyLater));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "\\[unlinked 1 only the new zone 1\\]");
}

} // namespace windzonetests
