// The audio kit on the stepped mixer: results, channels and groups, the DSP clock and delays,
// virtual voices, the unit graph, 3D and reverb, and a WAV-file run checked sample by sample.
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/Testing/AudioKitTesting.h"

#include <cstring>
#include <functional>
#include <limits>
#include <thread>

using namespace AudioKitTesting;

namespace
{
// One entry per callback that RecordCallback receives. Tests compare the channel pointer as a
// plain handle value, and compare the thread id with their own to prove that the callback ran
// inside their call to System::update.
struct CallbackRecord
{
    FMOD::Channel* channel;
    int type;
    std::thread::id thread;
};
// Static, so entries outlive the test that made them. AudioKitChannels::SetUp empties the list; a
// test on another fixture that records callbacks would have to clear it itself before counting.
std::vector<CallbackRecord> s_Callbacks;

// Casts the C handle back to FMOD::Channel* so that it compares equal to the pointer playSound
// gave the test. The two data arguments are ignored.
FMOD_RESULT RecordCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    s_Callbacks.push_back({ reinterpret_cast<FMOD::Channel*>(channel), type, std::this_thread::get_id() });
    return FMOD_OK;
}

// A callback that runs the kit's update again from inside its own (as the engine's sound
// manager does when a release flushes its disposed sounds).
FMOD::System* s_ReenteredSystem = nullptr;
// Records before it re-enters, so if the nested update ended the same channel again, CallbacksOf
// would count 2 for it. With s_ReenteredSystem null it behaves just like RecordCallback.
FMOD_RESULT ReenteringCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* a, void* b)
{
    RecordCallback(channel, type, a, b);
    if (s_ReenteredSystem)
        s_ReenteredSystem->update();
    return FMOD_OK;
}

// Counts matches for one channel and one type. The conditional applies to the whole && expression,
// so a record adds 1 only when both parts match.
int CallbacksOf(FMOD::Channel* channel, int type)
{
    int n = 0;
    for (const auto& r : s_Callbacks)
        n += r.channel == channel && r.type == type ? 1 : 0;
    return n;
}
} // namespace

TEST(AudioKitResults, EachCodeHasItsText)
{
    struct Case
    {
        int code;
        const char* text;
    };
    // The last three rows cover codes outside the known range on both sides: 96 is the first above
    // it, and a negative code must also fall back to the general text instead of indexing a table.
    const Case cases[] = {
        { 0, "No errors." },
        { 10, "Error trying to allocate a channel." },
        { 19, "Error loading file." },
        { 23, "File not found." },
        { 25, "Unsupported file or audio format." },
        { 37, "An invalid parameter was passed to this function." },
        { 43, "Not enough memory or resources." },
        { 54, "Operation could not be performed because specified sound/DSP connection is not ready." },
        { 60, "Error initializing output device." },
        { 96, "Unknown error." },
        { 1000, "Unknown error." },
        { -1, "Unknown error." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(FMOD_ErrorString(static_cast<FMOD_RESULT>(c.code)), c.text);
    }
    // Every code up to 95 has a text of its own.
    for (int code = 0; code <= 95; ++code)
    {
        SCOPED_TRACE(code);
        EXPECT_STRNE(FMOD_ErrorString(static_cast<FMOD_RESULT>(code)), "Unknown error.");
        // Being different from the fallback is not enough, since an empty string would pass that
        // check. More than five characters rules out empty and stub texts.
        EXPECT_GT(std::strlen(FMOD_ErrorString(static_cast<FMOD_RESULT>(code))), 5u);
    }
    FMOD_DEBUGLEVEL level = 1;
    EXPECT_EQ(FMOD::Debug_GetLevel(&level), FMOD_ERR_UNSUPPORTED);
    EXPECT_EQ(FMOD::Debug_SetLevel(0x09000000), FMOD_ERR_UNSUPPORTED);
}

class AudioKitChannels : public SteppedSystem
{
protected:
    void SetUp() override
    {
        // The base class starts the stepped system that the tests use as `system`, so it has to
        // run first.
        SteppedSystem::SetUp();
        s_Callbacks.clear();
    }
};

// Each case changes the channel or its groups before the first block; the mix of a 480 Hz mono
// sine (amplitude 0.5) is then measured on both sides against the plain case.
TEST_F(AudioKitChannels, ParametersShapeTheMix)
{
    struct Case
    {
        const char* name;
        // Runs after the channel is unpaused and before the first Mix, so it sees a live channel
        // on a freshly started system and may create groups there.
        std::function<void(FMOD::System*, FMOD::Channel*)> setup;
        double left, right;   // RMS relative to a centred, full-volume voice
        double crossings;     // zero crossings relative to the plain case
    };
    // Uses EXPECT_EQ because ASSERT_EQ returns without a value and so cannot stand in a lambda
    // that returns a pointer.
    auto group = [](FMOD::System* system, const char* name) {
        FMOD::ChannelGroup* g = nullptr;
        EXPECT_EQ(system->createChannelGroup(name, &g), FMOD_OK);
        return g;
    };
    // The plain case must stay first, because the loop takes its crossing count as the baseline
    // for the others. Panning keeps the near side at full level and lowers the far side: pan 0.5
    // gives left 1 - 0.5 = 0.5 and right 1. At 5 units the 3D voice is expected at 1/5 = 0.2, all
    // of it on the right.
    const Case cases[] = {
        { "plain", [](FMOD::System*, FMOD::Channel*) {}, 1, 1, 1 },
        { "volume", [](FMOD::System*, FMOD::Channel* c) { c->setVolume(0.5f); }, 0.5, 0.5, 1 },
        { "mute", [](FMOD::System*, FMOD::Channel* c) { c->setMute(true); }, 0, 0, 0 },
        { "paused", [](FMOD::System*, FMOD::Channel* c) { c->setPaused(true); }, 0, 0, 0 },
        { "pan left", [](FMOD::System*, FMOD::Channel* c) { c->setPan(-1.0f); }, 1, 0, 1 },
        { "pan half right", [](FMOD::System*, FMOD::Channel* c) { c->setPan(0.5f); }, 0.5, 1, 1 },
        { "frequency doubled", [](FMOD::System*, FMOD::Channel* c) { c->setFrequency(96000.0f); }, 1, 1, 2 },
        { "group volume",
          [&](FMOD::System* s, FMOD::Channel* c) {
              FMOD::ChannelGroup* g = group(s, "g");
              g->setVolume(0.5f);
              c->setChannelGroup(g);
          },
          0.5, 0.5, 1 },
        { "group mute",
          [&](FMOD::System* s, FMOD::Channel* c) {
              FMOD::ChannelGroup* g = group(s, "g");
              g->setMute(true);
              c->setChannelGroup(g);
          },
          0, 0, 0 },
        { "group audibility factor leaves the mix",
          [&](FMOD::System* s, FMOD::Channel* c) {
              // The factor is 0.5, yet the expected level stays 1 on both sides: it must not act
              // as a second volume.
              FMOD::ChannelGroup* g = group(s, "g");
              g->setAudibilityFactor(0.5f);
              c->setChannelGroup(g);
          },
          1, 1, 1 },
        { "nested group volumes multiply",
          [&](FMOD::System* s, FMOD::Channel* c) {
              FMOD::ChannelGroup* outer = group(s, "outer");
              FMOD::ChannelGroup* inner = group(s, "inner");
              // The channel joins only the inner group, so the outer volume can reach it only
              // through this link: 0.5 * 0.5 = 0.25.
              outer->addGroup(inner);
              outer->setVolume(0.5f);
              inner->setVolume(0.5f);
              c->setChannelGroup(inner);
          },
          0.25, 0.25, 1 },
        { "parent group pitch",
          [&](FMOD::System* s, FMOD::Channel* c) {
              FMOD::ChannelGroup* outer = group(s, "outer");
              FMOD::ChannelGroup* inner = group(s, "inner");
              outer->addGroup(inner);
              // Pitch is set on the outer group alone and must be inherited through the inner one.
              // Half pitch reads the source at half speed, so half as many zero crossings fall in
              // the same number of output frames.
              outer->setPitch(0.5f);
              c->setChannelGroup(inner);
          },
          1, 1, 0.5 },
        { "3D to the right, 5 units away",
          [](FMOD::System* s, FMOD::Channel* c) {
              c->setMode(FMOD_3D);
              FMOD_VECTOR at{ 5.0f, 0.0f, 0.0f };
              c->set3DAttributes(&at, nullptr);
              // Position takes effect in update, where the distance gain is worked out, so without
              // this call the first block would not yet have the 3D gains.
              s->update();
          },
          0, 0.2, 1 },
        { "3D with pan level 0 plays 2D",
          [](FMOD::System* s, FMOD::Channel* c) {
              c->setMode(FMOD_3D);
              // With pan level 0 the position below must have no effect. The same position in the
              // case above gives 0 and 0.2; here both sides stay at 1.
              c->set3DPanLevel(0.0f);
              FMOD_VECTOR at{ 5.0f, 0.0f, 0.0f };
              c->set3DAttributes(&at, nullptr);
              s->update();
          },
          1, 1, 1 },
    };
    const std::vector<float> sine = Sine(480.0, 1.0, 48000, 0.5f);
    // RMS of a sine is its amplitude over the square root of 2, here 0.5 / 1.414 = 0.354. Dividing
    // by it makes a centred, full-volume voice measure 1.
    const double full = 0.5 / std::sqrt(2.0);
    int plainCrossings = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new system, so groups, channels and clock from the case before cannot
        // affect it.
        Stop();
        Start(48000, 1024, 64, 32);
        FMOD::Sound* sound = PCMSound(sine, 1, 48000);
        ASSERT_NE(sound, nullptr);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        // Unpausing must come before the setup. The other way round, it would undo the "paused"
        // case, which would then be heard.
        channel->setPaused(false);
        c.setup(system, channel);
        std::vector<float> out = Mix(10);
        // Measuring starts at frame 1024, the second block, and covers the 9216 frames that remain
        // of the 10 blocks.
        EXPECT_NEAR(Rms(out, 2, 0, 1024) / full, c.left, 0.02);
        EXPECT_NEAR(Rms(out, 2, 1, 1024) / full, c.right, 0.02);
        // Some cases silence one side, so the count comes from whichever side still sounds. In the
        // plain case 9216 frames are 0.192 s, and 480 Hz crosses zero 960 times a second, which
        // gives about 184 crossings.
        int crossings = std::max(ZeroCrossings(out, 2, 0, 1024), ZeroCrossings(out, 2, 1, 1024));
        // Zero means "not measured yet". The plain case fills it on the first pass, so the later
        // silent cases, which count 0 themselves, never replace the baseline.
        if (plainCrossings == 0)
            plainCrossings = crossings;
        if (c.crossings == 0)
        {
            EXPECT_EQ(crossings, 0);
        }
        else
        {
            EXPECT_NEAR(static_cast<double>(crossings) / plainCrossings, c.crossings, 0.03);
        }
    }
}

