/*
 * Keeps the process-wide memory handler, handler chain and player-data archive handler in one
 * mutex-guarded record, and plugs them into the core file system. Installing an archive first
 * checks that its file exists, then builds the chain in a callback run by the file system, and
 * mounts the archive after the mutex is released. Hooks have to be set before an install, as the
 * archive handler comes from them, and must still be set at shutdown, which disposes of it through
 * them. The mutex is taken before the file system's own lock.
 */
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Threads/Mutex.h"

namespace virtualfilesystem_detail
{
// memory and chain are created and deleted in this file, archive belongs to the hooks' library,
// and hooks is a borrowed pointer. Access goes through the mutex.
struct Globals
{
    Mutex mutex;
    const PlayerDataArchiveHooks* hooks = nullptr;
    MemoryFileSystem* memory = nullptr;
    HandlerChain* chain = nullptr;
    FileSystemHandler* archive = nullptr;
};

Globals& Get()
{
    // Constructed on first use, so it also works when called from another file's static
    // initializer.
    static Globals s_Globals;
    return s_Globals;
}
}

void SetPlayerDataArchiveHooks(const PlayerDataArchiveHooks* hooks)
{
    virtualfilesystem_detail::Globals& g = virtualfilesystem_detail::Get();
    Mutex::AutoLock lock(g.mutex);
    g.hooks = hooks;
}

const PlayerDataArchiveHooks* GetPlayerDataArchiveHooks()
{
    virtualfilesystem_detail::Globals& g = virtualfilesystem_detail::Get();
    Mutex::AutoLock lock(g.mutex);
    return g.hooks;
}

void CreateFileSystem()
{
    virtualfilesystem_detail::Globals& g = virtualfilesystem_detail::Get();
    Mutex::AutoLock lock(g.mutex);
    // A repeated call keeps the existing handler, so pointers already handed out stay valid.
    if (g.memory != nullptr)
        return;
    g.memory = ORVEX_NEW(MemoryFileSystem, kMemFile)("mem:/");
    GetFileSystem().SetMemoryFileSystem(g.memory);
}

void DestroyFileSystem()
{
    virtualfilesystem_detail::Globals& g = virtualfilesystem_detail::Get();
    Mutex::AutoLock lock(g.mutex);
    FileSystem& fs = GetFileSystem();
    if (g.memory != nullptr)
    {
        fs.Unmount(g.memory);
        fs.SetMemoryFileSystem(nullptr);
        ORVEX_DELETE(g.memory, kMemFile);
        g.memory = nullptr;
    }
    // The order matters: the default handler is reset before the chain is deleted, so that new
    // lookups no longer reach it, and the chain goes before the archive handler it refers to.
    fs.SetDefaultHandler(nullptr);
    if (g.chain != nullptr)
    {
        ORVEX_DELETE(g.chain, kMemFile);
        g.chain = nullptr;
    }
    if (g.archive != nullptr)
    {
        if (g.hooks != nullptr && g.hooks->destroy != nullptr)
            g.hooks->destroy(g.archive);
        g.archive = nullptr;
    }
}

MemoryFileSystem* GetMemoryFileSystem()
{
    virtualfilesystem_detail::Globals& g = virtualfilesystem_detail::Get();
    Mutex::AutoLock lock(g.mutex);
    return g.memory;
}

FileSystemHandler* GetPlayerDataArchiveHandler()
{
    virtualfilesystem_detail::Globals& g = virtualfilesystem_detail::Get();
    Mutex::AutoLock lock(g.mutex);
    return g.archive;
}

namespace virtualfilesystem_detail
{
struct ArchiveInstall
{
    Globals* globals;
    const char* folderPath;
};

// Runs under the file system's writer lock: no path resolves between the archive handler's
// creation and the chain becoming the default handler.
FileSystemHandler* ChainOverArchive(FileSystemHandler* current, void* context)
{
    const ArchiveInstall& install = *static_cast<const ArchiveInstall*>(context);
    Globals& g = *install.globals;
    // Returning the current handler leaves the default unchanged. This covers a repeated install,
    // where the chain already exists, and missing hooks.
    if (g.archive != nullptr || g.hooks == nullptr || g.hooks->create == nullptr)
        return current;
    g.archive = g.hooks->create(install.folderPath);
    if (g.archive == nullptr)
        return current;
    g.chain = ORVEX_NEW(HandlerChain, kMemFile)();
    g.chain->Push(&GetFileSystem().LocalHandler());
    g.chain->Push(g.archive); // the archive is the top
    return g.chain;
}
}

bool InstallPlayerDataArchive(const char* folderPath, const char* archivePath)
{
    const FileSystemEntry archive(archivePath);
    if (archive.Handler() == nullptr || !archive.Exists())
    {
        PrintToConsole("Player data archive not found at `%s`, using local filesystem\n", archivePath != nullptr ? archivePath : "");
        return false;
    }
    virtualfilesystem_detail::Globals& g = virtualfilesystem_detail::Get();
    FileSystemHandler* handler = nullptr;
    // Copied out under the lock so that the mount itself runs with the mutex free and may call
    // functions here that take it.
    bool (*mountArchive)(FileSystemHandler*, const char*) = nullptr;
    {
        // This mutex before the file system's writer lock, as in DestroyFileSystem.
        Mutex::AutoLock lock(g.mutex);
        virtualfilesystem_detail::ArchiveInstall install = { &g, folderPath };
        GetFileSystem().ChangeDefaultHandler(&virtualfilesystem_detail::ChainOverArchive, &install);
        // Read from the globals because a repeated install creates nothing: the further archive is
        // then mounted into the handler that already exists.
        handler = g.archive;
        if (g.hooks != nullptr)
            mountArchive = g.hooks->mountArchive;
    }
    // Without an archive library nothing can read the file: a failed install, said so.
    if (handler == nullptr || mountArchive == nullptr || !mountArchive(handler, archivePath))
    {
        PrintToConsole("Failed to install Player data archive: %s!\n", archivePath);
        return false;
    }
    return true;
}
