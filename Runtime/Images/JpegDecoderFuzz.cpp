// Fuzz target: JPEG bytes through the stream source into the library's decoder, whole and cut
// short at a point the input chooses. The reader hands out only the input's own bytes, so a read
// past them is the sanitizer's to catch; a truncated or damaged stream must end (the source
// closes it with an end-of-image marker) rather than wait for more data.
// Input: the JPEG bytes; the last byte also picks the cut.
#include "Runtime/Images/ImageDecoder.h"

#include "Runtime/Core/Logging.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jpegdecoderfuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; }

// Large headers are refused before decoding: the pixels would only cost time and memory.
constexpr int64_t kMaxPixels = 1 << 20;

void DecodeOnce(const uint8_t* data, size_t size, bool flip)
{
    ImageMemorySource source{ data, size };
    JpegDecoder decoder;
    decoder.Open(&source, &MemorySourceRead);
    if (decoder.HasFailed() || int64_t(decoder.GetWidth()) * decoder.GetHeight() > kMaxPixels)
        return;
    const int32_t rowBytes = decoder.GetWidth() * 4;
    std::vector<uint8_t> pixels(size_t(rowBytes) * size_t(decoder.GetHeight()));
    decoder.Decode(pixels.data(), rowBytes, flip, 4);
}
} // namespace jpegdecoderfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace jpegdecoderfuzz_detail;
    static const bool silenced = (AddLogListener(&Silence, nullptr), true);
    (void)silenced;
    DecodeOnce(data, size, false);
    if (size > 1)
    {
        // A private copy of the cut, so that reading one byte past it is outside an allocation.
        const size_t cut = size * data[size - 1] / 256;
        std::vector<uint8_t> truncated(data, data + cut);
        DecodeOnce(truncated.data(), truncated.size(), true);
    }
    return 0;
}
