/*
 * Runs the audio manager on a kit without a sound device and checks its settings, start-up,
 * restarts and device handling, then the audio module's slots, the sound manager's thread checks
 * and two neighbours that depend on audio. Most tests build an AudioTestScene, change a setting or
 * request a reset, and let a frame or an awake carry it out. Requests take effect in the next
 * frame, so the order of request, check and frame matters. Configuration handlers share one static
 * call counter, which each test zeroes before counting. Tests that replace global tables or
 * handlers put them back before they end.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Animation/Director/DirectorManager.h"

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioPluginHost.h"
#include "Runtime/Audio/AudioScratchArrays.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

namespace audiomanagertests
{
using namespace audiotestscene;

void RegisterAudioTestClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterAudioClasses();
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterAudioTestClasses);

std::string GroupName(FMOD::ChannelGroup* group)
{
    // The zeroed buffer makes a null group, or a failed query, come out as an empty string.
    char name[64] = {};
    if (group != nullptr)
        group->getName(name, sizeof(name));
    return name;
}

std::string ParentName(FMOD::ChannelGroup* group)
{
    FMOD::ChannelGroup* parent = nullptr;
    if (group != nullptr)
        group->getParentGroup(&parent);
    // The marker keeps a group without a parent apart from one whose parent has an empty name.
    return parent != nullptr ? GroupName(parent) : std::string("(none)");
}

// Checks two sides of CheckConsistency: defaults pass through unchanged, and values out of range
// move to the nearest limit.
TEST(AudioManagerSettings, ConsistencyClampsStoredValuesAndKeepsDefaults)
{
    AudioTestScene scene({}, false);
    AudioManager& m = *scene.manager;
    m.ResetToDefaults();
    // The defaults are read from the manager rather than written out here, so changing a default
    // within its range does not break the test.
    const float volume = m.GetVolume(), rolloff = m.GetRolloffScale(), doppler = m.GetDopplerFactor();
    const int32_t speaker = m.GetSpeakerMode(), rate = m.GetSampleRate(), real = m.GetRealVoiceCount(), virt = m.GetVirtualVoiceCount();
    m.CheckConsistency();
    EXPECT_EQ(volume, m.GetVolume());
    EXPECT_EQ(rolloff, m.GetRolloffScale());
    EXPECT_EQ(doppler, m.GetDopplerFactor());
    EXPECT_EQ(speaker, m.GetSpeakerMode());
    EXPECT_EQ(rate, m.GetSampleRate());
    EXPECT_EQ(real, m.GetRealVoiceCount());
    EXPECT_EQ(virt, m.GetVirtualVoiceCount());

    // One float type serves integer and float settings; whole numbers as small as 100000 are exact
    // in a float, so the comparison by equality holds.
    struct Case
    {
        const char* field;
        float stored;
        float expected;
    };
    // Real voices and speaker mode are tried at both ends, 0 to 1 and 300 to 255, and 0 to 1 and 9
    // to 7; the other settings at one end.
    const Case cases[] = {
        { "sample rate", 100000, 96000 }, { "real voices", 0, 1 },     { "real voices", 300, 255 },  { "virtual voices", 5000, 4095 },
        { "speaker mode", 0, 1 },         { "speaker mode", 9, 7 },    { "volume", -0.5f, 0 },       { "rolloff scale", 12, 10 },
        { "doppler factor", -1, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.stored);
        // Each case starts from the defaults, so a value left by the previous case cannot
        // influence it.
        m.ResetToDefaults();
        const std::string f = c.field;
        if (f == "sample rate") m.SetSampleRate(int32_t(c.stored));
        if (f == "real voices") m.SetRealVoiceCount(int32_t(c.stored));
        if (f == "virtual voices") m.SetVirtualVoiceCount(int32_t(c.stored));
        if (f == "speaker mode") m.SetSpeakerMode(int32_t(c.stored));
        if (f == "volume") m.SetVolume(c.stored);
        if (f == "rolloff scale") m.SetRolloffScale(c.stored);
        if (f == "doppler factor") m.SetDopplerFactor(c.stored);
        m.CheckConsistency();
        // The last arm catches every name not matched before it. A new setting therefore needs an
        // arm here as well as a setter line above, or the Doppler factor would be compared.
        const float got = f == "sample rate"      ? float(m.GetSampleRate())
                          : f == "real voices"    ? float(m.GetRealVoiceCount())
                          : f == "virtual voices" ? float(m.GetVirtualVoiceCount())
                          : f == "speaker mode"   ? float(m.GetSpeakerMode())
                          : f == "volume"         ? m.GetVolume()
                          : f == "rolloff scale"  ? m.GetRolloffScale()
                                                  : m.GetDopplerFactor();
        EXPECT_EQ(c.expected, got);
    }
}

// Shows that a machine without a sound device still gets a complete kit: the silent output, the
// four groups in their tree, the master unit and a sound manager.
TEST(AudioManagerStartup, HeadlessKitRunsOnTheNoSoundOutputWithTheListenerGroups)
{
    AudioTestScene scene;
    AudioManager& m = *scene.manager;
    ASSERT_NE(nullptr, m.GetFMODSystem());
    EXPECT_FALSE(m.IsAudioDisabled());
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    m.GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(FMOD_OUTPUTTYPE_NOSOUND, output);

    // A null parent stands for the master group, whose name is asked from the kit because the
    // manager does not name it.
    struct Case
    {
        FMOD::ChannelGroup* group;
        const char* name;
        const char* parent;
    };
    const Case cases[] = {
        { m.GetChannelGroup_FX_IgnoreVolume(), "FX_IgnoreVol", nullptr },
        { m.GetChannelGroup_FX_UseVolume(), "FX_UseVol", "FX_IgnoreVol" },
        { m.GetChannelGroup_NoFX_IgnoreVolume(), "NoFX_IgnoreVol", nullptr },
        { m.GetChannelGroup_NoFX_UseVolume(), "NoFX_UseVol", "NoFX_IgnoreVol" },
    };
    const std::string master = GroupName(m.GetChannelGroup_FMODMaster());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, GroupName(c.group));
        EXPECT_EQ(c.parent != nullptr ? std::string(c.parent) : master, ParentName(c.group));
    }
    // An assertion, since the pointer is used right below.
    ASSERT_NE(nullptr, m.GetMasterDSP());
    char name[32] = {};
    m.GetMasterDSP()->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ("MasterDSP", name);
    EXPECT_NE(nullptr, m.GetSoundManager());
}

std::string UnitName(FMOD::DSP* unit)
{
    char name[32] = {};
    if (unit != nullptr)
        unit->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    return name;
}

// The names of a unit's inputs.
std::vector<std::string> InputNames(FMOD::DSP* unit)
{
    std::vector<std::string> names;
    // Stays 0 for a null unit, so the loop is skipped and the list comes back empty.
    int inputs = 0;
    if (unit != nullptr)
        unit->getNumInputs(&inputs);
    for (int i = 0; i < inputs; ++i)
    {
        FMOD::DSP* input = nullptr;
        unit->getInput(i, &input, nullptr);
        names.push_back(UnitName(input));
    }
    return names;
}

// Follows the same path through the graph as RerouteReverbDSP, once after the first start and once
// after a restart, because a restart builds the graph again and the reverb has to be moved again.
TEST(AudioManagerStartup, TheKitsReverbIsMixedBelowTheMastersChainAfterEveryStart)
{
    AudioTestScene scene;
    AudioManager& m = *scene.manager;
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start == 0 ? "first start" : "after a restart");
        ASSERT_NE(nullptr, m.GetChannelGroup_FMODMaster());
        FMOD::DSP* head = nullptr;
        ASSERT_EQ(FMOD_OK, m.GetChannelGroup_FMODMaster()->getDSPHead(&head));
        FMOD::DSP* output = nullptr;
        ASSERT_EQ(FMOD_OK, head->getOutput(0, &output, nullptr));
        // The reverb left the output beside the master ...
        const std::vector<std::string> beside = InputNames(output);
        // None may be left here, or the reverb would reach the output without passing the master
        // unit.
        EXPECT_EQ(0, std::count(beside.begin(), beside.end(), "SFX Reverb"));
        // ... for the unit below the master's head, the master unit's input.
        FMOD::DSP* target = nullptr;
        // Two steps down from the head: the first input is the master unit, and its own first
        // input is the unit that takes the reverb.
        ASSERT_EQ(FMOD_OK, head->getInput(0, &target, nullptr));
        ASSERT_EQ(FMOD_OK, target->getInput(0, &target, nullptr));
        const std::vector<std::string> below = InputNames(target);
        // Exactly one, so a restart that left an extra reverb connected would fail as well.
        EXPECT_EQ(1, std::count(below.begin(), below.end(), "SFX Reverb"));
        // The request only marks the reset and the frame carries it out, so the next pass sees the
        // rebuilt graph.
        m.RequestReset();
        scene.Frame();
    }
}

// Audio is disabled through the scene's set-up function, so InitFMOD returns before it creates a
// system. Both updates must then cope with a null system and must not create one.
TEST(AudioManagerStartup, DisabledAudioMakesNoSystemAndUpdatesNothing)
{
    AudioTestScene scene([](AudioManager& m) { m.SetDisableAudio(true); });
    EXPECT_EQ(nullptr, scene.manager->GetFMODSystem());
    EXPECT_TRUE(scene.manager->IsAudioDisabled());
    EXPECT_EQ(nullptr, FindSoundManager());
    scene.manager->Update();
    scene.manager->FixedUpdate();
    EXPECT_EQ(nullptr, scene.manager->GetFMODSystem());
}

// Changes one setting the way a settings change does: store the value, then awake. The awake finds
// 512 different from the active size and restarts the kit.
TEST(AudioManagerStartup, NewBufferSizeRestartsTheKitAndReloadsWhatPlays)
{
    AudioTestScene scene;
    AudioManager& m = *scene.manager;
    AudioClip* clip = scene.MakeClip("tone", 4410);
    GameObject* go = scene.Make("Speaker");
    AudioSource* source = scene.Add<AudioSource>(go);
    source->SetAudioClip(clip);
    source->Play();
    scene.Frame();
    const FMOD::System* before = m.GetFMODSystem();
    m.SetDSPBufferSize(512);
    m.AwakeAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_NE(nullptr, m.GetFMODSystem());
    (void)before;
    unsigned int length = 0;
    int buffers = 0;
    m.GetFMODSystem()->getDSPBufferSize(&length, &buffers);
    // The size is checked in the kit and in the manager's record; a record that lagged behind
    // would restart the kit on the next awake.
    EXPECT_EQ(512u, length);
    EXPECT_EQ(512, m.GetActiveConfiguration().dspBufferSize);
    // The groups were made anew; the source's own pair hangs under them when it plays again.
    EXPECT_EQ(nullptr, source->GetWetGroup());
    source->Play();
    EXPECT_EQ("FX_UseVol", ParentName(source->GetWetGroup()));
}

// Shared by both handlers below, so a test has to zero it before it counts.
int s_ConfigurationCalls = 0;
// While this is null, RestartFromInside counts the call and does nothing else.
AudioManager* s_Restarting = nullptr;

// A configuration handler that asks for another configuration every time it is told of one.
void RestartFromInside()
{
    ++s_ConfigurationCalls;
    if (s_Restarting == nullptr)
        return;
    // Switching between 512 and 1024 makes each nested awake see a real difference; the same size
    // again would not restart, and the recursion would end by itself.
    s_Restarting->SetDSPBufferSize(s_Restarting->GetDSPBufferSize() == 512 ? 1024 : 512);
    s_Restarting->AwakeAfterLoad(kDefaultAwakeFromLoad);
}

// The outer awake sets 512 and runs the handler at depth 0. The handler sets 1024, and that
// restart runs it again at depth 1. The second handler sets 512, and that restart finds depth 2
// and logs the error without calling anyone. That makes two handler calls and one message.
TEST(AudioManagerStartup, AHandlerThatRestartsRunsNestedOnceThenTheRecursionStops)
{
    AudioTestScene scene;
    s_Restarting = scene.manager;
    s_ConfigurationCalls = 0;
    GetGlobalCallbacks().audioConfigurationChanged.Register(&RestartFromInside);
    LogCapture log;
    scene.manager->SetDSPBufferSize(512);
    scene.manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&RestartFromInside);
    s_Restarting = nullptr;
    EXPECT_EQ(2, s_ConfigurationCalls);
    EXPECT_EQ(1u, log.Count("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after "
                            "two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device "
                            "changes."));
    EXPECT_NE(nullptr, scene.manager->GetFMODSystem());
}

void CountConfigurationChange()
{
    ++s_ConfigurationCalls;
}

// Reads a clip's samples back out of the kit, or returns an empty list if there is no sound or it
// cannot be locked. It assumes float samples, so 4410 mono samples are 17640 bytes.
std::vector<float> ClipSamples(AudioClip& clip)
{
    std::vector<float> samples;
    FMOD::Sound* sound = clip.GetSound().IsValid() ? clip.GetSound()->GetFMODSound() : nullptr;
    unsigned int bytes = 0;
    if (sound == nullptr || sound->getLength(&bytes, FMOD_TIMEUNIT_PCMBYTES) != FMOD_OK)
        return samples;
    void *first = nullptr, *second = nullptr;
    unsigned int firstLength = 0, secondLength = 0;
    if (sound->lock(0, bytes, &first, &second, &firstLength, &secondLength) != FMOD_OK)
        return samples;
    // The lock starts at 0 and spans the whole sound, so it does not wrap and the first part holds
    // everything.
    samples.assign(static_cast<float*>(first), static_cast<float*>(first) + firstLength / sizeof(float));
    // The kit expects the same pointers and lengths that the lock returned.
    sound->unlock(first, second, firstLength, secondLength);
    return samples;
}

// Covers three kinds of clip that no file can restore: one filled with samples, one streamed from
// script and one that never had a sound.
TEST(AudioManagerStartup, ARestartKeepsTheClipsMadeFromCode)
{
    AudioTestScene scene;
    // The value 0.25 is exact in binary, so the samples can be compared by equality after the
    // restart.
    AudioClip* filled = scene.MakeClip("filled", 4410, 1, 44100, 0.25f);
    AudioClip* streamed = scene.MakeClip("streamed", 1, 1, 44100);
    // Replaces the short clip's content with a two-channel stream at 22050 Hz; the stream mode and
    // the channel count are checked again after the restart.
    ASSERT_TRUE(streamed->InitFromScript("streamed", 4410, 2, 22050, true));
    AudioClip* empty = Object::Produce<AudioClip>(); // made from code, never given a sound
    empty->ResetToDefaults();
    empty->CreateLegacyData();

    scene.manager->RequestReset();
    scene.Frame();
    EXPECT_FALSE(scene.manager->IsResetDue());

    EXPECT_EQ(4410u, filled->GetSampleCount());
    const std::vector<float> samples = ClipSamples(*filled);
    ASSERT_EQ(4410u, samples.size());
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float v) { return v == 0.25f; }));
    // The copy kept for the restart must be dropped afterwards, or each clip would go on holding
    // its samples twice.
    EXPECT_TRUE(filled->GetLegacyData()->samplesBeforeRestart.empty());
    ASSERT_TRUE(streamed->GetSound().IsValid());
    EXPECT_NE(0u, streamed->GetSound()->GetMode() & FMOD_CREATESTREAM);
    EXPECT_EQ(2, streamed->GetChannelCount());
    // A restart must not invent a sound for a clip that had none.
    EXPECT_FALSE(empty->GetSound().IsValid());

    // What the clip holds is heard again.
    GameObject* go = scene.Make("Speaker");
    AudioSource* source = scene.Add<AudioSource>(go);
    source->SetAudioClip(filled);
    source->Play();
    std::vector<float> mixed;
    scene.Frame(4, &mixed);
    EXPECT_TRUE(std::any_of(mixed.begin(), mixed.end(), [](float v) { return v != 0.0f; }));
    // This clip was produced directly and not through the scene, so the test frees it itself.
    Object::DestroyAndFree(empty);
}

// Compares the two outcomes of a device change. When the driver is kept, handlers are told and
// playback goes on; when it is lost, the kit restarts and the old channel dies. The later part
// tries driver selection and the kit's callback directly.
TEST(AudioManagerStartup, DeviceChangesRestartOnlyWhenTheDriverCannotBeKept)
{
    AudioTestScene scene;
    AudioManager& m = *scene.manager;
    AudioClip* clip = scene.MakeClip("tone", 44100);
    GameObject* go = scene.Make("Speaker");
    AudioSource* source = scene.Add<AudioSource>(go);
    // Set so that the source starts only through the Play calls in this test.
    source->m_PlayOnAwake = false;
    source->SetAudioClip(clip);
    GameObject* ears = scene.Make("Ears");
    scene.Add<AudioListener>(ears);
    AudioEchoFilter* echo = scene.Add<AudioEchoFilter>(ears);
    ASSERT_NE(nullptr, echo);
    s_ConfigurationCalls = 0;
    GetGlobalCallbacks().audioConfigurationChanged.Register(&CountConfigurationChange);

    struct Case
    {
        const char* what;
        bool reset;      // the driver could not be re-selected
        bool restarted;
    };
    const Case cases[] = { { "driver kept", false, false }, { "driver lost", true, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        source->Play();
        scene.Frame();
        // This handle is kept across the frame; whether it is still valid afterwards shows if the
        // kit was restarted.
        const SoundChannel playing = source->GetMainChannel();
        ASSERT_TRUE(playing.IsValid());
        s_ConfigurationCalls = 0;
        if (c.reset)
            m.RequestReset();
        else
            m.RequestConfigurationChanged(true);
        // Nothing happens until the next update, which the kit's callback never runs itself.
        EXPECT_TRUE(playing.IsValid());
        EXPECT_EQ(0, s_ConfigurationCalls);
        scene.Frame();
        // One call in both cases: the kept driver reports through the request, the lost one
        // through the end of RestartFMOD.
        EXPECT_EQ(1, s_ConfigurationCalls);
        EXPECT_EQ(c.restarted, !playing.IsValid());
        ASSERT_NE(nullptr, m.GetFMODSystem());
        // After a restart the clip is whole again, the listener's filter is in the new kit's
        // chain and the source plays anew.
        EXPECT_EQ(44100u, clip->GetSampleCount());
        ASSERT_NE(nullptr, echo->GetDSP());
        FMOD::DSP* next = nullptr;
        // An output on the echo's DSP shows that it was connected into the chain and not merely
        // created.
        EXPECT_EQ(FMOD_OK, echo->GetDSP()->getOutput(0, &next, nullptr));
        EXPECT_NE(nullptr, next);
        // Ends the sound, so the next case begins with a channel of its own.
        source->Stop(true);
    }
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&CountConfigurationChange);

    // Driver selection on the headless output: driver 0 is the output itself.
    EXPECT_TRUE(m.SetOutputDriver(nullptr));
    FMOD_GUID current{};
    char name[64] = {};
    ASSERT_EQ(FMOD_OK, m.GetFMODSystem()->getDriverInfo(0, name, sizeof(name), &current));
    EXPECT_TRUE(m.SetOutputDriver(&current));
    FMOD_GUID unknown = current;
    // Flipping some bits of one word gives an identifier that differs from the driver's, so the
    // search finds no match.
    unknown.words[0] ^= 0x5a5a5a5au;
    // An unknown identifier is refused and leaves no change request behind, which the frame below
    // relies on.
    EXPECT_FALSE(m.SetOutputDriver(&unknown));
    s_ConfigurationCalls = 0;
    GetGlobalCallbacks().audioConfigurationChanged.Register(&CountConfigurationChange);
    scene.Frame();
    EXPECT_EQ(0, s_ConfigurationCalls); // keeping the driver in use is no change

    // The kit's callback: its query answers, and a device-list change without drivers is ignored.
    FMOD_SYSTEM* kit = reinterpret_cast<FMOD_SYSTEM*>(m.GetFMODSystem());
    int flag = 1;
    // The query answers by its last argument alone: a pointer gives the invalid-parameter result,
    // null gives OK.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, AudioManager::SystemCallback(kit, static_cast<FMOD_SYSTEM_CALLBACKTYPE>(7), nullptr, &flag));
    EXPECT_EQ(FMOD_OK, AudioManager::SystemCallback(kit, static_cast<FMOD_SYSTEM_CALLBACKTYPE>(7), nullptr, nullptr));
    EXPECT_EQ(FMOD_OK, AudioManager::SystemCallback(kit, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr));
    EXPECT_FALSE(m.IsResetDue());
    scene.Frame();
    EXPECT_EQ(0, s_ConfigurationCalls);
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&CountConfigurationChange);
}

// The module must answer before any manager exists, since other code may ask it at any time. The
// test then checks that initialising fills the loop's slots and that cleaning up empties them.
TEST(AudioModule, InterfaceAnswersWithoutAManagerAndDrivesTheSlots)
{
    InitializeAudioModule();
    AudioModule* module = GetAudioModule();
    ASSERT_NE(nullptr, module);
    {
        // No manager: no drivers, audio disabled, no driver switch.
        EXPECT_TRUE(module->IsAudioDisabled());
        EXPECT_EQ(0, module->GetNumOutputDrivers());
        EXPECT_FALSE(module->SetOutputDriver(nullptr));
        module->DestroyCustomFilter(nullptr);
        EXPECT_TRUE(module->IsStreamableAudioFormat("ogg"));
        EXPECT_FALSE(module->IsStreamableAudioFormat("txt"));
    }
    // Held by reference, so the null checks after the clean-up read the live table and not an old
    // copy.
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    EXPECT_NE(nullptr, callbacks[kPlayerLoopAudioFixedUpdate]);
    EXPECT_NE(nullptr, callbacks[kPlayerLoopAudioUpdate]);
    EXPECT_NE(nullptr, callbacks[kPlayerLoopAudioRenderUpdate]);
    {
        AudioTestScene scene;
        EXPECT_FALSE(module->IsAudioDisabled());
        // Slot 72 runs the manager's update whether or not the world plays.
        callbacks[kPlayerLoopAudioUpdate]();
        callbacks[kPlayerLoopAudioFixedUpdate]();
    }
    CleanupAudioModule();
    EXPECT_EQ(nullptr, GetAudioModule());
    EXPECT_EQ(nullptr, callbacks[kPlayerLoopAudioUpdate]);
    EXPECT_EQ(nullptr, callbacks[kPlayerLoopAudioRenderUpdate]);
}

// Replaces the table of video texture functions with ones that write a word each, so the order of
// the words shows which call reached which entry.
TEST(AudioModule, TheVideoTextureHooksWalkThroughTheInstalledTable)
{
    // Static because the table takes functions without captures, which cannot reach a local
    // variable.
    static std::string s_Walks;
    const VideoTextureWalks saved = GetVideoTextureWalks();
    InitializeAudioModule();
    AudioModule* module = GetAudioModule();
    ASSERT_NE(nullptr, module);
    // Nothing installed: every walk does nothing.
    SetVideoTextureWalks(VideoTextureWalks());
    module->StopVideoTextures();
    module->UpdateVideoTextures();
    VideoTextureWalks walks;
    walks.stopAll = [] { s_Walks += "stop "; };
    walks.updateAll = [] { s_Walks += "update "; };
    walks.pauseAll = [] { s_Walks += "pause "; };
    walks.notifyAllA = [] { s_Walks += "a "; };
    walks.notifyAllB = [] { s_Walks += "b "; };
    SetVideoTextureWalks(walks);
    // The string outlives the test body, so it is emptied in case the test is repeated in one
    // process.
    s_Walks.clear();
    module->StopVideoTextures();
    module->UpdateVideoTextures();
    module->PauseVideoTextures();
    module->NotifyVideoTexturesA();
    module->NotifyVideoTexturesB();
    AudioLevelChanged();
    AudioStopForQuit();
    // The five module calls write the first five words. The last two, pause and stop, come from
    // the two free functions, which go through the same table.
    EXPECT_EQ("stop update pause a b pause stop ", s_Walks);
    SetVideoTextureWalks(saved);
    CleanupAudioModule();
}
} // namespace audiomanagertests

namespace audiomanagertests
{
// Stands in for the graphics device's state; each case of the test below sets it before the slot
// runs.
bool s_DeviceValid = true;
bool DeviceStateValid() { return s_DeviceValid; }
} // namespace audiomanagertests

// Slot 86 updates the video textures in a rendered frame on a device that reports a valid state,
// the render step's gate, and not otherwise.
TEST(AudioModule, TheVideoTexturesUpdateInRenderedFramesOnAValidDevice)
{
    static int s_Updates = 0;
    // Three global states are saved first, because the test changes the walks, the loop's services
    // and the rendering flag.
    const VideoTextureWalks savedWalks = GetVideoTextureWalks();
    const PlayerLoopServices savedServices = GetPlayerLoopServices();
    const bool savedRendering = IsRenderingFrame();
    InitializeAudioModule();
    VideoTextureWalks walks;
    walks.updateAll = [] { ++s_Updates; };
    SetVideoTextureWalks(walks);
    // Starts from the installed services and replaces a single entry, so the others keep working.
    PlayerLoopServices services = savedServices;
    services.isDeviceStateValid = &DeviceStateValid;
    SetPlayerLoopServices(services);
    // Fetched after the module was initialised, which is what fills the slot.
    PlayerLoopFunction slot = GetPlayerLoopCallbacks()[kPlayerLoopAudioRenderUpdate];
    ASSERT_NE(nullptr, slot);
    struct Case
    {
        bool rendering;
        bool deviceValid;
        int updates;
    };
    // All four combinations are tried, and only a rendered frame on a valid device gives an
    // update. One condition alone gives 0.
    const Case cases[] = { { true, true, 1 }, { true, false, 0 }, { false, true, 0 }, { false, false, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rendering " << c.rendering << ", device valid " << c.deviceValid);
        SetIsRenderingFrame(c.rendering);
        s_DeviceValid = c.deviceValid;
        s_Updates = 0;
        slot();
        EXPECT_EQ(c.updates, s_Updates);
    }
    SetIsRenderingFrame(savedRendering);
    SetPlayerLoopServices(savedServices);
    SetVideoTextureWalks(savedWalks);
    CleanupAudioModule();
}

// The sound manager's entry points stop the program when called off the main thread, naming the
// operation. In a child process each: the check aborts.
TEST(SoundManagerDeathTest, EntryPointsCalledOffTheMainThreadStopTheProgram)
{
    // In this style the child runs the test program anew instead of going on from a bare fork,
    // which is more dependable when threads are in play.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* pattern;
        // Each entry gets both objects and uses the one it needs. Null arguments are enough for
        // the others, because the thread check is expected to stop the call before they are read.
        void (*call)(SoundManager&, SoundHandle::Instance&);
    };
    // The patterns are regular expressions, so the parentheses and stars of the signatures are
    // escaped. Each one spells out a full signature with its return type, so changing a checked
    // function's signature means changing its pattern here.
    const Case cases[] = {
        { "Function void SoundManager::DisposeSound\\(SoundHandle::Instance \\*\\) may only be called from main thread!",
          [](SoundManager& m, SoundHandle::Instance&) { m.DisposeSound(nullptr); } },
        { "Function void SoundManager::FlushDisposedSounds\\(\\) may only be called from main thread!",
          [](SoundManager& m, SoundHandle::Instance&) { m.FlushDisposedSounds(); } },
        { "Function void SoundManager::RegisterModifiedClip\\(SampleClip \\*\\) may only be called from main thread!",
          [](SoundManager& m, SoundHandle::Instance&) { m.RegisterModifiedClip(nullptr); } },
        { "Function void SoundManager::OnExitPlayMode\\(\\) may only be called from main thread!",
          [](SoundManager& m, SoundHandle::Instance&) { m.OnExitPlayMode(); } },
        { "Function static void SoundManager::OnExitPlayModeStatic\\(\\) may only be called from main thread!",
          [](SoundManager&, SoundHandle::Instance&) { SoundManager::OnExitPlayModeStatic(); } },
        { "Function SoundChannel SoundHandle::CreateChannel\\(bool\\) may only be called from main thread!",
          [](SoundManager&, SoundHandle::Instance&) { SoundHandle().CreateChannel(true); } },
        { "Function unsigned int SoundHandleAPI::GetLengthPCM\\(\\) const may only be called from main thread!",
          [](SoundManager&, SoundHandle::Instance& i) { i.GetLengthPCM(); } },
        { "Function float SoundHandleAPI::GetLengthMS\\(\\) const may only be called from main thread!",
          [](SoundManager&, SoundHandle::Instance& i) { i.GetLengthMS(); } },
        { "Function int SoundHandleAPI::GetNumChannels\\(\\) const may only be called from main thread!",
          [](SoundManager&, SoundHandle::Instance& i) { i.GetNumChannels(); } },
        { "Function void SoundHandle::Instance::Dispose\\(\\) may only be called from main thread!",
          [](SoundManager&, SoundHandle::Instance& i) { i.Dispose(); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        // The call runs on a worker thread while the child's main thread waits in join. If the
        // check did not abort, the block would run to its end and the expectation would fail.
        EXPECT_DEATH(
            {
                // The log writes to standard output; the death test reads standard error.
                ::dup2(STDERR_FILENO, STDOUT_FILENO);
                SoundManager manager;
                // Made on the main thread; the child ends before anything would free it.
                SoundHandle::Instance* instance = NewAudioRecord<SoundHandle::Instance>(FMOD_MODE(0), nullptr);
                std::thread worker([&] { c.call(manager, *instance); });
                worker.join();
            },
            c.pattern);
    }
}

// The director's third list entry, in the spare list 33, resets both clocks' audio-clock values
// (to 0 until the clocks are sampled again). Nothing in the Player raises that list.
TEST(AudioManagerStartup, TheDirectorsEntryInTheSpareList33ResetsItsAudioClocks)
{
    audiotestscene::AudioTestScene scene;
    // A director that already exists is used and left alone; only one made here is destroyed at
    // the end.
    const bool ownDirector = GetDirectorManager() == nullptr;
    if (ownDirector)
        CreateDirectorManager();
    DirectorManager& director = *GetDirectorManager();
    // Both clocks are sampled first so that there is something to reset. Without that, the zeros
    // expected below would prove nothing.
    director.SampleFixedClock();
    director.SampleGameClock();
    EXPECT_GT(director.GetFixedClock().audioDelta, 0.0) << "the fixed step's delta";
    GetGlobalCallbacks().spareHook33.Invoke();
    EXPECT_EQ(director.GetFixedClock().audioDelta, 0.0);
    EXPECT_EQ(director.GetGameClock().audioDelta, 0.0);
    if (ownDirector)
        DestroyDirectorManager();
}

// The scratch arrays belong to the script domain: each set-up of a domain (the script host's
// build list, run after the assemblies load) makes both anew, at their lengths.
TEST(AudioManagerStartup, EachScriptDomainSetUpMakesTheScratchArraysAnew)
{
    audiotestscene::AudioTestScene scene;
    AudioScratchArrays* arrays = scene.manager->GetScratchArrays();
    ASSERT_TRUE(arrays->HasArrays()) << "made with the record";
    // A second round shows that each set-up replaces the arrays, not just the first one.
    for (int setUp = 0; setUp < 2; ++setUp)
    {
        SCOPED_TRACE(setUp);
        // The old arrays are held across the set-up so that they can be compared with the new ones
        // by identity.
        const ScriptRef<ScriptArray> reader = arrays->GetPCMReaderArray(4096);
        const ScriptRef<ScriptArray> filter = arrays->GetFilterArray(arrays->GetFilterLength());
        GetScriptingClassCallbackLists().build.Invoke();
        EXPECT_NE(arrays->GetPCMReaderArray(4096).Get(), reader.Get()) << "the reader's array is the new domain's";
        EXPECT_NE(arrays->GetFilterArray(arrays->GetFilterLength()).Get(), filter.Get()) << "the filters' array too";
        // Two requests for the same length return the same array, so reading does not allocate a
        // new one each time.
        EXPECT_EQ(arrays->GetPCMReaderArray(4096).Get(), arrays->GetPCMReaderArray(4096).Get()) << "and kept";
    }
}
