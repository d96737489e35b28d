/*
 * Maps a format number to a newly allocated codec under the caller's label. LZ4 codecs are built
 * here, while LZMA decoders come from a factory held in one process-wide pointer that must be
 * registered before format 1 can be decoded. A null result means either "no codec needed" (format
 * 0, silent) or "unsupported" (logged), so callers that care must check the format.
 */
#include "Runtime/Core/Compression.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/LZ4Compressor.h"
#include "Runtime/Core/Logging.h"

#include <new>

namespace compression_detail
{
LzmaDecompressorFactory s_LzmaFactory = nullptr;

template<class T>
T* NewCodec(MemLabelIdentifier label)
{
    void* memory = AllocateMemory(sizeof(T), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) T();
}

void LogUnsupported(bool compressing, uint32_t type)
{
    const core::string message = compressing
        ? FormatString("Compressing this format (%d) is not supported on this platform.", static_cast<int>(type))
        : FormatString("Decompressing this format (%d) is not supported on this platform.", static_cast<int>(type));
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError);
}
}

LzmaDecompressorFactory SetLzmaDecompressorFactory(LzmaDecompressorFactory factory)
{
    const LzmaDecompressorFactory previous = compression_detail::s_LzmaFactory;
    compression_detail::s_LzmaFactory = factory;
    return previous;
}

ICompressor* CreateCompressor(uint32_t format, MemLabelIdentifier label)
{
    switch (format)
    {
        case kCompressionNone:
            return nullptr;
        case kCompressionLz4:
            return compression_detail::NewCodec<Lz4Compressor>(label);
        // Formats 1 and 3 land here too: both can be decoded, but neither can be written.
        default:
            compression_detail::LogUnsupported(true, format);
            return nullptr;
    }
}

IDecompressor* CreateDecompressor(uint32_t format, MemLabelIdentifier label)
{
    switch (format)
    {
        case kCompressionNone:
            return nullptr;
        case kCompressionLzma:
            if (compression_detail::s_LzmaFactory != nullptr)
                return compression_detail::s_LzmaFactory(label);
            break;
        case kCompressionLz4:
        case kCompressionLz4HC:
            return compression_detail::NewCodec<Lz4Decompressor>(label);
        default:
            break;
    }
    // Reached by unknown formats and by format 1 while no factory is registered.
    compression_detail::LogUnsupported(false, format);
    return nullptr;
}
