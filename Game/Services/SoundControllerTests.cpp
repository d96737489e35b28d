// The sound controller over the real audio source calls and the audio engine, its kit headless
// and stepped: what the controller asks of its players is read back from their native sources
// (clip, loop, mute, volume, one-shots, the scheduled start, the playback position) and heard
// in the mix.
#include "Game/Services/SoundController.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Testing/TextResources.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Assets/DataFolders.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace soundcontrollertests
{
using namespace Game;
namespace api = OrvexEngine;
namespace lit = GameLiterals::Services;

// Clip lengths in frames at 44100 Hz: the effects tell apart by how long they are heard, the
// music is long enough that a track that keeps playing never wraps within a test.
constexpr int32_t kSound1Frames = 4410;   // 0.1 s
constexpr int32_t kSound9Frames = 13230;  // 0.3 s
constexpr int32_t kMusicFrames = 176400;  // 4 s

// The two player prefabs (an audio source and its player component each) and named clips stored
// in the resources where the controller looks for them, on the stepped audio engine.
struct SoundFixture
{
    // Members are destroyed in reverse order, so the audio scene and the resources go before this
    // scope, and both go after the destructor's body has destroyed the players and prefabs.
    componenttest::ComponentScope scope;
    audiotestscene::AudioTestScene audio;
    gametest::TextResources resources;
    ScriptRef<api::GameObject> effectsPrefab, musicPrefab;
    // Borrowed from the singleton and set last in the constructor. The destructor does not use it:
    // DropController asks the singleton itself.
    SoundController* sound = nullptr;

    // Without prefabs the clips are still stored, so a request then fails for want of its player
    // and not for want of its clip.
    explicit SoundFixture(bool withPrefabs = true)
    {
        // One frame is 0.01 s, the same step the fade test passes to Frame, so a wait of 0.05 s
        // takes about five frames.
        scope.FakeFrameClock(0.01f);
        if (withPrefabs)
        {
            // The source and the player component must sit on the same object, because SourceOf
            // reaches the source through GetComponent on the player.
            effectsPrefab = scope.MakeObject("EffectsPrefab");
            PlayerSource(effectsPrefab.Get());
            componenttest::ComponentScope::AddGameComponent<AudioHelpers>(effectsPrefab.Get(), "AudioHelpers");
            resources.AddObject(lit::kEffectsPlayerPrefab, static_cast<::Object*>(effectsPrefab->get_nativeObject()));
            musicPrefab = scope.MakeObject("MusicPrefab");
            PlayerSource(musicPrefab.Get());
            componenttest::ComponentScope::AddGameComponent<MusicPlayer>(musicPrefab.Get(), "MusicPlayer");
            resources.AddObject(lit::kMusicPlayerPrefab, static_cast<::Object*>(musicPrefab->get_nativeObject()));
        }
        AddClip(lit::kSoundClipFolder, "Sound1", kSound1Frames);
        AddClip(lit::kSoundClipFolder, "Sound9", kSound9Frames);
        for (const char* name : { "Music0", "Music1" })
            AddClip(lit::kMusicClipFolder, name, kMusicFrames);
        DropController();
        sound = SoundController::GetInstance();
    }
    // The controller's players and the prefabs go before the audio engine they play on.
    ~SoundFixture()
    {
        DropController();
        // DestroyImmediate takes effect at once, which matters because the audio scene is torn
        // down right after this body. The check covers a fixture built without prefabs, where both
        // references are null.
        for (api::GameObject* prefab : { effectsPrefab.Get(), musicPrefab.Get() })
            if (api::Object::op_Implicit(prefab))
                api::Object::DestroyImmediate(prefab);
    }

    // The controller outlives scenes (and test scopes): each fixture starts from a new one, and
    // leaves none whose players hold this fixture's clips or play on this fixture's engine.
    static void DropController()
    {
        // GetInstance makes a controller when there is none, as the constructor relies on, so
        // asking it first would create one just to destroy it.
        if (!SoundController::HasInstance())
            return;
        SoundController* old = SoundController::GetInstance();
        // The player objects are reached through the controller's fields, so they go before it.
        // Either is null when no sound of its kind was requested.
        for (api::GameObject* player : { old->effectsPlayerObject.Get(), old->musicPlayerObject.Get() })
            if (api::Object::op_Implicit(player))
                api::Object::DestroyImmediate(player);
        // The whole game object goes, and with it a listener the controller may have added to
        // itself.
        api::Object::DestroyImmediate(old->get_gameObject().Get());
    }

    static void PlayerSource(api::GameObject* go)
    {
        ScriptRef<api::AudioSource> source = go->AddComponent<api::AudioSource>();
        // With play on awake off, whatever a test reads back or hears comes from a request and not
        // from the player's creation.
        NativeOf(source.Get()).SetPlayOnAwake(false);
    }
    // Folder and name are joined as they stand, with no separator put in. The wrapper returned is
    // the one the engine keeps for that native clip, so tests can compare it by pointer with a
    // cached clip.
    ScriptRef<api::AudioClip> AddClip(const char* folder, const char* name, int32_t frames = kSound1Frames)
    {
        ::AudioClip* clip = audio.MakeClip(name, frames);
        resources.AddObject((std::string(folder) + name).c_str(), clip);
        return ScriptRef<api::AudioClip>(static_cast<api::AudioClip*>(GetOrCreateScriptingWrapper(clip)));
    }
    // The casts are unchecked: the source must be non-null and its native object alive.
    static ::AudioSource& NativeOf(api::AudioSource* source) { return *static_cast<::AudioSource*>(static_cast<::Object*>(source->get_nativeObject())); }
    // The player must exist already. Effects() and Music() pass a null pointer until the first
    // request of their kind has made one, so a test that may come earlier has to check the player
    // field first.
    static ::AudioSource& SourceOf(api::Component* player) { return NativeOf(player->GetComponent<api::AudioSource>().Get()); }
    ::AudioSource& Effects() { return SourceOf(sound->effectsPlayer.Get()); }
    ::AudioSource& Music() { return SourceOf(sound->musicPlayer.Get()); }
    static std::string NameOf(::AudioClip* clip) { return clip != nullptr ? std::string(clip->GetName()) : std::string("none"); }

    // The main channel's playback position in frames (0 without one).
    static uint32_t Position(::AudioSource& source)
    {
        // Stays 0 when the source has no channel. The unit is PCM frames, so the result compares
        // directly with BlockFrames().
        uint32_t position = 0;
        if (SoundChannelInstance* channel = source.GetMainChannel().GetInstance())
            if (FMOD::Channel* kit = channel->GetFMODChannel())
                kit->getPosition(&position, FMOD_TIMEUNIT_PCM);
        return position;
    }
    // Mixes `blocks` blocks: the loudest sample heard, and the first and last frame heard (-1:
    // none) when asked.
    float Hear(int blocks, int64_t* first = nullptr, int64_t* last = nullptr)
    {
        std::vector<float> mixed;
        audio.Frame(blocks, &mixed);
        float peak = 0.0f;
        int64_t from = -1, to = -1;
        // Samples of 1e-6 or less count as silence and never reach the peak, so a silent mix gives
        // exactly 0 and tests can compare with EXPECT_EQ.
        for (size_t i = 0; i < mixed.size(); ++i)
            if (std::fabs(mixed[i]) > 1e-6f)
            {
                peak = std::max(peak, std::fabs(mixed[i]));
                // The first audible sample sets the start once, while each later one moves the
                // end. The mix is interleaved stereo, so the index is halved: samples 8820 and
                // 8821 are both frame 4410.
                if (from < 0)
                    from = int64_t(i / 2);
                to = int64_t(i / 2);
            }
        if (first != nullptr)
            *first = from;
        if (last != nullptr)
            *last = to;
        return peak;
    }
    // The frames in one mixed block.
    uint32_t BlockFrames()
    {
        unsigned int length = 0;
        int buffers = 0;
        // The block length belongs to the audio engine's setup, so tests derive their position
        // limits and tolerances from it. The buffer count is required by the call but not used.
        audio.manager->GetFMODSystem()->getDSPBufferSize(&length, &buffers);
        return length;
    }
};

TEST(SoundController, EffectRequestsOneShotsIgnoreTheDelayAndALoopReplacesTheLoopingClip)
{
    SoundFixture f;
    // The rows run in order on one controller, each starting from the state the row before left:
    // the third expects Sound9 still looping from the second.
    const struct
    {
        int32_t sound;
        bool loop;
        float delay;
        size_t oneShots; // sounding: a new clip for the source stops it, its one-shots with it
        const char* loopingClip;
        double scheduled; // the looping clip's start, seconds from its request as the source holds it; 1: never started
    } steps[] = {
        { 1, false, 3.0f, 1, "none", 1.0 },    // once, at full volume, no delay
        { 9, true, 0.5f, 0, "Sound9", -0.5 },  // the source loops the turn sound after the delay
        { 1, false, 0.0f, 1, "Sound9", -0.5 }, // a one-shot over the loop leaves it alone
        { 1, true, 0.0f, 0, "Sound1", 0.0 },   // a new loop replaces the old one
    };
    // Each request adds one whatever its outcome, so the expected count is carried along from the
    // starting value instead of assuming that it is 0.
    int32_t played = f.sound->played;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(std::to_string(s.sound) + (s.loop ? " looped" : " once"));
        f.sound->PlaySound(s.sound, s.loop, s.delay);
        EXPECT_EQ(f.sound->played, ++played);
        EXPECT_EQ(f.sound->lastSound, s.sound);
        ::AudioSource& source = f.Effects();
        EXPECT_EQ(source.GetOneShotCount(), s.oneShots);
        EXPECT_EQ(SoundFixture::NameOf(source.GetAudioClip()), s.loopingClip);
        // The sign picks the check. A real schedule is 0 or negative here (a delay of 0.5 s is
        // held as -0.5), which leaves the positive 1.0 free to mean that the source's own clip
        // never started.
        if (s.scheduled > 0.0)
            EXPECT_FALSE(source.GetMainChannel().IsValid()) << "no clip of its own started";
        else
            EXPECT_EQ(source.GetScheduledTime(), s.scheduled);
        if (!s.loop)
            EXPECT_EQ(source.GetVolume(), 1.0f);
        else
            EXPECT_TRUE(source.GetLoop());
        // Holds in all four rows for different reasons: in the first only a one-shot sounds, and
        // in the second the loop is still waiting out its half second.
        EXPECT_TRUE(source.IsPlaying());
    }
}

