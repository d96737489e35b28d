// Sounds of the audio kit from files the tests write: every decoder in sample, compressed and
// stream form, our subsound container (blocking and non-blocking), suggestions and detection,
// user PCM sounds, file and memory hooks, lock and unlock.
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/SubsoundContainer.h"
#include "Platform/AudioKit/Testing/AudioKitTesting.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace AudioKitTesting;

namespace
{
// A four-channel tracker module: one sine sample, played on the first row; a pattern break at
// row 8 ends the song after 8 rows (about a second).
std::vector<unsigned char> TinyModule()
{
    // The size follows the module layout: 20 title bytes, 31 sample headers of 30 bytes, the song
    // length, a restart byte, 128 order entries and the 4-byte tag make 1084. One pattern follows,
    // 64 rows of 4 channels of 4 bytes, which is 1024. The sample bytes are appended after it.
    std::vector<unsigned char> mod(1084 + 1024, 0);
    std::memcpy(mod.data(), "kit test module", 15);
    const int sampleBytes = 4000;
    unsigned char* header = mod.data() + 20;
    std::memcpy(header, "sine", 4);
    // Sample lengths are big-endian counts of 16-bit words: 4000 bytes are 2000 words, 0x07D0,
    // stored as 0x07 then 0xD0.
    header[22] = static_cast<unsigned char>((sampleBytes / 2) >> 8);
    header[23] = static_cast<unsigned char>((sampleBytes / 2) & 0xFF);
    header[25] = 64; // volume
    header[29] = 1;  // repeat length 1 word: no loop
    // Byte 950 comes right after the title and the sample headers (20 + 31 * 30). The order table
    // that follows stays zero, so the single song position plays pattern 0.
    mod[950] = 1;    // song length
    mod[951] = 127;
    std::memcpy(mod.data() + 1080, "M.K.", 4);
    unsigned char* row0 = mod.data() + 1084;
    // A cell is 4 bytes. The low nibble of byte 0 and the whole of byte 1 form the period, 0x1AC =
    // 428. The sample number is split between the high nibbles of bytes 0 and 2, here 0 and 1.
    row0[0] = 0x01; // sample 1 (high nibble 0), period 428
    row0[1] = 0xAC;
    row0[2] = 0x10;
    // A row takes 16 bytes, so row 7 starts 112 bytes into the pattern. The break there leaves for
    // the next song position, and with a song length of 1 there is none. At the default 6 ticks of
    // 20 ms per row, 8 rows last 960 ms, the length the tracker test expects.
    unsigned char* row7 = mod.data() + 1084 + 7 * 16;
    row7[2] = 0x0D; // pattern break
    // Sample data comes directly after the last pattern, as signed bytes. One cycle takes 40
    // bytes, so the 4000 bytes hold 100 whole cycles, and a peak of 100 stays within the signed
    // 8-bit range.
    for (int i = 0; i < sampleBytes; ++i)
        mod.push_back(static_cast<unsigned char>(static_cast<int8_t>(std::lrint(100.0 * std::sin(2.0 * M_PI * i / 40.0)))));
    return mod;
}

std::vector<unsigned char> ThreeSubsoundContainer()
{
    // The three entries differ in rate, codec and channel count so that a mix-up between table
    // entries shows. The tests depend on these numbers: subsound 1 is 0.3 s at 44100, 13230
    // frames, and subsound 2 has about 5512 frames, which leaves room for its loop end of 5000.
    std::vector<AudioKit::SubsoundSource> sources(3);
    sources[0].samples = Sine(440.0, 0.2, 48000, 0.5f);
    sources[0].rate = 48000;
    sources[1].samples = Sine(660.0, 0.3, 44100, 0.5f, 2);
    sources[1].channels = 2;
    sources[1].rate = 44100;
    sources[1].codec = AudioKit::kSubsoundVorbis;
    sources[2].samples = Sine(880.0, 0.25, 22050, 0.5f);
    sources[2].rate = 22050;
    sources[2].codec = AudioKit::kSubsoundPCMFloat;
    sources[2].loop = true;
    sources[2].loopStart = 100;
    sources[2].loopEnd = 5000;
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(AudioKit::WriteSubsoundContainer(sources, bytes, &error)) << error;
    return bytes;
}

FMOD_CREATESOUNDEXINFO Exinfo()
{
    FMOD_CREATESOUNDEXINFO ex{};
    // createSound rejects a record whose cbsize does not match, so a record needs this even when
    // its other fields stay zero.
    ex.cbsize = sizeof(ex);
    return ex;
}

// A file reached through callbacks that stop before the first read until the test opens the gate.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    // Written and read under the mutex, which is what makes the wait in GatedRead reliable.
    bool open = false;
    // Counts the reads that reached the gate, including those that find it open already. A value
    // above zero shows that loading went through GatedRead.
    std::atomic<int> waiting{ 0 };
};
// The gate that GatedRead waits on. It has to point to a live Gate before any read goes through
// that hook. The open, close and seek hooks do not touch it, so other tests can use them while it
// is null.
Gate* s_Gate = nullptr;

