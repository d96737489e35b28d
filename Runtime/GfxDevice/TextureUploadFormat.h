// What the device back ends store a texture upload as when the GPU cannot sample the data's own
// compressed format and the CPU decodes it: the choice every back end shares. Reads the
// capability record; any thread once the device is initialised.
#pragma once

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/TextureFormat.h"

// RGBAHalf for BC6H where that is supported (it keeps the range), RGBA32 for everything else.
TextureFormat DecodedUploadFormat(TextureFormat format, const GraphicsCapabilities& caps);