TEST(SoundController, PlayersAreMadeOnceAndClipsLoadOnce)
{
    SoundFixture f;
    ASSERT_TRUE(f.sound->PlayClip("Sound1", false, 0.0f));
    // References to the first player and clip are kept so that the second request can be checked
    // by identity: an equal but newly made object would fail.
    ScriptRef<api::GameObject> first = f.sound->effectsPlayerObject;
    ScriptRef<api::AudioClip> clip = f.sound->effectClips.at("Sound1");
    ASSERT_TRUE(f.sound->PlayClip("Sound1", false, 0.0f));
    ASSERT_TRUE(f.sound->PlayMusicClip("Music0", 1.0f));
    f.sound->StopMusic(); // the effects alone in the mix
    EXPECT_EQ(f.sound->effectsPlayerObject.Get(), first.Get());
    EXPECT_NE(first.Get(), f.effectsPrefab.Get()) << "an instance, not the prefab itself";
    EXPECT_EQ(f.sound->effectClips.at("Sound1").Get(), clip.Get());
    EXPECT_EQ(f.sound->effectClips.size(), 1u);
    // Music has its own cache, so Music0 is counted here and leaves the effect cache at one entry.
    EXPECT_EQ(f.sound->musicClips.size(), 1u);
    EXPECT_EQ(f.Effects().GetOneShotCount(), 2u);

    // Both one-shots are the cached clip: heard together from the start for its length.
    int64_t from = -1, to = -1;
    const uint32_t block = f.BlockFrames();
    // Mixes well past the longer effect. With a block of 1024 frames, 26460 / 1024 gives 25, plus
    // 2 is 27 blocks or 27648 frames, so the end of the sound lies inside the mix whichever clip
    // was played.
    EXPECT_GT(f.Hear(int(kSound9Frames * 2 / block) + 2, &from, &to), 0.0f);
    EXPECT_LT(from, int64_t(block));
    // The span is about 4410 frames, give or take a block. Two one-shots played one after the
    // other would give about 8820, and Sound9 about 13230.
    EXPECT_NEAR(double(to - from), double(kSound1Frames), double(block));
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
        // A new capture for each case, so the count of one belongs to that request alone.
        LogCapture log;
        EXPECT_FALSE(c.music ? f.sound->PlayMusicClip(c.name, 1.0f) : f.sound->PlayClip(c.name, false, 0.0f));
        EXPECT_EQ(log.Count(std::string(lit::kSoundClipMissing) + c.line), 1u) << c.name;
    }
    // Reading these sources needs both players, so a request with a missing clip still has to
    // leave its player made.
    EXPECT_EQ(f.Effects().GetOneShotCount(), 0u);
    EXPECT_FALSE(f.Music().IsPlaying());
    EXPECT_EQ(f.Music().GetAudioClip(), nullptr);
    EXPECT_EQ(f.Hear(4), 0.0f) << "nothing reaches the mix";
    EXPECT_TRUE(f.sound->currentMusic.empty()) << "a failed track does not become the current one";

    // A cached clip destroyed later fails every request for its name, with a line each time.
    ASSERT_TRUE(f.sound->PlayClip("Sound9", false, 0.0f));
    // The cache entry stays behind with its clip gone. That is a different case from a name that
    // was never loaded, and it is logged with a different line.
    api::Object::DestroyImmediate(f.sound->effectClips.at("Sound9").Get());
    // Counted after the clip is destroyed, so whatever that did to the one-shot already sounding
    // is not held against the two requests below.
    const size_t oneShots = f.Effects().GetOneShotCount();
    LogCapture log;
    EXPECT_FALSE(f.sound->PlayClip("Sound9", false, 0.0f));
    EXPECT_FALSE(f.sound->PlayClip("Sound9", true, 0.0f));
    EXPECT_EQ(log.Count(std::string(lit::kSoundClipDestroyed) + "Sound9"), 2u);
    EXPECT_EQ(f.Effects().GetOneShotCount(), oneShots);
    EXPECT_EQ(f.Effects().GetAudioClip(), nullptr) << "nor looped";
}

