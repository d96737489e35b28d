#include "Runtime/CloudServices/EventDataBlock.h"

#include "Runtime/Core/FileSystem.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Geometry/Hash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace OrvexEngine
{
namespace CloudWebService
{
namespace
{
std::atomic<uint16_t> s_BlockCounter{ 0 };

// The record slot pool. Released slots collect in a batch of the releasing thread and reach
// the shared list kSlotBatch at a time, in one exchange; a thread that needs a slot and has
// none of its own takes the whole shared list in one exchange. The shared list is only ever
// taken whole, never popped one by one, so no thread reads a slot that another may have
// taken (and freed) meanwhile.
struct FreeSlot
{
    FreeSlot* next;
};

constexpr int kSlotBatch = 64;
std::atomic<FreeSlot*> s_SlotList{ nullptr };
std::atomic<int> s_PooledSlots{ 0 }; // about how many the shared list holds

void FreeSlots(FreeSlot* slot)
{
    while (slot != nullptr)
    {
        FreeSlot* next = slot->next;
        FreeMemory(slot, kMemCloudService);
        slot = next;
    }
}

// Plain data, so that it stays usable while the thread's objects are destroyed; its clean-up
// (below) runs once the thread used it and closes it.
struct RecordSlotCache
{
    FreeSlot* released; // this thread's batch, newest first
    FreeSlot* releasedLast;
    int releasedCount;
    FreeSlot* taken; // what this thread took from the shared list
    bool used;
    bool closed; // the thread is ending: slots are allocated and freed as they come

    void* Take();
    void Give(void* block);
    void Flush();
};

thread_local RecordSlotCache t_RecordSlots;

struct RecordSlotCacheCleanup
{
    ~RecordSlotCacheCleanup()
    {
        RecordSlotCache& cache = t_RecordSlots;
        FreeSlots(cache.released);
        FreeSlots(cache.taken);
        cache.released = cache.releasedLast = cache.taken = nullptr;
        cache.releasedCount = 0;
        cache.closed = true;
    }
};

thread_local RecordSlotCacheCleanup t_RecordSlotsCleanup;

void* RecordSlotCache::Take()
{
    if (closed)
        return nullptr;
    if (!used)
    {
        used = true;
        (void)&t_RecordSlotsCleanup; // registers the clean-up of this thread
    }
    FreeSlot* slot = released;
    if (slot != nullptr)
    {
        released = slot->next;
        if (released == nullptr)
            releasedLast = nullptr;
        --releasedCount;
        return slot;
    }
    if (taken == nullptr && s_SlotList.load(std::memory_order_relaxed) != nullptr)
    {
        taken = s_SlotList.exchange(nullptr, std::memory_order_acquire);
        s_PooledSlots.store(0, std::memory_order_relaxed);
    }
    slot = taken;
    if (slot != nullptr)
        taken = slot->next;
    return slot;
}

void RecordSlotCache::Give(void* block)
{
    if (closed)
    {
        FreeMemory(block, kMemCloudService);
        return;
    }
    if (!used)
    {
        used = true;
        (void)&t_RecordSlotsCleanup;
    }
    FreeSlot* slot = static_cast<FreeSlot*>(block);
    slot->next = released;
    released = slot;
    if (releasedLast == nullptr)
        releasedLast = slot;
    if (++releasedCount >= kSlotBatch)
        Flush();
}

void RecordSlotCache::Flush()
{
    if (released == nullptr)
        return;
    if (s_PooledSlots.load(std::memory_order_relaxed) >= kMaxPooledCloudEventRecords)
        FreeSlots(released);
    else
    {
        s_PooledSlots.fetch_add(releasedCount, std::memory_order_relaxed);
        FreeSlot* head = s_SlotList.load(std::memory_order_relaxed);
        do
            releasedLast->next = head;
        while (!s_SlotList.compare_exchange_weak(head, released, std::memory_order_release, std::memory_order_relaxed));
    }
    released = releasedLast = nullptr;
    releasedCount = 0;
}

core::string Join(const core::string& folder, const char* name)
{
    core::string path(folder, kMemCloudService);
    path += '/';
    path += name;
    return path;
}

// Created when missing, excluded from device backups, written from its start and cut to the
// length written. The file is opened without truncation and cut afterwards only when it was
// longer: some file systems write a file back at once when it is closed after a truncation to
// zero (so that a rewrite cannot leave it empty after a crash), which costs a block of events
// a disk write each time it is saved.
bool WriteArchiveFile(const core::string& path, const char* bytes, size_t length)
{
    const FileSystemEntry entry(ToAbsolutePath(path).c_str());
    FileAccessor file;
    if (!file.Open(entry, kFileReadWrite)) // a folder of that name does not open
        return false;
    entry.SetFlags(10, 10);
    uint64_t written = 0;
    bool ok = length == 0 || (file.Write(length, bytes, &written) && written == length);
    if (ok && file.Size() > length)
        ok = file.SetFileLength(length);
    return file.Close() && ok;
}

bool ParseFlags(const char* line, size_t length, uint32_t& flags, size_t& textStart)
{
    if (length < 2 || line[0] != '(')
        return false;
    const void* close = std::memchr(line, ')', length);
    if (close == nullptr)
        return false;
    // What "(%u)" reads: optional blanks and sign, then at least one digit.
    const char* p = line + 1;
    const char* end = static_cast<const char*>(close);
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
    {
        negative = *p == '-';
        ++p;
    }
    if (p >= end || *p < '0' || *p > '9')
        return false;
    uint32_t value = 0;
    while (p < end && *p >= '0' && *p <= '9')
        value = value * 10 + static_cast<uint32_t>(*p++ - '0');
    flags = negative ? 0u - value : value;
    textStart = static_cast<size_t>(end - line) + 1;
    return true;
}
} // namespace

CloudEventRecord* CloudEventRecord::Create(const char* text, size_t length, uint32_t flags, int32_t kind)
{
    const size_t size = sizeof(CloudEventRecord) + length + 1;
    const bool pooled = size <= kCloudEventRecordSlotSize;
    void* memory = pooled ? t_RecordSlots.Take() : nullptr;
    if (memory == nullptr)
        memory = AllocateMemory(pooled ? kCloudEventRecordSlotSize : size, 16, kMemCloudService, 0, __FILE__, __LINE__);
    CloudEventRecord* record = ::new (memory) CloudEventRecord();
    record->pooledStorage = pooled;
    char* characters = reinterpret_cast<char*>(record + 1);
    if (length != 0)
        std::memcpy(characters, text, length);
    characters[length] = 0;
    record->text.assign_borrowed(characters, length);
    record->flags = flags;
    record->kind = kind;
    return record;
}

void CloudEventRecord::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const bool pooled = pooledStorage;
        this->~CloudEventRecord();
        if (pooled)
            t_RecordSlots.Give(this);
        else
            FreeMemory(this, kMemCloudService);
    }
}

