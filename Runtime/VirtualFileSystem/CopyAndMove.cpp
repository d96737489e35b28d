/*
 * Copies and moves files and directories, also between different file system handlers. A move
 * first asks the handler to do it in one step; if the handler cannot, the data is copied and the
 * source deleted, with the old destination set aside as a backup when the flags ask for it. A
 * failed step tries to undo the earlier ones, and a message is logged where that does not succeed.
 * The reason for a failure travels in the entries' last error, which also decides whether copying
 * is tried at all.
 */
#include "Runtime/VirtualFileSystem/CopyAndMove.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"

#include <algorithm>
#include <string>

namespace copyandmove_detail
{
// Upper limit of the copy buffer in bytes; a smaller file gets a buffer of just its own size.
constexpr uint64_t kCopyChunk = 65536;

// Tells whether one handler can do the operation on both entries by itself. Two entries without a
// handler also compare equal, so callers must check for null separately.
bool SameHandlers(const FileSystemEntry& a, const FileSystemEntry& b)
{
    return a.Handler() == b.Handler() && a.AccessorHandler() == b.AccessorHandler();
}

bool DeleteEntry(const FileSystemEntry& entry, bool recursive)
{
    return entry.Handler() != nullptr && entry.Handler()->Delete(entry, recursive);
}

// Cleaning up a destination the failed copy never created needs nothing: that is no failure.
bool CleanUp(const FileSystemEntry& entry, bool recursive)
{
    if (entry.Handler() == nullptr)
        return false;
    return !entry.Handler()->Exists(entry) || entry.Handler()->Delete(entry, recursive);
}

void LogCleanupFailure(const FileSystemEntry& source, const FileSystemEntry& destination)
{
    LogMessage(FormatString("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.", source.Path(), destination.Path()).c_str(),
               0, "", __LINE__, kLogModeError);
}

// Last resort, when the old state could not be restored: the message names the place where the
// data can still be found.
void LogRollbackFailure(const FileSystemEntry& source, const FileSystemEntry& destination, const char* backup)
{
    LogMessage(FormatString("Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'",
                            source.Path(), destination.Path(), backup)
                   .c_str(),
               0, "", __LINE__, kLogModeError | kLogModeFatal);
}

bool CopyBytes(const FileSystemEntry& from, const FileSystemEntry& to)
{
    FileAccessor in;
    FileAccessor out;
    // The source is opened first, so a source that cannot be opened leaves the destination
    // untouched.
    if (!in.Open(FileSystemEntry(from), kFileRead, 0) || !out.Open(FileSystemEntry(to), kFileWrite, 0))
        return false;
    // An empty source is copied once the destination is open: a close has no bytes to lose.
    const uint64_t size = in.Size();
    if (size == 0)
        return true;
    const uint64_t bufferSize = std::min(size, kCopyChunk);
    uint8_t* buffer = static_cast<uint8_t*>(ORVEX_MALLOC(kMemTempAlloc, bufferSize));
    uint64_t written = 0;
    bool ok = true;
    while (ok && written < size)
    {
        uint64_t count = 0;
        // The request never goes beyond the size taken at the start: 150000 bytes are read as
        // 65536, 65536 and 18928. A read of zero bytes counts as a failure, otherwise a source
        // that became shorter would keep the loop running forever.
        ok = in.Read(std::min(bufferSize, size - written), buffer, &count) && count > 0;
        uint64_t wrote = 0;
        ok = ok && out.Write(count, buffer, &wrote) && wrote == count;
        written += wrote;
    }
    ORVEX_FREE(kMemTempAlloc, buffer);
    if (!ok)
        return false;
    // Closed explicitly to get the result, because bytes already accepted by Write can still be
    // lost at this point. A partial destination is left for the caller to clean up.
    return out.Close();
}

// The entry of `path` + "." + extension, as a fresh resolution.
FileSystemEntry Derived(const FileSystemEntry& entry, const char* extension)
{
    FileSystemEntry derived;
    derived.Resolve(AppendPathExtension(entry.Path(), extension).c_str());
    return derived;
}
}

using namespace copyandmove_detail;

// Directories are copied by recursion, one entry at a time. The first child that fails ends the
// copy, and what was copied before it stays at the destination.
bool CopyFileOrDirectory(const FileSystemEntry& from, const FileSystemEntry& to, uint32_t options)
{
    if (from.Handler() == nullptr || to.Handler() == nullptr)
        return false;
    // The result is not checked, so a destination that was not there does not stop the copy.
    if ((options & kCopyDeleteDestinationFirst) != 0)
        to.Handler()->Delete(to, true);
    if (from.Handler()->IsDir(from))
    {
        dynamic_array<FileEntryInfo> items(kMemTempAlloc);
        from.Handler()->Enumerate(from, items, false, nullptr, 0);
        to.Handler()->CreateAsDir(to);
        for (const FileEntryInfo& item : items)
        {
            const FileSystemEntry child(item.path);
            const std::string target = std::string(to.Path()) + "/" + child.GetFileName();
            const FileSystemEntry childTarget(target.c_str());
            // Children get this option whatever the caller passed; the caller's options apply to
            // the top entry only.
            if (!CopyFileOrDirectory(child, childTarget, kCopyDeleteDestinationFirst))
                return false;
        }
        return true;
    }
    // Stands after the directory branch, so it concerns files only. The existing file is kept and
    // counts as success.
    if ((options & kCopySkipExistingFile) != 0 && to.Handler()->Exists(to))
        return true;
    if (SameHandlers(from, to))
        return from.Handler()->Copy(from, to);
    return CopyBytes(from, to);
}

