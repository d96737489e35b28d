// The project's own game scripts for the built content: script classes registered with the
// script runtime under the game's assembly, written as the game's code is (plain members,
// methods found by name). The content builder stores references to them; the player registers
// them before the managers look their classes up. Main thread.
#pragma once

#include <cstdint>

// The game's assembly and the frame counter's class, as the script assets name them.
inline constexpr const char* kContentAssemblyName = "Assembly-CSharp.dll";
inline constexpr const char* kFrameCounterNamespace = "";
inline constexpr const char* kFrameCounterClassName = "FrameCounter";

// Registers the content's script classes (idempotent); call after the engine's script classes.
void RegisterContentScriptClasses();

// Frames counted by every frame counter since start-up (for tests).
int32_t GetContentFramesCounted();
