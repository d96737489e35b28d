/*
 * Builds small tomes in memory, loads them and compares what the camera queries, occlusion
 * buffers, gate bits and shadow tests answer with results worked out by hand. Helper structs tie
 * each resource to a scope: one loads and releases a tome, one owns the arrays a query writes to,
 * and one owns the memory block a query works in. Tests load the tome first, so the blocks and
 * outputs made from it are destroyed before it is released. The last test checks no query: it
 * writes seed files for the fuzz target and skips itself unless an environment variable names a
 * folder.
 */
#include "Platform/OcclusionKit/OcclusionKit.h"

#include "Platform/OcclusionKit/OcclusionKitFormat.h"
#include "Platform/OcclusionKit/Testing/TomeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace occlusionkittests
{
// Declarations, not a directive: the engine has a Camera of its own.
using OcclusionKit::Camera;
using OcclusionKit::IndexList;
using OcclusionKit::LoadResult;
using OcclusionKit::Query;
using OcclusionKit::ShadowLight;
using OcclusionKit::Tome;
using OcclusionKit::Visibility;
using namespace occlusionkittest;
using OcclusionKit::CombineOcclusionBuffers;
using OcclusionKit::CreateQuery;
using OcclusionKit::DestroyQuery;
using OcclusionKit::GetClusterCount;
using OcclusionKit::GetGateCount;
using OcclusionKit::GetGateState;
using OcclusionKit::GetGateStateSize;
using OcclusionKit::GetGateUserId;
using OcclusionKit::GetObjectCount;
using OcclusionKit::GetObjectUserId;
using OcclusionKit::GetTomeBytes;
using OcclusionKit::GetTomeSize;
using OcclusionKit::InitGateStates;
using OcclusionKit::InitShadowCasterBlock;
using OcclusionKit::IsBoxInVisibleClusters;
using OcclusionKit::IsBoxVisible;
using OcclusionKit::LoadTome;
using OcclusionKit::QueryCameraVisibility;
using OcclusionKit::QueryShadowCasters;
using OcclusionKit::ReleaseTome;
using OcclusionKit::SetGateState;
using OcclusionKit::kLoadDamaged;
using OcclusionKit::kLoadDeprecated;
using OcclusionKit::kLoadOk;
using OcclusionKit::kOcclusionBufferSize;
using OcclusionKit::kQueryBlockSize;
using OcclusionKit::kQueryFailed;
using OcclusionKit::kQueryIgnoreGates;
using OcclusionKit::kQueryOk;
using OcclusionKit::kQueryWriteOcclusionBuffer;
using OcclusionKit::kShadowCasterBlockSize;
using OcclusionKit::kTomeVersion;

// Reads four bytes in the machine's own byte order. The copy through memcpy keeps the read legal
// at offsets that are not aligned for a uint32_t. The caller keeps offset + 4 within the vector,
// since nothing is checked here.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}
void SetWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }
void SetFloat(std::vector<uint8_t>& bytes, size_t offset, float value) { std::memcpy(bytes.data() + offset, &value, 4); }

// Header words by position.
enum
{
    // These are byte offsets, not word indices. The four table words hold in turn the byte offset
    // of their table from the start of the tome, so reaching a table takes two steps: Word(bytes,
    // kCellTableAt) gives the place, and fields are then addressed relative to that.
    kMagicAt = 0,
    kVersionAt = 4,
    kSizeAt = 8,
    kObjectCountAt = 12,
    kCellCountAt = 16,
    kGateCountAt = 20,
    kEntryCountAt = 24,
    kObjectTableAt = 28,
    kGateTableAt = 32,
    kCellTableAt = 36,
    kEntryTableAt = 40,
};

// A loaded tome released with its scope.
struct Loaded
{
    explicit Loaded(const std::vector<uint8_t>& bytes) : tome(LoadTome(bytes.data(), bytes.size(), &result)) {}
    // Also runs for a refused tome, in which case the pointer handed over is null.
    ~Loaded() { ReleaseTome(tome); }
    // Must stay declared before tome. Members are initialised in declaration order, so result gets
    // its default first and LoadTome then writes the real reason into it; the other way round the
    // default would overwrite that reason.
    LoadResult result = kLoadOk;
    const Tome* tome;
};

