// The audio kit's mixer: 32 real voices of 44.1 kHz mono sound resampled to 48 kHz and mixed
// through two channel groups (16 voices each, one group under the other) into the stepped
// output, frames per second; against a plain loop that sums the same 32 sounds, resampled
// beforehand, into a stereo buffer. Prints the ratio at the end (target within 3x).
#include "Platform/AudioKit/AudioKit.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace audiokitbench
{
constexpr int kVoices = 32;
// Frames per mixed block; at 48 kHz one block lasts about 21.3 ms.
constexpr unsigned int kBlock = 1024;
constexpr int kSourceRate = 44100;
constexpr int kOutputRate = 48000;
// Gives 176,400 samples at 44.1 kHz and 192,000 at 48 kHz.
constexpr double kSeconds = 4.0;

// Builds a voice's sine at the given rate, from 220 Hz for voice 0 to 1367 Hz for voice 31.
// Whole-number frequencies over four seconds end on a full cycle, so looping is seamless. At
// amplitude 0.02, even 32 aligned peaks reach only 0.64, below full scale.
std::vector<float> Tone(int voice, int rate)
{
    std::vector<float> samples(static_cast<size_t>(kSeconds * rate));
    const double frequency = 220.0 + 37.0 * voice;
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.02f * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    return samples;
}

void KitMixer(benchmark::State& state)
{
    AudioKit::SetHeadless(true);
    AudioKit::SetStepped(true);
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    // Buffer size, output format and voice count have to be set before init. With fewer than 32
    // software channels, some voices would go virtual and not be mixed.
    system->setDSPBufferSize(kBlock, 4);
    system->setSoftwareFormat(kOutputRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
    system->setSoftwareChannels(kVoices);
    if (system->init(64, 0, nullptr) != FMOD_OK)
    {
        state.SkipWithError("the kit did not start");
        return;
    }
    FMOD::ChannelGroup* outer = nullptr;
    FMOD::ChannelGroup* inner = nullptr;
    system->createChannelGroup("outer", &outer);
    system->createChannelGroup("inner", &inner);
    // Nesting multiplies the volumes: a voice in inner is scaled by 0.8 * 0.9 = 0.72, one directly
    // in outer by 0.9. PlainSum uses the same two gains.
    outer->addGroup(inner);
    outer->setVolume(0.9f);
    inner->setVolume(0.8f);
    std::vector<std::vector<float>> tones;
    std::vector<FMOD::Sound*> sounds;
    for (int v = 0; v < kVoices; ++v)
    {
        // When tones grows, the inner vectors are moved and their sample buffers stay where they
        // are, so pointers given out earlier remain valid.
        tones.push_back(Tone(v, kSourceRate));
        FMOD_CREATESOUNDEXINFO ex{};
        ex.cbsize = sizeof(ex);
        ex.length = static_cast<unsigned int>(tones.back().size() * sizeof(float));
        ex.numchannels = 1;
        ex.defaultfrequency = kSourceRate;
        ex.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        FMOD::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(tones.back().data()), FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL, &ex, &sound);
        sounds.push_back(sound);
        FMOD::Channel* channel = nullptr;
        // Starts paused so that group and pan are in place before the voice is first heard.
        system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
        channel->setChannelGroup(v % 2 ? inner : outer);
        // Spreads the voices from left to right: voice 0 at -1, voice 16 at 0, voice 31 at 0.9375.
        channel->setPan(static_cast<float>(v) / kVoices * 2.0f - 1.0f);
        channel->setPaused(false);
    }
    // The only update call; the timed loop below does nothing but mix blocks.
    system->update();
    // Interleaved stereo, so 2048 floats for 1024 frames.
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        AudioKit::MixBlocks(system, 1, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    system->release();
    // The kit modes are global, so they are put back after the run; each entry to this function
    // turns them on again.
    AudioKit::SetStepped(false);
    AudioKit::SetHeadless(false);
}

void PlainSum(benchmark::State& state)
{
    // The same tones, already at the output rate, summed with a gain per side.
    std::vector<std::vector<float>> tones;
    std::vector<float> left(kVoices), right(kVoices);
    for (int v = 0; v < kVoices; ++v)
    {
        tones.push_back(Tone(v, kOutputRate));
        float pan = static_cast<float>(v) / kVoices * 2.0f - 1.0f;
        float group = v % 2 ? 0.72f : 0.9f;
        // Balance law: the near side keeps full gain while the far side falls linearly. A pan of
        // -0.5 gives left 1 and right 0.5, each times the group gain.
        left[static_cast<size_t>(v)] = group * std::fmin(1.0f, 1.0f - pan);
        right[static_cast<size_t>(v)] = group * std::fmin(1.0f, 1.0f + pan);
    }
    const size_t length = tones[0].size();
    std::vector<float> out(kBlock * 2);
    size_t position = 0;
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        // Wraps before a block would read past the end. 187 blocks cover 191,488 of the 192,000
        // samples; the next would overrun, so the last 512 are skipped and reading restarts at 0.
        if (position + kBlock > length)
            position = 0;
        for (int v = 0; v < kVoices; ++v)
        {
            const float* source = tones[static_cast<size_t>(v)].data() + position;
            const float gl = left[static_cast<size_t>(v)], gr = right[static_cast<size_t>(v)];
            for (unsigned int i = 0; i < kBlock; ++i)
            {
                out[2 * i] += source[i] * gl;
                out[2 * i + 1] += source[i] * gr;
            }
        }
        position += kBlock;
        benchmark::DoNotOptimize(out.data());
    }
    // Counts frames, as KitMixer does, so the two item rates compare directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}

BENCHMARK(KitMixer)->Name("Mix32Voices/kit");
BENCHMARK(PlainSum)->Name("Mix32Voices/plain");

void PrintRatios(const RatioReporter& reporter)
{
    const double kit = reporter.Time("Mix32Voices/kit");
    const double plain = reporter.Time("Mix32Voices/plain");
    // Times are nanoseconds per block, so kBlock / time * 1e3 is millions of frames per second:
    // 10,240 ns gives 100. The ratio divides times, so a larger value means a slower kit.
    if (kit > 0 && plain > 0)
        std::printf("\n32 voices, 44.1 -> 48 kHz, two groups: kit %.1f M frames/s, plain sum %.1f M frames/s, time ratio %.2f (target within 3)\n",
                    kBlock / kit * 1e3, kBlock / plain * 1e3, kit / plain);
}
} // namespace audiokitbench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    return RunBenchmarkProgram(argc, argv, audiokitbench::PrintRatios, options);
}
