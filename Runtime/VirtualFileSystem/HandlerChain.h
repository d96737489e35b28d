// A stack of handlers behind one handler, asked from the top (the last pushed) down: the
// player-data archive over the local disk, so that both serve one folder. The chain does not
// own its handlers. An entry attached to the chain is routed again on every operation until
// an Open succeeds, which re-targets it at the handler that opened it.
#pragma once

#include "Runtime/Core/FileSystem.h"

#include <vector>

class HandlerChain : public FileSystemHandler
{
public:
    void Push(FileSystemHandler* handler) { m_Handlers.push_back(handler); }
    size_t GetCount() const { return m_Handlers.size(); }

    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t behaviourFlags) override;
    bool ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileSystemEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileSystemEntry&) override { return true; } // nothing is open through the chain
    bool Seek(FileSystemEntry&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(const FileSystemEntry&) override { return 0; }
    bool SetFileLength(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(const FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileSystemEntry& entry) override { entry.SetHandlers(this, this); }
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() const override { return "Chain"; }
    bool GetParentDirectory(const char* path, core::string& out) override;
    const char* GetFileName(const char* path) override;
    bool IsDir(const FileSystemEntry& entry) override;
    bool IsFlag4Set(const FileSystemEntry& entry) override;
    bool IsSymLink(const FileSystemEntry& entry) override;
    DateTime GetLastModified(const FileSystemEntry& entry) override;
    bool IsLocked(const FileSystemEntry& entry) override;
    bool QueryOption(const FileSystemEntry& entry, uint32_t option) override;
    bool SetFlags(const FileSystemEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(const FileSystemEntry& entry) override;
    bool CreateAsDir(const FileSystemEntry& entry) override;
    bool Delete(const FileSystemEntry& entry, bool recursive) override;
    // The chain's own recursive delete, answering what it answered.
    bool DeleteTree(const FileSystemEntry& entry) override { return Delete(entry, true); }
    bool ResolveRealPath(const FileSystemEntry& entry, FileSystemEntry& out) override;
    bool Lock(FileSystemEntry& entry, int operation) override;
    bool Copy(const FileSystemEntry& from, const FileSystemEntry& to) override;
    bool Move(const FileSystemEntry& from, const FileSystemEntry& to) override;
    FilePathRecord QueryPathRecord(const FileSystemEntry& entry) override;
    bool ExistsForMode(const FileSystemEntry& entry, uint32_t flag) override;
    // Every handler appends to the same array (the top first).
    bool Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter) override;
    bool Touch(const FileSystemEntry&) override { return false; }
    bool Exists(const FileSystemEntry& entry) override;
    bool ReservedOperation(const FileSystemEntry& entry) override;

private:
    // The first handler from the top that has the path, or null.
    FileSystemHandler* Owner(const FileSystemEntry& entry);

    std::vector<FileSystemHandler*> m_Handlers;
};
