/*
 * Carries out path-based file requests through FileSystemEntry and FileAccessor objects obtained
 * from the engine's file system. Most functions first turn the path into an entry with
 * ResolveEntry, query it, and then act on it. Whole-file and range helpers open an accessor on the
 * stack and close it before returning, while File keeps an entry and an accessor on the heap from
 * Open until Close. Failure is reported through the return value: false, zero bytes, an empty
 * string or kUnknownFileSize, with a console or log message in some cases. The current directory
 * is shared by everything here, so a relative path means whatever that setting says at the moment
 * of the call.
 */
#include "Runtime/Core/FileUtilities.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Identifiers.h"
#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

namespace fileutilities_detail
{
// The path is made absolute before the entry is built, so a later change of the current directory
// does not alter what the entry refers to.
FileSystemEntry ResolveEntry(const core::string& path)
{
    const core::string absolute = ToAbsolutePath(path);
    return FileSystemEntry(absolute.c_str());
}

// Strips prefix and the '/' after it from path when the prefix ends at a component boundary.
core::string StripFolderPrefix(const char* path, const core::string& prefix)
{
    // With prefix "/data/b" (7 characters) and path "/data/b/x", path[7] is '/', so the rest is
    // "x". A prefix that already ends in '/' needs no such check. An empty or non-matching prefix
    // returns the path whole.
    const size_t length = prefix.size();
    if (length == 0 || std::strncmp(path, prefix.c_str(), length) != 0)
        return core::string(path, kMemString);
    if (prefix[length - 1] != '/' && path[length] != '/' && path[length] != '\0')
        return core::string(path, kMemString); // "/data/bc" does not lie in "/data/b"
    // A match over the full length means path has at least that many characters, so this points at
    // most to its terminator. A path equal to the prefix gives an empty string.
    const char* rest = path + length;
    while (*rest == '/')
        ++rest;
    return core::string(rest, kMemString);
}

// Builds an object with placement new in kMemResource memory. It has to be released with
// ORVEX_DELETE under the same label, as File::Close does, not with plain delete.
template<class T>
T* NewResource()
{
    void* memory = AllocateMemory(sizeof(T), 16, kMemResource, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) T();
}
}

core::string ToAbsolutePath(const core::string& path)
{
    return GetFileSystem().ToAbsolute(path.c_str());
}

bool IsAbsolutePath(const core::string& path)
{
    return GetFileSystem().IsAbsolute(path.c_str());
}

core::string GetApplicationFolder()
{
    return GetFileSystem().GetLocalFileSystem().GetApplicationPath();
}

// Affects the meaning of later relative paths, including the prefix that GetFolderContentsAtPath
// strips in its current-directory mode.
void SetCurrentDirectory(const core::string& path)
{
    GetFileSystem().SetCurrentDirectory(path.c_str());
}

bool IsPathCreated(const core::string& path)
{
    // An empty path would resolve to the current directory and be reported as existing.
    if (path.empty())
        return false;
    return fileutilities_detail::ResolveEntry(path).Exists();
}

bool IsDirectoryCreated(const core::string& path)
{
    return fileutilities_detail::ResolveEntry(path).IsDirectoryPresent();
}

bool IsFileCreated(const core::string& path)
{
    const FileSystemEntry entry = fileutilities_detail::ResolveEntry(path);
    // Anything that exists and is not a directory counts as a file here.
    return entry.Exists() && !entry.IsDirectory();
}

