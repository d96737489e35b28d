// Fuzz target: downloaded image bytes loaded into a Texture2D (the first byte picks JPEG, PNG or
// the placeholder; the decoders resize the texture and decode into its pixels), then the level 0
// of the result read back whole, so every size the headers claim meets the real buffers. Inputs
// whose header claims more than 2048 x 2048 pixels are skipped, as the texture would allocate
// gigabytes for them (the size limit's business, not the decoders'), unless they are PNGs whose
// file cannot hold what they claim: the load refuses those before the texture is sized.
#include "Runtime/Core/Logging.h"
#include "Runtime/Images/ImageDecoder.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Runtime/Textures/Textures.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace textureimageloadingfuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

bool ClaimsTooManyPixels(const uint8_t* data, size_t size)
{
    std::unique_ptr<ImageDecoder> decoder;
    if (size > 0 && data[0] == 0xFF)
        decoder.reset(new JpegDecoder());
    else if (size > 0 && data[0] == 0x89)
        decoder.reset(new PngDecoder());
    else
        return false;
    ImageMemorySource source{ data, size };
    decoder->Open(&source, &MemorySourceRead);
    if (data[0] == 0x89 && !PngSizeFitsItsFile(decoder->GetWidth(), decoder->GetHeight(), size))
        return false;
    return int64_t(decoder->GetWidth()) * decoder->GetHeight() > 2048 * 2048;
}
} // namespace textureimageloadingfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace textureimageloadingfuzz_detail;
    static Texture2D* texture = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterTextureClasses);
        InitializeObjectModel();
        return CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    }();
    if (ClaimsTooManyPixels(data, size))
        return 0;
    // Half the inputs ask for a mip chain, so the load rebuilds one.
    texture->InitTexture(4, 4, kTexFormatRGBA32, (size & 1) ? Texture2D::kInitMipmaps : 0);
    LoadImageIntoTexture(*texture, data, size, false, false);
    const int32_t w = texture->GetDataWidth(), h = texture->GetDataHeight();
    std::vector<Color32> pixels(size_t(w) * size_t(h));
    texture->GetPixels32(0, pixels.data(), pixels.size());
    texture->RebuildMipMap();
    return 0;
}
