// LZ4 block codecs (block format only, no frame format) over liblz4, behind the codec
// interfaces of Compression.h. Stateless; no streaming.
#pragma once

#include "Runtime/Core/Compression.h"

class Lz4Compressor : public ICompressor
{
public:
    uint32_t GetCompressionType() const override { return kCompressionLz4; }
    // The LZ4 bound: n + n / 255 + 16 up to 0x7E000000, 0 above.
    uint32_t GetMaxCompressedSize(uint32_t sourceSize) const override;
    // Never writes past destinationSize; true when the compressed size is greater than 0. The
    // LZ4 block codec has one setting: the level does not change its output.
    bool Compress(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize, int level) override;
    void* CreateStreamState() override { return nullptr; }
    void DestroyStreamState(void*) override {}
    bool CompressStream(void*, const void*, uint32_t&, void*, uint32_t&) override { return false; }
};

class Lz4Decompressor : public IDecompressor
{
public:
    // 2 also for objects made for format 3: the data is the same block format.
    uint32_t GetCompressionType() const override { return kCompressionLz4; }
    // Safe decoding: malformed input or a too-small destination fail and never write past
    // destinationSize. An empty result is a failure. sourceSize is left unchanged;
    // destinationSize becomes the decoded size (0 on failure).
    bool Decompress(const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize) override;
    bool CreateStreamState(void*&) override { return false; }
    void DestroyStreamState(void*) override {}
    bool DecompressStream(void*, const void*, uint32_t&, void*, uint32_t&, bool) override { return false; }
};
