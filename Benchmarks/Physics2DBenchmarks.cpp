// 2D physics: the broad-phase pair search (UpdatePairs) over 5,000 proxies of which 1,000
// moved, against a plain loop testing each moved proxy's fat box against every other proxy's;
// and the fixed steps of 1,000 Rigidbody2D boxes settling on a floor through the 2D manager's
// FixedUpdate, against the same world (bodies, shapes, masses, materials) stepped by the
// library alone. Both worlds start fresh, hold their bodies in one order and take one step
// length, so they step alike (their touching-contact counts match) and the ratio is the
// components' own cost.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Library/b2BroadPhase.h"
#include "Runtime/Physics2D/Library/b2Fixture.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace physics2dbenchmarks_detail
{
constexpr int kProxyCount = 5000;
constexpr int kMovedCount = 1000;

// Boxes of 0.5 to 2.5 units scattered over 250 x 250 units, as a busy 2D level; every fifth
// one has moved by a step's worth, so its fat box is stretched along its motion.
struct Scene
{
    Scene()
    {
        uint32_t seed = 2024;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) * (1.0f / 16777216.0f);
        };
        for (int i = 0; i < kProxyCount; ++i)
        {
            b2AABB box;
            box.lowerBound.Set(next() * 250.0f, next() * 250.0f);
            box.upperBound = box.lowerBound + b2Vec2(0.5f + 2.0f * next(), 0.5f + 2.0f * next());
            ids.push_back(broadPhase.CreateProxy(box, &ids));
        }
        for (int i = 0; i < kProxyCount; i += kProxyCount / kMovedCount)
        {
            const b2Vec2 d(next() - 0.5f, next() - 0.5f);
            b2AABB box = broadPhase.GetFatAABB(ids[size_t(i)]);
            box.lowerBound += 2.0f * d;
            box.upperBound += 2.0f * d;
            broadPhase.MoveProxy(ids[size_t(i)], box, d);
            moved.push_back(ids[size_t(i)]);
        }
        struct Drop
        {
            void AddPair(void*, void*) {}
        } drop;
        broadPhase.UpdatePairs(&drop);
    }

    b2BroadPhase broadPhase;
    std::vector<int32_t> ids;
    std::vector<int32_t> moved;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

struct PairCounter
{
    void AddPair(void*, void*) { ++pairs; }
    int pairs = 0;
};
} // namespace physics2dbenchmarks_detail

