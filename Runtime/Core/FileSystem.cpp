/*
 * Routes paths to the handlers that serve them and carries file operations from entries and
 * accessors to those handlers. Resolving an entry asks the router for a handler and lets that
 * handler attach to the entry; later calls go through the two handler pointers the entry holds.
 * The router keeps its state in one static object under two locks: a reader-writer lock for the
 * mounted list, the default handler and the current directory, and a mutex for the memory handler
 * and its use count. Open-file state belongs to one entry, which may lend it to an accessor
 * through a lock; the borrower lets go of it without closing it.
 */
#include "Runtime/Core/FileSystem.h"

#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"

#include <cstring>
#include <mutex>
#include <unistd.h>

namespace filesystem_detail
{
// The comparison is strict to leave room for the terminator: 1039 characters fit a 1040-byte
// buffer, 1040 do not. Callers rely on this before copying strlen + 1 bytes.
bool FitsPath(const char* path)
{
    return path != nullptr && std::strlen(path) < kMaxPathBytes;
}

const char* LastComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr)
        return slash + 1;
    // Backslashes count only when the path has no slash at all: "a\b" yields "b", but "x/a\b"
    // yields "a\b". A path ending in a separator yields an empty name, not null.
    const char* backslash = std::strrchr(path, '\\');
    return backslash != nullptr ? backslash + 1 : path;
}