TEST_F(AudioKitChannels, AMonoVoiceReachesEverySpeaker)
{
    // Relative RMS per output channel of a centred and of a hard-left mono voice.
    struct Case
    {
        FMOD_SPEAKERMODE mode;
        std::vector<double> centred, left;
    };
    // Hard left must silence just the right-hand outputs: index 1 in stereo, 1 and 3 in quad, 1
    // and 4 in surround, 1 and 5 in 5.1, and 1, 5 and 7 in 7.1. The outputs that belong to neither
    // side keep the full level, and a mono output ignores the pan.
    const Case cases[] = {
        { FMOD_SPEAKERMODE_MONO, { 1 }, { 1 } },
        { FMOD_SPEAKERMODE_STEREO, { 1, 1 }, { 1, 0 } },
        { FMOD_SPEAKERMODE_QUAD, { 1, 1, 1, 1 }, { 1, 0, 1, 0 } },
        { FMOD_SPEAKERMODE_SURROUND, { 1, 1, 1, 1, 1 }, { 1, 0, 1, 1, 0 } },
        { FMOD_SPEAKERMODE_5POINT1, { 1, 1, 1, 1, 1, 1 }, { 1, 0, 1, 1, 1, 0 } },
        { FMOD_SPEAKERMODE_7POINT1, { 1, 1, 1, 1, 1, 1, 1, 1 }, { 1, 0, 1, 1, 1, 0, 1, 0 } },
    };
    const std::vector<float> sine = Sine(480.0, 1.0, 48000, 0.5f);
    const double full = 0.5 / std::sqrt(2.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        for (bool hardLeft : { false, true })
        {
            Stop();
            Start(48000, 1024, 64, 32, c.mode);
            // `channels` is the stride for reading the interleaved mix and the bound of the loop
            // that indexes the expected values, so a mismatch has to stop the test here, before
            // that loop could run past the vector.
            ASSERT_EQ(channels, static_cast<int>(c.centred.size()));
            FMOD::Channel* channel = Play(PCMSound(sine, 1, 48000));
            // The pan is set before the first block and the RMS below includes that block, so the
            // pan must apply at once. A ramp from centre would leave far more than 0.01 on the
            // right-hand outputs.
            if (hardLeft)
                channel->setPan(-1.0f);
            std::vector<float> out = Mix(4);
            const std::vector<double>& expected = hardLeft ? c.left : c.centred;
            for (int o = 0; o < channels; ++o)
                EXPECT_NEAR(Rms(out, channels, o) / full, expected[static_cast<size_t>(o)], 0.01) << "output channel " << o << (hardLeft ? ", hard left" : "");
        }
    }
}