static void BM_UpdatePairsOurs(benchmark::State& state)
{
    physics2dbenchmarks_detail::Scene& scene = physics2dbenchmarks_detail::GetScene();
    int pairs = 0;
    for (auto _ : state)
    {
        for (int32_t id : scene.moved)
            scene.broadPhase.TouchProxy(id);
        physics2dbenchmarks_detail::PairCounter counter;
        scene.broadPhase.UpdatePairs(&counter);
        pairs = counter.pairs;
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = pairs;
}
BENCHMARK(BM_UpdatePairsOurs)->Name("UpdatePairs/ours")->Unit(benchmark::kMicrosecond);

static void BM_UpdatePairsPeer(benchmark::State& state)
{
    physics2dbenchmarks_detail::Scene& scene = physics2dbenchmarks_detail::GetScene();
    std::vector<std::pair<int32_t, int32_t>> found;
    found.reserve(1 << 16);
    for (auto _ : state)
    {
        found.clear();
        for (int32_t a : scene.moved)
        {
            const b2AABB& boxA = scene.broadPhase.GetFatAABB(a);
            for (int32_t b : scene.ids)
            {
                if (b != a && b2TestOverlap(boxA, scene.broadPhase.GetFatAABB(b)))
                    found.emplace_back(a, b);
            }
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["pairs"] = double(found.size());
}
BENCHMARK(BM_UpdatePairsPeer)->Name("UpdatePairs/peer")->Unit(benchmark::kMicrosecond);

namespace physics2dbenchmarks_detail
{
constexpr int kBoxCount = 1000;
constexpr int kColumns = 50;
// The first 120 fixed steps of the drop: falling, landing, stacking and the start of settling.
constexpr int kStepsPerRun = 120;
constexpr float kFixedStep = 1.0f / 60.0f;

void SetUpObjectModel()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterPhysics2DClasses);
    InitializeObjectModel();
    InstallTransformTransfers();
    InstallGameObjectTransfers();
    // The time manager gives FixedUpdate its step: without one the manager falls back to its
    // own default, and the two worlds would not take one step length.
    static TimeManager* time = nullptr;
    if (time == nullptr)
    {
        time = new TimeManager(kMemDefault);
        time->ResetToDefaults();
        time->SetFixedDeltaTime(kFixedStep);
        SetGameManager(kTimeManagerSlot, time);
    }
    CreatePhysics2DWorldState();
    CreatePhysics2DManager();
    PushPhysics2DTuningValues(Physics2DSettingsValues());
}

// 20 rows of 50 unit boxes, 0.2 apart and 0.5 above each other, over a static floor box
// 80 units wide; rows are shifted by a quarter box so the stacks do not stand square.
struct ComponentScene
{
    ComponentScene()
    {
        GameObject* floor = CreateGameObject("Floor", "Transform", nullptr);
        floor->GetTransform().SetPosition(Vector3f(0.0f, -1.0f, 0.0f));
        static_cast<BoxCollider2D*>(AddComponent(*floor, BoxCollider2D::GetTypeStatic()))->SetSize(Vector2f(80.0f, 1.0f));
        objects.push_back(floor);
        for (int i = 0; i < kBoxCount; ++i)
        {
            GameObject* go = CreateGameObject("Box", "Transform", nullptr);
            const int row = i / kColumns;
            const float x = float(i % kColumns - kColumns / 2) * 1.2f + (row % 2 != 0 ? 0.25f : 0.0f);
            go->GetTransform().SetPosition(Vector3f(x, 1.0f + float(row) * 1.5f, 0.0f));
            AddComponent(*go, Rigidbody2D::GetTypeStatic());
            AddComponent(*go, BoxCollider2D::GetTypeStatic());
            objects.push_back(go);
        }
    }
    ~ComponentScene()
    {
        for (GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        // As when a scene unloads: the emptied world is made anew, so every run starts from a
        // fresh world as a newly loaded scene does.
        ResetPhysics2DWorldIfEmpty();
    }
    ComponentScene(const ComponentScene&) = delete;
    ComponentScene& operator=(const ComponentScene&) = delete;

    std::vector<GameObject*> objects;
};

// The library's copy of the components' world: every body with its type, pose, damping, sleep
// and rotation flags; every fixture with its shape, material and filter. A dynamic body's mass
// comes from its fixtures' density, chosen so that it equals the component body's mass.
struct LibraryScene
{
    explicit LibraryScene(const b2World& source) : world(source.GetGravity())
    {
        // The world lists its newest body first and puts a new one first: copied oldest first,
        // the copy holds its bodies, and so its fixtures' proxies and contacts, in the source's
        // order, and both worlds step alike.
        std::vector<const b2Body*> bodies;
        for (const b2Body* body = source.GetBodyList(); body != nullptr; body = body->GetNext())
            bodies.push_back(body);
        for (auto it = bodies.rbegin(); it != bodies.rend(); ++it)
        {
            const b2Body* body = *it;
            if (body->GetFixtureCount() == 0)
                continue;
            b2BodyDef def;
            def.type = body->GetType();
            def.position = body->GetPosition();
            def.angle = body->GetAngle();
            def.linearDamping = body->GetLinearDamping();
            def.angularDamping = body->GetAngularDamping();
            def.allowSleep = body->IsSleepingAllowed();
            def.awake = body->IsAwake();
            def.fixedRotation = body->IsFixedRotation();
            def.gravityScale = body->GetGravityScale();
            b2Body* copy = world.CreateBody(&def);
            float area = 0.0f;
            for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            {
                b2MassData unit;
                fixture->GetShape()->ComputeMass(&unit, 1.0f);
                area += unit.mass;
            }
            const float density = body->GetType() == b2_dynamicBody && area > 0.0f ? body->GetMass() / area : 0.0f;
            for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            {
                b2FixtureDef fixtureDef;
                fixtureDef.shape = fixture->GetShape();
                fixtureDef.friction = fixture->GetFriction();
                fixtureDef.restitution = fixture->GetRestitution();
                fixtureDef.density = density;
                fixtureDef.isSensor = fixture->IsSensor();
                fixtureDef.filter = fixture->GetFilterData();
                copy->CreateFixture(&fixtureDef);
            }
        }
    }

    b2World world;
};

void StepComponents(int steps)
{
    IPhysics2D* physics = GetPhysics2DManager();
    for (int i = 0; i < steps; ++i)
        physics->FixedUpdate();
}

// Touching contacts at the end of a run, to compare how far the two worlds settled alike.
int TouchingContacts(b2World& world)
{
    int touching = 0;
    for (b2Contact* contact = world.GetContactList(); contact != nullptr; contact = contact->GetNext())
        touching += contact->IsTouching() ? 1 : 0;
    return touching;
}

float FixedDeltaTime()
{
    return GetTimeManager().GetFixedDeltaTime();
}
} // namespace physics2dbenchmarks_detail

static void BM_SettleBoxesOurs(benchmark::State& state)
{
    using namespace physics2dbenchmarks_detail;
    int awake = 0;
    int bodies = 0;
    int touching = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            ComponentScene scene;
            state.ResumeTiming();
            StepComponents(kStepsPerRun);
            state.PauseTiming();
            awake = 0;
            bodies = 0;
            for (const b2Body* body = GetPhysics2DWorld()->GetBodyList(); body != nullptr; body = body->GetNext())
            {
                awake += body->IsAwake() ? 1 : 0;
                bodies += body->GetFixtureCount() > 0 ? 1 : 0;
            }
            touching = TouchingContacts(*GetPhysics2DWorld());
        }
        state.ResumeTiming();
    }
    state.counters["awake"] = awake;
    state.counters["bodies"] = bodies;
    state.counters["touching"] = touching;
    state.counters["steps"] = kStepsPerRun;
}
BENCHMARK(BM_SettleBoxesOurs)->Name("SettleBoxes/ours")->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_SettleBoxesPeer(benchmark::State& state)
{
    using namespace physics2dbenchmarks_detail;
    const Physics2DSettingsValues& settings = GetPhysics2DSettingsValues();
    const float dt = FixedDeltaTime();
    int awake = 0;
    int bodies = 0;
    int touching = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            ComponentScene scene;
            LibraryScene library(*GetPhysics2DWorld());
            bodies = library.world.GetBodyCount();
            state.ResumeTiming();
            for (int i = 0; i < kStepsPerRun; ++i)
                library.world.Step(dt, settings.velocityIterations, settings.positionIterations);
            state.PauseTiming();
            awake = 0;
            for (const b2Body* body = library.world.GetBodyList(); body != nullptr; body = body->GetNext())
                awake += body->IsAwake() ? 1 : 0;
            touching = TouchingContacts(library.world);
        }
        state.ResumeTiming();
    }
    state.counters["awake"] = awake;
    state.counters["bodies"] = bodies;
    state.counters["touching"] = touching;
    state.counters["steps"] = kStepsPerRun;
}
BENCHMARK(BM_SettleBoxesPeer)->Name("SettleBoxes/peer")->Unit(benchmark::kMillisecond)->Iterations(3);

namespace physics2dbenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("UpdatePairs/ours");
    const double peer = reporter.Time("UpdatePairs/peer");
    if (ours > 0 && peer > 0)
        std::printf("\nbroad-phase pair search, all-pairs time / tree time (target at least 20): %.1f\n", peer / ours);
    const double settleOurs = reporter.Time("SettleBoxes/ours/iterations:3");
    const double settlePeer = reporter.Time("SettleBoxes/peer/iterations:3");
    if (settleOurs > 0 && settlePeer > 0)
        std::printf("1,000 boxes settling, FixedUpdate time / library step time (target at most 1.5): %.2f\n", settleOurs / settlePeer);
}
} // namespace physics2dbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &physics2dbenchmarks_detail::SetUpObjectModel;
    return RunBenchmarkProgram(argc, argv, physics2dbenchmarks_detail::PrintRatios, options);
}
