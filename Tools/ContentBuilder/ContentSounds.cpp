#include "Tools/ContentBuilder/ContentSounds.h"

#include "Platform/AudioKit/SubsoundContainer.h"
#include "Tools/ContentBuilder/ContentText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

bool ParseSoundProperty(SoundDescription& sound, const std::string& key, const std::string& value, std::string& why)
{
    float number = 0.0f;
    const bool isNumber = contenttext::ParseFloat(value, number);
    if (key == "tone" && isNumber && number > 0.0f && number < 20000.0f)
        sound.tone = number;
    else if (key == "seconds" && isNumber && number > 0.0f && number <= 60.0f)
        sound.seconds = number;
    else if (key == "codec" && (value == "pcm" || value == "vorbis"))
        sound.vorbis = value == "vorbis";
    else
    {
        why = "bad property \"" + key + "=" + value + "\"";
        return false;
    }
    return true;
}

bool WriteSoundResource(const std::vector<SoundDescription>& sounds, const std::string& path, std::vector<SoundResourceEntry>* entries,
                        std::string* error)
{
    const uint32_t rate = 44100;
    std::vector<unsigned char> file;
    if (entries)
        entries->clear();
    for (const SoundDescription& sound : sounds)
    {
        AudioKit::SubsoundSource source;
        source.rate = rate;
        source.codec = sound.vorbis ? AudioKit::kSubsoundVorbis : AudioKit::kSubsoundPCM16;
        const size_t frames = static_cast<size_t>(sound.seconds * rate);
        source.samples.resize(frames);
        // A sine that fades out over its last 10 ms, so that it ends without a click.
        const size_t fade = std::min<size_t>(frames, rate / 100);
        for (size_t i = 0; i < frames; ++i)
        {
            float gain = i + fade >= frames ? static_cast<float>(frames - i) / static_cast<float>(fade) : 1.0f;
            source.samples[i] = 0.5f * gain * static_cast<float>(std::sin(2.0 * M_PI * sound.tone * static_cast<double>(i) / rate));
        }
        std::vector<unsigned char> container;
        std::string why;
        if (!AudioKit::WriteSubsoundContainer({ source }, container, &why))
        {
            if (error)
                *error = "sound " + sound.name + ": " + why;
            return false;
        }
        if (entries)
            entries->push_back({ sound.name, file.size(), container.size() });
        file.insert(file.end(), container.begin(), container.end());
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size())
    {
        if (out)
            std::fclose(out);
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    std::fclose(out);
    return true;
}