TEST_F(AudioKitChannels, LinearInterpolationAndGainRamps)
{
    // A ramp at 24 kHz played at 48 kHz: every other output frame lies halfway between two
    // source frames. Then the volume halves, and the next block ramps down to it.
    const int frames = 4096;
    std::vector<float> ramp(frames);
    std::vector<int16_t> ramp16(frames);
    for (int i = 0; i < frames; ++i)
    {
        // Dividing by 8192, a power of two, keeps each value and each halfway point exact in
        // float, so differences in the result come from the mixer and not from the test data.
        ramp[static_cast<size_t>(i)] = static_cast<float>(i) / 8192.0f;
        // 16-bit samples scale by 1/32768, and 4 * i / 32768 = i / 8192. The largest value, 4 *
        // 4095 = 16380, fits in int16_t.
        ramp16[static_cast<size_t>(i)] = static_cast<int16_t>(4 * i); // the same values
    }
    for (FMOD_SOUND_FORMAT format : { FMOD_SOUND_FORMAT_PCMFLOAT, FMOD_SOUND_FORMAT_PCM16 })
    {
        SCOPED_TRACE(format);
        FMOD_CREATESOUNDEXINFO ex = RawFloatInfo(ramp, 1, 24000);
        const char* data = reinterpret_cast<const char*>(ramp.data());
        if (format == FMOD_SOUND_FORMAT_PCM16)
        {
            // The info was filled in for float data, so both the format and the byte length must
            // change: 4096 frames of 2 bytes are 8192 bytes, half the float size. Keeping the
            // float length would make the sound read beyond ramp16.
            ex.format = format;
            ex.length = frames * 2;
            data = reinterpret_cast<const char*>(ramp16.data());
        }
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(data, FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_OFF, &ex, &sound), FMOD_OK);
        FMOD::Channel* channel = Play(sound);
        std::vector<float> out = Mix(2);
        // 511 is the interesting value: its halfway frame is output frame 1023, the last of the
        // first block, and it needs source frame 512, which the next block starts on.
        // Interpolation must therefore look across the block edge.
        for (int k : { 0, 1, 2, 3, 5, 100, 511, 1000 })
        {
            SCOPED_TRACE(k);
            for (int side = 0; side < 2; ++side)
            {
                // Output frame 2k falls exactly on source frame k. With two interleaved channels
                // that frame starts at index 4k, and the halfway frame 2k + 1 starts at 4k + 2.
                EXPECT_FLOAT_EQ(out[static_cast<size_t>(4 * k + side)], ramp[static_cast<size_t>(k)]);
                EXPECT_FLOAT_EQ(out[static_cast<size_t>(4 * k + 2 + side)], 0.5f * (ramp[static_cast<size_t>(k)] + ramp[static_cast<size_t>(k) + 1]));
            }
        }
        channel->setVolume(0.5f);
        out = Mix(1);
        for (int j : { 0, 1, 2, 3, 4, 512, 1021, 1022, 1023 })
        {
            SCOPED_TRACE(j);
            // Two blocks are already mixed, so this one starts at output frame 2048, and each
            // output frame advances the source by half a frame.
            const double source = (2048 + j) * 0.5;
            // The gain falls linearly from 1 at the first frame towards 0.5 at the end of the
            // block. For j = 512 the source is 1280, which gives 1280 / 8192 = 0.15625; times the
            // gain of 0.75 that is 0.1171875.
            const double expected = source / 8192.0 * (1.0 - 0.5 * j / 1024.0);
            EXPECT_NEAR(out[static_cast<size_t>(2 * j)], expected, 1e-5);
            EXPECT_NEAR(out[static_cast<size_t>(2 * j + 1)], expected, 1e-5);
        }
        channel->stop();
        // A stopped channel stays valid until the next update, so the update finishes it before
        // the sound it plays is released.
        system->update();
        sound->release();
    }
}

TEST_F(AudioKitChannels, StartPausedAndSilentUntilUnpaused)
{
    // The quarter-turn phase makes the first sample the peak, 0.5. A sine starting at phase 0 has
    // a first sample of 0, and the final check could not then find sound at frame 0.
    FMOD::Sound* sound = PCMSound(Sine(480.0, 1.0, 48000, 0.5f, 1, M_PI / 2), 1, 48000);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    bool paused = false;
    ASSERT_EQ(channel->getPaused(&paused), FMOD_OK);
    EXPECT_TRUE(paused);
    std::vector<float> silent = Mix(3);
    EXPECT_EQ(FirstNonZero(silent, 2), -1);
    // Starts at a wrong value, so the check passes only if getPosition really writes 0.
    unsigned int position = 1;
    channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(position, 0u); // nothing advances while paused
    channel->setPaused(false);
    std::vector<float> heard = Mix(1);
    EXPECT_EQ(FirstNonZero(heard, 2), 0);
}

