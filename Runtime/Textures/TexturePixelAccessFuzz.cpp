// Fuzz target: the pixel reads of compressed levels (the decoded windows of ETC, ETC2 and ASTC,
// the whole reads of PVRTC, the refusals of the rest) with any level size, rectangle and sample
// position. The level is copied into a buffer of exactly its size rule's bytes, so a block read
// past the level is caught by the address sanitizer.
// Input: format selector, width, height, x, y, w, h, flags, then the level's bytes.
#include "Runtime/Textures/TexturePixelAccess.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Images/TextureFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace texturepixelaccessfuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

const int32_t kFormats[] = { 34, 45, 46, 47, 48, 50, 53, 54, 56, 59, 30, 31, 32, 33, 10, 12, 41, 4 };
} // namespace texturepixelaccessfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace texturepixelaccessfuzz_detail;
    static const bool silenced = (AddLogListener(&Silence, nullptr), true);
    (void)silenced;
    if (size < 8)
        return 0;
    const int32_t format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const int32_t width = 1 + data[1] % 40, height = 1 + data[2] % 40;
    // Rectangles from a little outside the level to past its far side.
    const int32_t x = int32_t(data[3] % 48) - 4, y = int32_t(data[4] % 48) - 4, w = int32_t(data[5] % 44) - 2, h = int32_t(data[6] % 44) - 2;
    const bool clamp = (data[7] & 1) != 0;
    const size_t levelBytes = size_t(CalculateImageSize(width, height, format));
    if (size - 8 < levelBytes)
        return 0;
    const std::vector<uint8_t> level(data + 8, data + 8 + levelBytes);

    if (w > 0 && h > 0)
    {
        std::vector<ColorRGBA> colours(size_t(w) * size_t(h));
        std::vector<Color32> bytes(colours.size());
        GetTexturePixels(level.data(), width, height, format, x, y, w, h, colours.data());
        GetTexturePixels32(level.data(), width, height, format, x, y, w, h, bytes.data());
    }
    GetTexturePixel(level.data(), width, height, format, clamp, x * 3, y * 5);
    GetTexturePixelBilinear(level.data(), width, height, format, clamp, float(x) / 7.0f, float(y) / 9.0f);
    return 0;
}
