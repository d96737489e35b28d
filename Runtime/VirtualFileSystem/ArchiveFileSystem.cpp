/*
 * Turns paths into nodes of mounted archives and serves reads from them. Adding an archive enters
 * its nodes in one sorted table keyed by mount prefix plus node path; ToArchivePath reduces an
 * incoming path to such a key and FindNode looks it up. Open then makes a read file and stores it
 * in the entry, where the later read, seek and close calls find it. Methods lock the mutex and
 * call others that lock it again, so it has to be recursive. The bundle handler does no file work
 * itself: it attaches entries to an inner archive file system.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"

#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <algorithm>
#include <cstring>

namespace archivefilesystem_detail
{
// Compares just the prefix's length of characters, so an empty prefix matches every path. The text
// must not be null.
bool StartsWith(const char* text, const core::string& prefix)
{
    return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}
}

using namespace archivefilesystem_detail;

// ---- ArchiveReadFile --------------------------------------------------------------------

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const StorageNode& node) : m_Reader(reader), m_Node(node)
{
    // The reference keeps the reader alive after its archive is removed from the tables; the node
    // is a copy for the same reason.
    m_Reader->Retain();
    m_Reader->OpenFile(); // a failure shows later as failed reads
}

// May be called twice, as the destructor calls it again; the null reader marks a closed file.
// CloseFile comes before Release, which may free the reader.
bool ArchiveReadFile::Close()
{
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    *count = 0;
    // Refusing positions past the end also keeps the subtraction below from wrapping around.
    if (m_Reader == nullptr || position > m_Node.m_Size)
        return false;
    // Cut to what is left: in a node of 100 bytes, 20 bytes asked for at position 90 become 10.
    const uint64_t length = std::min(size, m_Node.m_Size - position);
    if (length == 0)
    {
        m_Position = position;
        return true;
    }
    // The reader counts from the start of the archive's data, so the node's offset is added:
    // position 90 in a node at offset 4000 is read at 4090.
    const bool ok = m_Reader->Read(m_Node.m_Offset + position, length, buffer, count);
    // Reads at an explicit position move the file position too. After a failure it rests at the
    // requested position, not past it.
    m_Position = position + (ok ? *count : 0);
    return ok;
}

bool ArchiveReadFile::Seek(int64_t offset, FileOrigin origin)
{
    // From the end, the offset counts backwards: in a node of 100 bytes, 10 leads to 90, and 0
    // leads to 100, which is refused. A refused seek leaves the position as it was.
    int64_t target = offset;
    if (origin == kFileOriginCurrent)
        target = static_cast<int64_t>(m_Position) + offset;
    else if (origin == kFileOriginEnd)
        target = static_cast<int64_t>(m_Node.m_Size) - offset;
    if (target < 0 || static_cast<uint64_t>(target) >= m_Node.m_Size)
        return false;
    m_Position = static_cast<uint64_t>(target);
    return true;
}

// ---- ArchiveFileSystem ------------------------------------------------------------------

ArchiveFileSystem::ArchiveFileSystem(const char* mountPath) : m_MountPath(mountPath != nullptr ? mountPath : "", kMemFile)
{
    // Without its slash, the mount path leaves a remainder that begins with '/', which
    // ToArchivePath strips: "archive:/a/b" gives "/a/b" and then "a/b".
    if (!m_MountPath.empty() && m_MountPath[m_MountPath.size() - 1] == '/')
        m_MountPath.resize(m_MountPath.size() - 1);
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // Covers the readers MountArchive created; those handed to AddArchive directly are not in this
    // map and stay with their owner.
    for (auto& item : m_ArchivesByPath)
        item.second->Release();
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* mountPrefix)
{
    // The reference from creation passes to m_ArchivesByPath on success and is released on both
    // failure paths.
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->InitializeFromPath(archivePath, 0) != 0)
    {
        reader->Release();
        return false;
    }
    // Must precede AddArchive, which builds the table keys from the prefix.
    reader->SetMountPrefix(mountPrefix != nullptr ? mountPrefix : "");
    {
        Mutex::AutoLock lock(m_Mutex);
        // The archive was opened outside the lock, so two threads can get here with the same path.
        // The second one's reader is dropped and the mounted one stays untouched.
        if (!m_ArchivesByPath.emplace(archivePath, reader).second)
        {
            reader->CloseFile();
            reader->Release();
            return false;
        }
        // Lets paths that begin with the folder the archive lies in resolve to its nodes as well.
        reader->SetArchiveFolder(DeleteLastPathComponent(archivePath));
        AddArchive(reader);
    }
    reader->CloseFile(); // ends the open of InitializeFromPath
    return true;
}

// Takes no reference, and the table points into the reader's node list, so that list must stay
// unchanged until RemoveArchive.
bool ArchiveFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Archives.push_back(reader);
    const std::string prefix = reader->GetMountPrefix().c_str();
    // Assignment rather than insertion: when two archives have the same key, the one added later
    // answers for it.
    for (const StorageNode& node : reader->GetNodes())
        m_Nodes[prefix + node.m_Path.c_str()] = NodeRef(reader, &node);
    return true;
}

bool ArchiveFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    // A reader that was not added is no error; the call then changes nothing and returns true.
    auto it = std::find(m_Archives.begin(), m_Archives.end(), reader);
    if (it == m_Archives.end())
        return true;
    // The keys are built again from prefix and path, so the prefix must still be the one used when
    // adding.
    const std::string prefix = reader->GetMountPrefix().c_str();
    for (const StorageNode& node : reader->GetNodes())
        m_Nodes.erase(prefix + node.m_Path.c_str());
    m_Archives.erase(it);
    return true;
}

bool ArchiveFileSystem::HasArchives()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Archives.empty();
}

// Tries the mount path first, then the archive folders in the order they were added, and the first
// match wins. A path that matches none is kept, apart from one leading '/'.
core::string ArchiveFileSystem::ToArchivePath(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const char* rest = path;
    if (StartsWith(path, m_MountPath))
        rest = path + m_MountPath.size();
    else
    {
        for (ArchiveStorageReader* reader : m_Archives)
        {
            if (StartsWith(path, reader->GetArchiveFolder()))
            {
                rest = path + reader->GetArchiveFolder().size();
                break;
            }
        }
    }
    if (*rest == '/')
        ++rest;
    return core::string(rest);
}

// Either output may be null, and both are left alone when nothing is found. The node pointer is
// good only while its archive stays mounted.
bool ArchiveFileSystem::FindNode(const char* path, ArchiveStorageReader** reader, const StorageNode** node)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Nodes.find(ToArchivePath(path).c_str());
    if (it == m_Nodes.end())
        return false;
    if (reader != nullptr)
        *reader = it->second.first;
    if (node != nullptr)
        *node = it->second.second;
    return true;
}

bool ArchiveFileSystem::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileRead)
        return false;
    ArchiveReadFile* file = nullptr;
    {
        // Held until the read file has taken its reference, so the archive cannot be removed
        // between the lookup and that moment.
        Mutex::AutoLock lock(m_Mutex);
        ArchiveStorageReader* reader = nullptr;
        const StorageNode* node = nullptr;
        if (!FindNode(entry.Path(), &reader, &node))
            return false;
        file = ORVEX_NEW(ArchiveReadFile, kMemFile)(reader, *node);
    }
    entry.SetHandlers(this, this);
    // Stored as IFile*, the type OpenFileOf casts back to; a pointer of the derived type could
    // hold a different address.
    entry.SetHandlerData(static_cast<IFile*>(file));
    return true;
}

bool ArchiveFileSystem::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    IFile* file = OpenFileOf(entry);
    if (file == nullptr)
    {
        *count = 0;
        return false;
    }
    return file->ReadAt(position, size, buffer, count);
}

bool ArchiveFileSystem::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    IFile* file = OpenFileOf(entry);
    if (file == nullptr)
    {
        *count = 0;
        return false;
    }
    return file->Read(size, buffer, count);
}

bool ArchiveFileSystem::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count)
{
    // Both ways out give false with count 0: either no file is open, or the read file refuses the
    // write.
    IFile* file = OpenFileOf(entry);
    *count = 0;
    return file != nullptr && file->WriteAt(position, size, data, count);
}

bool ArchiveFileSystem::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* count)
{
    IFile* file = OpenFileOf(entry);
    *count = 0;
    return file != nullptr && file->Write(size, data, count);
}

bool ArchiveFileSystem::Close(FileSystemEntry& entry)
{
    IFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    ArchiveReadFile* archiveFile = static_cast<ArchiveReadFile*>(file);
    // The destructor closes the reader's file and drops the reference taken in Open.
    ORVEX_DELETE(archiveFile, kMemFile);
    entry.SetLastError(kFileSystemNoError);
    // Marks the entry as closed: a second Close returns false, and reads find no file.
    entry.SetHandlerData(nullptr);
    return true;
}

bool ArchiveFileSystem::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(const FileSystemEntry& entry)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

uint64_t ArchiveFileSystem::Size(const FileSystemEntry& entry)
{
    // An open file answers from its own node copy, without the lock. Otherwise the path is looked
    // up, and a missing node gives 0 just as an empty one does.
    if (IFile* file = OpenFileOf(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    const StorageNode* node = nullptr;
    return FindNode(entry.Path(), nullptr, &node) ? node->m_Size : 0;
}

bool ArchiveFileSystem::HandlesPath(const char* path)
{
    if (path == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    // A match anywhere in the path is enough here, while IsAbsolute wants it at the start. An
    // empty mount path is found in every path.
    if (std::strstr(path, m_MountPath.c_str()) != nullptr)
        return true;
    for (ArchiveStorageReader* reader : m_Archives)
    {
        if (std::strstr(path, reader->GetArchiveFolder().c_str()) != nullptr)
            return true;
    }
    return false;
}

core::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    return JoinPath(m_MountPath.c_str(), path);
}

bool ArchiveFileSystem::IsAbsolute(const char* path)
{
    if (path == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    if (StartsWith(path, m_MountPath))
        return true;
    for (ArchiveStorageReader* reader : m_Archives)
    {
        if (StartsWith(path, reader->GetArchiveFolder()))
            return true;
    }
    return false;
}

bool ArchiveFileSystem::GetParentDirectory(const char* path, core::string& out)
{
    // The parent is written even when the result is false; the result tells whether that string is
    // itself a key in the table.
    out = DeleteLastPathComponent(path);
    Mutex::AutoLock lock(m_Mutex);
    return m_Nodes.count(out.c_str()) != 0;
}

bool ArchiveFileSystem::IsDir(const FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const StorageNode* node = nullptr;
    return FindNode(entry.Path(), nullptr, &node) && (node->m_Flags & kNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(const FileSystemEntry& entry)
{
    return FindNode(entry.Path(), nullptr, nullptr);
}

bool ArchiveFileSystem::Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, void*, uint32_t filter)
{
    std::string dir = ToArchivePath(entry.Path()).c_str();
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    // The form of the request decides the form of the results: an absolute path gets the archive's
    // folder put before each key.
    const bool full = IsAbsolute(entry.Path());
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Nodes.begin();
    if (!dir.empty())
    {
        // A named directory needs a node of its own, and the walk starts after it. The empty path
        // is the root, which needs none and starts at the first key.
        it = m_Nodes.find(dir);
        if (it == m_Nodes.end())
            return false;
        ++it;
    }
    for (; it != m_Nodes.end(); ++it)
    {
        const std::string& key = it->first;
        // The map is sorted, so the keys that begin with dir lie together and the first other key
        // ends the walk.
        if (!dir.empty() && key.compare(0, dir.size(), dir) != 0)
            break;
        // Skips the directory and its slash. For "a" the search starts at index 2: "a/b" has no
        // further slash and is kept, "a/b/c" has one and is left out unless recursive.
        const size_t from = dir.empty() ? 0 : dir.size() + 1;
        if (!recursive && key.find('/', from) != std::string::npos)
            continue;
        std::string path = key;
        if (full)
            path = std::string(it->second.first->GetArchiveFolder().c_str()) + "/" + key;
        AppendEntryInfo(out, path.c_str(), (it->second.second->m_Flags & kNodeDirectory) != 0, false, false, DateTime(), filter);
    }
    return true;
}

// ---- AssetBundleFileSystem --------------------------------------------------------------

AssetBundleFileSystem::AssetBundleFileSystem() : m_MountPath("archive:/", kMemFile) {}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    // The global file system must let go of this handler before it is destroyed.
    if (m_Registered)
        GetFileSystem().Unmount(this);
    ORVEX_DELETE(m_Archive, kMemFile);
}

bool AssetBundleFileSystem::HandlesPath(const char* path)
{
    return path != nullptr && std::strncmp(path, "archive:/", 9) == 0;
}

core::string AssetBundleFileSystem::ToAbsolute(const char* path)
{
    if (IsAbsolute(path))
        return core::string(path);
    return JoinPath("archive:/", path);
}

// From here on the entry's calls go to the inner archive file system; this class's own Open and
// reads just return false. Before the first bundle there is no inner one, and the local handler
// takes the entry.
void AssetBundleFileSystem::AttachEntry(FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Archive != nullptr)
        m_Archive->AttachEntry(entry);
    else
        GetFileSystem().LocalHandler().AttachEntry(entry);
}

bool AssetBundleFileSystem::MountBundle(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Registered)
    {
        GetFileSystem().Mount(this);
        m_Registered = true;
    }
    // Created once and kept when the last bundle goes, so entries attached earlier still point to
    // a live handler.
    if (m_Archive == nullptr)
        m_Archive = ORVEX_NEW(ArchiveFileSystem, kMemFile)("archive:/");
    const bool added = m_Archive->AddArchive(reader);
    if (!added)
        UnregisterIfUnused();
    return added;
}

void AssetBundleFileSystem::UnmountBundle(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Archive == nullptr)
        return;
    m_Archive->RemoveArchive(reader);
    UnregisterIfUnused();
}

// Called with the mutex held. Only the registration is undone, and the next MountBundle registers
// again.
void AssetBundleFileSystem::UnregisterIfUnused()
{
    if (m_Registered && m_Archive != nullptr && !m_Archive->HasArchives())
    {
        GetFileSystem().Unmount(this);
        m_Registered = false;
    }
}

namespace archivefilesystem_detail
{
AssetBundleFileSystem* s_AssetBundleFileSystem = nullptr;

void DestroyAssetBundleFileSystem(void*)
{
    ORVEX_DELETE(s_AssetBundleFileSystem, kMemFile);
    s_AssetBundleFileSystem = nullptr;
}

// No start-up function is given, because the instance is created on first request; only the
// cleanup is registered.
StaticInitCleanupRegistration s_AssetBundleFileSystemCleanup(nullptr, &DestroyAssetBundleFileSystem, 0);

FileSystemHandler* CreatePlayerDataHandler(const char* folderPath)
{
    return ORVEX_NEW(ArchiveFileSystem, kMemFile)(folderPath);
}

bool MountPlayerDataArchive(FileSystemHandler* handler, const char* archivePath)
{
    // The cast relies on the handler coming from CreatePlayerDataHandler. The null prefix becomes
    // an empty one, so the keys are the archive's own node paths.
    return static_cast<ArchiveFileSystem*>(handler)->MountArchive(archivePath, nullptr);
}

void DestroyPlayerDataHandler(FileSystemHandler* handler)
{
    // Cast back to the type that was created, so the delete matches the allocation.
    ArchiveFileSystem* archive = static_cast<ArchiveFileSystem*>(handler);
    ORVEX_DELETE(archive, kMemFile);
}

const PlayerDataArchiveHooks s_PlayerDataHooks = { &CreatePlayerDataHandler, &MountPlayerDataArchive, &DestroyPlayerDataHandler };
}

AssetBundleFileSystem& GetAssetBundleFileSystem()
{
    static Mutex s_Mutex;
    // Guards the check and the creation together, so two first callers cannot make two instances.
    Mutex::AutoLock lock(s_Mutex);
    if (archivefilesystem_detail::s_AssetBundleFileSystem == nullptr)
        archivefilesystem_detail::s_AssetBundleFileSystem = ORVEX_NEW(AssetBundleFileSystem, kMemFile)();
    return *archivefilesystem_detail::s_AssetBundleFileSystem;
}

void InstallPlayerDataArchiveHooks()
{
    SetPlayerDataArchiveHooks(&archivefilesystem_detail::s_PlayerDataHooks);
}
