#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioKitHooks.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

namespace audiocliptests
{
using namespace audiotestscene;

// A user sound of `frames` mono frames in the format, opened through the sound manager.
SoundHandle MakeUserSound(FMOD_SOUND_FORMAT format, int32_t bytesPerSample, uint32_t frames)
{
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = frames * static_cast<uint32_t>(bytesPerSample);
    info.numchannels = 1;
    info.defaultfrequency = 44100;
    info.format = format;
    SoundHandle handle;
    EXPECT_EQ(FMOD_OK, GetSoundManager()->CreateSoundInternal(nullptr, FMOD_OPENUSER | FMOD_SOFTWARE | FMOD_CREATESAMPLE, &info, handle, 0, nullptr));
    return handle;
}

std::vector<uint8_t> Bytes(const SoundHandle& handle, uint32_t count)
{
    void *first = nullptr, *second = nullptr;
    unsigned int firstLength = 0, secondLength = 0;
    FMOD::Sound* sound = handle->GetFMODSound();
    EXPECT_EQ(FMOD_OK, sound->lock(0, count, &first, &second, &firstLength, &secondLength));
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(first), static_cast<uint8_t*>(first) + firstLength);
    sound->unlock(first, second, firstLength, secondLength);
    return bytes;
}

TEST(AudioSoundLayer, SetDataConvertsToTheSoundsFormatAndCutsWhatDoesNotFit)
{
    AudioTestScene scene;
    struct Case
    {
        FMOD_SOUND_FORMAT format;
        int32_t bytes;
        std::vector<uint8_t> expected; // of 0.5, -0.25
    };
    const Case cases[] = {
        { FMOD_SOUND_FORMAT_PCM8, 1, { 64, 0xe0 } },
        { FMOD_SOUND_FORMAT_PCM16, 2, { 0x00, 0x40, 0x00, 0xe0 } }, // 16384, -8192
        { FMOD_SOUND_FORMAT_PCM24, 3, { 0x00, 0x00, 0x40, 0x00, 0x00, 0xe0 } }, // 4194304, -2097152
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        SoundHandle handle = MakeUserSound(c.format, c.bytes, 2);
        ASSERT_TRUE(handle.IsValid());
        const float samples[] = { 0.5f, -0.25f };
        EXPECT_TRUE(handle->SetData(samples, 2, 0));
        EXPECT_EQ(c.expected, Bytes(handle, static_cast<uint32_t>(2 * c.bytes)));
    }

    AudioClip* clip = scene.MakeClip("short", 600);
    std::vector<float> data(1000, 0.5f);
    LogCapture log;
    EXPECT_TRUE(clip->SetData(data.data(), 1000, 0));
    EXPECT_EQ(1u, log.Count("Data too long to fit the audioclip: short. 400 sample(s) discarded"));
    // A clip changed from code is remembered, so that it can be put back as it was stored.
    EXPECT_TRUE(clip->GetModifiedClipNode().IsLinked());
}

// A failed open names the resource it was opened from; bytes opened from memory are no name, so
// the line says "(memory)" in their place.
TEST(AudioSoundLayer, AFailedOpenNamesItsResourceOrSaysMemory)
{
    AudioTestScene scene;
    const char garbage[] = "not a sound at all, only some bytes";
    struct Case
    {
        const char* nameOrData;
        FMOD_MODE mode;
        uint32_t length;
        const char* named;
    };
    const Case cases[] = {
        { "missing-sound.wav", FMOD_SOFTWARE | FMOD_CREATESAMPLE, 0, "missing-sound.wav" },
        { garbage, FMOD_OPENMEMORY | FMOD_SOFTWARE | FMOD_CREATESAMPLE, uint32_t(sizeof(garbage)), "(memory)" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named);
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = c.length;
        LogCapture log;
        SoundHandle handle;
        const FMOD_RESULT result = GetSoundManager()->CreateSoundInternal(c.nameOrData, c.mode, &info, handle, 0, nullptr);
        EXPECT_NE(FMOD_OK, result);
        EXPECT_FALSE(handle.IsValid());
        EXPECT_EQ(1u, log.Count(std::string("Error: Cannot create FMOD::Sound instance for resource ") + c.named + ", (" + FMODErrorText(result) + ")"));
    }
}

