// Fuzz target: LZ4 blocks from archives and caches. Decoding must fail cleanly and never write
// past the destination it is given.
#include "Runtime/Core/LZ4Compressor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // The destination capacity comes from the input too, so both small and large buffers
    // are tried; a guard area behind it must stay untouched.
    const uint32_t capacity = size > 0 ? (uint32_t(data[0]) * 257u) % 65536u : 16u;
    std::vector<uint8_t> out(capacity + 64, 0x5A);
    Lz4Decompressor decompressor;
    uint32_t sourceSize = static_cast<uint32_t>(size);
    uint32_t destinationSize = capacity;
    const bool ok = decompressor.Decompress(data, sourceSize, out.data(), destinationSize);
    if (ok && (destinationSize == 0 || destinationSize > capacity))
        __builtin_trap();
    for (size_t i = capacity; i < out.size(); ++i)
        if (out[i] != 0x5A)
            __builtin_trap();

    if (ok)
    {
        // What decoded must survive a round trip.
        Lz4Compressor compressor;
        std::vector<uint8_t> packed(compressor.GetMaxCompressedSize(destinationSize));
        uint32_t packedSize = static_cast<uint32_t>(packed.size());
        if (!compressor.Compress(out.data(), destinationSize, packed.data(), packedSize, kDefaultCompressionLevel))
            __builtin_trap();
        std::vector<uint8_t> again(destinationSize);
        uint32_t againSize = destinationSize;
        if (!decompressor.Decompress(packed.data(), packedSize, again.data(), againSize) || againSize != destinationSize ||
            std::memcmp(again.data(), out.data(), destinationSize) != 0)
            __builtin_trap();
    }
    return 0;
}