TEST(SoundController, TheCurrentTrackKeepsPlayingAndItsVolume)
{
    SoundFixture f;
    enum Playback
    {
        kStarts,    // from the clip's beginning
        kContinues, // where it was
        kStopped,
    };
    // Each row continues from the one before, so the order matters: the last asks for the track
    // that the stop row ended.
    const struct
    {
        const char* step;
        int32_t music; // -1: stop
        float volume;
        Playback playback;
        float sourceVolume;
    } steps[] = {
        { "first track", 0, 0.6f, kStarts, 0.6f },
        { "same track again", 0, 0.2f, kContinues, 0.6f },
        { "another track", 1, 0.3f, kStarts, 0.3f },
        { "stop", -1, 0.0f, kStopped, 0.3f },
        { "the stopped track again", 1, 0.8f, kStarts, 0.8f },
    };
    const uint32_t block = f.BlockFrames();
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        // No music player exists before the first step, so Music() cannot be called yet and the
        // position counts as 0.
        const uint32_t before = f.sound->musicPlayer ? SoundFixture::Position(f.Music()) : 0;
        if (s.music < 0)
            f.sound->StopMusic();
        else
            EXPECT_TRUE(f.sound->PlayMusic(s.music, s.volume));
        // One block is mixed before the position is read. A track that has just started then
        // stands at about one block, while one left playing has moved on from about nine (1 + 8
        // from the step before) to about ten.
        const float peak = f.Hear(1);
        const uint32_t after = SoundFixture::Position(f.Music());
        switch (s.playback)
        {
        case kStarts:
            EXPECT_TRUE(f.Music().IsPlaying());
            EXPECT_LT(after, 2 * block);
            EXPECT_GT(peak, 0.0f);
            break;
        case kContinues:
            EXPECT_TRUE(f.Music().IsPlaying());
            EXPECT_GT(after, before);
            // Shows that the track had really advanced before the request. Near 0, a restarted
            // track could pass the check above as well.
            EXPECT_GT(before, block);
            break;
        case kStopped:
            EXPECT_FALSE(f.Music().IsPlaying());
            EXPECT_EQ(f.Hear(2), 0.0f);
            break;
        }
        // A repeated request leaves 0.6 in place although it asks for 0.2, and stopping leaves the
        // volume at 0.3.
        EXPECT_FLOAT_EQ(f.Music().GetVolume(), s.sourceVolume);
        // Stopping clears the current name but the source keeps its clip, hence "Music1" on the
        // next line for the stop row. The cleared name is what lets the same track start again
        // afterwards.
        EXPECT_EQ(f.sound->currentMusic, s.music < 0 ? std::string() : "Music" + std::to_string(s.music));
        EXPECT_EQ(SoundFixture::NameOf(f.Music().GetAudioClip()), s.music < 0 ? "Music1" : "Music" + std::to_string(s.music));
        f.Hear(8); // the track moves on before the next step
    }
    EXPECT_TRUE(f.Music().GetLoop()) << "the music player loops from its wake-up";
    f.sound->PauseMusic();
    EXPECT_FALSE(f.Music().IsPlaying());
    const uint32_t pausedAt = SoundFixture::Position(f.Music());
    EXPECT_EQ(f.Hear(4), 0.0f) << "a paused track is not heard";
    EXPECT_EQ(SoundFixture::Position(f.Music()), pausedAt) << "and keeps its place";
    // The place kept must not be the beginning, or the equality above would also hold for a track
    // set back to 0.
    EXPECT_GT(pausedAt, block);
}

