#include "Game/Services/SoundController.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Testing/TextResources.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Game/UIFramework/Components/Testing/FakeAudioSource.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Assets/DataFolders.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace soundcontrollertests
{
using namespace Game;
namespace api = OrvexEngine;
namespace lit = GameLiterals::Services;
using fakeaudio::FakeSource;
using fakeaudio::Sources;

// The two player prefabs (an audio source and its player component each) and named clips stored
// in the resources where the controller looks for them, the source natives recording.
struct SoundFixture
{
    componenttest::ComponentScope scope;
    audiotestscene::AudioTestScene audio;
    gametest::TextResources resources;
    bool installed = (fakeaudio::InstallFakeSourceNatives(), true);
    ScriptRef<api::GameObject> effectsPrefab, musicPrefab;
    SoundController* sound = nullptr;

    explicit SoundFixture(bool withPrefabs = true)
    {
        scope.FakeFrameClock(0.01f);
        if (withPrefabs)
        {
            effectsPrefab = scope.MakeObject("EffectsPrefab");
            effectsPrefab->AddComponent<api::AudioSource>();
            componenttest::ComponentScope::AddGameComponent<AudioHelpers>(effectsPrefab.Get(), "AudioHelpers");
            resources.AddObject(lit::kEffectsPlayerPrefab, static_cast<::Object*>(effectsPrefab->get_nativeObject()));
            musicPrefab = scope.MakeObject("MusicPrefab");
            musicPrefab->AddComponent<api::AudioSource>();
            componenttest::ComponentScope::AddGameComponent<MusicPlayer>(musicPrefab.Get(), "MusicPlayer");
            resources.AddObject(lit::kMusicPlayerPrefab, static_cast<::Object*>(musicPrefab->get_nativeObject()));
        }
        for (const char* name : { "Sound1", "Sound9" })
            AddClip(lit::kSoundClipFolder, name);
        for (const char* name : { "Music0", "Music1" })
            AddClip(lit::kMusicClipFolder, name);
        DropController();
        sound = SoundController::GetInstance();
    }
    ~SoundFixture()
    {
        DropController();
        Sources().clear();
    }

    // The controller outlives scenes (and test scopes): each fixture starts from a new one, and
    // leaves none whose players hold this fixture's clips.
    static void DropController()
    {
        if (!SoundController::HasInstance())
            return;
        SoundController* old = SoundController::GetInstance();
        for (api::GameObject* player : { old->effectsPlayerObject.Get(), old->musicPlayerObject.Get() })
            if (api::Object::op_Implicit(player))
                api::Object::DestroyImmediate(player);
        api::Object::DestroyImmediate(old->get_gameObject().Get());
    }

    ScriptRef<api::AudioClip> AddClip(const char* folder, const char* name)
    {
        ::AudioClip* clip = audio.MakeClip(name, 4410);
        resources.AddObject((std::string(folder) + name).c_str(), clip);
        return ScriptRef<api::AudioClip>(static_cast<api::AudioClip*>(GetOrCreateScriptingWrapper(clip)));
    }
    static FakeSource& SourceOf(api::Component* player) { return Sources()[player->GetComponent<api::AudioSource>().Get()]; }
    FakeSource& Effects() { return SourceOf(sound->effectsPlayer.Get()); }
    FakeSource& Music() { return SourceOf(sound->musicPlayer.Get()); }
    static std::string NameOf(ScriptObject* clip) { return clip ? ScriptStringToUtf8(static_cast<api::AudioClip*>(clip)->get_name().Get()) : std::string("none"); }
};

TEST(SoundController, EffectRequestsOneShotsIgnoreTheDelayAndALoopReplacesTheLoopingClip)
{
    SoundFixture f;
    const struct
    {
        int32_t sound;
        bool loop;
        float delay;
        size_t oneShots;
        const char* loopingClip;
        float startDelay;
    } steps[] = {
        { 1, false, 3.0f, 1, "none", -1.0f },  // once, at full volume, no delay
        { 9, true, 0.5f, 1, "Sound9", 0.5f },  // the source loops the turn sound after the delay
        { 1, false, 0.0f, 2, "Sound9", 0.5f }, // a one-shot over the loop leaves it alone
        { 1, true, 0.0f, 2, "Sound1", 0.0f },  // a new loop replaces the old one
    };
    int32_t played = f.sound->played;
    for (const auto& s : steps)
    {
        f.sound->PlaySound(s.sound, s.loop, s.delay);
        EXPECT_EQ(f.sound->played, ++played);
        EXPECT_EQ(f.sound->lastSound, s.sound);
        FakeSource& source = f.Effects();
        EXPECT_EQ(source.oneShots.size(), s.oneShots) << s.sound << " " << s.loop;
        EXPECT_EQ(SoundFixture::NameOf(source.clip.Get()), s.loopingClip);
        EXPECT_EQ(source.delay, s.startDelay);
        if (!s.loop)
        {
            EXPECT_EQ(SoundFixture::NameOf(source.oneShots.back()), "Sound" + std::to_string(s.sound));
            EXPECT_EQ(source.volume, 1.0f);
        }
        else
            EXPECT_TRUE(source.loop);
    }
}

TEST(SoundController, PlayersAreMadeOnceAndClipsLoadOnce)
{
    SoundFixture f;
    ASSERT_TRUE(f.sound->PlayClip("Sound1", false, 0.0f));
    ScriptRef<api::GameObject> first = f.sound->effectsPlayerObject;
    ScriptRef<api::AudioClip> clip = f.sound->effectClips.at("Sound1");
    ASSERT_TRUE(f.sound->PlayClip("Sound1", false, 0.0f));
    ASSERT_TRUE(f.sound->PlayMusicClip("Music0", 1.0f));
    EXPECT_EQ(f.sound->effectsPlayerObject.Get(), first.Get());
    EXPECT_NE(first.Get(), f.effectsPrefab.Get()) << "an instance, not the prefab itself";
    EXPECT_EQ(f.sound->effectClips.at("Sound1").Get(), clip.Get());
    EXPECT_EQ(f.sound->effectClips.size(), 1u);
    EXPECT_EQ(f.sound->musicClips.size(), 1u);
    EXPECT_EQ(f.Effects().oneShots, (std::vector<ScriptObject*>{ clip.Get(), clip.Get() }));
}

TEST(SoundController, MissingAndDestroyedClipsPlayNothingAndSayWhy)
{
    SoundFixture f;
    const struct
    {
        const char* name;
        bool music;
        const char* line;
    } cases[] = {
        { "Sound4", false, "Sounds/Sound4" },
        { "Music7", true, "Music/Music7" },
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(c.music ? f.sound->PlayMusicClip(c.name, 1.0f) : f.sound->PlayClip(c.name, false, 0.0f));
        EXPECT_EQ(log.Count(std::string(lit::kSoundClipMissing) + c.line), 1u) << c.name;
    }
    EXPECT_TRUE(f.Effects().oneShots.empty());
    EXPECT_EQ(f.Music().starts, 0);
    EXPECT_TRUE(f.sound->currentMusic.empty()) << "a failed track does not become the current one";

    // A cached clip destroyed later fails every request for its name, with a line each time.
    ASSERT_TRUE(f.sound->PlayClip("Sound9", false, 0.0f));
    api::Object::DestroyImmediate(f.sound->effectClips.at("Sound9").Get());
    LogCapture log;
    EXPECT_FALSE(f.sound->PlayClip("Sound9", false, 0.0f));
    EXPECT_FALSE(f.sound->PlayClip("Sound9", true, 0.0f));
    EXPECT_EQ(log.Count(std::string(lit::kSoundClipDestroyed) + "Sound9"), 2u);
    EXPECT_EQ(f.Effects().oneShots.size(), 1u);
}

TEST(SoundController, TheCurrentTrackKeepsPlayingAndItsVolume)
{
    SoundFixture f;
    const struct
    {
        const char* step;
        int32_t music; // -1: stop
        float volume;
        int32_t starts;
        float sourceVolume;
    } steps[] = {
        { "first track", 0, 0.6f, 1, 0.6f },
        { "same track again", 0, 0.2f, 1, 0.6f },
        { "another track", 1, 0.3f, 2, 0.3f },
        { "stop", -1, 0.0f, 2, 0.3f },
        { "the stopped track again", 1, 0.8f, 3, 0.8f },
    };
    for (const auto& s : steps)
    {
        if (s.music < 0)
            f.sound->StopMusic();
        else
            EXPECT_TRUE(f.sound->PlayMusic(s.music, s.volume)) << s.step;
        EXPECT_EQ(f.Music().starts, s.starts) << s.step;
        EXPECT_FLOAT_EQ(f.Music().volume, s.sourceVolume) << s.step;
        EXPECT_EQ(f.sound->currentMusic, s.music < 0 ? std::string() : "Music" + std::to_string(s.music)) << s.step;
    }
    EXPECT_TRUE(f.Music().loop) << "the music player loops from its wake-up";
    EXPECT_TRUE(f.Music().playing);
    f.sound->PauseMusic();
    EXPECT_TRUE(f.Music().paused);
}

TEST(SoundController, MusicPlayerRestartsTheClipItIsAlreadyPlaying)
{
    SoundFixture f;
    ASSERT_TRUE(f.sound->PlayMusic(0, 1.0f));
    ScriptRef<api::AudioClip> clip = f.sound->musicClips.at("Music0");
    f.sound->musicPlayer->Play(clip.Get());
    EXPECT_EQ(f.Music().starts, 2);
    f.sound->musicPlayer->SetVolume(0.4f);
    EXPECT_FLOAT_EQ(f.sound->musicPlayer->GetVolume(), 0.4f);
}

TEST(SoundController, FadeOutStepsDownThenStopsAndRestoresFullVolume)
{
    SoundFixture f;
    ASSERT_TRUE(f.sound->PlayMusic(0, 0.12f));
    f.Music().volumes.clear();
    f.sound->FadeOutMusic(0.12f);
    f.scope.Frames(2, 0.01);
    EXPECT_TRUE(f.Music().volumes.empty()) << "the first step waits 0.05 s";
    f.scope.Frames(100, 0.01);
    const std::vector<float> expected = { 0.07f, 0.02f, 1.0f };
    ASSERT_EQ(f.Music().volumes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(f.Music().volumes[i], expected[i], 1e-5f) << i;
    EXPECT_FALSE(f.Music().playing);
}

TEST(SoundController, MuteSwitchesReachThePlayersMadeBeforeOrAfter)
{
    const struct
    {
        const char* when;
        bool setFirst;
        bool effectsMuted;
        bool musicMuted;
    } cases[] = {
        { "before the players exist", true, true, false },
        { "before the players exist", true, false, true },
        { "after the players exist", false, true, true },
        { "after the players exist", false, false, true },
    };
    for (const auto& c : cases)
    {
        SoundFixture f;
        auto set = [&] {
            f.sound->SetEffectsMuted(c.effectsMuted);
            f.sound->SetMusicMuted(c.musicMuted);
        };
        if (c.setFirst)
            set();
        ASSERT_TRUE(f.sound->PlayClip("Sound1", false, 0.0f));
        ASSERT_TRUE(f.sound->PlayMusic(0, 1.0f));
        if (!c.setFirst)
            set();
        EXPECT_EQ(f.Effects().mute, c.effectsMuted) << c.when;
        EXPECT_EQ(f.Music().mute, c.musicMuted) << c.when;
        EXPECT_EQ(f.sound->musicPlayer->IsMuted(), c.musicMuted) << c.when;
    }
}

TEST(SoundController, StopStopsOnlyTheCachedPlayingClip)
{
    SoundFixture f;
    EXPECT_TRUE(f.sound->StopClip("Sound9")) << "never played: nothing to do, and no player made";
    EXPECT_FALSE(f.sound->effectsPlayerObject);
    f.sound->PlaySound(9, true, 0.0f);
    f.sound->PlaySound(1, false, 0.0f);
    const struct
    {
        const char* name;
        bool stillPlaying;
    } steps[] = { { "Sound1", true }, { "Sound4", true }, { "Sound9", false } };
    for (const auto& s : steps)
    {
        EXPECT_TRUE(f.sound->StopClip(s.name));
        EXPECT_EQ(f.Effects().playing, s.stillPlaying) << s.name;
    }
    f.sound->PlaySound(9, true, 0.0f);
    EXPECT_TRUE(f.sound->StopSound(9));
    EXPECT_FALSE(f.Effects().playing);
}

TEST(SoundController, FindsOrAddsOneListener)
{
    {
        SoundFixture f;
        ASSERT_TRUE(f.sound->PlayClip("Sound1", false, 0.0f));
        ASSERT_TRUE(api::Object::op_Implicit(f.sound->listener.Get()));
        EXPECT_EQ(f.sound->listener->get_gameObject().Get(), f.sound->get_gameObject().Get()) << "none in the scene: added to the controller";
        ScriptRef<api::AudioListener> added = f.sound->listener;
        ASSERT_TRUE(f.sound->PlayMusic(0, 1.0f));
        EXPECT_EQ(f.sound->listener.Get(), added.Get());
    }
    {
        SoundFixture f;
        ScriptRef<api::GameObject> camera = f.scope.MakeObject("Camera");
        ScriptRef<api::AudioListener> existing = camera->AddComponent<api::AudioListener>();
        ASSERT_TRUE(f.sound->PlayMusic(1, 1.0f));
        EXPECT_EQ(f.sound->listener.Get(), existing.Get());
        EXPECT_FALSE(api::Object::op_Implicit(f.sound->GetComponent<api::AudioListener>().Get()));
    }
}

TEST(SoundController, WithoutItsPlayerPrefabASoundFailsWithALineAndTheCallerGoesOn)
{
    SoundFixture f(false);
    LogCapture log;
    const int32_t played = f.sound->played;
    f.sound->PlaySound(1, false, 0.0f);
    EXPECT_EQ(f.sound->played, played + 1) << "the request is still counted";
    EXPECT_FALSE(f.sound->PlayMusic(0, 1.0f));
    EXPECT_EQ(log.Count(std::string(lit::kSoundPlayerPrefabMissing) + lit::kEffectsPlayerPrefab), 1u);
    EXPECT_EQ(log.Count(std::string(lit::kSoundPlayerPrefabMissing) + lit::kMusicPlayerPrefab), 1u);
    EXPECT_EQ(log.Count(lit::kMusicPlayerCreating), 1u);
    EXPECT_TRUE(f.sound->currentMusic.empty());
}
// A player bundle in a fresh folder under /tmp whose data folder the application reports while
// the scope lives; `above` is put between the folder and the bundle.
struct BundleScope
{
    std::string root;
    explicit BundleScope(const std::string& above)
    {
        char name[] = "/tmp/orvex-clips-XXXXXX";
        if (::mkdtemp(name) != nullptr)
            root = name;
        Bundle() = root + above + "/Game.app";
        PlatformFolderQueries queries;
        queries.bundlePath = [] { return Bundle().c_str(); };
        SetPlatformFolderQueries(queries);
    }
    ~BundleScope()
    {
        SetPlatformFolderQueries(PlatformFolderQueries());
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    static std::string& Bundle()
    {
        static std::string s_Path;
        return s_Path;
    }
    void Write(const std::string& underData) const
    {
        const std::filesystem::path path = Bundle() + "/Data" + underData;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "clip";
    }
};

TEST(SoundController, IndexingCachesTheAcceptedClipFilesUnderTheirNames)
{
    // An install path with the folder marker above the data folder must not shift the resource path.
    for (const char* above : { "", "/Resources" })
    {
        SCOPED_TRACE(above);
        SoundFixture f;
        BundleScope bundle(above);
        ScriptRef<api::AudioClip> chip = f.AddClip(lit::kSoundClipFolder, "Table/Chip");
        f.AddClip(lit::kSoundClipFolder, "A/Deal/Card");
        ScriptRef<api::AudioClip> laterCard = f.AddClip(lit::kSoundClipFolder, "B/Deal/Card");
        for (const char* file : { "/Resources/Sounds/Sound1.wav", "/Resources/Sounds/Sound9.ogg", "/Resources/Sounds/Table/Chip.mp3",
                                  "/Resources/Sounds/A/Deal/Card.wav", "/Resources/Sounds/B/Deal/Card.wav", "/Resources/Sounds/Notes.txt",
                                  "/Resources/Sounds/Sound1.wav.meta", "/Resources/Sounds/Gone.wav", "/Resources/Music/Music0.ogg",
                                  "/Resources/Music/Music1.wav" })
            bundle.Write(file);

        LogCapture log;
        f.sound->IndexEffectClips();
        f.sound->IndexMusicClips();

        std::vector<std::string> effects, music;
        for (const auto& entry : f.sound->effectClips)
            effects.push_back(entry.first);
        for (const auto& entry : f.sound->musicClips)
            music.push_back(entry.first);
        EXPECT_EQ(effects, (std::vector<std::string>{ "Deal/Card", "Sound1", "Sound9", "Table/Chip" }));
        EXPECT_EQ(music, (std::vector<std::string>{ "Music0" })) << "wav is not a music file";
        EXPECT_EQ(f.sound->effectClips["Table/Chip"].Get(), chip.Get());
        EXPECT_EQ(f.sound->effectClips["Deal/Card"].Get(), laterCard.Get()) << "the later file of a name replaces the earlier";
        for (const char* name : { "Sound1", "Sound9", "Table/Chip" })
            EXPECT_EQ(log.Count(std::string(lit::kSoundIndexedLine) + name), 1u) << name;
        EXPECT_EQ(log.Count(std::string(lit::kSoundIndexedLine) + "Deal/Card"), 2u);
        EXPECT_EQ(log.Count(lit::kSoundIndexedLine), 5u) << "only the effects log their names";
        EXPECT_EQ(log.Count(std::string(lit::kSoundClipMissing) + "Sounds/Gone"), 1u) << "a file without its resource is left out";

        // The indexed clip plays under the name its own lookup would find.
        ASSERT_TRUE(f.sound->PlayClip("Table/Chip", false, 0.0f));
        ASSERT_EQ(f.Effects().oneShots.size(), 1u);
    }
}

TEST(SoundController, IndexingWithoutClipFoldersCachesNothing)
{
    SoundFixture f;
    BundleScope bundle("");
    LogCapture log;
    f.sound->IndexEffectClips();
    f.sound->IndexMusicClips();
    EXPECT_TRUE(f.sound->effectClips.empty());
    EXPECT_TRUE(f.sound->musicClips.empty());
    EXPECT_EQ(log.Count("SoundController"), 0u);
}
} // namespace soundcontrollertests