TEST(AudioSoundLayer, AnEndedChannelLeavesEveryHandleEmpty)
{
    AudioTestScene scene;
    AudioClip* clip = scene.MakeClip("blip", 64);
    SoundChannel channel = clip->CreateChannel(0, 0);
    ASSERT_TRUE(channel.IsValid());
    channel->SetLoop(false);
    SoundChannel copy = channel;
    scene.Frame(8);
    EXPECT_FALSE(channel.IsValid());
    EXPECT_FALSE(copy.IsValid());
}

// An instance that goes while one of its channels still plays takes that channel with it at
// once: the kit tells of a stopped channel's end only in its next update, so waiting for that
// inside the destruction would never end. The end callback that comes later finds no record.
TEST(AudioSoundLayer, AnInstanceThatGoesWhileItsChannelPlaysEndsItAtOnce)
{
    AudioTestScene scene;
    AudioClip* clip = scene.MakeClip("hum", 44100);
    SoundChannel channel = clip->CreateChannel(0, 0);
    ASSERT_TRUE(channel.IsValid());
    channel->SetLoop(true);
    scene.Frame(2);
    ASSERT_TRUE(channel.IsValid()) << "a looping channel still plays";
    SoundHandle::Instance* instance = clip->GetSound().GetInstance();
    ASSERT_NE(nullptr, instance);
    SoundManager* sounds = scene.manager->GetSoundManager();
    ASSERT_NE(nullptr, sounds);
    sounds->DisposeSound(instance);
    sounds->Update();
    EXPECT_FALSE(clip->GetSound().IsValid());
    EXPECT_FALSE(channel.IsValid());
    scene.Frame(4);
    EXPECT_FALSE(channel.IsValid());
}

// A mono 16-bit WAV file of `frames` frames of a constant level, as bytes.
std::vector<uint8_t> WavBytes(uint32_t frames, int16_t level = 8192, uint32_t rate = 44100)
{
    std::vector<uint8_t> out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&out](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    u32(36 + frames * 2);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(level));
    return out;
}

std::vector<std::string> s_KitCalls;
FMOD::Channel* s_TracedChannel = nullptr;
void RecordKitCall(FMOD::Channel* channel, const char* call)
{
    if (s_TracedChannel == nullptr || channel == s_TracedChannel)
        s_KitCalls.push_back(call);
}

