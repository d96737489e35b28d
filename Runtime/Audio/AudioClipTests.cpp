#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioKitHooks.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <cstring>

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
    clip->m_Length = 1.5f;
    clip->m_Frequency = 44100;
    EXPECT_EQ(66150u, clip->GetSampleCount());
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
} // namespace audiocliptests
