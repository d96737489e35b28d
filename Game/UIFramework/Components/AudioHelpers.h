// AudioHelpers: the sound controller's five helpers over the audio source of a component, looked
// up again on every call. A component without an audio source makes each of them raise the
// null-reference error. The class itself is an empty scene component. Main thread.
#pragma once

#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct AudioHelpers : OrvexEngine::MonoBehaviour
{
    // The volume, then the clip once over whatever plays (the source's clip and loop unchanged).
    static void PlayOnce(OrvexEngine::Component* owner, OrvexEngine::AudioClip* clip, float volume);
    // Looping on, the clip as the source's clip, started after the delay.
    static void PlayLooped(OrvexEngine::Component* owner, OrvexEngine::AudioClip* clip, float delay);
    // Stops the source when it plays a clip of exactly that name.
    static void StopIfPlaying(OrvexEngine::Component* owner, ScriptString* clipName);
    static void SetMuted(OrvexEngine::Component* owner, bool muted);
    static bool IsMuted(OrvexEngine::Component* owner);
};

void RegisterAudioHelpersClass();
} // namespace Game
