// The built-in textures shaders sample where no asset provides one: white, black, red, grey, a
// flat normal map, the greyscale ramp, the random-rotation, halo, attenuation and specular lookup
// textures, the black cube, the dither masks (2D, and a volume where the device has volumes) and
// a default for every texture dimension, whose IDs and "default TexEnvs" bindings go to the device
// layer (DefaultTexture.h) so the back ends bind them for textures without a record. Each built-in
// texture property of the device gets its texture. Made once when graphics start; main thread.
#pragma once

#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Cubemap;
class Texture;
class Texture2D;

// Creates and uploads every built-in texture and binds the properties (idempotent).
void InitializeBuiltinTextures();
// Destroys them, empties the property bindings and clears the default IDs (shutdown, tests).
void CleanupBuiltinTextures();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetRedTexture();
Texture2D* GetGreyTexture();
Texture2D* GetNormalMapTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Texture2D* GetDefault2DTexture();
// A built-in texture by name when it is a Texture2D (the cube maps are); null before initialisation.
Texture2D* GetBuiltinTexture(const char* name);
// A built-in texture of any kind by name.
Texture* FindBuiltinTexture(const char* name);
Cubemap* GetBlackCubeTexture();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