FMOD_RESULT GatedOpen(const char* name, unsigned int* size, void** handle, void**)
{
    FILE* f = std::fopen(name, "rb");
    if (f == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    // The size is found by seeking to the end. The seek back to 0 below matters, because the
    // handle is handed over with the expectation that reading starts at the first byte.
    std::fseek(f, 0, SEEK_END);
    *size = static_cast<unsigned int>(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    *handle = f;
    return FMOD_OK;
}
FMOD_RESULT GatedClose(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return FMOD_OK;
}
FMOD_RESULT GatedRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    {
        // The lock covers the wait and not the read itself. The predicate lets a read that arrives
        // after the gate was opened pass at once, and it sends a spurious wakeup back to waiting.
        std::unique_lock<std::mutex> lock(s_Gate->mutex);
        ++s_Gate->waiting;
        s_Gate->changed.wait(lock, [] { return s_Gate->open; });
    }
    *read = static_cast<unsigned int>(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
    // A short read reports end of file but still sets the byte count. With 100 bytes left and 4096
    // requested, the caller gets read = 100 together with FMOD_ERR_FILE_EOF, and those 100 bytes
    // are valid.
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT GatedSeek(void* handle, unsigned int pos, void*)
{
    return std::fseek(static_cast<FILE*>(handle), static_cast<long>(pos), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
}

// Does no reading. It exists to pass a non-null asynchronous callback to setFileSystem, which is
// expected to refuse it.
FMOD_RESULT AsyncRead(void*, void*) { return FMOD_OK; }
std::atomic<int> s_HookOpens{ 0 }, s_HookCloses{ 0 };
FMOD_RESULT CountingOpen(const char* name, unsigned int* size, void** handle, void** user)
{
    // Counted before the attempt, so an open that fails is included.
    ++s_HookOpens;
    return GatedOpen(name, size, handle, user);
}
FMOD_RESULT CountingClose(void* handle, void* user)
{
    ++s_HookCloses;
    return GatedClose(handle, user);
}
// GatedRead without the gate, for tests in which s_Gate is null.
FMOD_RESULT PlainRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    *read = static_cast<unsigned int>(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
} // namespace

using AudioKitSounds = SteppedSystem;

TEST_F(AudioKitSounds, EachDecoderGivesTheSignalBack)
{
    struct Case
    {
        const char* name;
        int format; // libsndfile's
        const char* extension;
        int channels;
        int rate;
        FMOD_SOUND_TYPE type;
        FMOD_SOUND_FORMAT sample; // format of a decoded sample
        FMOD_SOUND_FORMAT codec;  // what a compressed sample or a stream reports
        int lengthSlack;          // frames a codec may add or trim
    };
    const Case cases[] = {
        { "WAV 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "wav", 1, 48000, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_FORMAT_PCM16, FMOD_SOUND_FORMAT_PCM16, 0 },
        { "WAV 8-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "wav", 1, 22050, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_FORMAT_PCM8, FMOD_SOUND_FORMAT_PCM8, 0 },
        { "WAV 24-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "wav", 2, 44100, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_FORMAT_PCM24, FMOD_SOUND_FORMAT_PCM24, 0 },
        { "WAV float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "wav", 1, 48000, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_FORMAT_PCMFLOAT, FMOD_SOUND_FORMAT_PCMFLOAT, 0 },
        { "AIFF 16-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "aiff", 2, 48000, FMOD_SOUND_TYPE_AIFF, FMOD_SOUND_FORMAT_PCM16, FMOD_SOUND_FORMAT_PCM16, 0 },
        { "Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "ogg", 2, 44100, FMOD_SOUND_TYPE_OGGVORBIS, FMOD_SOUND_FORMAT_PCM16, FMOD_SOUND_FORMAT_VORBIS, 0 },
        { "MPEG layer III", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "mp3", 1, 44100, FMOD_SOUND_TYPE_MPEG, FMOD_SOUND_FORMAT_PCM16, FMOD_SOUND_FORMAT_MPEG, 2500 },
    };
    // Each mode takes its own route: the first decodes everything at creation, the second keeps
    // the compressed data and decodes while playing, the third decodes through a ring. The same
    // expectations apply to all three, apart from the reported format.
    const FMOD_MODE modes[] = { FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const double seconds = 0.5;
        const std::vector<float> source = Sine(500.0, seconds, c.rate, 0.5f, c.channels);
        const std::string path = TempPath(std::string("decoder.") + c.extension);
        // A libsndfile built without a codec fails the test for that case, but the loop goes on so
        // that the remaining decoders are still checked.
        if (!WriteSoundFile(path, c.format, source, c.channels, c.rate))
        {
            ADD_FAILURE() << "this libsndfile cannot write " << c.name;
            continue;
        }
        for (FMOD_MODE mode : modes)
        {
            SCOPED_TRACE(mode);
            FMOD::Sound* sound = nullptr;
            ASSERT_EQ(system->createSound(path.c_str(), mode | FMOD_LOOP_OFF, nullptr, &sound), FMOD_OK);
            FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
            FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
            int soundChannels = 0, bits = 0;
            ASSERT_EQ(sound->getFormat(&type, &format, &soundChannels, &bits), FMOD_OK);
            EXPECT_EQ(type, c.type);
            // A decoded sample reports what it holds in memory, while the other two modes report
            // the data's own codec. The Ogg file is therefore PCM16 as a sample and VORBIS as a
            // compressed sample or a stream.
            EXPECT_EQ(format, mode == FMOD_CREATESAMPLE ? c.sample : c.codec);
            EXPECT_EQ(soundChannels, c.channels);
            float frequency = 0.0f;
            sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
            EXPECT_EQ(frequency, static_cast<float>(c.rate));
            unsigned int length = 0;
            ASSERT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
            // The extra frame absorbs rounding. For MPEG, 0.5 s at 44100 is 22050 frames, and up
            // to 2501 more or fewer are accepted because the codec pads its data.
            EXPECT_NEAR(static_cast<double>(length), seconds * c.rate, c.lengthSlack + 1);
            FMOD::Channel* channel = Play(sound);
            ASSERT_NE(channel, nullptr);
            // 0.5 s of 500 Hz: about 500 crossings per channel wherever it was resampled to.
            std::vector<float> out = Mix(static_cast<unsigned int>(static_cast<double>(length) / c.rate * 48000 / bufferLength) + 3);
            // The mix runs past the end of the sound: the division rounds down and 3 blocks are
            // added. With 1024-frame blocks, 24000 output frames give 23 + 3 = 26 blocks. The
            // silent tail adds no crossings, and it lets the checks below see the channel finish.
            EXPECT_NEAR(ZeroCrossings(out, 2, 0), 500, 15);
            // A sine of amplitude 0.5 has an RMS of about 0.354. The measured window lies inside
            // the 24000 output frames and skips the start, where a codec's padding would lower the
            // level.
            EXPECT_NEAR(Rms(out, 2, 0, 2048, 20000), 0.5 / std::sqrt(2.0), 0.03);
            bool playing = true;
            // A channel ends in two steps. The mixer marks it as no longer playing while its
            // handle stays valid, and update() then retires it, after which the same handle is
            // refused.
            EXPECT_EQ(channel->isPlaying(&playing), FMOD_OK);
            EXPECT_FALSE(playing) << "the sound ends";
            system->update();
            EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
            EXPECT_EQ(sound->release(), FMOD_OK);
        }
        std::remove(path.c_str());
    }
}

TEST_F(AudioKitSounds, ContainerSubsoundsBlockingAndNonBlocking)
{
    const std::string path = TempPath("three.oxsc");
    WriteFile(path, ThreeSubsoundContainer());
    FMOD_CREATESOUNDEXINFO ex = Exinfo();
    ex.suggestedsoundtype = FMOD_SOUND_TYPE_CONTAINER;
    FMOD::Sound* container = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL, &ex, &container), FMOD_OK);
    int count = 0;
    ASSERT_EQ(container->getNumSubSounds(&count), FMOD_OK);
    EXPECT_EQ(count, 3);
    FMOD::Sound* second = nullptr;
    ASSERT_EQ(container->getSubSound(1, &second), FMOD_OK);
    int channels = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    second->getFormat(&type, nullptr, &channels, nullptr);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(type, FMOD_SOUND_TYPE_OGGVORBIS);
    unsigned int length = 0;
    second->getLength(&length, FMOD_TIMEUNIT_PCM);
    // 0.3 s at 44100 frames per second.
    EXPECT_EQ(length, 13230u);
    FMOD::Sound* parent = nullptr;
    second->getSubSoundParent(&parent);
    EXPECT_EQ(parent, container);
    FMOD::Sound* third = nullptr;
    container->getSubSound(2, &third);
    unsigned int loopStart = 0, loopEnd = 0;
    third->getLoopPoints(&loopStart, FMOD_TIMEUNIT_PCM, &loopEnd, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(loopStart, 100u);
    // Loop ends are written as exclusive and reported as inclusive: the container was given 5000,
    // so the last looped frame is 4999.
    EXPECT_EQ(loopEnd, 4999u);
    FMOD::Sound* none = nullptr;
    // Valid indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(container->getSubSound(3, &none), FMOD_ERR_INVALID_PARAM);
    FMOD::Channel* channel = nullptr;
    // A sound that holds subsounds cannot be played itself; the caller has to pick one of them.
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, container, true, &channel), FMOD_ERR_SUBSOUNDS);
    channel = Play(second);
    std::vector<float> out = Mix(14);
    // Two crossings per cycle over 14000 frames at 48000 make 385. The 13230 source frames become
    // 14400 after resampling, so the window ends before the sound does. Channel 1 is measured to
    // show that the second channel of the stereo subsound arrives too.
    EXPECT_NEAR(ZeroCrossings(out, 2, 1, 0, 14000), 660 * 2 * 14000 / 48000, 8);

    // The same file on the loader thread, held back at its first read: through the creation
    // record's callbacks, and through the system's file hooks with a name that is gone (its
    // buffer reused) by the time the loader opens the subsounds' windows.
    for (bool systemHooks : { false, true })
    {
        SCOPED_TRACE(systemHooks ? "the system's file hooks" : "the creation record's callbacks");
        Gate gate;
        s_Gate = &gate;
        // No type is suggested here, so the loader also has to recognise the container from its
        // first bytes.
        FMOD_CREATESOUNDEXINFO gated = Exinfo();
        if (systemHooks)
            ASSERT_EQ(system->setFileSystem(GatedOpen, GatedClose, GatedRead, GatedSeek, nullptr, nullptr, -1), FMOD_OK);
        else
        {
            gated.useropen = GatedOpen;
            gated.userclose = GatedClose;
            gated.userread = GatedRead;
            gated.userseek = GatedSeek;
        }
        // A private, writable copy of the path, so that the buffer can be overwritten once
        // createSound has returned.
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        FMOD::Sound* later = nullptr;
        ASSERT_EQ(system->createSound(name.data(), FMOD_CREATESAMPLE | FMOD_NONBLOCKING, &gated, &later), FMOD_OK);
        // Only the system's hooks get this treatment, because for them the name is text that the
        // kit copies. The creation record's callbacks receive the caller's pointer itself, so in
        // that case the buffer has to stay intact until loading is done. The terminator is kept in
        // both cases.
        if (systemHooks)
            std::fill(name.begin(), name.end() - 1, 'x');
        // Starts as READY so that the LOADING expected below must have been written by
        // getOpenState. That result does not depend on timing, since loading cannot get past its
        // first read while the gate is closed.
        FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
        ASSERT_EQ(later->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
        EXPECT_EQ(state, FMOD_OPENSTATE_LOADING);
        EXPECT_EQ(later->getNumSubSounds(&count), FMOD_ERR_NOTREADY);
        FMOD::Channel* early = nullptr;
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, later, true, &early), FMOD_ERR_NOTREADY);
        {
            // The flag changes under the mutex, so a reader cannot test it, find it false and then
            // miss the notification before it falls asleep.
            std::lock_guard<std::mutex> lock(gate.mutex);
            gate.open = true;
        }
        gate.changed.notify_all();
        // The deadline turns a stuck loader into a failed expectation instead of an endless loop.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (later->getOpenState(&state, nullptr, nullptr, nullptr) == FMOD_OK && state == FMOD_OPENSTATE_LOADING &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(state, FMOD_OPENSTATE_READY);
        ASSERT_EQ(later->getNumSubSounds(&count), FMOD_OK);
        EXPECT_EQ(count, 3);
        EXPECT_GT(gate.waiting.load(), 0);
        later->release();
        // Puts the default file access back, so the hooks do not leak into the next pass or into
        // the file work that follows.
        system->setFileSystem(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1);
    }
    // The last Gate was a local of the loop body and is gone, so the pointer must not outlive it.
    s_Gate = nullptr;
    std::remove(path.c_str());
}

TEST_F(AudioKitSounds, ContainerLengthsComeFromTheTable)
{
    // A Vorbis subsound whose table says 4800 frames over a stream that decodes 9600: as a
    // sample and as a stream it ends at the table's length.
    std::vector<AudioKit::SubsoundSource> sources(1);
    sources[0].samples = Sine(500.0, 0.2, 48000, 0.5f);
    sources[0].codec = AudioKit::kSubsoundVorbis;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(AudioKit::WriteSubsoundContainer(sources, bytes, nullptr));
    const unsigned int tableFrames = 4800;
    // The frame count lies 8 bytes into the first table entry, which follows the container header,
    // and is little-endian. 4800 is 0x12C0, so the bytes become C0 12 00 00. The Vorbis data
    // itself is left untouched.
    for (int i = 0; i < 4; ++i)
        bytes[AudioKit::kContainerHeaderSize + 8 + i] = static_cast<unsigned char>(tableFrames >> (8 * i));
    for (FMOD_MODE mode : { FMOD_CREATESAMPLE, FMOD_CREATESTREAM })
    {
        SCOPED_TRACE(mode);
        FMOD_CREATESOUNDEXINFO ex = Exinfo();
        ex.length = static_cast<unsigned int>(bytes.size());
        ex.suggestedsoundtype = FMOD_SOUND_TYPE_CONTAINER;
        FMOD::Sound* container = nullptr;
        ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_LOOP_OFF | mode, &ex, &container),
                  FMOD_OK);
        FMOD::Sound* sub = nullptr;
        ASSERT_EQ(container->getSubSound(0, &sub), FMOD_OK);
        unsigned int length = 0;
        sub->getLength(&length, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(length, tableFrames);
        if (mode == FMOD_CREATESAMPLE)
        {
            void* first = nullptr;
            unsigned int len1 = 0;
            // The decoded sample is mono 16-bit, so 4800 frames fill 9600 bytes and offset 9600 is
            // already past the end. Were the sample sized by the stream's 9600 frames, this lock
            // would succeed.
            EXPECT_EQ(sub->lock(tableFrames * 2, 2, &first, nullptr, &len1, nullptr), FMOD_ERR_INVALID_PARAM) << "no bytes past the table's length";
        }
        Play(sub);
        std::vector<float> out = Mix(10);
        // Finds the last output frame that is not silent. At equal rates, output frames match
        // source frames, so the expected answer is 4799; playing the whole stream would put it
        // near 9599. Two frames of slack allow for interpolation at the cut.
        long last = -1;
        for (size_t i = 0; i < out.size() / 2; ++i)
            if (out[2 * i] != 0.0f)
                last = static_cast<long>(i);
        EXPECT_NEAR(last, static_cast<long>(tableFrames) - 1, 2);
        system->update();
        container->release();
    }
}

TEST_F(AudioKitSounds, SuggestionsDetectionAndBadData)
{
    const std::string wav = TempPath("plain.wav");
    ASSERT_TRUE(WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(440.0, 0.1, 48000, 0.5f), 1, 48000));
    std::vector<unsigned char> container = ThreeSubsoundContainer();
    std::vector<unsigned char> truncated(container.begin(), container.begin() + static_cast<long>(container.size() / 2));
    std::vector<unsigned char> garbage(3000);
    // A fixed byte pattern, so that every run feeds the same data. It starts with 0x03, 0x0A, 0x11
    // and matches no known signature.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<unsigned char>(i * 7 + 3);
    std::vector<unsigned char> wavBytes = ReadFile(wav);
    struct Case
    {
        const char* name;
        const std::vector<unsigned char>* bytes;
        FMOD_SOUND_TYPE suggested;
        FMOD_RESULT expected;
        FMOD_SOUND_TYPE type;
    };
    // The container suggestion is strict: other data fails with FMOD_ERR_FORMAT even if it could
    // be detected. Any other wrong suggestion, such as Ogg Vorbis for a WAV, falls back to
    // detection. A damaged container gives FMOD_ERR_FILE_BAD, which sets it apart from data of
    // another type.
    const Case cases[] = {
        { "WAV under the container suggestion", &wavBytes, FMOD_SOUND_TYPE_CONTAINER, FMOD_ERR_FORMAT, FMOD_SOUND_TYPE_UNKNOWN },
        { "WAV detected", &wavBytes, FMOD_SOUND_TYPE_UNKNOWN, FMOD_OK, FMOD_SOUND_TYPE_WAV },
        { "WAV under a wrong suggestion", &wavBytes, FMOD_SOUND_TYPE_OGGVORBIS, FMOD_OK, FMOD_SOUND_TYPE_WAV },
        { "container detected", &container, FMOD_SOUND_TYPE_UNKNOWN, FMOD_OK, FMOD_SOUND_TYPE_CONTAINER },
        { "container cut short", &truncated, FMOD_SOUND_TYPE_CONTAINER, FMOD_ERR_FILE_BAD, FMOD_SOUND_TYPE_UNKNOWN },
        { "garbage", &garbage, FMOD_SOUND_TYPE_UNKNOWN, FMOD_ERR_FORMAT, FMOD_SOUND_TYPE_UNKNOWN },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FMOD_CREATESOUNDEXINFO ex = Exinfo();
        ex.length = static_cast<unsigned int>(c.bytes->size());
        ex.suggestedsoundtype = c.suggested;
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(c.bytes->data()), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &ex, &sound), c.expected);
        if (c.expected != FMOD_OK)
        {
            // A failed creation must leave the caller's pointer null, with no half-built sound to
            // release.
            EXPECT_EQ(sound, nullptr);
            continue;
        }
        FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
        sound->getFormat(&type, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, c.type);
        sound->release();
    }
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(TempPath("missing.wav").c_str(), FMOD_CREATESAMPLE, nullptr, &sound), FMOD_ERR_FILE_NOTFOUND);
    FMOD_CREATESOUNDEXINFO wrongSize = Exinfo();
    // The WAV file still exists at this point, so the error below can come from the record's size
    // and not from a missing file.
    wrongSize.cbsize = 100;
    EXPECT_EQ(system->createSound(wav.c_str(), FMOD_CREATESAMPLE, &wrongSize, &sound), FMOD_ERR_INVALID_PARAM);
    std::remove(wav.c_str());
}

TEST_F(AudioKitSounds, LockHandsOutTheSampleBytesAndWraps)
{
    const std::string path = TempPath("lock.wav");
    ASSERT_TRUE(WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(440.0, 600.0 / 48000.0, 48000, 0.5f), 1, 48000));
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), FMOD_CREATESAMPLE, nullptr, &sound), FMOD_OK);
    unsigned int length = 0;
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    ASSERT_EQ(length, 600u);
    void* first = nullptr;
    void* second = nullptr;
    unsigned int len1 = 0, len2 = 0;
    // Offsets and lengths are in bytes. The sound has 600 frames of 2 bytes, 1200 in all, so 200
    // bytes from offset 1100 split into 1100 to 1199 and, wrapped around, 0 to 99.
    ASSERT_EQ(sound->lock(550 * 2, 100 * 2, &first, &second, &len1, &len2), FMOD_OK);
    EXPECT_EQ(len1, 100u);
    EXPECT_EQ(len2, 100u);
    ASSERT_NE(second, nullptr);
    void* again = nullptr;
    unsigned int againLength = 0;
    // One lock at a time: a second one is refused until unlock, even for a range that does not
    // overlap.
    EXPECT_EQ(sound->lock(0, 2, &again, nullptr, &againLength, nullptr), FMOD_ERR_ALREADYLOCKED);
    // Different fill values for the two parts show whether unlock writes each of them back to its
    // own place.
    std::memset(first, 0x11, len1);
    std::memset(second, 0x22, len2);
    ASSERT_EQ(sound->unlock(first, second, len1, len2), FMOD_OK);
    ASSERT_EQ(sound->lock(0, 1200, &first, &second, &len1, &len2), FMOD_OK);
    const unsigned char* bytes = static_cast<const unsigned char*>(first);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[99], 0x22);
    // The first byte after the wrapped part still holds the original sine, so the write stopped at
    // 100 bytes.
    EXPECT_NE(bytes[100], 0x22);
    EXPECT_EQ(bytes[1100], 0x11);
    EXPECT_EQ(bytes[1199], 0x11);
    EXPECT_EQ(len2, 0u);
    ASSERT_EQ(sound->unlock(first, second, len1, len2), FMOD_OK);
    // A length may wrap, but an offset may not: 1200 equals the sample's size and is refused
    // rather than taken as 0.
    EXPECT_EQ(sound->lock(1200, 2, &first, &second, &len1, &len2), FMOD_ERR_INVALID_PARAM);
    // Compressed samples and streams have no PCM bytes to lend.
    const std::string ogg = TempPath("lock.ogg");
    ASSERT_TRUE(WriteSoundFile(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, Sine(440.0, 0.1, 48000, 0.5f), 1, 48000));
    FMOD::Sound* compressed = nullptr;
    ASSERT_EQ(system->createSound(ogg.c_str(), FMOD_CREATECOMPRESSEDSAMPLE, nullptr, &compressed), FMOD_OK);
    EXPECT_EQ(compressed->lock(0, 2, &first, &second, &len1, &len2), FMOD_ERR_BADCOMMAND);
    std::remove(path.c_str());
    std::remove(ogg.c_str());
}

