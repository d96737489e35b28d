// Random access to the bytes of a video: a byte range of a file (a clip's region of a data file,
// or a whole file), or a whole download fetched once through the legacy web request. Positions
// are relative to the start of the range. One thread at a time, except that the media kit's
// resource loader may read a file region from several threads of its queue at once (the file
// provider locks its reads).
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>

class File;

namespace video
{
class VideoDataProvider
{
public:
    virtual ~VideoDataProvider() = default;
    // Size 0: up to the end of the file.
    virtual bool Open(const char* path, uint64_t offset, uint64_t size) = 0;
    virtual uint64_t Read(uint64_t count, void* buffer) = 0;
    virtual uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetSize() = 0;
    virtual uint64_t GetPosition() = 0;
};

class VideoDataFileProvider : public VideoDataProvider
{
public:
    VideoDataFileProvider() = default;
    ~VideoDataFileProvider() override;

    // Fails for a file that cannot be opened and for an offset beyond the end of the file.
    bool Open(const char* path, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* buffer) override;
    uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() override { return m_Size; }
    uint64_t GetPosition() override;

private:
    void CloseFile();

    Mutex m_Lock;
    File* m_File = nullptr;
    core::string m_Path;
    uint64_t m_Size = 0;
    uint64_t m_Offset = 0;
};

class VideoDataWebProvider : public VideoDataProvider
{
public:
    // The largest download kept: a clip fetched whole must fit in memory.
    static constexpr uint64_t kMaxDownloadBytes = 256ull * 1024 * 1024;

    // Waits for the whole download (the clip playback opens remote media on a background job).
    // Fails without a request, for an empty result and for a download above the limit.
    bool Open(const char* url, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* buffer) override;
    uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) override;
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    uint64_t GetSize() override { return m_Bytes.size(); }
    uint64_t GetPosition() override { return m_Position; }

    // The bytes as a download would leave them (tests, and the open above).
    bool TakeDownload(const uint8_t* data, uint64_t length, uint64_t offset, uint64_t size);

private:
    dynamic_array<uint8_t> m_Bytes{ kMemVideo };
    uint64_t m_Position = 0;
};
} // namespace video
