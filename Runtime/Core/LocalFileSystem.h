// The local file system handlers. LocalFileSystemPosix serves the machine's own files through
// POSIX and stdio (an open file's state is its stdio stream); LocalFileSystemLinux adds the
// platform folders of this machine. Recursive listings and deletes never follow symbolic
// links to folders; files open close-on-exec; locks are advisory flock locks tried without
// waiting. The handler keeps no lock of its own: each entry belongs to one thread.
#pragma once

#include "Runtime/Core/FileSystem.h"

// Adds the folders and services of the local disk to the handler interface.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual core::string GetApplicationPath() = 0;
    virtual core::string GetApplicationContentsPath() = 0;
    virtual core::string GetManagedFolder() = 0;
    virtual core::string GetDataFolder() = 0;
    virtual core::string GetCachesFolder() = 0;
    virtual core::string GetUserDataFolder() = 0;
    virtual core::string GetUserConfigFolder() = 0;
    virtual core::string GetLastErrorMessage() = 0;
    virtual int GetLastErrorCode() = 0;
    // Bytes available to unprivileged users on the volume of the path.
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) = 0;

    // Earlier name of the application path.
    core::string GetApplicationFolder() { return GetApplicationPath(); }
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t behaviourFlags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* count) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileSystemEntry& entry) override;
    bool SetFileLength(FileSystemEntry& entry, uint64_t size) override;
    uint64_t Size(const FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileSystemEntry& entry) override;
    void DetachEntry(FileSystemEntry& entry) override;
    const char* GetName() const override { return "Local"; }
    bool GetParentDirectory(const char* path, core::string& out) override;
    const char* GetFileName(const char* path) override;
    bool IsDir(const FileSystemEntry& entry) override;
    bool IsFlag4Set(const FileSystemEntry& entry) override;
    bool IsSymLink(const FileSystemEntry& entry) override;
    DateTime GetLastModified(const FileSystemEntry& entry) override;
    bool IsLocked(const FileSystemEntry& entry) override;
    bool QueryOption(const FileSystemEntry& entry, uint32_t option) override;
    // No backup attribute is kept here: nothing stored, true.
    bool SetFlags(const FileSystemEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(const FileSystemEntry& entry) override;
    bool CreateAsDir(const FileSystemEntry& entry) override;
    bool Delete(const FileSystemEntry& entry, bool recursive) override;
    bool ResolveRealPath(const FileSystemEntry& entry, FileSystemEntry& out) override;
    bool Lock(FileSystemEntry& entry, int operation) override;
    bool Copy(const FileSystemEntry& from, const FileSystemEntry& to) override;
    bool Move(const FileSystemEntry& from, const FileSystemEntry& to) override;
    FilePathRecord QueryPathRecord(const FileSystemEntry& entry) override;
    bool ExistsForMode(const FileSystemEntry& entry, uint32_t flag) override;
    bool Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter) override;
    bool Touch(const FileSystemEntry& entry) override;
    bool Exists(const FileSystemEntry& entry) override;
    bool ReservedOperation(const FileSystemEntry& entry) override;

    core::string GetApplicationPath() override;
    core::string GetApplicationContentsPath() override;
    core::string GetManagedFolder() override;
    core::string GetDataFolder() override;
    core::string GetCachesFolder() override;
    core::string GetUserDataFolder() override;
    // HOME joined with ".config/orvex3d", created (one level, 0700) when missing.
    core::string GetUserConfigFolder() override;
    core::string GetLastErrorMessage() override;
    int GetLastErrorCode() override;
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) override;

    // HOME, else the password database's home of the current user; empty when neither.
    core::string GetHomeFolder();

private:
    core::string m_HomeFolder;
};

// This machine's local handler: the application path is the executable's folder (its data
// folder "Data" beside the executable); the Library and Caches folders are the platform
// folders below.
class LocalFileSystemLinux : public LocalFileSystemPosix
{
public:
    core::string GetApplicationPath() override;
    core::string GetApplicationContentsPath() override;
    core::string GetCachesFolder() override;
    core::string GetUserDataFolder() override;
};

// The platform error number as a FileSystemError.
FileSystemError MapPlatformError(int error);

// Where the user's Library and Caches folders are. A folder given with "-user-folder <path>"
// holds both ("<path>/Library", "<path>/Caches"); else XDG_DATA_HOME and XDG_CACHE_HOME (or
// their defaults below the home folder) joined with "orvex3d". Empty when nothing is known.
struct UserFolders
{
    core::string library;
    core::string caches;
};
UserFolders ComputeUserFolders(const char* commandLineFolder, const char* xdgDataHome, const char* xdgCacheHome, const char* home);
// Read once from the command line and the environment and kept for the process.
const core::string& GetUserLibraryDirectory();
const core::string& GetUserCachesDirectory();
// The folder of the running program (read once and kept).
const core::string& GetMainBundlePath();
// The backup-exclusion mark, an extended attribute of the file: set (exclude) or removed; true
// when the file system did it. Removing a mark the file does not carry fails.
bool SetExcludedFromBackup(const char* path, bool exclude);
