// The renderers' engine module: the texture-ID map lives from module start-up to module
// clean-up, and the renderer's animation bindings leave at module clean-up. It stands first in
// the module table, so its clean-up runs while the animation module that holds the bindings is
// still there.
#pragma once

// Registers its three hooks, in list order: an empty type hook, InitializeRenderersModule and
// CleanupRenderersModule.
void RegisterRenderersModule();
// Makes the texture-ID map (nothing when it exists) and puts the render settings' entry into the
// global after-cull list (once).
void InitializeRenderersModule();
// Takes the render settings' entry out of the after-cull list and the renderer's bindings out of
// the animation module, then frees the texture-ID map.
void CleanupRenderersModule();