TEST_F(AudioKitChannels, EndAndStopCallbacksRunOnceInsideUpdate)
{
    FMOD::Sound* shortSound = PCMSound(Sine(480.0, 0.1, 48000, 0.5f), 1, 48000);
    FMOD::Sound* longSound = PCMSound(Sine(480.0, 2.0, 48000, 0.5f), 1, 48000);
    FMOD::Channel* ending = Play(shortSound);
    FMOD::Channel* stopped = Play(longSound);
    // Plays the same sound as `ending`, so both are due to end in the same update, and the nested
    // update runs while other channels may still be waiting for their callbacks.
    FMOD::Channel* reentering = Play(shortSound);
    ASSERT_EQ(ending->setCallback(RecordCallback), FMOD_OK);
    ASSERT_EQ(stopped->setCallback(RecordCallback), FMOD_OK);
    ASSERT_EQ(reentering->setCallback(ReenteringCallback), FMOD_OK);
    // Set before the update that delivers the callbacks and cleared straight after it, so no later
    // callback re-enters through this pointer.
    s_ReenteredSystem = system;
    Mix(10); // 10240 frames: the 0.1 s sound (4800 frames) has ended
    EXPECT_TRUE(s_Callbacks.empty()) << "callbacks wait for System::update";
    bool playing = true;
    // The handle of a channel that ran out is still valid here and reports "not playing". It
    // becomes invalid only once update has delivered the end callback.
    ASSERT_EQ(ending->isPlaying(&playing), FMOD_OK);
    EXPECT_FALSE(playing);
    // An explicit stop goes the same way as running out: the end callback is left for the next
    // update and not run from inside stop.
    ASSERT_EQ(stopped->stop(), FMOD_OK);
    ASSERT_EQ(stopped->isPlaying(&playing), FMOD_OK); // still a channel until its callback ran
    EXPECT_FALSE(playing);
    ASSERT_EQ(system->update(), FMOD_OK);
    s_ReenteredSystem = nullptr;
    EXPECT_EQ(CallbacksOf(ending, FMOD_CHANNEL_CALLBACKTYPE_END), 1);
    EXPECT_EQ(CallbacksOf(stopped, FMOD_CHANNEL_CALLBACKTYPE_END), 1);
    EXPECT_EQ(CallbacksOf(reentering, FMOD_CHANNEL_CALLBACKTYPE_END), 1) << "an update inside the callback does not end it twice";
    for (const auto& r : s_Callbacks)
        EXPECT_EQ(r.thread, std::this_thread::get_id());
    ASSERT_EQ(system->update(), FMOD_OK);
    // Three channels, one end each. The second update must not deliver any of them again.
    EXPECT_EQ(s_Callbacks.size(), 3u);
    float volume = 0.0f;
    EXPECT_EQ(ending->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(stopped->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(stopped->getVolume(&volume), FMOD_ERR_INVALID_HANDLE);
    // A new channel in the freed voice is not reached through the old handle.
    FMOD::Channel* again = Play(longSound);
    // If a handle value were used again, code still holding the old pointer would control the new
    // sound. The stale handle must go on failing even while the new channel plays.
    EXPECT_NE(again, stopped);
    EXPECT_EQ(stopped->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(AudioKitChannels, VirtualVoicesByPriorityThenAudibility)
{
    Stop();
    // The last argument limits the system to two real voices, so with three channels playing one
    // has to be virtual.
    Start(48000, 1024, 64, 2);
    FMOD::Sound* sound = PCMSound(Sine(480.0, 2.0, 48000, 0.5f), 1, 48000);
    // Hides the fixture's own `channels`, the output channel count, within this test.
    FMOD::Channel* channels[3];
    for (auto*& c : channels)
    {
        c = Play(sound);
        c->setCallback(RecordCallback);
    }
    channels[2]->setVolume(0.2f); // the least audible goes virtual
    // Real and virtual voices are chosen in update. Priorities are still equal here, so audibility
    // decides: 1, 1 and 0.2 for two voices.
    ASSERT_EQ(system->update(), FMOD_OK);
    bool isVirtual[3];
    for (int i = 0; i < 3; ++i)
        channels[i]->isVirtual(&isVirtual[i]);
    EXPECT_FALSE(isVirtual[0]);
    EXPECT_FALSE(isVirtual[1]);
    EXPECT_TRUE(isVirtual[2]);
    EXPECT_EQ(CallbacksOf(channels[2], FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE), 1);
    EXPECT_EQ(s_Callbacks.size(), 1u);
    // A virtual voice is silent but keeps its time.
    Mix(2);
    unsigned int position = 0;
    channels[2]->getPosition(&position, FMOD_TIMEUNIT_PCM);
    // Two blocks of 1024 frames at the sound's own rate: the position moves on just as it would
    // for a heard voice, so the sound can come back at the right place.
    EXPECT_EQ(position, 2048u);
    ASSERT_EQ(channels[0]->stop(), FMOD_OK);
    // This one update both ends the stopped channel and gives its voice to the waiting one. The
    // callback runs on each change, so the count for channels[2] goes to 2: once on going virtual
    // and once on coming back.
    ASSERT_EQ(system->update(), FMOD_OK);
    channels[2]->isVirtual(&isVirtual[2]);
    EXPECT_FALSE(isVirtual[2]);
    EXPECT_EQ(CallbacksOf(channels[2], FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE), 2);
    EXPECT_EQ(CallbacksOf(channels[0], FMOD_CHANNEL_CALLBACKTYPE_END), 1);
    // Priority wins over audibility: a quiet but important voice stays real.
    channels[2]->setPriority(0);
    channels[1]->setVolume(1.0f);
    // The newcomer ties with channels[1] in both priority and volume, and the check below expects
    // the newcomer to be the one that goes virtual.
    FMOD::Channel* loud = Play(sound);
    ASSERT_EQ(system->update(), FMOD_OK);
    bool loudVirtual = false;
    loud->isVirtual(&loudVirtual);
    channels[2]->isVirtual(&isVirtual[2]);
    EXPECT_FALSE(isVirtual[2]);
    EXPECT_TRUE(loudVirtual);
}

TEST_F(AudioKitChannels, DSPClockCountsMixedFrames)
{
    Mix(10);
    // hi starts at 1 so that the expected 0 has to be written by the call. 10 blocks of 1024
    // frames make 10240, which fits wholly in the low word.
    unsigned int hi = 1, lo = 0;
    ASSERT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 10240u);
}

TEST_F(AudioKitChannels, DelaysPlaceStartEndAndPauseOnTheClock)
{
    // A constant signal makes every sounding frame nonzero, so the first and last nonzero frames
    // are the exact edges of the sound. The zero crossings of a sine would blur them.
    std::vector<float> dc(48000, 0.5f);
    FMOD::Sound* sound = PCMSound(dc, 1, 48000);
    // Moves the clock away from 0, so a delay wrongly taken as relative to the start of the
    // channel would show up as an error of 3072 frames.
    Mix(3);
    unsigned int hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    const uint64_t clock = (static_cast<uint64_t>(hi) << 32) | lo;
    ASSERT_EQ(clock, 3072u);
    struct Case
    {
        const char* name;
        FMOD_DELAYTYPE type;
        uint64_t at;
        long firstSound, lastSound; // frames after `clock`; -1: none
    };
    // Times are absolute clock values, and the frame at the given time is the first one affected:
    // an end at clock + 1000 leaves frames 0 to 999 audible. None of the times falls on a block
    // edge, so the mixer has to split a block. The start case sounds through to 10239, the last of
    // the 10 blocks mixed.
    const Case cases[] = {
        { "start", FMOD_DELAYTYPE_DSPCLOCK_START, clock + 4800, 4800, 10239 },
        { "end", FMOD_DELAYTYPE_DSPCLOCK_END, clock + 1000, 0, 999 },
        { "pause", FMOD_DELAYTYPE_DSPCLOCK_PAUSE, clock + 2500, 0, 2499 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        // Delays must be set while the channel is paused, before a block is mixed. The 64-bit
        // clock value is passed as its high and low halves.
        ASSERT_EQ(channel->setDelay(c.type, static_cast<unsigned int>(c.at >> 32), static_cast<unsigned int>(c.at)), FMOD_OK);
        unsigned int dh = 0, dl = 0;
        channel->getDelay(c.type, &dh, &dl);
        EXPECT_EQ((static_cast<uint64_t>(dh) << 32) | dl, c.at);
        channel->setPaused(false);
        std::vector<float> out = Mix(10);
        EXPECT_EQ(FirstNonZero(out, 2), c.firstSound);
        long last = -1;
        for (size_t i = 0; i < out.size() / 2; ++i)
            if (out[2 * i] != 0.0f)
                last = static_cast<long>(i);
        EXPECT_EQ(last, c.lastSound);
        channel->stop();
        system->update();
        Stop();
        // The times in the table were computed once from a clock of 3072, so each case needs a new
        // system brought to that same clock by three blocks. The sound belonged to the old system
        // and is made again too.
        Start(48000, 1024, 64, 32);
        sound = PCMSound(dc, 1, 48000);
        Mix(3);
    }
}

TEST_F(AudioKitChannels, LoopsAndBackwardsPlay)
{
    // A 1000-frame ramp: looping keeps it going; a negative frequency reads it backwards.
    std::vector<float> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1) / 1000.0f;
    FMOD::Sound* sound = PCMSound(ramp, 1, 48000, FMOD_LOOP_NORMAL | FMOD_2D);
    FMOD::Channel* looping = Play(sound);
    std::vector<float> out = Mix(3);
    EXPECT_FLOAT_EQ(out[2 * 999], 1.0f);
    EXPECT_FLOAT_EQ(out[2 * 1000], 0.001f); // back at the start
    // Frame 2500 is in the third pass: 2500 - 2 * 1000 = 500.
    EXPECT_FLOAT_EQ(out[2 * 2500], ramp[500]);
    looping->stop();
    system->update();
    // Both loop points are inclusive, so this loop is 100 frames long. Playback still begins at
    // frame 0, reaches 299, and then returns to 200, not to the start of the sound.
    ASSERT_EQ(sound->setLoopPoints(200, FMOD_TIMEUNIT_PCM, 299, FMOD_TIMEUNIT_PCM), FMOD_OK);
    FMOD::Channel* inner = Play(sound);
    out = Mix(1);
    EXPECT_FLOAT_EQ(out[2 * 299], ramp[299]);
    EXPECT_FLOAT_EQ(out[2 * 300], ramp[200]);
    inner->stop();
    system->update();
    FMOD::Channel* backwards = nullptr;
    // Started paused because the mode, position and direction must all be in place before the
    // first block. Otherwise it would begin forwards from frame 0.
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &backwards), FMOD_OK);
    // The sound was made to loop and still has its loop points, so looping is switched off for
    // this channel; otherwise the run backwards would not end at frame 0.
    backwards->setMode(FMOD_LOOP_OFF);
    ASSERT_EQ(backwards->setPosition(999, FMOD_TIMEUNIT_PCM), FMOD_OK);
    ASSERT_EQ(backwards->setFrequency(-48000.0f), FMOD_OK);
    backwards->setPaused(false);
    out = Mix(1);
    EXPECT_FLOAT_EQ(out[0], ramp[999]);
    EXPECT_FLOAT_EQ(out[2 * 10], ramp[989]);
    // Frames 999 down to 0 fill output frames 0 to 999, so output frame 1000 is the first one
    // after the end.
    EXPECT_EQ(out[2 * 1000], 0.0f);
    bool playing = true;
    backwards->isPlaying(&playing);
    EXPECT_FALSE(playing);
    // No update has run since the channel ended, so its handle is still valid and the error
    // concerns the position. The last valid frame is 999.
    EXPECT_EQ(backwards->setPosition(1000, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_POSITION); // past the end
}

// ---- the unit graph ------------------------------------------------------------------------------------
namespace
{
// Sum of squares and number of samples over all channels and blocks seen by RecordingRead; the
// root of their quotient is the RMS. MakeRecorder resets both, so one recorder at a time can be
// measured.
double s_RecordedSum = 0.0;
size_t s_RecordedCount = 0;

FMOD_RESULT RecordingRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int outchannels)
{
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(inchannels); ++i)
    {
        s_RecordedSum += static_cast<double>(in[i]) * in[i];
        ++s_RecordedCount;
    }
    // Passes the signal on unchanged, so the unit only observes and does not alter what is heard.
    // The plain copy takes input and output as having the same interleaved layout.
    std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned int>(outchannels));
    return FMOD_OK;
}