TEST(SoundController, MusicPlayerRestartsTheClipItIsAlreadyPlaying)
{
    SoundFixture f;
    ASSERT_TRUE(f.sound->PlayMusic(0, 1.0f));
    f.Hear(8);
    const uint32_t block = f.BlockFrames();
    // Eight blocks were mixed, so the position is far enough along that the later limit of two
    // blocks can only be met by a restart.
    ASSERT_GT(SoundFixture::Position(f.Music()), 4 * block);
    ScriptRef<api::AudioClip> clip = f.sound->musicClips.at("Music0");
    // Calls the player directly, past the controller's check for the current track: the player
    // itself starts over even with the same clip.
    f.sound->musicPlayer->Play(clip.Get());
    EXPECT_GT(f.Hear(1), 0.0f);
    EXPECT_LT(SoundFixture::Position(f.Music()), 2 * block) << "from the clip's beginning again";
    f.sound->musicPlayer->SetVolume(0.4f);
    EXPECT_FLOAT_EQ(f.sound->musicPlayer->GetVolume(), 0.4f);
    EXPECT_FLOAT_EQ(f.Music().GetVolume(), 0.4f);
}

TEST(SoundController, FadeOutStepsDownThenStopsAndRestoresFullVolume)
{
    SoundFixture f;
    ASSERT_TRUE(f.sound->PlayMusic(0, 0.12f));
    f.Hear(1);
    // The fade gets the volume the track already has, so the first change seen is the first step
    // down.
    f.sound->FadeOutMusic(0.12f);
    // The source's volume sampled after every frame, each new value kept with the loudest
    // sample heard while it held.
    std::vector<float> volumes;
    std::vector<float> peaks;
    float volume = f.Music().GetVolume();
    // 102 frames are 1.02 s, while the three steps need about 0.15 s. A further change after the
    // volume returns to 1 would be recorded too and break the size check below.
    for (int frame = 0; frame < 102; ++frame)
    {
        f.scope.Frame(0.01);
        const float now = f.Music().GetVolume();
        // Exact comparison is enough here: an untouched volume reads back as the same float.
        if (now != volume)
        {
            volumes.push_back(now);
            peaks.push_back(0.0f);
            volume = now;
        }
        // Two frames, or 0.02 s, have passed by now, which is less than the first wait.
        if (frame == 1)
        {
            EXPECT_TRUE(volumes.empty()) << "the first step waits 0.05 s";
        }
        // Mixed after the volume is sampled, so the peak belongs to the value just recorded.
        // Blocks heard before the first change have no entry and are dropped.
        const float peak = f.Hear(1);
        if (!peaks.empty())
            peaks.back() = std::max(peaks.back(), peak);
    }
    // From 0.12 the steps are 0.12 - 0.05 = 0.07 and then 0.02. The next would be -0.03, below 0,
    // so the track stops and the volume goes back to 1.
    const std::vector<float> expected = { 0.07f, 0.02f, 1.0f };
    ASSERT_EQ(volumes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(volumes[i], expected[i], 1e-5f) << i;
    EXPECT_GT(peaks[0], peaks[1]) << "heard quieter step by step";
    EXPECT_GT(peaks[1], 0.0f);
    EXPECT_EQ(peaks[2], 0.0f) << "full volume comes back only once the track has stopped";
    EXPECT_FALSE(f.Music().IsPlaying());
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
        SCOPED_TRACE(c.when);
        // The players are made once per controller, so each case needs a new fixture. On a shared
        // one, only the first case could set the switches before they exist.
        SoundFixture f;
        auto set = [&] {
            f.sound->SetEffectsMuted(c.effectsMuted);
            f.sound->SetMusicMuted(c.musicMuted);
        };
        if (c.setFirst)
            set();
        // A muted request still succeeds: the clip starts and is merely not heard.
        ASSERT_TRUE(f.sound->PlayClip("Sound1", false, 0.0f));
        ASSERT_TRUE(f.sound->PlayMusic(0, 1.0f));
        if (!c.setFirst)
            set();
        EXPECT_EQ(f.Effects().GetMute(), c.effectsMuted);
        EXPECT_EQ(f.Music().GetMute(), c.musicMuted);
        EXPECT_EQ(f.sound->musicPlayer->IsMuted(), c.musicMuted);
        // In the first row the effect is muted but the music at full volume is heard. In the third
        // both are muted and the mix is silent.
        EXPECT_EQ(f.Hear(2) > 0.0f, !(c.effectsMuted && c.musicMuted)) << "heard unless both are muted";
    }
}