namespace
{
std::vector<unsigned int> s_ReadSizes;
int s_SetPositions = 0;
// Writes a ramp of 0, 0.001 and so on up to 0.999, then starts over. The position lives in the
// counter behind the sound's user data, so consecutive calls continue the ramp, and a skipped or
// repeated chunk changes the values that are heard. The length is in bytes, hence the division by
// the sample size.
FMOD_RESULT RampRead(FMOD_SOUND* sound, void* data, unsigned int length)
{
    void* user = nullptr;
    reinterpret_cast<FMOD::Sound*>(sound)->getUserData(&user);
    size_t* next = static_cast<size_t*>(user);
    s_ReadSizes.push_back(length);
    float* out = static_cast<float*>(data);
    for (unsigned int i = 0; i < length / sizeof(float); ++i)
        out[i] = static_cast<float>((*next)++ % 1000) / 1000.0f;
    return FMOD_OK;
}
// Accepts every position without moving the ramp's counter.
FMOD_RESULT RampSetPosition(FMOD_SOUND*, int, unsigned int, FMOD_TIMEUNIT)
{
    ++s_SetPositions;
    return FMOD_OK;
}
} // namespace

TEST_F(AudioKitSounds, UserSoundsReadThroughTheirCallbacks)
{
    for (FMOD_MODE mode : { FMOD_CREATESAMPLE, FMOD_CREATESTREAM })
    {
        SCOPED_TRACE(mode);
        s_ReadSizes.clear();
        s_SetPositions = 0;
        // Fresh for each mode, so that both ramps start at 0. The callback writes through its
        // address, so it has to outlive the sound, which is released before the loop body ends.
        size_t next = 0;
        FMOD_CREATESOUNDEXINFO ex = Exinfo();
        ex.length = 20000 * sizeof(float);
        ex.numchannels = 1;
        ex.defaultfrequency = 48000;
        ex.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        ex.pcmreadcallback = RampRead;
        ex.pcmsetposcallback = RampSetPosition;
        ex.userdata = &next;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(nullptr, mode | FMOD_OPENUSER | FMOD_LOOP_OFF, &ex, &sound), FMOD_OK);
        FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
        sound->getFormat(&type, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, FMOD_SOUND_TYPE_USER);
        unsigned int length = 0;
        sound->getLength(&length, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(length, 20000u);
        // Both modes call the read callback during createSound, before anything plays. User data
        // therefore has to be in place by the first read, or RampRead would follow a null pointer.
        // As a sample, the 20000 frames take at least 5 reads of up to 4096 values.
        ASSERT_FALSE(s_ReadSizes.empty());
        for (unsigned int size : s_ReadSizes)
            EXPECT_LE(size, 4096u * sizeof(float)); // one script array's worth at a time
        Play(sound);
        std::vector<float> out = Mix(2);
        // The sound's rate equals the output rate, so frames pass through without resampling and
        // can be compared directly. Frames 999 and 1000 straddle the ramp's restart, 0.999
        // followed by 0.
        for (int i : { 0, 1, 500, 999, 1000, 1500 })
            EXPECT_FLOAT_EQ(out[2 * static_cast<size_t>(i)], static_cast<float>(i % 1000) / 1000.0f) << i;
        system->update();
        sound->release();
    }
}

