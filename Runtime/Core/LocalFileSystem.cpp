/*
 * Serves files, folders and the standard folder locations of the local disk through POSIX calls
 * and stdio. Open puts a stdio stream in the entry's handler data; the read, write, seek and lock
 * methods fetch it from there, and Close takes it out again, so a null stream means the entry is
 * not open. Questions about a path, such as size, type and times, go to the system by name and
 * work on closed entries too. Failures of opening, transferring, closing and moving are turned
 * into a FileSystemError kept in the entry. The folder getters build on one another through
 * virtual calls, so the Linux overrides also move the folders derived from them.
 */
#include "Runtime/Core/LocalFileSystem.h"

#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

namespace localfilesystem_detail
{
// Gives back the stream that Open stored in the entry, or null before a successful Open and after
// Close. Callers test for null before they use it.
FILE* Stream(const FileSystemEntry& entry)
{
    return static_cast<FILE*>(entry.HandlerData());
}

// The same folder computed from /proc/self/exe; empty when unknown or too long to be sure.
core::string ExecutableFolder()
{
    char path[kMaxPathBytes];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    // readlink cuts a long target silently and returns the number of bytes it stored. A result
    // that fills all the room offered may therefore be a cut path and is refused.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(path) - 1)
        return core::string(kMemString);
    // readlink writes no terminator; the one byte held back in the size passed above leaves room
    // for it.
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return core::string(kMemString);
    // For a program directly in the root, such as "/program", the slash is at index 0. Cutting
    // there would give an empty string, which callers read as unknown, so the root itself is
    // returned.
    if (slash == path)
        return core::string("/", 1, kMemString);
    return core::string(path, static_cast<size_t>(slash - path), kMemString);
}

// Follows symbolic links, so a link to a regular file counts. IsLocked asks this before it opens a
// folder's items, because opening a named pipe for reading would wait for a writer.
bool IsRegularFile(const char* path)
{
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// True when another holder keeps a lock on the file (or it cannot be opened for reading).
bool IsFileLockedByOthers(const char* path)
{
    FILE* stream = std::fopen(path, "rbe");
    if (stream == nullptr)
        return true;
    const int fd = ::fileno(stream);
    // An flock lock belongs to the open file, not to the process. This fresh stream is therefore
    // also refused when another stream of the same process holds the lock, shared or exclusive.
    const bool refused = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!refused)
        ::flock(fd, LOCK_UN);
    std::fclose(stream);
    return refused;
}
}

// Numbers without a case of their own, such as EISDIR or EIO, become the general failure. EXDEV is
// kept apart so that a caller of Move can tell a rename between file systems from other failures.
FileSystemError MapPlatformError(int error)
{
    switch (error)
    {
        case 0: return kFileSystemNoError;
        case EPERM:
        case EACCES: return kFileSystemAccessDenied;
        case ENOENT: return kFileSystemNotFound;
        case EXDEV: return kFileSystemCrossDevice;
        default: return kFileSystemFailure;
    }
}

// ---- Open files ---------------------------------------------------------------------------

bool LocalFileSystemPosix::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    // Indexed by the mode's number, so the order of the strings must match the values of
    // FileOpenMode. In each string "b" means binary and "e" close-on-exec.
    static const char* const kModes[] = { "rbe", "wbe", "r+be", "abe" };
    // The unsigned cast makes a negative mode a very large number, so this one test keeps the
    // index within the four strings.
    if (static_cast<unsigned>(mode) > kFileAppend)
        return false;
    FILE* stream = std::fopen(entry.Path(), kModes[mode]);
    // "r+" keeps the contents but needs an existing file. Only when that fails is "w+" tried,
    // which creates the file; trying "w+" first would empty an existing one.
    if (stream == nullptr && mode == kFileReadWrite)
        stream = std::fopen(entry.Path(), "w+be");
    // errno is saved at once, before later calls can change it.
    int error = stream == nullptr ? errno : 0;
    if (stream != nullptr)
    {
        // A folder opens as a stream on this platform; it is not a file.
        struct stat info;
        if (::fstat(::fileno(stream), &info) != 0 || S_ISDIR(info.st_mode))
        {
            std::fclose(stream);
            stream = nullptr;
            error = EISDIR;
        }
    }
    // Append mode writes at the end in any case; the explicit seek makes Position report the end
    // right after opening.
    if (stream != nullptr && mode == kFileAppend)
        ::fseeko(stream, 0, SEEK_END);
    // Stored on failure too: a null stream makes later reads and writes return false.
    entry.SetHandlerData(stream);
    entry.SetHandlers(this, this);
    entry.SetLastError(MapPlatformError(error));
    return stream != nullptr;
}

