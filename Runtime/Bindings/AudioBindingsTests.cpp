// The audio source and clip calls over the real audio engine (the kit headless and stepped):
// sample writes and their refusals, clips made from code, refused pitch values, the delay forms
// of play heard in the mix, and the calls that return before they look at their receiver.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Testing/LogCapture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace audiobindingstests
{
using namespace bindingstest;
using audiotestscene::AudioTestScene;

struct AudioWorld
{
    BindingsScope host;
    AudioTestScene scene;
    GameObject* go = scene.Make("Speaker");
    AudioSource* source = scene.Add<AudioSource>(go);
    AudioListener* ears = scene.Add<AudioListener>(go);

    AudioWorld() { source->m_PlayOnAwake = false; }
};

ScriptRef<ScriptArray> Floats(size_t count, float value = 0.5f)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptGetCorlibClasses().single, count);
    for (size_t i = 0; i < count; ++i)
        array->At<float>(i) = value;
    return array;
}

// The first stereo frame of the mix that is not silent, -1 when all are.
long FirstHeardFrame(const std::vector<float>& mixed)
{
    for (size_t i = 0; i < mixed.size(); ++i)
        if (std::fabs(mixed[i]) > 1e-6f)
            return long(i / 2);
    return -1;
}
} // namespace audiobindingstests

using namespace audiobindingstests;

TEST(AudioClipBindings, SetDataWritesWholeFramesAndRefusesBadOffsetsAndData)
{
    AudioWorld w;
    auto setData = Resolve<int32_t(ScriptObject*, ScriptArray*, int32_t)>("OrvexEngine.AudioClip::SetData(System.Single[],System.Int32)");
    auto samples = Resolve<int32_t(ScriptObject*)>("OrvexEngine.AudioClip::get_samples()");
    auto length = Resolve<float(ScriptObject*)>("OrvexEngine.AudioClip::get_length()");
    AudioClip* clip = w.scene.MakeClip("pair", 3, 2);
    ScriptObject* managed = Managed(clip);
    EXPECT_EQ(3, samples(managed));
    EXPECT_FLOAT_EQ(1.0f, length(Managed(w.scene.MakeClip("second", 44100))));

    struct Case
    {
        const char* what;
        size_t floats; // 0 with null: a null array
        bool null;
        int32_t offset;
        const char* raised;
        int32_t result;
    };
    const char* badOffset = "AudioClip.SetData failed; invalid offsetSamples";
    const char* badData = "AudioClip.SetData failed; invalid data";
    const Case cases[] = {
        // Seven floats over two channels are three frames: the clip holds exactly three.
        { "seven floats", 7, false, 0, nullptr, 1 },
        { "offset -1", 2, false, -1, badOffset, 0 },
        { "offset at the frame count", 2, false, 3, badOffset, 0 },
        { "an empty array", 0, false, 0, badData, 0 },
        { "a null array", 0, true, 0, badData, 0 },
        { "the last frame", 2, false, 2, nullptr, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptRef<ScriptArray> data = c.null ? ScriptRef<ScriptArray>() : Floats(c.floats);
        int32_t result = -1;
        const Raised r = Catch([&] { result = setData(managed, data.Get(), c.offset); });
        if (c.raised != nullptr)
        {
            EXPECT_EQ("System.ArgumentException", r.className);
            EXPECT_EQ(c.raised, r.message);
        }
        else
        {
            EXPECT_FALSE(r.raised) << r.message;
            EXPECT_EQ(c.result, result);
        }
    }

    // A clip without channels logs the no-data error and writes nothing.
    AudioClip* empty = Object::Produce<AudioClip>();
    empty->ResetToDefaults();
    empty->SetName("blank");
    {
        LogCapture log;
        EXPECT_EQ(0, setData(Managed(empty), Floats(2).Get(), 0));
        EXPECT_EQ(1u, log.Count("AudioClip.GetData failed; AudioClip blank contains no data"));
    }
    Object::DestroyAndFree(empty);
    EXPECT_EQ("System.NullReferenceException", Catch([&] { samples(nullptr); }).className);
}

TEST(AudioClipBindings, AClipMadeFromCodeIsBoundAndSizedWithSixteenBitChannels)
{
    AudioWorld w;
    auto construct = Resolve<ScriptObject*()>("OrvexEngine.AudioClip::Construct_Internal()");
    auto init = Resolve<void(ScriptObject*, ScriptString*, int32_t, int32_t, int32_t, int32_t)>(
        "OrvexEngine.AudioClip::Init_Internal(System.String,System.Int32,System.Int32,System.Int32,System.Boolean)");
    struct Case
    {
        int32_t channels;
        int32_t stored;
    };
    for (const Case& c : { Case{ 2, 2 }, Case{ 65537, 1 } })
    {
        SCOPED_TRACE(c.channels);
        ScriptRef<ScriptObject> managed = Adopt(construct());
        ASSERT_TRUE(managed);
        AudioClip* clip = OptionalNative<AudioClip>(managed.Get());
        ASSERT_NE(nullptr, clip);
        EXPECT_NE(0, clip->GetInstanceID());
        init(managed.Get(), ScriptStringNew("made").Get(), 4410, c.channels, 44100, 0);
        EXPECT_EQ(c.stored, clip->GetChannelCount());
        EXPECT_EQ(4410u, clip->GetSampleCount());
        EXPECT_STREQ("made", clip->GetName());
        Object::DestroyAndFree(clip);
    }
}

TEST(AudioSourceBindings, RefusedPitchesAndNullClipsNeverLookAtTheReceiver)
{
    AudioWorld w;
    auto setPitch = Resolve<void(ScriptObject*, float)>("OrvexEngine.AudioSource::set_pitch(System.Single)");
    auto getPitch = Resolve<float(ScriptObject*)>("OrvexEngine.AudioSource::get_pitch()");
    auto oneShot = Resolve<void(ScriptObject*, ScriptObject*, float)>("OrvexEngine.AudioSource::PlayOneShot(OrvexEngine.AudioClip,System.Single)");
    ScriptObject* managed = Managed(w.source);
    setPitch(managed, 1.5f);
    const char* infinite = "Attempt to set pitch to infinite value from script ignored!";
    const char* nan = "Attempt to set pitch to NaN value from script ignored!";
    struct Case
    {
        const char* what;
        float pitch;
        bool nullReceiver;
        const char* warning;
        int32_t instanceID;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { "+inf", inf, false, infinite, w.source->GetInstanceID() },
        { "-inf", -inf, false, infinite, w.source->GetInstanceID() },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), false, nan, w.source->GetInstanceID() },
        { "+inf on null", inf, true, infinite, 0 },
        { "NaN on null", std::numeric_limits<float>::quiet_NaN(), true, nan, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const Raised r = Catch([&] { setPitch(c.nullReceiver ? nullptr : managed, c.pitch); });
        EXPECT_FALSE(r.raised);
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(c.warning, log.Entries()[0].message);
        EXPECT_EQ(0x200u, log.Entries()[0].mode);
        EXPECT_EQ(c.instanceID, log.Entries()[0].instanceID);
        EXPECT_EQ(1.5f, getPitch(managed));
    }
    EXPECT_EQ("System.NullReferenceException", Catch([&] { setPitch(nullptr, 2.0f); }).className);

    EXPECT_FALSE(Catch([&] { oneShot(nullptr, nullptr, 1.0f); }).raised);
    AudioClip* gone = w.scene.MakeClip("gone", 10);
    ScriptRef<ScriptObject> goneManaged(Managed(gone));
    Object::DestroyAndFree(gone);
    EXPECT_FALSE(Catch([&] { oneShot(nullptr, goneManaged.Get(), 1.0f); }).raised) << "a destroyed clip is no clip";
    AudioClip* click = w.scene.MakeClip("click", 441);
    EXPECT_EQ("System.NullReferenceException", Catch([&] { oneShot(nullptr, Managed(click), 1.0f); }).className);
}