TEST_F(AudioKitSounds, FileHooksWindowsAndTrackerModules)
{
    // The system's file hooks open every named sound; a sound may start at an offset of its file.
    const std::string path = TempPath("window.bin");
    const std::string wav = TempPath("window.wav");
    ASSERT_TRUE(WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Sine(440.0, 0.1, 48000, 0.5f), 1, 48000));
    // Filler surrounds the WAV data, 100 bytes before and 50 after, so a reader that ignores the
    // window's start meets bytes that are not a WAV header.
    std::vector<unsigned char> bytes(100, 0xEE);
    std::vector<unsigned char> wavBytes = ReadFile(wav);
    bytes.insert(bytes.end(), wavBytes.begin(), wavBytes.end());
    bytes.insert(bytes.end(), 50, 0xEE);
    WriteFile(path, bytes);
    s_HookOpens = 0;
    s_HookCloses = 0;
    ASSERT_EQ(system->setFileSystem(CountingOpen, CountingClose, PlainRead, GatedSeek, nullptr, nullptr, -1), FMOD_OK);
    FMOD_CREATESOUNDEXINFO ex = Exinfo();
    ex.fileoffset = 100;
    ex.length = static_cast<unsigned int>(wavBytes.size());
    ex.suggestedsoundtype = FMOD_SOUND_TYPE_CONTAINER;
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(path.c_str(), FMOD_CREATESAMPLE, &ex, &sound), FMOD_ERR_FORMAT);
    ex.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
    ASSERT_EQ(system->createSound(path.c_str(), FMOD_CREATESAMPLE, &ex, &sound), FMOD_OK);
    // One open for the refused attempt and one for the successful one. The closes match while the
    // sound is still alive, because a decoded sample does not hold on to its file.
    EXPECT_EQ(s_HookOpens.load(), 2);
    EXPECT_EQ(s_HookCloses.load(), 2);
    unsigned int length = 0;
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(length, 4800u);
    system->setFileSystem(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1);
    EXPECT_EQ(system->setFileSystem(CountingOpen, CountingClose, PlainRead, GatedSeek, AsyncRead,
                                    nullptr, -1),
              FMOD_ERR_UNSUPPORTED);

    std::vector<unsigned char> module = TinyModule();
    FMOD_CREATESOUNDEXINFO memory = Exinfo();
    memory.length = static_cast<unsigned int>(module.size());
    FMOD::Sound* tracker = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(module.data()), FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_ACCURATETIME, &memory,
                                  &tracker),
              FMOD_OK);
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    int channels = 0;
    tracker->getFormat(&type, nullptr, &channels, nullptr);
    EXPECT_EQ(type, FMOD_SOUND_TYPE_MOD);
    // The module's four channels are mixed down by the decoder, which gives stereo.
    EXPECT_EQ(channels, 2);
    tracker->getLength(&length, FMOD_TIMEUNIT_MS);
    EXPECT_NEAR(length, 960, 100);
    Play(tracker);
    std::vector<float> out = Mix(10);
    EXPECT_GT(Rms(out, 2, 0), 0.01);
    std::remove(path.c_str());
    std::remove(wav.c_str());
}