FMOD::DSP* MakeRecorder(FMOD::System* system)
{
    // Zero-initialised, so every callback other than read stays null.
    FMOD_DSP_DESCRIPTION description{};
    std::snprintf(description.name, sizeof(description.name), "Recorder");
    description.read = RecordingRead;
    FMOD::DSP* dsp = nullptr;
    EXPECT_EQ(system->createDSP(&description, &dsp), FMOD_OK);
    s_RecordedSum = 0.0;
    s_RecordedCount = 0;
    return dsp;
}

std::string NameOf(FMOD::DSP* dsp)
{
    // getInfo writes up to 32 characters of name. The null arguments skip the version, channel and
    // dialog size values.
    char name[32] = {};
    dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    return name;
}
} // namespace

using AudioKitGraph = SteppedSystem;

TEST_F(AudioKitGraph, GroupVolumeReachesAUnitOnTheMaster)
{
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    FMOD::ChannelGroup* ignoreVolume = nullptr;
    FMOD::ChannelGroup* useVolume = nullptr;
    ASSERT_EQ(system->createChannelGroup("FX_IgnoreVol", &ignoreVolume), FMOD_OK);
    ASSERT_EQ(system->createChannelGroup("FX_UseVol", &useVolume), FMOD_OK);
    ASSERT_EQ(master->addGroup(ignoreVolume), FMOD_OK);
    ASSERT_EQ(ignoreVolume->addGroup(useVolume), FMOD_OK);
    // The channel sits two groups below the master, so the volume has to be applied on the way up
    // for the master's unit to see it.
    ASSERT_EQ(useVolume->setVolume(0.5f), FMOD_OK);
    FMOD::DSP* recorder = MakeRecorder(system);
    FMOD::DSPConnection* connection = nullptr;
    ASSERT_EQ(master->addDSP(recorder, &connection), FMOD_OK);
    FMOD::DSP* head = nullptr;
    master->getDSPHead(&head);
    // addDSP puts the unit at the head of the group, above the group's own mixing, so it receives
    // the sum of everything below the master.
    EXPECT_EQ(head, recorder);
    FMOD::Channel* channel = Play(PCMSound(Sine(480.0, 1.0, 48000, 0.5f), 1, 48000));
    channel->setChannelGroup(useVolume);
    Mix(10);
    ASSERT_GT(s_RecordedCount, 0u);
    // Amplitude 0.5 gives an RMS of 0.354, and the group volume halves it to 0.177. An unscaled
    // signal would be far outside the tolerance.
    EXPECT_NEAR(std::sqrt(s_RecordedSum / s_RecordedCount), 0.5 * 0.5 / std::sqrt(2.0), 0.005);
    {
        FMOD::ChannelGroup* parent = nullptr;
        useVolume->getParentGroup(&parent);
        EXPECT_EQ(parent, ignoreVolume);
        int count = 0;
        useVolume->getNumChannels(&count);
        EXPECT_EQ(count, 1);
        FMOD::Channel* listed = nullptr;
        useVolume->getChannel(0, &listed);
        EXPECT_EQ(listed, channel);
    }
}

TEST_F(AudioKitGraph, TheReverbUnitSitsBesideTheMasterAndCanBeRerouted)
{
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    FMOD::ChannelGroup* ignoreVolume = nullptr;
    system->createChannelGroup("FX_IgnoreVol", &ignoreVolume);
    master->addGroup(ignoreVolume);
    master->addDSP(MakeRecorder(system), nullptr); // the engine's master unit sits on top
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(master->getDSPHead(&head), FMOD_OK);
    FMOD::DSP* output = nullptr;
    // The unit fed by the master's head is the final output, and the reverb feeds that same unit
    // beside the master. It is found by name among the inputs, so the test does not depend on
    // their order.
    ASSERT_EQ(head->getOutput(0, &output, nullptr), FMOD_OK);
    int inputs = 0;
    ASSERT_EQ(output->getNumInputs(&inputs), FMOD_OK);
    FMOD::DSP* reverb = nullptr;
    for (int i = 0; i < inputs; ++i)
    {
        FMOD::DSP* input = nullptr;
        output->getInput(i, &input, nullptr);
        if (NameOf(input) == "SFX Reverb")
            reverb = input;
    }
    ASSERT_NE(reverb, nullptr);
    // The engine's rerouting: the reverb leaves the output and joins the first group below the
    // master's head.
    FMOD::DSP* target = nullptr;
    // Walks down from the head: the recorder's input is the master's own unit, and that unit's
    // first input is the head of the group added to the master. The second call reads `target` as
    // its object before overwriting it.
    ASSERT_EQ(head->getInput(0, &target, nullptr), FMOD_OK);
    ASSERT_EQ(target->getInput(0, &target, nullptr), FMOD_OK);
    // Cuts only the outputs and keeps the inputs, so whatever feeds the reverb still reaches it
    // after the move.
    ASSERT_EQ(reverb->disconnectAll(false, true), FMOD_OK);
    ASSERT_EQ(target->addInput(reverb, nullptr), FMOD_OK);
    FMOD::DSP* below = nullptr;
    ignoreVolume->getDSPHead(&below);
    EXPECT_EQ(target, below);
    FMOD::DSP* reverbOutput = nullptr;
    reverb->getOutput(0, &reverbOutput, nullptr);
    EXPECT_EQ(reverbOutput, below);
    output->getNumInputs(&inputs);
    // Only the master's head is left on the output. If the old connection had stayed, the reverb
    // would be heard twice, directly and through the group.
    EXPECT_EQ(inputs, 1);
    EXPECT_EQ(reverb->release(), FMOD_ERR_BADCOMMAND); // the kit's own unit
}

