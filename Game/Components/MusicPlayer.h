// MusicPlayer: the music-player prefab's component, one looping audio source on its own object
// (looked up at each call) that survives scene loads. The sound controller is its only caller.
// A missing audio source makes each call raise the null-reference error. Main thread.
#pragma once

#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct MusicPlayer : OrvexEngine::MonoBehaviour
{
    // Kept across scene loads; the source loops.
    void Awake();
    // The clip from its start, even when it is the clip already playing.
    void Play(OrvexEngine::AudioClip* clip);
    void Pause();
    void Stop();
    void SetMute(bool muted);
    bool IsMuted();
    void SetVolume(float volume);
    float GetVolume();

private:
    ScriptRef<OrvexEngine::AudioSource> Source();
};

void RegisterMusicPlayerClass();
} // namespace Game