namespace
{
std::atomic<long> s_HookedBlocks{ 0 };
std::atomic<long> s_SampleBlocks{ 0 };
void* CountingAlloc(unsigned int size, FMOD_MEMORY_TYPE type)
{
    ++s_HookedBlocks;
    // The comparison looks at the low 16 bits of the type and ignores anything set above them.
    if ((type & 0xFFFF) == FMOD_MEMORY_SAMPLEDATA)
        ++s_SampleBlocks;
    return std::malloc(size);
}
void* CountingRealloc(void* p, unsigned int size, FMOD_MEMORY_TYPE) { return std::realloc(p, size); }
void CountingFree(void* p, FMOD_MEMORY_TYPE)
{
    --s_HookedBlocks;
    std::free(p);
}
// Live and peak bytes of the kit's blocks, through hooks that keep each block's size in front of it.
std::atomic<long long> s_LiveBytes{ 0 }, s_PeakBytes{ 0 };
// Adds to the live total and raises the peak if needed, without a lock. When another thread
// changes the peak first, the failed exchange reloads it and the test repeats. With live at 100
// and a peak of 80 that has meanwhile become 120, the loop ends and leaves 120.
void NoteBytes(long long change)
{
    long long live = s_LiveBytes += change;
    long long peak = s_PeakBytes.load();
    while (live > peak && !s_PeakBytes.compare_exchange_weak(peak, live))
    {
    }
}
void* SizedAlloc(unsigned int size, FMOD_MEMORY_TYPE)
{
    // The 16 bytes in front hold the block's size. Using 16 rather than 4 keeps the returned
    // pointer on the same 16-byte alignment that malloc gave the block.
    auto* block = static_cast<unsigned char*>(std::malloc(size + 16u));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &size, sizeof(size));
    NoteBytes(size);
    return block + 16;
}
void* SizedRealloc(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type)
{
    if (pointer == nullptr)
        return SizedAlloc(size, type);
    auto* block = static_cast<unsigned char*>(pointer) - 16;
    unsigned int old = 0;
    std::memcpy(&old, block, sizeof(old));
    block = static_cast<unsigned char*>(std::realloc(block, size + 16u));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &size, sizeof(size));
    // Books the difference alone: growing from 64 to 100 bytes adds 36. When realloc fails, the
    // function has already returned, and the old block and its size stay counted.
    NoteBytes(static_cast<long long>(size) - old);
    return block + 16;
}
void SizedFree(void* pointer, FMOD_MEMORY_TYPE)
{
    // The pointer must come from SizedAlloc or SizedRealloc, since the size is read from the 16
    // bytes before it.
    auto* block = static_cast<unsigned char*>(pointer) - 16;
    unsigned int size = 0;
    std::memcpy(&size, block, sizeof(size));
    NoteBytes(-static_cast<long long>(size));
    std::free(block);
}
} // namespace