TEST_F(AudioKitGraph, BypassActiveAndMixLevels)
{
    // 5000 Hz lies far above the 200 Hz cutoff set below, so the filter removes nearly all of it
    // when active, and a bypass that still filtered would be plain to see.
    const std::vector<float> high = Sine(5000.0, 1.0, 48000, 0.5f);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    FMOD::ChannelGroup* group = nullptr;
    system->createChannelGroup("g", &group);
    FMOD::DSP* lowpass = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowpass), FMOD_OK);
    ASSERT_EQ(lowpass->setParameter(FMOD_DSP_LOWPASS_CUTOFF, 200.0f), FMOD_OK);
    ASSERT_EQ(group->addDSP(lowpass, nullptr), FMOD_OK);
    FMOD::Channel* channel = Play(PCMSound(high, 1, 48000));
    channel->setChannelGroup(group);

    ASSERT_EQ(lowpass->setBypass(true), FMOD_OK);
    std::vector<float> passed = Mix(2);
    // ASSERT stops at the first differing frame instead of reporting up to 2048 of them. Exact
    // equality is right here because a bypassed unit must not touch the samples at all.
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_EQ(passed[2 * i], high[i]) << "frame " << i; // unchanged, sample for sample
    lowpass->setBypass(false);
    std::vector<float> filtered = Mix(4);
    // Skips the first block, in which the filter is only just switched in and settling.
    EXPECT_LT(Rms(filtered, 2, 0, 1024), 0.02 * Rms(passed, 2, 0));

    // A mix level on the group's connection to the master.
    lowpass->remove();
    FMOD::DSP* head = nullptr;
    // With the lowpass gone, the head is the group's own unit, and its first output connection is
    // the one that leads to the master.
    group->getDSPHead(&head);
    EXPECT_NE(head, lowpass);
    FMOD::DSPConnection* toMaster = nullptr;
    ASSERT_EQ(head->getOutput(0, nullptr, &toMaster), FMOD_OK);
    ASSERT_EQ(toMaster->setMix(0.25f), FMOD_OK);
    Mix(1); // the level ramps over one block
    std::vector<float> quiet = Mix(2);
    EXPECT_NEAR(Rms(quiet, 2, 0) / (0.5 / std::sqrt(2.0)), 0.25, 0.01);

    // An inactive head: the group is silent and its channel does not advance.
    head->setActive(false);
    unsigned int before = 0, after = 0;
    channel->getPosition(&before, FMOD_TIMEUNIT_PCM);
    std::vector<float> silent = Mix(2);
    channel->getPosition(&after, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(FirstNonZero(silent, 2), -1);
    // Unlike a virtual voice, which keeps its time while silent, a channel below an inactive unit
    // is not read at all, so its position stands still.
    EXPECT_EQ(before, after);
}

TEST_F(AudioKitGraph, UnitErrors)
{
    FMOD::DSP* a = nullptr;
    FMOD::DSP* b = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_MIXER, &a), FMOD_OK);
    ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_ECHO, &b), FMOD_OK);
    ASSERT_EQ(a->addInput(b, nullptr), FMOD_OK);
    // b already feeds a, so this connection would close a circle in which each unit needs the
    // other's output first. A unit feeding itself is the shortest such circle.
    EXPECT_EQ(b->addInput(a, nullptr), FMOD_ERR_DSP_CONNECTION); // a loop
    EXPECT_EQ(a->addInput(a, nullptr), FMOD_ERR_DSP_CONNECTION);
    FMOD::DSP* none = nullptr;
    EXPECT_EQ(system->createDSPByType(static_cast<FMOD_DSP_TYPE>(13), &none), FMOD_ERR_UNSUPPORTED);
    EXPECT_EQ(none, nullptr);
    struct Case
    {
        FMOD_DSP_TYPE type;
        int index;
        float value;
        FMOD_RESULT expected;
    };
    // Separates the two ways to be refused: a value outside the range of a known parameter gives
    // FMOD_ERR_INVALID_PARAM, while an index past the unit's last parameter gives
    // FMOD_ERR_INVALID_PARAMINDEX. The accepted rows show that the limits are not too tight.
    const Case cases[] = {
        { FMOD_DSP_TYPE_LOWPASS, FMOD_DSP_LOWPASS_CUTOFF, 5.0f, FMOD_ERR_INVALID_PARAM },
        { FMOD_DSP_TYPE_LOWPASS, FMOD_DSP_LOWPASS_RESONANCE, 10.0f, FMOD_OK },
        { FMOD_DSP_TYPE_LOWPASS, 2, 1.0f, FMOD_ERR_INVALID_PARAMINDEX },
        { FMOD_DSP_TYPE_HIGHPASS, FMOD_DSP_HIGHPASS_CUTOFF, 22000.0f, FMOD_OK },
        { FMOD_DSP_TYPE_ECHO, FMOD_DSP_ECHO_DELAY, 5001.0f, FMOD_ERR_INVALID_PARAM },
        { FMOD_DSP_TYPE_DISTORTION, FMOD_DSP_DISTORTION_LEVEL, 1.0f, FMOD_OK },
        { FMOD_DSP_TYPE_CHORUS, FMOD_DSP_CHORUS_DELAY, 0.05f, FMOD_ERR_INVALID_PARAM },
        { FMOD_DSP_TYPE_SFXREVERB, FMOD_DSP_SFXREVERB_REFLECTIONSDELAY, 0.5f, FMOD_ERR_INVALID_PARAM },
        { FMOD_DSP_TYPE_SFXREVERB, FMOD_DSP_SFXREVERB_LFREFERENCE, 1000.0f, FMOD_OK },
        { FMOD_DSP_TYPE_SFXREVERB, 14, 0.0f, FMOD_ERR_INVALID_PARAMINDEX },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.index);
        FMOD::DSP* unit = nullptr;
        ASSERT_EQ(system->createDSPByType(c.type, &unit), FMOD_OK);
        // `before` and `after` start at different impossible values, so two calls that wrote
        // nothing could not look like an unchanged parameter.
        float before = -1.0f;
        unit->getParameter(c.index, &before, nullptr, 0);
        EXPECT_EQ(unit->setParameter(c.index, c.value), c.expected);
        float after = -2.0f;
        // For an index that does not exist there is no value to read back, so the comparison is
        // skipped and only the error code counts.
        if (unit->getParameter(c.index, &after, nullptr, 0) == FMOD_OK)
        {
            EXPECT_EQ(after, c.expected == FMOD_OK ? c.value : before); // a refused value is not applied
        }
        unit->release();
    }
}

