#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Audio/Testing/TestEffectPlugin.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <string>

namespace audiosourcetests
{
using namespace audiotestscene;

struct SourceFixture
{
    AudioTestScene scene;
    GameObject* go = nullptr;
    AudioSource* source = nullptr;
    AudioClip* clip = nullptr;

    explicit SourceFixture(bool active = true, const Vector3f& position = Vector3f(0, 0, 0))
    {
        go = scene.Make("Speaker", position, active);
        source = scene.Add<AudioSource>(go);
        source->m_PlayOnAwake = false;
        clip = scene.MakeClip("tone", 44100);
        source->SetAudioClip(clip);
    }
};

TEST(AudioSource, PlayPauseAndTheRefusedValues)
{
    {
        SourceFixture f(false);
        LogCapture log;
        f.source->Play();
        EXPECT_EQ(1u, log.Count("Can not play a disabled audio source"));
        EXPECT_FALSE(f.source->IsPlaying());
        EXPECT_FALSE(f.source->GetMainChannel().IsValid());
    }
    {
        SourceFixture f;
        f.source->Play();
        EXPECT_TRUE(f.source->IsPlaying()); // still waiting in the scheduled list
        f.scene.Frame();
        EXPECT_TRUE(f.source->IsPlaying());
        f.source->Pause();
        EXPECT_FALSE(f.source->IsPlaying());
        // Play on a paused channel resumes the same channel.
        const SoundChannel before = f.source->GetMainChannel();
        f.source->Play();
        EXPECT_TRUE(f.source->GetMainChannel() == before);
        EXPECT_TRUE(f.source->IsPlaying());
        f.source->Stop(true);
        EXPECT_FALSE(f.source->IsPlaying());
        EXPECT_FALSE(before.IsValid()); // every handle to the stopped channel reads empty
    }

    SourceFixture f;
    struct Case
    {
        const char* setter;
        float value;
        float stored;
    };
    const Case cases[] = {
        { "volume", 2.0f, 1.0f },      { "volume", -1.0f, 0.0f },    { "priority", 300, 256 },  { "priority", -4, 0 },
        { "min distance", -3, 0 },     { "doppler level", 9, 5 },    { "max distance", -1, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.setter << " " << c.value);
        const std::string s = c.setter;
        float got = 0.0f;
        if (s == "volume")
        {
            f.source->SetVolume(c.value);
            got = f.source->GetVolume();
        }
        if (s == "priority")
        {
            f.source->SetPriority(int32_t(c.value));
            got = float(f.source->GetPriority());
        }
        if (s == "min distance")
        {
            f.source->SetMinDistance(c.value);
            got = f.source->GetMinDistance();
        }
        if (s == "doppler level")
        {
            f.source->SetDopplerLevel(c.value);
            got = f.source->GetDopplerLevel();
        }
        if (s == "max distance")
        {
            f.source->SetMinDistance(2.0f);
            f.source->SetMaxDistance(c.value);
            got = f.source->GetMaxDistance();
        }
        EXPECT_EQ(c.stored, got);
    }

    struct PitchCase
    {
        float pitch;
        const char* warning;
    };
    const PitchCase pitches[] = {
        { std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!" },
        { std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!" },
    };
    f.source->SetPitch(1.5f);
    for (const PitchCase& c : pitches)
    {
        LogCapture log;
        f.source->SetPitch(c.pitch);
        EXPECT_EQ(1u, log.Count(c.warning));
        EXPECT_EQ(1.5f, f.source->GetPitch());
    }
}

TEST(AudioSource, OneShotsOutliveStopOfTheMainChannelAndEndWithStopAll)
{
    SourceFixture f;
    AudioClip* other = f.scene.MakeClip("click", 4410);
    f.source->Play();
    f.source->PlayOneShot(*other, 0.5f);
    f.source->PlayOneShot(*other, 0.5f);
    EXPECT_EQ(2u, f.source->GetOneShotCount());
    f.scene.Frame();
    f.source->Stop(false);
    EXPECT_EQ(2u, f.source->GetOneShotCount());
    EXPECT_TRUE(f.source->IsPlaying());
    f.source->Stop(true);
    EXPECT_EQ(0u, f.source->GetOneShotCount());
    EXPECT_FALSE(f.source->IsPlaying());
}

// A script behaviour with "OnAudioFilterRead" that doubles what it gets and adds 0.25.
ScriptClass* DoublingFilterScriptClass()
{
    static ScriptClass* klass = [] {
        ScriptClass* made = scripthosttest::RegisterBehaviourClass(scripthosttest::Classes(), "DoublingAudioFilter");
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        ScriptAddMethod(made, "OnAudioFilterRead", { ScriptTypeOf(ScriptArrayClassOf(c.single)), ScriptTypeOf(c.int32) }, ScriptTypeOf(c.voidClass), 0,
                        [](void*, void** args) {
                            ScriptArray* data = static_cast<ScriptArray*>(args[0]);
                            for (size_t i = 0; i < ScriptArrayLength(data); ++i)
                                data->At<float>(i) = data->At<float>(i) * 2.0f + 0.25f;
                            return ScriptRef<ScriptObject>();
                        });
        return made;
    }();
    return klass;
}

// A script filter on an enabled behaviour is heard from the first play: as the sound of a source
// without a clip, and on a source's clip. A built-in filter cannot be played.
TEST(AudioSource, AScriptFilterPlaysAsTheSourcesSoundOrShapesItsClip)
{
    ScriptClass* script = DoublingFilterScriptClass();
    scripthosttest::ScriptHostScope host;
    struct ModuleScope
    {
        ModuleScope() { InitializeAudioModule(); }
        ~ModuleScope() { CleanupAudioModule(); }
    } module;
    enum Filter
    {
        kNone,
        kScript,
        kBuiltIn
    };
    struct Case
    {
        const char* what;
        bool clip;
        Filter filter;
        double level; // in units of the clip's own level
        bool warned;
    };
    const Case cases[] = {
        { "the clip alone", true, kNone, 1.0, false },
        { "the script alone", false, kScript, 1.0, false },
        { "the clip through the script", true, kScript, 3.0, false },
        { "a built-in filter alone", false, kBuiltIn, 0.0, true },
    };
    double clipLevel = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioTestScene scene;
        GameObject* go = nullptr;
        if (c.filter == kScript)
            host.Add(script, true, &go);
        else
            go = scene.Make("Scripted");
        AudioSource* source = scene.Add<AudioSource>(go);
        // A built-in filter needs the source first.
        if (c.filter == kBuiltIn)
        {
            ASSERT_NE(nullptr, scene.Add<AudioDistortionFilter>(go));
        }
        source->m_PlayOnAwake = false;
        if (c.clip)
            source->SetAudioClip(scene.MakeClip("tone", 44100, 1, 44100, 0.25f));
        LogCapture log;
        source->Play();
        std::vector<float> mixed;
        scene.Frame(6, &mixed);
        EXPECT_EQ(c.warned, log.Contains("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (Scripted)."));
        const double level = RMS(mixed, mixed.size() / 2, mixed.size());
        if (clipLevel == 0.0)
        {
            clipLevel = level;
            ASSERT_GT(clipLevel, 0.05);
        }
        EXPECT_NEAR(c.level * clipLevel, level, 0.05 * clipLevel);
        source->Stop(true);
        if (c.filter == kScript)
            DestroyObjectHighLevel(go, true);
    }
}

// A source that goes away releases the script filter units of its object, but not one the
// listener on that object has put into its chain: that unit keeps shaping the listener's mix,
// and releasing it would leave the listener's chain holding a released unit.
TEST(AudioSource, GoingAwayLeavesTheListenersScriptFilterUnitInPlace)
{
    ScriptClass* script = DoublingFilterScriptClass();
    scripthosttest::ScriptHostScope host;
    struct ModuleScope
    {
        ModuleScope() { InitializeAudioModule(); }
        ~ModuleScope() { CleanupAudioModule(); }
    } module;
    for (const bool withListener : { true, false })
    {
        SCOPED_TRACE(withListener ? "the listener uses the unit" : "no listener");
        AudioTestScene scene;
        LogCapture shared; // the source's own notice that the listener took the filter first
        GameObject* go = nullptr;
        MonoBehaviour* behaviour = host.Add(script, true, &go);
        ASSERT_NE(nullptr, behaviour);
        if (withListener)
        {
            ASSERT_NE(nullptr, scene.Add<AudioListener>(go));
        }
        AudioSource* source = scene.Add<AudioSource>(go);
        source->m_PlayOnAwake = false;
        FMOD::DSP* unit = static_cast<FMOD::DSP*>(behaviour->GetAudioCustomFilter());
        ASSERT_NE(nullptr, unit);
        scene.Frame(2);
        source->SetEnabled(false);
        EXPECT_EQ(withListener ? unit : nullptr, behaviour->GetAudioCustomFilterIfCreated());
        DestroyObjectHighLevel(go, true);
    }
}

// A script filter's output has the output's width: the first channels of each processed frame,
// silence in a channel the input lacks, a channel the output lacks left out.
TEST(AudioCustomFilter, TheOutputIsWrittenAtTheOutputsChannelCount)
{
    ScriptClass* script = DoublingFilterScriptClass();
    scripthosttest::ScriptHostScope host;
    struct ModuleScope
    {
        ModuleScope() { InitializeAudioModule(); }
        ~ModuleScope() { CleanupAudioModule(); }
    } module;
    AudioTestScene scene;
    MonoBehaviour* behaviour = host.Add(script, true);
    ASSERT_NE(nullptr, behaviour);
    AudioCustomFilter* filter = NewAudioRecord<AudioCustomFilter>(behaviour);
    struct FilterGone
    {
        AudioCustomFilter* filter;
        ~FilterGone() { DeleteAudioRecord(filter); }
    } gone{ filter };
    FMOD::DSP* dsp = filter->GetOrCreateDSP();
    ASSERT_NE(nullptr, dsp);
    FMOD_DSP_STATE state{};
    state.instance = reinterpret_cast<FMOD_DSP*>(dsp);
    struct Case
    {
        const char* what;
        int inChannels, outChannels;
        std::vector<float> input, output;
    };
    const Case cases[] = {
        { "mono into stereo", 1, 2, { 0.5f, 0.25f }, { 1.25f, 0.0f, 0.75f, 0.0f } },
        { "stereo into mono", 2, 1, { 0.5f, 1.0f, 0.25f, 2.0f }, { 1.25f, 0.75f } },
        { "stereo into stereo", 2, 2, { 0.5f, 1.0f }, { 1.25f, 2.25f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<float> input = c.input;
        std::vector<float> output(c.output.size(), 9.0f);
        const unsigned int frames = static_cast<unsigned int>(input.size()) / static_cast<unsigned int>(c.inChannels);
        EXPECT_EQ(FMOD_OK, AudioCustomFilter::ReadCallback(&state, input.data(), output.data(), frames, c.inChannels, c.outChannels));
        EXPECT_EQ(c.output, output);
    }
}

TEST(AudioSource, ConsistencyAndDefaults)
{
    SourceFixture f;
    f.source->ResetToDefaults();
    // The constructor's pan level (0, 1) becomes the single key (0, 0) after a reset.
    ASSERT_EQ(1, f.source->m_PanLevelCustomCurve.GetKeyCount());
    EXPECT_EQ(0.0f, f.source->m_PanLevelCustomCurve.GetKey(0).value);
    EXPECT_EQ(2, f.source->m_RolloffCustomCurve.GetKeyCount());
    EXPECT_EQ(1.0f, f.source->m_ReverbZoneMixCustomCurve.GetKey(0).value);
    f.source->m_MaxDistance = 0.5f;
    f.source->m_MinDistance = 2.0f;
    f.source->m_ReverbZoneMixCustomCurve.GetKey(0).value = 3.0f;
    f.source->CheckConsistency();
    EXPECT_GT(f.source->m_MaxDistance, f.source->m_MinDistance);
    EXPECT_FLOAT_EQ(1.1f, f.source->m_ReverbZoneMixCustomCurve.GetKey(0).value);
}

TEST(AudioSource, LegacyRolloffKeysAreFractionsOfTheMaximumDistance)
{
    SourceFixture f;
    f.source->m_MaxDistance = 500.0f;
    f.source->m_Volume = 1.0f;
    f.source->RebuildLegacyRolloff(0.1f, 0.0f, 1.0f);
    const AnimationCurve& curve = f.source->m_RolloffCustomCurve;
    ASSERT_GT(curve.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(1.0f, curve.GetKey(curve.GetKeyCount() - 1).time);
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        EXPECT_LE(curve.GetKey(i).time, 1.0f);
    // At 250 units the custom rolloff gives g(250) = 1 / (249 x 0.1 + 1), not the last key.
    f.source->SetRolloffMode(AudioSource::kRolloffCustom);
    EXPECT_NEAR(1.0f / (249.0f * 0.1f + 1.0f), f.source->EvaluateRolloff(250.0f), 0.01f);
}

TEST(AudioSourceSpatialization, RolloffReverbSendDopplerAndLowPass)
{
    SourceFixture f;
    AudioSource& s = *f.source;
    struct RolloffCase
    {
        int32_t mode;
        float minDistance, maxDistance, distance, gain;
    };
    const RolloffCase rolloffs[] = {
        { AudioSource::kRolloffLogarithmic, 1, 500, 10, 0.1f },   { AudioSource::kRolloffLogarithmic, 1, 500, 0.5f, 1.0f },
        { AudioSource::kRolloffLinear, 1, 500, 250.5f, 0.5f },    { AudioSource::kRolloffLinear, 1, 500, 600, 0.0f },
        { AudioSource::kRolloffCustom, 0, 0, 10, 1.0f },
    };
    for (const RolloffCase& c : rolloffs)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.distance);
        s.m_MinDistance = c.minDistance;
        s.m_MaxDistance = c.maxDistance;
        s.SetRolloffMode(c.mode);
        EXPECT_NEAR(c.gain, s.EvaluateRolloff(c.distance), 1e-5f);
    }

    struct ReverbCase
    {
        float mix;
        int32_t room;
    };
    const ReverbCase reverbs[] = { { 0.5f, -602 }, { 1.1f, 1000 }, { 2.0f, 1000 }, { 1.05f, 500 }, { 0.0f, -10000 }, { -1.0f, -10000 } };
    for (const ReverbCase& c : reverbs)
    {
        SCOPED_TRACE(c.mix);
        const int32_t room = AudioSource::ReverbRoomLevel(c.mix);
        EXPECT_NEAR(c.room, room, 1);
    }

    struct DopplerCase
    {
        float blend;
        float speed; // away from a still listener
        float factor;
    };
    const DopplerCase dopplers[] = { { 1.0f, 34.0f, 0.9f }, { 0.0f, 34.0f, 1.0f }, { 1.0f, -34.0f, 1.1f }, { 0.5f, 34.0f, 0.95f } };
    s.m_DopplerLevel = 1.0f;
    for (const DopplerCase& c : dopplers)
    {
        SCOPED_TRACE(testing::Message() << c.blend << " " << c.speed);
        EXPECT_NEAR(c.factor, s.ComputeDopplerFactor(c.blend, Vector3f(10, 0, 0), Vector3f(c.speed, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 1e-5f);
    }

    struct CutoffCase
    {
        float level, hertz;
    };
    const CutoffCase cutoffs[] = { { 0.5f, 11005.0f }, { -0.1f, 10.0f }, { 2.0f, 22000.0f }, { 0.0f, 10.0f } };
    for (const CutoffCase& c : cutoffs)
        EXPECT_FLOAT_EQ(c.hertz, AudioLowPassFilter::CutoffForLevel(c.level)) << c.level;
}

TEST(AudioSourceSpatialization, ASpatializerPluginCarriesTheSourceAndItsDistanceAttenuation)
{
    // The test plug-in's spatializer, set to halve what passes through it, tells the source that
    // the distance costs nothing: a spatialized source far from the listener is heard at half its
    // near, unspatialized level.
    testeffectplugin::TestEffectPlugins plugins;
    struct Case
    {
        const char* what;
        const char* setting; // the audio settings' spatializer
        bool spatialize;
        float distance;
        const char* warning;
        bool spatialized;
    };
    const char* kMissing = "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project settings, "
                           "but the associated plugin was not found or initialized properly. Please make sure that the selected spatializer is "
                           "compatible with the target.";
    const Case cases[] = {
        { "near, no spatializer", "", false, 0.0f, nullptr, false },
        { "far, no spatializer", "", false, 10.0f, nullptr, false },
        { "far, spatialized", "Scale Spatializer", true, 10.0f, nullptr, true },
        { "far, spatializer missing", "Missing Spatializer", true, 10.0f, kMissing, false },
    };
    double nearLevel = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string setting = c.setting;
        AudioTestScene scene([&setting](AudioManager& m) { m.SetSpatializerPlugin(setting.c_str()); });
        // Two plug-ins publish the same names: one factory each.
        int32_t count = 0;
        GetAudioPluginFactories(&count);
        EXPECT_EQ(2, count);
        GameObject* ears = scene.Make("Ears");
        scene.Add<AudioListener>(ears);
        GameObject* go = scene.Make("Speaker", Vector3f(c.distance, 0, 0));
        AudioSource* source = scene.Add<AudioSource>(go);
        source->m_PlayOnAwake = false;
        source->SetAudioClip(scene.MakeClip("tone", 44100, 1, 44100, 0.25f));
        source->SetLoop(true);
        // Fully 3D at every distance (a reset source plays 2D).
        AnimationCurve& blend = source->GetCustomCurve(1);
        blend.GetKey(0).value = 1.0f;
        blend.InvalidateCache();
        LogCapture log;
        source->SetSpatialize(c.spatialize);
        if (FMOD::DSP* spatializer = source->GetSpatializerDSP())
        {
            EXPECT_EQ(FMOD_OK, spatializer->setParameter(0, 0.5f));
        }
        source->Play();
        std::vector<float> mixed;
        scene.Frame(6, &mixed);
        // Every set-up of the source's groups looks for the plug-in again.
        EXPECT_EQ(c.warning != nullptr, log.Count(kMissing) > 0);
        ASSERT_EQ(c.spatialized, source->GetSpatializerDSP() != nullptr);
        const double level = RMS(mixed, mixed.size() / 2, mixed.size());
        if (nearLevel == 0.0)
        {
            nearLevel = level;
            ASSERT_GT(nearLevel, 0.05);
            continue;
        }
        if (c.spatialized)
        {
            EXPECT_NEAR(0.5 * nearLevel, level, 0.05 * nearLevel);
            // The plug-in is told where the source and the listener are and how 3D the sound is.
            ASSERT_NE(nullptr, source->GetSpatializerData());
            EXPECT_FLOAT_EQ(1.0f, source->GetSpatializerData()->spatialBlend);
            EXPECT_FLOAT_EQ(c.distance, source->GetSpatializerData()->sourceMatrix[12]);
            EXPECT_FLOAT_EQ(0.0f, source->GetSpatializerData()->listenerMatrix[12]);
        }
        else
            // The kit's rolloff at 10 units of a source whose minimum distance is 1.
            EXPECT_LT(level, 0.2 * nearLevel);
    }
}

TEST(AudioSourceSpatialization, SingleKeyCurvesAreUsedAtEveryDistance)
{
    SourceFixture f;
    AudioSource& s = *f.source;
    AnimationCurve single;
    single.AddKey(Keyframe(0.0f, 0.3f));
    AnimationCurve ramp;
    ramp.AddKey(Keyframe(0.0f, 0.0f, 1.0f, 1.0f));
    ramp.AddKey(Keyframe(1.0f, 1.0f, 1.0f, 1.0f));
    s.m_MaxDistance = 100.0f;
    for (float d : { 0.0f, 50.0f, 1000.0f })
        EXPECT_FLOAT_EQ(0.3f, s.EvaluateCurveAtDistance(single, d));
    EXPECT_NEAR(0.5f, s.EvaluateCurveAtDistance(ramp, 50.0f), 1e-4f);
    s.m_MaxDistance = 0.0f;
    EXPECT_FLOAT_EQ(0.0f, s.EvaluateCurveAtDistance(ramp, 50.0f)); // the first key's value
}

// A kit call of the 3D update that fails is reported with the source's own call text (besides
// the channel's), and the update goes on to the next step: a pan level and a spread that are no
// numbers are refused by the kit.
TEST(AudioSourceSpatialization, AFailingKitCallOfThe3DUpdateIsReportedWithTheSourcesCallText)
{
    SourceFixture f;
    AudioSource& s = *f.source;
    AnimationCurve notANumber;
    notANumber.AddKey(Keyframe(0.0f, std::numeric_limits<float>::quiet_NaN()));
    s.m_PanLevelCustomCurve = notANumber;
    s.m_SpreadCustomCurve = notANumber;
    LogCapture log;
    s.Play();
    f.scene.Frame();
    f.scene.Frame();
    ASSERT_TRUE(s.IsPlaying());
    EXPECT_GE(log.Count("Error executing channel->set3DPanLevel(spatialBlendLevel)"), 1u);
    EXPECT_GE(log.Count("Error executing channel->set3DSpread(spread * 360.0f)"), 1u);
    EXPECT_GE(log.Count("Error executing m_FMODChannel->set3DPanLevel(panlevel)"), 1u) << "the channel's own report";
    EXPECT_EQ(log.Count("Error executing channel->setPan(stereoPan)"), 0u) << "the pan that follows is a number and goes through";
}

// The spatializer switch writes each channel's cone orientation back; a kit call of it that fails
// is reported with the source's call text, the one-shots' and the main channel's apart, and the
// other channels are still visited. Here both kit voices end behind the source's back (no end
// report reaches it), so the handles the channels hold are stale.
TEST(AudioSourceSpatialization, AFailingConeOrientationCallOfTheSpatializerSwitchIsReportedWithTheSourcesCallText)
{
    SourceFixture f;
    AudioSource& s = *f.source;
    AudioClip* other = f.scene.MakeClip("click", 44100);
    s.Play();
    s.PlayOneShot(*other, 0.5f);
    f.scene.Frame();
    ASSERT_EQ(1u, s.GetOneShotCount());
    ASSERT_TRUE(s.GetMainChannel().IsValid());
    FMOD::Channel* main = s.GetMainChannel().GetInstance()->GetFMODChannel();
    ASSERT_NE(nullptr, main);
    std::vector<FMOD::Channel*> voices{ main };
    int count = 0;
    ASSERT_EQ(FMOD_OK, s.GetDryGroup()->getNumChannels(&count));
    for (int i = 0; i < count; ++i)
    {
        FMOD::Channel* channel = nullptr;
        if (s.GetDryGroup()->getChannel(i, &channel) == FMOD_OK && channel != main)
            voices.push_back(channel);
    }
    ASSERT_EQ(2u, voices.size()) << "the main channel and the one-shot";
    for (FMOD::Channel* voice : voices)
    {
        ASSERT_EQ(FMOD_OK, voice->setCallback(nullptr));
        ASSERT_EQ(FMOD_OK, voice->stop());
    }
    ASSERT_EQ(FMOD_OK, f.scene.manager->GetFMODSystem()->update());
    LogCapture log;
    s.SetSpatialize(s.GetSpatialize());
    EXPECT_EQ(1u, log.Count("Error executing (*it)->channel->get3DConeOrientation(&vec)"));
    EXPECT_EQ(1u, log.Count("Error executing (*it)->channel->set3DConeOrientation(&vec)"));
    EXPECT_EQ(1u, log.Count("Error executing m_Channel->get3DConeOrientation(&vec)"));
    EXPECT_EQ(1u, log.Count("Error executing m_Channel->set3DConeOrientation(&vec)"));
    EXPECT_GE(log.Count("Error executing m_FMODChannel->get3DConeOrientation(orientation)"), 2u) << "the channels' own reports";
}

// A physics module whose every body moves at one velocity; counts the queries.
class FakePhysicsModule : public PhysicsModule
{
public:
    Vector3f GetRigidbodyVelocity(const Rigidbody&) override
    {
        ++queries;
        return velocity;
    }
    Vector3f velocity = Vector3f(3.0f, 0.0f, -4.0f);
    int queries = 0;
};

Vector3f KitVelocity(AudioSource& source)
{
    FMOD_VECTOR position{}, velocity{};
    FMOD::Channel* channel = source.GetMainChannel().IsValid() ? source.GetMainChannel()->GetFMODChannel() : nullptr;
    EXPECT_NE(nullptr, channel);
    if (channel != nullptr)
        channel->get3DAttributes(&position, &velocity);
    return Vector3f(velocity.x, velocity.y, velocity.z);
}

TEST(AudioSourceSpatialization, ARigidbodyGivesTheVelocityAndMovesTheUpdateToTheFixedStep)
{
    {
        LogCapture quiet;
        EnsureObjectModel(); // the classes are registered once the object model is up
    }
    const RuntimeTypeInfo* rigidbody = GetTypeRegistry().FindTypeByName("Rigidbody");
    if (rigidbody == nullptr)
        GTEST_SKIP() << "no class registers as Rigidbody in this program";
    PhysicsModule* previous = GetPhysicsModule();
    FakePhysicsModule physics;
    SetPhysicsModule(&physics);
    {
        // A body on the source's own object: the kit gets the body's velocity, in the fixed step only.
        SourceFixture f;
        Component* body = AddComponent(*f.go, rigidbody);
        ASSERT_NE(nullptr, body);
        f.source->Play();
        f.scene.Frame();
        EXPECT_EQ(1, f.source->GetVelocityUpdateMode());
        EXPECT_EQ(physics.velocity, KitVelocity(*f.source));
        physics.velocity = Vector3f(1.0f, 2.0f, 3.0f);
        const int queries = physics.queries;
        f.scene.Frame();
        EXPECT_EQ(queries, physics.queries);
        f.scene.manager->FixedUpdate();
        EXPECT_EQ(physics.velocity, KitVelocity(*f.source));
        // The mode is decided once: without its body the source still waits for the fixed step.
        DestroyObjectHighLevel(body, true);
        f.scene.manager->FixedUpdate();
        f.scene.Frame();
        EXPECT_EQ(1, f.source->GetVelocityUpdateMode());
    }
    {
        // A body on the parent moves the update to the fixed step, the listener's too; the
        // velocity comes from positions.
        SourceFixture f;
        GameObject* parent = f.scene.Make("Cart");
        AddComponent(*parent, rigidbody);
        f.go->GetTransform().SetParent(&parent->GetTransform());
        GameObject* rider = f.scene.Make("Rider");
        rider->GetTransform().SetParent(&parent->GetTransform());
        AudioListener* ears = f.scene.Add<AudioListener>(rider);
        f.source->Play();
        f.scene.Frame();
        EXPECT_EQ(1, f.source->GetVelocityUpdateMode());
        EXPECT_EQ(AudioListener::kVelocityUpdateFixed, ears->GetVelocityUpdateMode());
        const int queries = physics.queries;
        f.scene.manager->FixedUpdate();
        EXPECT_EQ(queries, physics.queries);
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), KitVelocity(*f.source));
    }
    SetPhysicsModule(nullptr);
    {
        // No physics module: no body counts, every source updates per frame.
        SourceFixture f;
        AddComponent(*f.go, rigidbody);
        f.source->Play();
        f.scene.Frame();
        AudioListener* ears = f.scene.Add<AudioListener>(f.go);
        f.scene.Frame();
        EXPECT_EQ(2, f.source->GetVelocityUpdateMode());
        EXPECT_EQ(AudioListener::kVelocityUpdateDynamic, ears->GetVelocityUpdateMode());
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), KitVelocity(*f.source));
    }
    SetPhysicsModule(previous);
}