TEST(AudioKitMemory, HooksCarryEveryKitBlock)
{
    s_HookedBlocks = 0;
    s_SampleBlocks = 0;
    // Hooks have to be installed before the first system exists. The second call below, made while
    // one is alive, is refused, because blocks from one allocator would otherwise reach another's
    // free.
    ASSERT_EQ(FMOD::Memory_Initialize(nullptr, 0, CountingAlloc, CountingRealloc, CountingFree), FMOD_OK);
    {
        AudioKit::SetHeadless(true);
        AudioKit::SetStepped(true);
        FMOD::System* system = nullptr;
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        EXPECT_EQ(FMOD::Memory_Initialize(nullptr, 0, CountingAlloc, CountingRealloc, CountingFree), FMOD_ERR_INITIALIZED);
        ASSERT_EQ(system->init(16, 0, nullptr), FMOD_OK);
        std::vector<float> samples = Sine(440.0, 0.1, 48000, 0.5f);
        ASSERT_NE(RawFloatSound(system, samples, 1, 48000), nullptr);
        EXPECT_GT(s_HookedBlocks.load(), 0);
        // The test's one sound accounts for exactly one block of sample data.
        EXPECT_EQ(s_SampleBlocks.load(), 1);
        // The sound was not released separately, so the zero count below also shows that the
        // system frees the sounds it still owns.
        system->release();
        AudioKit::SetStepped(false);
        AudioKit::SetHeadless(false);
    }
    EXPECT_EQ(s_HookedBlocks.load(), 0) << "every block given back through the hooks";
    ASSERT_EQ(FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr), FMOD_OK);
}

