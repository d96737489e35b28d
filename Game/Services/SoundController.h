// SoundController, the game's one entry for sound: effects by sound number, music by music number
// (a number's clip name is its identifier's text). It makes the effects player and the music
// player from their prefabs in the resources on first use, loads each clip once and keeps it,
// leaves the current track playing when it is asked for again, and forwards the mute switches.
// The last effect request is counted (played, lastSound) and the mute switches are kept here, so
// a switch set before the players exist reaches them when they are made. Main thread.
#pragma once

#include "Game/Components/MusicPlayer.h"
#include "Game/UIFramework/Components/AudioHelpers.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <map>
#include <string>

namespace Game
{
struct SoundController : PersistentSingleton<SoundController>
{
    std::map<std::string, ScriptRef<OrvexEngine::AudioClip>> effectClips;
    ScriptRef<OrvexEngine::GameObject> effectsPlayerObject;
    ScriptRef<AudioHelpers> effectsPlayer;
    std::map<std::string, ScriptRef<OrvexEngine::AudioClip>> musicClips;
    ScriptRef<OrvexEngine::GameObject> musicPlayerObject;
    ScriptRef<MusicPlayer> musicPlayer;
    ScriptRef<OrvexEngine::AudioListener> listener;
    std::string currentMusic;

    // Effect requests seen (sound 1 is every button's click, sound 9 the start of the player's turn).
    int32_t played;
    int32_t lastSound;
    bool effectsMuted;
    bool musicMuted;

    void Awake();

    // The clip of that sound number; see PlayClip.
    void PlaySound(int32_t sound, bool loop, float delay);
    // loop: the effects source loops this clip, started after delay. Otherwise the clip plays once
    // at full volume over earlier one-shots (the delay unused). False when the clip is missing or
    // was destroyed, or the player prefab is missing.
    bool PlayClip(const std::string& name, bool loop, float delay);
    bool StopSound(int32_t sound);
    // Stops the effects source when it plays that cached clip; always true.
    bool StopClip(const std::string& name);
    bool PlayMusic(int32_t music, float volume);
    // The track already current keeps playing untouched (its volume too).
    bool PlayMusicClip(const std::string& name, float volume);
    void StopMusic();
    void PauseMusic();
    // Lowers the music by 0.05 every 0.05 s from start - 0.05; below 0 it stops and goes back to 1.
    void FadeOutMusic(float startVolume);
    void SetEffectsMuted(bool muted);
    void SetMusicMuted(bool muted);
    // Fill the caches ahead of first use from the clip files under the data folder (every level):
    // each file with an accepted extension is loaded from the resources and cached under its
    // name; a later file of the same name replaces the earlier one. A file whose resource does not
    // load is left out with an error line (so a request for it later tries the resources again).
    // The effect index logs each name.
    void IndexEffectClips();
    void IndexMusicClips();

    static std::string SoundName(int32_t sound);
    static std::string MusicName(int32_t music);

private:
    void CheckListener();
    bool EnsureEffectsPlayer();
    bool EnsureMusicPlayer();
    // The cached or newly loaded clip; null (with its log line) when it cannot play.
    ScriptRef<OrvexEngine::AudioClip> ClipFor(std::map<std::string, ScriptRef<OrvexEngine::AudioClip>>& cache, const char* folder, const std::string& name);
    ScriptCoroutine FadeRoutine(float startVolume);
    void IndexClips(std::map<std::string, ScriptRef<OrvexEngine::AudioClip>>& cache, const char* files, const char* const* extensions, size_t extensionCount, const char* ownFolder, bool logEach);
};

void RegisterSoundControllerClass();
} // namespace Game
