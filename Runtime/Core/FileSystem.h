// The engine's virtual file system: a path resolves to a FileSystemEntry served by a
// FileSystemHandler; handlers mounted later (memory files, archives, ...) are asked first
// whether they serve a path, the default handler (the local disk, or a chain over it) takes
// every other path. A FileAccessor is an open file over an entry. The handler list is
// guarded by a reader-writer lock; entries and accessors belong to one thread at a time.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

class FileAccessorHandler;
class FileSystemHandler;
class FileSystemEntry;
class FileAccessor;
class LocalFileSystemHandler;

// Path buffer of an entry, a listing record and the current directory, terminator
// included. Longer paths are refused rather than cut, since a cut path names another file.
constexpr size_t kMaxPathBytes = 1040;

enum FileSystemError : int32_t
{
    kFileSystemNoError = 0,
    kFileSystemNotFound = 1,
    kFileSystemAccessDenied = 9,
    kFileSystemCrossDevice = 10,
    kFileSystemFailure = 14,
    kFileSystemNotSupported = 15,
};

enum FileOpenMode : int32_t
{
    kFileRead = 0,
    kFileWrite = 1,     // created or truncated
    kFileReadWrite = 2, // the existing file, else created
    kFileAppend = 3,    // created when missing, positioned at the end
};

enum FileOrigin : int32_t
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3,
};

// The POSIX flock codes.
enum FileLockType
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileUnlock = 8,
};

// Per-file flag word (FileSystemHandler::SetFlags: the mask's bits cleared, the value's set).
// 1 and 8 each ask for exclusion from the device backup; callers set 2 alongside them;
// only the memory handler stores the word.
enum FileFlags : uint32_t
{
    kFileFlagDontBackup = 1,
    kFileFlagCacheData = 2,
    kFileFlagUser4 = 4,
    kFileFlagTemporary = 8,
};

// Kept for callers that asked for a size and want to tell "unknown" apart; the entry and
// accessor themselves answer 0 when the size cannot be read.
constexpr uint64_t kUnknownFileSize = ~uint64_t(0);

// The file layer's 8-byte timestamp: a 16-bit high part of the seconds, a 16-bit field left
// 0 and the 32-bit low part. All zero stands for "no time".
struct DateTime
{
    uint16_t highSeconds = 0;
    uint16_t reserved = 0;
    uint32_t lowSeconds = 0;

    static DateTime FromPosixTime(int64_t seconds);
    int64_t ToPosixTime() const { return (int64_t(highSeconds) << 32) | lowSeconds; }
    bool IsZero() const { return highSeconds == 0 && reserved == 0 && lowSeconds == 0; }
};
static_assert(sizeof(DateTime) == 8, "the file layer's timestamp is 8 bytes");

// One record of a folder listing.
struct FileEntryInfo
{
    char path[kMaxPathBytes];
    uint8_t reserved[32];
    DateTime lastModified;
    bool isDirectory;
    bool isSymLink;
    bool isHidden;
};

// EnumerateFilter bits: a record is dropped when any set bit matches it (0 keeps all).
enum EnumerateFilter : uint32_t
{
    kEnumerateDropHiddenFiles = 2,
    kEnumerateDropHiddenDirectories = 4,
    kEnumerateDropFiles = 8,
    kEnumerateDropDirectories = 16,
    kEnumerateDropSpecialNames = 32, // names beginning with '.', "cvs", names ending in '~'
    kEnumerateDropTempFiles = 64,    // files whose name ends in ".tmp"
    // Not a drop rule: the records' times may be left empty, so that a handler that can tell an
    // item's kind from the listing itself asks for no status per item.
    kEnumerateWithoutTimes = 128,
};

// Whether the filter drops the record; the name tested is the last path component.
bool IsDroppedByEnumerateFilter(const FileEntryInfo& info, uint32_t filter);
// Copies a path into a listing record; false (and nothing appended) when it does not fit.
bool AppendEntryInfo(dynamic_array<FileEntryInfo>& out, const char* path, bool isDirectory, bool isSymLink, bool isHidden, DateTime lastModified, uint32_t filter);