TEST_F(AudioKitGraph, BuiltinEffectsChangeTheSignal)
{
    // Each unit on the master, one at a time, against a 1 kHz sine: the output differs from the
    // input (and stays finite and bounded).
    const FMOD_DSP_TYPE types[] = { FMOD_DSP_TYPE_LOWPASS, FMOD_DSP_TYPE_HIGHPASS, FMOD_DSP_TYPE_ECHO, FMOD_DSP_TYPE_DISTORTION,
                                    FMOD_DSP_TYPE_CHORUS, FMOD_DSP_TYPE_SFXREVERB };
    const std::vector<float> tone = Sine(1000.0, 1.0, 48000, 0.5f);
    for (FMOD_DSP_TYPE type : types)
    {
        SCOPED_TRACE(type);
        Stop();
        Start(48000, 1024, 64, 32);
        FMOD::ChannelGroup* master = nullptr;
        system->getMasterChannelGroup(&master);
        FMOD::DSP* unit = nullptr;
        ASSERT_EQ(system->createDSPByType(type, &unit), FMOD_OK);
        if (type == FMOD_DSP_TYPE_SFXREVERB)
            unit->setParameter(FMOD_DSP_SFXREVERB_ROOM, 0.0f);
        // 10 ms is 480 frames, so the echo returns early in the 8192 frames mixed below. A delay
        // longer than about 170 ms would not return in that time, and the output would equal the
        // input.
        if (type == FMOD_DSP_TYPE_ECHO)
            unit->setParameter(FMOD_DSP_ECHO_DELAY, 10.0f);
        master->addDSP(unit, nullptr);
        Play(PCMSound(tone, 1, 48000));
        std::vector<float> out = Mix(8);
        double difference = 0.0;
        for (size_t i = 0; i < out.size() / 2; ++i)
        {
            ASSERT_TRUE(std::isfinite(out[2 * i]));
            ASSERT_LT(std::fabs(out[2 * i]), 4.0f);
            difference += std::fabs(out[2 * i] - tone[i]);
        }
        // The mean difference per frame must exceed 1 % of the sine's amplitude of 0.5, so
        // rounding alone cannot pass for an effect.
        EXPECT_GT(difference / (out.size() / 2), 0.005);
    }
}

// ---- 3D and reverb ----------------------------------------------------------------------------------
namespace
{
std::vector<float> s_RolloffDistances;
std::thread::id s_RolloffThread;
// Returns 0.25 whatever the distance, so a level of 0.25 in the mix can only come from this
// callback and not from a built-in distance curve. The distance is kept for the test to check
// separately.
float QuarterRolloff(FMOD_CHANNEL*, float distance)
{
    s_RolloffDistances.push_back(distance);
    s_RolloffThread = std::this_thread::get_id();
    return 0.25f;
}

// Valid settings shared by the reverb tests. The refusal test copies them and spoils one field at
// a time, so the rest must stay acceptable.
const FMOD_REVERB_PROPERTIES kHall = { 0, 5, 1.0f, -1000, -300, 0, 2.31f, 0.64f, 1.0f, -711, 0.012f, 83, 0.017f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F };

// A hall's reverb in a sphere round the origin: full within 10 units, gone beyond 20.
FMOD::Reverb* HallSphere(FMOD::System* system)
{
    FMOD::Reverb* reverb = nullptr;
    // Short-circuits, so properties are not set on a reverb that was not created. Any failed step
    // gives null, which callers check with ASSERT_NE.
    if (system->createReverb(&reverb) != FMOD_OK || reverb->setProperties(&kHall) != FMOD_OK)
        return nullptr;
    FMOD_VECTOR centre{ 0.0f, 0.0f, 0.0f };
    return reverb->set3DAttributes(&centre, 10.0f, 20.0f) == FMOD_OK ? reverb : nullptr;
}
} // namespace

using AudioKit3D = SteppedSystem;

TEST_F(AudioKit3D, TheRolloffCallbackGivesTheDistanceGain)
{
    s_RolloffDistances.clear();
    ASSERT_EQ(system->set3DRolloffCallback(QuarterRolloff), FMOD_OK);
    FMOD::Channel* channel = Play(PCMSound(Sine(480.0, 1.0, 48000, 0.5f), 1, 48000, FMOD_3D));
    FMOD_VECTOR at{ 0.0f, 0.0f, 3.0f }; // straight ahead
    channel->set3DAttributes(&at, nullptr);
    // Moving the channel must not call back on its own; the callback belongs to update, on the
    // thread that calls it.
    EXPECT_TRUE(s_RolloffDistances.empty());
    ASSERT_EQ(system->update(), FMOD_OK);
    ASSERT_EQ(s_RolloffDistances.size(), 1u);
    EXPECT_FLOAT_EQ(s_RolloffDistances[0], 3.0f);
    EXPECT_EQ(s_RolloffThread, std::this_thread::get_id());
    std::vector<float> out = Mix(4);
    const double full = 0.5 / std::sqrt(2.0);
    // A source straight ahead reaches both sides equally, so each shows the callback's gain in
    // full.
    EXPECT_NEAR(Rms(out, 2, 0) / full, 0.25, 0.01);
    EXPECT_NEAR(Rms(out, 2, 1) / full, 0.25, 0.01);
    // The listener turns to face +x: the source, at +z, is now on its left.
    FMOD_VECTOR forward{ 1.0f, 0.0f, 0.0f }, up{ 0.0f, 1.0f, 0.0f };
    // The null arguments leave position and velocity alone, so the distance stays 3 and the gain
    // stays 0.25; only the direction changes. In FMOD's default left-handed axes a listener facing
    // +x with +y up has +z on the left.
    system->set3DListenerAttributes(0, nullptr, nullptr, &forward, &up);
    system->update();
    // The new gains ramp in over one block, which is mixed and dropped so that the right side can
    // be measured as silent.
    Mix(1);
    out = Mix(4);
    EXPECT_NEAR(Rms(out, 2, 0) / full, 0.25, 0.01);
    EXPECT_NEAR(Rms(out, 2, 1), 0.0, 0.001);
}

