// The texture classes' library: Texture, Texture2D, Texture2DArray, Texture3D, Cubemap,
// CubemapArray, the built-in textures, pixel access and the loading of image file bytes into
// textures. Stands on the images library, the graphics device and the object model. Main thread.
#pragma once

// Registers the texture classes with the type registry (before the object model starts).
void RegisterTextureClasses();
