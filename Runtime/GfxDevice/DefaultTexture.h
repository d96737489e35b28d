// The textures a device binds where a property holds none, one per texture dimension (0-6; 0
// where no default exists), and the two rules every texture property follows: the binding of a
// texture with its dimension check (SetTextureBinding) and the HDR decode vector of a texture's
// usage mode. The texture classes live above the device layer, so they hand their default IDs
// down here once they have made them. IDs are read on any thread (the render thread binds them).
#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

TextureID GetDefaultTextureID(int32_t dimension);
void SetDefaultTextureID(int32_t dimension, TextureID id);
// Forgets every default and its binding (shutdown, tests).
void ClearDefaultTextureIDs();
// The "default TexEnvs" bindings, one per dimension: texture 0, dimension 0, declared dimension
// 1 (any), until BindDefaultTextures binds each dimension's default ID and the dimension under
// the name (ID 0 where a dimension has no default). Out-of-range dimensions read an empty one.
const TextureBinding& GetDefaultTextureBinding(int32_t dimension);
void BindDefaultTextures(FastPropertyName name);

// "NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"; "unknown" beyond them.
const char* GetTextureDimensionName(int32_t dimension);

// Stores the ID and dimension, then the sampler word; a non-empty binding whose dimension differs
// from a declared one (other than 1, any) logs "Error assigning %s texture to %s texture property
// '%s': Dimensions must match" and keeps the new values.
void SetTextureBinding(TextureBinding& binding, TextureID id, int32_t dimension, uint32_t samplerWord, FastPropertyName name);

// The HDR decode vector of a usage mode (1, 7 double-LDR; 2, 5 RGBM; 4 normal map), linear being
// the texture's colour-space flag when the project works in linear space.
void GetTextureDecodeValues(int32_t usageMode, bool linear, float out[4]);
// The same scaled by an intensity (reflection probes, lightmaps).
void GetTextureDecodeValuesWithIntensity(int32_t usageMode, bool linear, bool projectLinear, float intensity, float out[4]);
