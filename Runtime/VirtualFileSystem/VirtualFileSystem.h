// The upper half of the virtual file system: creates and destroys the global file system's
// memory handler ("mem:/"), installs the player-data archive over the data folder through a
// handler chain, and declares the seam through which the archive library supplies that
// archive's handler. Stands on the core's FileSystem; called on the main thread at start-up
// and shutdown (path resolution itself is safe from any thread).
#pragma once

#include "Runtime/Core/FileSystem.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

// What the archive library provides for the player-data archive: a handler that serves
// the archive's files below a folder, mounting an archive file into it, and its disposal.
struct PlayerDataArchiveHooks
{
    FileSystemHandler* (*create)(const char* folderPath);
    bool (*mountArchive)(FileSystemHandler* archiveHandler, const char* archivePath);
    void (*destroy)(FileSystemHandler* archiveHandler);
};
// Null removes the hooks. The hooks must outlive DestroyFileSystem.
void SetPlayerDataArchiveHooks(const PlayerDataArchiveHooks* hooks);
const PlayerDataArchiveHooks* GetPlayerDataArchiveHooks();

// Creates the memory handler (prefix "mem:/", label File) and hands it to GetFileSystem();
// it is mounted while acquired (FileSystem::AcquireMemoryFileSystem).
void CreateFileSystem();
// Unmounts and destroys the memory handler, the chain and the archive handler; the local
// handler is the default again. The file system itself and its local handler stay, so code
// that runs after shutdown still reaches the disk.
void DestroyFileSystem();
MemoryFileSystem* GetMemoryFileSystem();

// Serves the archive's files and the local disk together under the folder. A missing
// archive prints "Player data archive not found at `<path>`, using local filesystem" and
// leaves the local disk in charge; a failed mount prints "Failed to install Player data
// archive: <path>!". True when installed.
bool InstallPlayerDataArchive(const char* folderPath, const char* archivePath);
FileSystemHandler* GetPlayerDataArchiveHandler();
