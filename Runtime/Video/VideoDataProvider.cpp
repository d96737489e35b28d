/*
 * Serves the bytes of a video by position, either from a range of an open file or from a download
 * held in memory. Both providers translate positions relative to the range and cut reads at its
 * end, so a short count or 0 marks the end and not an error. An Open must succeed before reads
 * return bytes. The file provider shares one file position among its calls and guards it with a
 * lock; the web provider has no lock.
 */
#include "Runtime/Video/VideoDataProvider.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Video/VideoCommon.h"
#include "Runtime/WebRequest/WWW.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace video
{
// ---- file regions ------------------------------------------------------------------------------

VideoDataFileProvider::~VideoDataFileProvider() { CloseFile(); }

void VideoDataFileProvider::CloseFile()
{
    if (m_File == nullptr)
        return;
    m_File->Close();
    VideoDelete(m_File);
    m_File = nullptr;
}

bool VideoDataFileProvider::Open(const char* path, uint64_t offset, uint64_t size)
{
    Mutex::AutoLock lock(m_Lock);
    // The old file goes first, so after a failed Open the provider is empty and reads return 0.
    CloseFile();
    m_Size = 0;
    if (path == nullptr)
        return false;
    const core::string resolved = ToAbsolutePath(core::string(path));
    File* file = VideoNew<File>();
    if (!file->Open(resolved, kFileRead))
    {
        VideoDelete(file);
        return false;
    }
    const uint64_t length = file->GetLength();
    // An offset past the end names no bytes: the size would underflow.
    if (offset > length)
    {
        file->Close();
        VideoDelete(file);
        return false;
    }
    m_File = file;
    // Size 0 takes the rest: offset 200 in a 1000-byte file gives 800. An offset equal to the
    // length opens an empty range.
    m_Size = size != 0 ? size : length - offset;
    m_Offset = offset;
    m_Path = resolved;
    m_File->ReadAt(m_Offset, nullptr, 0); // position 0 of the range
    return true;
}

uint64_t VideoDataFileProvider::Read(uint64_t count, void* buffer)
{
    Mutex::AutoLock lock(m_Lock);
    if (m_File == nullptr)
        return 0;
    // GetPosition takes m_Lock again on the same thread, so the mutex has to be re-entrant.
    const uint64_t position = GetPosition();
    if (position >= m_Size)
        return 0;
    return m_File->Read(buffer, std::min(count, m_Size - position));
}

uint64_t VideoDataFileProvider::ReadAt(uint64_t position, uint64_t count, void* buffer)
{
    Mutex::AutoLock lock(m_Lock);
    if (m_File == nullptr || position >= m_Size)
        return 0;
    return m_File->ReadAt(m_Offset + position, buffer, std::min(count, m_Size - position));
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    Mutex::AutoLock lock(m_Lock);
    if (m_File == nullptr)
        return false;
    // A zero-length read just moves the file position. A position past the range is accepted, and
    // the next Read returns 0.
    m_File->ReadAt(m_Offset + position, nullptr, 0);
    return true;
}

uint64_t VideoDataFileProvider::GetPosition()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_File == nullptr)
        return 0;
    const uint64_t position = m_File->GetPosition();
    return position > m_Offset ? position - m_Offset : 0;
}

// ---- downloads -----------------------------------------------------------------------------------

bool VideoDataWebProvider::Open(const char* url, uint64_t offset, uint64_t size)
{
    m_Position = 0;
    m_Bytes.FreeStorage();
    if (url == nullptr)
        return false;
    WWW* request = CreateWWW(core::string(url), nullptr, -1, WWWHeaders());
    if (request == nullptr)
        return false;
    // The whole download is kept in memory: one above the limit is given up as it grows.
    while (!request->IsDone())
    {
        if (request->GetPartialSize() > kMaxDownloadBytes)
        {
            request->Cancel();
            request->Release();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // TakeDownload copies the bytes, so the request can be released right after. It also checks
    // the limit again, for a download that finished between two polls.
    const bool ok = request->GetError().empty() && TakeDownload(request->GetData(), request->GetSize(), offset, size);
    request->Release();
    return ok;
}

bool VideoDataWebProvider::TakeDownload(const uint8_t* data, uint64_t length, uint64_t offset, uint64_t size)
{
    m_Position = 0;
    m_Bytes.FreeStorage();
    if (data == nullptr || length > kMaxDownloadBytes)
        return false;
    // Clamping keeps the subtraction from wrapping: with 100 bytes, offset 80 and size 50 give 20,
    // and offset 150 gives 0, which fails below.
    const uint64_t start = std::min(offset, length);
    const uint64_t count = size != 0 ? std::min(size, length - start) : length - start;
    if (count == 0)
        return false;
    m_Bytes.resize_uninitialized(static_cast<size_t>(count));
    std::memcpy(m_Bytes.data(), data + start, static_cast<size_t>(count));
    return true;
}

uint64_t VideoDataWebProvider::ReadAt(uint64_t position, uint64_t count, void* buffer)
{
    const uint64_t length = m_Bytes.size();
    if (position >= length || m_Bytes.empty())
        return 0;
    const uint64_t n = std::min(count, length - position);
    std::memcpy(buffer, m_Bytes.data() + position, static_cast<size_t>(n));
    return n;
}

uint64_t VideoDataWebProvider::Read(uint64_t count, void* buffer)
{
    const uint64_t n = ReadAt(m_Position, count, buffer);
    // Moves by the bytes really read, so at the end the position stays put.
    m_Position += n;
    return n;
}
} // namespace video