int GetPooledCloudEventRecordCount()
{
    return s_PooledSlots.load(std::memory_order_relaxed);
}

void EventDataBlock::Reset()
{
    folderName.clear();
    groupKey.clear();
    sessionHeader.clear();
    for (CloudEventRecord* record : events)
        record->Release();
    events.clear();
    flaggedCount = 0;
    inUse = dirty = headerDirty = heldByDispatcher = 0;
    timerArmed.store(0);
    timerExpired.store(0);
    folderLocked = eventsGone = eventsLocked = headerGone = headerLocked = 0;
    blockId = 0;
    creationTime = 0;
    counter = 0;
}

void EventDataBlock::AssignBlockId()
{
    creationTime = static_cast<uint32_t>(GetWallClockSeconds());
    counter = s_BlockCounter.fetch_add(1);
    blockId = static_cast<uint64_t>(creationTime) * 100000 + counter;
}

void EventDataBlock::AppendRecord(CloudEventRecord* record)
{
    events.push_back(record);
    if ((record->flags & kCloudEventSendNow) != 0)
        ++flaggedCount;
}

core::string EventDataBlock::FolderPath() const
{
    return Join(archiveFolder, folderName.c_str());
}

core::string FormatBlockEvents(const EventDataBlock& block)
{
    size_t length = 0;
    for (const CloudEventRecord* record : block.events)
        length += record->text.size() + (record->flags != 0 ? 13 : 1);
    core::string text(kMemCloudService);
    text.reserve(length);
    char prefix[16];
    for (const CloudEventRecord* record : block.events)
    {
        if (record->flags != 0)
            text.append(prefix, static_cast<size_t>(std::snprintf(prefix, sizeof(prefix), "(%u)", record->flags)));
        text.append(record->text.c_str(), record->text.size());
        text += '\n';
    }
    return text;
}