// A camera query's output: one list pair and buffer of its own.
struct Output
{
    // The arrays hold one element more than the capacity given to the lists, so data() points at a
    // real element even when a tome has no objects or cells. The buffer starts as zeroes, the
    // state in which it answers every box as visible.
    explicit Output(const Tome* tome)
        : objectIndices(static_cast<size_t>(GetObjectCount(tome)) + 1), cellIndices(static_cast<size_t>(GetClusterCount(tome)) + 1),
          buffer(kOcclusionBufferSize, 0)
    {
        objects = IndexList{ objectIndices.data(), GetObjectCount(tome), 0 };
        clusters = IndexList{ cellIndices.data(), GetClusterCount(tome), 0 };
        // The visibility points at this object's own lists and buffer, so an Output has to stay
        // where it was built: a copy would still refer to the lists of the first one.
        visibility = Visibility{ &objects, &clusters, buffer.data() };
    }
    std::vector<int32_t> Objects() const { return std::vector<int32_t>(objectIndices.begin(), objectIndices.begin() + objects.count); }
    std::vector<int32_t> Cells() const { return std::vector<int32_t>(cellIndices.begin(), cellIndices.begin() + clusters.count); }
    std::vector<int32_t> objectIndices, cellIndices;
    std::vector<uint8_t> buffer;
    IndexList objects{}, clusters{};
    Visibility visibility{};
};

struct QueryBlock
{
    // The storage is rounded up to whole 16-byte chunks, while CreateQuery is told the exact size
    // asked for. A size of 48 allocates 48 / 16 + 1 = 4 chunks, or 64 bytes, but the query may
    // count on 48 only, which lets a test hand over a block that is too small.
    QueryBlock(const Tome* tome, const uint32_t* gates, int32_t* cells = nullptr, size_t size = kQueryBlockSize)
        : storage(size / 16 + 1), query(CreateQuery(storage.data(), size, tome, gates, cells))
    {
    }
    // The destructor body runs before the members go, so the query is destroyed while the storage
    // it lives in still exists.
    ~QueryBlock() { DestroyQuery(query); }
    struct alignas(16) Chunk
    {
        uint8_t bytes[16];
    };
    // Has to come before query, whose initialiser takes the address of this storage. Chunks
    // aligned to 16 give the block that alignment, which a plain byte vector would not promise by
    // its type.
    std::vector<Chunk> storage;
    Query* query;
};

// Asks about a cube given by its centre and half its edge length. The buffer may be a camera's
// occlusion buffer or a shadow caster block, since IsBoxVisible reads both.
bool Visible(const void* buffer, float x, float y, float z, float half)
{
    const float center[3] = { x, y, z }, extent[3] = { half, half, half };
    return IsBoxVisible(buffer, center, extent);
}

// Objects get the user IDs 10, 11 and 12 in order, so index 2 gives 12, while index 3 is one past
// the end and has to give -1 instead of reading further. The byte comparison at the end shows that
// loading leaves the content of the tome unchanged.
TEST(OcclusionKit, ASoundTomeLoadsWithItsTablesAndKeepsItsBytes)
{
    const std::vector<uint8_t> bytes = CorridorTome();
    Loaded loaded(bytes);
    ASSERT_NE(loaded.tome, nullptr);
    EXPECT_EQ(loaded.result, kLoadOk);
    EXPECT_EQ(GetObjectCount(loaded.tome), 3);
    EXPECT_EQ(GetClusterCount(loaded.tome), 3);
    EXPECT_EQ(GetGateCount(loaded.tome), 1);
    EXPECT_EQ(GetObjectUserId(loaded.tome, 2), 12);
    EXPECT_EQ(GetObjectUserId(loaded.tome, 3), -1);
    EXPECT_EQ(GetGateUserId(loaded.tome, 0), 30);
    ASSERT_EQ(GetTomeSize(loaded.tome), bytes.size());
    EXPECT_EQ(std::memcmp(GetTomeBytes(loaded.tome), bytes.data(), bytes.size()), 0);
}

