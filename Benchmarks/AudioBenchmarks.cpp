// The audio manager's frame: AudioManager::Update with 100 playing 3D sources (looping clips,
// scattered around one listener) on the stepped kit, frames per second; against a plain loop
// that makes the same kit calls for 100 kit channels (3D attributes, pan level, spread, pan,
// reverb send, frequency and volume) and the kit's update. Prints the ratio (target within 2x).
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTransfer.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace audiobench
{
constexpr int kSources = 100;
// At 44100 Hz this is one second of mono sound, in which the 440 Hz tone completes 440 whole
// cycles, so the loop point has no jump.
constexpr int kFrames = 44100;

void RegisterClasses()
{
    RegisterPlayerLoopClasses();
    RegisterAudioClasses();
}

// Runs once through options.beforeRun, ahead of both benchmarks. PlainKitCalls sets no kit mode
// itself, so it depends on the headless and stepped flags left on here. The class registration
// callback has to be handed over before InitializeObjectModel.
void Setup()
{
    AudioKit::SetHeadless(true);
    AudioKit::SetStepped(true);
    AddClassRegistrationFunction(&RegisterClasses);
    InitializeObjectModel();
    InstallTransformTransfers();
    InstallGameObjectTransfers();
}

// Puts source i on a widening spiral at height 1: each step turns 0.7 radians and adds one unit of
// radius. Source 0 lands at (5, 1, 0) and source 99 lies 104 units from the vertical axis. Both
// benchmarks use it, so they position the same scene.
Vector3f Place(int i)
{
    const float angle = static_cast<float>(i) * 0.7f;
    return Vector3f(std::cos(angle) * (5.0f + i), 1.0f, std::sin(angle) * (5.0f + i));
}

void ManagerUpdate(benchmark::State& state)
{
    AudioManager* manager = Object::Produce<AudioManager>();
    manager->ResetToDefaults();
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // A null system means the kit failed to start. Only the manager exists at this point, so it is
    // all that has to be destroyed before leaving.
    if (manager->GetFMODSystem() == nullptr)
    {
        state.SkipWithError("the kit did not start");
        Object::DestroyAndFree(manager);
        return;
    }
    AudioClip* clip = Object::Produce<AudioClip>();
    clip->ResetToDefaults();
    clip->InitFromScript("tone", kFrames, 1, 44100, false);
    std::vector<float> samples(kFrames);
    for (int i = 0; i < kFrames; ++i)
        samples[static_cast<size_t>(i)] = 0.1f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / 44100.0f);
    clip->SetData(samples.data(), kFrames, 0);
    std::vector<GameObject*> objects;
    GameObject* ears = CreateGameObject("Listener", "Transform", nullptr);
    objects.push_back(ears);
    AddComponent(*ears, AudioListener::GetTypeStatic());
    for (int i = 0; i < kSources; ++i)
    {
        GameObject* go = CreateGameObject("Source", "Transform", nullptr);
        objects.push_back(go);
        go->GetTransform().SetPosition(Place(i));
        AudioSource* source = static_cast<AudioSource*>(AddComponent(*go, AudioSource::GetTypeStatic()));
        // Must agree with the pan level of 1 that PlainKitCalls passes to its channels.
        source->m_PanLevelCustomCurve.GetKey(0).value = 1.0f; // 3D
        source->SetAudioClip(clip);
        // Without looping, the one-second clip would run out and later frames would update fewer
        // playing sources.
        source->SetLoop(true);
        source->Play();
    }
    // One update outside the timed loop takes the first-frame work after Play, so the iterations
    // measure the steady state.
    manager->Update();
    for (auto _ : state)
        manager->Update();
    // One item is one whole frame of 100 sources, not one source.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    // Reverse order removes the sources first and the listener, stored at index 0, last. The clip
    // and then the manager go only after the objects that use them.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DestroyObjectHighLevel(*it, true);
    Object::DestroyAndFree(clip);
    Object::DestroyAndFree(manager);
}

void PlainKitCalls(benchmark::State& state)
{
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    // 512 channels leave room for all 100 sounds, so each playSound below can take a free one.
    if (system->init(512, 0, nullptr) != FMOD_OK)
    {
        state.SkipWithError("the kit did not start");
        return;
    }
    std::vector<float> samples(kFrames);
    for (int i = 0; i < kFrames; ++i)
        samples[static_cast<size_t>(i)] = 0.1f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / 44100.0f);
    FMOD_CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    // The length is in bytes: 44100 floats make 176,400.
    ex.length = static_cast<unsigned int>(samples.size() * sizeof(float));
    ex.numchannels = 1;
    ex.defaultfrequency = 44100;
    ex.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    // Raw memory has no header, so the format, rate and channel count come from ex. The 3D flag is
    // needed for the 3D channel calls, and the loop flag keeps every channel playing for the whole
    // run.
    system->createSound(reinterpret_cast<const char*>(samples.data()), FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL | FMOD_3D, &ex, &sound);
    std::vector<FMOD::Channel*> channels;
    for (int i = 0; i < kSources; ++i)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        channels.push_back(channel);
    }
    // The shared zero velocity for listener and channels means no Doppler shift.
    const FMOD_VECTOR listener{ 0, 0, 0 }, forward{ 0, 0, 1 }, up{ 0, 1, 0 }, still{ 0, 0, 0 };
    for (auto _ : state)
    {
        system->set3DListenerAttributes(0, &listener, &still, &forward, &up);
        for (int i = 0; i < kSources; ++i)
        {
            FMOD::Channel* channel = channels[static_cast<size_t>(i)];
            // The position is computed anew for each channel in each frame, so its sine and cosine
            // are part of the plain time.
            const Vector3f p = Place(i);
            const FMOD_VECTOR position{ p.x, p.y, p.z };
            channel->set3DAttributes(&position, &still);
            channel->set3DPanLevel(1.0f);
            channel->set3DSpread(0.0f);
            channel->setPan(0.0f);
            FMOD_REVERB_CHANNELPROPERTIES properties{};
            // Reading the properties first lets the write change Room alone and keep the other
            // fields as the channel has them.
            channel->getReverbProperties(&properties);
            properties.Room = 0;
            channel->setReverbProperties(&properties);
            channel->setFrequency(44100.0f);
            channel->setVolume(1.0f);
        }
        system->update();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    system->release();
}

// These names are the keys PrintRatios looks up; rename them in both places or the ratio line
// disappears.
BENCHMARK(ManagerUpdate)->Name("AudioUpdate100Sources/engine");
BENCHMARK(PlainKitCalls)->Name("AudioUpdate100Sources/plain");

void PrintRatios(const RatioReporter& reporter)
{
    const double engine = reporter.Time("AudioUpdate100Sources/engine");
    const double plain = reporter.Time("AudioUpdate100Sources/plain");
    // Prints only when both times are positive, which also keeps the division valid. Times are in
    // nanoseconds, so 50,000 prints as 50.0 us.
    if (engine > 0 && plain > 0)
        std::printf("\n100 playing 3D sources, one listener: engine update %.1f us, plain kit calls %.1f us, time ratio %.2f (target within 2)\n",
                    engine / 1e3, plain / 1e3, engine / plain);
}
} // namespace audiobench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    options.beforeRun = &audiobench::Setup;
    return RunBenchmarkProgram(argc, argv, audiobench::PrintRatios, options);
}