TEST(SoundController, StopStopsOnlyTheCachedPlayingClip)
{
    SoundFixture f;
    EXPECT_TRUE(f.sound->StopClip("Sound9")) << "never played: nothing to do, and no player made";
    EXPECT_FALSE(f.sound->effectsPlayerObject);
    f.sound->PlaySound(9, true, 0.0f);
    // A one-shot over the loop: Sound1 is now cached and sounding, but the source's own clip is
    // still Sound9.
    f.sound->PlaySound(1, false, 0.0f);
    const struct
    {
        const char* name;
        bool stillPlaying;
    } steps[] = { { "Sound1", true }, { "Sound4", true }, { "Sound9", false } };
    // StopClip returns true in each case, so the playing state has to tell them apart. Sound1 is
    // cached but is not the source's clip, Sound4 was never cached, and Sound9 matches. Stopping
    // it silences the one-shot too, which had not run out because no block was mixed in between.
    for (const auto& s : steps)
    {
        EXPECT_TRUE(f.sound->StopClip(s.name));
        EXPECT_EQ(f.Effects().IsPlaying(), s.stillPlaying) << s.name;
    }
    EXPECT_EQ(f.Hear(2), 0.0f) << "the stopped loop is not heard";
    f.sound->PlaySound(9, true, 0.0f);
    EXPECT_GT(f.Hear(1), 0.0f);
    // Stopping by number ends the same loop, since number 9 stands for the clip name "Sound9".
    EXPECT_TRUE(f.sound->StopSound(9));
    EXPECT_FALSE(f.Effects().IsPlaying());
    EXPECT_EQ(f.Hear(2), 0.0f);
}