// Succeeds at the end of the file as well. For a file of 10 bytes, 4 bytes asked at position 8
// give true with a count of 2, and 4 bytes at position 10 give true with a count of 0.
bool LocalFileSystemPosix::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    FILE* stream = localfilesystem_detail::Stream(entry);
    *count = 0;
    if (stream == nullptr)
        return false;
    // A read after a failed seek would read from the wrong place: report the seek.
    if (position > static_cast<uint64_t>(INT64_MAX) || ::fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0)
    {
        // When the position is too large for a signed offset, fseeko was not called and errno says
        // nothing about this request, so the general failure is reported.
        entry.SetLastError(position > static_cast<uint64_t>(INT64_MAX) ? kFileSystemFailure : MapPlatformError(errno));
        return false;
    }
    // Read returns false both for an error and for no bytes left; only the last error tells them
    // apart. Having no error turns the second case into success.
    return Read(entry, size, buffer, count) || (entry.LastError() == kFileSystemNoError);
}

// Reads from the current position and returns true only when at least one byte came. A short count
// is still success. False with kFileSystemNoError means the end of the file or a size of 0.
bool LocalFileSystemPosix::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    FILE* stream = localfilesystem_detail::Stream(entry);
    *count = 0;
    if (stream == nullptr)
        return false;
    const size_t n = size == 0 ? 0 : std::fread(buffer, 1, static_cast<size_t>(size), stream);
    *count = n;
    if (std::ferror(stream))
    {
        entry.SetLastError(MapPlatformError(errno));
        // The error flag of a stream stays set until it is cleared; left alone, it would make the
        // next good read look failed.
        std::clearerr(stream);
        return false;
    }
    entry.SetLastError(kFileSystemNoError);
    return n > 0;
}

// The seek comes first, so nothing is written when the position cannot be reached. On a stream
// open for both reading and writing, stdio also needs a seek or flush when changing between the
// two, and this seek provides it.
bool LocalFileSystemPosix::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count)
{
    FILE* stream = localfilesystem_detail::Stream(entry);
    *count = 0;
    if (stream == nullptr)
        return false;
    if (position > static_cast<uint64_t>(INT64_MAX) || ::fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0)
    {
        entry.SetLastError(position > static_cast<uint64_t>(INT64_MAX) ? kFileSystemFailure : MapPlatformError(errno));
        return false;
    }
    return Write(entry, size, data, count);
}

// All or nothing in its result: fewer bytes than asked is a failure, with the number accepted in
// count. Success means that stdio took the bytes; they may still be in its buffer, and a disk
// error can first show up in Close.
bool LocalFileSystemPosix::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* count)
{
    FILE* stream = localfilesystem_detail::Stream(entry);
    *count = 0;
    if (stream == nullptr)
        return false;
    const size_t n = size == 0 ? 0 : std::fwrite(data, 1, static_cast<size_t>(size), stream);
    *count = n;
    if (std::ferror(stream) || n != size)
    {
        // A short write may leave errno at 0, which would map to no error; EIO stands in so that a
        // failure is always recorded as one.
        entry.SetLastError(MapPlatformError(errno != 0 ? errno : EIO));
        std::clearerr(stream);
        return false;
    }
    entry.SetLastError(kFileSystemNoError);
    return true;
}