bool CreateDirectory(const core::string& path)
{
    const core::string absolute = ToAbsolutePath(path);
    const FileSystemEntry entry(absolute.c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    // Makes one level only, so the parent has to exist. CreateDirectoryRecursive is the variant
    // that fills in missing parents.
    if (entry.CreateAsDirectory())
        return true;
    const core::string current = GetFileSystem().CurrentDirectory();
    PrintToConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", absolute.c_str(), GetFileSystem().LastErrorText(), current.c_str());
    return false;
}

bool CreateDirectoryRecursive(const core::string& path)
{
    // An empty path stands for the current directory, and there is no component left to split off,
    // so the plain call settles it.
    if (path.empty())
        return CreateDirectory(path);
    // Iterative form of: make the parent, then this one. Each round either creates one
    // level or stops, so a path of n components takes at most n rounds.
    for (;;)
    {
        // For "a/b/c" where only "a" exists, the first round finds "a/b" missing and creates it
        // through the recursive call. The second round finds the parent in place and creates "c".
        if (IsDirectoryCreated(path))
            return true;
        const core::string parent = DeleteLastPathComponent(path);
        if (IsDirectoryCreated(parent))
        {
            // A file already has this name, so no directory can be made. For "file/sub" the
            // recursive call for "file" ends here, and its false travels back up.
            if (IsFileCreated(path))
                return false;
            return CreateDirectory(path);
        }
        if (parent.empty())
            return false; // nothing left to create the path in: report it, not success
        if (!CreateDirectoryRecursive(parent))
            return false;
        if (!IsDirectoryCreated(parent))
            return false; // the parent reported success but is not there: stop rather than loop
    }
}

bool EnsureDirectory(const core::string& path, bool recursive)
{
    const FileSystemEntry entry = fileutilities_detail::ResolveEntry(path);
    if (entry.Exists())
        return entry.IsDirectory();
    if (recursive)
        return CreateDirectoryRecursive(path);
    // Calls the entry directly, so unlike CreateDirectory a failure here prints nothing to the
    // console.
    return entry.CreateAsDirectory();
}

bool CreateFileIfMissing(const core::string& path)
{
    const FileSystemEntry entry = fileutilities_detail::ResolveEntry(path);
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateAsFile();
}

bool DeleteIfExists(const core::string& path, bool recursive)
{
    const FileSystemEntry entry = fileutilities_detail::ResolveEntry(path);
    // False covers both a path that was not there and a deletion that failed, so a caller that
    // needs to tell them apart has to test for existence itself.
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

bool DeletePathRecursive(const core::string& path)
{
    const core::string absolute = ToAbsolutePath(path);
    return GetFileSystem().Delete(absolute.c_str(), true);
}

uint64_t GetFileLength(const core::string& path)
{
    const FileSystemEntry entry = fileutilities_detail::ResolveEntry(path);
    // A missing file gives kUnknownFileSize, which keeps it distinct from an empty file of length
    // 0.
    return entry.Exists() ? entry.Size() : kUnknownFileSize;
}

bool SetFileFlags(const core::string& path, uint32_t mask, uint32_t value)
{
    // Only the backup-exclusion bits (1 and 8) change anything, and only when the mask names 8
    // or the value sets one of them: any other request is done by doing nothing, file or not.
    const bool acts = (mask & 9u) != 0 && ((mask & 8u) != 0 || (value & 9u) != 0);
    // Mask 10 contains 8, so it acts with any value. Mask 1 acts with value 1 but not with value
    // 0, and mask 2 contains neither bit, so it never acts.
    if (!acts)
        return true;
    // The mark belongs to an existing file: a missing one must not be reported as marked.
    const FileSystemEntry entry = fileutilities_detail::ResolveEntry(path);
    return entry.Exists() && entry.SetFlags(mask, value);
}

bool IsFileLocked(const core::string& path)
{
    const FileSystemEntry entry(path.c_str());
    // A path that gives no valid entry is reported as locked rather than as free.
    if (!entry.IsValid())
        return true;
    return entry.IsLocked();
}

bool ReadStringFromFile(core::string* out, const core::string& path)
{
    const FileSystemEntry entry = fileutilities_detail::ResolveEntry(path);
    const uint64_t size = entry.Size();
    FileAccessor accessor;
    // The size bound is tested before the resize, so a length no string could hold is refused
    // instead of being cut by the cast to size_t.
    bool ok = entry.Exists() && size < core::string::npos / 2 && accessor.Open(entry, kFileRead);
    if (ok)
    {
        out->resize(static_cast<size_t>(size));
        uint64_t bytesRead = 0;
        // An empty file succeeds without a read call, so its result does not depend on how a
        // handler answers a request for zero bytes.
        ok = size == 0 || accessor.Read(size, out->data(), &bytesRead);
        // A short read, for instance of a file that shrank after its size was taken, counts as a
        // failure and not as shorter content.
        ok = ok && bytesRead == size;
        accessor.Close();
    }
    if (!ok)
        out->deallocate();
    return ok;
}

uint64_t ReadFromFile(const core::string& path, void* buffer, uint64_t position, uint64_t length)
{
    const FileSystemEntry entry = fileutilities_detail::ResolveEntry(path);
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileRead))
        return 0;
    uint64_t bytesRead = 0;
    // The result is not examined: the byte count carries the outcome. A range that runs past the
    // end gives fewer bytes than asked, and an open failure gives 0, so 0 alone does not tell an
    // error from the end of the file.
    accessor.ReadAt(position, length, buffer, &bytesRead);
    accessor.Close();
    return bytesRead;
}

