// Helpers of the audio kit's tests: a headless, stepped system, test signals, files written
// with libsndfile, and measures of the mixed samples (RMS, zero crossings, first sound).
#pragma once

#include "Platform/AudioKit/AudioKit.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace AudioKitTesting
{
// ASSERT_EQ needs a void function and returns from Check alone: the caller runs on to its next
// statement with the test already marked as failed.
inline void Check(FMOD_RESULT result, const char* what)
{
    ASSERT_EQ(result, FMOD_OK) << what << ": " << FMOD_ErrorString(result);
}

// Interleaved frames with the same value in each channel; phase is in radians. At 1000 Hz and a
// rate of 48000 a period takes 48 frames, so with phase 0 the first peak is at frame 12.
inline std::vector<float> Sine(double frequency, double seconds, int rate, float amplitude, int channels = 1, double phase = 0.0)
{
    // Rounded, because truncation would drop a frame when the product lands just below a whole
    // number.
    size_t frames = static_cast<size_t>(std::llround(seconds * rate));
    std::vector<float> out(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate + phase));
    return out;
}

// The process ID keeps test processes running side by side apart; within one process the same name
// gives the same path.
inline std::string TempPath(const std::string& name)
{
    return testing::TempDir() + "audiokit-" + std::to_string(::getpid()) + "-" + name;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        unsigned char buffer[65536];
        size_t n;
        // Only the n bytes just read are appended: a file of 70000 bytes arrives as 65536 and then
        // 4464.
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// Replaces an existing file. A failed open fails the test and returns before anything is written.
inline void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file of `format` (SF_FORMAT_*) holding the frames; false when this libsndfile cannot write it.
inline bool WriteSoundFile(const std::string& path, int format, const std::vector<float>& samples, int channels, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info))
        return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    // libsndfile counts frames here, not single values: 9600 floats in 2 channels are 4800 frames.
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
    return true;
}

// An empty result can mean that the open failed, and then channels and rate have not been written.
inline std::vector<float> ReadSoundFile(const std::string& path, int* channels, int* rate)
{
    // Zeroed because sf_open expects format to be 0 when reading a file that has a header; it
    // fills in the rest.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> out;
    if (file == nullptr)
        return out;
    out.resize(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(file, out.data(), info.frames);
    sf_close(file);
    *channels = info.channels;
    *rate = info.samplerate;
    return out;
}

// Over one channel of interleaved frames [begin, end).
inline double Rms(const std::vector<float>& frames, int channels, int channel, size_t begin = 0, size_t end = ~size_t(0))
{
    size_t count = frames.size() / channels;
    // The default end is the largest size_t, so this clamp turns it into the whole buffer.
    end = std::min(end, count);
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += static_cast<double>(frames[i * channels + channel]) * frames[i * channels + channel];
    // An empty or reversed range gives 0 instead of a division by zero. For {3, 0, 4, 0} in 2
    // channels, channel 0 gives sqrt(25 / 2), about 3.54.
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

// Zero counts as positive, so touching zero from above is no crossing: {1, 0, -1, 0} has two, at 0
// to -1 and at -1 to 0. A sine crosses about twice per period.
inline int ZeroCrossings(const std::vector<float>& frames, int channels, int channel, size_t begin = 0, size_t end = ~size_t(0))
{
    size_t count = frames.size() / channels;
    end = std::min(end, count);
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i)
    {
        float a = frames[(i - 1) * channels + channel], b = frames[i * channels + channel];
        if ((a < 0.0f && b >= 0.0f) || (a >= 0.0f && b < 0.0f))
            ++crossings;
    }
    return crossings;
}

// The result is a frame index, whichever channel sounds first: value 5 of a stereo buffer is in
// frame 2. Complete silence gives -1.
inline long FirstNonZero(const std::vector<float>& frames, int channels)
{
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i] != 0.0f)
            return static_cast<long>(i / channels);
    return -1;
}

// The creation record of headerless float frames (FMOD_OPENMEMORY | FMOD_OPENRAW).
inline FMOD_CREATESOUNDEXINFO RawFloatInfo(const std::vector<float>& samples, int channels, int rate)
{
    FMOD_CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    // In bytes, not samples or frames: 4800 floats make 19200.
    ex.length = static_cast<unsigned int>(samples.size() * sizeof(float));
    ex.numchannels = channels;
    ex.defaultfrequency = rate;
    ex.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    return ex;
}

// Uses EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value.
inline FMOD::Sound* RawFloatSound(FMOD::System* system, const std::vector<float>& samples, int channels, int rate,
                                  FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_2D)
{
    FMOD_CREATESOUNDEXINFO ex = RawFloatInfo(samples, channels, rate);
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(samples.data()), mode | FMOD_OPENMEMORY | FMOD_OPENRAW, &ex, &sound), FMOD_OK);
    return sound;
}

// A headless system mixed by hand, one block at a time: the same samples on every run.
class SteppedSystem : public testing::Test
{
protected:
    void SetUp() override { Start(48000, 1024, 64, 32); }
    void TearDown() override { Stop(); }

    // Overwrites system without releasing it, so a test that wants other settings than those of
    // SetUp calls Stop first.
    void Start(int rate, unsigned int buffer, int voices, int realVoices, FMOD_SPEAKERMODE speakers = FMOD_SPEAKERMODE_STEREO)
    {
        AudioKit::SetHeadless(true);
        AudioKit::SetStepped(true);
        Check(FMOD::System_Create(&system), "System_Create");
        Check(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), "setOutput");
        // FMOD accepts the speaker mode, buffer size, software format and voice count only before
        // init.
        Check(system->setSpeakerMode(speakers), "setSpeakerMode");
        Check(system->setDSPBufferSize(buffer, 4), "setDSPBufferSize");
        Check(system->setSoftwareFormat(rate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR), "setSoftwareFormat");
        Check(system->setSoftwareChannels(realVoices), "setSoftwareChannels");
        Check(system->init(voices, 0, nullptr), "init");
        // The output channel count was passed as 0, leaving it to the speaker mode, so the real
        // number is read back for Mix to size its buffer.
        system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
        bufferLength = buffer;
    }
    void Stop()
    {
        // The null check lets a test call Stop itself before TearDown calls it again.
        if (system)
            system->release();
        system = nullptr;
        // These switches belong to no single system, so they are put back here for the next test.
        AudioKit::SetStepped(false);
        AudioKit::SetHeadless(false);
        AudioKit::SetWavOutputPath(nullptr);
    }

    std::vector<float> Mix(unsigned int blocks)
    {
        // Three blocks of 1024 stereo frames need 6144 floats.
        std::vector<float> out(static_cast<size_t>(blocks) * bufferLength * channels);
        EXPECT_EQ(AudioKit::MixBlocks(system, blocks, out.data()), FMOD_OK);
        return out;
    }

    // A sound of float frames, opened from memory as a raw PCM sample (or stream).
    FMOD::Sound* PCMSound(const std::vector<float>& samples, int soundChannels, int rate, FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_2D)
    {
        return RawFloatSound(system, samples, soundChannels, rate, mode);
    }

    // Starts paused in either case, so with paused set the caller can adjust the channel before
    // any of it is mixed.
    FMOD::Channel* Play(FMOD::Sound* sound, bool paused = false)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        if (channel && !paused)
            channel->setPaused(false);
        return channel;
    }

    // Null before Start and after Stop.
    FMOD::System* system = nullptr;
    int channels = 2;
    unsigned int bufferLength = 1024;
};
} // namespace AudioKitTesting
