// The frame update on worker threads (run under ThreadSanitizer): many systems, a third of
// them in sub-emitter chains fed by their parents' dying particles, give the same particles
// with four workers as with one; systems with trails drawn by two cameras each frame, one of
// them destroyed while a geometry job still reads it; systems with noise, planes, triggers,
// lights, birth sub-emitters, custom data and trails, their lights culled each frame; and the
// update waiting for the geometry jobs a camera's preparation handed to the device.
#include "Runtime/ParticleSystem/ParticleSystemUpdater.h"

#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/ParticleSystem/ParticleGeometry.h"

#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterRendererClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterParticleSystemClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterLightClasses);

using namespace particletest;

namespace particlejobs_tests
{
// What a run leaves of one system: its particles' seeds, positions and ages.
struct Snapshot
{
    std::vector<uint32_t> seeds;
    std::vector<float> values;
    // Byte for byte (a NaN equals itself).
    bool operator==(const Snapshot& other) const
    {
        return seeds == other.seeds && values.size() == other.values.size() &&
               (values.empty() || std::memcmp(values.data(), other.values.data(), values.size() * sizeof(float)) == 0);
    }
};

struct SceneRun
{
    std::vector<Snapshot> systems;
    size_t fed = 0; // particles the chains' parents handed their children
};

// Emission, every shape in turn (the arc and radius modes too) and every module that moves or
// draws the particles.
void EnableEveryModule(ParticleSystem& system, int index)
{
    static const int32_t kShapes[] = { 0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 15, 16 };
    ParticleModuleSet& m = system.GetModules();
    m.emission.enabled = true;
    m.emission.rateOverTime.SetScalar(30.0f);
    m.emission.SetBurstCount(1);
    m.shape.enabled = true;
    m.shape.type = kShapes[size_t(index) % (sizeof kShapes / sizeof kShapes[0])];
    m.shape.arc.mode = m.shape.radius.mode = index % 4;
    m.shape.randomDirectionAmount = (index % 3) * 0.25f;
    m.shape.alignToDirection = index % 2 == 0;
    m.initial.gravityModifier.SetScalar(0.0f);
    m.initial.startRotation.Reset(kMinMaxCurveTwoScalars, 1.0f);
    m.velocity.enabled = true;
    m.velocity.x.Reset(kMinMaxCurveCurve, 1.0f);
    m.velocity.y.Reset(kMinMaxCurveCurve, 0.5f);
    m.velocity.z.Reset(kMinMaxCurveCurve, 0.25f);
    m.force.enabled = true;
    m.force.y.Reset(kMinMaxCurveTwoScalars, -2.0f);
    m.force.randomizePerFrame = index % 2 == 1;
    m.inheritVelocity.enabled = true;
    m.inheritVelocity.m_Mode = index % 2;
    m.inheritVelocity.m_Curve.Reset(kMinMaxCurveCurve, 0.5f);
    m.clampVelocity.enabled = true;
    m.clampVelocity.separateAxis = index % 2 == 0;
    m.clampVelocity.magnitude.SetScalar(3.0f);
    m.clampVelocity.dampen = 0.5f;
    m.rotation.enabled = true;
    m.rotation.separateAxes = index % 2 == 0;
    m.rotationBySpeed.enabled = true;
    m.size.enabled = true;
    m.sizeBySpeed.enabled = true;
    m.color.enabled = true;
    m.colorBySpeed.enabled = true;
    m.uv.enabled = true;
}

SceneRun RunScene(int workers)
{
    jobtest::JobQueueScope queue(workers);
    ParticleClock clock;
    Systems scope;
    std::vector<ParticleSystem*> systems;
    const int kSystems = 200, kChains = 22; // 22 chains of three: 66 systems
    for (int i = 0; i < kSystems; ++i)
        systems.push_back(scope.Make("system", true));
    for (int chain = 0; chain < kChains; ++chain)
    {
        ParticleSystem* parent = systems[size_t(chain * 3)];
        for (int level = 1; level < 3; ++level)
        {
            ParticleSystem* child = systems[size_t(chain * 3 + level)];
            SubModule& sub = parent->GetModules().sub;
            sub.enabled = true;
            sub.subEmitters.push_back(SubEmitterData{ PPtr<ParticleSystem>(child), kSubEmitterDeath, kSubEmitterInheritColor });
            EmissionModule& emission = child->GetModules().emission;
            emission.burstCount = 1;
            emission.bursts[0].minCount = 1;
            emission.bursts[0].maxCount = 3;
            parent = child;
        }
    }
    for (int i = kChains * 3; i < kSystems; ++i)
        EnableEveryModule(*systems[size_t(i)], i);
    for (int frame = 0; frame < 300; ++frame)
    {
        // Every second a new round of particles that die at different times.
        if (frame % 60 == 0)
            for (size_t i = 0; i < systems.size(); ++i)
            {
                systems[i]->SyncJob(false);
                for (int k = 0; k < 6; ++k)
                    AddParticles(systems[i]->GetStorage(), 2, Vector3f(float(i), 0, 0), Vector3f(0, float(k), 1), 0.2f + 0.15f * float((i + k) % 7));
            }
        clock.Frame(1.0 / 60.0);
        GetParticleSystemUpdater()->BeginUpdate();
        GetParticleSystemUpdater()->EndUpdate();
    }
    SceneRun out;
    for (ParticleSystem* system : systems)
    {
        system->SyncJob(false);
        const ParticleStorage& storage = system->GetStorage();
        Snapshot s;
        for (size_t i = 0; i < storage.GetCount(); ++i)
        {
            s.values.push_back(storage.velocity[0][i]);
            s.values.push_back(storage.rotation[2][i]);
            s.seeds.push_back(storage.randomSeed[i]);
            for (int axis = 0; axis < 3; ++axis)
                s.values.push_back(storage.position[axis][i]);
            s.values.push_back(storage.age[i]);
        }
        out.systems.push_back(s);
    }
    // The chains' children emit nothing of their own: what they hold came from their parents.
    for (int chain = 0; chain < kChains; ++chain)
        for (int level = 1; level < 3; ++level)
            out.fed += systems[size_t(chain * 3 + level)]->GetParticleCount();
    return out;
}
} // namespace particlejobs_tests