TEST(AudioListener, TheLastEnabledListenerIsHeard)
{
    AudioTestScene scene;
    GameObject* a = scene.Make("A", Vector3f(1, 0, 0));
    GameObject* b = scene.Make("B", Vector3f(2, 0, 0));
    AudioListener* first = scene.Add<AudioListener>(a);
    AudioListener* second = scene.Add<AudioListener>(b);
    EXPECT_EQ(second, scene.manager->GetListener());
    second->SetEnabled(false);
    EXPECT_EQ(first, scene.manager->GetListener());
    second->SetEnabled(true);
    EXPECT_EQ(second, scene.manager->GetListener());
}

TEST(AudioSampleFeed, RingSizesReadsAndRefusals)
{
    struct SizeCase
    {
        uint32_t channels, rate, capacity;
    };
    const SizeCase sizes[] = { { 2, 48000, 524288 }, { 1, 44100, 262144 }, { 0, 48000, 0 }, { 2, 0, 0 } };
    for (const SizeCase& c : sizes)
        EXPECT_EQ(c.capacity, ComputeSampleFeedCapacity(c.channels, c.rate)) << c.channels << " x " << c.rate;

    SourceFixture f;
    LogCapture log;
    EXPECT_EQ(nullptr, f.source->CreateSampleFeed(0, 48000));
    EXPECT_EQ(nullptr, f.source->CreateSampleFeed(2, 0));
    EXPECT_TRUE(f.source->GetSampleFeeds().empty());

    SampleFeed* feed = f.source->CreateSampleFeed(2, 48000);
    ASSERT_NE(nullptr, feed);
    EXPECT_EQ(524288u, feed->capacity);
    // Fewer frames than wanted: what is there, then zeros; the reader stops at the writer.
    std::vector<float> in = { 1, 2, 3, 4, 5, 6 };
    EXPECT_EQ(3u, WriteSampleFeed(*feed, in.data(), 3));
    std::vector<float> out(10, -1.0f);
    ReadSampleFeed(*feed, out.data(), 5, 2);
    const std::vector<float> expected = { 1, 2, 3, 4, 5, 6, 0, 0, 0, 0 };
    EXPECT_EQ(expected, out);
    EXPECT_EQ(feed->writeCounter.load(), feed->readCounter.load());
    f.source->DestroySampleFeed(feed);
    EXPECT_TRUE(f.source->GetSampleFeeds().empty());
}

