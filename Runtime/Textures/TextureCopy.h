// Graphics.CopyTexture: copies texels between textures without a shader, as a whole texture, one
// element (cube face or array layer) with all its mips, one element at one mip, or a rectangle of
// one element at one mip. Each copy is checked in a fixed order, then done twice when it can be:
// between the textures' readable CPU pixels, and on the GPU through the main device. Stands on the
// texture classes, the image blit and the device's copies. Main thread.
#pragma once

#include "Runtime/Images/TextureFormat.h"

#include <cstdint>

class Texture;

// Each returns true when the GPU copy was issued, false after logging why not.
bool CopyTexture(Texture* source, Texture* destination);
bool CopyTexture(Texture* source, int32_t sourceElement, Texture* destination, int32_t destinationElement);
bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, Texture* destination, int32_t destinationElement, int32_t destinationMip);
bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                 Texture* destination, int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY);

// The checks every element copy shares: both textures, mips and elements in range, and not the
// very same element and mip of one texture.
bool ValidateCopyTextureElementAndMip(Texture* source, int32_t sourceElement, int32_t sourceMip, Texture* destination, int32_t destinationElement,
                                      int32_t destinationMip);

// Mip 0 of one element of the texture's CPU pixels with their format (unshared first, so the
// caller may write); null and format -1 for textures that keep none (render textures among them).
uint8_t* GetTextureElementData(Texture& texture, int32_t element, TextureFormat& format);
