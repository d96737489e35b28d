// Copy and move of files and directory trees between any two entries, whatever handlers
// serve them. A move tries the handler's own rename first, else copies and deletes, undoing
// its own partial work when a step fails; with flags 2 it replaces an existing destination,
// keeping it as '<destination>.bak' until the move has succeeded. Keeps no state; the
// entries belong to the calling thread.
#pragma once

#include "Runtime/Core/FileSystem.h"

#include <cstdint>

enum CopyOptions : uint32_t
{
    kCopyDeleteDestinationFirst = 1,
    kCopySkipExistingFile = 4,
};

enum MoveFlags : uint32_t
{
    kMoveReplaceWithBackup = 2, // the low two bits equal to 2
};

bool CopyFileOrDirectory(const FileSystemEntry& from, const FileSystemEntry& to, uint32_t options);
bool MoveByCopy(const FileSystemEntry& source, const FileSystemEntry& destination, uint32_t flags);
// On failure the entries' last error tells why (kFileSystemCrossDevice when the handlers differ).
bool MoveFileOrDirectory(const FileSystemEntry& source, const FileSystemEntry& destination, uint32_t flags);
