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
    // notes=<Hz>,<Hz>,...: instead of the steady tone, the notes one after the other, each an
    // equal share of the seconds, plucked (struck, then fading); volume=<0..1> their loudness.
    std::vector<float> notes;
    float volume = 0.5f;
    // resource=<path>: the clip goes into the player's resources under that path (Resources.Load
    // finds it there) instead of the first scene's shared assets.
    std::string resourcePath;
};

// Where one sound's container lies in the resource file.
struct SoundResourceEntry
{
    std::string name;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// The words after `sound "<name>"`: tone=<Hz> seconds=<s> codec=<pcm|vorbis> notes=<Hz>,...
// volume=<0..1> resource=<path>.
bool ParseSoundProperty(SoundDescription& sound, const std::string& key, const std::string& value, std::string& why);
class AudioClip;
// The clip of one written sound: its format, length and where its bytes lie (in `file`, a file of
// the data folder), decompressed when loaded.
void SetUpContentAudioClip(AudioClip& clip, const SoundDescription& sound, const SoundResourceEntry& entry, const char* file);
// Writes the sounds, in order, to `path`; the entries say where each one landed.
bool WriteSoundResource(const std::vector<SoundDescription>& sounds, const std::string& path, std::vector<SoundResourceEntry>* entries,
                        std::string* error);
