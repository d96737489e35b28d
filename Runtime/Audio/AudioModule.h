// The audio module: registers the audio classes (and the two video texture classes that live
// with it), and while the engine runs publishes its AudioModule behind GetAudioModule, fills
// the script host's custom-filter table and drives the audio manager, the sound manager and
// the video textures from player-loop slots 36, 72 and 86. Main thread.
#pragma once

#include "Runtime/PlayerLoop/ModuleInterfaces.h"

void RegisterAudioClasses();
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