TEST(AudioSoundLayer, AWaitingChannelReplaysItsParametersInTheFixedOrderWhenItsSoundLoads)
{
    AudioTestScene scene;
    // A sound the kit opens on its loader thread: a channel made meanwhile waits for it.
    const std::vector<uint8_t> wav = WavBytes(44100);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = static_cast<unsigned int>(wav.size());
    SoundHandle::Instance* instance = nullptr;
    ASSERT_EQ(FMOD_OK, SoundManager::CreateInstance(&instance, reinterpret_cast<const char*>(wav.data()),
                                                    FMOD_OPENMEMORY | FMOD_NONBLOCKING | FMOD_CREATESAMPLE | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF,
                                                    nullptr, 0, 0, &info));
    SoundHandle sound = GetSoundManager()->IntegrateFMODSound(instance, StreamedResource(), 0, -1, SoundHandle::kLoadStateLoadingContainer);
    ASSERT_TRUE(sound.IsValid());
    SoundChannel channel = sound.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    SoundChannelInstance& waiting = *channel.GetInstance();
    ASSERT_EQ(nullptr, waiting.GetFMODChannel());
    EXPECT_TRUE(waiting.IsDeferred());
    bool flag = true;
    EXPECT_EQ(FMOD_OK, waiting.isPlaying(&flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(FMOD_OK, waiting.isVirtual(&flag));
    EXPECT_TRUE(flag);

    // Set in the reverse of the replay order, so that only the replay can put them in order.
    const FMOD_VECTOR position{ 1, 2, 3 }, velocity{ 4, 5, 6 }, cone{ 0, 0, 1 };
    FMOD_REVERB_CHANNELPROPERTIES reverb{};
    reverb.Room = -602;
    EXPECT_EQ(FMOD_OK, waiting.set3DSpread(90.0f));
    EXPECT_EQ(FMOD_OK, waiting.set3DPanLevel(0.5f));
    EXPECT_EQ(FMOD_OK, waiting.set3DMinMaxDistance(-1.0f, -5.0f));
    EXPECT_EQ(FMOD_OK, waiting.set3DDopplerLevel(2.0f));
    EXPECT_EQ(FMOD_OK, waiting.set3DConeOrientation(&cone));
    EXPECT_EQ(FMOD_OK, waiting.set3DAttributes(&position, &velocity));
    EXPECT_EQ(FMOD_OK, waiting.setPan(-0.5f));
    EXPECT_EQ(FMOD_OK, waiting.setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 4096));
    EXPECT_EQ(FMOD_OK, waiting.setReverbProperties(&reverb));
    EXPECT_EQ(FMOD_OK, waiting.setPriority(12));
    EXPECT_EQ(FMOD_OK, waiting.setChannelGroup(scene.manager->GetChannelGroup_FX_UseVolume()));
    EXPECT_EQ(FMOD_OK, waiting.SetPositionPCM(100));
    EXPECT_EQ(FMOD_OK, waiting.SetLoop(true));
    EXPECT_EQ(FMOD_OK, waiting.setMute(true));
    waiting.m_Volume = 0.5f;
    waiting.m_Pitch = 1.5f;
    uint32_t high = 1, low = 0;
    EXPECT_EQ(FMOD_OK, waiting.getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low));
    EXPECT_EQ(0u, high);
    EXPECT_EQ(4096u, low);
    // The buffer keeps the values as given; the clamps are the direct path's.
    EXPECT_EQ(-1.0f, waiting.GetParameterBuffer().minDistance);
    EXPECT_EQ(-5.0f, waiting.GetParameterBuffer().maxDistance);

    // Wait for the loader outside the audio update, so that one update sees the sound loaded.
    FMOD::Sound* container = sound->GetFMODContainer();
    ASSERT_NE(nullptr, container);
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    for (int i = 0; i < 5000 && state == FMOD_OPENSTATE_LOADING; ++i)
    {
        container->getOpenState(&state, nullptr, nullptr, nullptr);
        if (state == FMOD_OPENSTATE_LOADING)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(FMOD_OPENSTATE_READY, state);
    EXPECT_EQ(nullptr, channel->GetFMODChannel());

    s_KitCalls.clear();
    s_TracedChannel = nullptr;
    SetKitChannelCallTrace(&RecordKitCall);
    {
        LogCapture quiet; // the kit may refuse the raw distances (-1, -5); the replay reports it and goes on
        GetSoundManager()->Update();
    }
    SetKitChannelCallTrace(nullptr);
    ASSERT_NE(nullptr, channel->GetFMODChannel());
    EXPECT_FALSE(channel->IsDeferred());
    const std::vector<std::string> order = { "setMute",        "setMode",          "setPosition",
                                             "setChannelGroup", "setPriority",     "setReverbProperties",
                                             "setDelay",        "setPan",          "set3DAttributes",
                                             "set3DConeOrientation", "set3DDopplerLevel", "set3DMinMaxDistance",
                                             "set3DPanLevel",   "set3DSpread",     "setVolume",
                                             "setFrequency",    "setPaused" };
    auto first = std::find(s_KitCalls.begin(), s_KitCalls.end(), "setMute");
    ASSERT_NE(s_KitCalls.end(), first);
    ASSERT_GE(static_cast<size_t>(s_KitCalls.end() - first), order.size());
    EXPECT_EQ(order, std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(order.size())));
    // Nothing is replayed twice, and the delay reached the kit.
    EXPECT_EQ(1, std::count(s_KitCalls.begin(), s_KitCalls.end(), "setMute"));
    EXPECT_EQ(1, std::count(s_KitCalls.begin(), s_KitCalls.end(), "setDelay"));
    high = low = 0;
    channel->GetFMODChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low);
    EXPECT_EQ(4096u, low);
    bool mute = false;
    channel->GetFMODChannel()->getMute(&mute);
    EXPECT_TRUE(mute);
    channel->Stop();
    scene.Frame();
}

