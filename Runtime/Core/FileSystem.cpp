#include "Runtime/Core/FileSystem.h"

#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/Core/PathUtilities.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unistd.h>

namespace filesystem_detail
{
constexpr int kMaxMountedHandlers = 32;

bool FitsPath(const char* path)
{
    return path != nullptr && std::strlen(path) < kMaxPathBytes;
}
}

struct FileSystem::State
{
    mutable std::shared_mutex lock;
    FileSystemHandler* mounted[filesystem_detail::kMaxMountedHandlers] = {};
    int mountedCount = 0;
    char currentDirectory[kMaxPathBytes] = {};
    LocalFileSystemHandler local;

    FileSystemHandler* FindLocked(const char* path)
    {
        for (int i = mountedCount - 1; i >= 0; --i)
            if (mounted[i]->Recognizes(path))
                return mounted[i];
        return nullptr;
    }
};

FileSystem& GetFileSystem()
{
    static FileSystem s_FileSystem;
    return s_FileSystem;
}

FileSystem::FileSystem()
{
    static State s_State;
    m_State = &s_State;
}

void FileSystem::Mount(FileSystemHandler* handler)
{
    std::unique_lock<std::shared_mutex> lock(m_State->lock);
    if (handler != nullptr && m_State->mountedCount < filesystem_detail::kMaxMountedHandlers)
        m_State->mounted[m_State->mountedCount++] = handler;
}

void FileSystem::Unmount(FileSystemHandler* handler)
{
    std::unique_lock<std::shared_mutex> lock(m_State->lock);
    for (int i = m_State->mountedCount - 1; i >= 0; --i)
    {
        if (m_State->mounted[i] == handler)
        {
            for (int j = i + 1; j < m_State->mountedCount; ++j)
                m_State->mounted[j - 1] = m_State->mounted[j];
            m_State->mounted[--m_State->mountedCount] = nullptr;
            return;
        }
    }
}

FileSystemHandler* FileSystem::FindHandler(const char* path) const
{
    std::shared_lock<std::shared_mutex> lock(m_State->lock);
    FileSystemHandler* handler = m_State->FindLocked(path);
    return handler != nullptr ? handler : &m_State->local;
}

FileSystemHandler& FileSystem::LocalHandler()
{
    return m_State->local;
}

core::string FileSystem::ToAbsolute(const char* path) const
{
    if (path == nullptr)
        path = "";
    std::shared_lock<std::shared_mutex> lock(m_State->lock);
    if (m_State->FindLocked(path) != nullptr || m_State->local.IsAbsolute(path))
        return core::string(path, kMemString);
    if (m_State->currentDirectory[0] != '\0')
        return JoinPath(m_State->currentDirectory, path);
    // No current directory set: the process's working directory.
    char working[kMaxPathBytes];
    if (::getcwd(working, sizeof(working)) == nullptr)
        return core::string(path, kMemString);
    return JoinPath(working, path);
}

bool FileSystem::IsAbsolute(const char* path) const
{
    if (path == nullptr)
        return false;
    std::shared_lock<std::shared_mutex> lock(m_State->lock);
    return m_State->FindLocked(path) != nullptr || m_State->local.IsAbsolute(path);
}

core::string FileSystem::SetCurrentDirectory(const char* path)
{
    std::unique_lock<std::shared_mutex> lock(m_State->lock);
    core::string previous(m_State->currentDirectory, kMemString);
    if (filesystem_detail::FitsPath(path))
        std::memcpy(m_State->currentDirectory, path, std::strlen(path) + 1);
    return previous;
}

core::string FileSystem::CurrentDirectory() const
{
    std::shared_lock<std::shared_mutex> lock(m_State->lock);
    return core::string(m_State->currentDirectory, kMemString);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    const FileSystemEntry entry(path);
    return entry.Delete(recursive);
}

bool FileSystem::Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, uint32_t flags)
{
    if (!entry.IsValid())
        return false;
    return entry.Handler()->Enumerate(entry, out, flags);
}

FileSystemEntry::FileSystemEntry()
    : lockHandle(-1)
    , m_Handler(nullptr)
{
    m_Path[0] = '\0';
}

FileSystemEntry::FileSystemEntry(const char* path)
    : FileSystemEntry()
{
    if (filesystem_detail::FitsPath(path))
        Set(path, GetFileSystem().FindHandler(path));
}

FileSystemEntry::FileSystemEntry(const FileSystemEntry& other)
    : FileSystemEntry()
{
    Set(other.m_Path, other.m_Handler);
}

FileSystemEntry& FileSystemEntry::operator=(const FileSystemEntry& other)
{
    if (this != &other)
    {
        if (lockHandle >= 0)
            Lock(kFileUnlock);
        Set(other.m_Path, other.m_Handler);
    }
    return *this;
}

FileSystemEntry::~FileSystemEntry()
{
    if (lockHandle >= 0)
        Lock(kFileUnlock);
}

void FileSystemEntry::Set(const char* path, FileSystemHandler* handler)
{
    std::memcpy(m_Path, path, std::strlen(path) + 1);
    m_Handler = handler;
}

bool FileAccessor::Open(const FileSystemEntry& entry, FileOpenMode mode, uint32_t flags)
{
    Close();
    if (!entry.IsValid() || !entry.Handler()->Open(*this, entry, mode, flags))
        return false;
    m_Handler = entry.Handler();
    m_Position = 0;
    return true;
}

bool FileAccessor::Read(uint64_t length, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, length, buffer, bytesRead);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    uint64_t count = 0;
    const bool ok = m_Handler != nullptr && m_Handler->Read(*this, position, length, buffer, count);
    if (m_Handler != nullptr)
        m_Position = position + count;
    if (bytesRead != nullptr)
        *bytesRead = count;
    return ok;
}

bool FileAccessor::Write(uint64_t length, const void* buffer, uint64_t* bytesWritten)
{
    uint64_t count = 0;
    const bool ok = m_Handler != nullptr && m_Handler->Write(*this, m_Position, length, buffer, count);
    m_Position += count;
    if (bytesWritten != nullptr)
        *bytesWritten = count;
    return ok;
}

bool FileAccessor::Close()
{
    if (m_Handler == nullptr)
        return true;
    FileSystemHandler* handler = m_Handler;
    m_Handler = nullptr;
    m_Position = 0;
    return handler->Close(*this);
}
