// The read-only "res:" handler: a path that begins with the prefix names the data asset of
// the application's asset catalog whose name is the rest of the path ('/' after the prefix
// skipped: "res:/a/b" and "res:a/b" are both "a/b"). Reads copy only the requested range.
// Each operation that calls the platform runs in its own autorelease pool. No lock: each open
// record belongs to its entry's thread.
#pragma once

#include "Runtime/Core/FileSystem.h"

#include <cstdint>

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* prefix);

    // The asset name of a path: the characters shared with the prefix and the '/' after them skipped.
    core::string GetAssetName(const char* path) const;

    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t behaviourFlags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    // False when nothing is open (unlike the other handlers).
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileSystemEntry& entry) override;
    bool SetFileLength(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(const FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    void AttachEntry(FileSystemEntry& entry) override { entry.SetHandlers(this, this); }
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() const override { return "AssetCatalog"; }
    bool GetParentDirectory(const char*, core::string&) override { return false; }
    const char* GetFileName(const char*) override { return nullptr; }
    bool IsDir(const FileSystemEntry&) override { return false; }
    bool IsFlag4Set(const FileSystemEntry& entry) override;
    bool IsSymLink(const FileSystemEntry& entry) override;
    DateTime GetLastModified(const FileSystemEntry& entry) override;
    bool IsLocked(const FileSystemEntry& entry) override;
    bool QueryOption(const FileSystemEntry&, uint32_t) override { return false; }
    bool SetFlags(const FileSystemEntry&, uint32_t, uint32_t) override { return false; }
    bool CreateAsFile(const FileSystemEntry&) override { return false; }
    bool CreateAsDir(const FileSystemEntry&) override { return false; }
    bool Delete(const FileSystemEntry&, bool) override { return false; }
    bool DeleteTree(const FileSystemEntry& entry) override;
    bool ResolveRealPath(const FileSystemEntry& entry, FileSystemEntry& out) override;
    bool Lock(FileSystemEntry&, int) override { return true; }
    bool Copy(const FileSystemEntry& from, const FileSystemEntry& to) override;
    bool Move(const FileSystemEntry& from, const FileSystemEntry& to) override;
    FilePathRecord QueryPathRecord(const FileSystemEntry&) override { return FilePathRecord(); }
    bool ExistsForMode(const FileSystemEntry& entry, uint32_t flag) override;
    bool Enumerate(const FileSystemEntry&, dynamic_array<FileEntryInfo>&, bool, void*, uint32_t) override { return false; }
    bool Touch(const FileSystemEntry& entry) override;
    bool Exists(const FileSystemEntry& entry) override;
    bool ReservedOperation(const FileSystemEntry& entry) override;

private:
    core::string m_Prefix;
};

// The asset catalog's entries in the global graphics-caps and session-state lists, put there by
// the shell's mount and taken off by its unmount: the catalog holds nothing that the graphics
// capabilities or a usage session could change, so both return at once.
void OnAssetCatalogGraphicsCapsReady();
void OnAssetCatalogSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsed);
