/*
 * Checks the two ends of the sound content: the text lines that describe sounds, and the packed
 * file that holds them. The parsing test feeds single lines to ParseContentDescription and
 * compares the result, the message and the number of sounds. The resource test writes two sounds
 * into one temporary file, then opens each by its offset and size through FMOD and compares codec
 * and length.
 */
#include "Tools/ContentBuilder/ContentSounds.h"

#include "Platform/AudioKit/AudioKit.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

TEST(ContentSounds, SoundLinesParse)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* error;
    };
    // Only the name is required: the second line leaves out tone and seconds and still parses. A
    // length of zero and a negative tone are refused, and the message quotes the whole key=value
    // pair.
    const Case cases[] = {
        { "sound \"Click\" tone=1200 seconds=0.08 codec=pcm\n", true, "" },
        { "sound Chime codec=vorbis\n", true, "" },
        { "sound Chime codec=mp3\n", false, "line 1: bad property \"codec=mp3\"" },
        { "sound Chime seconds=0\n", false, "line 1: bad property \"seconds=0\"" },
        { "sound Chime tone=-5\n", false, "line 1: bad property \"tone=-5\"" },
        { "sound\n", false, "line 1: missing name" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ContentDescription description;
        std::string error;
        EXPECT_EQ(ParseContentDescription(c.text, description, &error), c.ok);
        EXPECT_EQ(error, c.error);
        // A refused line must leave no half-read sound behind, so the count is 0 whenever parsing
        // fails.
        EXPECT_EQ(description.sounds.size(), c.ok ? 1u : 0u);
        EXPECT_TRUE(description.objects.empty());
    }
}

// The resource file, read back by the audio kit at each sound's byte range.
TEST(ContentSounds, TheResourceFileOpensInTheKit)
{
    std::vector<SoundDescription> sounds(2);
    sounds[0].name = "Click";
    sounds[0].seconds = 0.05f;
    sounds[1].name = "Chime";
    sounds[1].seconds = 0.3f;
    sounds[1].vorbis = true;
    const std::string path = testing::TempDir() + "content-sounds-" + std::to_string(::getpid()) + ".resource";
    std::vector<SoundResourceEntry> entries;
    std::string error;
    ASSERT_TRUE(WriteSoundResource(sounds, path, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].offset, 0u);
    // The sounds lie back to back: the second starts at the byte where the first ends, with no
    // padding between.
    EXPECT_EQ(entries[1].offset, entries[0].size);

    // Both switches are set before the system is created, and turned off again only after it is
    // released.
    AudioKit::SetHeadless(true);
    AudioKit::SetStepped(true);
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->init(8, 0, nullptr), FMOD_OK);
    // In the order of the sounds, since i indexes sounds, entries and types alike.
    const FMOD_SOUND_TYPE types[] = { FMOD_SOUND_TYPE_RAW, FMOD_SOUND_TYPE_OGGVORBIS };
    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(entries[i].name);
        FMOD_CREATESOUNDEXINFO ex{};
        ex.cbsize = sizeof(ex);
        // Offset and length confine the open to one sound's bytes, so the loop proves each range
        // stands on its own within the shared file.
        ex.fileoffset = static_cast<unsigned int>(entries[i].offset);
        ex.length = static_cast<unsigned int>(entries[i].size);
        ex.suggestedsoundtype = FMOD_SOUND_TYPE_CONTAINER;
        FMOD::Sound* container = nullptr;
        ASSERT_EQ(system->createSound(path.c_str(), FMOD_CREATESAMPLE, &ex, &container), FMOD_OK);
        FMOD::Sound* sound = nullptr;
        // The range opens as a container, and the sound itself is its first subsound; releasing
        // the container releases that too.
        ASSERT_EQ(container->getSubSound(0, &sound), FMOD_OK);
        FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
        sound->getFormat(&type, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, types[i]);
        unsigned int length = 0;
        sound->getLength(&length, FMOD_TIMEUNIT_PCM);
        // Length in sample frames at 44100 a second: 0.05 s gives 2205 and 0.3 s gives 13230.
        EXPECT_EQ(length, static_cast<unsigned int>(sounds[i].seconds * 44100));
        container->release();
    }
    system->release();
    AudioKit::SetStepped(false);
    AudioKit::SetHeadless(false);
    std::remove(path.c_str());
}
