// Fuzz target: the audio classes read from outside data. Byte 0 picks the class (its value
// modulo the fourteen classes: the audio manager, a clip, a source, a listener, the five simple
// filters, the reverb filter, the reverb zone, the mixer, its group and its snapshot) and byte 1 the reader (bits 0-1: 0 streamed,
// 1 streamed byte-swapped, 2 name-checked against the class's own type tree, 3 name-checked
// with the byte order swapped); the rest is the
// object's stored bytes. Whatever is read is then made consistent and used the way a scene uses
// it without a running kit: the settings clamps, the clip's open mode, the source's rolloff and
// curves at a few distances, the reverb's preset properties; a mixer whose constant passes its
// check builds its runtime on a stepped headless kit, runs a few updates and transitions, and is
// torn down.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstdarg>

namespace audioobjectfuzz
{
bool Silence(const LogEntry&, void*)
{
    return false;
}
// Corrupt data is expected here: its messages stay off standard output.
bool SwallowConsole(int32_t, const char*, va_list)
{
    return false;
}

constexpr int kClassCount = 14;
const RuntimeTypeInfo* s_Types[kClassCount] = {};
TypeTree* s_Trees[kClassCount] = {};

void RegisterClasses()
{
    RegisterPlayerLoopClasses();
    RegisterAudioClasses();
}

FMOD::System* KitSystem()
{
    static FMOD::System* system = [] {
        AudioKit::SetHeadless(true);
        AudioKit::SetStepped(true);
        FMOD::System* made = nullptr;
        if (FMOD::System_Create(&made) != FMOD_OK || made->init(32, 0, nullptr) != FMOD_OK)
            return static_cast<FMOD::System*>(nullptr);
        return made;
    }();
    return system;
}

void UseMixer(AudioMixer& mixer)
{
    using namespace audiomixer;
    AudioMixerConstant* constant = mixer.GetConstant();
    if (constant == nullptr)
        return;
    FindSnapshotByName(*constant, "");
    FindExposedParameterByName(*constant, "Volume");
    for (uint32_t i = 0; i < 4; ++i)
    {
        GetGroupName(*constant, i);
        GetPluginEffectName(*constant, 1000 + static_cast<int32_t>(i));
    }
    core::string fault;
    FMOD::System* system = KitSystem();
    if (system == nullptr || !CheckMixerConstant(*constant, fault))
        return;
    AudioMixerRuntime* runtime = BuildMixerRuntime(*constant, system, mixer.GetAllocator(), 0, true);
    if (runtime == nullptr)
        return;
    const int32_t snapshots = static_cast<int32_t>(constant->GetSnapshotCount());
    for (int32_t step = 0; step < 3; ++step)
    {
        StartSnapshotTransition(*runtime, snapshots > 0 ? step % snapshots : 0, 0.5f);
        SetExposedValue(*runtime, step, 1.0f);
        SetGroupMuted(*constant, *runtime, static_cast<uint32_t>(step), step == 1);
        UpdateMixerRuntime(*constant, *runtime, system, 0.3f, 1.0f);
        AudioKit::MixBlocks(system, 1, nullptr);
    }
    ApplyEffectBypass(*constant, *runtime);
    DestroyMixerRuntime(runtime, *constant, system, mixer.GetAllocator());
}

void Use(Object& object)
{
    object.CheckConsistency();
    if (AudioMixer* mixer = dynamic_pptr_cast<AudioMixer>(&object))
        UseMixer(*mixer);
    if (AudioSource* source = dynamic_pptr_cast<AudioSource>(&object))
    {
        for (int mode = 0; mode < 4; ++mode)
        {
            source->SetRolloffMode(mode);
            for (float distance : { 0.0f, 0.5f, 10.0f, 1e6f, -1.0f })
                source->EvaluateRolloff(distance);
        }
        for (int which = 0; which < 4; ++which)
            for (float distance : { 0.0f, 250.0f, 1e9f })
                source->EvaluateCurveAtDistance(source->GetCustomCurve(which), distance);
    }
    else if (AudioReverbZone* zone = dynamic_pptr_cast<AudioReverbZone>(&object))
    {
        zone->GetReverbProperties();
        zone->CopyPresetFields();
    }
    else if (AudioReverbFilter* filter = dynamic_pptr_cast<AudioReverbFilter>(&object))
        filter->Update();
    else if (AudioClip* clip = dynamic_pptr_cast<AudioClip>(&object))
    {
        clip->CalculateMode();
        clip->GetHandleFlags();
        clip->GetSampleCount();
    }
}
} // namespace audioobjectfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace audioobjectfuzz;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        SetConsoleHook(&SwallowConsole);
        AddClassRegistrationFunction(&RegisterClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        const RuntimeTypeInfo* types[kClassCount] = {
            AudioManager::GetTypeStatic(),       AudioClip::GetTypeStatic(),       AudioSource::GetTypeStatic(),
            AudioListener::GetTypeStatic(),      AudioChorusFilter::GetTypeStatic(), AudioDistortionFilter::GetTypeStatic(),
            AudioEchoFilter::GetTypeStatic(),    AudioHighPassFilter::GetTypeStatic(), AudioLowPassFilter::GetTypeStatic(),
            AudioReverbFilter::GetTypeStatic(),  AudioReverbZone::GetTypeStatic(),   AudioMixer::GetTypeStatic(),
            AudioMixerGroup::GetTypeStatic(),    AudioMixerSnapshot::GetTypeStatic(),
        };
        for (int i = 0; i < kClassCount; ++i)
        {
            s_Types[i] = types[i];
            Object* object = Object::Produce(types[i]);
            s_Trees[i] = new TypeTree();
            GenerateTypeTree(*object, *s_Trees[i], 0);
            Object::DestroyAndFree(object);
        }
        return true;
    }();
    (void)once;
    if (size < 3)
        return 0;
    const int which = data[0] % kClassCount;
    const int reader = data[1] & 3;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 2, data + size);
    Object* object = Object::Produce(s_Types[which]);
    if (reader < 2)
        ReadObjectFromVector(*object, bytes, 0, reader == 1);
    else
    {
        MemoryCacheReader cache(bytes);
        ReadObjectSafe(*object, *s_Trees[which], cache, 0, bytes.size(), reader == 3 ? kByteSwapped : 0);
    }
    Use(*object);
    object->CleanupBeforeDestroy();
    Object::DestroyAndFree(object);
    return 0;
}