TEST(AudioClip, OpenModesLengthsAndUrlTypes)
{
    AudioTestScene scene;
    AudioClip* clip = Object::Produce<AudioClip>();
    struct ModeCase
    {
        int32_t loadType, channels, compression;
        float length;
        FMOD_MODE has, hasNot;
    };
    const ModeCase modes[] = {
        { 2, 2, 1, 0.4f, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM },
        { 2, 2, 1, 3.0f, FMOD_CREATESTREAM, FMOD_CREATECOMPRESSEDSAMPLE },
        { 1, 6, 1, 3.0f, FMOD_CREATESTREAM, FMOD_CREATECOMPRESSEDSAMPLE },
        { 1, 6, 0, 3.0f, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM },
        { 0, 2, 1, 3.0f, FMOD_CREATESAMPLE, FMOD_CREATESTREAM },
    };
    for (const ModeCase& c : modes)
    {
        SCOPED_TRACE(testing::Message() << c.loadType << " " << c.channels << " " << c.compression);
        clip->m_LoadType = c.loadType;
        clip->m_Channels = c.channels;
        clip->m_CompressionFormat = c.compression;
        clip->m_Length = c.length;
        const FMOD_MODE mode = clip->CalculateMode();
        EXPECT_EQ(c.has, mode & c.has);
        EXPECT_EQ(0u, mode & c.hasNot);
    }
    {
        clip->m_IsTrackerFormat = true;
        clip->m_LoadInBackground = true;
        LogCapture log;
        EXPECT_EQ(0u, clip->CalculateMode() & FMOD_NONBLOCKING);
        EXPECT_EQ(1u, log.Count("At present background loading of tracked music files is not supported"));
        clip->m_IsTrackerFormat = false;
        EXPECT_NE(0u, clip->CalculateMode() & FMOD_NONBLOCKING);
    }
    struct CountCase
    {
        float length;
        uint32_t samples;
    };
    // Stored lengths come from files: past 32 bits the count holds at the range; not a number
    // or negative, 0.
    const CountCase counts[] = { { 1.5f, 66150u }, { 1e32f, UINT32_MAX }, { std::numeric_limits<float>::quiet_NaN(), 0u }, { -1.0f, 0u } };
    clip->m_Frequency = 44100;
    for (const CountCase& c : counts)
    {
        clip->m_Length = c.length;
        EXPECT_EQ(c.samples, clip->GetSampleCount()) << c.length;
    }
    Object::DestroyAndFree(clip);

    struct UrlCase
    {
        const char* url;
        int32_t type;
    };
    const UrlCase urls[] = { { "http://x/a/b.OGG", kAudioTypeOggVorbis }, { "a.b/c", kAudioTypeUnknown }, { "file.mp3", kAudioTypeMPEG },
                             { "x.wav", kAudioTypeWAV }, { "song.xm", kAudioTypeXM }, { "noext", kAudioTypeUnknown } };
    for (const UrlCase& c : urls)
        EXPECT_EQ(c.type, GetAudioTypeFromExtension(GetExtensionOfURL(c.url).c_str())) << c.url;
}

// A download held in memory, of which `available` bytes have arrived; counts its destruction.
class MemoryDownload : public AudioDownloadStream
{
public:
    MemoryDownload(const std::vector<uint8_t>& data, uint32_t arrived, int* destroyed) : bytes(data), available(arrived), m_Destroyed(destroyed) {}
    ~MemoryDownload() override { ++*m_Destroyed; }
    void Lock() override { m_Mutex.lock(); }
    void Unlock() override { m_Mutex.unlock(); }
    uint32_t GetTotalSize() const override { return static_cast<uint32_t>(bytes.size()); }
    const uint8_t* GetData() const override { return available > 0 ? bytes.data() : nullptr; }
    uint32_t GetAvailableBytes() const override { return available; }
    bool IsFinished() const override { return available == bytes.size(); }

