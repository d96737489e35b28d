// The text rendering module: its registration into the engine's module hooks and its start-up,
// which publishes the process-wide text rendering interface other modules reach text through,
// ages the text mesh cache once a frame and clears it after asset unloads and device loss, and
// rebuilds every font texture when the graphics device is created again. Main thread.
#pragma once

namespace TextRendering
{
// Called by the player's module registration: initialise, an empty second phase, clean-up.
void RegisterTextRenderingModule();
void InitializeTextRenderingModule();
// Frees the module object, publishes a null interface and clears the text mesh cache; the
// frame, unload and device hooks stay.
void CleanupTextRenderingModule();
} // namespace TextRendering
