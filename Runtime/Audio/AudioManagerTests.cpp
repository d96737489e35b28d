#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioPluginHost.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Video/VideoTexture.h"

#include <cstring>
#include <string>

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
    return parent != nullptr ? GroupName(parent) : std::string("(none)");
}

TEST(AudioManagerSettings, ConsistencyClampsStoredValuesAndKeepsDefaults)
{
    AudioTestScene scene({}, false);
    AudioManager& m = *scene.manager;
    m.ResetToDefaults();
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

    struct Case
    {
        const char* field;
        float stored;
        float expected;
    };
    const Case cases[] = {
        { "sample rate", 100000, 96000 }, { "real voices", 0, 1 },     { "real voices", 300, 255 },  { "virtual voices", 5000, 4095 },
        { "speaker mode", 0, 1 },         { "speaker mode", 9, 7 },    { "volume", -0.5f, 0 },       { "rolloff scale", 12, 10 },
        { "doppler factor", -1, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.stored);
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

TEST(AudioManagerStartup, HeadlessKitRunsOnTheNoSoundOutputWithTheListenerGroups)
{
    AudioTestScene scene;
    AudioManager& m = *scene.manager;
    ASSERT_NE(nullptr, m.GetFMODSystem());
    EXPECT_FALSE(m.IsAudioDisabled());
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    m.GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(FMOD_OUTPUTTYPE_NOSOUND, output);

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
    ASSERT_NE(nullptr, m.GetMasterDSP());
    char name[32] = {};
    m.GetMasterDSP()->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ("MasterDSP", name);
    EXPECT_NE(nullptr, m.GetSoundManager());
}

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
    EXPECT_EQ(512u, length);
    EXPECT_EQ(512, m.GetActiveConfiguration().dspBufferSize);
    // The groups were made anew; the source's own pair hangs under them when it plays again.
    EXPECT_EQ(nullptr, source->GetWetGroup());
    source->Play();
    EXPECT_EQ("FX_UseVol", ParentName(source->GetWetGroup()));
}

int s_ConfigurationCalls = 0;
AudioManager* s_Restarting = nullptr;

// A configuration handler that asks for another configuration every time it is told of one.
void RestartFromInside()
{
    ++s_ConfigurationCalls;
    if (s_Restarting == nullptr)
        return;
    s_Restarting->SetDSPBufferSize(s_Restarting->GetDSPBufferSize() == 512 ? 1024 : 512);
    s_Restarting->AwakeAfterLoad(kDefaultAwakeFromLoad);
}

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

TEST(AudioModule, VideoTexturesAreUpdatedOnlyWhilePlaying)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    InitializeAudioModule();
    BaseVideoTexture* playing = Object::Produce<WebCamTexture>();
    BaseVideoTexture* stopped = Object::Produce<WebCamTexture>();
    ASSERT_NE(nullptr, playing);
    ASSERT_NE(nullptr, stopped);
    playing->Play();
    GetAudioModule()->UpdateVideoTextures();
    EXPECT_TRUE(playing->WasUpdatedThisFrame());
    EXPECT_FALSE(stopped->WasUpdatedThisFrame());
    GetAudioModule()->PauseVideoTextures();
    GetAudioModule()->UpdateVideoTextures();
    EXPECT_FALSE(playing->WasUpdatedThisFrame());
    Object::DestroyAndFree(playing);
    Object::DestroyAndFree(stopped);
    CleanupAudioModule();
}
} // namespace audiomanagertests
