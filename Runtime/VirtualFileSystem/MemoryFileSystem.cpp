/*
 * Keeps a file tree in memory as one flat, sorted map from lower-case path to node; a node without
 * a byte store is a folder. Opening a path finds or creates its node and hangs a MemoryFile on the
 * entry, and reads and writes then go through that object to the store without the tree's mutex.
 * The mutex guards the map and the node state, and nested calls take it again, so it must allow
 * recursive locking. The last part wraps a single IFile as an entry, independent of the tree.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/StringUtilities.h"

#include <cstring>
#include <vector>

// ---- MemoryFile ---------------------------------------------------------------------------

MemoryFile::MemoryFile(MemLabelIdentifier label, MemoryFileData* data, FileOpenMode mode)
    : m_Data(data)
    , m_Mode(mode)
    , m_Position(0)
{
    // A given store gains a reference and the caller keeps its own. Without one, the file creates
    // an empty store and owns its first reference. Either way Close has exactly one reference to
    // drop.
    if (m_Data != nullptr)
        m_Data->Retain();
    else
        m_Data = ORVEX_NEW(MultiBlocksMemoryFileData, label)(label, MemoryFileSystem::kBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

// Clearing the pointer makes a second Close harmless, such as the destructor's after an explicit
// one. From then on reads and writes fail and the size is 0.
bool MemoryFile::Close()
{
    if (m_Data != nullptr)
    {
        m_Data->ReleaseData();
        m_Data = nullptr;
    }
    return true;
}

// Only the read and read-write modes may read. A read at or past the end succeeds with count 0 and
// leaves the position alone. Otherwise the position moves behind the bytes really copied, so a
// following Read continues from a ReadAt.
bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    *count = 0;
    if (m_Data == nullptr || (m_Mode != kFileRead && m_Mode != kFileReadWrite))
        return false;
    if (position >= m_Data->GetSize())
        return true;
    const uint64_t n = m_Data->Read(position, size, buffer);
    m_Position = position + n;
    *count = n;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* count)
{
    return ReadAt(m_Position, size, buffer, count);
}

// True does not mean that everything was written: the store may take less, and callers have to
// compare the count. Writing 5 bytes at 8 into a borrowed block of 10 returns true with count 2
// and position 10.
bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count)
{
    *count = 0;
    if (m_Data == nullptr || m_Mode == kFileRead)
        return false;
    const uint64_t n = m_Data->Write(position, size, data);
    m_Position = position + n;
    *count = n;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* count)
{
    return WriteAt(m_Position, size, data, count);
}

// From the end, the offset counts backwards: size 100 and offset 10 give 90. A target equal to the
// size is allowed, which is how append mode starts. A target below 0 or beyond the size is refused
// and the position stays.
bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    const int64_t size = static_cast<int64_t>(Size());
    int64_t target = offset;
    if (origin == kFileOriginEnd)
        target = size - offset;
    else if (origin == kFileOriginCurrent)
        target = static_cast<int64_t>(m_Position) + offset;
    if (target < 0 || target > size)
        return false;
    m_Position = static_cast<uint64_t>(target);
    return true;
}

// The position is not touched, so after a shrink it can lie past the end; ReadAt then reports
// success with count 0.
bool MemoryFile::SetFileLength(uint64_t size)
{
    if (m_Data == nullptr || m_Mode == kFileRead)
        return false;
    m_Data->SetSize(size);
    return true;
}

uint64_t MemoryFile::Size()
{
    return m_Data != nullptr ? m_Data->GetSize() : 0;
}

// ---- MemoryFileSystem ---------------------------------------------------------------------

namespace memoryfilesystem_detail
{
// Close sets the handler data to null, so the entry methods below test the result before using it
// and treat null as not open.
MemoryFile* OpenFile(const FileSystemEntry& entry)
{
    return static_cast<MemoryFile*>(entry.HandlerData());
}

bool HasPrefix(const core::string& text, const core::string& prefix)
{
    return text.size() >= prefix.size() && std::memcmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}
}

MemoryFileSystem::MemoryFileSystem(const char* prefix)
    : m_Prefix(prefix != nullptr ? prefix : "", kMemFile)
{
    // A prefix given as "mem:/" is kept as "mem:", because Enumerate and StripPrefix both deal
    // with the slash after it themselves.
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.resize(m_Prefix.size() - 1);
    // The root folder lives under the empty key. Without this node, looking up or enumerating the
    // root would fail.
    m_Nodes[core::string(kMemFile)] = ORVEX_NEW(MemoryFileNode, kMemFile)();
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& item : m_Nodes)
        DestroyNode(item.second);
    m_Nodes.clear();
}

// Drops only the node's own reference. A file still open over the store holds another, so its
// bytes outlive the node.
void MemoryFileSystem::DestroyNode(MemoryFileNode* node)
{
    if (node->data != nullptr)
        node->data->ReleaseData();
    ORVEX_DELETE(node, kMemFile);
}

// With the prefix "mem:", the path "mem:/Save/A/" becomes "Save/A". The letter case is kept
// because this form is also the one shown to users; MakeKey folds it.
core::string MemoryFileSystem::StripPrefix(const char* path) const
{
    if (path == nullptr)
        path = "";
    // Anchored: a path merely containing the prefix somewhere is not below it. The handler
    // only ever sees such a path when it names a local file ("/home/u/mem:/save"), and
    // keying it as "save" would put that file's bytes in memory.
    if (!m_Prefix.empty() && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0)
        path += m_Prefix.size();
    while (*path == '/')
        ++path;
    core::string rest(path, kMemFile);
    ConvertBackslashes(rest);
    if (!rest.empty() && rest.back() == '/')
        rest.resize(rest.size() - 1);
    return rest;
}

// Folding replaces characters one for one, so a key is as long as its display path. Move relies on
// that when it cuts a display path by the length of a key.
core::string MemoryFileSystem::MakeKey(const char* path) const
{
    core::string key = StripPrefix(path);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = ToLowerASCII(key[i]);
    return key;
}

// Returns the node already at the path even when it is of the other kind, so a caller that wants a
// file must still check data for null. Parent folders are neither required nor created.
MemoryFileNode* MemoryFileSystem::CreateNode(const char* path, bool asDirectory)
{
    Mutex::AutoLock lock(m_Mutex);
    const core::string display = StripPrefix(path);
    const core::string key = MakeKey(path);
    auto found = m_Nodes.find(key);
    if (found != m_Nodes.end())
        return found->second;
    MemoryFileNode* node = ORVEX_NEW(MemoryFileNode, kMemFile)();
    // Stored only when the case differs from the key. An empty displayPath therefore means that
    // the key itself is the spelling to show.
    if (display != key)
        node->displayPath = display;
    if (!asDirectory)
        node->data = ORVEX_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, kBlockSize);
    m_Nodes[key] = node;
    return node;
}

// The lock ends with the return, so a caller that looks into the node must hold the mutex around
// both the call and the use. Exists only compares the result with null and needs no outer lock.
MemoryFileNode* MemoryFileSystem::FindNode(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    auto found = m_Nodes.find(MakeKey(path));
    return found != m_Nodes.end() ? found->second : nullptr;
}

// The start itself counts as below, except for the root. The character after the start must be a
// slash: "save/a" is below "save", but "save-1" is not.
bool MemoryFileSystem::IsBelow(const core::string& key, const core::string& start)
{
    if (start.empty())
        return !key.empty();
    if (key.size() < start.size() || CompareStringsNoCaseN(key.c_str(), start.c_str(), start.size()) != 0)
        return false;
    return key.size() == start.size() || key[start.size()] == '/';
}

bool MemoryFileSystem::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    // The cast turns a negative mode into a large number, so one comparison rejects both ends of
    // the range.
    if (static_cast<unsigned>(mode) > kFileAppend)
        return false;
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (mode == kFileRead)
        {
            MemoryFileNode* node = FindNode(entry.Path());
            // Only a file being written turns a reader away, so several readers can share one
            // store. A folder also passes: its data is null, and MemoryFile then creates an empty
            // store of its own.
            if (node != nullptr && !(node->data != nullptr && node->openState == kOpenForWriting))
            {
                node->openState = kOpenForReading;
                file = ORVEX_NEW(MemoryFile, kMemFile)(kMemFile, node->data, kFileRead);
            }
        }
        else
        {
            MemoryFileNode* node = CreateNode(entry.Path(), false);
            // CreateNode may have returned a folder or a file that already has a writer; both
            // leave file null and the open fails. Open readers do not stop a writer.
            if (node->data != nullptr && node->openState != kOpenForWriting)
            {
                // After a Copy two nodes share one store. The clone has to be made before the new
                // file takes its reference and before the truncation below, or emptying this file
                // would empty the other one too.
                if (node->copyOnWrite)
                {
                    MemoryFileData* own = node->data->Clone();
                    node->data->ReleaseData();
                    node->data = own;
                    node->copyOnWrite = false;
                }
                node->openState = kOpenForWriting;
                file = ORVEX_NEW(MemoryFile, kMemFile)(kMemFile, node->data, mode);
                // Write mode empties the file, append mode starts at its end, and read-write mode
                // keeps the bytes and starts at 0. Append only sets the starting position; a later
                // Seek or WriteAt can go elsewhere.
                const bool prepared = mode == kFileWrite ? file->SetFileLength(0) : mode == kFileAppend ? file->Seek(0, kFileOriginEnd) : true;
                if (!prepared)
                {
                    ORVEX_DELETE(file, kMemFile);
                    file = nullptr;
                    if (node->data->GetRefCount() == 1)
                        node->openState = kIdle;
                }
            }
        }
    }
    if (file == nullptr)
        return false;
    if (!file->IsValid())
    {
        ORVEX_DELETE(file, kMemFile);
        entry.SetLastError(kFileSystemFailure);
        return false;
    }
    entry.SetHandlers(this, this);
    entry.SetHandlerData(file);
    entry.SetLastError(kFileSystemNoError);
    return true;
}

bool MemoryFileSystem::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    MemoryFile* file = memoryfilesystem_detail::OpenFile(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, count);
}

bool MemoryFileSystem::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    MemoryFile* file = memoryfilesystem_detail::OpenFile(entry);
    return file != nullptr && file->Read(size, buffer, count);
}

bool MemoryFileSystem::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count)
{
    MemoryFile* file = memoryfilesystem_detail::OpenFile(entry);
    return file != nullptr && file->WriteAt(position, size, data, count);
}

bool MemoryFileSystem::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* count)
{
    MemoryFile* file = memoryfilesystem_detail::OpenFile(entry);
    return file != nullptr && file->Write(size, data, count);
}

bool MemoryFileSystem::Close(FileSystemEntry& entry)
{
    MemoryFile* file = memoryfilesystem_detail::OpenFile(entry);
    if (file == nullptr)
        return true;
    // The file is deleted first because its destructor drops its reference to the store. With one
    // open file the count goes from 2 to 1, and only then can the check below see that the node is
    // alone. While another file is open over the store, the state is kept.
    ORVEX_DELETE(file, kMemFile);
    entry.SetLastError(kFileSystemNoError);
    entry.SetHandlerData(nullptr);
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.Path());
    if (node != nullptr && (node->data == nullptr || node->data->GetRefCount() == 1))
        node->openState = kIdle;
    return true;
}

bool MemoryFileSystem::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    MemoryFile* file = memoryfilesystem_detail::OpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(const FileSystemEntry& entry)
{
    MemoryFile* file = memoryfilesystem_detail::OpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetFileLength(FileSystemEntry& entry, uint64_t size)
{
    MemoryFile* file = memoryfilesystem_detail::OpenFile(entry);
    return file != nullptr && file->SetFileLength(size);
}

uint64_t MemoryFileSystem::Size(const FileSystemEntry& entry)
{
    // An open entry asks its own file, so the answer holds even after the path was deleted or
    // moved. Otherwise the path is looked up, and a folder or a missing path gives 0.
    if (MemoryFile* file = memoryfilesystem_detail::OpenFile(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.Path());
    return node != nullptr && node->data != nullptr ? node->data->GetSize() : 0;
}

bool MemoryFileSystem::HandlesPath(const char* path)
{
    // The test for an empty prefix is needed because comparing zero characters would match every
    // path. The prefix is compared with case, unlike the keys behind it.
    return path != nullptr && !m_Prefix.empty() && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

core::string MemoryFileSystem::ToAbsolute(const char* path)
{
    return JoinPath(m_Prefix.view(), path != nullptr ? path : "");
}

bool MemoryFileSystem::IsAbsolute(const char* path)
{
    return HandlesPath(path);
}

void MemoryFileSystem::AttachEntry(FileSystemEntry& entry)
{
    entry.SetHandlers(this, this);
}

void MemoryFileSystem::DetachEntry(FileSystemEntry&)
{
}

bool MemoryFileSystem::GetParentDirectory(const char* path, core::string& out)
{
    // The parent path is stored even when the result is false; the result only tells whether a
    // node exists there.
    out = DeleteLastPathComponent(path != nullptr ? path : "");
    return FindNode(out.c_str()) != nullptr;
}

const char* MemoryFileSystem::GetFileName(const char* path)
{
    // A forward slash wins, and a backslash counts only when there is none: "a\b/c" gives "c",
    // while "a/b\c" gives "b\c".
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = std::strrchr(path, '\\');
    return backslash != nullptr ? backslash + 1 : path;
}

bool MemoryFileSystem::IsDir(const FileSystemEntry& entry)
{
    // Held over the lookup and the use of the node, so that a Delete or Move on another thread
    // cannot free it in between. The other node queries do the same.
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.Path());
    return node != nullptr && node->data == nullptr;
}

bool MemoryFileSystem::IsFlag4Set(const FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.Path());
    return node != nullptr && (node->flags & kFileFlagUser4) != 0;
}

bool MemoryFileSystem::IsSymLink(const FileSystemEntry&)
{
    return false;
}

DateTime MemoryFileSystem::GetLastModified(const FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.Path());
    return node != nullptr ? node->lastModified : DateTime();
}

bool MemoryFileSystem::IsLocked(const FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.Path());
    return node != nullptr && node->data != nullptr && node->openState == kOpenForWriting;
}

bool MemoryFileSystem::QueryOption(const FileSystemEntry&, uint32_t)
{
    return false;
}

bool MemoryFileSystem::SetFlags(const FileSystemEntry& entry, uint32_t mask, uint32_t value)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* node = FindNode(entry.Path());
    if (node == nullptr)
        return false;
    // Clears the bits in mask, then sets those in value: flags 5 with mask 6 and value 2 give 1,
    // then 3.
    node->flags = (node->flags & ~mask) | value;
    return true;
}

bool MemoryFileSystem::CreateAsFile(const FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(entry.Path()) != nullptr)
        return false;
    CreateNode(entry.Path(), false);
    return true;
}

bool MemoryFileSystem::CreateAsDir(const FileSystemEntry& entry)
{
    const char* path = entry.Path();
    // Drops a single leading slash so that StripPrefix can recognise a prefix behind it. With the
    // prefix "mem:", "/mem:/Saves" gets the key "saves"; with the slash left on, the prefix would
    // not match and would become part of the key.
    if (std::strlen(path) > 1 && path[0] == '/' && path[1] != '/')
        ++path;
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(path) != nullptr)
        return false;
    CreateNode(path, true);
    return true;
}

bool MemoryFileSystem::Delete(const FileSystemEntry& entry, bool recursive)
{
    const core::string key = MakeKey(entry.Path());
    if (key.empty())
        return false; // the root stays
    Mutex::AutoLock lock(m_Mutex);
    auto found = m_Nodes.find(key);
    if (found == m_Nodes.end())
        return false;
    if (found->second->data == nullptr)
    {
        // Sorting puts all keys that begin with the folder's key in one run right after it, so the
        // walk can stop at the first key without that beginning.
        auto it = std::next(found);
        while (it != m_Nodes.end() && memoryfilesystem_detail::HasPrefix(it->first, key))
        {
            if (it->first.size() > key.size() && it->first[key.size()] == '/')
            {
                // The first child ends a non-recursive delete before anything has been destroyed,
                // so a refused call leaves the tree as it was.
                if (!recursive)
                    return false;
                DestroyNode(it->second);
                it = m_Nodes.erase(it);
                continue;
            }
            ++it; // a sibling whose name extends this one ("a-b" beside "a")
        }
    }
    DestroyNode(found->second);
    m_Nodes.erase(found);
    return true;
}

bool MemoryFileSystem::ResolveRealPath(const FileSystemEntry&, FileSystemEntry&)
{
    return false;
}

bool MemoryFileSystem::Lock(FileSystemEntry&, int)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

// Copies no bytes: both nodes end up on one store and are marked, and the clone is made when one
// of them is next opened for writing. A source being written is refused, since its writer would go
// on changing the shared store.
bool MemoryFileSystem::Copy(const FileSystemEntry& from, const FileSystemEntry& to)
{
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* source = FindNode(from.Path());
    if (source == nullptr || source->data == nullptr || source->openState == kOpenForWriting)
        return false;
    MemoryFileNode* existing = FindNode(to.Path());
    // Must come before CreateNode, which would return the folder with its null data, and the
    // release below would then go through a null pointer.
    if (existing != nullptr && existing->data == nullptr)
        return false; // a folder does not turn into a file
    MemoryFileNode* destination = CreateNode(to.Path(), false);
    if (destination == source)
        return true;
    // The new reference belongs to the destination node. A file still open over the destination's
    // former store keeps its own reference and goes on using the old bytes.
    source->data->Retain();
    destination->data->ReleaseData();
    destination->data = source->data;
    source->copyOnWrite = true;
    destination->copyOnWrite = true;
    return true;
}

// Moves a file, or a folder with everything below it, by giving each node a new key. The checks
// all come before the first change, so a refused move leaves the map untouched. An existing file
// at the destination is replaced; an existing folder is refused.
bool MemoryFileSystem::Move(const FileSystemEntry& from, const FileSystemEntry& to)
{
    const core::string sourceKey = MakeKey(from.Path());
    const core::string destinationKey = MakeKey(to.Path());
    if (sourceKey.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    MemoryFileNode* destination = FindNode(to.Path());
    if (destination != nullptr && destination->data == nullptr)
        return false;
    auto found = m_Nodes.find(sourceKey);
    if (found == m_Nodes.end() || destinationKey == sourceKey)
        return false;
    if (destination != nullptr && destination->openState == kOpenForWriting)
        return false;
    // Into its own subtree would move a node onto one still to be moved.
    if (IsBelow(destinationKey, sourceKey))
        return false;

    // The nodes are collected first because the loop below inserts and erases while it runs. The
    // saved iterators must stay valid through that, which a node-based map such as std::map
    // guarantees.
    std::vector<NodeMap::iterator> moving;
    moving.push_back(found);
    if (found->second->data == nullptr)
    {
        for (auto it = std::next(found); it != m_Nodes.end() && memoryfilesystem_detail::HasPrefix(it->first, sourceKey); ++it)
            if (it->first.size() > sourceKey.size() && it->first[sourceKey.size()] == '/')
                moving.push_back(it);
    }
    for (const auto& it : moving)
        if (it->second->data != nullptr && it->second->openState == kOpenForWriting)
            return false;

    const core::string target = StripPrefix(to.Path());
    for (const auto& it : moving)
    {
        MemoryFileNode* old = it->second;
        // Refers to text inside the old node or its map key, so it must be used up before both are
        // destroyed at the end of the pass.
        const core::string& oldName = old->displayPath.empty() ? it->first : old->displayPath;
        core::string newPath = target;
        // Replaces the source path at the front and keeps the rest. Moving "save" to "Backup"
        // turns "Save/Slot1" into "Backup" + "/Slot1", with the key "backup/slot1". For the moved
        // node itself the rest is empty.
        newPath += oldName.c_str() + sourceKey.size();
        core::string newKey = newPath;
        for (size_t i = 0; i < newKey.size(); ++i)
            newKey[i] = ToLowerASCII(newKey[i]);
        MemoryFileNode* node = nullptr;
        auto existing = m_Nodes.find(newKey);
        if (existing != m_Nodes.end())
        {
            node = existing->second;
            if (node->data != nullptr)
                node->data->ReleaseData();
            node->copyOnWrite = false;
        }
        else
        {
            node = ORVEX_NEW(MemoryFileNode, kMemFile)();
            if (newPath != newKey)
                node->displayPath = newPath;
            m_Nodes[newKey] = node;
        }
        node->data = old->data;
        node->lastModified = old->lastModified;
        node->flags = old->flags;
        node->copyOnWrite = old->copyOnWrite;
        // The reference has passed to the new node with the pointer. Without clearing it here,
        // DestroyNode would release a store that the new node still uses.
        old->data = nullptr;
        DestroyNode(old);
        m_Nodes.erase(it);
    }
    return true;
}

FilePathRecord MemoryFileSystem::QueryPathRecord(const FileSystemEntry&)
{
    return FilePathRecord();
}

bool MemoryFileSystem::ExistsForMode(const FileSystemEntry&, uint32_t)
{
    return false;
}

bool MemoryFileSystem::Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, void*, uint32_t filter)
{
    // Results follow the form of the request: if the path came with the prefix, the listed paths
    // get it too.
    const bool absolute = HandlesPath(entry.Path());
    const core::string start = MakeKey(entry.Path());
    Mutex::AutoLock lock(m_Mutex);
    auto found = m_Nodes.find(start);
    if (found == m_Nodes.end())
        return false;
    bool started = false;
    for (auto it = std::next(found); it != m_Nodes.end(); ++it)
    {
        const core::string& key = it->first;
        if (!IsBelow(key, start))
        {
            // Keys such as "save-1" sort between "save" and "save/a", so a key outside the folder
            // is skipped until the first child has been seen. After that the children are
            // contiguous and the first outsider ends the walk.
            if (started)
                break;
            continue;
        }
        started = true;
        // Index of the first character after the folder and its slash. For "save" it is 5, so
        // "save/a" leaves "a" and is listed, while "save/sub/b" leaves "sub/b", whose slash marks
        // it as deeper and drops it from a non-recursive listing.
        const size_t rest = start.empty() ? 0 : start.size() + 1;
        if (!recursive && key.size() > rest && std::strchr(key.c_str() + rest, '/') != nullptr)
            continue;
        const MemoryFileNode* node = it->second;
        const core::string& name = node->displayPath.empty() ? key : node->displayPath;
        core::string path(kMemFile);
        if (absolute)
        {
            path = m_Prefix;
            path += '/';
        }
        path += name;
        AppendEntryInfo(out, path.c_str(), node->data == nullptr, false, false, node->lastModified, filter);
    }
    return true;
}

bool MemoryFileSystem::Touch(const FileSystemEntry&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Exists(const FileSystemEntry& entry)
{
    return FindNode(entry.Path()) != nullptr;
}

bool MemoryFileSystem::ReservedOperation(const FileSystemEntry& entry)
{
    entry.SetLastError(kFileSystemNotSupported);
    return false;
}

// ---- Entries over an IFile ----------------------------------------------------------------

namespace memoryfilesystem_detail
{
// Passes an entry's calls straight to one IFile. It serves a single entry and deletes itself in
// Close, so nothing may use it afterwards. The mode given to Open is ignored; the file behind it
// already has its own.
class IFileAdapter : public FileAccessorHandler
{
public:
    IFileAdapter(MemLabelIdentifier label, IFile* file, bool owning) : m_Label(label), m_File(file), m_Owning(owning) {}

    bool Open(FileSystemEntry& entry, FileOpenMode, uint32_t) override
    {
        entry.SetHandlerData(m_File);
        entry.SetLastError(kFileSystemNoError);
        return true;
    }
    bool ReadAt(FileSystemEntry&, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override { return m_File->ReadAt(position, size, buffer, count); }
    bool Read(FileSystemEntry&, uint64_t size, void* buffer, uint64_t* count) override { return m_File->Read(size, buffer, count); }
    bool WriteAt(FileSystemEntry&, uint64_t position, uint64_t size, const void* data, uint64_t* count) override { return m_File->WriteAt(position, size, data, count); }
    bool Write(FileSystemEntry&, uint64_t size, const void* data, uint64_t* count) override { return m_File->Write(size, data, count); }
    bool Close(FileSystemEntry& entry) override
    {
        entry.SetHandlerData(nullptr);
        // The adapter goes with this close: the entry must not reach it again.
        entry.SetHandlers(entry.Handler(), nullptr);
        // An owned file's close result is the entry's; a borrowed file stays open with its owner.
        bool closed = true;
        if (m_Owning)
        {
            // The file is closed before it is deleted so that its result can be returned. It is
            // freed under the adapter's label, so an owned file must have been allocated under
            // that same label.
            closed = m_File->Close();
            ORVEX_DELETE(m_File, m_Label);
        }
        // The label is copied out first, so that freeing the adapter does not depend on a member
        // of the object being destroyed.
        MemLabelIdentifier label = m_Label;
        IFileAdapter* self = this;
        ORVEX_DELETE(self, label);
        return closed;
    }
    bool Seek(FileSystemEntry&, int64_t offset, FileOrigin origin) override { return m_File->Seek(offset, origin); }
    uint64_t Position(const FileSystemEntry&) override { return m_File->Position(); }
    bool SetFileLength(FileSystemEntry&, uint64_t size) override { return m_File->SetFileLength(size); }
    uint64_t Size(const FileSystemEntry&) override { return m_File->Size(); }

private:
    MemLabelIdentifier m_Label;
    IFile* m_File;
    bool m_Owning;
};
}

// With owning set, the file passes to the adapter and is deleted when the entry is closed.
// Otherwise the caller must keep it alive until then.
FileSystemEntry CreateIFileEntry(MemLabelIdentifier label, IFile* file, bool owning)
{
    FileSystemEntry entry;
    entry.SetHandlers(nullptr, ORVEX_NEW(memoryfilesystem_detail::IFileAdapter, label)(label, file, owning));
    return entry;
}

// Builds a chain in which the entry's adapter owns the file and the file holds the bytes, so one
// Close frees all of it. One label serves every allocation because each part is freed under it.
// Without ownership the caller's block must outlive the entry, and writes cannot go past its end.
FileSystemEntry CreateMemoryFileEntry(MemLabelIdentifier label, FileOpenMode mode, void* data, uint64_t size, bool takeOwnership)
{
    SingleBlockMemoryFileData* bytes = ORVEX_NEW(SingleBlockMemoryFileData, label)(label, data, size, takeOwnership);
    MemoryFile* file = ORVEX_NEW(MemoryFile, label)(label, bytes, mode);
    bytes->ReleaseData(); // the file keeps the only reference
    return CreateIFileEntry(label, file, true);
}
