// The audio module: registers the audio classes, and while the engine runs publishes its
// AudioModule behind GetAudioModule, fills the script host's custom-filter table and drives the
// audio manager, the sound manager and the video textures from player-loop slots 36, 72 and 86.
// The video textures live in the video module above this one: their five walks are a table that
// module installs (none installed: the walks do nothing). Main thread.
#pragma once

#include "Runtime/PlayerLoop/ModuleInterfaces.h"

void RegisterAudioClasses();

// The walks over every video texture that the module's interface forwards to, in its order:
// stop (at shutdown), update (per rendered frame), pause (a scene load replaced the scenes)
// and the two notifications.
struct VideoTextureWalks
{
    void (*stopAll)() = nullptr;
    void (*updateAll)() = nullptr;
    void (*pauseAll)() = nullptr;
    void (*notifyAllA)() = nullptr;
    void (*notifyAllB)() = nullptr;
};
void SetVideoTextureWalks(const VideoTextureWalks& walks);
const VideoTextureWalks& GetVideoTextureWalks();
// Hooks the module's initialise and clean-up callbacks into the engine callbacks.
void RegisterAudioModule();
// The initialise and clean-up callbacks themselves (tests run them directly).
void InitializeAudioModule();
void CleanupAudioModule();

// The player's audio calls: pause with the player, whether the listener stays paused, video
// textures paused when a scene load replaces the scenes and stopped when the player quits.
void AudioSetPlayerPaused(bool paused);
bool AudioListenerStaysPaused();
void AudioLevelChanged();
void AudioStopForQuit();