TEST(AudioSampleFeed, ReadsAcrossTheEndOfTheStorageSkipTheBrokenFrame)
{
    // A 64-byte ring of 3-channel frames (12 bytes): 5 whole frames fit before its end, the last
    // 4 bytes hold none and both sides skip them.
    SampleFeed feed;
    std::vector<uint8_t> storage(64);
    feed.storage = storage.data();
    feed.ownsStorage = false;
    feed.capacity = 64;
    feed.channels = 3;
    std::vector<float> frames(15);
    std::iota(frames.begin(), frames.end(), 0.0f);
    ASSERT_EQ(5u, WriteSampleFeed(feed, frames.data(), 5));
    std::vector<float> out(12);
    ReadSampleFeed(feed, out.data(), 4, 3);
    // The reader is now at byte 48; three more frames go to the end and around.
    std::vector<float> more = { 100, 101, 102, 103, 104, 105 };
    {
        LogCapture log;
        EXPECT_EQ(2u, WriteSampleFeed(feed, more.data(), 2));
    }
    std::vector<float> tail(9, -1.0f);
    ReadSampleFeed(feed, tail.data(), 3, 3);
    const std::vector<float> expected = { 12, 13, 14, 100, 101, 102, 103, 104, 105 };
    EXPECT_EQ(expected, tail);
    EXPECT_EQ(feed.writeCounter.load(), feed.readCounter.load());
    feed.detached = true;
    EXPECT_EQ(0u, WriteSampleFeed(feed, more.data(), 1));
}
} // namespace audiosourcetests

