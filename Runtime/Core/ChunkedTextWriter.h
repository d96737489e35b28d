// ChunkedTextWriter: text assembled from appends into fixed 512-byte chunks that are never
// moved or grown, copied once into one string at the end. The cloud services build request
// bodies with it; rendering builds shader source with its number appends. One thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>
#include <cstring>

class ChunkedTextWriter
{
public:
    static constexpr size_t kChunkSize = 512;

    explicit ChunkedTextWriter(MemLabelIdentifier label) : m_Chunks(label), m_Label(label) {}
    ~ChunkedTextWriter();
    ChunkedTextWriter(const ChunkedTextWriter&) = delete;
    ChunkedTextWriter& operator=(const ChunkedTextWriter&) = delete;

    ChunkedTextWriter& Append(const char* bytes, size_t length);
    ChunkedTextWriter& Append(const char* text) { return Append(text, std::strlen(text)); }
    ChunkedTextWriter& Append(const core::string& text) { return Append(text.c_str(), text.size()); }
    // The decimal texts "%i" and "%u" give.
    ChunkedTextWriter& Append(int32_t value);
    ChunkedTextWriter& Append(uint32_t value);

    size_t Size() const { return m_Total + (m_Chunks.empty() ? 0 : m_Chunks.back().used); }
    size_t ChunkCount() const { return m_Chunks.size(); }
    core::string ToString() const;
    // The same text into `out`, in the storage it already has when that is large enough (a
    // string kept for one text after another).
    void CopyTo(core::string& out) const;

private:
    struct Chunk
    {
        char* data;
        size_t used;
        size_t capacity;
    };
    dynamic_array<Chunk> m_Chunks;
    size_t m_Total = 0; // bytes of every chunk before the last
    MemLabelIdentifier m_Label;
};