// Copies, then removes the source. A source directory is first renamed to its "tmp" name, so its
// own path disappears in one step before the slower recursive delete begins.
bool MoveByCopy(const FileSystemEntry& source, const FileSystemEntry& destination, uint32_t flags)
{
    if (!CopyFileOrDirectory(source, destination, flags))
    {
        if (!CleanUp(destination, true))
            LogCleanupFailure(source, destination);
        return false;
    }
    if (source.Handler() != nullptr)
    {
        if (source.Handler()->IsDir(source))
        {
            FileSystemEntry temporary = Derived(source, "tmp");
            const FileSystemEntry* toDelete = &temporary;
            // The derived path may belong to another handler. Renaming is then impossible and the
            // source is deleted where it is.
            if (!SameHandlers(temporary, source))
            {
                source.SetLastError(kFileSystemCrossDevice);
                toDelete = &source;
            }
            else if (!source.Handler()->Move(source, temporary))
            {
                const FileSystemError error = source.LastError();
                // These two errors only mean that the rename is unavailable. With another error
                // the move is given up: the source still has its name, so removing the copy is
                // enough.
                if (error != kFileSystemCrossDevice && error != kFileSystemNotSupported)
                {
                    if (!CleanUp(destination, true))
                        LogCleanupFailure(source, destination);
                    return false;
                }
                toDelete = &source;
            }
            if (DeleteEntry(*toDelete, true))
                return true;
            // Callers look for the reason on the source, while the failed delete left it on the
            // entry that was deleted. The recursive delete may have removed part of the tree,
            // hence the copy back.
            source.SetLastError(toDelete->LastError());
            // Put the source back from the copy.
            if (!CopyFileOrDirectory(destination, source, kCopySkipExistingFile))
                LogRollbackFailure(source, destination, destination.Path());
            return false;
        }
        if (DeleteEntry(source, false))
            return true;
    }
    // Reached only for a file whose source could not be deleted, as the directory branch returns
    // in every case. Removing the copy leaves the file in one place, and the move still reports
    // failure.
    if (DeleteEntry(destination, false))
        return false;
    LogCleanupFailure(source, destination);
    return false;
}

bool MoveFileOrDirectory(const FileSystemEntry& source, const FileSystemEntry& destination, uint32_t flags)
{
    if (SameHandlers(source, destination) && source.Handler() != nullptr)
    {
        if (source.Handler()->Move(source, destination))
            return true;
        const FileSystemError error = source.LastError();
        // Only an unsupported or cross-device move goes on to copying. Other errors are final, and
        // nothing has been set aside yet.
        if (error != kFileSystemNotSupported && error != kFileSystemCrossDevice)
            return false;
    }
    else
        source.SetLastError(kFileSystemCrossDevice);

    // A backup is made only if both low flag bits match the mode and there is a destination to
    // save.
    const bool backup = (flags & 3) == kMoveReplaceWithBackup && destination.Handler() != nullptr && destination.Handler()->Exists(destination);
    FileSystemEntry backupEntry;
    if (backup)
    {
        backupEntry = Derived(destination, "bak");
        // The backup is made by renaming, which needs the same handlers on both sides. Refusing
        // here comes before anything has changed.
        if (!SameHandlers(backupEntry, destination))
        {
            destination.SetLastError(kFileSystemCrossDevice);
            return false;
        }
        if (!destination.Handler()->Move(destination, backupEntry))
            return false;
        backupEntry.SetFlags(11, 3);
    }
    if (MoveByCopy(source, destination, flags))
    {
        // The data has already arrived, so a backup that cannot be deleted is logged but does not
        // turn the move into a failure.
        if (backup && !DeleteEntry(backupEntry, true))
            LogMessage(FormatString("Unable to delete backup after file move operation from '%s' to '%s'.", source.Path(), destination.Path()).c_str(), 0,
                       "", __LINE__, kLogModeError);
        return true;
    }
    if (!backup)
        return false;
    if (SameHandlers(backupEntry, destination))
    {
        // The old destination is back in place, but the result is still false because the
        // requested move did not happen.
        if (backupEntry.Handler()->Move(backupEntry, destination))
            return false;
    }
    else
        backupEntry.SetLastError(kFileSystemCrossDevice);
    LogRollbackFailure(source, destination, backupEntry.Path());
    return false;
}