TEST_F(AudioKit3D, ReverbSpheresFeedTheReverbByListenerPosition)
{
    // A short click, then silence: inside a sphere the reverb keeps sounding after the click.
    std::vector<float> click(48000, 0.0f);
    for (int i = 0; i < 480; ++i)
        click[static_cast<size_t>(i)] = 0.5f;
    ASSERT_NE(HallSphere(system), nullptr);
    struct Case
    {
        const char* name;
        float listenerX;
        int room;
        bool mutedGroup;
        bool tail;
    };
    // The sphere is full up to 10 and gone from 20, so 15 lies in the fading zone, where some
    // reverb must remain, and 30 lies outside. The last two cases stay at the centre and cut the
    // feed instead: once by the channel's own send level, once by its group.
    const Case cases[] = {
        { "inside", 0.0f, 0, false, true },
        { "between the radii", 15.0f, 0, false, true },
        { "outside", 30.0f, 0, false, false },
        { "inside, send off", 0.0f, -10000, false, false },
        { "inside, in a muted group", 0.0f, 0, true, false },
    };
    FMOD::Sound* sound = PCMSound(click, 1, 48000);
    FMOD::ChannelGroup* muted = nullptr;
    ASSERT_EQ(system->createChannelGroup("muted", &muted), FMOD_OK);
    muted->setMute(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FMOD_VECTOR listener{ c.listenerX, 0.0f, 0.0f };
        system->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr);
        FMOD::Channel* channel = Play(sound);
        FMOD_REVERB_CHANNELPROPERTIES send{ 0, c.room, 0, nullptr };
        channel->setReverbProperties(&send);
        if (c.mutedGroup)
            channel->setChannelGroup(muted);
        // Applies the new listener position before mixing, as the sphere's share depends on it.
        system->update();
        std::vector<float> out = Mix(20);
        // The click lasts 480 frames, so measuring from frame 4800 leaves its direct sound well
        // behind and any level found there is reverb.
        double tail = Rms(out, 2, 0, 4800, 20000);
        if (c.tail)
        {
            EXPECT_GT(tail, 1e-3);
        }
        else
        {
            // Exact zero, not a small tolerance: with no feed the reverb must add nothing at all.
            EXPECT_EQ(tail, 0.0);
        }
        if (c.mutedGroup)
        {
            EXPECT_EQ(FirstNonZero(out, 2), -1) << "a muted group is not heard through the reverb either";
        }
        channel->stop();
        system->update();
        // 100 blocks are 102400 frames, about 2.1 s. The system is kept between cases, so leftover
        // reverb would break a following case that expects exactly 0.
        Mix(100); // let the tail die
    }
}

TEST_F(AudioKit3D, ValuesThatAreNotNumbersAreRefused)
{
    // A 3D voice inside an active reverb sphere; then every position, direction and reverb value
    // that is not a number is refused, and the mix stays finite.
    FMOD::Reverb* reverb = HallSphere(system);
    ASSERT_NE(reverb, nullptr);
    const FMOD_REVERB_PROPERTIES room = kHall;
    // Looped, so the voice is certain to be still playing when the mix is checked at the end.
    FMOD::Channel* channel = Play(PCMSound(Sine(480.0, 1.0, 48000, 0.5f), 1, 48000, FMOD_3D | FMOD_LOOP_NORMAL));
    FMOD_VECTOR near{ 1.0f, 0.0f, 2.0f };
    channel->set3DAttributes(&near, nullptr);
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // Only the middle component is bad, so a check that looked at x alone would miss it. `far`
    // covers infinity, which must be refused with the same error.
    FMOD_VECTOR bad{ 0.0f, nan, 0.0f };
    FMOD_VECTOR far{ inf, 0.0f, 0.0f };
    struct Case
    {
        const char* name;
        // Holds the call back until the loop runs it, so a failure is reported under the name of
        // its case.
        std::function<FMOD_RESULT()> call;
    };
    const Case cases[] = {
        { "listener position", [&] { return system->set3DListenerAttributes(0, &bad, nullptr, nullptr, nullptr); } },
        { "listener velocity", [&] { return system->set3DListenerAttributes(0, nullptr, &far, nullptr, nullptr); } },
        { "listener forward", [&] { return system->set3DListenerAttributes(0, nullptr, nullptr, &bad, nullptr); } },
        { "listener up", [&] { return system->set3DListenerAttributes(0, nullptr, nullptr, nullptr, &far); } },
        { "channel position", [&] { return channel->set3DAttributes(&bad, nullptr); } },
        { "channel velocity", [&] { return channel->set3DAttributes(nullptr, &far); } },
        { "sphere position", [&] { return reverb->set3DAttributes(&bad, 10.0f, 20.0f); } },
        { "sphere decay time", [&] {
              // Works on a copy with a single bad field, so the refusal can only be due to that
              // field, and the shared settings stay valid for the next case.
              FMOD_REVERB_PROPERTIES p = room;
              p.DecayTime = nan;
              return reverb->setProperties(&p);
          } },
        { "sphere density", [&] {
              FMOD_REVERB_PROPERTIES p = room;
              p.Density = inf;
              return reverb->setProperties(&p);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), FMOD_ERR_INVALID_FLOAT);
    }
    system->update();
    std::vector<float> out = Mix(8);
    // One stored bad value would spread through the gains, and a reverb feeds its output back into
    // itself, so it would not go away. Checking every sample after an update shows that none was
    // kept.
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
    // Silence is finite too. This makes sure that the voice is still heard where it was last
    // validly placed.
    EXPECT_GT(Rms(out, 2, 0), 0.01);
}

// ---- a WAV file run ----------------------------------------------------------------------------------
TEST(AudioKitWavOutput, OneSecondOfSineBecomesAStereoFile)
{
    const std::string path = TempPath("sine.wav");
    // Removes a file left by an earlier run, so that the checks below cannot pass on old data.
    std::remove(path.c_str());
    // These settings belong to the kit as a whole, not to a system, and are made before the system
    // is created. That is why this test builds its own system and does not use the fixture.
    AudioKit::SetHeadless(true);
    AudioKit::SetStepped(true);
    AudioKit::SetWavOutputPath(path.c_str());
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND); // the file takes its place
    // 50 blocks of 960 frames are 48000 frames, exactly one second at 48 kHz, so the file length
    // can be checked to the frame.
    system->setDSPBufferSize(960, 4);
    system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
    ASSERT_EQ(system->init(32, 0, nullptr), FMOD_OK);
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    system->getOutput(&output);
    // No sound output was asked for, but the system must report the WAV writer, because the path
    // set above takes precedence.
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_WAVWRITER);
    const std::vector<float> sine = Sine(440.0, 1.0, 48000, 0.5f);
    FMOD::Sound* sound = RawFloatSound(system, sine, 1, 48000, FMOD_CREATESAMPLE);
    ASSERT_NE(sound, nullptr);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    channel->setVolume(1.0f);
    channel->setPaused(false);
    ASSERT_EQ(AudioKit::MixBlocks(system, 50, nullptr), FMOD_OK);
    // The system is released before the file is read, so the writer has finished with it.
    system->release();
    // Puts the kit-wide settings back, as later tests in the same process would otherwise write to
    // this file too.
    AudioKit::SetWavOutputPath(nullptr);
    AudioKit::SetStepped(false);
    AudioKit::SetHeadless(false);

    int fileChannels = 0, rate = 0;
    std::vector<float> frames = ReadSoundFile(path, &fileChannels, &rate);
    ASSERT_EQ(fileChannels, 2);
    EXPECT_EQ(rate, 48000);
    ASSERT_EQ(frames.size(), 48000u * 2);
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(c);
        // 0.5 over the square root of 2 is 0.354, so a centred mono voice must reach each side at
        // full level.
        EXPECT_NEAR(Rms(frames, 2, c), 0.354, 0.01);
        // 440 periods with two crossings each make 880. The margin of 2 allows for crossings that
        // fall right at the start or end of the file.
        EXPECT_NEAR(ZeroCrossings(frames, 2, c), 880, 2);
    }
    std::remove(path.c_str());
}