using namespace particlejobs_tests;

TEST(ParticleSystemJobs, WorkerThreadsGiveTheParticlesOfASingleWorker)
{
    const SceneRun single = RunScene(1);
    const SceneRun four = RunScene(4);
    ASSERT_EQ(single.systems.size(), four.systems.size());
    size_t particles = 0;
    for (size_t i = 0; i < single.systems.size(); ++i)
    {
        EXPECT_TRUE(single.systems[i] == four.systems[i]) << "system " << i;
        particles += single.systems[i].seeds.size();
    }
    EXPECT_GT(particles, 0u);
    EXPECT_GT(single.fed, 0u) << "the chains' children received particles from their parents";
    EXPECT_EQ(single.fed, four.fed);
}

namespace particlejobs_tests
{
// A geometry job that starts, waits until the main thread has destroyed its system, then
// writes the quads and gives back its hold on the storage.
struct HeldGeometryJob
{
    ParticleGeometryJob job;
    std::vector<uint8_t> vertices;
    std::atomic<bool> destroyed{ false };
    std::atomic<bool> started{ false };

    static void Run(void* data)
    {
        HeldGeometryJob& held = *static_cast<HeldGeometryJob*>(data);
        held.started.store(true, std::memory_order_release);
        while (!held.destroyed.load(std::memory_order_acquire))
        {
        }
        GenerateParticleGeometry(&held.job);
    }
};
} // namespace particlejobs_tests