bool EndsWithNoCaseText(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    if (suffixLength > length)
        return false;
    // Compares the tail of the text with the suffix, folding ASCII letters only, so the locale
    // plays no part. For "A.TMP" and ".tmp" the lengths are 5 and 4, so the comparison starts at
    // index 1.
    for (size_t i = 0; i < suffixLength; ++i)
    {
        char a = text[length - suffixLength + i];
        char b = suffix[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}
}

DateTime DateTime::FromPosixTime(int64_t seconds)
{
    DateTime time;
    // Splits the low 48 bits of the value: 0x100000005 becomes high 1 and low 5, and ToPosixTime
    // joins them again. The cast to unsigned comes first so that the shift brings in zeros.
    time.highSeconds = static_cast<uint16_t>((static_cast<uint64_t>(seconds) >> 32) & 0xFFFF);
    time.lowSeconds = static_cast<uint32_t>(static_cast<uint64_t>(seconds) & 0xFFFFFFFFu);
    return time;
}

bool IsDroppedByEnumerateFilter(const FileEntryInfo& info, uint32_t filter)
{
    if (filter == 0)
        return false;
    const char* name = filesystem_detail::LastComponent(info.path);
    if (info.isDirectory)
    {
        if ((filter & kEnumerateDropHiddenDirectories) != 0 && info.isHidden)
            return true;
        // The plain bit matches only items that are not hidden, so dropping every directory takes
        // both bits: filter 16 keeps a hidden directory, while 4 + 16 = 20 drops it too. The file
        // bits below work the same way.
        if ((filter & kEnumerateDropDirectories) != 0 && !info.isHidden)
            return true;
    }
    else
    {
        if ((filter & kEnumerateDropHiddenFiles) != 0 && info.isHidden)
            return true;
        if ((filter & kEnumerateDropFiles) != 0 && !info.isHidden)
            return true;
        if ((filter & kEnumerateDropTempFiles) != 0 && filesystem_detail::EndsWithNoCaseText(name, ".tmp"))
            return true;
    }
    // Unlike the bits above, this one applies to files and directories alike.
    if ((filter & kEnumerateDropSpecialNames) != 0)
    {
        const size_t length = std::strlen(name);
        // The length test guards the last-character lookup when the path ends in a separator and
        // the name is empty; name[0] is then just the terminator.
        if (name[0] == '.' || CompareStringsNoCase(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~'))
            return true;
    }
    // A filter holding only kEnumerateWithoutTimes gets here without a match, so the record is
    // kept.
    return false;
}

// False means that nothing was added, either because the path was too long or because the filter
// dropped the record; the caller cannot tell the two apart.
bool AppendEntryInfo(dynamic_array<FileEntryInfo>& out, const char* path, bool isDirectory, bool isSymLink, bool isHidden, DateTime lastModified, uint32_t filter)
{
    const size_t length = std::strlen(path);
    if (length >= kMaxPathBytes)
        return false; // a path that cannot be held is left out rather than cut
    // The record is filled in place at the end of the array because the filter needs a complete
    // one. If it is dropped, pop_back restores the earlier length, and the reference must not be
    // used after that.
    FileEntryInfo& info = out.push_back();
    std::memcpy(info.path, path, length + 1);
    std::memset(info.reserved, 0, sizeof(info.reserved));
    info.lastModified = lastModified;
    info.isDirectory = isDirectory;
    info.isSymLink = isSymLink;
    info.isHidden = isHidden;
    if (IsDroppedByEnumerateFilter(info, filter))
    {
        out.pop_back();
        return false;
    }
    return true;
}

// ---- Handler defaults -------------------------------------------------------------------

bool FileSystemHandler::GetParentDirectory(const char*, core::string&) { return false; }
const char* FileSystemHandler::GetFileName(const char*) { return nullptr; }

bool FileSystemHandler::IsFlag4Set(const FileSystemEntry& entry)
{
    // The entry is const here, but its last error is mutable, so the reason for the refusal can
    // still be recorded on it.
    entry.SetLastError(kFileSystemNotSupported);
    return false;
}

bool FileSystemHandler::IsSymLink(const FileSystemEntry& entry)
{
    entry.SetLastError(kFileSystemNotSupported);
    return false;
}

DateTime FileSystemHandler::GetLastModified(const FileSystemEntry& entry)
{
    entry.SetLastError(kFileSystemNotSupported);
    return DateTime();
}

bool FileSystemHandler::IsLocked(const FileSystemEntry& entry)
{
    entry.SetLastError(kFileSystemNotSupported);
    return false;
}

// These three refuse without touching the last error, so after a false answer the entry still
// shows whatever an earlier operation left there.
bool FileSystemHandler::QueryOption(const FileSystemEntry&, uint32_t) { return false; }
bool FileSystemHandler::SetFlags(const FileSystemEntry&, uint32_t, uint32_t) { return false; }
bool FileSystemHandler::CreateAsFile(const FileSystemEntry&) { return false; }

// Reports the call, not its outcome: a caller that must know whether anything was removed
// asks Delete itself.
bool FileSystemHandler::DeleteTree(const FileSystemEntry& entry)
{
    Delete(entry, true);
    return true;
}

bool FileSystemHandler::ResolveRealPath(const FileSystemEntry& entry, FileSystemEntry&)
{
    entry.SetLastError(kFileSystemNotSupported);
    return false;
}

bool FileSystemHandler::Lock(FileSystemEntry& entry, int)
{
    entry.SetLastError(kFileSystemNotSupported);
    return false;
}

bool FileSystemHandler::Copy(const FileSystemEntry& from, const FileSystemEntry&)
{
    // The error goes on the source entry; the destination's last error is left alone.
    from.SetLastError(kFileSystemNotSupported);
    return false;
}

bool FileSystemHandler::Move(const FileSystemEntry& from, const FileSystemEntry&)
{
    from.SetLastError(kFileSystemNotSupported);
    return false;
}

FilePathRecord FileSystemHandler::QueryPathRecord(const FileSystemEntry&) { return FilePathRecord(); }

bool FileSystemHandler::ExistsForMode(const FileSystemEntry& entry, uint32_t)
{
    entry.SetLastError(kFileSystemNotSupported);
    return false;
}

bool FileSystemHandler::Touch(const FileSystemEntry& entry)
{
    entry.SetLastError(kFileSystemNotSupported);
    return false;
}

bool FileSystemHandler::ReservedOperation(const FileSystemEntry& entry)
{
    entry.SetLastError(kFileSystemNotSupported);
    return false;
}

// ---- FileSystem -------------------------------------------------------------------------

struct FileSystem::State
{
    // Queued writers hold back new readers: a mount is not starved by steady path resolution.
    mutable ReadWriteLock lock;
    // Kept in mount order and searched from the back, so a later mount takes precedence over an
    // earlier one. The list holds plain pointers and does not own the handlers.
    dynamic_array<FileSystemHandler*> mounted{ kMemFile };
    FileSystemHandler* defaultHandler = nullptr;
    FileSystemHandler* memoryHandler = nullptr;
    // Guards memoryHandler and memoryUseCount; the reader-writer lock above guards the list, the
    // default handler and the current directory.
    Mutex useMutex;
    int memoryUseCount = 0;
    char currentDirectory[kMaxPathBytes] = {};
    LocalFileSystemLinux local;

    // The caller must hold the lock, for reading or writing.
    FileSystemHandler* FindMountedLocked(const char* path) const
    {
        // The test compares before it decrements, so a size of 3 visits 2, 1, 0 and an empty list
        // visits nothing, without the unsigned index wrapping inside the loop.
        for (size_t i = mounted.size(); i-- > 0;)
            if (mounted[i]->HandlesPath(path))
                return mounted[i];
        return nullptr;
    }
    bool MountedCallsAbsoluteLocked(const char* path) const
    {
        for (size_t i = mounted.size(); i-- > 0;)
            if (mounted[i]->IsAbsolute(path))
                return true;
        return false;
    }
};

FileSystem& GetFileSystem()
{
    // Built on the first call; the language makes that initialisation thread-safe.
    static FileSystem s_FileSystem;
    return s_FileSystem;
}

FileSystem::FileSystem()
{
    // The state is static to the constructor, so every FileSystem object works on the same handler
    // list and settings.
    static State s_State;
    m_State = &s_State;
    m_State->defaultHandler = &m_State->local;
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    ReadWriteLock::AutoWriteLock lock(m_State->lock);
    // The duplicate check and the append share one writer lock, so two threads mounting the same
    // handler cannot both add it. Unmount relies on this when it stops at the first match.
    for (FileSystemHandler* mounted : m_State->mounted)
        if (mounted == handler)
            return false;
    m_State->mounted.push_back(handler);
    return true;
}

bool FileSystem::Unmount(FileSystemHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(m_State->lock);
    for (size_t i = 0; i < m_State->mounted.size(); ++i)
    {
        if (m_State->mounted[i] == handler)
        {
            m_State->mounted.erase(m_State->mounted.begin() + i);
            return true;
        }
    }
    return false;
}

bool FileSystem::IsMounted(FileSystemHandler* handler) const
{
    ReadWriteLock::AutoReadLock lock(m_State->lock);
    for (FileSystemHandler* mounted : m_State->mounted)
        if (mounted == handler)
            return true;
    return false;
}

// The lock covers the lookup only, and the returned pointer is used after it is released. A
// handler must therefore outlive its unmounting for as long as entries or callers still refer to
// it.
FileSystemHandler* FileSystem::FindHandler(const char* path) const
{
    if (path == nullptr)
        path = "";
    ReadWriteLock::AutoReadLock lock(m_State->lock);
    FileSystemHandler* handler = m_State->FindMountedLocked(path);
    // The default handler is not asked whether it serves the path; it takes whatever the mounted
    // ones declined.
    return handler != nullptr ? handler : m_State->defaultHandler;
}

FileSystemHandler& FileSystem::LocalHandler()
{
    return m_State->local;
}

LocalFileSystemHandler& FileSystem::GetLocalFileSystem()
{
    return m_State->local;
}

FileSystemHandler* FileSystem::GetDefaultHandler() const
{
    ReadWriteLock::AutoReadLock lock(m_State->lock);
    return m_State->defaultHandler;
}

void FileSystem::SetDefaultHandler(FileSystemHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(m_State->lock);
    // Replacing null with the local handler keeps the default non-null, which FindHandler depends
    // on for its own result.
    m_State->defaultHandler = handler != nullptr ? handler : &m_State->local;
}

void FileSystem::ChangeDefaultHandler(FileSystemHandler* (*choose)(FileSystemHandler* current, void* context), void* context)
{
    ReadWriteLock::AutoWriteLock lock(m_State->lock);
    FileSystemHandler* handler = choose(m_State->defaultHandler, context);
    m_State->defaultHandler = handler != nullptr ? handler : &m_State->local;
}

bool FileSystem::IsChangingHandlers() const
{
    return m_State->lock.HasWriters();
}

core::string FileSystem::ToAbsolute(const char* path) const
{
    if (path == nullptr)
        path = "";
    {
        // The inner scope drops the read lock before the local handler is called. Code running
        // there can then take the lock itself, for instance through CurrentDirectory, without a
        // nested read that could block behind a queued writer.
        ReadWriteLock::AutoReadLock lock(m_State->lock);
        if (m_State->MountedCallsAbsoluteLocked(path))
            return core::string(path, kMemString);
    }
    return m_State->local.ToAbsolute(path);
}

bool FileSystem::IsAbsolute(const char* path) const
{
    // Null is simply not absolute here, whereas ToAbsolute treats it as an empty path.
    if (path == nullptr)
        return false;
    {
        ReadWriteLock::AutoReadLock lock(m_State->lock);
        if (m_State->MountedCallsAbsoluteLocked(path))
            return true;
    }
    return m_State->local.IsAbsolute(path);
}

core::string FileSystem::SetCurrentDirectory(const char* path)
{
    ReadWriteLock::AutoWriteLock lock(m_State->lock);
    // Copied before the buffer is overwritten, under the same writer lock, so the returned value
    // is exactly the one this call replaced.
    core::string previous(m_State->currentDirectory, kMemString);
    // Null becomes an empty text, which fits, so passing null clears the current directory.
    if (path == nullptr)
        path = "";
    if (filesystem_detail::FitsPath(path))
        std::memcpy(m_State->currentDirectory, path, std::strlen(path) + 1);
    return previous;
}

core::string FileSystem::CurrentDirectory() const
{
    ReadWriteLock::AutoReadLock lock(m_State->lock);
    return core::string(m_State->currentDirectory, kMemString);
}

// The temporary entry does the routing. A refused path leaves it without a handler and the answer
// is false; the entry's last error is lost with it.
bool FileSystem::Delete(const char* path, bool recursive)
{
    const FileSystemEntry entry(path);
    return entry.Delete(recursive);
}

bool FileSystem::Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, uint32_t filter)
{
    if (!entry.IsValid())
        return false;
    // The handler is looked up again from the path instead of taken from the entry, so a handler
    // mounted since the entry was resolved is honoured.
    FileSystemHandler* handler = FindHandler(entry.Path());
    // The listing runs on a separate entry because attaching changes it and the caller's is const.
    // Errors a handler records therefore land on this copy, not on the caller's entry.
    FileSystemEntry target;
    if (!target.SetPath(entry.Path()))
        return false;
    handler->AttachEntry(target);
    // Attaching decides which handler serves the entry, so the listing goes to target.Handler(),
    // which need not be the handler that was looked up.
    if (target.Handler() == nullptr)
        return false;
    // Starts at zero for each listing and lives only for this call, so a handler must not keep the
    // pointer.
    uint64_t context = 0;
    return target.Handler()->Enumerate(target, out, recursive, &context, filter);
}

core::string FileSystem::GetLastErrorMessage()
{
    return m_State->local.GetLastErrorMessage();
}

core::string FileSystem::GetApplicationContentsPath()
{
    return m_State->local.GetApplicationContentsPath();
}

bool FileSystem::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    return m_State->local.GetAvailableDiskSpace(path, bytes);
}

void FileSystem::SetMemoryFileSystem(FileSystemHandler* handler)
{
    Mutex::AutoLock lock(m_State->useMutex);
    // A replaced handler is unmounted first, since later releases would only know the new one.
    // Installing the same handler again skips this step.
    if (m_State->memoryHandler != nullptr && m_State->memoryHandler != handler)
        Unmount(m_State->memoryHandler);
    m_State->memoryHandler = handler;
    m_State->memoryUseCount = 0;
}

FileSystemHandler* FileSystem::GetMemoryFileSystem() const
{
    Mutex::AutoLock lock(m_State->useMutex);
    return m_State->memoryHandler;
}

FileSystemHandler* FileSystem::AcquireMemoryFileSystem()
{
    // The use mutex is taken before the writer lock that Mount takes, never the other way.
    Mutex::AutoLock lock(m_State->useMutex);
    if (m_State->memoryHandler == nullptr)
        return nullptr;
    // Only the first user mounts: the count goes 0 to 1 and Mount runs, while a second acquire
    // goes 1 to 2 and leaves the list alone.
    if (m_State->memoryUseCount++ == 0)
        Mount(m_State->memoryHandler);
    return m_State->memoryHandler;
}

void FileSystem::ReleaseMemoryFileSystem()
{
    Mutex::AutoLock lock(m_State->useMutex);
    if (m_State->memoryHandler == nullptr || m_State->memoryUseCount == 0)
        return; // an unbalanced release must not drive the count below zero
    // Mirrors the acquire: 2 to 1 keeps the handler mounted, 1 to 0 unmounts it.
    if (--m_State->memoryUseCount == 0)
        Unmount(m_State->memoryHandler);
}

int FileSystem::MemoryFileSystemUseCount() const
{
    Mutex::AutoLock lock(m_State->useMutex);
    return m_State->memoryUseCount;
}

// ---- FileSystemEntry --------------------------------------------------------------------

FileSystemEntry::FileSystemEntry()
    : m_Handler(nullptr)
    , m_AccessorHandler(nullptr)
    , m_Reserved(0)
    , m_HandlerData(nullptr)
    , m_LastError(kFileSystemNoError)
    , m_BorrowsHandlerData(false)
{
    // Only the terminator is written; the rest of the buffer stays uninitialised, so paths are
    // copied by string length and not by buffer size.
    m_Path[0] = '\0';
}

FileSystemEntry::FileSystemEntry(const char* path)
    : FileSystemEntry()
{
    Resolve(path);
}

FileSystemEntry::FileSystemEntry(const FileSystemEntry& other)
    : FileSystemEntry()
{
    Assign(other);
}

FileSystemEntry& FileSystemEntry::operator=(const FileSystemEntry& other)
{
    Assign(other);
    return *this;
}

FileSystemEntry::~FileSystemEntry()
{
    // Only detaching would leave a stream a lock opened, and the lock with it, held until
    // the process ends.
    if (HoldsOwnStream())
        m_AccessorHandler->Close(*this);
    if (m_Handler != nullptr)
        m_Handler->DetachEntry(*this);
}

void FileSystemEntry::Resolve(const char* path)
{
    // Assigning an empty entry closes any stream held, detaches the old handler and resets the
    // last error, so a refused path leaves an entry with no handler instead of the previous
    // target.
    Assign(FileSystemEntry());
    if (!filesystem_detail::FitsPath(path))
    {
        m_LastError = kFileSystemFailure; // refused: too long to hold, or no path at all
        return;
    }
    std::memcpy(m_Path, path, std::strlen(path) + 1);
    ConvertBackslashes(m_Path);
    FileSystemHandler* handler = GetFileSystem().FindHandler(path);
    if (handler != nullptr)
        handler->AttachEntry(*this);
}

void FileSystemEntry::Assign(const FileSystemEntry& other)
{
    // Without this test, self-assignment would close the entry's own stream and then forget it.
    if (&other == this)
        return;
    if (HoldsOwnStream())
        m_AccessorHandler->Close(*this); // re-targeting must not leak what this entry held open
    if (m_Handler != nullptr)
        m_Handler->DetachEntry(*this);
    std::memcpy(m_Path, other.m_Path, std::strlen(other.m_Path) + 1);
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    // The source's last error is not carried over; FileAccessor::Open copies it separately where
    // it matters.
    m_LastError = kFileSystemNoError;
    // The stream pointer is not copied, since two entries owning one stream would both close it.
    // It is cleared before AttachEntry so the handler sees an entry that is not open.
    m_HandlerData = nullptr;
    m_BorrowsHandlerData = false;
    m_Reserved = 0;
    if (m_Handler != nullptr)
        m_Handler->AttachEntry(*this);
}

// Neither closes nor detaches, so an entry that still owns a stream must have it closed or handed
// on before this is called.
void FileSystemEntry::Clear()
{
    m_Path[0] = '\0';
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_Reserved = 0;
    m_HandlerData = nullptr;
    m_LastError = kFileSystemNoError;
    m_BorrowsHandlerData = false;
}

bool FileSystemEntry::Lock(int operation, FileAccessor* accessor)
{
    if (m_Handler == nullptr || m_BorrowsHandlerData)
        return false;
    if (!m_Handler->Lock(*this, operation))
        return false;
    FileSystemEntry& target = accessor != nullptr ? accessor->Entry() : *this;
    // False when no accessor was given, and also when this entry is the accessor's own, where
    // there is nothing to lend.
    if (&target != this)
    {
        target.Assign(*this);
        // Has to follow Assign, which clears both fields. They are set directly because
        // SetHandlerData would mark the stream as owned.
        target.m_HandlerData = m_HandlerData;
        // If this entry has no open-file state after the call, nothing is lent and the flag stays
        // false.
        target.m_BorrowsHandlerData = m_HandlerData != nullptr;
    }
    return true;
}

bool FileSystemEntry::SetPath(const char* path)
{
    if (!filesystem_detail::FitsPath(path))
    {
        m_LastError = kFileSystemFailure;
        return false;
    }
    // memmove allows the new text to be part of this entry's own path, where the two ranges
    // overlap. Only the path changes: the handlers and any open stream stay as they are.
    std::memmove(m_Path, path, std::strlen(path) + 1);
    ConvertBackslashes(m_Path);
    return true;
}

const char* FileSystemEntry::GetFileName() const
{
    return filesystem_detail::LastComponent(m_Path);
}

// ---- FileAccessor -----------------------------------------------------------------------

FileAccessor::FileAccessor()
    : m_Open(false)
{
}

FileAccessor::~FileAccessor()
{
    // m_Open stays set after Close, so a file closed by hand reaches the handler a second time
    // here. That relies on the handler answering a Close with nothing open harmlessly.
    if (m_Open && m_Entry.AccessorHandler() != nullptr && !m_Entry.BorrowsHandlerData())
        m_Entry.AccessorHandler()->Close(m_Entry);
}

bool FileAccessor::Open(const char* path, FileOpenMode mode, uint32_t behaviourFlags)
{
    const FileSystemEntry entry(path);
    return Open(entry, mode, behaviourFlags);
}

bool FileAccessor::Open(const FileSystemEntry& entry, FileOpenMode mode, uint32_t behaviourFlags)
{
    if (m_Open)
        Close();
    m_Entry.Assign(entry);
    // When the caller passes this accessor's own entry, Assign did nothing and the error is
    // already in place.
    if (&entry != &m_Entry)
        m_Entry.SetLastError(entry.LastError()); // keeps "refused" of an over-long path
    // Matters for that same case: it removes a leftover stream pointer and the borrowed mark, so
    // the handler opens from an empty state.
    m_Entry.SetHandlerData(nullptr);
    // Set before the handler is asked, so that a failed open is still followed by a Close, which
    // lets the handler tidy up a partial one.
    m_Open = true;
    if (m_Entry.AccessorHandler() == nullptr)
        return false;
    return m_Entry.AccessorHandler()->Open(m_Entry, mode, behaviourFlags);
}

bool FileAccessor::Close()
{
    // This flag records that Open was called, not that a stream exists; IsOpen checks the stream.
    // An accessor that only received a stream through a lock returns here and keeps it.
    if (!m_Open)
        return true;
    if (m_Entry.AccessorHandler() == nullptr)
        return false;
    if (m_Entry.BorrowsHandlerData())
    {
        // Closing it here would leave the lending entry with a closed stream to close again.
        m_Entry.SetHandlerData(nullptr);
        return true;
    }
    return m_Entry.AccessorHandler()->Close(m_Entry);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* count)
{
    // Stands in when the caller wants no count, so handlers can write through the pointer without
    // a null check. Zeroing it first means a call without a handler reports 0 bytes.
    uint64_t local = 0;
    if (count == nullptr)
        count = &local;
    *count = 0;
    return m_Entry.AccessorHandler() != nullptr && m_Entry.AccessorHandler()->Read(m_Entry, size, buffer, count);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    uint64_t local = 0;
    if (count == nullptr)
        count = &local;
    *count = 0;
    return m_Entry.AccessorHandler() != nullptr && m_Entry.AccessorHandler()->ReadAt(m_Entry, position, size, buffer, count);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* count)
{
    uint64_t local = 0;
    if (count == nullptr)
        count = &local;
    *count = 0;
    // The handler test comes first, so an accessor that was not opened answers false with a count
    // of 0 instead of dereferencing null.
    return m_Entry.AccessorHandler() != nullptr && m_Entry.AccessorHandler()->Write(m_Entry, size, data, count);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count)
{
    uint64_t local = 0;
    if (count == nullptr)
        count = &local;
    *count = 0;
    return m_Entry.AccessorHandler() != nullptr && m_Entry.AccessorHandler()->WriteAt(m_Entry, position, size, data, count);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    return m_Entry.AccessorHandler() != nullptr && m_Entry.AccessorHandler()->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position() const
{
    // 0 is also the answer without a handler, so it does not by itself prove the file is at its
    // start.
    return m_Entry.AccessorHandler() != nullptr ? m_Entry.AccessorHandler()->Position(m_Entry) : 0;
}

bool FileAccessor::SetFileLength(uint64_t size)
{
    return m_Entry.AccessorHandler() != nullptr && m_Entry.AccessorHandler()->SetFileLength(m_Entry, size);
}

uint64_t FileAccessor::Size() const
{
    // Asks the handler on each call, with nothing cached here, so a length changed through
    // SetFileLength or Write is not hidden by an older value.
    return m_Entry.AccessorHandler() != nullptr ? m_Entry.AccessorHandler()->Size(m_Entry) : 0;
}
