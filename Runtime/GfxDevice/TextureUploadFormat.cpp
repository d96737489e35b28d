/*
 * Picks the decoded format; BC6H also becomes RGBA32 when half-float textures are unsupported.
 */
#include "Runtime/GfxDevice/TextureUploadFormat.h"

TextureFormat DecodedUploadFormat(TextureFormat format, const GraphicsCapabilities& caps)
{
    return format == kTexFormatBC6H && caps.textureFormatSupported[kTexFormatRGBAHalf] ? kTexFormatRGBAHalf : kTexFormatRGBA32;
}
