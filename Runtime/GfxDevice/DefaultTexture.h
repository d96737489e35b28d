// The texture a device binds where a texture ID has no record (a texture not uploaded yet, or
// already destroyed): the built-in default texture. The texture classes live above the device
// layer, so they hand its ID down here once they have made it; until then the ID is 0 and the
// back ends bind nothing.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

TextureID GetDefaultTextureId();
void SetDefaultTextureId(TextureID id);
