#include "Runtime/Core/LocalFileSystem.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

const char* const kBackupExclusionAttribute = "user.com.apple.MobileBackup";

namespace localfilesystem_detail
{
int RemoveOne(const char* path, const struct stat*, int typeFlag, struct FTW*)
{
    // FTW_PHYS: symbolic links are reported (and removed) as links, never followed.
    const int result = (typeFlag == FTW_DP) ? ::rmdir(path) : ::unlink(path);
    return result == 0 ? 0 : -1;
}

bool StatPath(const char* path, struct stat& info)
{
    return ::stat(path, &info) == 0;
}

bool IsFileLockedAt(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true; // cannot be opened: treated as locked
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}
}

bool LocalFileSystemHandler::Recognizes(const char*) const
{
    return true;
}

bool LocalFileSystemHandler::Exists(const FileSystemEntry& entry)
{
    struct stat info;
    return localfilesystem_detail::StatPath(entry.Path(), info);
}

bool LocalFileSystemHandler::IsDirectory(const FileSystemEntry& entry)
{
    struct stat info;
    return localfilesystem_detail::StatPath(entry.Path(), info) && S_ISDIR(info.st_mode);
}

bool LocalFileSystemHandler::CreateAsFile(const FileSystemEntry& entry)
{
    const int fd = ::open(entry.Path(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    return ::close(fd) == 0;
}

bool LocalFileSystemHandler::CreateAsDirectory(const FileSystemEntry& entry)
{
    return ::mkdir(entry.Path(), 0777) == 0;
}

bool LocalFileSystemHandler::Delete(const FileSystemEntry& entry, bool recursive)
{
    struct stat info;
    if (::lstat(entry.Path(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(entry.Path()) == 0;
    if (!recursive)
        return ::rmdir(entry.Path()) == 0;
    return ::nftw(entry.Path(), &localfilesystem_detail::RemoveOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

uint64_t LocalFileSystemHandler::Size(const FileSystemEntry& entry)
{
    struct stat info;
    if (!localfilesystem_detail::StatPath(entry.Path(), info))
        return kUnknownFileSize;
    return static_cast<uint64_t>(info.st_size);
}

bool LocalFileSystemHandler::SetFlags(const FileSystemEntry& entry, uint32_t mask, uint32_t value)
{
    const uint32_t backupBits = kFileFlagDontBackup | kFileFlagTemporary;
    if ((mask & backupBits) == 0 || ((mask & kFileFlagTemporary) == 0 && (value & backupBits) == 0))
        return true;
    if ((value & backupBits) != 0)
    {
        const uint8_t one = 1;
        ::setxattr(entry.Path(), kBackupExclusionAttribute, &one, sizeof(one), 0);
    }
    else
    {
        ::removexattr(entry.Path(), kBackupExclusionAttribute);
    }
    return true;
}

bool LocalFileSystemHandler::IsLocked(const FileSystemEntry& entry)
{
    struct stat info;
    if (!localfilesystem_detail::StatPath(entry.Path(), info))
        return true;
    if (!S_ISDIR(info.st_mode))
        return localfilesystem_detail::IsFileLockedAt(entry.Path());

    DIR* dir = ::opendir(entry.Path());
    if (dir == nullptr)
        return true;
    bool locked = false;
    const core::string base(entry.Path());
    while (!locked)
    {
        const dirent* item = ::readdir(dir);
        if (item == nullptr)
            break;
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        core::string child = base;
        if (child.empty() || child.back() != '/')
            child += '/';
        child += item->d_name;
        struct stat childInfo;
        if (::lstat(child.c_str(), &childInfo) == 0 && S_ISREG(childInfo.st_mode))
            locked = localfilesystem_detail::IsFileLockedAt(child.c_str());
    }
    ::closedir(dir);
    return locked;
}

bool LocalFileSystemHandler::Lock(FileSystemEntry& entry, FileLockType type)
{
    if (type == kFileUnlock)
    {
        if (entry.lockHandle < 0)
            return false;
        const int fd = static_cast<int>(entry.lockHandle);
        const bool unlocked = ::flock(fd, LOCK_UN) == 0;
        ::close(fd);
        entry.lockHandle = -1;
        return unlocked;
    }
    if (type != kFileLockShared && type != kFileLockExclusive)
        return false;
    const bool opened = entry.lockHandle < 0;
    if (opened)
    {
        const int fd = ::open(entry.Path(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return false;
        entry.lockHandle = fd;
    }
    const int operation = (type == kFileLockShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (::flock(static_cast<int>(entry.lockHandle), operation) == 0)
        return true;
    if (opened)
    {
        ::close(static_cast<int>(entry.lockHandle));
        entry.lockHandle = -1;
    }
    return false;
}

bool LocalFileSystemHandler::Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, uint32_t)
{
    DIR* dir = ::opendir(entry.Path());
    if (dir == nullptr)
        return false;
    const size_t baseLength = std::strlen(entry.Path());
    const bool needsSlash = baseLength == 0 || entry.Path()[baseLength - 1] != '/';
    while (const dirent* item = ::readdir(dir))
    {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        const size_t nameLength = std::strlen(item->d_name);
        if (baseLength + (needsSlash ? 1 : 0) + nameLength + 1 > kMaxPathBytes)
            continue; // a path that cannot be held is left out rather than cut
        FileEntryInfo info;
        char* p = info.path;
        std::memcpy(p, entry.Path(), baseLength);
        p += baseLength;
        if (needsSlash)
            *p++ = '/';
        std::memcpy(p, item->d_name, nameLength + 1);
        struct stat childInfo;
        info.isDirectory = ::lstat(info.path, &childInfo) == 0 && S_ISDIR(childInfo.st_mode);
        out.push_back(info);
    }
    ::closedir(dir);
    return true;
}

bool LocalFileSystemHandler::Open(FileAccessor& accessor, const FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    int flags = O_CLOEXEC;
    switch (mode)
    {
        case kFileRead: flags |= O_RDONLY; break;
        case kFileWrite: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case kFileReadWrite: flags |= O_RDWR | O_CREAT; break;
        default: return false;
    }
    int fd;
    do
        fd = ::open(entry.Path(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
    {
        ::close(fd);
        return false;
    }
    accessor.handle = fd;
    return true;
}

bool LocalFileSystemHandler::Read(FileAccessor& accessor, uint64_t position, uint64_t length, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    char* out = static_cast<char*>(buffer);
    while (bytesRead < length)
    {
        const ssize_t n = ::pread(static_cast<int>(accessor.handle), out + bytesRead, length - bytesRead,
                                  static_cast<off_t>(position + bytesRead));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break; // end of file
        bytesRead += static_cast<uint64_t>(n);
    }
    return true;
}

bool LocalFileSystemHandler::Write(FileAccessor& accessor, uint64_t position, uint64_t length, const void* buffer, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    const char* in = static_cast<const char*>(buffer);
    while (bytesWritten < length)
    {
        const ssize_t n = ::pwrite(static_cast<int>(accessor.handle), in + bytesWritten, length - bytesWritten,
                                   static_cast<off_t>(position + bytesWritten));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        bytesWritten += static_cast<uint64_t>(n);
    }
    return true;
}

bool LocalFileSystemHandler::Close(FileAccessor& accessor)
{
    const int fd = static_cast<int>(accessor.handle);
    accessor.handle = -1;
    return ::close(fd) == 0;
}

uint64_t LocalFileSystemHandler::Size(const FileAccessor& accessor)
{
    struct stat info;
    if (::fstat(static_cast<int>(accessor.handle), &info) != 0)
        return kUnknownFileSize;
    return static_cast<uint64_t>(info.st_size);
}

core::string LocalFileSystemHandler::GetApplicationFolder() const
{
    char path[kMaxPathBytes];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(path) - 1)
        return core::string(kMemString); // unknown, or too long to be sure it is whole
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return core::string(kMemString);
    if (slash == path)
        return core::string("/", 1, kMemString);
    return core::string(path, static_cast<size_t>(slash - path), kMemString);
}