bool SaveBlockEvents(EventDataBlock& block)
{
    if (!block.dirty)
        return false;
    const core::string text = FormatBlockEvents(block);
    if (!WriteArchiveFile(Join(block.FolderPath(), "e"), text.c_str(), text.size()))
        return false;
    block.dirty = 0;
    return true;
}

bool SaveBlock(EventDataBlock& block)
{
    if (block.folderName.empty())
    {
        if (block.blockId == 0)
            block.AssignBlockId();
        const uint32_t hash = XxHash32(block.sessionHeader.c_str(), block.sessionHeader.size(), kBlockHeaderHashSeed);
        block.folderName = FormatString("%llu.%08x", static_cast<unsigned long long>(block.blockId), hash);
        // The counter starts again in every run: a run's first blocks, made within the second
        // of an earlier run's blocks of the same session, get their ids. A folder that is there
        // already holds such a block, still waiting to be sent: the new block takes the next
        // counter value instead of writing its events over that block's.
        for (int tries = 0; tries < 0x10000 && IsPathCreated(block.FolderPath()); ++tries)
        {
            block.counter = s_BlockCounter.fetch_add(1);
            block.blockId = static_cast<uint64_t>(block.creationTime) * 100000 + block.counter;
            block.folderName = FormatString("%llu.%08x", static_cast<unsigned long long>(block.blockId), hash);
        }
    }
    const core::string folder = block.FolderPath();
    if (!IsDirectoryCreated(folder) && !CreateDirectory(folder))
        return false;
    bool headerResult = true;
    if (block.headerDirty)
    {
        headerResult = WriteArchiveFile(Join(folder, "s"), block.sessionHeader.c_str(), block.sessionHeader.size());
        if (!block.groupKey.empty())
            WriteArchiveFile(Join(folder, "g"), block.groupKey.c_str(), block.groupKey.size());
    }
    const core::string text = FormatBlockEvents(block);
    const bool eventsResult = WriteArchiveFile(Join(folder, "e"), text.c_str(), text.size());
    if (!headerResult && !eventsResult)
        return false;
    block.dirty = 0;
    block.headerDirty = 0;
    return true;
}

void EventsFileReader::TakeLine(const char* line, size_t length)
{
    if (length == 0)
        return;
    uint32_t flags = 0;
    size_t textStart = 0;
    CloudEventRecord* record = ParseFlags(line, length, flags, textStart)
                                   ? CloudEventRecord::Create(line + textStart, length - textStart, flags, 0)
                                   : CloudEventRecord::Create(line, length, 0, 0);
    m_Block.AppendRecord(record);
}

void EventsFileReader::Feed(const char* bytes, size_t length)
{
    const char* end = bytes + length;
    while (bytes < end)
    {
        const char* feed = static_cast<const char*>(std::memchr(bytes, '\n', static_cast<size_t>(end - bytes)));
        const size_t piece = static_cast<size_t>((feed != nullptr ? feed : end) - bytes);
        if (!m_Overlong && m_Partial.size() + piece > kMaxEventLineLength)
        {
            m_Overlong = true;
            m_Partial.clear();
        }
        if (feed == nullptr)
        {
            if (!m_Overlong)
                m_Partial.append(bytes, piece);
            return;
        }
        if (m_Overlong)
            ++m_Skipped;
        else if (m_Partial.empty())
            TakeLine(bytes, piece);
        else
        {
            m_Partial.append(bytes, piece);
            TakeLine(m_Partial.c_str(), m_Partial.size());
            m_Partial.clear();
        }
        m_Overlong = false;
        bytes = feed + 1;
    }
}

