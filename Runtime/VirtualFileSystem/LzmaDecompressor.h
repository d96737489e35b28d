// The decoder of compression kind 1 (LZMA): 5 property bytes, then a raw LZMA stream. Built
// on the LZMA SDK's decoder; one-call decoding of a whole block and streaming decoding in
// windows. Holds no state of its own; a stream context belongs to one thread at a time.
#pragma once

#include "Runtime/Core/Compression.h"

class LzmaDecompressor : public IDecompressor
{
public:
    uint32_t GetCompressionType() const override { return kCompressionLzma; }
    // No end check: the stream may end anywhere. sourceSize becomes the bytes consumed
    // (properties included), destinationSize the bytes produced.
    bool Decompress(const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize) override;
    // A fresh decoder state, or the given one reset to "not started". Always true.
    bool CreateStreamState(void*& state) override;
    void DestroyStreamState(void* state) override;
    // The first call of a stream takes the 5 property bytes from the source. Decodes until the
    // destination is full, the stream ends or more input is needed. With endOfStream the
    // decoder's finish mode is "end": a stream that does not end where the destination ends
    // (it runs on past it) is a decoding error.
    bool DecompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize,
                          bool endOfStream) override;
};

// Hands the LZMA factory to the core's codec factory (idempotent, any thread).
void EnsureLzmaDecompressorRegistered();
