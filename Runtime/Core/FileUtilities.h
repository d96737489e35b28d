// Convenience file operations on engine strings over the virtual file system: each resolves
// its path to an absolute path and an entry, then asks the entry's handler. Recursive
// directory creation, whole-file reads, temporary cache directories with unique names, and
// File, an open file with a position and open retries. No state; File objects belong to one
// thread at a time.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/FileSystem.h"

#include <cstdint>
#include <set>

core::string ToAbsolutePath(const core::string& path);
bool IsAbsolutePath(const core::string& path);
// The folder of the application; its data folder is this joined with "Data".
core::string GetApplicationFolder();
// The previous value is discarded. A path longer than the file system holds is refused.
void SetCurrentDirectory(const core::string& path);

bool IsPathCreated(const core::string& path);
bool IsDirectoryCreated(const core::string& path);
bool IsFileCreated(const core::string& path);
// An existing entry: true for a directory, false for a file. A failed creation prints
// "CreateDirectory '%s' failed: %s (current dir: %s)".
bool CreateDirectory(const core::string& path);
bool CreateDirectoryRecursive(const core::string& path);
bool EnsureDirectory(const core::string& path, bool recursive);
bool CreateFileIfMissing(const core::string& path);
bool DeleteIfExists(const core::string& path, bool recursive);
bool DeletePathRecursive(const core::string& path);
uint64_t GetFileLength(const core::string& path);
// Callers pass mask 10 and value 10 on the files they create: excluded from device backup.
// A request that changes the backup mark (mask bit 1 or 8, and mask bit 8 or value bit 1 or 8)
// is false when the path does not exist or the file system refuses; any other does nothing
// and is true.
bool SetFileFlags(const core::string& path, uint32_t mask, uint32_t value);
// The path is used as given (not made absolute).
bool IsFileLocked(const core::string& path);

// The whole file, sized exactly; on failure the string is emptied and its storage released.
bool ReadStringFromFile(core::string* out, const core::string& path);
uint64_t ReadFromFile(const core::string& path, void* buffer, uint64_t position, uint64_t length);
bool WriteBytesToFile(const void* bytes, uint64_t length, const core::string& path);

enum FolderNaming
{
    kFolderNamingRelativeToCurrentDirectory = 0,
    kFolderNamingRelativeToBase = 1,
    kFolderNamingAbsolute = 2,
};
// Inserts the names of the folder's items. A listed path loses the prefix (and the '/' after
// it) only when the prefix ends at a component boundary. False when the folder cannot be
// listed (missing, not a folder, unreadable); nothing is inserted then.
// filter: EnumerateFilter bits (with kEnumerateDropFiles and kEnumerateDropHiddenFiles only
// the folders are listed, without a status query per name afterwards).
bool GetFolderContentsAtPath(const core::string& path, std::set<core::string>& out, FolderNaming naming, const core::string& basePath, uint32_t filter = 0);

// base + the 32 hexadecimal digits of a new UUID; tries `attempts` names. Empty on failure.
core::string CreateTemporaryCacheDirectory(const core::string& base, int attempts);

// File::Open flags.
enum FileOpenFlags : uint32_t
{
    kFileOpenRetry = 0x2, // a failed open is tried 4 more times, 0.2 seconds apart
};

class File
{
public:
    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const core::string& path, FileOpenMode mode, uint32_t flags = 0);
    // Logs "Closing file <path>" when the close fails (and returns false).
    bool Close();
    uint64_t Read(void* buffer, uint64_t length);
    uint64_t ReadAt(uint64_t position, void* buffer, uint64_t length);
    bool Write(const void* buffer, uint64_t length);
    uint64_t GetLength() const;
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    uint64_t GetPosition() const { return m_Position; }
    const core::string& GetPath() const { return m_Path; }
    // Advisory, never waits: kFileLockShared, kFileLockExclusive or kFileUnlock.
    bool Lock(FileLockType type);

private:
    FileSystemEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
    core::string m_Path;
};
