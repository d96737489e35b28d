// Particles seen by a camera rendered on its own (a script's render into a texture): the
// particles a system emitted this frame, whose update job has not been waited for yet, are
// culled where they are and drawn.
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"

#include <gtest/gtest.h>

namespace particlecamera_tests
{
// The engine's particle interface as the Player installs it: the cameras complete every
// system's job through it.
struct EngineParticles : ParticlesModule
{
    EngineParticles() : previous(GetParticlesModule()) { SetParticlesModule(this); }
    ~EngineParticles() override { SetParticlesModule(previous); }
    void SyncAllParticleSystems() override
    {
        if (ParticleSystemUpdater* updater = GetParticleSystemUpdater())
            updater->SyncAllParticleSystems();
    }
    ParticlesModule* previous;
};

void RegisterParticleCameraTestClasses() { renderlooptest::RegisterRenderLoopTestClasses(); }
} // namespace particlecamera_tests

using namespace particlecamera_tests;

ORVEX_TEST_CLASS_REGISTRATION(RegisterParticleCameraTestClasses);

// The system sits at (5, 0, 0), simulating in world space, and shoots its particles along +z at
// 500 units a second; the camera stands at (5, 0, 30) looking along +z. The particles come from
// the update job of this frame, still pending when the camera renders: until it is waited for,
// the system's bounds are those it had before (a box reaching 26 units along +z, behind the
// camera), and the particle 33 units out is not culled only when the job is waited for first.
TEST(ParticleCameraRendering, ACameraRenderedOnItsOwnDrawsTheParticlesEmittedThisFrame)
{
    EngineParticles particles;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    particletest::ParticleClock clock;
    particletest::Systems systems;
    scene.camera->GetGameObject().GetTransform().SetPosition(Vector3f(5, 0, 30));
    ParticleSystem* system = systems.Make("emitted");
    system->GetGameObject().GetTransform().SetPosition(Vector3f(5, 0, 0));
    system->GetSettings().moveWithTransform = kParticleSimulationWorld;
    system->GetModules().emission.enabled = true;
    system->GetModules().emission.rateOverTime.SetScalar(30.0f);
    system->GetModules().initial.startSpeed.SetScalar(500.0f);
    system->Play(true);
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Particles", { { renderlooptest::NamedPass("particles", nullptr) } }));
    ParticleSystemRenderer* renderer = system->GetRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(scene.shaders.MakeMaterial(shader), 0);

    clock.Frame(0.1);
    GetParticleSystemUpdater()->BeginUpdate();
    ASSERT_TRUE(system->IsUpdateJobScheduled());
    scene.camera->StandaloneRender(0, nullptr, core::string());
    EXPECT_GT(system->GetParticleCount(), 0u);
    EXPECT_TRUE(renderer->IsVisible()) << "culled by the bounds of before the emission";
    EXPECT_TRUE(device.Applied("particles"));
    // Particle quads are drawn from the device's dynamic geometry.
    ASSERT_NE(device.Recording(), nullptr);
    EXPECT_FALSE(device.Recording()->drawnIdentities.empty());
    GetParticleSystemUpdater()->EndUpdate();
    GetParticleSystemUpdater()->WaitRenderJobs();
}