TEST(SoundController, FindsOrAddsOneListener)
{
    {
        SoundFixture f;
        ASSERT_TRUE(f.sound->PlayClip("Sound1", false, 0.0f));
        ASSERT_TRUE(api::Object::op_Implicit(f.sound->listener.Get()));
        EXPECT_EQ(f.sound->listener->get_gameObject().Get(), f.sound->get_gameObject().Get()) << "none in the scene: added to the controller";
        ScriptRef<api::AudioListener> added = f.sound->listener;
        // Making the music player must reuse the listener the effect request added, not add a
        // second one.
        ASSERT_TRUE(f.sound->PlayMusic(0, 1.0f));
        EXPECT_EQ(f.sound->listener.Get(), added.Get());
    }
    {
        SoundFixture f;
        ScriptRef<api::GameObject> camera = f.scope.MakeObject("Camera");
        // Added after the controller exists but before its first sound, so the listener has to be
        // found when the music is requested.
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
    // PlaySound returns nothing, so the failure shows only in the log, and the caller goes on to
    // the next request.
    f.sound->PlaySound(1, false, 0.0f);
    EXPECT_EQ(f.sound->played, played + 1) << "the request is still counted";
    EXPECT_FALSE(f.sound->PlayMusic(0, 1.0f));
    EXPECT_EQ(log.Count(std::string(lit::kSoundPlayerPrefabMissing) + lit::kEffectsPlayerPrefab), 1u);
    EXPECT_EQ(log.Count(std::string(lit::kSoundPlayerPrefabMissing) + lit::kMusicPlayerPrefab), 1u);
    // The line that announces the music player is logged even though the prefab is missing and no
    // player results.
    EXPECT_EQ(log.Count(lit::kMusicPlayerCreating), 1u);
    // Were the name kept, a later request for Music0 would be taken for the track already playing
    // and skipped.
    EXPECT_TRUE(f.sound->currentMusic.empty());
}
// A player bundle in a fresh folder under /tmp whose data folder the application reports while
// the scope lives; `above` is put between the folder and the bundle.
struct BundleScope
{
    std::string root;
    explicit BundleScope(const std::string& above)
    {
        // mkdtemp writes the folder's final name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/orvex-clips-XXXXXX";
        if (::mkdtemp(name) != nullptr)
            root = name;
        Bundle() = root + above + "/Game.app";
        PlatformFolderQueries queries;
        // The lambda captures nothing and hands out a raw character pointer, so the path lives in
        // a static string that outlasts the call. That string is shared, so one scope at a time
        // can be in use.
        queries.bundlePath = [] { return Bundle().c_str(); };
        SetPlatformFolderQueries(queries);
    }
    ~BundleScope()
    {
        // The default queries are put back first, so the application no longer reports the folder
        // when it is removed.
        SetPlatformFolderQueries(PlatformFolderQueries());
        // The overload with an error code does not throw, which a destructor must not do. A failed
        // removal is ignored.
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
        // An output stream does not create folders, so the file's parents are made first. The path
        // passed in starts with a slash, as it is appended straight to "/Data".
        std::filesystem::create_directories(path.parent_path());
        // The content is not audio and need not be: indexing takes names from the files and loads
        // the clips themselves from the resources.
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
        // Two resources whose files end up under one name: "A/Deal/Card" and "B/Deal/Card" both
        // become "Deal/Card", keeping the last folder and the file name without its extension.
        ScriptRef<api::AudioClip> laterCard = f.AddClip(lit::kSoundClipFolder, "B/Deal/Card");
        for (const char* file : { "/Resources/Sounds/Sound1.wav", "/Resources/Sounds/Sound9.ogg", "/Resources/Sounds/Table/Chip.mp3",
                                  "/Resources/Sounds/A/Deal/Card.wav", "/Resources/Sounds/B/Deal/Card.wav", "/Resources/Sounds/Notes.txt",
                                  "/Resources/Sounds/Sound1.wav.meta", "/Resources/Sounds/Gone.wav", "/Resources/Music/Music0.ogg",
                                  "/Resources/Music/Music1.wav" })
            bundle.Write(file);

        // Starts after the files are written and covers both index calls, so the counts below can
        // show that the music index logs no names.
        LogCapture log;
        f.sound->IndexEffectClips();
        f.sound->IndexMusicClips();

        std::vector<std::string> effects, music;
        for (const auto& entry : f.sound->effectClips)
            effects.push_back(entry.first);
        for (const auto& entry : f.sound->musicClips)
            music.push_back(entry.first);
        // A std::map iterates in key order, so the expected names are sorted whatever order the
        // files were visited in. Notes.txt and the .meta file are turned down by extension, and
        // Gone.wav has no resource to load.
        EXPECT_EQ(effects, (std::vector<std::string>{ "Deal/Card", "Sound1", "Sound9", "Table/Chip" }));
        EXPECT_EQ(music, (std::vector<std::string>{ "Music0" })) << "wav is not a music file";
        EXPECT_EQ(f.sound->effectClips["Table/Chip"].Get(), chip.Get());
        EXPECT_EQ(f.sound->effectClips["Deal/Card"].Get(), laterCard.Get()) << "the later file of a name replaces the earlier";
        for (const char* name : { "Sound1", "Sound9", "Table/Chip" })
            EXPECT_EQ(log.Count(std::string(lit::kSoundIndexedLine) + name), 1u) << name;
        EXPECT_EQ(log.Count(std::string(lit::kSoundIndexedLine) + "Deal/Card"), 2u);
        // Three names logged once and "Deal/Card" twice make five, although the cache holds four
        // entries.
        EXPECT_EQ(log.Count(lit::kSoundIndexedLine), 5u) << "only the effects log their names";
        EXPECT_EQ(log.Count(std::string(lit::kSoundClipMissing) + "Sounds/Gone"), 1u) << "a file without its resource is left out";

        // The indexed clip plays under the name its own lookup would find.
        ASSERT_TRUE(f.sound->PlayClip("Table/Chip", false, 0.0f));
        // Indexing plays nothing, so this request's one-shot is the first and only one on the
        // source.
        ASSERT_EQ(f.Effects().GetOneShotCount(), 1u);
    }
}

TEST(SoundController, IndexingWithoutClipFoldersCachesNothing)
{
    SoundFixture f;
    // Nothing is written into this bundle, so the data folder it reports does not exist on disk.
    BundleScope bundle("");
    LogCapture log;
    f.sound->IndexEffectClips();
    f.sound->IndexMusicClips();
    EXPECT_TRUE(f.sound->effectClips.empty());
    EXPECT_TRUE(f.sound->musicClips.empty());
    // A missing clip folder is an ordinary case and not an error: no line naming the controller is
    // logged.
    EXPECT_EQ(log.Count("SoundController"), 0u);
}
} // namespace soundcontrollertests
