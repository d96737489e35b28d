// Fuzz target: compressed texture blocks of every decoded format, at odd sizes and paddings,
// through both decoder entries: DecompressTextureImage into a padded image, and
// DecompressNativeTextureFormat (PVRTC, ETC, ETC2, ASTC) at a pitch, which must write nothing
// when it refuses and nothing past its rows when it decodes.
// Input: format selector, width, height, padding, then the block bytes.
#include "Runtime/Images/TextureDecompression.h"

#include "Runtime/Core/Logging.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace texturedecompressionfuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; }

const TextureFormat kFormats[] = { 10, 11, 12, 26, 27, 34, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 30, 31, 32, 33, 24, 25, 35 };

void CheckUntouchedFrom(const std::vector<uint8_t>& bytes, size_t from)
{
    for (size_t i = from; i < bytes.size(); ++i)
        if (bytes[i] != 0xA5)
            __builtin_trap();
}
} // namespace texturedecompressionfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace texturedecompressionfuzz_detail;
    static const bool silenced = (AddLogListener(&Silence, nullptr), true);
    (void)silenced;
    if (size < 4)
        return 0;
    const TextureFormat format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const int32_t width = 1 + data[1] % 40, height = 1 + data[2] % 40;
    const int32_t paddedWidth = width + data[3] % 5, paddedHeight = height + (data[3] / 5) % 5;
    const TextureFormat target = (data[3] & 0x80) ? kTexFormatRGBAHalf : kTexFormatRGBA32;
    const uint8_t* blocks = data + 4;
    const size_t blockBytes = size - 4;
    std::vector<uint8_t> out(static_cast<size_t>(paddedWidth) * paddedHeight * 8 + 1, 0xA5);
    DecompressTextureImage(format, target, width, height, blocks, paddedWidth, paddedHeight, out.data(), blockBytes);
    CheckUntouchedFrom(out, static_cast<size_t>(paddedWidth) * paddedHeight * static_cast<size_t>(GetBytesFromTextureFormat(target)));

    // The native entry: rows of paddedWidth pixels, at most paddedHeight of them.
    std::vector<uint8_t> native(static_cast<size_t>(paddedWidth) * paddedHeight * 4 + 64, 0xA5);
    const bool decoded = DecompressNativeTextureFormat(format, width, height, blocks, paddedWidth, paddedHeight, native.data(), blockBytes);
    CheckUntouchedFrom(native, decoded ? static_cast<size_t>(paddedWidth) * paddedHeight * 4 : 0);
    return 0;
}
