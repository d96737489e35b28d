/*
 * Reads mixer properties into a MixerDescription and builds from it a mixer, its groups and one
 * snapshot. MakeContentMixer fills a compiled constant and creates the matching objects side by
 * side, giving both the same identities so that they refer to each other. The master is entry 0
 * throughout, and the described groups follow in their order. FindGroup later looks up a group of
 * the finished mixer by name.
 */
#include "Tools/ContentBuilder/ContentMixer.h"

#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Tools/ContentBuilder/ContentText.h"

#include <cstring>

bool ParseMixerProperty(MixerDescription& mixer, const std::string& key, const std::string& value, std::string& reason)
{
    if (key == "master" && ParseFloat(value, mixer.masterVolume))
        return true;
    // Splitting at the last colon lets a name contain colons: "A:B:-6" gives the group "A:B" at -6
    // dB.
    const size_t colon = value.rfind(':');
    float volume = 0.0f;
    // An empty name is refused, and so is "Master", which MakeContentMixer gives to the group it
    // adds itself. ParseFloat comes last, so a group is added only once its volume has parsed.
    if (key == "group" && colon != std::string::npos && colon != 0 && value.substr(0, colon) != "Master" &&
        ParseFloat(value.substr(colon + 1), volume))
    {
        mixer.groups.emplace_back(value.substr(0, colon), volume);
        return true;
    }
    reason = "bad property \"" + key + "=" + value + "\" (a mixer line takes master=<dB> and group=<name>:<dB>)";
    return false;
}

AudioMixerGroup* ContentMixer::FindGroup(const std::string& name) const
{
    // The first match wins, so of two groups with one name the earlier is found.
    for (AudioMixerGroup* group : groups)
        if (name == group->GetName())
            return group;
    return nullptr;
}

namespace contentmixer_detail
{
// Sizes an array of the constant together with its count field, and returns the elements for the
// caller to fill.
template<class T>
T* Fill(uint32_t& count, vudarav::OffsetPtr<T>& data, size_t n, vudarav::memory::Allocator& allocator)
{
    vudarav::ResizeBlobArray(count, data, static_cast<uint32_t>(n), allocator);
    return data.Get();
}

void FillNames(uint32_t& size, vudarav::OffsetPtr<char>& buffer, const std::vector<std::string>& names, vudarav::memory::Allocator& allocator)
{
    std::string joined;
    // Each name keeps a terminating zero, which the size includes: "Master" and "Music" take 7 + 6
    // = 13 bytes.
    for (const std::string& name : names)
        joined += name + '\0';
    char* bytes = Fill(size, buffer, joined.size(), allocator);
    if (bytes != nullptr)
        std::memcpy(bytes, joined.data(), joined.size());
}
} // namespace contentmixer_detail

// make must return a non-null object of exactly the class asked for, since the results are cast
// without a check.
ContentMixer MakeContentMixer(const MixerDescription& description, const std::function<Object*(int32_t classID)>& make)
{
    using namespace audiomixer;
    using contentmixer_detail::Fill;
    ContentMixer made;
    made.mixer = static_cast<AudioMixer*>(make(AudioMixer::kClassID));
    made.mixer->SetName(description.name.c_str());
    made.objects.push_back(made.mixer);
    std::vector<std::string> names{ "Master" };
    std::vector<float> volumes{ description.masterVolume };
    for (const auto& group : description.groups)
    {
        names.push_back(group.first);
        volumes.push_back(group.second);
    }
    vudarav::memory::Allocator& allocator = made.mixer->GetAllocator();
    AudioMixerConstant* constant = CreateMixerConstant(allocator);
    GroupConstant* groups = Fill(constant->groupCount, constant->groups, names.size(), allocator);
    MixerGUID* guids = Fill(constant->groupGUIDCount, constant->groupGUIDs, names.size(), allocator);
    SnapshotConstant* snapshot = Fill(constant->snapshotCount, constant->snapshots, 1, allocator);
    MixerGUID* snapshotGUID = Fill(constant->snapshotGUIDCount, constant->snapshotGUIDs, 1, allocator);
    // With the master at 0 dB and one group at -6 dB the values are 0, 1, -6, 1.
    float* values = Fill(snapshot->valueCount, snapshot->values, 2 * names.size(), allocator);
    // Group i's volume is parameter 2i, its pitch 2i + 1; fixed identities keep builds alike.
    for (size_t i = 0; i < names.size(); ++i)
    {
        // The master has no parent, marked by -1; the others name entry 0, the master.
        groups[i].parentConstantIndex = i == 0 ? -1 : 0;
        groups[i].volumeIndex = static_cast<uint32_t>(2 * i);
        groups[i].pitchIndex = static_cast<uint32_t>(2 * i + 1);
        guids[i].data[0] = MixerNameHash(description.name.c_str());
        guids[i].data[1] = static_cast<uint32_t>(i + 1);
        values[2 * i] = volumes[i];
        values[2 * i + 1] = 1.0f;
        AudioMixerGroup* group = static_cast<AudioMixerGroup*>(make(AudioMixerGroup::kClassID));
        group->SetName(names[i].c_str());
        group->m_AudioMixer = made.mixer;
        // The same identity as in the constant's array ties this object to its entry there.
        group->m_GroupID = guids[i];
        made.groups.push_back(group);
        made.objects.push_back(group);
    }
    // Starts at 1 so that the master does not become its own child.
    for (size_t i = 1; i < made.groups.size(); ++i)
        made.groups[0]->m_Children.push_back(PPtr<AudioMixerGroup>(made.groups[i]));
    snapshot->nameHash = MixerNameHash("Snapshot");
    snapshotGUID->data[0] = MixerNameHash(description.name.c_str());
    contentmixer_detail::FillNames(constant->groupNameBufferSize, constant->groupNameBuffer, names, allocator);
    contentmixer_detail::FillNames(constant->snapshotNameBufferSize, constant->snapshotNameBuffer, { "Snapshot" }, allocator);
    // Set only after the arrays and name buffers are filled, so the mixer receives a complete
    // constant.
    made.mixer->SetConstant(constant);

    AudioMixerSnapshot* snapshotObject = static_cast<AudioMixerSnapshot*>(make(AudioMixerSnapshot::kClassID));
    snapshotObject->SetName("Snapshot");
    snapshotObject->m_AudioMixer = made.mixer;
    snapshotObject->m_SnapshotID = *snapshotGUID;
    made.objects.push_back(snapshotObject);
    made.mixer->m_MasterGroup = made.groups[0];
    made.mixer->m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(snapshotObject));
    made.mixer->m_StartSnapshot = snapshotObject;
    return made;
}
