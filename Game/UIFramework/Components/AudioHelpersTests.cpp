#include "Game/UIFramework/Components/AudioHelpers.h"

#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Game/UIFramework/Components/Testing/FakeAudioSource.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace audiohelperstests
{
using namespace Game;
namespace api = OrvexEngine;

ORVEX_TEST_CLASS_REGISTRATION(RegisterAudioClasses);

using fakeaudio::FakeSource;
using fakeaudio::InstallFakeSourceNatives;
using fakeaudio::Sources;

// Named clips made natively and seen from the script side, and a source on a game object.
struct SpeakerFixture
{
    componenttest::ComponentScope scope;
    audiotestscene::AudioTestScene audio;
    bool installed = (InstallFakeSourceNatives(), true);
    ScriptRef<api::GameObject> go = scope.MakeObject("Speaker");
    ScriptRef<api::AudioSource> source = go->AddComponent<api::AudioSource>();
    ScriptRef<api::Transform> owner = go->get_transform();
    ScriptRef<api::AudioClip> music = Clip("music");
    ScriptRef<api::AudioClip> chime = Clip("chime");

    ~SpeakerFixture() { Sources().clear(); }
    FakeSource& Record() { return Sources()[source.Get()]; }

    // A second of a tone, made natively and seen from the script side.
    ScriptRef<api::AudioClip> Clip(const char* name)
    {
        return ScriptRef<api::AudioClip>(static_cast<api::AudioClip*>(GetOrCreateScriptingWrapper(audio.MakeClip(name, 44100))));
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
}

TEST(AudioHelpers, PlayOnceLeavesTheSourcesClipAndMuteFollowsTheFlag)
{
    SpeakerFixture f;
    AudioHelpers::PlayLooped(f.owner.Get(), f.music.Get(), 0.0f);
    AudioHelpers::PlayOnce(f.owner.Get(), f.chime.Get(), 0.25f);
    EXPECT_EQ(f.source->get_volume(), 0.25f);
    EXPECT_EQ(f.source->get_clip().Get(), f.music.Get()) << "the one-shot does not take the source's clip";
    EXPECT_TRUE(f.Record().loop) << "nor changes its loop flag";
    EXPECT_EQ(f.Record().oneShots, std::vector<ScriptObject*>{ f.chime.Get() });
    EXPECT_TRUE(f.source->get_isPlaying());
    AudioHelpers::PlayLooped(f.owner.Get(), f.chime.Get(), 1.5f);
    EXPECT_EQ(f.Record().delay, 1.5f);
    EXPECT_EQ(f.source->get_clip().Get(), f.chime.Get());

    EXPECT_FALSE(AudioHelpers::IsMuted(f.owner.Get()));
    AudioHelpers::SetMuted(f.owner.Get(), true);
    EXPECT_TRUE(AudioHelpers::IsMuted(f.owner.Get()));
    EXPECT_TRUE(f.source->get_mute());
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