namespace audiosourcetests_lowpass
{
// A low-pass filter as version 2 stored it: its curve keys at distances.
struct StoredLowPass
{
    AnimationCurve curve{ kMemTempAlloc };
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(curve, "lowpassLevelCustomCurve");
    }
};
} // namespace audiosourcetests_lowpass

// Older data's curve is scaled to the source's maximum distance once: the filter's later
// activations (each awakes it again) leave the keys where the first put them, and a source of
// maximum distance 0 scales nothing.
TEST(AudioLowPassFilter, OlderCurvesAreScaledToTheMaximumDistanceOnce)
{
    using audiosourcetests_lowpass::StoredLowPass;
    for (const float maxDistance : { 500.0f, 0.0f })
    {
        SCOPED_TRACE(maxDistance);
        audiotestscene::AudioTestScene scene;
        GameObject* go = scene.Make("filtered");
        AudioSource* source = scene.Add<AudioSource>(go);
        source->SetMinDistance(0.0f);
        source->SetMaxDistance(maxDistance);
        AudioLowPassFilter* filter = scene.Add<AudioLowPassFilter>(go);
        StoredLowPass stored;
        stored.curve.AddKey(Keyframe(250.0f, 0.5f, 0.002f, 0.002f));
        TypeTree tree;
        TypeTreeTransfer generator(tree, 0, nullptr, 0);
        generator.BeginTransfer("Base", "AudioLowPassFilter", nullptr, 0);
        stored.Transfer(generator);
        generator.EndTransfer();
        const std::vector<uint8_t> bytes = transfertest::WriteStreamed(stored);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(bytes.begin(), bytes.end());
        MemoryCacheReader reader(data);
        ReadObjectSafe(*filter, tree, reader, 0, data.size(), 0);
        ASSERT_TRUE(filter->NeedsCurveNormalization());
        for (int awake = 0; awake < 3; ++awake)
            filter->AwakeAfterLoad(0);
        const Keyframe& key = *filter->GetCustomLowpassLevelCurve().begin();
        if (maxDistance > 0.0f)
        {
            EXPECT_FLOAT_EQ(key.time, 0.5f);
            EXPECT_FLOAT_EQ(key.inSlope, 1.0f);
            EXPECT_FALSE(filter->NeedsCurveNormalization());
        }
        else
        {
            EXPECT_FLOAT_EQ(key.time, 250.0f);
        }
    }
}
