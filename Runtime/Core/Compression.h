// Codec interfaces and factories: compressed data in archives and caches names its codec by
// a small format number; CreateCompressor / CreateDecompressor turn it into a codec object.
// Codec objects keep no state between calls; one object is used by one thread at a time.
// Codecs are allocated under the label passed to the factory and freed with it
// (ORVEX_DELETE(codec, label)).
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cstdint>

enum CompressionType : uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3, // decoded as a plain LZ4 block
};

// The level a writer passes when it names none (the archive writer's default).
constexpr int kDefaultCompressionLevel = 5;

// Sizes above this are refused by the LZ4 codecs (the library works in signed 32-bit sizes).
constexpr uint32_t kMaxCodecBufferSize = 0x7FFFFFFE;

class ICompressor
{
public:
    virtual ~ICompressor() {}
    virtual uint32_t GetCompressionType() const = 0;
    virtual uint32_t GetMaxCompressedSize(uint32_t sourceSize) const = 0;
    // destinationSize: capacity in, compressed size out. level: the writer's compression level
    // (a codec without levels ignores it).
    virtual bool Compress(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize, int level) = 0;
    virtual void* CreateStreamState() = 0;
    virtual void DestroyStreamState(void* state) = 0;
    virtual bool CompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize) = 0;
};

class IDecompressor
{
public:
    virtual ~IDecompressor() {}
    virtual uint32_t GetCompressionType() const = 0;
    // sourceSize: bytes available in (and consumed out, where the codec reports it);
    // destinationSize: capacity in, decompressed size out.
    virtual bool Decompress(const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize) = 0;
    virtual bool CreateStreamState(void*& state) = 0;
    virtual void DestroyStreamState(void* state) = 0;
    // endOfStream: the source holds the rest of the stream and the destination's end is the
    // stream's end, so the codec may check that the stream really ends there.
    virtual bool DecompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize,
                                  bool endOfStream) = 0;
};

// Format 0 gives null silently (the caller copies the data as it is); an unsupported format
// logs "Compressing this format (%d) is not supported on this platform." and gives null.
ICompressor* CreateCompressor(uint32_t format, MemLabelIdentifier label);
// As above with "Decompressing ..."; format 1 is served by the factory the archive reader
// registers with SetLzmaDecompressorFactory.
IDecompressor* CreateDecompressor(uint32_t format, MemLabelIdentifier label);

// The LZMA decoder lives with the archive reader, above the core; it hands its factory in
// at start-up. The factory allocates under the label with alignment 16.
typedef IDecompressor* (*LzmaDecompressorFactory)(MemLabelIdentifier label);
// Returns the factory it replaces, so that a caller can put it back.
LzmaDecompressorFactory SetLzmaDecompressorFactory(LzmaDecompressorFactory factory);
