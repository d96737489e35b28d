// Archive contents as files: ArchiveFileSystem serves the nodes of mounted archives under a
// mount path (the player-data archive over the data folder, loaded bundles under
// "archive:/"), handing out ArchiveReadFile objects that read a node through its reader.
// AssetBundleFileSystem is the process-wide "archive:/" handler: mounted in the global file
// system while at least one bundle is mounted. The tables are guarded by one recursive
// mutex; reads through open files synchronise in the reader.
#pragma once

#include "Runtime/Core/FileSystem.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

// One open node: keeps its reader alive and its file open.
class ArchiveReadFile : public IFile
{
public:
    ArchiveReadFile(ArchiveStorageReader* reader, const StorageNode& node);
    ~ArchiveReadFile() override { Close(); }

    bool IsValid() override { return m_Reader != nullptr; }
    bool Close() override;
    // At exactly the node's size: true with count 0; further: false.
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(uint64_t size, void* buffer, uint64_t* count) override { return ReadAt(m_Position, size, buffer, count); }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    // A target at or past the node's size is refused.
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetFileLength(uint64_t) override { return false; }
    uint64_t Size() override { return m_Node.m_Size; }
    bool IsSeekable() override { return true; }

private:
    ArchiveStorageReader* m_Reader;
    StorageNode m_Node;
    uint64_t m_Position = 0;
};

class ArchiveFileSystem : public FileSystemHandler
{
public:
    // One trailing '/' of the mount path is dropped ("archive:/" is kept as "archive:").
    explicit ArchiveFileSystem(const char* mountPath);
    ~ArchiveFileSystem() override;

    // Opens the archive at the path and mounts it; false when unreadable or already mounted.
    bool MountArchive(const char* archivePath, const char* mountPrefix);
    // The caller keeps the reader alive until it is removed.
    bool AddArchive(ArchiveStorageReader* reader);
    bool RemoveArchive(ArchiveStorageReader* reader);
    bool HasArchives();
    core::string ToArchivePath(const char* path);
    bool FindNode(const char* path, ArchiveStorageReader** reader, const StorageNode** node);
    const core::string& GetMountPath() const { return m_MountPath; }

    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t behaviourFlags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* count) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileSystemEntry& entry) override;
    bool SetFileLength(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(const FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileSystemEntry& entry) override { entry.SetHandlers(this, this); }
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() const override { return "Archive"; }
    bool GetParentDirectory(const char* path, core::string& out) override;
    const char* GetFileName(const char* path) override { return path; }
    bool IsDir(const FileSystemEntry& entry) override;
    bool IsFlag4Set(const FileSystemEntry&) override { return false; }
    bool IsSymLink(const FileSystemEntry&) override { return false; }
    DateTime GetLastModified(const FileSystemEntry&) override { return DateTime(); }
    bool IsLocked(const FileSystemEntry&) override { return false; }
    bool QueryOption(const FileSystemEntry&, uint32_t) override { return false; }
    bool SetFlags(const FileSystemEntry&, uint32_t, uint32_t) override { return false; }
    bool CreateAsFile(const FileSystemEntry&) override { return false; }
    bool CreateAsDir(const FileSystemEntry&) override { return false; }
    bool Delete(const FileSystemEntry&, bool) override { return false; }
    bool DeleteTree(const FileSystemEntry&) override { return false; }
    bool ResolveRealPath(const FileSystemEntry&, FileSystemEntry&) override { return false; }
    bool Lock(FileSystemEntry&, int) override { return false; }
    bool Copy(const FileSystemEntry&, const FileSystemEntry&) override { return false; }
    FilePathRecord QueryPathRecord(const FileSystemEntry&) override { return FilePathRecord(); }
    bool ExistsForMode(const FileSystemEntry&, uint32_t) override { return false; }
    bool Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter) override;
    bool Touch(const FileSystemEntry&) override { return false; }
    bool Exists(const FileSystemEntry& entry) override;

private:
    typedef std::pair<ArchiveStorageReader*, const StorageNode*> NodeRef;
    static IFile* OpenFileOf(const FileSystemEntry& entry) { return static_cast<IFile*>(entry.HandlerData()); }

    core::string m_MountPath;
    std::vector<ArchiveStorageReader*> m_Archives;
    std::unordered_map<std::string, ArchiveStorageReader*> m_ArchivesByPath;
    Mutex m_Mutex;
    std::map<std::string, NodeRef> m_Nodes;
};

// The "archive:/" handler of loaded bundles.
class AssetBundleFileSystem : public FileSystemHandler
{
public:
    AssetBundleFileSystem();
    ~AssetBundleFileSystem() override;

    bool MountBundle(ArchiveStorageReader* reader);
    void UnmountBundle(ArchiveStorageReader* reader);
    ArchiveFileSystem* GetArchive() const { return m_Archive; }
    bool IsRegistered() const { return m_Registered; }

    bool Open(FileSystemEntry&, FileOpenMode, uint32_t) override { return false; }
    bool ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileSystemEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileSystemEntry&) override { return false; }
    bool Seek(FileSystemEntry&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(const FileSystemEntry&) override { return 0; }
    bool SetFileLength(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(const FileSystemEntry&) override { return 0; }

    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    void AttachEntry(FileSystemEntry& entry) override;
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() const override { return "ArchiveRedirect"; }
    bool IsDir(const FileSystemEntry&) override { return false; }
    bool CreateAsDir(const FileSystemEntry&) override { return false; }
    bool Delete(const FileSystemEntry&, bool) override { return false; }
    bool Enumerate(const FileSystemEntry&, dynamic_array<FileEntryInfo>&, bool, void*, uint32_t) override { return false; }
    bool Exists(const FileSystemEntry&) override { return false; }

private:
    void UnregisterIfUnused();

    ArchiveFileSystem* m_Archive = nullptr;
    core::string m_MountPath;
    bool m_Registered = false;
    Mutex m_Mutex;
};

// The process-wide instance, created on first use; destroyed by the static cleanup pass.
AssetBundleFileSystem& GetAssetBundleFileSystem();

// Hands the player-data archive handler to the virtual file system (idempotent).
void InstallPlayerDataArchiveHooks();
