/*
 * Sizes and hands out the script float arrays that audio callbacks share with script code.
 * Recreate reads the mixer's current format from FMOD and makes both arrays to fit it. The two
 * getters then return a kept array on an exact length match and a one-off array otherwise, so a
 * caller can use the result the same way in both cases.
 */
#include "Runtime/Audio/AudioScratchArrays.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/ScriptingBridge.h"

#include <algorithm>

AudioScriptThreadScope::AudioScriptThreadScope(ScriptDomain* domain)
{
    AttachCurrentThreadToScriptRuntime(domain);
}

ScriptRef<ScriptArray> NewScriptFloatArray(int32_t n)
{
    if (n < 0)
        return ScriptRef<ScriptArray>();
    return ScriptArrayNew(ScriptGetCorlibClasses().single, static_cast<size_t>(n));
}

void AudioScratchArrays::Recreate()
{
    AudioManager* manager = FindAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    Mutex::AutoLock first(m_FirstLock);
    Mutex::AutoLock second(m_SecondLock);
    FMOD::System* system = manager->GetFMODSystem();
    unsigned int bufferLength = 0;
    int buffers = 0;
    system->getDSPBufferSize(&bufferLength, &buffers);
    int outputChannels = 0, maxInputChannels = 0;
    system->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    m_FirstLength = 4096;
    m_First = NewScriptFloatArray(m_FirstLength);
    // With a 1024-sample buffer, 2 output channels and at most 6 input channels this is 1024 * 6 =
    // 6144 elements.
    m_SecondLength = static_cast<int32_t>(bufferLength) * std::max(outputChannels, maxInputChannels);
    m_Second = NewScriptFloatArray(m_SecondLength);
}

ScriptRef<ScriptArray> AudioScratchArrays::GetPCMReaderArray(int32_t n)
{
    // The null test comes first, so no length is asked of an array that Recreate has not made.
    if (m_First && static_cast<int64_t>(ScriptArrayLength(m_First.Get())) == n)
        return m_First;
    return NewScriptFloatArray(n);
}

ScriptRef<ScriptArray> AudioScratchArrays::GetFilterArray(int32_t n)
{
    if (m_Second && static_cast<int64_t>(ScriptArrayLength(m_Second.Get())) == n)
        return m_Second;
    return NewScriptFloatArray(n);
}