bool LoadBlock(EventDataBlock& block, const core::string& folderName, char* buffer, size_t bufferSize)
{
    const core::string folder = Join(block.archiveFolder, folderName.c_str());
    block.blockId = std::strtoull(folderName.c_str(), nullptr, 10);
    block.creationTime = static_cast<uint32_t>(block.blockId / 100000);
    block.counter = static_cast<uint16_t>(block.blockId % 100000);
    block.folderName = folderName;

    bool eventsResult = false;
    // Read front to back through the accessor: each chunk continues where the last ended,
    // without a seek (and its system call) per chunk.
    const FileSystemEntry entry(ToAbsolutePath(Join(folder, "e")).c_str());
    FileAccessor file;
    if (buffer != nullptr && bufferSize != 0 && file.Open(entry, kFileRead))
    {
        const uint64_t size = file.Size();
        if (size != 0)
        {
            for (CloudEventRecord* record : block.events)
                record->Release();
            block.events.clear();
            block.flaggedCount = 0;
            EventsFileReader reader(block);
            uint64_t done = 0;
            eventsResult = true;
            while (done < size)
            {
                const uint64_t want = size - done < bufferSize ? size - done : bufferSize;
                uint64_t got = 0;
                file.Read(want, buffer, &got);
                if (got == 0)
                {
                    eventsResult = false;
                    break;
                }
                reader.Feed(buffer, static_cast<size_t>(got));
                done += got;
            }
        }
        file.Close();
    }
    const bool headerResult = ReadStringFromFile(&block.sessionHeader, Join(folder, "s"));
    if (!ReadStringFromFile(&block.groupKey, Join(folder, "g")))
        block.groupKey.clear();
    if (!eventsResult && !headerResult)
        return false;
    block.dirty = 0;
    block.headerDirty = 0;
    return true;
}

bool DeleteBlockFolder(EventDataBlock& block, const core::string& folderName)
{
    block.folderLocked = block.eventsGone = block.eventsLocked = block.headerGone = block.headerLocked = 0;
    // A block never saved has no folder; an empty name would name the archive itself.
    if (folderName.empty())
        return true;
    const core::string folder = Join(block.archiveFolder, folderName.c_str());
    DeletePathRecursive(folder);
    if (IsPathCreated(folder))
        DeletePathRecursive(folder);
    if (IsPathCreated(folder))
    {
        block.folderLocked = IsFileLocked(ToAbsolutePath(folder)) ? 1 : 0;
        // Neutralise what could not be removed, so a later load finds nothing to resend.
        struct Target
        {
            const char* name;
            uint8_t* gone;
            uint8_t* locked;
        };
        const Target targets[] = { { "e", &block.eventsGone, &block.eventsLocked }, { "s", &block.headerGone, &block.headerLocked } };
        for (const Target& target : targets)
        {
            const core::string path = Join(folder, target.name);
            if (!IsPathCreated(path) || DeleteIfExists(path, false))
            {
                *target.gone = 1;
                continue;
            }
            *target.locked = IsFileLocked(ToAbsolutePath(path)) ? 1 : 0;
            WriteArchiveFile(path, "\n", 1);
            *target.gone = DeleteIfExists(path, false) ? 1 : 0;
        }
        DeletePathRecursive(folder);
    }
    return !IsPathCreated(folder);
}

void RemoveFirstEvents(EventDataBlock& block, size_t count)
{
    if (block.events.empty())
        return;
    if (count > block.events.size())
        count = block.events.size();
    for (size_t i = 0; i < count; ++i)
    {
        CloudEventRecord* record = block.events.front();
        block.events.pop_front();
        if ((record->flags & kCloudEventSendNow) != 0 && block.flaggedCount > 0)
            --block.flaggedCount;
        record->Release();
    }
    block.dirty = 1;
}
} // namespace CloudWebService
} // namespace OrvexEngine