// Closing an entry that is not open succeeds, so calling it twice does no harm.
bool LocalFileSystemPosix::Close(FileSystemEntry& entry)
{
    FILE* stream = localfilesystem_detail::Stream(entry);
    if (stream == nullptr)
        return true;
    entry.SetLastError(kFileSystemNoError);
    // Cleared before fclose, because the stream is gone afterwards even when fclose fails and must
    // not be used or closed again.
    entry.SetHandlerData(nullptr);
    // fclose writes out what is still buffered, so a full disk may be reported here for the first
    // time.
    if (std::fclose(stream) != 0)
    {
        entry.SetLastError(MapPlatformError(errno));
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    FILE* stream = localfilesystem_detail::Stream(entry);
    if (stream == nullptr)
        return false;
    // An origin other than current or end counts as the start of the file.
    const int whence = origin == kFileOriginCurrent ? SEEK_CUR : origin == kFileOriginEnd ? SEEK_END : SEEK_SET;
    return ::fseeko(stream, static_cast<off_t>(offset), whence) == 0;
}

uint64_t LocalFileSystemPosix::Position(const FileSystemEntry& entry)
{
    FILE* stream = localfilesystem_detail::Stream(entry);
    if (stream == nullptr)
        return 0;
    // Counts bytes still in the stream's buffer, so it is right without a flush.
    const off_t position = ::ftello(stream);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

// Works by path, so the entry need not be open. A larger size extends the file with zero bytes,
// and the stream's own position does not move.
bool LocalFileSystemPosix::SetFileLength(FileSystemEntry& entry, uint64_t size)
{
    if (FILE* stream = localfilesystem_detail::Stream(entry))
        std::fflush(stream); // buffered bytes must not land beyond the new end afterwards
    return ::truncate(entry.Path(), static_cast<off_t>(size)) == 0;
}

// Returns 0 both for an empty file and when the path cannot be queried; a caller that must tell
// them apart has to ask Exists.
uint64_t LocalFileSystemPosix::Size(const FileSystemEntry& entry)
{
    if (FILE* stream = localfilesystem_detail::Stream(entry))
        std::fflush(stream); // the status must count what this stream has written
    struct stat info;
    if (::stat(entry.Path(), &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

// ---- Paths and folders --------------------------------------------------------------------

bool LocalFileSystemPosix::HandlesPath(const char*)
{
    return true;
}

// Tries in turn: an absolute path is returned as it is, "~/a" with the home "/home/u" becomes
// "/home/u/a", and other paths are joined to the file system's current directory. A null path
// counts as empty.
core::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (path == nullptr)
        path = "";
    if (IsAbsolute(path))
        return core::string(path, kMemString);
    if (path[0] == '~')
    {
        core::string result = GetHomeFolder();
        result += path + 1;
        return result;
    }
    const core::string current = GetFileSystem().CurrentDirectory();
    if (!current.empty())
        return JoinPath(current.view(), path);
    // No current directory set: the process's working directory.
    char working[kMaxPathBytes];
    if (::getcwd(working, sizeof(working)) == nullptr)
        return core::string(path, kMemString);
    return JoinPath(working, path);
}

bool LocalFileSystemPosix::IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

void LocalFileSystemPosix::AttachEntry(FileSystemEntry& entry)
{
    entry.SetHandlers(this, this);
}

void LocalFileSystemPosix::DetachEntry(FileSystemEntry&)
{
}

bool LocalFileSystemPosix::GetParentDirectory(const char* path, core::string& out)
{
    core::string copy(path != nullptr ? path : "", kMemString);
    ConvertBackslashes(copy);
    // Trailing slashes are dropped first, so "a/b/" gives "a", as "a/b" does. "/a" gives an empty
    // string and true; "/" and a bare name give false and leave out unchanged.
    size_t end = copy.size();
    while (end > 0 && copy[end - 1] == '/')
        --end;
    const std::string_view trimmed(copy.c_str(), end);
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string_view::npos)
        return false;
    out = core::string(trimmed.data(), slash, kMemString);
    return true;
}

// Returns a pointer into the given path, valid only as long as that text is. A backslash separates
// only when there is no forward slash: "a\b" gives "b", but "x/a\b" gives "a\b".
const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = std::strrchr(path, '\\');
    return backslash != nullptr ? backslash + 1 : path;
}

// Follows links, so a link to a folder is a folder here. Delete must ask IsSymLink as well for
// this reason.
bool LocalFileSystemPosix::IsDir(const FileSystemEntry& entry)
{
    struct stat info;
    return ::stat(entry.Path(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::IsFlag4Set(const FileSystemEntry&)
{
    return false;
}

bool LocalFileSystemPosix::IsSymLink(const FileSystemEntry& entry)
{
    struct stat info;
    return ::lstat(entry.Path(), &info) == 0 && S_ISLNK(info.st_mode);
}

DateTime LocalFileSystemPosix::GetLastModified(const FileSystemEntry& entry)
{
    struct stat info;
    if (::stat(entry.Path(), &info) != 0)
        return DateTime();
    return DateTime::FromPosixTime(info.st_mtime);
}

// A folder counts as locked as soon as one regular file among its listed contents is; a path that
// does not exist is not locked. The answer holds only for the moment of the test, since no lock is
// kept.
bool LocalFileSystemPosix::IsLocked(const FileSystemEntry& entry)
{
    if (IsDir(entry))
    {
        std::set<core::string> names;
        GetFolderContentsAtPath(core::string(entry.Path(), kMemString), names, kFolderNamingAbsolute, core::string(kMemString));
        for (const core::string& child : names)
        {
            if (localfilesystem_detail::IsRegularFile(child.c_str()) && localfilesystem_detail::IsFileLockedByOthers(child.c_str()))
                return true;
        }
        return false;
    }
    if (Exists(entry))
        return localfilesystem_detail::IsFileLockedByOthers(entry.Path());
    return false;
}

bool LocalFileSystemPosix::QueryOption(const FileSystemEntry&, uint32_t)
{
    return false;
}

bool LocalFileSystemPosix::SetFlags(const FileSystemEntry&, uint32_t, uint32_t)
{
    return true;
}

bool LocalFileSystemPosix::CreateAsFile(const FileSystemEntry& entry)
{
    // Mode "w" also empties a file that already exists.
    FILE* stream = std::fopen(entry.Path(), "we");
    if (stream == nullptr)
        return false;
    return std::fclose(stream) == 0;
}

bool LocalFileSystemPosix::CreateAsDir(const FileSystemEntry& entry)
{
    // Makes one level only and fails when the path already exists. The process's umask can take
    // permissions away from 0755.
    return ::mkdir(entry.Path(), 0755) == 0;
}

// Removes the contents first, then the folder. A link to a folder is unlinked itself and its
// target stays untouched. Without recursive, a folder that is not empty fails.
bool LocalFileSystemPosix::Delete(const FileSystemEntry& entry, bool recursive)
{
    if (IsDir(entry))
    {
        const bool link = IsSymLink(entry);
        if (recursive && !link)
        {
            // Each item's own delete asks what it is: the listing needs no times.
            dynamic_array<FileEntryInfo> items(kMemFile);
            // The whole listing is taken before anything is deleted, so the folder does not change
            // while it is being read.
            Enumerate(entry, items, false, nullptr, kEnumerateWithoutTimes);
            for (const FileEntryInfo& item : items)
            {
                const FileSystemEntry child(item.path);
                // The result is not needed here: an item that stays makes the rmdir below fail,
                // and the caller gets false.
                child.Delete(true);
            }
        }
        if (!link)
            return ::rmdir(entry.Path()) == 0;
    }
    return ::unlink(entry.Path()) == 0;
}

bool LocalFileSystemPosix::ResolveRealPath(const FileSystemEntry& entry, FileSystemEntry& out)
{
    // realpath needs room for PATH_MAX bytes. It also needs the path to exist, so a missing file
    // cannot be resolved.
    char resolved[PATH_MAX];
    if (::realpath(entry.Path(), resolved) == nullptr)
        return false;
    out.Resolve(resolved);
    return out.IsValid();
}

bool LocalFileSystemPosix::Lock(FileSystemEntry& entry, int operation)
{
    if (operation == kFileLockShared || operation == kFileLockExclusive)
    {
        // An entry that is not open is opened for reading and writing, which creates a missing
        // file. The lock lives on this stream, so the entry stays open for as long as the lock is
        // held.
        if (localfilesystem_detail::Stream(entry) == nullptr && !Open(entry, kFileReadWrite, 1))
            return false;
        const int lock = (operation == kFileLockShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
        if (::flock(::fileno(localfilesystem_detail::Stream(entry)), lock) == 0)
            return true;
        // A refused lock leaves the entry closed, even when it was open before the call.
        Close(entry);
        return false;
    }
    if (operation == kFileUnlock)
    {
        FILE* stream = localfilesystem_detail::Stream(entry);
        if (stream == nullptr || ::flock(::fileno(stream), LOCK_UN) != 0)
            return false;
        // Unlocking ends with closing the entry; it must be opened again before further reads or
        // writes.
        return Close(entry);
    }
    return false;
}

bool LocalFileSystemPosix::Copy(const FileSystemEntry& from, const FileSystemEntry& to)
{
    FileAccessor source;
    FileAccessor destination;
    if (!source.Open(from, kFileRead) || !destination.Open(to, kFileWrite))
        return false;
    const uint64_t size = source.Size();
    if (size == 0)
        return true;
    // The buffer is never larger than the file. A file of 150000 bytes is copied in pieces of
    // 65536, 65536 and 18928 bytes.
    const uint64_t chunk = size < 65536 ? size : 65536;
    void* buffer = ORVEX_MALLOC(kMemTempAlloc, chunk);
    uint64_t written = 0;
    bool ok = true;
    while (ok && written < size)
    {
        uint64_t read = 0;
        ok = source.Read(chunk, buffer, &read);
        uint64_t wrote = 0;
        // Writes the number of bytes read, not the chunk size, since the last piece is usually
        // shorter. A failed read skips the write and ends the loop.
        ok = ok && destination.Write(read, buffer, &wrote);
        written += wrote;
    }
    ORVEX_FREE(kMemTempAlloc, buffer);
    // Close stands first so that it runs after a failed copy too, and so that an error while
    // writing out buffered bytes fails the copy.
    return destination.Close() && ok;
}

// rename replaces an existing destination file in one step but cannot cross file systems; that
// case leaves kFileSystemCrossDevice in the source entry.
bool LocalFileSystemPosix::Move(const FileSystemEntry& from, const FileSystemEntry& to)
{
    const core::string source = ToAbsolute(from.Path());
    const core::string destination = ToAbsolute(to.Path());
    const bool moved = ::rename(source.c_str(), destination.c_str()) == 0;
    from.SetLastError(moved ? kFileSystemNoError : MapPlatformError(errno));
    return moved;
}

FilePathRecord LocalFileSystemPosix::QueryPathRecord(const FileSystemEntry&)
{
    return FilePathRecord();
}

bool LocalFileSystemPosix::ExistsForMode(const FileSystemEntry& entry, uint32_t flag)
{
    if ((flag & 1) != 0)
        return false;
    return Exists(entry);
}

// Appends to out without clearing it, each folder before its contents. An unreadable folder inside
// a recursive listing stops the whole walk with false, and out keeps what was added until then.
bool LocalFileSystemPosix::Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter)
{
    DIR* dir = ::opendir(entry.Path());
    if (dir == nullptr)
        return false;
    core::string prefix(entry.Path(), kMemString);
    // Adds a slash only where one is missing: "/a" gives items like "/a/b", and "/" gives "/b"
    // rather than "//b".
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    bool ok = true;
    while (const dirent* item = ::readdir(dir))
    {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        core::string path = prefix;
        path += item->d_name;
        // Looked up by name inside the open folder rather than by the whole path, which the
        // system would walk component by component for every item; the item's type from the
        // listing tells a link apart without a second query when the file system gives it.
        bool isLink, isDirectory;
        DateTime time;
        // The type from the listing is enough only for plain folders and files. A link needs a
        // query to learn whether it leads to a folder, and an unknown type needs one in any case.
        if ((filter & kEnumerateWithoutTimes) != 0 && (item->d_type == DT_DIR || item->d_type == DT_REG))
        {
            isLink = false;
            isDirectory = item->d_type == DT_DIR;
        }
        else
        {
            struct stat info;
            // Follows links, so type and time are those of the target. A broken link leaves known
            // false: it is passed on as a link, not a folder, with a default time.
            const bool known = ::fstatat(::dirfd(dir), item->d_name, &info, 0) == 0;
            struct stat ownInfo;
            isLink = item->d_type == DT_LNK ||
                (item->d_type == DT_UNKNOWN && ::fstatat(::dirfd(dir), item->d_name, &ownInfo, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(ownInfo.st_mode));
            isDirectory = known && S_ISDIR(info.st_mode);
            if (known)
                time = DateTime::FromPosixTime(info.st_mtime);
        }
        // A folder turned down by AppendEntryInfo is not entered either, so its contents are left
        // out too.
        if (!AppendEntryInfo(out, path.c_str(), isDirectory, isLink, item->d_name[0] == '.', time, filter))
            continue;
        // A link to a folder is listed but not entered: following it could loop for ever.
        if (recursive && isDirectory && !isLink)
        {
            // The item just added is the last one in out; it is taken here before the inner call
            // appends more items behind it.
            const FileSystemEntry inner(out.back().path);
            if (!Enumerate(inner, out, true, context, filter))
            {
                ok = false;
                break;
            }
        }
    }
    ::closedir(dir);
    return ok;
}

bool LocalFileSystemPosix::Touch(const FileSystemEntry& entry)
{
    // A null time sets both access and modification time to now. A missing file is not created.
    return ::utime(entry.Path(), nullptr) == 0;
}

bool LocalFileSystemPosix::Exists(const FileSystemEntry& entry)
{
    // access follows links, so a link whose target is gone does not exist here, though IsSymLink
    // still reports it.
    return entry.Path()[0] != '\0' && ::access(entry.Path(), F_OK) == 0;
}

bool LocalFileSystemPosix::ReservedOperation(const FileSystemEntry& entry)
{
    entry.SetLastError(kFileSystemNotSupported);
    return false;
}

core::string LocalFileSystemPosix::GetApplicationPath()
{
    // Worked out on the first call and kept, as the program's place is not expected to change
    // while it runs.
    static const core::string s_Path = localfilesystem_detail::ExecutableFolder();
    return s_Path;
}

core::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return DeleteLastPathComponent(GetApplicationPath().view());
}

core::string LocalFileSystemPosix::GetManagedFolder()
{
    return JoinPath(GetDataFolder().view(), "Managed");
}

// Built on the virtual contents path. With LocalFileSystemLinux a program at "/opt/game/run" has
// its data in "/opt/game/Data", and GetManagedFolder adds "Managed" below that.
core::string LocalFileSystemPosix::GetDataFolder()
{
    return JoinPath(GetApplicationContentsPath().view(), "Data");
}

core::string LocalFileSystemPosix::GetCachesFolder()
{
    const core::string userData = GetUserDataFolder();
    if (userData.empty())
        return core::string(kMemString);
    core::string caches = JoinPath(userData.view(), "Caches");
    CreateDirectory(caches);
    return caches;
}

core::string LocalFileSystemPosix::GetUserDataFolder()
{
    return GetUserConfigFolder();
}

// Looks at HOME alone, without the password database that GetHomeFolder falls back on. When HOME
// is not set the result is empty, and GetCachesFolder of this class then returns empty too.
core::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr)
        return core::string(kMemString);
    core::string folder = JoinPath(home, ".config/orvex3d");
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        PrintToConsole("Creating user config folder: %s\n", folder.c_str());
        ::mkdir(folder.c_str(), 0700);
    }
    return folder;
}

core::string LocalFileSystemPosix::GetLastErrorMessage()
{
    return core::string(kMemString);
}

int LocalFileSystemPosix::GetLastErrorCode()
{
    return 0;
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    struct statvfs info;
    if (::statvfs(path, &info) != 0)
    {
        PrintToConsole("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    // Both factors are widened before multiplying, so large volumes do not overflow: 1000 free
    // blocks of 4096 bytes give 4096000. On failure bytes is left unchanged.
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

core::string LocalFileSystemPosix::GetHomeFolder()
{
    // The first folder found is kept, so later changes of HOME are not seen; while none is found,
    // each call looks again.
    if (m_HomeFolder.empty())
    {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0')
        {
            const passwd* entry = ::getpwuid(::getuid());
            home = entry != nullptr ? entry->pw_dir : nullptr;
        }
        if (home != nullptr)
            m_HomeFolder = home;
    }
    return m_HomeFolder;
}

// ---- This machine -------------------------------------------------------------------------

core::string LocalFileSystemLinux::GetApplicationPath()
{
    return GetMainBundlePath();
}

core::string LocalFileSystemLinux::GetApplicationContentsPath()
{
    // Here the contents are beside the executable, not one level up as in the POSIX class, which
    // also moves the Data and Managed folders.
    return GetApplicationPath();
}

core::string LocalFileSystemLinux::GetCachesFolder()
{
    return GetUserCachesDirectory();
}

core::string LocalFileSystemLinux::GetUserDataFolder()
{
    return GetUserLibraryDirectory();
}

// Depends only on its arguments, which may each be null. The two folders are chosen independently:
// with XDG_DATA_HOME "/d", no XDG_CACHE_HOME and the home "/home/u", the library is "/d/orvex3d"
// and the caches "/home/u/.cache/orvex3d".
UserFolders ComputeUserFolders(const char* commandLineFolder, const char* xdgDataHome, const char* xdgCacheHome, const char* home)
{
    UserFolders folders;
    if (commandLineFolder != nullptr && commandLineFolder[0] != '\0')
    {
        folders.library = JoinPath(commandLineFolder, "Library");
        folders.caches = JoinPath(commandLineFolder, "Caches");
        return folders;
    }
    const bool haveHome = home != nullptr && home[0] != '\0';
    // XDG: a value that is not absolute is to be ignored.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        folders.library = JoinPath(xdgDataHome, "orvex3d");
    else if (haveHome)
        folders.library = JoinPath(JoinPath(home, ".local/share").view(), "orvex3d");
    if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/')
        folders.caches = JoinPath(xdgCacheHome, "orvex3d");
    else if (haveHome)
        folders.caches = JoinPath(JoinPath(home, ".cache").view(), "orvex3d");
    return folders;
}

namespace localfilesystem_detail
{
// The folders are computed on the first call, which C++ runs once even with several threads. The
// command line must be ready before that call, and the references handed out stay valid while the
// process runs.
const UserFolders& KeptUserFolders()
{
    static const UserFolders s_Folders = [] {
        const core::string given = GetFirstValueForArgument("user-folder");
        core::string home(kMemString);
        const char* homeText = std::getenv("HOME");
        if (homeText == nullptr || homeText[0] == '\0')
        {
            const passwd* entry = ::getpwuid(::getuid());
            homeText = entry != nullptr ? entry->pw_dir : nullptr;
        }
        return ComputeUserFolders(given.c_str(), std::getenv("XDG_DATA_HOME"), std::getenv("XDG_CACHE_HOME"), homeText);
    }();
    return s_Folders;
}
}

const core::string& GetUserLibraryDirectory()
{
    return localfilesystem_detail::KeptUserFolders().library;
}

const core::string& GetUserCachesDirectory()
{
    return localfilesystem_detail::KeptUserFolders().caches;
}

const core::string& GetMainBundlePath()
{
    static const core::string s_Path = localfilesystem_detail::ExecutableFolder();
    return s_Path;
}

bool SetExcludedFromBackup(const char* path, bool exclude)
{
    // The mark is the one-byte attribute backups look for; Linux keeps attributes a program may
    // set in the "user." namespace.
    static const char kAttribute[] = "user.com.apple.MobileBackup";
    if (path == nullptr)
        return false;
    if (exclude)
    {
        const unsigned char one = 1;
        // Flags of 0 create the attribute or replace it, so marking a file twice succeeds.
        return ::setxattr(path, kAttribute, &one, 1, 0) == 0;
    }
    return ::removexattr(path, kAttribute) == 0;
}
