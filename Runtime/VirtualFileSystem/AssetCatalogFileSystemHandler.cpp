/*
 * Serves data assets of the application's asset catalog through the file system's handler
 * interface. Open turns a path into an asset name, looks the asset up and hangs a heap record on
 * the entry; reads and seeks work from that record until Close releases the asset and frees it.
 * Without a record, Size looks the asset up just for the call, as Exists does in either case.
 * Where a function has an autorelease pool, the pool is its first local, so it is drained after
 * the function's other locals are gone.
 */
#include "Runtime/VirtualFileSystem/AssetCatalogFileSystemHandler.h"

#include "Platform/Foundation/AutoreleasePool.h"
#include "Platform/Foundation/DataAsset.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"

#include <algorithm>
#include <cstring>

namespace assetcatalog_detail
{
struct CatalogRecord
{
    // The reference that LookUp returned; the record owns it until Close releases it.
    foundation::DataAsset* asset;
    // Taken once at Open, so bounds checks and Size on an open entry need no platform call.
    uint64_t length;
    // Where the next Read starts. ReadAt moves it as well, and it may lie past the end after a
    // read there.
    uint64_t position;
};

// Null means that the entry is not open; the methods that use the record test for that first.
CatalogRecord* RecordOf(const FileSystemEntry& entry)
{
    return static_cast<CatalogRecord*>(entry.HandlerData());
}

// A present asset (one reference for the caller), or null.
foundation::DataAsset* LookUp(const core::string& name)
{
    if (!foundation::IsDataAssetClassAvailable())
    {
        // Logged on each lookup, not once per run, and with the asset name, so the prefix is
        // already gone from the message.
        PrintToConsole("Asset catalog file system is since iOS9 (path: \"%s\")", name.c_str());
        return nullptr;
    }
    foundation::DataAsset* asset = foundation::DataAsset::CreateWithName(name.c_str());
    // An asset without data counts as missing. Its reference is dropped here because the caller
    // gets only null and could not release it.
    if (asset != nullptr && !asset->HasData())
    {
        asset->Release();
        return nullptr;
    }
    return asset;
}

// Leaves the error code on the entry besides returning false. MoveFileOrDirectory depends on that
// code after a failed Move: it is one of the two errors that make it copy instead.
bool NotSupported(const FileSystemEntry& entry)
{
    entry.SetLastError(kFileSystemNotSupported);
    return false;
}
}

using namespace assetcatalog_detail;

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix) : m_Prefix(prefix != nullptr ? prefix : "", kMemFile) {}

core::string AssetCatalogFileSystemHandler::GetAssetName(const char* path) const
{
    const char* p = path != nullptr ? path : "";
    size_t i = 0;
    // Stops at the first character that differs or at the end of either string. For
    // "res:/Textures/Logo" and the prefix "res:", i ends at 4, the loop below skips one slash, and
    // "Textures/Logo" is left.
    while (i < m_Prefix.size() && p[i] != 0 && p[i] == m_Prefix[i])
        ++i;
    p += i;
    while (*p == '/')
        ++p;
    return core::string(p);
}

bool AssetCatalogFileSystemHandler::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    foundation::AutoreleasePool pool;
    if (mode != kFileRead)
        return false;
    foundation::DataAsset* asset = LookUp(GetAssetName(entry.Path()));
    if (asset == nullptr)
        return false;
    // The record takes over the asset's reference and starts at position 0. It comes from
    // kMemFile, and Close must free it with the same label.
    CatalogRecord* record = ORVEX_NEW(CatalogRecord, kMemFile)(CatalogRecord{ asset, asset->GetLength(), 0 });
    entry.SetHandlers(this, this);
    entry.SetHandlerData(record);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    foundation::AutoreleasePool pool;
    *count = 0;
    CatalogRecord* record = RecordOf(entry);
    if (record == nullptr)
        return false;
    uint64_t n = 0;
    // This test keeps the unsigned subtraction below from wrapping. A start past the end leaves n
    // at 0 and the call still returns true, so callers have to look at count to detect the end.
    if (position <= record->length)
    {
        // Cuts the request to what is left: with a length of 13, a request for 100 bytes at
        // position 8 gives 5.
        n = std::min(size, record->length - position);
        if (n != 0 && !record->asset->GetBytes(buffer, position, n))
            n = 0;
    }
    *count = n;
    record->position = position + n;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    CatalogRecord* record = RecordOf(entry);
    if (record == nullptr)
    {
        *count = 0;
        return false;
    }
    // No pool is needed here, since ReadAt opens its own and also advances the position by the
    // bytes it delivered.
    return ReadAt(entry, record->position, size, buffer, count);
}

