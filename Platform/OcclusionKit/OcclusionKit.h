// The occlusion kit: baked visibility of a scene as a tome (a versioned block of bytes), loaded
// after every count and offset in it is checked, and the run-time queries over it. The kit is
// conservative: a tome divides the baked space into cells, each listing the objects and cells
// seen from it (some only through a gate, a door the game opens and closes); a camera outside
// every cell sees everything, and a box the kit cannot place sees everything too. Stands on the
// core's memory manager only (tomes live under the culling label). Loading and releasing are
// the caller's to serialise; queries over one loaded tome may run on any number of threads at
// once, each with its own query block, visibility and output lists.
//
// Done here: loading with checks, object, cell and gate tables, gate state bit vectors, the
// camera query (per-cell lists, gates, frustum, shared out between jobs), the occlusion buffer
// and its box test, the cluster filter, the shadow-caster block, the baker (TomeBuilder).
// Not done here: computing visibility from geometry: the baker is handed the lists.
//
// Tome layout (every word little-endian, whatever the host, so a tome is plain bytes to any
// serialized file): a 72-byte header (magic "OTOM", version, total size, the object, cell, gate
// and entry counts, the four table offsets, a reserved word, the baked space's minimum and
// maximum), then the tables: objects and gates of 28 bytes (user ID, box minimum, box maximum),
// cells of 40 bytes (box, then the first entry and entry count of its object list and of its
// cell list), entries of 8 bytes (object or cell index, gate index or -1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OcclusionKit
{
constexpr uint32_t kTomeMagic = 0x4D4F544Fu; // the bytes "OTOM"
// Version 1 tomes held one visible list per cell without gates; they are refused as deprecated.
constexpr uint32_t kTomeVersion = 2;
constexpr size_t kTomeHeaderSize = 72;

// The block sizes callers allocate for the kit.
constexpr size_t kOcclusionBufferSize = 67584;
constexpr size_t kShadowCasterBlockSize = 53248;
constexpr size_t kQueryBlockSize = 102400;

enum LoadResult : int32_t
{
    kLoadOk = 0,
    kLoadDeprecated = 1, // an older version of the format: to be baked again
    kLoadDamaged = 2,    // not a tome, or counts and offsets that do not fit its bytes
};

enum QueryResult : int32_t
{
    kQueryOk = 0,
    // The query could not run: the camera position is not a number, the query block does not
    // hold the tome's work, the visibility was made for a smaller tome, or the share is bad.
    kQueryFailed = 5,
};

enum QueryFlags : uint32_t
{
    kQueryIgnoreGates = 1,          // every gate counts as open
    kQueryWriteOcclusionBuffer = 2, // fill the visibility's occlusion buffer for box tests
};

struct Tome; // a loaded tome; its bytes are its own storage

struct IndexList
{
    int32_t* indices;
    int32_t capacity;
    int32_t count;
};

// A camera query's result: the visible objects, the visible cells (clusters), and the
// occlusion buffer (kOcclusionBufferSize bytes, zeroed by its maker: a zeroed buffer answers
// every box visible).
struct Visibility
{
    IndexList* objects;
    IndexList* clusters;
    void* occlusionBuffer;
};

// The camera of a query: its world-to-clip matrix (column-major, clip depth from -w to w), its
// position, and planes beyond the frustum (a, b, c, d each; a point p is inside when
// a p.x + b p.y + c p.z + d >= 0).
struct Camera
{
    float cullingMatrix[16];
    float position[3];
    const float* extraPlanes;
    int32_t extraPlaneCount;
};

// The light of a shadow-caster query: a directional light (kind 0) shines along direction over
// range units; a local light (kind 1) sits at position and reaches range units.
struct ShadowLight
{
    int32_t kind;
    float position[3];
    float direction[3];
    float range;
};

// ---- Tomes ----
// A copy of the bytes when they form a tome of this version whose every count, offset, index
// and box is sound; otherwise null with the reason in *result.
const Tome* LoadTome(const void* bytes, size_t size, LoadResult* result);
void ReleaseTome(const Tome* tome);
size_t GetTomeSize(const Tome* tome);
const void* GetTomeBytes(const Tome* tome);
int32_t GetObjectCount(const Tome* tome);
int32_t GetObjectUserId(const Tome* tome, int32_t object); // -1 outside the table
int32_t GetClusterCount(const Tome* tome);
int32_t GetGateCount(const Tome* tome);
int32_t GetGateUserId(const Tome* tome, int32_t gate); // -1 outside the table

// ---- Gate states: one bit per gate, 1 = open ----
size_t GetGateStateSize(const Tome* tome);
// A new state buffer opens every gate: a gate no door drives never hides anything.
void InitGateStates(const Tome* tome, uint32_t* states);
void SetGateState(uint32_t* states, int32_t gate, bool open);
bool GetGateState(const uint32_t* states, int32_t gate);

// ---- Queries ----
// A query over a tome and its gate states (null: all open), built in the caller's block; the
// visible-cell buffer (4 bytes per cell, or null) receives 1 for each visible cell of a
// camera query's share and 0 for the others.
struct Query;
Query* CreateQuery(void* block, size_t blockSize, const Tome* tome, const uint32_t* gateStates, int32_t* visibleCells);
void DestroyQuery(Query* query);

// Fills the visibility with job jobIndex's share of the tome's objects and cells (of jobCount
// shares; each share is appended, so a visibility made for the whole takes a whole query);
// with kQueryWriteOcclusionBuffer also its occlusion buffer. kQueryOk or kQueryFailed.
int32_t QueryCameraVisibility(Query* query, uint32_t flags, Visibility& visibility, const Camera& camera, int32_t jobIndex, int32_t jobCount);
// The visible objects of a merged visibility into out (as many as fit), in their order.
void CopyVisibleObjects(const Visibility& visibility, IndexList& out);
// Whether a box lies where the visibility's cluster list says something is seen.
bool IsBoxInVisibleClusters(const Query* query, const IndexList& clusters, const float center[3], const float extent[3]);

// ---- Occlusion buffers and shadow-caster blocks ----
// Either kind answers box tests: an occlusion buffer whether the box can be seen, a
// shadow-caster block whether a caster in the box can throw a shadow onto a visible receiver.
bool IsBoxVisible(const void* buffer, const float center[3], const float extent[3]);
// The union of two camera buffers of one tome, into the first.
void CombineOcclusionBuffers(void* into, const void* from);
void InitShadowCasterBlock(void* block, size_t size);
// Receivers are (minimum, maximum) point pairs; the camera visibility names what is seen.
void QueryShadowCasters(const Query* query, void* block, const Visibility& camera, const ShadowLight& light, const float* pointPairs,
                        int32_t pairCount);

// ---- Baking ----
// Collects a scene's baked tables and writes a tome. Indices are those the Add calls return;
// the space defaults to the union of the cells.
class TomeBuilder
{
public:
    int32_t AddObject(int32_t userId, const float minimum[3], const float maximum[3]);
    int32_t AddGate(int32_t userId, const float minimum[3], const float maximum[3]);
    int32_t AddCell(const float minimum[3], const float maximum[3]);
    // From the cell the object (or the other cell) is seen, through the gate when not -1.
    void AddVisibleObject(int32_t cell, int32_t object, int32_t gate = -1);
    void AddVisibleCell(int32_t cell, int32_t otherCell, int32_t gate = -1);
    void SetSpace(const float minimum[3], const float maximum[3]);
    // The tome's bytes; an older version number only marks the header (for tests of refusal).
    std::vector<uint8_t> Build(uint32_t version = kTomeVersion) const;

private:
    struct Box
    {
        float minimum[3];
        float maximum[3];
    };
    struct Record
    {
        int32_t userId;
        Box box;
    };
    struct Visible
    {
        int32_t cell;
        int32_t index;
        int32_t gate;
    };
    std::vector<Record> m_Objects;
    std::vector<Record> m_Gates;
    std::vector<Box> m_Cells;
    std::vector<Visible> m_VisibleObjects;
    std::vector<Visible> m_VisibleCells;
    bool m_HasSpace = false;
    Box m_Space{};
};
} // namespace OcclusionKit
