// The audio kit with its threads running: the no-sound and WAV outputs mixing in real time, the
// stream thread, the loader, and the SDL2 output on SDL's dummy driver. The checks are on what
// happens, never on how long it takes (every wait is bounded, generously).
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/SubsoundContainer.h"
#include "Platform/AudioKit/Testing/AudioKitTesting.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

using namespace AudioKitTesting;

namespace
{
// Bumped in the callback and polled by the waits. SetUp zeroes it, so each test counts its own
// ends from nothing.
std::atomic<int> s_Ends{ 0 };
std::thread::id s_EndThread;
// A channel callback is told of more than ends, so the type is checked first. A channel that is
// stopped counts the same as one that plays out.
FMOD_RESULT CountEnd(FMOD_CHANNEL*, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_CHANNEL_CALLBACKTYPE_END)
    {
        ++s_Ends;
        s_EndThread = std::this_thread::get_id();
    }
    return FMOD_OK;
}

std::atomic<int> s_DeviceChanges{ 0 };
std::thread::id s_DeviceThread;
FMOD_RESULT CountDeviceChange(FMOD_SYSTEM*, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
    {
        ++s_DeviceChanges;
        s_DeviceThread = std::this_thread::get_id();
    }
    return FMOD_OK;
}

std::atomic<int> s_UnitBlocks{ 0 };
// Copies its input straight through, so the mix is unchanged and the count is the only effect. The
// size is in bytes over interleaved channels: 512 frames of stereo float are 512 * 2 * 4 = 4096.
FMOD_RESULT CountingUnit(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int outchannels)
{
    ++s_UnitBlocks;
    std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned int>(outchannels));
    return FMOD_OK;
}

// Polls about every 2 ms until the condition holds, or returns false at the deadline, leaving the
// caller to fail or go on. Pass the system when the awaited thing is delivered by update(), as the
// end callbacks are; pass nullptr to show that the kit's own threads get there without it.
template <class Condition>
bool WaitFor(Condition condition, FMOD::System* system, int seconds = 10)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (system)
            system->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Joins the two 32-bit halves of the clock. The high half is widened before the shift, since
// shifting a 32-bit value by 32 is undefined; hi = 1, lo = 5 gives 4294967301.
uint64_t Clock(FMOD::System* system)
{
    unsigned int hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

// Returns a running system that the caller must release, or nullptr after releasing one whose init
// failed, so that a test can assert or skip. The creation check is an EXPECT because ASSERT macros
// only work in functions returning void. Output and block size are set before init, which starts
// the mixing with them.
FMOD::System* StartThreaded(FMOD_OUTPUTTYPE output)
{
    FMOD::System* system = nullptr;
    EXPECT_EQ(FMOD::System_Create(&system), FMOD_OK);
    system->setOutput(output);
    system->setDSPBufferSize(512, 4);
    FMOD_RESULT result = system->init(32, 0, nullptr);
    if (result != FMOD_OK)
    {
        system->release();
        return nullptr;
    }
    return system;
}
} // namespace

// Headless mode and the WAV path outlive any one system, so TearDown puts both back even when an
// ASSERT has left the test early.
class AudioKitThreaded : public testing::Test
{
protected:
    void SetUp() override
    {
        AudioKit::SetHeadless(true);
        s_Ends = 0;
    }
    void TearDown() override
    {
        AudioKit::SetHeadless(false);
        AudioKit::SetWavOutputPath(nullptr);
    }
};

TEST_F(AudioKitThreaded, NoSoundOutputMixesInRealTime)
{
    FMOD::System* system = StartThreaded(FMOD_OUTPUTTYPE_NOSOUND);
    ASSERT_NE(system, nullptr);
    int drivers = -1;
    system->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 0);
    EXPECT_TRUE(WaitFor([&] { return Clock(system) > 0; }, nullptr)) << "the mixer thread advances the clock";
    // A unit on the master runs on the mixer thread while this thread plays and stops sounds.
    FMOD_DSP_DESCRIPTION description{};
    description.read = CountingUnit;
    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(system->createDSP(&description, &unit), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    master->addDSP(unit, nullptr);
    std::vector<float> samples = Sine(440.0, 0.05, 48000, 0.5f);
    FMOD::Sound* sound = RawFloatSound(system, samples, 1, 48000);
    ASSERT_NE(sound, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        FMOD::Channel* channel = nullptr;
        // Started paused, so that the callback and volume are in place before anything is heard; a
        // sound this short could otherwise end first.
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        channel->setCallback(CountEnd);
        channel->setVolume(0.5f);
        channel->setPaused(false);
        // Three channels play out and the last is cut short, and all four must report an end.
        if (i == 3)
            channel->stop();
    }
    EXPECT_TRUE(WaitFor([] { return s_Ends.load() == 4; }, system));
    // Ends are reported from update() on the thread that calls it, not from the mixer thread.
    EXPECT_EQ(s_EndThread, std::this_thread::get_id());
    EXPECT_GT(s_UnitBlocks.load(), 0);
    unit->release();
    sound->release();
    EXPECT_EQ(system->release(), FMOD_OK);
}

