#include "Runtime/Textures/Textures.h"

#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/ColorUtility.h"

namespace textures_detail
{
// What a property sheet binds for a texture object; sampled, the copy that is sampled as it is
// (a 2D texture's unscaled upload, when it has one) at its size on the GPU.
bool DescribeTextureForSheet(const Texture& texture, bool sampled, ShaderTextureDescription& out)
{
    out.textureID = sampled ? texture.GetUnscaledTextureID() : texture.GetTextureID();
    out.dimension = texture.GetDimension();
    out.bindingWord = 0;
    out.texelSize[0] = texture.GetTexelSizeX();
    out.texelSize[1] = texture.GetTexelSizeY();
    out.texelSize[2] = static_cast<float>(sampled ? texture.GetGLWidth() : texture.GetDataWidth());
    out.texelSize[3] = static_cast<float>(sampled ? texture.GetGLHeight() : texture.GetDataHeight());
    const bool linear = GetColorSpace() == 1;
    GetTextureDecodeValues(texture.GetUsageMode(), linear && texture.GetStoredColorSpace() != 0, out.hdrDecode);
    return true;
}
} // namespace textures_detail

void RegisterTextureClasses()
{
    RegisterObjectClass<Texture>("Texture", Texture::kClassID, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<Texture2D>("Texture2D", Texture2D::kClassID);
    RegisterObjectClass<Texture3D>("Texture3D", Texture3D::kClassID);
    RegisterObjectClass<Cubemap>("Cubemap", Cubemap::kClassID);
    RegisterObjectClass<Texture2DArray>("Texture2DArray", Texture2DArray::kClassID);
    RegisterObjectClass<CubemapArray>("CubemapArray", CubemapArray::kClassID);
    SetSheetTextureDescriber(&textures_detail::DescribeTextureForSheet);
}
