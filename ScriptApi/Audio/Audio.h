// Audio from the script side: AudioClip, an audio asset a script can also create from code
// (its arguments checked before any clip exists), and AudioSource, the component that plays
// clips. Every member forwards to the engine's audio calls. Main thread.
#pragma once

#include "ScriptApi/Core/AsyncInvoke.h"
#include "ScriptApi/Core/Component.h"

#include <cstdint>
#include <mutex>

namespace OrvexEngine
{
struct AudioClip : Object
{
    // (float[] data) -> nothing: fills the array with the next samples.
    struct PCMReaderCallback : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        void Invoke(ScriptArray* data);
        // The asynchronous invoke (AsyncInvoke.h).
        ScriptRef<AsyncResult> BeginInvoke(ScriptArray* data, AsyncCallback* callback, ScriptObject* object);
        void EndInvoke(AsyncResult* result);
    };
    // (position) -> nothing: the stream's read position moved to that sample.
    struct PCMSetPositionCallback : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        void Invoke(int32_t position);
        // The asynchronous invoke; the position travels boxed.
        ScriptRef<AsyncResult> BeginInvoke(int32_t position, AsyncCallback* callback, ScriptObject* object);
        void EndInvoke(AsyncResult* result);
    };

    // The two callback chains, null when none. The audio code may read them on its own thread
    // while the main thread changes them, so each is read and replaced under the clip's lock (held
    // only to copy the chain, never while a callback runs).
    ScriptRef<PCMReaderCallback> m_PCMReaderCallback;
    ScriptRef<PCMSetPositionCallback> m_PCMSetPositionCallback;
    std::mutex m_CallbackLock;

    float get_length();
    int32_t get_samples();
    bool SetData(ScriptArray* data, int32_t offsetSamples);
    // A null name raises NullReferenceException, a count of 0 or less ArgumentException (samples,
    // then channels, then frequency); only then is the clip made.
    static ScriptRef<AudioClip> Create(ScriptString* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream)
    {
        return Create(name, lengthSamples, channels, frequency, stream, nullptr, nullptr);
    }
    // The callbacks, when given, are added before the clip is sized.
    static ScriptRef<AudioClip> Create(ScriptString* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream, PCMReaderCallback* pcmreadercallback,
                                       PCMSetPositionCallback* pcmsetpositioncallback);
    void add_m_PCMReaderCallback(PCMReaderCallback* value);
    void remove_m_PCMReaderCallback(PCMReaderCallback* value);
    void add_m_PCMSetPositionCallback(PCMSetPositionCallback* value);
    void remove_m_PCMSetPositionCallback(PCMSetPositionCallback* value);
    // The audio code's calls (any thread attached to the runtime): run the chain, if any.
    void InvokePCMReaderCallback_Internal(ScriptArray* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
    static ScriptRef<AudioClip> Construct_Internal();
    void Init_Internal(ScriptString* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream);
};

struct AudioSource : Behaviour
{
    float get_volume();
    void set_volume(float value);
    float get_pitch();
    void set_pitch(float value);
    ScriptRef<AudioClip> get_clip();
    void set_clip(AudioClip* clip);
    void Play(uint64_t delay = 0);
    void PlayDelayed(float delay);
    void Stop();
    void Pause();
    bool get_isPlaying();
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);
    void set_loop(bool value);
    void set_playOnAwake(bool value);
    bool get_mute();
    void set_mute(bool value);
};

// The component that hears the scene's sources; nothing to set from scripts.
struct AudioListener : Behaviour
{
};

// The engine's notice that the audio device configuration changed. Main thread.
struct AudioSettings
{
    // (deviceWasChanged) -> nothing.
    struct AudioConfigurationChangeHandler : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        void Invoke(bool deviceWasChanged);
    };

    static void add_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* value);
    static void remove_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* value);
    // The engine's call: runs the listeners, if any, with the flag.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
};

void RegisterAudioClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
