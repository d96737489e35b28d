#include "Runtime/Core/LZ4Compressor.h"

#include <lz4.h>

uint32_t Lz4Compressor::GetMaxCompressedSize(uint32_t sourceSize) const
{
    if (sourceSize > static_cast<uint32_t>(LZ4_MAX_INPUT_SIZE))
        return 0;
    return static_cast<uint32_t>(LZ4_compressBound(static_cast<int>(sourceSize)));
}

bool Lz4Compressor::Compress(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize, int /*level*/)
{
    if (sourceSize > kMaxCodecBufferSize || destinationSize > kMaxCodecBufferSize)
        return false;
    const int written = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
                                             static_cast<int>(sourceSize), static_cast<int>(destinationSize));
    destinationSize = written > 0 ? static_cast<uint32_t>(written) : 0;
    return written > 0;
}

bool Lz4Decompressor::Decompress(const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize)
{
    if (sourceSize > kMaxCodecBufferSize || destinationSize > kMaxCodecBufferSize)
        return false;
    const int decoded = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                            static_cast<int>(sourceSize), static_cast<int>(destinationSize));
    destinationSize = decoded > 0 ? static_cast<uint32_t>(decoded) : 0;
    return decoded > 0;
}
