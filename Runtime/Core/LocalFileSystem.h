// The local (POSIX) file system handler: every path no mounted handler recognises.
// Recursive deletes never follow symbolic links; files are opened close-on-exec; locks are
// advisory flock locks tried without waiting.
#pragma once

#include "Runtime/Core/FileSystem.h"

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    bool Recognizes(const char* path) const override;

    bool Exists(const FileSystemEntry& entry) override;
    bool IsDirectory(const FileSystemEntry& entry) override;
    bool CreateAsFile(const FileSystemEntry& entry) override;
    bool CreateAsDirectory(const FileSystemEntry& entry) override;
    bool Delete(const FileSystemEntry& entry, bool recursive) override;
    uint64_t Size(const FileSystemEntry& entry) override;
    // Acts only when (mask & 9) and ((mask & 8) or (value & 9)): then sets (value & 9) or
    // removes the backup-exclusion attribute. Always true: a file system without extended
    // attributes simply keeps no mark.
    bool SetFlags(const FileSystemEntry& entry, uint32_t mask, uint32_t value) override;
    bool IsLocked(const FileSystemEntry& entry) override;
    bool Lock(FileSystemEntry& entry, FileLockType type) override;
    bool Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, uint32_t flags) override;

    bool Open(FileAccessor& accessor, const FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool Read(FileAccessor& accessor, uint64_t position, uint64_t length, void* buffer, uint64_t& bytesRead) override;
    bool Write(FileAccessor& accessor, uint64_t position, uint64_t length, const void* buffer, uint64_t& bytesWritten) override;
    bool Close(FileAccessor& accessor) override;
    uint64_t Size(const FileAccessor& accessor) override;

    bool IsAbsolute(const char* path) const { return path != nullptr && path[0] == '/'; }
    // The folder of the running program.
    core::string GetApplicationFolder() const;
};

// Name of the extended attribute that marks a file as excluded from device backup (in the
// user namespace, the only one an unprivileged process may write on Linux).
extern const char* const kBackupExclusionAttribute;
