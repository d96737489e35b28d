// The content's audio mixers: a "mixer" line makes an AudioMixer whose master group and child
// groups (each under the master) carry a volume in decibels, with its compiled constant, the group
// objects and one snapshot "Snapshot" that holds the volumes; an "audio" line's output=<group>
// sends its source into one of those groups.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class AudioMixer;
class AudioMixerGroup;
class Object;

struct MixerDescription
{
    std::string name;
    float masterVolume = 0.0f;                           // dB
    std::vector<std::pair<std::string, float>> groups;   // under the master: name, dB
};

// master=<dB> and group=<name>:<dB> (repeated); false with the reason for anything else.
bool ParseMixerProperty(MixerDescription& mixer, const std::string& key, const std::string& value, std::string& reason);

struct ContentMixer
{
    AudioMixer* mixer = nullptr;
    std::vector<AudioMixerGroup*> groups; // the master first, then the description's groups
    std::vector<Object*> objects;         // everything to write, the mixer first
    // The group named so (the master is "Master"), or null.
    AudioMixerGroup* FindGroup(const std::string& name) const;
};

// `make` produces (and keeps for destruction) an object of the class it is given.
ContentMixer MakeContentMixer(const MixerDescription& description, const std::function<Object*(int32_t classID)>& make);
