/*
 * Turns a mixer's serialized constant into a live runtime of channel groups in the audio kit, then
 * keeps it routed, updated and torn down. A read or SetConstant stores the constant and checks it;
 * the runtime is built later, when an operation that passes through NeedRuntime first wants it.
 * Mixers chain through their output groups: routing one attaches it to a channel group of the
 * next, which may build that mixer too. The runtime is built from the constant and destroyed with
 * its help, so it has to go before the constant is freed or replaced.
 */
#include "Runtime/Audio/mixer/AudioMixer.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Identifiers.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstring>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(AudioMixer)
ORVEX_DEFINE_OBJECT_CLASS(AudioMixerGroup)
ORVEX_DEFINE_OBJECT_CLASS(AudioMixerSnapshot)
ORVEX_DEFINE_BINARY_TRANSFERS(AudioMixer)
ORVEX_DEFINE_BINARY_TRANSFERS(AudioMixerGroup)
ORVEX_DEFINE_BINARY_TRANSFERS(AudioMixerSnapshot)

namespace audiomixerasset_detail
{
// True for the transfers that fill the object from data; it selects the branch of
// AudioMixer::Transfer that replaces the constant.
template<class TF>
constexpr bool kReads = std::is_same_v<TF, transfer::SafeRead> || std::is_same_v<TF, transfer::StreamedRead> ||
                        std::is_same_v<TF, transfer::StreamedReadSwapped>;

void NewIdentity(audiomixer::MixerGUID& guid)
{
    OrvexUUID uuid;
    GenerateUUID(uuid);
    static_assert(sizeof(uuid) == sizeof(guid.data), "a GUID is 16 bytes");
    std::memcpy(guid.data, &uuid, sizeof(guid.data));
}

// A non-null result promises a kit system as well, so callers use GetFMODSystem() on it without
// another check.
AudioManager* ActiveManager()
{
    AudioManager* manager = FindAudioManager();
    return manager != nullptr && !manager->IsAudioDisabled() && manager->GetFMODSystem() != nullptr ? manager : nullptr;
}

// The mixer an output group belongs to, or null.
AudioMixer* OwnerOfOutput(const AudioMixer& mixer)
{
    AudioMixerGroup* group = mixer.m_OutputGroup;
    return group != nullptr ? static_cast<AudioMixer*>(group->m_AudioMixer) : nullptr;
}
} // namespace audiomixerasset_detail

// ---- groups and snapshots ---------------------------------------------------------------------------

