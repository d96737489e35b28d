/*
 * Turns sound properties from the content description into synthesised audio and the clips that
 * play it. ParseSoundProperty fills a SoundDescription one key at a time; WriteSoundResource then
 * renders each description to mono samples, wraps them in a container of its own and joins the
 * containers into one file, reporting the byte range of each. SetUpContentAudioClip takes such a
 * range, so it needs the entries of a finished write and the same description the sound was
 * written from.
 */
#include "Tools/ContentBuilder/ContentSounds.h"

#include "Platform/AudioKit/SubsoundContainer.h"
#include "Runtime/Audio/AudioClip.h"
#include "Tools/ContentBuilder/ContentText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

bool ParseSoundProperty(SoundDescription& sound, const std::string& key, const std::string& value, std::string& why)
{
    float number = 0.0f;
    const bool isNumber = contenttext::ParseFloat(value, number);
    // A known key with a value out of range falls through to the last else, so it is refused just
    // like an unknown key.
    if (key == "tone" && isNumber && number > 0.0f && number < 20000.0f)
        sound.tone = number;
    else if (key == "seconds" && isNumber && number > 0.0f && number <= 60.0f)
        sound.seconds = number;
    else if (key == "codec" && (value == "pcm" || value == "vorbis"))
        sound.vorbis = value == "vorbis";
    else if (key == "volume" && isNumber && number > 0.0f && number <= 1.0f)
        sound.volume = number;
    else if (key == "resource" && !value.empty() && value.find('"') == std::string::npos)
        sound.resourcePath = value;
    else if (key == "notes" && !value.empty())
    {
        // A repeated notes key replaces the earlier list instead of adding to it.
        sound.notes.clear();
        size_t start = 0;
        while (start <= value.size())
        {
            // Without a further comma this is the end of the value, so start becomes size + 1 and
            // the loop ends after the last note.
            const size_t comma = std::min(value.find(',', start), value.size());
            float note = 0.0f;
            // The count is tested before the note is added, so 64 notes pass and a 65th is
            // refused.
            if (!contenttext::ParseFloat(value.substr(start, comma - start), note) || note <= 0.0f || note >= 20000.0f || sound.notes.size() >= 64)
            {
                why = "bad property \"" + key + "=" + value + "\"";
                return false;
            }
            sound.notes.push_back(note);
            start = comma + 1;
        }
    }
    else
    {
        why = "bad property \"" + key + "=" + value + "\"";
        return false;
    }
    return true;
}

void SetUpContentAudioClip(AudioClip& clip, const SoundDescription& sound, const SoundResourceEntry& entry, const char* file)
{
    clip.SetName(sound.name.c_str());
    // Rate, channel count and sample width repeat what WriteSoundResource renders; change them
    // together.
    clip.m_Frequency = 44100;
    clip.m_Channels = 1;
    clip.m_BitsPerSample = 16;
    clip.m_Length = sound.seconds;
    clip.m_LoadType = SampleClip::kLoadTypeDecompressOnLoad;
    clip.m_CompressionFormat = sound.vorbis ? 1 : 0;
    // Each container is written from a single source, so its sound is at index 0.
    clip.m_SubsoundIndex = 0;
    clip.m_Resource.m_Source = file;
    clip.m_Resource.m_Offset = entry.offset;
    clip.m_Resource.m_Size = entry.size;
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
        if (sound.notes.empty())
            for (size_t i = 0; i < frames; ++i)
            {
                // With 44100 frames the fade covers 441: the gain is 1 at frame 43659 and 1/441 at
                // the last.
                float gain = i + fade >= frames ? static_cast<float>(frames - i) / static_cast<float>(fade) : 1.0f;
                source.samples[i] = sound.volume * gain * static_cast<float>(std::sin(2.0 * M_PI * sound.tone * static_cast<double>(i) / rate));
            }
        // Plucked notes: each rises over 5 ms, then decays to a sixtieth over its share, with a
        // softer octave above it for colour; the last fades as the steady tone does.
        const size_t share = sound.notes.empty() ? 0 : std::max<size_t>(1, frames / sound.notes.size());
        // 4410 frames and 4 notes give a share of 1102, so the last 2 samples keep the value
        // resize gave them. With more notes than frames the share is 1, and the bound on frames
        // drops the surplus notes.
        for (size_t n = 0; n < sound.notes.size(); ++n)
            for (size_t j = 0; j < share && n * share + j < frames; ++j)
            {
                const size_t i = n * share + j;
                // Time restarts with each note, so its sine and its attack both begin at zero.
                const double t = static_cast<double>(j) / rate;
                const double attack = std::min(1.0, t / 0.005);
                const double decay = std::exp(-4.1 * static_cast<double>(j) / static_cast<double>(share));
                const double tail = i + fade >= frames ? static_cast<double>(frames - i) / static_cast<double>(fade) : 1.0;
                const double w = 2.0 * M_PI * sound.notes[n] * t;
                // The weights add up to 1, which keeps the sum of both sines within the volume.
                source.samples[i] = static_cast<float>(sound.volume * attack * decay * tail * (0.8 * std::sin(w) + 0.2 * std::sin(2.0 * w)));
            }
        std::vector<unsigned char> container;
        std::string why;
        if (!AudioKit::WriteSubsoundContainer({ source }, container, &why))
        {
            if (error)
                *error = "sound " + sound.name + ": " + why;
            return false;
        }
        // The offset is the file's size before the append: containers of 1000 and 600 bytes get
        // offsets 0 and 1000.
        if (entries)
            entries->push_back({ sound.name, file.size(), container.size() });
        file.insert(file.end(), container.begin(), container.end());
    }
    // Opened only once every sound is encoded, so an encoding failure leaves a file already at the
    // path untouched.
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