bool AssetCatalogFileSystemHandler::Close(FileSystemEntry& entry)
{
    foundation::AutoreleasePool pool;
    CatalogRecord* record = RecordOf(entry);
    if (record == nullptr)
        return false;
    record->asset->Release();
    ORVEX_DELETE(record, kMemFile);
    entry.SetLastError(kFileSystemNoError);
    // Marks the entry as closed. Without this a second Close would release the asset and free the
    // record again.
    entry.SetHandlerData(nullptr);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    CatalogRecord* record = RecordOf(entry);
    if (record == nullptr || record->asset == nullptr)
        return false;
    int64_t target = 0;
    switch (origin)
    {
        case kFileOriginBegin:
            target = offset;
            break;
        case kFileOriginEnd:
            // The offset counts backwards from the end, so it is subtracted: 5 with a length of 13
            // gives 8.
            target = static_cast<int64_t>(record->length) - offset;
            break;
        case kFileOriginCurrent:
            target = static_cast<int64_t>(record->position) + offset;
            break;
        default:
            // An origin that is none of the three rewinds to the start, ignores the offset and
            // succeeds.
            record->position = 0;
            return true;
    }
    // The end itself is a valid target, one byte further is not. A refused seek leaves the
    // position as it was.
    if (target < 0 || static_cast<uint64_t>(target) > record->length)
        return false;
    record->position = static_cast<uint64_t>(target);
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(const FileSystemEntry& entry)
{
    CatalogRecord* record = RecordOf(entry);
    return record != nullptr ? record->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(const FileSystemEntry& entry)
{
    foundation::AutoreleasePool pool;
    if (CatalogRecord* record = RecordOf(entry))
        return record->length;
    foundation::DataAsset* asset = LookUp(GetAssetName(entry.Path()));
    if (asset == nullptr)
        return 0;
    const uint64_t length = asset->GetLength();
    asset->Release();
    return length;
}

bool AssetCatalogFileSystemHandler::HandlesPath(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return JoinPath(m_Prefix.c_str(), path != nullptr ? path : "");
}

bool AssetCatalogFileSystemHandler::IsFlag4Set(const FileSystemEntry& entry) { return NotSupported(entry); }
bool AssetCatalogFileSystemHandler::IsSymLink(const FileSystemEntry& entry) { return NotSupported(entry); }
DateTime AssetCatalogFileSystemHandler::GetLastModified(const FileSystemEntry& entry)
{
    // The entry carries the error; the returned default DateTime is only a placeholder.
    NotSupported(entry);
    return DateTime();
}
bool AssetCatalogFileSystemHandler::IsLocked(const FileSystemEntry& entry) { return NotSupported(entry); }
bool AssetCatalogFileSystemHandler::DeleteTree(const FileSystemEntry& entry)
{
    Delete(entry, true);
    return true;
}
bool AssetCatalogFileSystemHandler::ResolveRealPath(const FileSystemEntry& entry, FileSystemEntry&) { return NotSupported(entry); }
bool AssetCatalogFileSystemHandler::Copy(const FileSystemEntry& from, const FileSystemEntry&) { return NotSupported(from); }
bool AssetCatalogFileSystemHandler::Move(const FileSystemEntry& from, const FileSystemEntry&) { return NotSupported(from); }
bool AssetCatalogFileSystemHandler::ExistsForMode(const FileSystemEntry& entry, uint32_t) { return NotSupported(entry); }
bool AssetCatalogFileSystemHandler::Touch(const FileSystemEntry& entry) { return NotSupported(entry); }
bool AssetCatalogFileSystemHandler::ReservedOperation(const FileSystemEntry& entry) { return NotSupported(entry); }

bool AssetCatalogFileSystemHandler::Exists(const FileSystemEntry& entry)
{
    foundation::AutoreleasePool pool;
    foundation::DataAsset* asset = LookUp(GetAssetName(entry.Path()));
    if (asset == nullptr)
        return false;
    asset->Release();
    return true;
}

void OnAssetCatalogGraphicsCapsReady() {}
void OnAssetCatalogSessionStateChanged(int32_t, uint64_t, uint64_t) {}