AudioMixerGroup::AudioMixerGroup(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_Children(label) {}

// A group created or instantiated from code gets a GUID of its own, so a copy does not share the
// original's. A group loaded from data keeps the transferred one, by which GetGroupChannelGroup
// looks it up in the constant.
void AudioMixerGroup::AwakeAfterLoad(int32_t awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    if ((awakeMode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
        audiomixerasset_detail::NewIdentity(m_GroupID);
}

template<class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
}

AudioMixerSnapshot::AudioMixerSnapshot(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

// Same rule as for groups. FindSnapshotIndex matches by name, so a new ID does not change which
// snapshot gets applied.
void AudioMixerSnapshot::AwakeAfterLoad(int32_t awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    if ((awakeMode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
        audiomixerasset_detail::NewIdentity(m_SnapshotID);
}

template<class TransferFunction>
void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_SnapshotID, "m_SnapshotID");
}

// ---- the mixer ------------------------------------------------------------------------------------

AudioMixer::AudioMixer(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Snapshots(label), m_Allocator(label), m_Node(this)
{
}

AudioMixer::~AudioMixer()
{
    // Destroyed without CleanupBeforeDestroy (a failed load): the runtime and constant still go
    // (the mixers that feed this one were unloaded, if at all, by CleanupBeforeDestroy).
    ReleaseRuntime();
    audiomixer::DestroyMixerConstant(m_Constant, m_Allocator);
    m_Constant = nullptr;
}

// Unload comes first and takes down the mixers that feed this one; unlinking then removes the
// mixer from the manager's list, so later walks of GetMixers no longer reach it.
void AudioMixer::CleanupBeforeDestroy()
{
    Unload();
    m_Node.Unlink();
    NamedObject::CleanupBeforeDestroy();
}

void AudioMixer::AwakeAfterLoad(int32_t awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    // UnloadDependentMixers finds mixers through this list; one that awakes while there is no
    // manager is not added here.
    if (AudioManager* manager = FindAudioManager())
        manager->GetMixers().push_front(m_Node);
}

void AudioMixer::CheckConsistency()
{
    NamedObject::CheckConsistency();
    if (!m_StartSnapshot.IsValid() && !m_Snapshots.empty())
        m_StartSnapshot = m_Snapshots[0];
}

void AudioMixer::ResetToDefaults()
{
    NamedObject::ResetToDefaults();
    m_SuspendThreshold = -80.0f;
    m_EnableSuspend = true;
}

template<class TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    using namespace audiomixerasset_detail;
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    transfer.Align();
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, transfer::RemapPPtr>)
        return; // the constant holds no object references
    else if constexpr (std::is_same_v<TransferFunction, transfer::TypeTree>)
    {
        // A type tree needs just the layout, so a default constant stands in and m_Constant stays
        // untouched.
        audiomixer::AudioMixerConstant description;
        vudarav::TransferBlob(transfer, description, "m_MixerConstant", m_Allocator);
    }
    else if constexpr (kReads<TransferFunction>)
    {
        // A fresh constant for every read: the arrays of an earlier one would otherwise stay
        // allocated for the mixer's whole life (blob storage is never freed piecemeal).
        ReleaseRuntime();
        audiomixer::DestroyMixerConstant(m_Constant, m_Allocator);
        m_Constant = audiomixer::CreateMixerConstant(m_Allocator);
        if (m_Constant != nullptr)
        {
            vudarav::TransferBlob(transfer, *m_Constant, "m_MixerConstant", m_Allocator, GetName());
            // The reading code trusts nothing about the blob until this has run: EnsureRuntime
            // builds only when the check has set m_ConstantSound.
            CheckConstant();
        }
    }
    else
    {
        if (m_Constant == nullptr)
            m_Constant = GenerateConstant();
        if (m_Constant != nullptr)
            vudarav::TransferBlob(transfer, *m_Constant, "m_MixerConstant", m_Allocator);
        else
        {
            ErrorStringObject(FormatString("Unable to generate valid runtime data for serialization of AudioMixer: %s.", GetName()).c_str(),
                              GetInstanceID());
            // An empty constant is still written, so the field is present in the data even when
            // there is nothing to put in it.
            audiomixer::AudioMixerConstant empty;
            vudarav::TransferBlob(transfer, empty, "m_MixerConstant", m_Allocator);
        }
    }
}

// Decides m_ConstantSound, the gate EnsureRuntime tests before it builds. The flag ends false for
// a null, an empty or a damaged constant, and of these just the damaged one logs an error here.
void AudioMixer::CheckConstant()
{
    m_ConstantSound = false;
    if (m_Constant == nullptr)
        return;
    // A constant that holds nothing is simply not set up: it builds no runtime, quietly.
    if (m_Constant->GetGroupCount() == 0 && m_Constant->GetSnapshotCount() == 0 && m_Constant->GetEffectCount() == 0)
        return;
    core::string fault;
    m_ConstantSound = audiomixer::CheckMixerConstant(*m_Constant, fault);
    if (!m_ConstantSound)
        ErrorStringObject(FormatString("The mixer data of AudioMixer '%s' is damaged (%s); the mixer is not initialized.", GetName(), fault.c_str())
                              .c_str(),
                          GetInstanceID());
}

// Takes ownership: the constant is later destroyed with m_Allocator, so it must come from that
// allocator. It must not be the one already held, which is destroyed before the assignment. Null
// is accepted and leaves the mixer without a constant. No runtime is built here; the next call
// that needs one does it.
void AudioMixer::SetConstant(audiomixer::AudioMixerConstant* constant)
{
    ReleaseRuntime();
    audiomixer::DestroyMixerConstant(m_Constant, m_Allocator);
    m_Constant = constant;
    CheckConstant();
}

void AudioMixer::OnSnapshotApplied(AudioMixerSnapshot*) {}
// Asked by SetExposedFloat and ClearExposedFloat; ClearAllExposedFloats does not consult it.
bool AudioMixer::AllowExposedWrites() { return true; }
void AudioMixer::EmptyHook() {}
void AudioMixer::OnRuntimeCreated() {}
// With null, a mixer that has no loaded constant stays without one: EnsureRuntime returns false
// and FindSnapshotIndex returns 0.
audiomixer::AudioMixerConstant* AudioMixer::GenerateConstant() { return nullptr; }

bool AudioMixer::IsInert() const
{
    return audiomixerasset_detail::ActiveManager() == nullptr;
}

// Builds the runtime once and returns true while it exists. The manager is tested first, so the
// answer is false while audio is off even if m_Runtime is still set.
bool AudioMixer::EnsureRuntime()
{
    AudioManager* manager = audiomixerasset_detail::ActiveManager();
    if (manager == nullptr)
        return false;
    if (m_Runtime != nullptr)
        return true;
    if (m_Constant == nullptr)
    {
        m_Constant = GenerateConstant();
        if (m_Constant == nullptr)
            return false;
        CheckConstant();
    }
    if (!m_ConstantSound)
        return false;
    audiomixer::AudioMixerRuntime* runtime =
        audiomixer::BuildMixerRuntime(*m_Constant, manager->GetFMODSystem(), m_Allocator, GetStartSnapshotIndex(), m_EnableSuspend);
    if (runtime == nullptr)
        return false;
    // Kept before the steps below: routing may come back into this mixer.
    m_Runtime = runtime;
    OnRuntimeCreated();
    // This also does the first routing: it ends in RouteOutput, whose NeedRuntime comes back to
    // EnsureRuntime and returns at once because m_Runtime is set.
    UpdateMuteSolo();
    audiomixer::ApplyEffectBypass(*m_Constant, *m_Runtime);
    return true;
}

// Separates two kinds of failure: with audio off it returns false silently, while a mixer that
// cannot be built logs an error on each call.
bool AudioMixer::NeedRuntime()
{
    if (IsInert())
        return false;
    if (EnsureRuntime())
        return true;
    ErrorStringObject("Mixer is not initialized", GetInstanceID());
    return false;
}

// A group counts as marked when it or any ancestor carries the flag. Once any group is soloed, the
// mute flags are ignored and unmarked groups are muted instead. Take master 0, music 1 under 0,
// drums 2 under 1 and voice 3 under 0: solo on 1 leaves 1 and 2 unmuted and mutes 3; with no solo,
// mute on 1 mutes 1 and 2 and leaves 3 alone.
void AudioMixer::UpdateMuteSolo()
{
    if (m_Runtime == nullptr)
        return;
    const audiomixer::AudioMixerConstant& constant = *m_Constant;
    const uint32_t groups = constant.GetGroupCount();
    bool anySolo = false;
    for (uint32_t i = 0; i < groups; ++i)
        anySolo = anySolo || constant.groups[i].solo;
    for (uint32_t i = 0; i < groups; ++i)
    {
        // The parent chains were checked to reach the master.
        bool marked = false;
        // A negative parent index ends the walk.
        for (int32_t at = static_cast<int32_t>(i); at >= 0 && !marked; at = constant.groups[at].parentConstantIndex)
            marked = anySolo ? constant.groups[at].solo : constant.groups[at].mute;
        audiomixer::SetGroupMuted(constant, *m_Runtime, i, anySolo ? !marked : marked);
    }
    UpdateOutputChain();
}

// The next mixer is routed first, which builds its runtime if it can, so this one then has a
// channel group to attach to. Playing sources are rerouted last, once the mixer has its place.
void AudioMixer::UpdateOutputChain()
{
    if (AudioMixer* next = audiomixerasset_detail::OwnerOfOutput(*this); next != nullptr && next != this)
        next->RouteOutput();
    RouteOutput();
    RerouteSources();
}

// True only if following the outputs returns to this very mixer. With A to B to A, the answer for
// A is true. With A to B to C to B, it is false for A, which may still feed B, and true for B and
// C.
bool AudioMixer::OutputLoopsBack() const
{
    dynamic_array<const AudioMixer*> met(kMemTempAlloc);
    met.push_back(this);
    for (const AudioMixer* at = audiomixerasset_detail::OwnerOfOutput(*this); at != nullptr; at = audiomixerasset_detail::OwnerOfOutput(*at))
    {
        // Must come before the scan below: met already holds this mixer, so the scan would report
        // its own loop as false.
        if (at == this)
            return true;
        for (const AudioMixer* seen : met)
            if (seen == at)
                return false; // a loop further down: that mixer routes itself to the device
        met.push_back(at);
    }
    return false;
}

// Attaches the mixer under its output group's channel group, or under the manager's default group
// when no output is set. An output that yields no target, because its owner is missing, cannot
// build, loops back or has no such group, logs an error and falls back to the default.
void AudioMixer::RouteOutput()
{
    if (!NeedRuntime())
        return;
    AudioManager& manager = GetAudioManager();
    FMOD::ChannelGroup* parent = manager.GetChannelGroup_FX_UseVolume();
    if (AudioMixerGroup* output = m_OutputGroup)
    {
        AudioMixer* owner = output->m_AudioMixer;
        FMOD::ChannelGroup* target = nullptr;
        // A chain of outputs that comes back here would feed the mixer into itself.
        if (owner != nullptr && !OutputLoopsBack())
            target = owner->GetGroupChannelGroup(output->m_GroupID);
        if (target != nullptr)
            parent = target;
        else
            ErrorStringObject(
                FormatString("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", GetName()).c_str(),
                GetInstanceID());
    }
    audiomixer::AttachMixerOutput(*m_Runtime, parent);
}

void AudioMixer::RerouteSources()
{
    AudioManager* manager = FindAudioManager();
    if (manager == nullptr)
        return;
    for (AudioSource& source : manager->GetPlayingSources())
    {
        AudioMixerGroup* group = dynamic_pptr_cast<AudioMixerGroup>(source.GetOutputAudioMixerGroup());
        // Compared by instance ID; sources that play through other mixers are left alone.
        if (group != nullptr && group->m_AudioMixer.GetInstanceID() == GetInstanceID())
            source.ApplyOutputRouting();
    }
}

void AudioMixer::Update(float deltaTime)
{
    if (!NeedRuntime())
        return;
    // Converts decibels to a power ratio: the default of -80 gives 10 to the power -8. With
    // suspending off, 0 is passed.
    const float threshold = m_EnableSuspend ? audiomixer::FastPow10(m_SuspendThreshold * 0.1f) : 0.0f;
    audiomixer::UpdateMixerRuntime(*m_Constant, *m_Runtime, GetAudioManager().GetFMODSystem(), deltaTime, threshold);
}

FMOD::ChannelGroup* AudioMixer::GetGroupChannelGroup(const audiomixer::MixerGUID& group)
{
    // A source asking for a group of a mixer that cannot build is told so (nothing while audio
    // is off).
    if (!NeedRuntime())
        return nullptr;
    return audiomixer::GetGroupChannelGroupByGUID(*m_Constant, *m_Runtime, group);
}

// Wakes this mixer and each one its output runs through, since the signal passes through them all.
// The walk ends at the first mixer that cannot build; those before it stay awake.
void AudioMixer::WakeUp()
{
    dynamic_array<AudioMixer*> met(kMemTempAlloc);
    for (AudioMixer* at = this; at != nullptr; at = audiomixerasset_detail::OwnerOfOutput(*at))
    {
        // A chain that loops is walked once.
        for (AudioMixer* seen : met)
            if (seen == at)
                return;
        met.push_back(at);
        if (!at->NeedRuntime())
            return;
        audiomixer::SetMixerSuspended(*at->m_Runtime, false);
    }
}

// The result is never negative, so callers pass it on unchecked. Index 0 stands in when there is
// no constant, no snapshot or no match, and only the missing name is logged.
int32_t AudioMixer::FindSnapshotIndex(AudioMixerSnapshot* snapshot)
{
    if (m_Constant == nullptr)
    {
        m_Constant = GenerateConstant();
        if (m_Constant == nullptr)
            return 0;
        CheckConstant();
    }
    if (snapshot == nullptr)
        return 0;
    const int32_t index = audiomixer::FindSnapshotByName(*m_Constant, snapshot->GetName());
    if (index >= 0)
        return index;
    ErrorStringObject(FormatString("Snapshot name does not exist: %s", snapshot->GetName()).c_str(), GetInstanceID());
    return 0;
}

int32_t AudioMixer::GetStartSnapshotIndex()
{
    return FindSnapshotIndex(m_StartSnapshot);
}

void AudioMixer::ApplySnapshot(const PPtr<AudioMixerSnapshot>& snapshot)
{
    if (!NeedRuntime())
        return;
    AudioMixerSnapshot* target = snapshot;
    audiomixer::StartSnapshotTransition(*m_Runtime, FindSnapshotIndex(target), 0.0f);
    // The hook gets null when the reference does not resolve, although snapshot 0 was started in
    // its place.
    OnSnapshotApplied(target);
}

bool AudioMixer::SetExposedFloat(const char* name, float value)
{
    if (!NeedRuntime() || !AllowExposedWrites())
        return false;
    const int32_t exposed = audiomixer::FindExposedParameterByName(*m_Constant, name);
    if (exposed < 0)
    {
        WarningStringObject(FormatString("Exposed name does not exist: %s", name).c_str(), GetInstanceID());
        return false;
    }
    // The value goes in as given; nothing here limits its range.
    audiomixer::SetExposedValue(*m_Runtime, exposed, value);
    return true;
}

// True means that the name exists, not that a value had been set for it.
bool AudioMixer::ClearExposedFloat(const char* name)
{
    if (!NeedRuntime() || !AllowExposedWrites())
        return false;
    const int32_t exposed = audiomixer::FindExposedParameterByName(*m_Constant, name);
    if (exposed < 0)
    {
        WarningStringObject(FormatString("Exposed name does not exist: %s", name).c_str(), GetInstanceID());
        return false;
    }
    audiomixer::ClearExposedValue(*m_Runtime, exposed);
    return true;
}

// Unlike the calls by name, this builds no runtime: without one there are no set values to clear.
void AudioMixer::ClearAllExposedFloats()
{
    if (m_Runtime != nullptr)
        audiomixer::ClearExposedValues(*m_Constant, *m_Runtime);
}

// Clearing does nothing without a runtime, but ApplySnapshot may then build one.
void AudioMixer::ResetToStartSnapshot()
{
    ClearAllExposedFloats();
    ApplySnapshot(m_StartSnapshot);
}

// Needs m_Constant alive, because the teardown reads it; Transfer, SetConstant, Unload and the
// destructor therefore call this before they destroy the constant. Without a manager the kit
// system is passed as null.
void AudioMixer::ReleaseRuntime()
{
    if (m_Runtime == nullptr)
        return;
    AudioManager* manager = FindAudioManager();
    audiomixer::DestroyMixerRuntime(m_Runtime, *m_Constant, manager != nullptr ? manager->GetFMODSystem() : nullptr, m_Allocator);
    m_Runtime = nullptr;
}

void AudioMixer::Unload()
{
    // Mixers that feed one another would unload each other without end.
    if (m_Unloading)
        return;
    m_Unloading = true;
    ReleaseRuntime();
    audiomixer::DestroyMixerConstant(m_Constant, m_Allocator);
    m_Constant = nullptr;
    m_ConstantSound = false;
    // Dependents lose their constants as well as their runtimes, and each passes the unload on to
    // the mixers that feed it.
    UnloadDependentMixers(*this);
    m_Unloading = false;
}

void AudioMixer::UnloadDependentMixers(AudioMixer& mixer)
{
    AudioManager* manager = FindAudioManager();
    if (manager == nullptr)
        return;
    // Unload leaves the list's nodes linked, so the nested walks it starts do not disturb this
    // one.
    for (AudioMixer& listed : manager->GetMixers())
        if (&listed != &mixer && audiomixerasset_detail::OwnerOfOutput(listed) == &mixer)
            listed.Unload();
}
