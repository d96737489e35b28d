// The event archive: CloudEventRecord (one queued event, shared by count), EventDataBlock (a
// batch of one session's events) and the block's form on disk, one folder per block inside
// "ArchivedEvents" named "%llu.%08x" (block id, xxHash32 of the session header), holding
// "s" (the header), "g" (the group key, when there is one), "e" (one event per line) and "d"
// (present when the block was sent but its folder could not be deleted). The block operations
// run on the handler's worker thread; records are counted atomically from any thread.
#pragma once

#include "Runtime/CloudServices/CloudServiceCommon.h"
#include "Runtime/Core/CoreString.h"

#include <atomic>
#include <cstdint>
#include <deque>

namespace OrvexEngine
{
namespace CloudWebService
{
enum CloudEventFlags : uint32_t
{
    kCloudEventSendNow = 1u << 0,  // close the block after this event and hand it on
    kCloudEventSaveNow = 1u << 1,  // save the block after this event
};

// Made by Create only: the record and its characters are one block, so queueing an event
// costs one allocation and its release one free. A block small enough for a record slot
// (kCloudEventRecordSlotSize) goes, once released, to a pool that the next Create on any
// thread takes it from: records are made on the main thread and released on the handler's
// worker, a pattern on which every allocation took the slow path of the allocator. The text
// borrows the characters behind the record; a copy of it that must outlive the record takes
// its own storage (assign(c_str(), size())), since copying a borrowed engine string borrows
// too.
struct CloudEventRecord : CloudServiceAllocated
{
    core::string text{ kMemCloudService }; // one JSON object, no line feed
    uint32_t flags = 0;
    void* owner = nullptr;
    int32_t kind = 0; // 2: filed in blocks of their own and sent as lines
    std::atomic<int32_t> refCount{ 1 };
    bool pooledStorage = false; // a record slot, which goes back to the pool

    static CloudEventRecord* Create(const char* text, size_t length, uint32_t flags, int32_t kind);
    void AddRef() { refCount.fetch_add(1, std::memory_order_acq_rel); }
    void Release();
};

// The block of a record whose text is at most kCloudEventRecordSlotSize -
// sizeof(CloudEventRecord) - 1 bytes long.
constexpr size_t kCloudEventRecordSlotSize = 256;
// Free record slots kept in the pool, beyond those in the threads' own batches; more are freed.
constexpr int kMaxPooledCloudEventRecords = 4096;
// Free record slots in the pool now (not counting those in the threads' own batches).
int GetPooledCloudEventRecordCount();

class DataProducer;

struct EventDataBlock
{
    core::string archiveFolder{ kMemCloudService };
    core::string folderName{ kMemCloudService };
    DataProducer* owner = nullptr;
    core::string groupKey{ kMemCloudService };
    core::string sessionHeader{ kMemCloudService };
    std::deque<CloudEventRecord*> events;
    uint32_t flaggedCount = 0; // listed records with kCloudEventSendNow
    uint8_t inUse = 0, dirty = 0, headerDirty = 0, heldByDispatcher = 0;
    // The producer's block timer: the main thread's per-frame check sets expired while the
    // worker files events into the block.
    std::atomic<uint8_t> timerArmed{ 0 }, timerExpired{ 0 };
    uint64_t blockId = 0;
    uint16_t slotIndex = 0;
    uint32_t creationTime = 0;
    uint16_t counter = 0;
    uint8_t folderLocked = 0, eventsGone = 0, eventsLocked = 0, headerGone = 0, headerLocked = 0;

    EventDataBlock() = default;
    ~EventDataBlock() { Reset(); }
    EventDataBlock(const EventDataBlock&) = delete;
    EventDataBlock& operator=(const EventDataBlock&) = delete;

    // Empties everything but the archive folder, owner and slot index.
    void Reset();
    // Time × 100000 + the process-wide 16-bit counter (read, then incremented).
    void AssignBlockId();
    void AppendRecord(CloudEventRecord* record); // takes the caller's reference
    core::string FolderPath() const;
};

// The xxHash32 seed of block folder names.
constexpr uint32_t kBlockHeaderHashSeed = 0x8F37154B;
// The longest events-file line kept; a longer line is skipped as invalid.
constexpr size_t kMaxEventLineLength = 1024 * 1024;

bool SaveBlock(EventDataBlock& block);
bool SaveBlockEvents(EventDataBlock& block);
bool LoadBlock(EventDataBlock& block, const core::string& folderName, char* buffer, size_t bufferSize);
bool DeleteBlockFolder(EventDataBlock& block, const core::string& folderName);
void RemoveFirstEvents(EventDataBlock& block, size_t count);
// The "e" text of the block's records.
core::string FormatBlockEvents(const EventDataBlock& block);

// Splits an events file fed in chunks of any size into records: complete non-empty lines,
// "(flags)text" or plain text. A partial line is carried to the next chunk in storage that
// grows up to kMaxEventLineLength; a longer line is dropped whole. Bytes after the last line
// feed are never a record.
class EventsFileReader
{
public:
    explicit EventsFileReader(EventDataBlock& block) : m_Block(block) {}
    void Feed(const char* bytes, size_t length);
    size_t SkippedLines() const { return m_Skipped; }

private:
    void TakeLine(const char* line, size_t length);

    EventDataBlock& m_Block;
    core::string m_Partial{ kMemCloudService };
    bool m_Overlong = false; // the line being read passed the limit: drop it at its line feed
    size_t m_Skipped = 0;
};
} // namespace CloudWebService
} // namespace OrvexEngine