// What QueryPathRecord answers; every handler here answers zeros.
struct FilePathRecord
{
    uint32_t first = 0;
    uint32_t second = 0;
    uint64_t third = 0;
};

// Serves open files. The open-file state lives in the entry (FileSystemEntry::HandlerData).
// Not copyable: entries point at their handler.
class FileAccessorHandler
{
public:
    FileAccessorHandler() = default;
    FileAccessorHandler(const FileAccessorHandler&) = delete;
    FileAccessorHandler& operator=(const FileAccessorHandler&) = delete;
    virtual ~FileAccessorHandler() = default;

    // On success stores the open-file state in the entry and points both of its handler
    // fields at this handler.
    virtual bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t behaviourFlags) = 0;
    virtual bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* count) = 0;
    // True when nothing was open.
    virtual bool Close(FileSystemEntry& entry) = 0;
    virtual bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position(const FileSystemEntry& entry) = 0;
    virtual bool SetFileLength(FileSystemEntry& entry, uint64_t size) = 0;
    virtual uint64_t Size(const FileSystemEntry& entry) = 0; // 0 when it cannot be read
};

// Adds the path and directory operations. The defaults are what a handler answers for an
// operation it does not offer (most set kFileSystemNotSupported on the entry).
class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool HandlesPath(const char* path) = 0;
    virtual core::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsolute(const char* path) = 0;
    // Points the entry's handler fields at the handler that serves it.
    virtual void AttachEntry(FileSystemEntry& entry) = 0;
    virtual void DetachEntry(FileSystemEntry& entry) = 0;
    virtual const char* GetName() const = 0;
    virtual bool GetParentDirectory(const char* path, core::string& out);
    virtual const char* GetFileName(const char* path);
    virtual bool IsDir(const FileSystemEntry& entry) = 0;
    virtual bool IsFlag4Set(const FileSystemEntry& entry);
    virtual bool IsSymLink(const FileSystemEntry& entry);
    virtual DateTime GetLastModified(const FileSystemEntry& entry);
    virtual bool IsLocked(const FileSystemEntry& entry);
    virtual bool QueryOption(const FileSystemEntry& entry, uint32_t option);
    virtual bool SetFlags(const FileSystemEntry& entry, uint32_t mask, uint32_t value);
    virtual bool CreateAsFile(const FileSystemEntry& entry);
    virtual bool CreateAsDir(const FileSystemEntry& entry) = 0;
    virtual bool Delete(const FileSystemEntry& entry, bool recursive) = 0;
    // Delete with recursive true; answers true whatever Delete answered.
    virtual bool DeleteTree(const FileSystemEntry& entry);
    virtual bool ResolveRealPath(const FileSystemEntry& entry, FileSystemEntry& out);
    virtual bool Lock(FileSystemEntry& entry, int operation);
    virtual bool Copy(const FileSystemEntry& from, const FileSystemEntry& to);
    virtual bool Move(const FileSystemEntry& from, const FileSystemEntry& to);
    virtual FilePathRecord QueryPathRecord(const FileSystemEntry& entry);
    virtual bool ExistsForMode(const FileSystemEntry& entry, uint32_t flag);
    // Appends the folder's records; the context is passed down unchanged.
    virtual bool Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter) = 0;
    virtual bool Touch(const FileSystemEntry& entry);
    virtual bool Exists(const FileSystemEntry& entry) = 0;
    virtual bool ReservedOperation(const FileSystemEntry& entry);

    // Earlier names.
    bool Recognizes(const char* path) { return HandlesPath(path); }
};