// Every count, offset, index and box of the tome is checked before a query may read it.
TEST(OcclusionKit, DamagedOrOldTomesAreRefusedWithTheirReason)
{
    const std::vector<uint8_t> sound = CorridorTome();
    // Table positions are taken from the sound tome and captured by value, so each damage function
    // can aim at a table without trusting the header it may be changing.
    const uint32_t cellTable = Word(sound, kCellTableAt), entryTable = Word(sound, kEntryTableAt), objectTable = Word(sound, kObjectTableAt);
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        LoadResult expected;
    };
    // Each row breaks one rule. The wrapping count shows why sizes need 64-bit arithmetic: an
    // entry takes 8 bytes, and 0x20000001 * 8 is 0x100000008, which cut to 32 bits is a harmless
    // looking 8. The corridor adds nine entries, five for objects and four for cells, so a list
    // starting at 9 begins past the last one. For the box turned inside out, 5.0 lies beyond 1,
    // the upper x bound of object 0.
    const Case cases[] = {
        { "not a tome", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, kLoadDamaged },
        { "version 1", [](std::vector<uint8_t>& b) { SetWord(b, kVersionAt, 1); }, kLoadDeprecated },
        { "a version from the future", [](std::vector<uint8_t>& b) { SetWord(b, kVersionAt, kTomeVersion + 1); }, kLoadDamaged },
        { "cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 4); }, kLoadDamaged },
        { "shorter than a header", [](std::vector<uint8_t>& b) { b.resize(40); }, kLoadDamaged },
        { "a size word that is not the size", [](std::vector<uint8_t>& b) { SetWord(b, kSizeAt, Word(b, kSizeAt) + 8); }, kLoadDamaged },
        { "more objects than bytes", [](std::vector<uint8_t>& b) { SetWord(b, kObjectCountAt, 1000); }, kLoadDamaged },
        { "a count that wraps 32 bits", [](std::vector<uint8_t>& b) { SetWord(b, kEntryCountAt, 0x20000001u); }, kLoadDamaged },
        { "a table inside the header", [](std::vector<uint8_t>& b) { SetWord(b, kGateTableAt, 8); }, kLoadDamaged },
        { "a table off its alignment", [](std::vector<uint8_t>& b) { SetWord(b, kObjectTableAt, Word(b, kObjectTableAt) + 2); }, kLoadDamaged },
        { "a cell list past the entries", [cellTable](std::vector<uint8_t>& b) { SetWord(b, cellTable + 24, 9); }, kLoadDamaged },
        { "an entry naming object 3 of 3", [entryTable](std::vector<uint8_t>& b) { SetWord(b, entryTable, 3); }, kLoadDamaged },
        { "an entry through gate 1 of 1", [entryTable](std::vector<uint8_t>& b) { SetWord(b, entryTable + 4, 1); }, kLoadDamaged },
        { "a gate below -1", [entryTable](std::vector<uint8_t>& b) { SetWord(b, entryTable + 4, static_cast<uint32_t>(-2)); }, kLoadDamaged },
        { "a cell entry naming cell 3 of 3", [cellTable, entryTable](std::vector<uint8_t>& b) { SetWord(b, entryTable + 8 * Word(b, cellTable + 32), 3); }, kLoadDamaged },
        { "a box that is not a number", [objectTable](std::vector<uint8_t>& b) { SetFloat(b, objectTable + 4, std::nanf("")); }, kLoadDamaged },
        { "a box inside out", [objectTable](std::vector<uint8_t>& b) { SetFloat(b, objectTable + 4, 5.0f); }, kLoadDamaged },
        { "a space inside out", [](std::vector<uint8_t>& b) { SetFloat(b, 48, 1e9f); }, kLoadDamaged },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Damage is done to a fresh copy, so a row is refused for its own fault and not for one
        // left by the row before.
        std::vector<uint8_t> bytes = sound;
        c.damage(bytes);
        Loaded loaded(bytes);
        EXPECT_EQ(loaded.tome, nullptr);
        EXPECT_EQ(loaded.result, c.expected);
    }
    LoadResult result = kLoadOk;
    // A null pointer is refused as damaged even though the size passed with it is not zero.
    EXPECT_EQ(LoadTome(nullptr, 100, &result), nullptr);
    EXPECT_EQ(result, kLoadDamaged);
    // The deprecated check needs only the first two words: an old tome's layout is not read.
    std::vector<uint8_t> old = OcclusionKit::TomeBuilder().Build(1);
    // Eight bytes are the magic and the version and nothing else, yet the answer must be
    // deprecated and not damaged. The version therefore has to be judged before the length is
    // compared with a full header.
    old.resize(8);
    EXPECT_EQ(LoadTome(old.data(), old.size(), &result), nullptr);
    EXPECT_EQ(result, kLoadDeprecated);
}

