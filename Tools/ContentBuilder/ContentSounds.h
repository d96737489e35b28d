// The content's sounds: "sound" lines of the description, and the resource file that holds
// them, one subsound container each (docs/subsound-container.md), for the clips that name them
// by byte range. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SoundDescription
{
    std::string name;
    float tone = 440.0f;   // Hz of the sine
    float seconds = 0.1f;
    bool vorbis = false; // codec=vorbis, else 16-bit PCM
};

// Where one sound's container lies in the resource file.
struct SoundResourceEntry
{
    std::string name;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// The words after `sound "<name>"`: tone=<Hz> seconds=<s> codec=<pcm|vorbis>.
bool ParseSoundProperty(SoundDescription& sound, const std::string& key, const std::string& value, std::string& why);
// Writes the sounds, in order, to `path`; the entries say where each one landed.
bool WriteSoundResource(const std::vector<SoundDescription>& sounds, const std::string& path, std::vector<SoundResourceEntry>* entries,
                        std::string* error);
