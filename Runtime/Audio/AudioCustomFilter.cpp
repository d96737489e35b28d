/*
 * Runs a script method as an effect unit of the kit. Init makes the unit with the filter itself as
 * user data; ReadCallback gets the filter back from there, copies the input block into a managed
 * array, lets the script change it in place and copies the result out. The array belongs to the
 * manager's scratch arrays, so the filter lock is held from before the array is fetched until the
 * output is written.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include "Runtime/Audio/AudioCommon.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScratchArrays.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingBridge.h"

#include <algorithm>
#include <cstring>

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour) : m_Behaviour(behaviour)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    // The unit's user data points at this object, so the unit must go before the memory does.
    Release();
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = FindActiveAudioManager();
    // Without a running kit the filter stays without a unit; GetOrCreateDSP tries again on its
    // next call.
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    if (m_DSP == nullptr)
    {
        FMOD_DSP_DESCRIPTION description{};
        description.read = &AudioCustomFilter::ReadCallback;
        description.userdata = this;
        if (ORVEX_FMOD_REPORT(kSourcePath, manager->GetFMODSystem()->createDSP(&description, &m_DSP),
                              "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)") &&
            m_DSP != nullptr)
            // A new custom unit starts bypassed; the behaviour's enable clears it.
            m_DSP->setBypass(true);
    }
    // Recorded here because ReadCallback attaches the mixer thread to this domain before it
    // touches script objects.
    m_ScriptDomain = ScriptRuntimeIsStarted() ? ScriptDomainGet() : nullptr;
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Release()
{
    if (m_DSP == nullptr)
        return;
    if (AudioSource* source = m_PlayingSource)
        // The source plays this unit: it stops completely, which takes the unit off it.
        source->Stop(true);
    m_PlayingSource = nullptr;
    ORVEX_FMOD_REPORT(kSourcePath, m_DSP->release(), "m_DSP->release()");
    m_DSP = nullptr;
}

FMOD_RESULT AudioCustomFilter::ReadCallback(FMOD_DSP_STATE* state, float* input, float* output, unsigned int length, int inChannels, int outChannels)
{
    FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(state != nullptr ? state->instance : nullptr);
    void* userData = nullptr;
    // The early exits of this callback all answer FMOD_OK and leave the output buffer unwritten.
    if (dsp == nullptr || dsp->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return FMOD_OK;
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    MonoBehaviour* behaviour = filter->m_Behaviour;
    if (behaviour == nullptr || !behaviour->GetEnabled())
        return FMOD_OK;
    AudioManager* manager = FindAudioManager();
    if (manager == nullptr)
        return FMOD_OK;
    AudioScriptThreadScope attach(filter->m_ScriptDomain);
    AudioScratchArrays* arrays = manager->GetScratchArrays();
    // Declared after the thread attachment and before the array handle, so on return the handle
    // goes first, then the lock, then the attachment.
    Mutex::AutoLock lock(arrays->GetFilterLock());
    // The length counts frames, not samples: 1024 frames of 2 channels make 2048 floats.
    const int32_t values = static_cast<int32_t>(length) * inChannels;
    ScriptRef<ScriptArray> array = arrays->GetFilterArray(values);
    if (!array)
        return FMOD_OK;
    std::memcpy(array->Elements(), input, sizeof(float) * static_cast<size_t>(values));
    ScriptObject* target = behaviour->GetInstance();
    ScriptMethod* method = behaviour->GetMethod(kSlotOnAudioFilterRead);
    if (target == nullptr || method == nullptr)
        return FMOD_OK;
    ScriptMethodCall call(method, target);
    call.AddArray(array.Get());
    call.AddInt(inChannels);
    call.SetInstanceID(behaviour->GetInstanceID());
    call.SetLogException(true);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
    if (exception)
        return FMOD_OK;
    // The output has the output's width: the first channels of each processed frame, silence in
    // any channel the input did not have.
    const float* processed = reinterpret_cast<const float*>(array->Elements());
    // With 1 input and 2 output channels one is kept, and frame 3 goes from index 3 to index 6
    // with silence at 7; with 6 in and 2 out the last four are dropped.
    const int kept = std::min(inChannels, outChannels);
    for (unsigned int frame = 0; frame < length; ++frame)
    {
        float* out = output + static_cast<size_t>(frame) * outChannels;
        const float* in = processed + static_cast<size_t>(frame) * inChannels;
        for (int c = 0; c < kept; ++c)
            out[c] = in[c];
        for (int c = kept; c < outChannels; ++c)
            out[c] = 0.0f;
    }
    return FMOD_OK;
}