    std::vector<uint8_t> bytes;
    uint32_t available;

private:
    int* m_Destroyed;
    std::mutex m_Mutex;
};

TEST(AudioClip, ClipsMadeFromADownloadStream)
{
    AudioTestScene scene;
    InitializeAudioModule();
    AudioModule* module = GetAudioModule();
    ASSERT_NE(nullptr, module);
    const std::vector<uint8_t> wav = WavBytes(4410);
    const uint32_t size = static_cast<uint32_t>(wav.size());
    int destroyed = 0;
    auto clipCount = [] {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(AudioClip::GetTypeStatic(), found);
        return found.size();
    };
    const size_t clipsBefore = clipCount();

    struct RefusalCase
    {
        const char* url;
        bool realtime;
        const char* error;
    };
    const RefusalCase refusals[] = {
        { "http://host/a.b/c", false, "Unable to determine the audio type from the URL (http://host/a.b/c) . Please specify the type." },
        { "http://host/song.XM", true, "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play." },
    };
    for (const RefusalCase& c : refusals)
    {
        SCOPED_TRACE(c.url);
        destroyed = 0;
        LogCapture log;
        EXPECT_EQ(nullptr, module->CreateAudioClipFromStream(NewAudioRecord<MemoryDownload>(wav, size, &destroyed), c.url, c.realtime, false, 0));
        EXPECT_EQ(1, destroyed); // the refused stream goes with the clip
        EXPECT_EQ(1u, log.Count(c.error));
    }

    // Not realtime: no sound until the whole file is there, then the clip owns what it plays.
    destroyed = 0;
    MemoryDownload* download = NewAudioRecord<MemoryDownload>(wav, 12u, &destroyed);
    AudioClip* clip = module->CreateAudioClipFromStream(download, "http://host/tone.wav", false, false, 0);
    ASSERT_NE(nullptr, clip);
    EXPECT_FALSE(clip->GetSound().IsValid());
    download->available = size;
    EXPECT_TRUE(clip->ReloadSound());
    EXPECT_EQ(4410u, clip->GetSampleCount());
    EXPECT_EQ(1, clip->GetChannelCount());
    EXPECT_TRUE(clip->CreateChannel(0, 0).IsValid());
    scene.Frame();
    Object::DestroyAndFree(clip);
    EXPECT_EQ(1, destroyed);

    // Realtime: a stream over the bytes that have arrived, made at once; an explicit type wins over the URL.
    destroyed = 0;
    clip = module->CreateAudioClipFromStream(NewAudioRecord<MemoryDownload>(wav, size, &destroyed), "http://host/noextension", true, false, kAudioTypeWAV);
    ASSERT_NE(nullptr, clip);
    ASSERT_TRUE(clip->GetSound().IsValid());
    EXPECT_NE(0u, clip->GetSound()->GetMode() & FMOD_CREATESTREAM);
    SoundChannel channel = clip->CreateChannel(0, 0);
    EXPECT_TRUE(channel.IsValid());
    std::vector<float> mixed;
    scene.Frame(4, &mixed);
    EXPECT_TRUE(std::any_of(mixed.begin(), mixed.end(), [](float v) { return v != 0.0f; }));
    // The download goes with the clip, so the stream that reads it stops first.
    Object::DestroyAndFree(clip);
    EXPECT_EQ(1, destroyed);
    EXPECT_FALSE(channel.IsValid());
    mixed.clear();
    scene.Frame(2, &mixed);
    EXPECT_TRUE(std::all_of(mixed.begin(), mixed.end(), [](float v) { return v == 0.0f; }));
    // Every clip made and destroyed here has left the object table.
    EXPECT_EQ(clipsBefore, clipCount());
    CleanupAudioModule();
}