TEST(AudioSourceBindings, DelaysStartPlaybackThatFarAheadInTheMix)
{
    using Play = void(ScriptObject*, uint64_t);
    using PlayDelayed = void(ScriptObject*, float);
    const char* playName = "OrvexEngine.AudioSource::Play(System.UInt64)";
    const char* playDelayedName = "OrvexEngine.AudioSource::PlayDelayed(System.Single)";
    struct Case
    {
        const char* what;
        std::function<void(ScriptObject*)> start;
        bool warned;
        double heardFrom; // seconds to the first sample heard, within one mixed block
    };
    const Case cases[] = {
        { "Play(44100)", [&](ScriptObject* s) { Resolve<Play>(playName)(s, 44100); }, true, 1.0 },
        { "Play(0)", [&](ScriptObject* s) { Resolve<Play>(playName)(s, 0); }, false, 0 },
        { "PlayDelayed(-1)", [&](ScriptObject* s) { Resolve<PlayDelayed>(playDelayedName)(s, -1.0f); }, false, 0 },
        { "PlayDelayed(0.5)", [&](ScriptObject* s) { Resolve<PlayDelayed>(playDelayedName)(s, 0.5f); }, false, 0.5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioWorld w;
        w.source->SetAudioClip(w.scene.MakeClip("tone", 88200));
        ScriptObject* managed = Managed(w.source);
        LogCapture log;
        c.start(managed);
        EXPECT_EQ(c.warned ? 1u : 0u, log.Count("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"));
        EXPECT_EQ(1, Resolve<int32_t(ScriptObject*)>("OrvexEngine.AudioSource::get_isPlaying()")(managed));
        int rate = 0;
        w.scene.manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_GT(rate, 0);
        const long expected = long(c.heardFrom * rate); // in mixed frames
        std::vector<float> mixed;
        int frames = 0;
        while (mixed.size() / 2 < size_t(expected) + 8192 && frames < 400)
        {
            w.scene.Frame(1, &mixed);
            ++frames;
        }
        const long heard = FirstHeardFrame(mixed);
        const long block = long(mixed.size() / 2 / size_t(frames));
        EXPECT_GE(heard, expected - block);
        EXPECT_LE(heard, expected + block);
    }
}