// Runs each camera against the corridor with the door set open or closed and compares three
// results of one query: the object list, the cell list and the per-cell marks in the caller's cell
// buffer.
TEST(OcclusionKit, ACameraSeesWhatItsCellListsThroughOpenGates)
{
    const std::vector<uint8_t> bytes = CorridorTome();
    Loaded loaded(bytes);
    ASSERT_NE(loaded.tome, nullptr);
    struct Case
    {
        const char* name;
        float z;
        bool doorOpen;
        uint32_t flags;
        std::vector<int32_t> objects, cells, cellBuffer;
    };
    // In A the cell itself is listed without an entry of its own, and cell 1 and object 1 hang on
    // gate 0. The entries of B carry no gate, so the closed door changes nothing there. Cell 0 is
    // listed from z = 1 although it lies behind the camera: cells come from the baked lists, and
    // the frustum narrows the objects only. At z = -30 the camera is in no cell and the baked
    // lists are not used to hide anything.
    const Case cases[] = {
        { "in A, the door open", -9.0f, true, 0, { 0, 1 }, { 0, 1 }, { 1, 1, 0 } },
        { "in A, the door closed", -9.0f, false, 0, { 0 }, { 0 }, { 1, 0, 0 } },
        { "in A, the door closed but gates ignored", -9.0f, false, kQueryIgnoreGates, { 0, 1 }, { 0, 1 }, { 1, 1, 0 } },
        { "in B: the door plays no part", 1.0f, false, 0, { 1, 2 }, { 0, 1, 2 }, { 1, 1, 1 } },
        { "behind the baked space: everything in front", -30.0f, false, 0, { 0, 1, 2 }, { 0, 1, 2 }, { 1, 1, 1 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The state size is given in bytes, and gates are packed as bits into 32-bit words, hence
        // the division by 4.
        std::vector<uint32_t> gates(GetGateStateSize(loaded.tome) / 4, 0);
        InitGateStates(loaded.tome, gates.data());
        SetGateState(gates.data(), 0, c.doorOpen);
        // Starts at -1, which is neither mark the query writes, so a cell it fails to write shows
        // up as a mismatch instead of passing for a 0.
        std::vector<int32_t> cellBuffer(3, -1);
        QueryBlock block(loaded.tome, gates.data(), cellBuffer.data());
        Output out(loaded.tome);
        const Camera camera = CameraAt(0.0f, 0.0f, c.z);
        ASSERT_EQ(QueryCameraVisibility(block.query, c.flags, out.visibility, camera, 0, 1), kQueryOk);
        EXPECT_EQ(out.Objects(), c.objects);
        EXPECT_EQ(out.Cells(), c.cells);
        EXPECT_EQ(cellBuffer, c.cellBuffer);
    }
}

// The camera stays in cell B, whose list names objects 1 and 2, so a missing object has been
// removed by the frustum or by the extra plane. The block gets null for its gates, since no gate
// matters from B.
TEST(OcclusionKit, ObjectsOutsideTheCameraFrustumAreNotVisible)
{
    const std::vector<uint8_t> bytes = CorridorTome();
    Loaded loaded(bytes);
    ASSERT_NE(loaded.tome, nullptr);
    QueryBlock block(loaded.tome, nullptr);
    struct Case
    {
        const char* name;
        float z, farClip;
        float extraPlane[4]; // all zero: none
        std::vector<int32_t> objects;
    };
    // Objects are cubes of half size 1. From z = 7, object 1 at z 4 to 6 lies behind the camera.
    // From 0.5 with a far distance of 8, the view ends at z = 8.5, short of object 2, which starts
    // at 14. The plane (0, 0, -1, 12) keeps points where 12 - z is not negative: the nearest point
    // of object 2 gives 12 - 14 = -2 and is cut, while object 1 gives at least 6.
    const Case cases[] = {
        { "from B past its own object", 7.0f, 100.0f, {}, { 2 } },
        { "from B with the far plane short of C's object", 0.5f, 8.0f, {}, { 1 } },
        { "an extra plane cutting C away (z <= 12)", 0.5f, 100.0f, { 0, 0, -1, 12 }, { 1 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Output out(loaded.tome);
        Camera camera = CameraAt(0.0f, 0.0f, c.z, c.farClip);
        // Testing the z part is enough to tell a used plane from an empty one, because the one
        // plane in the table has -1 there.
        if (c.extraPlane[2] != 0.0f)
        {
            camera.extraPlanes = c.extraPlane;
            camera.extraPlaneCount = 1;
        }
        ASSERT_EQ(QueryCameraVisibility(block.query, 0, out.visibility, camera, 0, 1), kQueryOk);
        EXPECT_EQ(out.Objects(), c.objects);
    }
}

// Shares of a query split the objects and cells between jobs: together they make the whole.
TEST(OcclusionKit, JobSharesTogetherGiveTheWholeQuery)
{
    OcclusionKit::TomeBuilder builder;
    float lo[3], hi[3];
    Box(0, 0, 0, 50, lo, hi);
    const int32_t cell = builder.AddCell(lo, hi);
    // Objects sit at x from -2 to 2 and z from 10 to 29, well inside a 90 degree view from the
    // origin, so the frustum removes none. Leaving out the indices divisible by 3 (0, 3, up to 18)
    // takes away 7 of 20 and leaves 13 to be found.
    for (int i = 0; i < 20; ++i)
    {
        Box(static_cast<float>(i % 5) - 2.0f, 0.0f, 10.0f + static_cast<float>(i), 0.2f, lo, hi);
        builder.AddObject(i, lo, hi);
        if (i % 3 != 0)
            builder.AddVisibleObject(cell, i);
    }
    const std::vector<uint8_t> bytes = builder.Build();
    Loaded loaded(bytes);
    ASSERT_NE(loaded.tome, nullptr);
    const Camera camera = CameraAt(0, 0, 0);
    Output whole(loaded.tome);
    {
        QueryBlock block(loaded.tome, nullptr);
        ASSERT_EQ(QueryCameraVisibility(block.query, 0, whole.visibility, camera, 0, 1), kQueryOk);
    }
    // 25 jobs are more than the 13 visible objects. As the shares must not overlap, at least 12 of
    // them come back without an object, and such a share still has to return kQueryOk.
    for (int jobs : { 2, 6, 25 })
    {
        SCOPED_TRACE(jobs);
        std::vector<int32_t> joined;
        for (int job = 0; job < jobs; ++job)
        {
            // Each share has a block and an output of its own, as jobs running side by side would
            // need; the results are joined afterwards.
            QueryBlock block(loaded.tome, nullptr);
            Output share(loaded.tome);
            ASSERT_EQ(QueryCameraVisibility(block.query, 0, share.visibility, camera, job, jobs), kQueryOk);
            for (int32_t o : share.Objects())
                joined.push_back(o);
        }
        // Sorting takes the order of the shares out of the comparison but keeps duplicates, so an
        // object reported by two jobs fails the test just as a missing one does.
        std::sort(joined.begin(), joined.end());
        std::vector<int32_t> expected = whole.Objects();
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(joined, expected);
    }
}

TEST(OcclusionKit, AQueryThatCannotRunReturnsCode5)
{
    const std::vector<uint8_t> bytes = CorridorTome();
    Loaded loaded(bytes);
    ASSERT_NE(loaded.tome, nullptr);
    struct Case
    {
        const char* name;
        // Receives the camera, the output, the job index and the job count, all valid beforehand,
        // and spoils one of them.
        std::function<void(Camera&, Output&, int32_t&, int32_t&)> spoil;
        size_t blockSize;
    };
    // List capacity is measured against the whole tome, not against the result: from A only
    // objects 0 and 1 are seen, which would fit in 2 places, yet a tome of 3 objects needs 3. The
    // full cluster list has 3 of 3 places taken before the query starts. Job indices count from
    // zero, so 2 of 2 is one too far.
    const Case cases[] = {
        { "a camera position that is not a number", [](Camera& c, Output&, int32_t&, int32_t&) { c.position[1] = std::nanf(""); }, kQueryBlockSize },
        { "an object list too short for the tome", [](Camera&, Output& o, int32_t&, int32_t&) { o.objects.capacity = 2; }, kQueryBlockSize },
        { "a cluster list already full", [](Camera&, Output& o, int32_t&, int32_t&) { o.clusters.count = 3; }, kQueryBlockSize },
        { "job 2 of 2", [](Camera&, Output&, int32_t& job, int32_t&) { job = 2; }, kQueryBlockSize },
        { "no jobs", [](Camera&, Output&, int32_t&, int32_t& jobs) { jobs = 0; }, kQueryBlockSize },
        { "extra planes without their array", [](Camera& c, Output&, int32_t&, int32_t&) { c.extraPlaneCount = 2; }, kQueryBlockSize },
        { "a block without room for the marks", [](Camera&, Output&, int32_t&, int32_t&) {}, 48 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QueryBlock block(loaded.tome, nullptr, nullptr, c.blockSize);
        // Creation succeeds even for the block of 48 bytes; the lack of room is reported by the
        // query itself.
        ASSERT_NE(block.query, nullptr);
        Output out(loaded.tome);
        Camera camera = CameraAt(0, 0, -9);
        int32_t job = 0, jobs = 1;
        c.spoil(camera, out, job, jobs);
        EXPECT_EQ(QueryCameraVisibility(block.query, 0, out.visibility, camera, job, jobs), kQueryFailed);
    }
}

// The occlusion buffer hides a box only when every baked cell it touches is hidden.
TEST(OcclusionKit, TheOcclusionBufferHidesBoxesInHiddenCellsOnly)
{
    const std::vector<uint8_t> bytes = CorridorTome();
    Loaded loaded(bytes);
    ASSERT_NE(loaded.tome, nullptr);
    Output fromA(loaded.tome), fromC(loaded.tome);
    {
        QueryBlock block(loaded.tome, nullptr);
        ASSERT_EQ(QueryCameraVisibility(block.query, kQueryWriteOcclusionBuffer, fromA.visibility, CameraAt(0, 0, -9), 0, 1), kQueryOk);
        ASSERT_EQ(QueryCameraVisibility(block.query, kQueryWriteOcclusionBuffer, fromC.visibility, CameraAt(0, 0, 19), 0, 1), kQueryOk);
    }
    struct Case
    {
        const char* name;
        float z, half;
        bool fromA;
    };
    // Only the box wholly inside C is hidden from A. The box at z 9 to 11 also touches B, which is
    // seen. The box of half size 11 covers z 4 to 26 and x -11 to 11, so it leaves the baked
    // space, for which the buffer knows nothing and must answer visible. The box at 40 lies
    // outside altogether.
    const Case cases[] = {
        { "in A", -5, 1, true },
        { "in B, seen through the door", 5, 1, true },
        { "in C", 15, 1, false },
        { "across B and C", 10, 1, true },
        { "in C but reaching out of the baked space", 15, 11, true },
        { "beyond the baked space", 40, 1, true },
    };
    const std::vector<uint8_t> zeroed(kOcclusionBufferSize, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Visible(fromA.buffer.data(), 0, 0, c.z, c.half), c.fromA);
        EXPECT_TRUE(Visible(zeroed.data(), 0, 0, c.z, c.half)); // never filled
    }
    // The union with a buffer from C also shows C.
    CombineOcclusionBuffers(fromA.buffer.data(), fromC.buffer.data());
    // This same box was hidden in the table above. The result of the union is stored in the first
    // buffer, and the query from C contributed its own cell.
    EXPECT_TRUE(Visible(fromA.buffer.data(), 0, 0, 15, 1));
    // A query without the buffer flag leaves the buffer answering everything visible.
    Output plain(loaded.tome);
    QueryBlock block(loaded.tome, nullptr);
    ASSERT_EQ(QueryCameraVisibility(block.query, 0, plain.visibility, CameraAt(0, 0, -9), 0, 1), kQueryOk);
    EXPECT_TRUE(Visible(plain.buffer.data(), 0, 0, 15, 1));
}

// No camera query is run here: the filter works from the block and a list supplied by the caller,
// which names cell 0 alone.
TEST(OcclusionKit, TheClusterFilterKeepsBoxesInListedClusters)
{
    const std::vector<uint8_t> bytes = CorridorTome();
    Loaded loaded(bytes);
    ASSERT_NE(loaded.tome, nullptr);
    QueryBlock block(loaded.tome, nullptr);
    int32_t onlyA[] = { 0 };
    const IndexList clusters{ onlyA, 1, 1 };
    struct Case
    {
        const char* name;
        float z, half;
        bool kept;
    };
    // One touched cell from the list is enough to keep a box. At z = 0.5 with half size 1 it spans
    // -0.5 to 1.5 and so reaches into A, which ends at 0. At z = 30 it lies past the baked space,
    // where the filter has no ground to reject it.
    const Case cases[] = {
        { "in the listed cell", -5, 1, true },
        { "in an unlisted cell", 5, 1, false },
        { "touching the listed cell", 0.5f, 1, true },
        { "out of the baked space", 30, 1, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float center[3] = { 0, 0, c.z }, extent[3] = { c.half, c.half, c.half };
        EXPECT_EQ(IsBoxInVisibleClusters(block.query, clusters, center, extent), c.kept);
    }
}

// A caster passes when the space it darkens (its box swept away from the light) reaches a
// visible receiver: one of the given boxes, or a baked object the camera's visibility lists.
TEST(OcclusionKit, ShadowCasterBlocksPassCastersThatReachAVisibleReceiver)
{
    const std::vector<uint8_t> bytes = CorridorTome();
    Loaded loaded(bytes);
    ASSERT_NE(loaded.tome, nullptr);
    QueryBlock block(loaded.tome, nullptr);
    Output camera(loaded.tome);
    // The buffer flag matters here. Without it the buffer would stay zeroed and call every box
    // visible, so the receiver in C would count as seen and the caster above it would pass.
    ASSERT_EQ(QueryCameraVisibility(block.query, kQueryWriteOcclusionBuffer, camera.visibility, CameraAt(0, 0, -9), 0, 1), kQueryOk);
    // Receivers: a floor tile in A (seen) and one in C (hidden from A).
    const float receivers[] = { -2, -6, -7, 2, -5, -3, -2, -6, 13, 2, -5, 17 };
    struct Case
    {
        const char* name;
        ShadowLight light;
        float casterZ, casterY;
        bool passes;
    };
    // The sun rows start with 0 and give a direction, the lamp rows start with 1 and give a
    // position. With the sun along (0, -1, 1), the caster at z = -9 has moved 5 down and 5 forward
    // when it reaches the floor, landing at z = -4 inside the first receiver's -7 to -3. At z = 9
    // the straight sweep falls between object 1, ending at 6, and the second receiver, starting at
    // 13. The caster above the lamp throws its shadow upwards, away from the floor.
    const Case cases[] = {
        { "sun overhead, caster above the seen receiver", { 0, {}, { 0, -1, 0 }, 100 }, -5, 0, true },
        { "sun overhead, caster above the hidden receiver", { 0, {}, { 0, -1, 0 }, 100 }, 15, 0, false },
        { "sun overhead, caster beside both", { 0, {}, { 0, -1, 0 }, 100 }, 9, 0, false },
        { "sun overhead, caster above a baked object the camera sees", { 0, {}, { 0, -1, 0 }, 100 }, 5, 3, true },
        { "sun slanting along +z, caster before the seen receiver", { 0, {}, { 0, -1, 1 }, 100 }, -9, 0, true },
        { "lamp above, caster between lamp and seen receiver", { 1, { 0, 5, -5 }, {}, 30 }, -5, 0, true },
        { "lamp above, caster above the lamp", { 1, { 0, 5, -5 }, {}, 30 }, -5, 8, false },
    };
    std::vector<uint8_t> shadow(kShadowCasterBlockSize);
    InitShadowCasterBlock(shadow.data(), shadow.size());
    EXPECT_TRUE(Visible(shadow.data(), 100, 100, 100, 1)); // not queried: everything passes
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QueryShadowCasters(block.query, shadow.data(), camera.visibility, c.light, receivers, 2);
        EXPECT_EQ(Visible(shadow.data(), 0, c.casterY, c.casterZ, 0.5f), c.passes);
    }
    // More receivers than the block holds: every caster passes.
    std::vector<float> many(6 * (OcclusionKit::format::kShadowCasterReceiverCapacity + 1));
    // Repeats one receiver in A, one time more than the block's capacity. The caster tested
    // afterwards stands at z = 15 under a vertical sun, so it reaches none of them and can pass
    // only because the overflow turns the test off.
    for (size_t i = 0; i < many.size(); i += 6)
    {
        const float pair[6] = { -1, -6, -7, 1, -5, -6 };
        std::copy(pair, pair + 6, many.begin() + static_cast<long>(i));
    }
    QueryShadowCasters(block.query, shadow.data(), camera.visibility, cases[0].light, many.data(), static_cast<int32_t>(many.size() / 6));
    EXPECT_TRUE(Visible(shadow.data(), 0, 0, 15, 0.5f));
}

// Uses 40 gates because they do not fill whole words: 8 bytes are needed, of which the second word
// uses only its low 8 bits, so a state that sets unused bits is caught.
TEST(OcclusionKit, NewGateStatesAreOpenAndKeepTheirOtherBits)
{
    OcclusionKit::TomeBuilder builder;
    float lo[3] = { 0, 0, 0 }, hi[3] = { 1, 1, 1 };
    for (int i = 0; i < 40; ++i)
        builder.AddGate(i, lo, hi);
    const std::vector<uint8_t> bytes = builder.Build();
    Loaded loaded(bytes);
    ASSERT_NE(loaded.tome, nullptr);
    ASSERT_EQ(GetGateStateSize(loaded.tome), 8u);
    uint32_t states[2] = { 0, 0 };
    InitGateStates(loaded.tome, states);
    EXPECT_EQ(states[0], 0xFFFFFFFFu);
    EXPECT_EQ(states[1], 0xFFu); // only the 40 gates
    // Gate 33 is bit 33 - 32 = 1 of the second word. Its neighbours, bits 0 and 2, are read back
    // to show that the change touches that one bit, and opening it again must restore 0xFF.
    SetGateState(states, 33, false);
    EXPECT_FALSE(GetGateState(states, 33));
    EXPECT_TRUE(GetGateState(states, 32));
    EXPECT_TRUE(GetGateState(states, 34));
    SetGateState(states, 33, true);
    EXPECT_EQ(states[1], 0xFFu);
}

// Writes the fuzz target's seed corpus when ORVEX_OCCLUSION_KIT_CORPUS_DIR names the kit's
// Testing folder.
TEST(OcclusionKitSeeds, WriteTheFuzzCorpus)
{
    const char* dir = std::getenv("ORVEX_OCCLUSION_KIT_CORPUS_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_OCCLUSION_KIT_CORPUS_DIR not set";
    // Writes the selector byte first and the tome after it. fopen creates no folders, so the
    // corpus folder has to exist already. A failed ASSERT leaves only this lambda, which means the
    // remaining seeds are still attempted.
    auto save = [dir](const char* name, uint8_t selector, const std::vector<uint8_t>& bytes) {
        const std::string path = std::string(dir) + "/OcclusionKitFuzzCorpus/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fputc(selector, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    save("corridor-in-a", 0x10, CorridorTome());
    save("corridor-outside", 0x03, CorridorTome());
    save("corridor-old", 0x00, CorridorBuilder().Build(1));
    OcclusionKit::TomeBuilder empty;
    save("empty", 0x21, empty.Build());
}
} // namespace occlusionkittests