TEST(AudioKitMemory, AStreamContainerCostsWhatPlays)
{
    // 512 stream subsounds: nothing of their decoders or rings exists until one plays.
    std::vector<AudioKit::SubsoundSource> sources(512);
    // Each subsound is a constant level that identifies it: index i holds (i + 1) / 1000.
    for (size_t i = 0; i < sources.size(); ++i)
        sources[i].samples.assign(64, static_cast<float>(i + 1) / 1000.0f);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(AudioKit::WriteSubsoundContainer(sources, bytes, nullptr));
    s_LiveBytes = 0;
    s_PeakBytes = 0;
    ASSERT_EQ(FMOD::Memory_Initialize(nullptr, 0, SizedAlloc, SizedRealloc, SizedFree), FMOD_OK);
    AudioKit::SetHeadless(true);
    AudioKit::SetStepped(true);
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->init(16, 0, nullptr), FMOD_OK);
    // The system's own memory is the baseline, so the figures below cover what the container and
    // its playback add.
    const long long started = s_LiveBytes.load();
    FMOD_CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = static_cast<unsigned int>(bytes.size());
    FMOD::Sound* container = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_CREATESTREAM, &ex, &container), FMOD_OK);
    // Taken from the peak rather than the live total, so temporary blocks used while opening count
    // as well. The 2 MiB limit allows about 4 KiB for each of the 512 subsounds.
    const long long opened = s_PeakBytes.load() - started;
    EXPECT_LT(opened, 2ll << 20) << "opening costs the table, not 512 rings";
    FMOD::Sound* sub = nullptr;
    ASSERT_EQ(container->getSubSound(300, &sub), FMOD_OK);
    unsigned int length = 0;
    sub->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(length, 64u);
    FMOD::Channel* channel = nullptr;
    // The first play is what opens this subsound's decoder and ring.
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sub, false, &channel), FMOD_OK);
    unsigned int buffer = 0;
    system->getDSPBufferSize(&buffer, nullptr);
    std::vector<float> out(static_cast<size_t>(buffer) * 2);
    ASSERT_EQ(AudioKit::MixBlocks(system, 1, out.data()), FMOD_OK);
    // Index 300 holds 301 / 1000, so this confirms that the right window of the container was
    // opened, and that the first frame is heard at full level.
    EXPECT_NEAR(out[0], 0.301, 1e-3);
    EXPECT_LT(s_PeakBytes.load() - started, opened + (1ll << 20)) << "one subsound played: one ring more";
    system->release();
    AudioKit::SetStepped(false);
    AudioKit::SetHeadless(false);
    EXPECT_EQ(s_LiveBytes.load(), 0);
    ASSERT_EQ(FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr), FMOD_OK);
}