// A path together with the handler that serves it and that handler's open-file state.
// A path of kMaxPathBytes or more characters is refused: the entry has no handler and its
// last error is kFileSystemFailure, so every operation on it fails.
class FileSystemEntry
{
public:
    FileSystemEntry();
    explicit FileSystemEntry(const char* path);
    // A copy names the same path and handler and is never open (FileSystemEntry::Assign).
    FileSystemEntry(const FileSystemEntry& other);
    FileSystemEntry& operator=(const FileSystemEntry& other);
    // Closes what the entry still holds open of its own (a stream a lock opened), then
    // detaches. A stream lent to it by a lock is left to the entry that holds the lock.
    ~FileSystemEntry();

    void Resolve(const char* path);
    void Assign(const FileSystemEntry& other);
    // Empties every field without asking the handler.
    void Clear();

    const char* Path() const { return m_Path; }
    // For redirecting handlers: false (and unchanged) when the text does not fit.
    bool SetPath(const char* path);
    const char* GetFileName() const;

    FileSystemHandler* Handler() const { return m_Handler; }
    FileAccessorHandler* AccessorHandler() const { return m_AccessorHandler; }
    void SetHandlers(FileSystemHandler* handler, FileAccessorHandler* accessorHandler)
    {
        m_Handler = handler;
        m_AccessorHandler = accessorHandler;
    }
    void* HandlerData() const { return m_HandlerData; }
    // What a handler stores is the entry's own open-file state.
    void SetHandlerData(void* data)
    {
        m_HandlerData = data;
        m_BorrowsHandlerData = false;
    }
    // The open-file state belongs to another entry (one that lent its locked stream through
    // Lock); this entry reads and writes through it but never closes it.
    bool BorrowsHandlerData() const { return m_BorrowsHandlerData; }
    FileSystemError LastError() const { return m_LastError; }
    void SetLastError(FileSystemError error) const { m_LastError = error; }

    bool IsValid() const { return m_Handler != nullptr || m_AccessorHandler != nullptr; }

    bool Exists() const { return m_Handler != nullptr && m_Handler->Exists(*this); }
    bool IsDir() const { return m_Handler != nullptr && m_Handler->IsDir(*this); }
    bool IsDirectoryPresent() const { return IsDir() && Exists(); }
    bool CreateAsDir() const { return m_Handler != nullptr && m_Handler->CreateAsDir(*this); }
    bool CreateAsFile() const { return m_Handler != nullptr && m_Handler->CreateAsFile(*this); }
    bool Delete(bool recursive) const { return m_Handler != nullptr && m_Handler->Delete(*this, recursive); }
    bool SetFlags(uint32_t mask, uint32_t value) const { return m_Handler != nullptr && m_Handler->SetFlags(*this, mask, value); }
    bool IsLocked() const { return m_Handler != nullptr && m_Handler->IsLocked(*this); }
    uint64_t Size() const { return m_AccessorHandler != nullptr ? m_AccessorHandler->Size(*this) : 0; }
    // A non-blocking advisory lock (FileLockType); the entry keeps the stream it opened
    // until unlocked or destroyed. When the lock succeeds and an accessor is given, the
    // accessor's entry is assigned this one and borrows its stream, so the accessor reads and
    // writes the locked file; the accessor's open flag is left as it was. The accessor must
    // not use that stream after this entry is unlocked, re-targeted or destroyed. An entry
    // that borrows a stream is refused: a failed lock or an unlock would close the lender's.
    bool Lock(int operation, FileAccessor* accessor = nullptr);

    // Earlier names.
    bool IsDirectory() const { return IsDir(); }
    bool CreateAsDirectory() const { return CreateAsDir(); }

private:
    bool HoldsOwnStream() const { return m_HandlerData != nullptr && m_AccessorHandler != nullptr && !m_BorrowsHandlerData; }

    char m_Path[kMaxPathBytes];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_AccessorHandler;
    uint64_t m_Reserved;
    void* m_HandlerData;
    mutable FileSystemError m_LastError;
    bool m_BorrowsHandlerData;
};

