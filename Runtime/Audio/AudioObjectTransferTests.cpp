// The stored form of the audio classes: every class written, read back by the streamed and the
// name-checked reader, and written again to the same bytes. The same bytes, prefixed with the
// class and reader bytes of the audio object fuzz target, are its seed corpus: set
// ORVEX_AUDIO_CORPUS_DIR to Runtime/Audio/Testing to write them.
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace audioobjecttransfertests
{
using namespace audiotestscene;

std::vector<uint8_t> Bytes(Object& object)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToVector(object, data, 0));
    return std::vector<uint8_t>(data.begin(), data.end());
}

void SaveSeed(const std::string& path, uint8_t which, uint8_t reader, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    const uint8_t head[2] = { which, reader };
    std::fwrite(head, 1, 2, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(AudioObjectTransfer, EveryClassReadsBackToTheBytesItWrote)
{
    AudioTestScene scene;
    GameObject* go = scene.Make("Speaker");
    AudioSource* source = scene.Add<AudioSource>(go);
    source->SetMinDistance(2.0f);
    source->SetRolloffMode(AudioSource::kRolloffCustom);
    source->m_RolloffCustomCurve.AddKey(Keyframe(0.5f, 0.25f));
    AudioClip* clip = Object::Produce<AudioClip>();
    clip->ResetToDefaults();
    clip->m_LoadType = SampleClip::kLoadTypeStreaming;
    clip->m_Channels = 2;
    clip->m_Frequency = 44100;
    clip->m_Length = 1.0f;
    clip->m_Resource.m_Source = "sharedassets0.resource";
    clip->m_Resource.m_Size = 4096;

    // In the fuzz target's class order.
    struct Case
    {
        const char* name;
        Object* written;
    };
    const Case cases[] = {
        { "AudioManager", scene.manager },
        { "AudioClip", clip },
        { "AudioSource", source },
        { "AudioListener", scene.Add<AudioListener>(go) },
        { "AudioChorusFilter", scene.Add<AudioChorusFilter>(go) },
        { "AudioDistortionFilter", scene.Add<AudioDistortionFilter>(go) },
        { "AudioEchoFilter", scene.Add<AudioEchoFilter>(go) },
        { "AudioHighPassFilter", scene.Add<AudioHighPassFilter>(go) },
        { "AudioLowPassFilter", scene.Add<AudioLowPassFilter>(go) },
        { "AudioReverbFilter", scene.Add<AudioReverbFilter>(go) },
        { "AudioReverbZone", scene.Add<AudioReverbZone>(go) },
    };
    const char* corpus = std::getenv("ORVEX_AUDIO_CORPUS_DIR");
    for (size_t index = 0; index < sizeof(cases) / sizeof(cases[0]); ++index)
    {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        ASSERT_NE(nullptr, c.written);
        const std::vector<uint8_t> bytes = Bytes(*c.written);
        ASSERT_FALSE(bytes.empty());
        TypeTree tree;
        GenerateTypeTree(*c.written, tree, 0);
        for (int reader = 0; reader < 2; ++reader)
        {
            SCOPED_TRACE(reader == 0 ? "streamed" : "name-checked");
            // A second manager would take the first one's place: the manager reads into itself.
            Object* read = index == 0 ? c.written : Object::Produce(c.written->GetRuntimeType());
            dynamic_array<uint8_t> data(kMemTempAlloc);
            data.assign(bytes.data(), bytes.data() + bytes.size());
            if (reader == 0)
                EXPECT_TRUE(ReadObjectFromVector(*read, data, 0));
            else
            {
                MemoryCacheReader cache(data);
                // The end it reports leaves out the padding after the last field.
                const size_t end = ReadObjectSafe(*read, tree, cache, 0, data.size(), 0);
                EXPECT_LE(end, bytes.size());
                EXPECT_GT(end + 4, bytes.size());
            }
            EXPECT_EQ(bytes, Bytes(*read));
            if (read != c.written)
            {
                read->CleanupBeforeDestroy();
                Object::DestroyAndFree(read);
            }
        }
        if (corpus != nullptr)
            for (uint8_t reader : { uint8_t(0), uint8_t(2) })
                SaveSeed(std::string(corpus) + "/AudioObjectCorpus/" + c.name + (reader == 0 ? "-streamed" : "-safe"), uint8_t(index), reader, bytes);
    }
    Object::DestroyAndFree(clip);
}
} // namespace audioobjecttransfertests
