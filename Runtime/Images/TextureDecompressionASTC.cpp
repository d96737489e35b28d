// ASTC blocks through astcenc's decoder (LDR profile, 8-bit output).
#include "Runtime/Images/TextureDecompressionBlocks.h"

#include "Runtime/Core/Logging.h"

#include <astcenc.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace texturedecompressionastc_detail
{
// A context takes long to make (it builds the block tables), so one per footprint is kept for
// the process; a context decodes one image at a time, hence the lock beside it.
struct CachedContext
{
    std::mutex lock;
    astcenc_context* context = nullptr;
    bool failed = false;
};

CachedContext& ContextFor(int32_t footprintIndex)
{
    static CachedContext s_Contexts[6];
    return s_Contexts[footprintIndex];
}

// astcenc reports an error code and no place: the place printed is the call here that failed.
bool Succeeded(astcenc_error result, int line)
{
    if (result == ASTCENC_SUCCESS)
        return true;
    PrintToConsole("ASTCenc: Internal error: File=%s Line=%d\n", __FILE__, line);
    return false;
}
} // namespace texturedecompressionastc_detail

bool DecodeASTCImage(TextureFormat format, const uint8_t* source, int32_t width, int32_t height, uint8_t* rgba, int32_t dw, int32_t dh)
{
    using namespace texturedecompressionastc_detail;
    if (!IsASTCTextureFormat(format) || width <= 0 || height <= 0)
        return false;
    const int32_t footprintIndex = (format - kTexFormatASTC_RGB_4x4) % 6;
    const uint32_t block = static_cast<uint32_t>(GetCompressedBlockWidth(format));
    CachedContext& cached = ContextFor(footprintIndex);
    std::lock_guard<std::mutex> guard(cached.lock);
    if (cached.context == nullptr && !cached.failed)
    {
        astcenc_config config;
        if (!Succeeded(astcenc_config_init(ASTCENC_PRF_LDR, block, block, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config), __LINE__) ||
            !Succeeded(astcenc_context_alloc(&config, 1, &cached.context), __LINE__))
        {
            cached.context = nullptr;
            cached.failed = true;
        }
    }
    if (cached.context == nullptr)
        return false;

    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    void* slices[1] = { pixels.data() };
    astcenc_image image;
    image.dim_x = static_cast<unsigned>(width);
    image.dim_y = static_cast<unsigned>(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle swizzle = { ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A };
    const size_t bytes = CalculateImageSize(width, height, format);
    const bool decoded = Succeeded(astcenc_decompress_image(cached.context, source, bytes, &image, &swizzle, 0), __LINE__);
    astcenc_decompress_reset(cached.context);
    if (!decoded)
        return false;
    const int32_t columns = std::min(width, dw), rows = std::min(height, dh);
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(rgba + static_cast<size_t>(y) * static_cast<size_t>(dw) * 4, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                    static_cast<size_t>(columns) * 4);
    return true;
}
