// Files and folders kept in memory under a path prefix ("mem:/" for the global one), the
// open-file interface IFile with its memory implementation MemoryFile, and entries over a
// caller's memory block (CreateMemoryFileEntry). Node names ignore ASCII case; a node's data
// is shared copy-on-write between copies. One recursive mutex guards the nodes; open files
// read and write through their data object's own lock.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/FileSystem.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/MemoryFileData.h"

#include <map>

// An open file, whatever stores it.
class IFile
{
public:
    virtual ~IFile() = default;
    virtual bool IsValid() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* count) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* count) = 0;
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetFileLength(uint64_t size) = 0;
    virtual uint64_t Size() = 0;
    virtual bool IsSeekable() = 0;
};

// An open file over a MemoryFileData; holds one reference to it.
class MemoryFile : public IFile
{
public:
    // Without data a new table of 8 KiB blocks is made under the label.
    MemoryFile(MemLabelIdentifier label, MemoryFileData* data, FileOpenMode mode);
    ~MemoryFile() override;

    bool IsValid() override { return m_Data != nullptr; }
    bool Close() override;
    // At or past the end: true with count 0.
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(uint64_t size, const void* data, uint64_t* count) override;
    // Refused past the end.
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetFileLength(uint64_t size) override;
    uint64_t Size() override;
    bool IsSeekable() override { return true; }

    MemoryFileData* GetData() const { return m_Data; }

private:
    MemoryFileData* m_Data;
    FileOpenMode m_Mode;
    uint64_t m_Position;
};

struct MemoryFileNode
{
    MemoryFileData* data = nullptr; // null for a directory
    DateTime lastModified;
    uint32_t openState = 8; // 8 idle, 1 opened for reading, 2 opened for writing
    uint32_t flags = 0;
    bool copyOnWrite = false;
    core::string displayPath; // the name as first given, when it differs from the key
};

class MemoryFileSystem : public FileSystemHandler
{
public:
    static constexpr uint64_t kBlockSize = 8192;
    enum OpenState : uint32_t
    {
        kOpenForReading = 1,
        kOpenForWriting = 2,
        kIdle = 8,
    };

    // "mem:/" is kept as "mem:". Only paths that begin with the prefix are served: a local
    // path with "mem:" in one of its folder names stays on the disk.
    explicit MemoryFileSystem(const char* prefix);
    ~MemoryFileSystem() override;

    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t behaviourFlags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* count) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileSystemEntry& entry) override;
    bool SetFileLength(FileSystemEntry& entry, uint64_t size) override;
    uint64_t Size(const FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileSystemEntry& entry) override;
    void DetachEntry(FileSystemEntry& entry) override;
    const char* GetName() const override { return "Memory"; }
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
    // Deletes nothing: a whole tree goes only through Delete with recursive set.
    bool DeleteTree(const FileSystemEntry&) override { return false; }
    bool ResolveRealPath(const FileSystemEntry& entry, FileSystemEntry& out) override;
    bool Lock(FileSystemEntry& entry, int operation) override;
    bool Copy(const FileSystemEntry& from, const FileSystemEntry& to) override;
    bool Move(const FileSystemEntry& from, const FileSystemEntry& to) override;
    FilePathRecord QueryPathRecord(const FileSystemEntry& entry) override;
    bool ExistsForMode(const FileSystemEntry& entry, uint32_t flag) override;
    bool Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter) override;
    bool Touch(const FileSystemEntry& entry) override;
    bool Exists(const FileSystemEntry& entry) override;
    bool ReservedOperation(const FileSystemEntry& entry) override;

    // The node key of a path: what follows the prefix, without leading '/' and one
    // trailing '/', ASCII letters lower-cased.
    core::string MakeKey(const char* path) const;
    // The node of the path, created (without parents) when missing.
    MemoryFileNode* CreateNode(const char* path, bool asDirectory);
    MemoryFileNode* FindNode(const char* path);
    const core::string& GetPrefix() const { return m_Prefix; }

private:
    typedef std::map<core::string, MemoryFileNode*> NodeMap;

    core::string StripPrefix(const char* path) const; // after the prefix, '/' trimmed, case kept
    void DestroyNode(MemoryFileNode* node);
    static bool IsBelow(const core::string& key, const core::string& start);

    core::string m_Prefix;
    NodeMap m_Nodes;
    Mutex m_Mutex;
};

// An entry with no file-system handler whose open-file operations go to the IFile. Opening
// it succeeds at once; closing destroys the adapter (and the file, when owned), so the
// entry serves one open.
FileSystemEntry CreateIFileEntry(MemLabelIdentifier label, IFile* file, bool owning);
// The caller's block as a file in the given mode (taken over and freed under the label
// when takeOwnership is set, else borrowed); read and write it through a FileAccessor.
FileSystemEntry CreateMemoryFileEntry(MemLabelIdentifier label, FileOpenMode mode, void* data, uint64_t size, bool takeOwnership);
