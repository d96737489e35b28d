// The audio engine's data shared with other threads, under real threads (these run under
// ThreadSanitizer): a sample feed's lock-free ring between its writer and its reader, and the
// kit's own threads calling back into the engine (the feed's unit and the master unit on the
// mixer thread, the script clip's reader on the stream thread) while the main thread updates,
// destroys and restarts. Every wait is bounded; nothing here checks how long anything takes.
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioPluginHost.h"
#include "Runtime/Audio/AudioScratchArrays.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Core/GlobalCallbacks.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace audiothreadtests
{
using namespace audiotestscene;

template<class Condition>
bool WaitFor(Condition condition, const std::function<void()>& step = {}, int seconds = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (step)
            step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Offers one frame only when it fits (after the tail of the storage that holds no whole frame),
// so that nothing is dropped and every frame must come out once, in order.
bool WriteOneFrameIfItFits(SampleFeed& feed, const float* frame)
{
    const uint32_t frameBytes = feed.FrameBytes();
    const uint32_t write = feed.writeCounter.load(std::memory_order_relaxed);
    const uint32_t used = write - feed.readCounter.load(std::memory_order_acquire);
    const uint32_t toEnd = feed.capacity - (write & (feed.capacity - 1u));
    const uint32_t needed = toEnd < frameBytes ? toEnd + frameBytes : frameBytes;
    if (feed.capacity - used < needed)
        return false;
    return WriteSampleFeed(feed, frame, 1) == 1;
}

TEST(AudioSampleFeedThreads, AWriterAndAReaderThreadPassEveryFrameOnceInOrder)
{
    // 3-channel frames (12 bytes) on a 256-byte ring: the writer and the reader meet at the
    // storage's end over and over, where 4 bytes hold no frame.
    SampleFeed feed;
    std::vector<uint8_t> storage(256);
    feed.storage = storage.data();
    feed.ownsStorage = false;
    feed.capacity = 256;
    feed.channels = 3;
    constexpr uint32_t kFrames = 20000;

    std::thread writer([&feed] {
        for (uint32_t i = 1; i <= kFrames;)
        {
            const float value = static_cast<float>(i);
            const float frame[3] = { value, value, value };
            if (WriteOneFrameIfItFits(feed, frame))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    uint32_t next = 1, wrong = 0;
    std::thread reader([&] {
        std::vector<float> block(7 * 3);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (next <= kFrames && std::chrono::steady_clock::now() < deadline)
        {
            ReadSampleFeed(feed, block.data(), 7, 3);
            for (size_t f = 0; f < 7; ++f)
            {
                const float v = block[f * 3];
                if (v == 0.0f && block[f * 3 + 1] == 0.0f && block[f * 3 + 2] == 0.0f)
                    continue; // the ring ran dry: silence, never a frame
                if (v != static_cast<float>(next) || block[f * 3 + 1] != v || block[f * 3 + 2] != v)
                    ++wrong;
                ++next;
            }
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(kFrames + 1, next);
    EXPECT_EQ(0u, wrong);
    EXPECT_EQ(feed.writeCounter.load(), feed.readCounter.load());
}

TEST(AudioSampleFeedThreads, TheMixerThreadDrainsAFeedWhileTheSourceGoesAway)
{
    AudioTestScene scene({}, true, false);
    ASSERT_NE(nullptr, scene.manager->GetFMODSystem());
    GameObject* go = scene.Make("Video");
    AudioSource* source = scene.Add<AudioSource>(go);
    SampleFeed* feed = source->CreateSampleFeed(2, 48000);
    ASSERT_NE(nullptr, feed);

    // A decoder thread keeps writing until the feed is detached.
    std::atomic<uint32_t> written{ 0 };
    std::atomic<bool> stop{ false };
    std::thread decoder([&] {
        const float frames[2 * 64] = { 0.25f };
        while (!stop.load())
        {
            const uint32_t used = feed->writeCounter.load() - feed->readCounter.load();
            if (feed->capacity - used >= sizeof(frames))
                written += WriteSampleFeed(*feed, frames, 64);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // The kit's mixer thread reads what the decoder wrote.
    const uint32_t before = feed->readCounter.load();
    EXPECT_TRUE(WaitFor([&] { return feed->readCounter.load() - before > 48000u; }, [&] { scene.Frame(); }));
    // The source goes while the decoder writes: the feed stays, detached, for its writer to free.
    DestroyObjectHighLevel(go, true);
    EXPECT_TRUE(WaitFor([&] { return feed->detached.load(); }));
    const uint32_t writtenAtDetach = written.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    decoder.join();
    EXPECT_LE(written.load(), writtenAtDetach + 64u); // at most the write that was under way
    EXPECT_EQ(0u, WriteSampleFeed(*feed, std::vector<float>(2, 1.0f).data(), 1));
    EXPECT_GT(written.load(), 0u);
    if (feed->ownsStorage)
        FreeMemory(feed->storage, feed->label);
    DeleteSampleFeedRecord(feed);
    scene.Frame();
}

TEST(AudioKitCallbackThreads, KitThreadsCallBackWhileTheMainThreadUpdatesDestroysAndRestarts)
{
    AudioTestScene scene({}, true, false);
    AudioManager& m = *scene.manager;
    ASSERT_NE(nullptr, m.GetFMODSystem());
    // A streamed clip made from script: the kit's stream thread asks its reader for samples.
    AudioClip* streamed = scene.MakeClip("streamed", 1);
    ASSERT_TRUE(streamed->InitFromScript("streamed", 48000, 1, 48000, true));
    GameObject* go = scene.Make("Speaker");
    AudioSource* source = scene.Add<AudioSource>(go);
    source->SetAudioClip(streamed);
    source->SetLoop(true);
    source->Play();
    // The master unit counts the mixer thread's blocks into the host record the main thread reads.
    AudioPluginHostInfo& host = GetAudioPluginHostInfo();
    const uint64_t start = host.dspTick.load();
    EXPECT_TRUE(WaitFor([&] { return host.dspTick.load() > start + 12000; }, [&] { scene.Frame(); }));
    EXPECT_TRUE(source->IsPlaying());

    // A restart closes the kit under its running threads and starts it again.
    m.RequestReset();
    scene.Frame();
    ASSERT_NE(nullptr, m.GetFMODSystem());
    source->Play();
    const uint64_t restarted = host.dspTick.load();
    EXPECT_TRUE(WaitFor([&] { return host.dspTick.load() > restarted + 12000; }, [&] { scene.Frame(); }));

    // The clip goes while the stream thread may be reading it: the channel keeps its sound and
    // the reader, finding no clip, gives the kit no samples.
    Object::DestroyAndFree(streamed);
    const uint64_t orphaned = host.dspTick.load();
    EXPECT_TRUE(WaitFor([&] { return host.dspTick.load() > orphaned + 12000; }, [&] { scene.Frame(); }));
    source->Stop(true);
    scene.Frame();
    EXPECT_FALSE(source->IsPlaying());
}
TEST(AudioKitCallbackThreads, AScriptFilterOnTheMixerThreadAndTheMainThreadShareTheScratchArrays)
{
    AudioTestScene scene({}, true, false);
    AudioManager& m = *scene.manager;
    ASSERT_NE(nullptr, m.GetFMODSystem());
    const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName("MonoBehaviour");
    if (type == nullptr)
        GTEST_SKIP() << "no behaviour class in this program";
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(type));
    ASSERT_NE(nullptr, behaviour);
    // A script filter's unit in the listener chain: the mixer thread runs its read callback,
    // which asks the manager for the scratch arrays while the main thread asks too.
    AudioCustomFilter* filter = NewAudioRecord<AudioCustomFilter>(behaviour);
    FMOD::DSP* dsp = filter->GetOrCreateDSP();
    ASSERT_NE(nullptr, dsp);
    dsp->setBypass(false);
    ASSERT_EQ(FMOD_OK, m.GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr));
    AudioPluginHostInfo& host = GetAudioPluginHostInfo();
    const uint64_t start = host.dspTick.load();
    // The mixer thread needs the record first; the main thread asks for it while the mixer
    // goes on using it.
    EXPECT_TRUE(WaitFor([&] { return host.dspTick.load() > start + 12000; }, [&] { scene.Frame(); }));
    AudioScratchArrays* seen = nullptr;
    const uint64_t later = host.dspTick.load();
    EXPECT_TRUE(WaitFor([&] { return host.dspTick.load() > later + 12000; }, [&] {
        seen = m.GetScratchArrays();
        scene.Frame();
    }));
    // One record, whoever made it.
    EXPECT_EQ(seen, m.GetScratchArrays());
    DeleteAudioRecord(filter);
    Object::DestroyAndFree(behaviour);
}

// The kit calls back on the same few threads for as long as it runs: a thread a script callback
// attached stays attached when the callback's scope ends.
TEST(AudioKitCallbackThreads, AKitThreadStaysAttachedAfterItsScriptCallback)
{
    // The runtime this test attaches to is its own: run in a process of its own, no other test
    // has started one before it.
    scripthosttest::ScriptHostScope host;
    AudioTestScene scene({}, true, false);
    ScriptDomain* domain = ScriptDomainGet();
    ASSERT_NE(nullptr, domain);
    bool during = false, after = false;
    std::thread kit([&] {
        {
            AudioScriptThreadScope attach(domain);
            during = IsThreadAttachedToScriptRuntime();
        }
        after = IsThreadAttachedToScriptRuntime();
    });
    kit.join();
    EXPECT_TRUE(during);
    EXPECT_TRUE(after);
}

int s_ConfigurationChanges = 0;
void CountConfigurationChange()
{
    ++s_ConfigurationChanges;
}

TEST(AudioKitCallbackThreads, ADeviceListChangeThatKeepsTheDriverTellsScriptsWithoutARestart)
{
    // SDL's dummy driver: a device list of one, mixed on SDL's audio thread. The other audio
    // tests run headless again whatever happens here.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct HeadlessAgain
    {
        ~HeadlessAgain() { AudioKit::SetHeadless(true); }
    } headlessAgain;
    AudioTestScene scene([](AudioManager&) { AudioKit::SetHeadless(false); }, true, false);
    AudioManager& m = *scene.manager;
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    if (m.GetFMODSystem() != nullptr)
        m.GetFMODSystem()->getOutput(&output);
    int drivers = 0;
    if (m.GetFMODSystem() != nullptr)
        m.GetFMODSystem()->getNumDrivers(&drivers);
    if (output != FMOD_OUTPUTTYPE_SDL || drivers == 0)
        GTEST_SKIP() << "SDL's dummy audio driver could not be opened here";
    AudioClip* clip = scene.MakeClip("tone", 44100);
    GameObject* go = scene.Make("Speaker");
    AudioSource* source = scene.Add<AudioSource>(go);
    source->SetAudioClip(clip);
    source->SetLoop(true);
    source->Play();
    scene.Frame();
    const SoundChannel playing = source->GetMainChannel();
    ASSERT_TRUE(playing.IsValid());

    s_ConfigurationChanges = 0;
    GetGlobalCallbacks().audioConfigurationChanged.Register(&CountConfigurationChange);
    // The device list changes on another thread; the kit tells the manager in its next update,
    // the driver in use is still there, so scripts hear of it and nothing restarts.
    SDL_Event added{};
    added.type = SDL_AUDIODEVICEADDED;
    added.adevice.iscapture = 0;
    std::thread([&added] { SDL_PushEvent(&added); }).join();
    EXPECT_TRUE(WaitFor([] { return s_ConfigurationChanges > 0; }, [&] { scene.Frame(); }));
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&CountConfigurationChange);
    EXPECT_EQ(1, s_ConfigurationChanges);
    EXPECT_FALSE(m.IsResetDue());
    EXPECT_TRUE(playing.IsValid());
    source->Stop(true);
    scene.Frame();
}
} // namespace audiothreadtests
