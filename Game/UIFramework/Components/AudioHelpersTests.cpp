// The game's sound helpers over the real audio source calls and the audio engine, its kit
// headless and stepped: what a helper asks of the source is read back from the native source
// and heard in the mix.
#include "Game/UIFramework/Components/AudioHelpers.h"

#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace audiohelperstests
{
using namespace Game;
namespace api = OrvexEngine;

ORVEX_TEST_CLASS_REGISTRATION(RegisterAudioClasses);

// A source and a listener on one game object, and named clips made natively and seen from the
// script side.
struct SpeakerFixture
{
    componenttest::ComponentScope scope;
    audiotestscene::AudioTestScene audio;
    ScriptRef<api::GameObject> go = scope.MakeObject("Speaker");
    ScriptRef<api::AudioSource> source = go->AddComponent<api::AudioSource>();
    ScriptRef<api::Transform> owner = go->get_transform();
    ScriptRef<api::AudioClip> music = Clip("music");
    ScriptRef<api::AudioClip> chime = Clip("chime");

    SpeakerFixture()
    {
        Native().m_PlayOnAwake = false;
        audio.Add<AudioListener>(&Native().GetGameObject());
    }
    // The speaker goes before the audio engine it plays on.
    ~SpeakerFixture() { api::Object::DestroyImmediate(go.Get()); }
    ::AudioSource& Native() { return *static_cast<::AudioSource*>(static_cast<::Object*>(source->get_nativeObject())); }

    // Two seconds of a tone, made natively and seen from the script side.
    ScriptRef<api::AudioClip> Clip(const char* name)
    {
        return ScriptRef<api::AudioClip>(static_cast<api::AudioClip*>(GetOrCreateScriptingWrapper(audio.MakeClip(name, 88200))));
    }

    // The seconds from now to the first sample heard in the mix (-1: none in `seconds`), and the
    // length of one mixed block in seconds.
    double FirstHeard(double seconds, double& block)
    {
        int rate = 0;
        audio.manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        std::vector<float> mixed;
        int frames = 0;
        while (double(mixed.size() / 2) < seconds * rate && frames < 400)
        {
            audio.Frame(1, &mixed);
            ++frames;
        }
        block = frames > 0 ? double(mixed.size() / 2) / frames / rate : 0.0;
        for (size_t i = 0; i < mixed.size(); ++i)
            if (std::fabs(mixed[i]) > 1e-6f)
                return double(i / 2) / rate;
        return -1.0;
    }
};

TEST(AudioHelpers, StopsOnlyTheNamedPlayingClip)
{
    SpeakerFixture f;
    AudioHelpers::StopIfPlaying(f.owner.Get(), ScriptStringNew("music").Get()); // not playing: nothing
    AudioHelpers::PlayLooped(f.owner.Get(), f.music.Get(), 0.0f);
    ASSERT_TRUE(f.source->get_isPlaying());
    EXPECT_EQ(f.source->get_clip().Get(), f.music.Get());

    AudioHelpers::StopIfPlaying(f.owner.Get(), ScriptStringNew("chime").Get());
    EXPECT_TRUE(f.source->get_isPlaying()) << "a loaded clip that is not the source's own";
    AudioHelpers::StopIfPlaying(f.owner.Get(), ScriptStringNew("Music").Get());
    EXPECT_TRUE(f.source->get_isPlaying()) << "names compare exactly";
    AudioHelpers::StopIfPlaying(f.owner.Get(), ScriptStringNew("music").Get());
    EXPECT_FALSE(f.source->get_isPlaying());
    double block = 0.0;
    EXPECT_EQ(f.FirstHeard(0.25, block), -1.0) << "the stopped clip is not heard";
}

TEST(AudioHelpers, PlayOnceLeavesTheSourcesClipAndMuteFollowsTheFlag)
{
    SpeakerFixture f;
    AudioHelpers::PlayLooped(f.owner.Get(), f.music.Get(), 0.0f);
    AudioHelpers::PlayOnce(f.owner.Get(), f.chime.Get(), 0.25f);
    EXPECT_EQ(f.source->get_volume(), 0.25f);
    EXPECT_EQ(f.source->get_clip().Get(), f.music.Get()) << "the one-shot does not take the source's clip";
    EXPECT_TRUE(f.Native().GetLoop()) << "nor changes its loop flag";
    EXPECT_EQ(f.Native().GetOneShotCount(), 1u);
    EXPECT_TRUE(f.source->get_isPlaying());
    AudioHelpers::PlayLooped(f.owner.Get(), f.chime.Get(), 1.5f);
    EXPECT_EQ(f.Native().GetScheduledTime(), -1.5) << "the delay reaches the source as a start that far ahead";
    EXPECT_EQ(f.source->get_clip().Get(), f.chime.Get());

    EXPECT_FALSE(AudioHelpers::IsMuted(f.owner.Get()));
    AudioHelpers::SetMuted(f.owner.Get(), true);
    EXPECT_TRUE(AudioHelpers::IsMuted(f.owner.Get()));
    EXPECT_TRUE(f.Native().GetMute());
}

// Each start heard where it should be: a loop after its delay, a one-shot at once and even while
// the source's own clip waits for its delay, nothing from a muted source.
TEST(AudioHelpers, StartsAreHeardAfterTheirDelay)
{
    struct Case
    {
        const char* what;
        std::function<void(SpeakerFixture&)> start;
        double heardFrom; // seconds, within one mixed block; -1: silent
    };
    const Case cases[] = {
        { "loop at once", [](SpeakerFixture& f) { AudioHelpers::PlayLooped(f.owner.Get(), f.music.Get(), 0.0f); }, 0.0 },
        { "loop after 0.5 s", [](SpeakerFixture& f) { AudioHelpers::PlayLooped(f.owner.Get(), f.music.Get(), 0.5f); }, 0.5 },
        { "one-shot", [](SpeakerFixture& f) { AudioHelpers::PlayOnce(f.owner.Get(), f.chime.Get(), 1.0f); }, 0.0 },
        { "one-shot over a waiting loop",
          [](SpeakerFixture& f) {
              AudioHelpers::PlayLooped(f.owner.Get(), f.music.Get(), 0.5f);
              AudioHelpers::PlayOnce(f.owner.Get(), f.chime.Get(), 1.0f);
          },
          0.0 },
        { "muted loop",
          [](SpeakerFixture& f) {
              AudioHelpers::SetMuted(f.owner.Get(), true);
              AudioHelpers::PlayLooped(f.owner.Get(), f.music.Get(), 0.0f);
          },
          -1.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SpeakerFixture f;
        c.start(f);
        EXPECT_TRUE(f.source->get_isPlaying());
        double block = 0.0;
        const double heard = f.FirstHeard(0.75, block);
        if (c.heardFrom < 0.0)
            EXPECT_EQ(heard, -1.0);
        else
            EXPECT_NEAR(heard, c.heardFrom, block);
    }
}

TEST(AudioHelpers, AComponentWithoutASourceRaisesNullReference)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> bare = scope.MakeObject("Silent");
    api::Component* owner = bare->get_transform().Get();
    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        { "PlayOnce", [&] { AudioHelpers::PlayOnce(owner, nullptr, 1.0f); } },
        { "PlayLooped", [&] { AudioHelpers::PlayLooped(owner, nullptr, 0.0f); } },
        { "StopIfPlaying", [&] { AudioHelpers::StopIfPlaying(owner, ScriptStringNew("x").Get()); } },
        { "SetMuted", [&] { AudioHelpers::SetMuted(owner, true); } },
        { "IsMuted", [&] { AudioHelpers::IsMuted(owner); } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(bindingstest::Catch(c.call).className, "System.NullReferenceException") << c.name;
}
} // namespace audiohelperstests
