// The tome's records as they lie in its bytes (shared by the loader, the queries and the baker),
// and the headers of the two box-test blocks. Private to the kit.
#pragma once

#include "Platform/OcclusionKit/OcclusionKit.h"

#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "tome words are read in place as little-endian");

namespace OcclusionKit
{
namespace format
{
struct Header
{
    uint32_t magic;
    uint32_t version;
    uint32_t totalSize;
    uint32_t objectCount;
    uint32_t cellCount;
    uint32_t gateCount;
    uint32_t entryCount;
    uint32_t objectTable;
    uint32_t gateTable;
    uint32_t cellTable;
    uint32_t entryTable;
    uint32_t reserved;
    float spaceMinimum[3];
    float spaceMaximum[3];
};
static_assert(sizeof(Header) == kTomeHeaderSize, "the header's 72 bytes");

// Objects and gates alike.
struct ObjectRecord
{
    int32_t userId;
    float minimum[3];
    float maximum[3];
};
static_assert(sizeof(ObjectRecord) == 28, "28-byte object and gate records");

struct CellRecord
{
    float minimum[3];
    float maximum[3];
    uint32_t firstObjectEntry;
    uint32_t objectEntryCount;
    uint32_t firstCellEntry;
    uint32_t cellEntryCount;
};
static_assert(sizeof(CellRecord) == 40, "40-byte cell records");

struct EntryRecord
{
    uint32_t index;
    int32_t gate; // -1: seen without a gate
};
static_assert(sizeof(EntryRecord) == 8, "8-byte entries");

// No table of a sound tome comes near this; it bounds what a damaged header can make a query
// walk.
constexpr uint32_t kMaxRecordCount = 1u << 24;

// The two kinds of box-test blocks start with a tag; a zeroed block has none and answers
// every box visible.
constexpr uint32_t kOcclusionBufferTag = 0x4655424Fu; // "OBUF"
constexpr uint32_t kShadowCasterTag = 0x4448534Fu;    // "OSHD"
enum BufferMode : uint32_t
{
    kEverythingVisible = 0,
    kVisibleCells = 1, // the cell bits below the header say what is seen
};
struct OcclusionBufferHeader
{
    uint32_t tag;
    uint32_t mode;
    const Tome* tome;
    uint32_t cellCount;
    uint32_t reserved[11];
};
static_assert(sizeof(OcclusionBufferHeader) == 64, "a 64-byte buffer header");
constexpr size_t kOcclusionBufferCellCapacity = (kOcclusionBufferSize - sizeof(OcclusionBufferHeader)) * 8;

struct ShadowCasterHeader
{
    uint32_t tag;
    uint32_t mode; // kEverythingVisible: every caster passes
    int32_t kind;
    float position[3];
    float direction[3];
    float range;
    uint32_t receiverCount;
    uint32_t reserved[5];
};
static_assert(sizeof(ShadowCasterHeader) == 64, "a 64-byte shadow-caster header");
constexpr size_t kShadowCasterReceiverCapacity = (kShadowCasterBlockSize - sizeof(ShadowCasterHeader)) / (6 * sizeof(float));
} // namespace format
} // namespace OcclusionKit
