// The two frame-state flag bytes a player-loop step leaves for a later one: byte 0 is set
// after the screen manager accepts a change and cleared by the step that acts on it; byte 1
// is set by the render step and the same screen step. The other frame-state values live with
// their writers: world playing and rendering this frame with the player loop
// (Runtime/PlayerLoop/PlayerLoop.h), the player state with the player
// (Runtime/Player/PlayerStartup.h), the target frame rate with the shell interface. Plain
// values of the main thread.
#pragma once

#include <cstdint>

constexpr int kFrameFlagByteCount = 2;
// Indices outside 0-1 read 0 and are not written.
uint8_t GetFrameFlagByte(int index);
void SetFrameFlagByte(int index, uint8_t value);
