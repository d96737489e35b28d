// SoundController, the persistent service that plays the game's sounds. Done here: PlaySound as
// the network layer's rows call it (the calls are counted). Not done here: the clips and the
// audio helpers, which the UI framework's work completes.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"

namespace Game
{
struct SoundController : PersistentSingleton<SoundController>
{
    int32_t played;
    int32_t lastSound;

    // (sound number, flag, volume): sound 1 is the click.
    void PlaySound(int32_t sound, bool flag, float volume);
    // The mute switches the saved preferences apply (kept until the players land).
    bool effectsMuted;
    bool musicMuted;
    void SetEffectsMuted(bool muted) { effectsMuted = muted; }
    void SetMusicMuted(bool muted) { musicMuted = muted; }
};

void RegisterSoundControllerClass();
} // namespace Game