TEST(ParticleSystemJobs, SystemsWithTrailsDrawnByTwoCamerasAndOneDestroyedUnderItsJob)
{
    jobtest::JobQueueScope queue(4);
    gfxtest::MainDeviceScope<> device;
    ParticleClock clock;
    Systems scope;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 50; ++i)
    {
        ParticleSystem* system = scope.Make("drawn", true);
        ParticleModuleSet& m = system->GetModules();
        m.emission.enabled = true;
        m.emission.rateOverTime.SetScalar(20.0f);
        m.shape.enabled = true;
        m.initial.startLifetime.Reset(kMinMaxCurveScalar, 1.0f);
        m.size.enabled = m.color.enabled = i % 3 == 0;
        m.trail.enabled = i % 2 == 0;
        m.trail.minVertexDistance = 0.05f;
        system->GetRenderer()->m_Settings.sortMode = static_cast<uint16_t>(i % 4);
        systems.push_back(system);
    }
    Matrix4x4f views[2];
    views[0].SetIdentity();
    views[1].SetTranslate(Vector3f(0, 0, -10));
    std::vector<BaseRenderer*> renderers;
    size_t trailVertices = 0;
    for (int frame = 0; frame < 300; ++frame)
    {
        clock.Frame(1.0 / 60.0);
        GetParticleSystemUpdater()->BeginUpdate();
        GetParticleSystemUpdater()->EndUpdate();
        if (frame == 150)
        {
            // A job holds the system's storage while the system goes.
            ParticleSystem* doomed = systems.back();
            systems.pop_back();
            doomed->SyncJob(false);
            HeldGeometryJob held;
            ParticleStorage& storage = doomed->GetStorage();
            ParticleSystemRenderer* renderer = doomed->GetRenderer();
            renderer->UpdateVertexLayout();
            held.job.storage = &storage;
            held.job.modules = &doomed->GetModules();
            held.job.settings = renderer->m_Settings;
            held.job.vertexStride = renderer->m_Settings.vertexStride;
            held.job.vertexCount = static_cast<uint32_t>(4 * storage.GetPaddedCount());
            held.vertices.resize(static_cast<size_t>(held.job.vertexCount) * held.job.vertexStride + 16);
            held.job.vertexDestination = held.job.vertexCount != 0 ? held.vertices.data() : nullptr;
            storage.Retain();
            ASSERT_EQ(storage.GetRefCount(), 2);
            JobFence fence;
            ScheduleJob(fence, &HeldGeometryJob::Run, &held);
            while (!held.started.load(std::memory_order_acquire))
            {
            }
            DestroyObjectHighLevel(&doomed->GetGameObject(), true);
            held.destroyed.store(true, std::memory_order_release);
            CompleteJobFence(fence);
            EXPECT_EQ(held.job.storage, nullptr) << "the job gave back the last hold (the storage went with it)";
        }
        renderers.clear();
        for (ParticleSystem* system : systems)
            renderers.push_back(system->GetRenderer());
        for (const Matrix4x4f& view : views)
        {
            ParticleSystemRenderer::PrepareParticleRenderers(renderers.data(), static_cast<uint32_t>(renderers.size()), nullptr, view);
            for (ParticleSystem* system : systems)
                trailVertices += system->GetRenderer()->GetNodeData().trailVertexCount;
        }
    }
    EXPECT_GT(trailVertices, 0u) << "the trails were drawn";
    // The last camera's jobs may still run: the next update would wait for them first.
    GetParticleSystemUpdater()->WaitRenderJobs();
    for (ParticleSystem* system : systems)
        EXPECT_EQ(system->GetStorage().GetRefCount(), 1) << "every job gave its hold back";
}

namespace particlejobs_tests
{
// Keeps a worker busy until the test opens it (or a bound passes, so that a device running the
// jobs in its call cannot hang the test).
struct BusyWorker
{
    std::atomic<bool> started{ false };
    std::atomic<bool> open{ false };
    static void Run(void* data)
    {
        BusyWorker& w = *static_cast<BusyWorker*>(data);
        w.started.store(true, std::memory_order_release);
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!w.open.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < bound)
            std::this_thread::yield();
    }
};
} // namespace particlejobs_tests

// The preparation hands its geometry jobs to the device and returns; with the only worker
// busy they have not run yet and hold the storage. The particle update waits for them
// (WaitRenderJobs, which runs them here) before it writes the particles: then the chunk holds
// the quad in the particle's colour and the storage is free again.
TEST(ParticleSystemJobs, TheUpdateWaitsForTheGeometryJobsThePreparationHandedOver)
{
    jobtest::JobQueueScope queue(1);
    gfxtest::MainDeviceScope<> device;
    Systems scope;
    ParticleSystem* system = scope.Make("drawn");
    AddParticles(system->GetStorage(), 1, Vector3f(0, 0, -2), Vector3f(0, 0, 0), 10.0f);
    system->GetStorage().color[0] = Color32(10, 20, 30, 40);
    BusyWorker busy;
    JobFence busyFence;
    ScheduleJob(busyFence, &BusyWorker::Run, &busy);
    while (!busy.started.load(std::memory_order_acquire))
        std::this_thread::yield();

    BaseRenderer* renderers[] = { system->GetRenderer() };
    Matrix4x4f view;
    view.SetIdentity();
    ParticleSystemRenderer::PrepareParticleRenderers(renderers, 1, nullptr, view);
    gfxtest::ChunkRecordingVBO& vbo = device.device.VBO();
    ASSERT_EQ(vbo.chunks.size(), 1u);
    const std::vector<uint8_t>& vertices = vbo.chunks[0]->vertices;
    const size_t colourOffset = 24; // position, normal, then the colour
    EXPECT_EQ(system->GetStorage().GetRefCount(), 2) << "the job holds the storage until it has run";
    EXPECT_EQ(vertices[colourOffset], 0xCD) << "nothing written yet";

    GetParticleSystemUpdater()->WaitRenderJobs();
    EXPECT_EQ(system->GetStorage().GetRefCount(), 1);
    const uint8_t expected[4] = { 10, 20, 30, 40 };
    EXPECT_EQ(std::memcmp(vertices.data() + colourOffset, expected, 4), 0);
    busy.open.store(true, std::memory_order_release);
    CompleteJobFence(busyFence);
}

