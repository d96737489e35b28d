// Taking a loaded asset bundle apart: out of the registry, optionally its loaded objects
// destroyed (game objects first lose the components added at run time), its serialized files
// forgotten and closed, the bundle object destroyed, its archive unmounted and released, and
// its folder given back (to the bundle cache, or deleted with its memory-file-system use).
// Main thread.
#pragma once

class AssetBundle;

// The bundle no longer exists afterwards. A bundle whose archive is already gone logs
// "Resource file has already been unloaded." and is left as it is.
void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllObjects);
