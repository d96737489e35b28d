// The custom unit through which a script behaviour with OnAudioFilterRead processes sample
// blocks itself. Made by the audio module for the behaviour, it owns a kit unit (bypassed at
// first) whose read callback hands each block to the script method on the kit's mixer thread,
// and serves one user at a time: an audio source that plays it as its sound, or the listener.
// Main thread, except ReadCallback (mixer thread).
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

class AudioListener;
class AudioSource;
class MonoBehaviour;

class AudioCustomFilter
{
public:
    static constexpr const char* kSourcePath = "Runtime/Audio/AudioCustomFilter";
    static constexpr const char* kSharedWarning =
        "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are instantiated separately, the custom "
        "script DSP filter components may only be used by either the AudioSource or AudioListener at a time. In this case it was attached to the "
        "AudioListener first, so it remains connected to this.";

    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    void Init();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // Drops the unit (stopping a source that plays it) but keeps the filter.
    void Release();
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }

    static FMOD_RESULT ReadCallback(FMOD_DSP_STATE* state, float* input, float* output, unsigned int length, int inChannels, int outChannels);

    bool m_SavedBypassState = false;
    AudioSource* m_PlayingSource = nullptr; // the source that plays this unit as its sound
    AudioListener* m_Listener = nullptr;    // the listener that put this unit into its chain

private:
    ScriptDomain* m_ScriptDomain = nullptr;
    FMOD::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};
