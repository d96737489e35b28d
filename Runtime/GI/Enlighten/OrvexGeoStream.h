// The kit's stream over an open engine file: small reads, which is what the kit's block
// readers make (a few bytes each), are served from a 4096-byte page cache so that they do not
// each reach the file system; reads that cross a page or run past the end of the file go
// straight to the file. Writes collect in the same cache and go out when they no longer fit.
// The stream never logs: a failed read or write clears the good flag, which the readers check.
// One thread at a time; the accessor belongs to the caller.
#pragma once

#include "Platform/GIKit/GIKit.h"

#include <cstdint>

class FileAccessor;

class OrvexGeoStream : public Geo::IGeoStream
{
public:
    static constexpr uint64_t kPageSize = 4096;

    explicit OrvexGeoStream(FileAccessor& file) : m_File(&file) {}
    // Pending written bytes are not flushed: the GI runtime only reads through this stream.
    ~OrvexGeoStream() override = default;

    uint64_t Read(void* destination, uint64_t elementSize, uint64_t count) override;
    uint64_t GetPosition() const override { return m_Position; }
    // The cache is kept and served again when the new position falls inside it.
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_EndOfStream; }
    bool IsOk() const override { return m_Good; }
    // The file's size (the write cache's pending end included).
    bool GetLength(uint64_t& length) const override;
    uint64_t Write(const void* source, uint64_t elementSize, uint64_t count) override;
    // Writes the pending bytes; false (they stay pending) when the file refuses them.
    bool Flush();

    // Tests: the cached range.
    uint64_t GetBufferStart() const { return m_BufferStart; }
    uint64_t GetBufferLength() const { return m_BufferLength; }

private:
    FileAccessor* m_File;
    bool m_Good = true;
    bool m_EndOfStream = false;
    uint64_t m_Position = 0;
    uint64_t m_BufferStart = 0;
    uint64_t m_BufferLength = 0;
    uint8_t m_Cache[kPageSize];
};