// An open file: an entry plus an open flag.
class FileAccessor
{
public:
    FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;
    // Closes the file when it was opened (even when the open failed), unless the stream is
    // borrowed from a lock.
    virtual ~FileAccessor();

    // Re-targets the entry and opens it; a file this accessor still holds open is closed
    // first (a stream it borrows from a lock is only let go). False when the entry has no
    // accessor handler or the handler refuses.
    bool Open(const char* path, FileOpenMode mode, uint32_t behaviourFlags = 0);
    bool Open(const FileSystemEntry& entry, FileOpenMode mode, uint32_t behaviourFlags = 0);
    // True when never opened; else the handler's answer. A stream borrowed from a lock is
    // let go, not closed (true): the entry that holds the lock closes it.
    bool Close();
    bool IsOpen() const { return m_Entry.HandlerData() != nullptr; }

    bool Read(uint64_t size, void* buffer, uint64_t* count);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count);
    bool Write(uint64_t size, const void* data, uint64_t* count);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Position() const;
    bool SetFileLength(uint64_t size);
    uint64_t Size() const;

    FileSystemEntry& Entry() { return m_Entry; }
    const FileSystemEntry& Entry() const { return m_Entry; }
    FileSystemError LastError() const { return m_Entry.LastError(); }

private:
    FileSystemEntry m_Entry;
    bool m_Open;
};

// The process-wide router from paths to handlers. The local handler lives as long as the
// process; the memory handler is handed in by the library that implements it.
class FileSystem
{
public:
    FileSystem();

    // False for null or a handler already mounted.
    bool Mount(FileSystemHandler* handler);
    // False when the handler was not mounted.
    bool Unmount(FileSystemHandler* handler);
    bool IsMounted(FileSystemHandler* handler) const;
    // The last-mounted handler that serves the path, else the default handler; never null.
    FileSystemHandler* FindHandler(const char* path) const;

    FileSystemHandler& LocalHandler();
    LocalFileSystemHandler& GetLocalFileSystem();
    FileSystemHandler* GetDefaultHandler() const;
    // Null restores the local handler.
    void SetDefaultHandler(FileSystemHandler* handler);
    // Under the writer lock, so no path resolves meanwhile: the default handler becomes
    // choose(current default, context) (null restores the local handler). choose may build
    // handlers but must not resolve paths, mount or unmount: the lock is not recursive.
    void ChangeDefaultHandler(FileSystemHandler* (*choose)(FileSystemHandler* current, void* context), void* context);
    // A mount, unmount or default-handler change holds the handler list or waits for it;
    // path resolution started from now on waits until it is done.
    bool IsChangingHandlers() const;

    // Unchanged when a mounted handler calls the path absolute; otherwise the local
    // handler's absolute form.
    core::string ToAbsolute(const char* path) const;
    bool IsAbsolute(const char* path) const;

    // Returns the previous current directory. A text that does not fit is refused and the
    // current directory stays as it was.
    core::string SetCurrentDirectory(const char* path);
    core::string CurrentDirectory() const;
    core::string GetCurrentDirectory() const { return CurrentDirectory(); }

    bool Delete(const char* path, bool recursive);
    bool Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, uint32_t filter);
    bool Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, uint32_t filter) { return Enumerate(entry, out, false, filter); }

    // Forwarders to the local handler.
    const char* LastErrorText() const { return ""; }
    core::string GetLastErrorMessage();
    core::string GetApplicationContentsPath();
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes);

    // The memory handler: installed once by its library; mounted while acquired.
    void SetMemoryFileSystem(FileSystemHandler* handler);
    FileSystemHandler* GetMemoryFileSystem() const;
    // Null when no memory handler is installed.
    FileSystemHandler* AcquireMemoryFileSystem();
    void ReleaseMemoryFileSystem();
    int MemoryFileSystemUseCount() const;

private:
    struct State;
    State* m_State;
};

FileSystem& GetFileSystem();
