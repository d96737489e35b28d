// The built-in textures shaders sample where no asset provides one: white, black, red, grey, a
// flat normal map, the greyscale ramp, the random-rotation, halo, attenuation and specular lookup
// textures, the 2D dither masks and the default 2D texture, whose ID goes to the device layer
// (SetDefaultTextureID) so the back ends bind it for textures without a record. Made once when
// graphics start; main thread.
#pragma once

#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;

// Creates and uploads every built-in 2D texture (idempotent).
void InitializeBuiltinTextures();
// Destroys them and clears the default texture IDs (shutdown, tests).
void CleanupBuiltinTextures();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetRedTexture();
Texture2D* GetGreyTexture();
Texture2D* GetNormalMapTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Texture2D* GetDefault2DTexture();
Texture2D* GetBuiltinTexture(const char* name);
TextureID GetBlackTextureID();
