/*
 * Decodes LZMA data through the LZMA SDK, either a whole block in one call or a stream in windows.
 * A stream runs from CreateStreamState through repeated DecompressStream calls to
 * DestroyStreamState, and its state carries the decoder and its dictionary between the windows.
 * SDK memory goes through s_Allocator into the engine's allocator. The factory has to be
 * registered once before the core can create this decompressor.
 */
#include "Runtime/VirtualFileSystem/LzmaDecompressor.h"

#include "LzmaDec.h"

#include <mutex>
#include <new>

namespace lzmadecompressor_detail
{
// A stream's dictionary is allocated at its stated size; a corrupt property byte must not
// ask for gigabytes. Real archive blocks use far smaller dictionaries.
constexpr UInt32 kMaxDictionarySize = 256u << 20;

// Running out of memory gives null, which the SDK turns into an error code, so decoding returns
// false.
void* Alloc(void*, size_t size)
{
    return size == 0 ? nullptr : AllocateMemory(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void Free(void*, void* address)
{
    if (address != nullptr)
        FreeMemory(address, kMemFile);
}

ISzAlloc s_Allocator = { Alloc, Free };

struct StreamState
{
    CLzmaDec decoder;
    // True from the moment the properties were read and the decoder's buffers allocated; it
    // decides whether there is something to free.
    bool started;
};

// The size is read from the four bytes after the first, lowest byte first: 00 00 00 10 gives
// 0x10000000, exactly 256 MiB, and passes; 01 00 00 10 is one byte more and is refused.
bool PropertiesAcceptable(const Byte* properties)
{
    CLzmaProps decoded;
    return LzmaProps_Decode(&decoded, properties, LZMA_PROPS_SIZE) == SZ_OK && decoded.dicSize <= kMaxDictionarySize;
}

IDecompressor* CreateLzma(MemLabelIdentifier label)
{
    void* memory = AllocateMemory(sizeof(LzmaDecompressor), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) LzmaDecompressor();
}
}

using namespace lzmadecompressor_detail;

bool LzmaDecompressor::Decompress(const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize)
{
    if (sourceSize < LZMA_PROPS_SIZE)
        return false;
    const Byte* bytes = static_cast<const Byte*>(source);
    SizeT inLength = sourceSize - LZMA_PROPS_SIZE;
    SizeT outLength = destinationSize;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    // The one-call decoder uses the destination itself as its dictionary, so the size limit for
    // streams is not needed here. The allocator only supplies the probability tables.
    const SRes result = LzmaDecode(static_cast<Byte*>(destination), &outLength, bytes + LZMA_PROPS_SIZE, &inLength, bytes, LZMA_PROPS_SIZE,
                                   LZMA_FINISH_ANY, &status, &s_Allocator);
    if (result != SZ_OK)
        return false;
    // Both sizes are changed on success only; after a failure the caller still has the values it
    // passed in.
    sourceSize = static_cast<uint32_t>(inLength + LZMA_PROPS_SIZE);
    destinationSize = static_cast<uint32_t>(outLength);
    return true;
}

// A null state is allocated; an existing one is reused, and its decoder is freed only if it had
// started. Construct just clears the pointers, so a state that never started needs no more than
// the flag.
bool LzmaDecompressor::CreateStreamState(void*& state)
{
    StreamState* stream = static_cast<StreamState*>(state);
    if (stream == nullptr)
    {
        stream = static_cast<StreamState*>(AllocateMemory(sizeof(StreamState), 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
        LzmaDec_Construct(&stream->decoder);
        state = stream;
    }
    else if (stream->started)
    {
        LzmaDec_Free(&stream->decoder, &s_Allocator);
        LzmaDec_Construct(&stream->decoder);
    }
    stream->started = false;
    return true;
}

void LzmaDecompressor::DestroyStreamState(void* state)
{
    StreamState* stream = static_cast<StreamState*>(state);
    if (stream == nullptr)
        return;
    if (stream->started)
        LzmaDec_Free(&stream->decoder, &s_Allocator);
    FreeMemory(stream, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination, uint32_t& destinationSize,
                                        bool endOfStream)
{
    StreamState* stream = static_cast<StreamState*>(state);
    if (stream == nullptr)
        return false;
    const Byte* in = static_cast<const Byte*>(source);
    uint32_t consumed = 0;
    if (!stream->started)
    {
        // The 5 property bytes are not collected over several calls, so the first window must hold
        // all of them. If it is shorter, the call fails and the stream stays not started.
        if (sourceSize < LZMA_PROPS_SIZE || !PropertiesAcceptable(in))
            return false;
        if (LzmaDec_Allocate(&stream->decoder, in, LZMA_PROPS_SIZE, &s_Allocator) != SZ_OK)
            return false;
        LzmaDec_Init(&stream->decoder);
        stream->started = true;
        consumed = LZMA_PROPS_SIZE;
    }
    uint32_t produced = 0;
    // With a destination size of 0 the loop does not run, and a first call just takes the
    // properties: 5 bytes consumed, 0 produced.
    while (produced < destinationSize)
    {
        SizeT inLength = sourceSize - consumed;
        SizeT outLength = destinationSize - produced;
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        // The decoder keeps its own dictionary, so a match may reach back into output of an
        // earlier window even if the caller has reused that buffer.
        const SRes result = LzmaDec_DecodeToBuf(&stream->decoder, static_cast<Byte*>(destination) + produced, &outLength, in + consumed,
                                                &inLength, endOfStream ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (result != SZ_OK)
            return false;
        consumed += static_cast<uint32_t>(inLength);
        produced += static_cast<uint32_t>(outLength);
        // The last test stops a round that neither read nor wrote, which would otherwise repeat
        // forever.
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT || (inLength == 0 && outLength == 0))
            break;
    }
    // May be less than was given. The caller must pass the unconsumed bytes again at the start of
    // the next window.
    sourceSize = consumed;
    destinationSize = produced;
    return true;
}

void EnsureLzmaDecompressorRegistered()
{
    static std::once_flag s_Once;
    // Threads that arrive during the first call wait in call_once, so the factory is set by the
    // time any of them returns.
    std::call_once(s_Once, [] { SetLzmaDecompressorFactory(&CreateLzma); });
}