TEST(AudioKitHooks, FilesOpenOnlyThroughTheDataFolderMapping)
{
    AudioTestScene scene;
    void* handle = nullptr;
    unsigned int size = 0;
    // Paths an asset names itself are not opened, whatever they point at.
    for (const char* name : { "/etc/passwd", "../../etc/hostname", "sharedassets0.resource" })
        EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, FMODFileOpen(name, &size, &handle, nullptr)) << name;
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, FMODFileOpen(nullptr, &size, &handle, nullptr));
}

TEST(AudioFilter, ClampsAndTheBypassOfADisabledFilter)
{
    AudioTestScene scene;
    GameObject* go = scene.Make("Echo");
    // A filter joins a source's or a listener's chain: one of them comes first.
    AudioSource* source = scene.Add<AudioSource>(go);
    AudioEchoFilter* echo = scene.Add<AudioEchoFilter>(go);
    ASSERT_NE(nullptr, echo);
    struct EchoCase
    {
        uint32_t stored, delay;
    };
    const EchoCase echoes[] = { { 4294967295u, 10 }, { 7, 10 }, { 9000, 5000 }, { 250, 250 } };
    for (const EchoCase& c : echoes)
    {
        echo->m_Delay = c.stored;
        echo->CheckConsistency();
        EXPECT_EQ(c.delay, echo->m_Delay) << c.stored;
    }

    source->SetupGroups();
    FMOD::DSP* dsp = echo->GetOrCreateDSP();
    ASSERT_NE(nullptr, dsp);
    echo->SetEnabled(false);
    bool bypass = false;
    dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    // Still in the source's chain: its output feeds the wet group's head.
    FMOD::DSP* output = nullptr;
    EXPECT_EQ(FMOD_OK, dsp->getOutput(0, &output, nullptr));
    EXPECT_NE(nullptr, output);
    echo->SetEnabled(true);
    dsp->getBypass(&bypass);
    EXPECT_FALSE(bypass);
}
// A steady tone (a constant value, all low frequency) through a high-pass filter: where the filter
// sits in the path decides whether it is heard. On the source's object it processes that source
// unless the source bypasses its effects; on the listener's object it processes every source that
// takes listener effects; a disabled filter stays in the chain and passes the sound unchanged.
TEST(AudioFilter, WhereTheFilterSitsDecidesWhatIsHeard)
{
    enum Place
    {
        kNoFilter,
        kOnSource,
        kOnListener
    };
    struct Case
    {
        const char* what;
        Place place;
        bool enabled, bypassEffects, bypassListenerEffects;
        bool heard;
    };
    const Case cases[] = {
        { "no filter", kNoFilter, true, false, false, true },
        { "on the source", kOnSource, true, false, false, false },
        { "on the source, disabled", kOnSource, false, false, false, true },
        { "on the source, effects bypassed", kOnSource, true, true, false, true },
        { "on the listener", kOnListener, true, false, false, false },
        { "on the listener, listener effects bypassed", kOnListener, true, false, true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioTestScene scene;
        GameObject* ears = scene.Make("Ears");
        scene.Add<AudioListener>(ears);
        GameObject* speaker = scene.Make("Speaker");
        AudioSource* source = scene.Add<AudioSource>(speaker);
        source->m_PlayOnAwake = false;
        source->SetBypassEffects(c.bypassEffects);
        source->SetBypassListenerEffects(c.bypassListenerEffects);
        source->SetAudioClip(scene.MakeClip("tone", 44100, 1, 44100, 0.25f));
        if (c.place != kNoFilter)
        {
            AudioHighPassFilter* filter = scene.Add<AudioHighPassFilter>(c.place == kOnSource ? speaker : ears);
            ASSERT_NE(nullptr, filter);
            filter->SetEnabled(c.enabled);
        }
        source->Play();
        std::vector<float> mixed;
        scene.Frame(8, &mixed);
        // The filter's first response to the step has died away in the second half.
        const double level = RMS(mixed, mixed.size() / 2, mixed.size());
        if (c.heard)
            EXPECT_GT(level, 0.1);
        else
            EXPECT_LT(level, 0.01);
    }
}
} // namespace audiocliptests
