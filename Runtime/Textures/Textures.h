// The texture classes' library: Texture, Texture2D, the built-in textures, pixel access and the
// loading of image file bytes into textures. Stands on the images library, the graphics device
// and the object model. Main thread.
#pragma once

// Registers Texture and Texture2D with the type registry (before the object model starts).
void RegisterTextureClasses();

// The device's texture reload after it lost its resources (the reloadAllTextures service of the
// graphics device, installed while the built-in textures exist): every live Texture2D, in
// instance-ID order, releases its device texture when unload is set, and when reload is set every
// one that still holds its pixels uploads them again (the built-in textures among them). All
// releases come before the first upload, so a stale device name is never freed after a new
// texture may have been given it. Textures whose CPU copy was dropped stay unloaded: they come
// back only by reloading from their file, which this program does not do. Main thread.
void ReloadAllTextures(int unload, int reload, int flags);