bool WriteBytesToFile(const void* bytes, uint64_t length, const core::string& path)
{
    const FileSystemEntry entry = fileutilities_detail::ResolveEntry(path);
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileWrite))
        return false;
    uint64_t written = 0;
    const bool ok = accessor.Write(length, bytes, &written) && written == length;
    // Close stands first so that it also runs after a failed write; with the operands swapped, the
    // short circuit would skip it. A failed close makes the whole write a failure.
    return accessor.Close() && ok;
}

bool GetFolderContentsAtPath(const core::string& path, std::set<core::string>& out, FolderNaming naming, const core::string& basePath, uint32_t filter)
{
    const FileSystemEntry entry = fileutilities_detail::ResolveEntry(path);
    dynamic_array<FileEntryInfo> items(kMemDynamicArray);
    // A folder that cannot be listed is a failure, not an empty folder: callers such as the
    // cache index would otherwise take it for one with no entries.
    if (!GetFileSystem().Enumerate(entry, items, filter))
        return false;
    core::string prefix(kMemString);
    if (naming == kFolderNamingRelativeToCurrentDirectory)
        prefix = ToAbsolutePath(core::string(kMemString)); // the directory relative paths resolve against
    else if (naming == kFolderNamingRelativeToBase)
        prefix = basePath;
    // Items are added to what the set already holds, so a caller that reuses a set has to clear it
    // first.
    for (const FileEntryInfo& item : items)
    {
        if (naming == kFolderNamingAbsolute)
            out.insert(core::string(item.path, kMemString));
        else
            out.insert(fileutilities_detail::StripFolderPrefix(item.path, prefix));
    }
    return true;
}

core::string CreateTemporaryCacheDirectory(const core::string& base, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        OrvexUUID uuid;
        GenerateUUID(uuid);
        core::string path = base;
        // The digits are appended with no separator: base "/tmp/cache-" gives a sibling such as
        // "/tmp/cache-<digits>", and a base has to end in '/' for the directory to lie inside it.
        path += UUIDToHexString(uuid);
        const FileSystemEntry entry = fileutilities_detail::ResolveEntry(path);
        if (entry.Exists())
        {
            const core::string message = FormatString("Temporary cache directory '%s' exists", path.c_str());
            LogMessage(message.c_str(), 0, "", __LINE__, kLogModeScriptingWarning);
            // A name already in use spends one of the attempts, so the loop stays bounded.
            continue;
        }
        // mkdir fails on a name that appeared since the test above, so two processes can
        // never both be handed the same directory.
        if (entry.CreateAsDirectory())
            return path;
        const core::string message = FormatString("Failed to create temporary cache directory '%s'", path.c_str());
        LogMessage(message.c_str(), 0, "", __LINE__, kLogModeScriptingWarning);
    }
    return core::string(kMemString);
}