TEST_F(AudioKitThreaded, StreamsAndNonBlockingOpensOnTheirThreads)
{
    FMOD::System* system = StartThreaded(FMOD_OUTPUTTYPE_NOSOUND);
    ASSERT_NE(system, nullptr);
    std::vector<AudioKit::SubsoundSource> sources(2);
    for (auto& s : sources)
    {
        s.samples = Sine(330.0, 0.4, 48000, 0.5f);
        s.codec = AudioKit::kSubsoundVorbis;
    }
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(AudioKit::WriteSubsoundContainer(sources, bytes, nullptr));
    const std::string path = TempPath("threaded.oxsc");
    WriteFile(path, bytes);
    FMOD::Sound* container = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), FMOD_CREATESTREAM | FMOD_NONBLOCKING | FMOD_LOOP_OFF, nullptr, &container), FMOD_OK);
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    // The open runs on the loader, so the state is asked for until it is no longer loading. A
    // failed open also ends the wait, which is why the state itself is asserted next.
    EXPECT_TRUE(WaitFor([&] { return container->getOpenState(&state, nullptr, nullptr, nullptr) == FMOD_OK && state != FMOD_OPENSTATE_LOADING; },
                        nullptr));
    ASSERT_EQ(state, FMOD_OPENSTATE_READY);
    for (int i = 0; i < 2; ++i)
    {
        FMOD::Sound* stream = nullptr;
        ASSERT_EQ(container->getSubSound(i, &stream), FMOD_OK);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, stream, true, &channel), FMOD_OK);
        channel->setCallback(CountEnd);
        channel->setPaused(false);
    }
    EXPECT_TRUE(WaitFor([] { return s_Ends.load() == 2; }, system)) << "both streams play to their end";
    container->release();
    system->release();
    std::remove(path.c_str());
}

namespace
{
// A user stream whose reads, once armed, wait on the stream thread until the test lets them go.
struct HeldReads
{
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false, open = false;
    std::atomic<int> waiting{ 0 };
};
HeldReads* s_Held = nullptr;
FMOD_RESULT HeldRead(FMOD_SOUND*, void* data, unsigned int length)
{
    std::memset(data, 0, length);
    std::unique_lock<std::mutex> lock(s_Held->mutex);
    if (s_Held->armed)
    {
        ++s_Held->waiting;
        // The wait gives up the mutex, so the test can take it to set open. The predicate covers
        // spurious wakes, and as open is never cleared, later reads pass straight through.
        s_Held->changed.wait(lock, [] { return s_Held->open; });
    }
    return FMOD_OK;
}
} // namespace

TEST_F(AudioKitThreaded, ReleasingAStreamNeverHoldsUpTheMixer)
{
    FMOD::System* system = StartThreaded(FMOD_OUTPUTTYPE_NOSOUND);
    ASSERT_NE(system, nullptr);
    HeldReads held;
    s_Held = &held;
    FMOD_CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    // Length is in bytes: 48000 mono floats are 192000, one second.
    ex.length = 48000 * sizeof(float);
    ex.numchannels = 1;
    ex.defaultfrequency = 48000;
    ex.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    ex.pcmreadcallback = HeldRead;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(nullptr, FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_LOOP_NORMAL, &ex, &sound), FMOD_OK);
    {
        std::lock_guard<std::mutex> lock(held.mutex);
        // Armed only once the sound exists, so a read made during createSound returns at once
        // instead of blocking this thread, the only one that opens the gate.
        held.armed = true;
    }
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    ASSERT_TRUE(WaitFor([&] { return held.waiting.load() > 0; }, nullptr)) << "the stream thread reads again as the ring empties";
    // The release waits for the stream thread's read; the mixer goes on meanwhile.
    std::atomic<bool> released{ false };
    // The release needs a thread of its own: called here, it would wait for a read that only this
    // thread can let go.
    std::thread releaser([&] {
        sound->release();
        released = true;
    });
    const uint64_t before = Clock(system);
    // Four blocks of 512 are 2048 frames, more than a block already under way could account for.
    EXPECT_TRUE(WaitFor([&] { return Clock(system) > before + 4 * 512; }, nullptr)) << "the DSP clock goes on while the release waits";
    {
        std::lock_guard<std::mutex> lock(held.mutex);
        held.open = true;
    }
    held.changed.notify_all();
    releaser.join();
    EXPECT_TRUE(released.load());
    // Cleared only after the join, when the release has returned and no read can still need it.
    s_Held = nullptr;
    EXPECT_EQ(system->release(), FMOD_OK);
}

