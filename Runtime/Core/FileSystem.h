// The engine's virtual file system: a path resolves to a FileSystemEntry owned by a handler;
// handlers mounted later (archives, ...) are asked first whether they recognise a path, the
// local file system handler takes every other path. FileAccessor reads and writes an
// entry's bytes. The handler list and the current directory are guarded by a reader-writer
// lock; entries and accessors belong to one thread at a time.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

class FileSystemHandler;
class FileSystemEntry;
class FileAccessor;

// Longest path text an entry or the current directory holds, terminator included. Longer
// paths are refused rather than cut, since a cut path names a different file.
constexpr size_t kMaxPathBytes = 1040;

enum FileOpenMode
{
    kFileRead = 0,
    kFileWrite = 1,
    kFileReadWrite = 2,
};

// The POSIX flock codes.
enum FileLockType
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileUnlock = 8,
};

// Flag bits for SetFileFlags: the device-backup exclusion.
enum FileFlags : uint32_t
{
    kFileFlagDontBackup = 1,
    kFileFlagTemporary = 8,
};

constexpr uint64_t kUnknownFileSize = ~uint64_t(0);

// One listed item of a folder: its absolute path.
struct FileEntryInfo
{
    char path[kMaxPathBytes];
    bool isDirectory;
};

class FileSystemHandler
{
public:
    virtual ~FileSystemHandler() {}

    // Mounted handlers: whether the path belongs to this handler.
    virtual bool Recognizes(const char* path) const = 0;

    virtual bool Exists(const FileSystemEntry& entry) = 0;
    virtual bool IsDirectory(const FileSystemEntry& entry) = 0;
    virtual bool CreateAsFile(const FileSystemEntry& entry) = 0;
    virtual bool CreateAsDirectory(const FileSystemEntry& entry) = 0;
    virtual bool Delete(const FileSystemEntry& entry, bool recursive) = 0;
    virtual uint64_t Size(const FileSystemEntry& entry) = 0; // kUnknownFileSize when unknown
    virtual bool SetFlags(const FileSystemEntry& entry, uint32_t mask, uint32_t value) = 0;
    virtual bool IsLocked(const FileSystemEntry& entry) = 0;
    virtual bool Lock(FileSystemEntry& entry, FileLockType type) = 0;
    virtual bool Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, uint32_t flags) = 0;

    // Accessor operations; the handler keeps what it needs in the accessor's handle.
    virtual bool Open(FileAccessor& accessor, const FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) = 0;
    virtual bool Read(FileAccessor& accessor, uint64_t position, uint64_t length, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool Write(FileAccessor& accessor, uint64_t position, uint64_t length, const void* buffer, uint64_t& bytesWritten) = 0;
    virtual bool Close(FileAccessor& accessor) = 0;
    virtual uint64_t Size(const FileAccessor& accessor) = 0;
};

// A path resolved to its handler. A path too long to hold gives an invalid entry on which
// every operation fails.
class FileSystemEntry
{
public:
    FileSystemEntry();
    explicit FileSystemEntry(const char* path);
    // A copy refers to the same path and handler; locks are not shared between copies.
    FileSystemEntry(const FileSystemEntry& other);
    FileSystemEntry& operator=(const FileSystemEntry& other);
    ~FileSystemEntry(); // releases a lock the entry holds

    const char* Path() const { return m_Path; }
    FileSystemHandler* Handler() const { return m_Handler; }
    bool IsValid() const { return m_Handler != nullptr; }

    bool Exists() const { return m_Handler != nullptr && m_Handler->Exists(*this); }
    bool IsDirectory() const { return m_Handler != nullptr && m_Handler->IsDirectory(*this); }
    bool CreateAsFile() const { return m_Handler != nullptr && m_Handler->CreateAsFile(*this); }
    bool CreateAsDirectory() const { return m_Handler != nullptr && m_Handler->CreateAsDirectory(*this); }
    bool Delete(bool recursive) const { return m_Handler != nullptr && m_Handler->Delete(*this, recursive); }
    uint64_t Size() const { return m_Handler != nullptr ? m_Handler->Size(*this) : kUnknownFileSize; }
    bool SetFlags(uint32_t mask, uint32_t value) const { return m_Handler != nullptr && m_Handler->SetFlags(*this, mask, value); }
    bool IsLocked() const { return m_Handler != nullptr && m_Handler->IsLocked(*this); }
    bool Lock(FileLockType type) { return m_Handler != nullptr && m_Handler->Lock(*this, type); }

    // The handle of the entry's own lock (-1 when none); for handlers.
    intptr_t lockHandle;

private:
    void Set(const char* path, FileSystemHandler* handler);

    char m_Path[kMaxPathBytes];
    FileSystemHandler* m_Handler;
};

class FileAccessor
{
public:
    FileAccessor() : handle(-1), m_Position(0), m_Handler(nullptr) {}
    ~FileAccessor() { Close(); }
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool Open(const FileSystemEntry& entry, FileOpenMode mode, uint32_t flags = 0);
    bool IsOpen() const { return m_Handler != nullptr; }
    // Reads at the accessor's position and advances it.
    bool Read(uint64_t length, void* buffer, uint64_t* bytesRead);
    // Reads at a position; the accessor's position becomes position + bytes read.
    bool ReadAt(uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t length, const void* buffer, uint64_t* bytesWritten);
    // False when the handler reports a failing close; the accessor is closed either way.
    bool Close();
    uint64_t Size() const { return m_Handler != nullptr ? m_Handler->Size(*this) : kUnknownFileSize; }
    uint64_t Position() const { return m_Position; }

    // For handlers.
    intptr_t handle;

private:
    uint64_t m_Position;
    FileSystemHandler* m_Handler;
};

class FileSystem
{
public:
    FileSystem();

    // Mounted handlers are asked, most recent first, before the local handler.
    void Mount(FileSystemHandler* handler);
    void Unmount(FileSystemHandler* handler);
    FileSystemHandler* FindHandler(const char* path) const;
    FileSystemHandler& LocalHandler();

    // Unchanged when a mounted handler recognises the path; otherwise absolute against
    // the current directory.
    core::string ToAbsolute(const char* path) const;
    bool IsAbsolute(const char* path) const;

    // Returns the previous current directory. A text that does not fit is refused and the
    // current directory stays as it was.
    core::string SetCurrentDirectory(const char* path);
    core::string CurrentDirectory() const;

    bool Delete(const char* path, bool recursive);
    bool Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, uint32_t flags);
    // The local handler reports no error texts.
    const char* LastErrorText() const { return ""; }

private:
    struct State;
    State* m_State;
};

FileSystem& GetFileSystem();