File::File()
    : m_Entry(nullptr)
    , m_Accessor(nullptr)
    , m_Position(0)
    , m_Path(kMemString)
{
}

File::~File()
{
    Close();
}

bool File::Open(const core::string& path, FileOpenMode mode, uint32_t flags)
{
    // Reopening releases the earlier entry and accessor first, as the pointers are about to be
    // overwritten. A failure of that close is logged but does not stop the new open.
    if (m_Entry != nullptr || m_Accessor != nullptr)
        Close();
    m_Position = 0;
    m_Path = path;

    const FileSystemEntry resolved = fileutilities_detail::ResolveEntry(path);
    m_Entry = fileutilities_detail::NewResource<FileSystemEntry>();
    *m_Entry = resolved;
    m_Accessor = fileutilities_detail::NewResource<FileAccessor>();

    const int attempts = (flags & kFileOpenRetry) != 0 ? 5 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        // The wait comes before a retry and not after the last failure, so five failed attempts
        // block the calling thread for 4 x 0.2 = 0.8 seconds plus the opens themselves.
        if (attempt > 0)
            ::usleep(200 * 1000);
        if (m_Accessor->Open(*m_Entry, mode, flags))
            return true;
    }
    // Both objects exist by now, and IsOpen only tests the pointers, so they have to be released
    // or a failed open would look like an open file. m_Path keeps the path that was tried.
    Close();
    return false;
}

// Can be called repeatedly: with nothing open it returns true. Both objects are released even when
// the close fails, so false means the file is closed but its close reported an error. The entry
// goes last because the message reads its path.
bool File::Close()
{
    bool ok = true;
    if (m_Accessor != nullptr)
    {
        const bool wasOpen = m_Accessor->IsOpen();
        if (wasOpen && !m_Accessor->Close())
        {
            core::string message("Closing file ", kMemString);
            message += m_Entry != nullptr ? m_Entry->Path() : m_Path.c_str();
            LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError);
            ok = false;
        }
        ORVEX_DELETE(m_Accessor, kMemResource);
        m_Accessor = nullptr;
    }
    if (m_Entry != nullptr)
    {
        ORVEX_DELETE(m_Entry, kMemResource);
        m_Entry = nullptr;
    }
    m_Position = 0;
    return ok;
}

uint64_t File::Read(void* buffer, uint64_t length)
{
    if (!IsOpen())
        return 0;
    uint64_t bytesRead = 0;
    m_Accessor->ReadAt(m_Position, length, buffer, &bytesRead);
    // Advances by what was really read, so a short read leaves the position at the first byte not
    // yet delivered.
    m_Position += bytesRead;
    return bytesRead;
}

uint64_t File::ReadAt(uint64_t position, void* buffer, uint64_t length)
{
    if (!IsOpen())
        return 0;
    uint64_t bytesRead = 0;
    m_Accessor->ReadAt(position, length, buffer, &bytesRead);
    // Unlike a plain positioned read, this moves the file's position: after ReadAt(6) delivers 5
    // bytes, the next Read starts at 11.
    m_Position = position + bytesRead;
    return bytesRead;
}

bool File::Write(const void* buffer, uint64_t length)
{
    if (!IsOpen())
        return false;
    uint64_t written = 0;
    const bool ok = m_Accessor->Write(length, buffer, &written);
    // A partial write still moves the position by the bytes that went out, although the call then
    // returns false.
    m_Position += written;
    return ok && written == length;
}

uint64_t File::GetLength() const
{
    if (m_Entry == nullptr || !m_Entry->Exists())
        return kUnknownFileSize;
    // Asks the entry for its size on every call instead of keeping a copy, so growth through
    // writes is not hidden by an old value.
    return m_Entry->Size();
}

bool File::Lock(FileLockType type)
{
    // The lock is taken through the entry that Open created, so a closed File cannot hold or
    // release one.
    if (m_Entry == nullptr)
        return false;
    return m_Entry->Lock(type);
}