TEST_F(AudioKitThreaded, WavOutputWritesWhatItMixes)
{
    const std::string path = TempPath("threaded.wav");
    std::remove(path.c_str());
    AudioKit::SetWavOutputPath(path.c_str());
    FMOD::System* system = StartThreaded(FMOD_OUTPUTTYPE_AUTODETECT);
    ASSERT_NE(system, nullptr);
    // 0.25 is exact in binary floating point, so the samples can be compared with == after the
    // trip through the mixer and the file.
    std::vector<float> samples(4800, 0.25f);
    FMOD::Sound* sound = RawFloatSound(system, samples, 1, 48000);
    ASSERT_NE(sound, nullptr);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    channel->setCallback(CountEnd);
    channel->setPaused(false);
    EXPECT_TRUE(WaitFor([] { return s_Ends.load() == 1; }, system));
    // Released before reading, so that the file is finished.
    system->release();
    int channels = 0, rate = 0;
    std::vector<float> frames = ReadSoundFile(path, &channels, &rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 48000);
    size_t loud = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        loud += frames[i] == 0.25f ? 1 : 0;
    // Mono goes to both sides at full level: 4800 * 2 = 9600 samples. Counting them, rather than
    // checking positions, leaves room for silence before and after the sound.
    EXPECT_EQ(loud, 4800u * 2) << "the whole sound, on both sides";
    std::remove(path.c_str());
}

TEST_F(AudioKitThreaded, SDLOutputOnTheDummyDriver)
{
    // Undoes SetUp's headless mode, under which init refuses this output.
    AudioKit::SetHeadless(false);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    FMOD::System* system = StartThreaded(FMOD_OUTPUTTYPE_SDL);
    if (system == nullptr)
        GTEST_SKIP() << "SDL's dummy audio driver could not be opened here";
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    system->getOutput(&output);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_SDL);
    EXPECT_TRUE(WaitFor([&] { return Clock(system) > 4096; }, system)) << "SDL's audio thread pulls blocks";
    // A device that comes (SDL's event, from whichever thread pushes it) is told at the next update.
    s_DeviceChanges = 0;
    system->setCallback(CountDeviceChange);
    SDL_Event added{};
    added.type = SDL_AUDIODEVICEADDED;
    added.adevice.iscapture = 0;
    // Joined at once, so the event is already queued when the checks run: nothing is told on the
    // push, one change at the first update, and no repeat at the second.
    std::thread([&] { SDL_PushEvent(&added); }).join();
    EXPECT_EQ(s_DeviceChanges.load(), 0);
    system->update();
    EXPECT_EQ(s_DeviceChanges.load(), 1);
    EXPECT_EQ(s_DeviceThread, std::this_thread::get_id());
    system->update();
    EXPECT_EQ(s_DeviceChanges.load(), 1);
    EXPECT_EQ(system->release(), FMOD_OK);
}

TEST_F(AudioKitThreaded, HeadlessRefusesTheSDLOutput)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    int drivers = -1;
    system->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 0);
    system->setOutput(FMOD_OUTPUTTYPE_SDL);
    // The refusal comes from init, and the same system can then be given another output and
    // started.
    EXPECT_EQ(system->init(32, 0, nullptr), FMOD_ERR_OUTPUT_INIT);
    // The engine's fallback: the no-sound output, whose driver 0 describes itself.
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    // Starts as a value other than the expected one, so the check proves that the call filled it
    // in.
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    EXPECT_EQ(system->getDriverCaps(0, nullptr, nullptr, &mode), FMOD_OK);
    EXPECT_EQ(mode, FMOD_SPEAKERMODE_STEREO);
    ASSERT_EQ(system->init(32, 0, nullptr), FMOD_OK);
    EXPECT_EQ(system->release(), FMOD_OK);
}