TEST(ParticleSystemJobs, NoisePlanesTriggersLightsSubEmittersAndTrailsRun300Frames)
{
    jobtest::JobQueueScope queue(4);
    gfxtest::MainDeviceScope<> device;
    ParticleClock clock;
    Systems scope;
    std::vector<int32_t> made;
    GameObject* floor = CreateGameObject("floor", "Transform", nullptr);
    made.push_back(floor->GetInstanceID());
    floor->GetTransform().SetPosition(Vector3f(0, -0.5f, 0));
    GameObject* lamp = CreateGameObject("particle lamp", "Transform", nullptr);
    made.push_back(lamp->GetInstanceID());
    Light* light = static_cast<Light*>(AddComponent(*lamp, Light::GetTypeStatic()));
    light->GetLightDataForWrite().m_Type = kLightPoint;
    light->GetLightDataForWrite().m_Range = 1.0f;

    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 30; ++i)
    {
        ParticleSystem* system = scope.Make("modules", true);
        ParticleModuleSet& m = system->GetModules();
        m.emission.enabled = true;
        m.emission.rateOverTime.SetScalar(30.0f);
        m.shape.enabled = true;
        m.initial.startLifetime.Reset(kMinMaxCurveScalar, 0.5f + 0.1f * float(i % 5));
        m.noise.enabled = true;
        m.noise.quality = i % 3;
        m.noise.strength.SetScalar(2.0f);
        m.collision.enabled = true;
        m.collision.plane[0] = PPtr<Object>(floor->GetTransform().GetInstanceID());
        m.trigger.enabled = i % 2 == 0;
        m.trigger.inside = 1; // kill
        m.lights.enabled = true;
        m.lights.ratio = 0.5f;
        m.lights.randomDistribution = i % 2 == 0;
        m.lights.light = PPtr<Object>(light);
        m.lights.maxLights = 5;
        m.customData.enabled = true;
        m.customData.mode[0] = 1;
        m.trail.enabled = i % 3 != 0;
        m.trail.minVertexDistance = 0.02f;
        m.trail.lifetime.SetScalar(0.5f);
        if (i % 5 == 0)
        {
            ParticleSystem* child = scope.Make("birth child", true);
            child->GetModules().emission.enabled = false;
            child->GetModules().trail.enabled = true;
            m.sub.enabled = true;
            m.sub.subEmitters.push_back(SubEmitterData{ PPtr<ParticleSystem>(child), kSubEmitterBirth, 0 });
            child->GetModules().emission.rateOverTime.SetScalar(10.0f);
            systems.push_back(child);
        }
        systems.push_back(system);
    }
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -10));
    std::vector<BaseRenderer*> renderers;
    for (ParticleSystem* system : systems)
        renderers.push_back(system->GetRenderer());
    size_t lights = 0, trailVertices = 0;
    for (int frame = 0; frame < 300; ++frame)
    {
        clock.Frame(1.0 / 60.0);
        GetParticleSystemUpdater()->BeginUpdate();
        GetParticleSystemUpdater()->EndUpdate();
        // The engine's light culling (the callback completes each visible system's job), then
        // each system's nodes handed over by hand while the others' jobs may still run.
        LightCullingData data(0);
        data.camera = lighttest::MakeBoxCamera();
        FillLightCullingCameraParams(data.camera, data.params);
        InvokeLightCullingCallbacks(data, nullptr);
        data.extraRecords.Clear();
        for (ParticleSystem* system : systems)
        {
            system->SyncJob(false);
            ActiveLights out;
            int32_t counter = 0;
            system->GetModules().lights.AddLightsForCulling(data, out, counter, kLightPoint);
            lights += out.size();
        }
        ParticleSystemRenderer::PrepareParticleRenderers(renderers.data(), static_cast<uint32_t>(renderers.size()), nullptr, view);
        for (ParticleSystem* system : systems)
            trailVertices += system->GetRenderer()->GetNodeData().trailVertexCount;
    }
    EXPECT_GT(lights, 0u) << "particle lights reached the culling";
    EXPECT_GT(trailVertices, 0u) << "the trails were drawn";
    for (ParticleSystem* system : systems)
    {
        system->SyncJob(true);
        EXPECT_EQ(system->GetStorage().GetRefCount(), 1) << "every job gave its hold back";
    }
    for (int32_t id : made)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectHighLevel(object, true);
}
