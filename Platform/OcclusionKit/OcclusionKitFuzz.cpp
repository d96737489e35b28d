// Fuzz target: byte 0 steers the queries (bits 0-1 the camera's place: in the first cell, in
// the middle of the baked space, far outside, not a number; bits 2-3 the job count 1, 2, 3 or 6;
// bit 4 the gates closed), the rest is a tome. A tome that loads is queried by every job of the
// count into one visibility each, the buffers combined, and boxes, clusters and a shadow-caster
// block tested over it.
#include "Platform/OcclusionKit/OcclusionKit.h"

#include "Runtime/Memory/MemoryManager.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace occlusionkitfuzz
{
// A vector of these starts on a 16-byte boundary, which a plain byte vector does not promise for
// the caller-supplied query block.
struct alignas(16) Chunk
{
    uint8_t bytes[16];
};

// Writes a column-major matrix for a camera at p looking along +Z with a 90-degree field of view:
// clip w is z - p[2], and x and y pass unscaled. With near 0.1 and far 500, a is about -1.0004 and
// b about -0.2, so depth 0.1 gives clip z -0.1 (-w) and depth 500 gives 500 (+w).
void LookAlongZ(const float p[3], float m[16])
{
    std::memset(m, 0, 16 * sizeof(float));
    const float n = 0.1f, f = 500.0f, a = (f + n) / (n - f), b = 2.0f * f * n / (n - f);
    m[0] = 1.0f;
    m[12] = -p[0];
    m[5] = 1.0f;
    m[13] = -p[1];
    m[10] = -a;
    m[14] = a * p[2] + b;
    m[11] = 1.0f;
    m[15] = -p[2];
}
} // namespace occlusionkitfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace OcclusionKit;
    using namespace occlusionkitfuzz;
    // Runs once per process, although the fuzzer calls this function for each input; loading a
    // tome needs the memory manager.
    static bool s_Started = [] {
        InitializeMemoryManager();
        return true;
    }();
    (void)s_Started;
    // Without a steering byte, size - 1 below would wrap to a huge length.
    if (size < 1)
        return 0;
    // Bit 5 also picks the light kind. For example, 0x36 means place 2, two jobs, gates closed and
    // a local light.
    const uint8_t steer = data[0];
    LoadResult result = kLoadOk;
    const Tome* tome = LoadTome(data + 1, size - 1, &result);
    if (tome == nullptr)
        return 0;

    const int32_t objects = GetObjectCount(tome), cells = GetClusterCount(tome), gates = GetGateCount(tome);
    // The bound is inclusive so that one index past the table is asked for too.
    for (int32_t i = 0; i <= objects; ++i)
        (void)GetObjectUserId(tome, i);
    for (int32_t i = 0; i <= gates; ++i)
        (void)GetGateUserId(tome, i);
    // Bytes become words; the extra word keeps the pointer non-null when there are no gates, as
    // null would mean all open.
    std::vector<uint32_t> gateStates(GetGateStateSize(tome) / 4 + 1);
    InitGateStates(tome, gateStates.data());
    if ((steer & 16) != 0)
        for (int32_t g = 0; g < gates; ++g)
            SetGateState(gateStates.data(), g, false);

    Camera camera{};
    const float places[4][3] = { { 0, 0, 0 }, { 0, 0, 0 }, { 1e30f, -1e30f, 0 }, { std::nanf(""), 0, 0 } };
    std::memcpy(camera.position, places[steer & 3], sizeof(camera.position));
    const float extra[4] = { 0, 0, 1, 0 };
    camera.extraPlanes = extra;
    camera.extraPlaneCount = 1;
    LookAlongZ(camera.position, camera.cullingMatrix);

    const int32_t jobCounts[4] = { 1, 2, 3, 6 };
    const int32_t jobs = jobCounts[(steer >> 2) & 3];
    std::vector<std::vector<int32_t>> objectArrays(static_cast<size_t>(jobs)), cellArrays(static_cast<size_t>(jobs));
    std::vector<std::vector<uint8_t>> buffers(static_cast<size_t>(jobs));
    std::vector<IndexList> objectLists(static_cast<size_t>(jobs)), cellLists(static_cast<size_t>(jobs));
    std::vector<Visibility> visibilities(static_cast<size_t>(jobs));
    std::vector<int32_t> visibleCells(static_cast<size_t>(cells) + 1);
    std::vector<Chunk> block(kQueryBlockSize / sizeof(Chunk));
    Query* query = CreateQuery(block.data(), kQueryBlockSize, tome, gateStates.data(), visibleCells.data());
    bool failed = false;
    for (int32_t job = 0; job < jobs; ++job)
    {
        objectArrays[job].resize(static_cast<size_t>(objects) + 1);
        cellArrays[job].resize(static_cast<size_t>(cells) + 1);
        buffers[job].assign(kOcclusionBufferSize, 0);
        // The capacity leaves out the spare element, which is there only so that an empty table
        // still yields a real pointer.
        objectLists[job] = IndexList{ objectArrays[job].data(), objects, 0 };
        cellLists[job] = IndexList{ cellArrays[job].data(), cells, 0 };
        visibilities[job] = Visibility{ &objectLists[job], &cellLists[job], buffers[job].data() };
        // The |= does not short-circuit, so later jobs still run after one fails.
        failed |= QueryCameraVisibility(query, kQueryWriteOcclusionBuffer, visibilities[job], camera, job, jobs) != kQueryOk;
    }
    if (!failed)
    {
        // Only the buffers are merged; the lists in visibilities[0] still hold job 0's share
        // alone.
        for (int32_t job = 1; job < jobs; ++job)
            CombineOcclusionBuffers(buffers[0].data(), buffers[job].data());
        std::vector<int32_t> copy(static_cast<size_t>(objects) + 1);
        IndexList out{ copy.data(), objects, 0 };
        CopyVisibleObjects(visibilities[0], out);
        std::vector<uint8_t> shadow(kShadowCasterBlockSize);
        InitShadowCasterBlock(shadow.data(), shadow.size());
        const float receivers[12] = { -1, -1, -1, 1, 1, 1, 5, 5, 5, 6, 6, 6 };
        const ShadowLight light{ static_cast<int32_t>(steer >> 5) & 1, { 0, 10, 0 }, { 0, -1, 0 }, 50 };
        QueryShadowCasters(query, shadow.data(), visibilities[0], light, receivers, 2);
        // Each row is a centre, then an extent; the second is a single point and the last has
        // coordinates whose squares overflow a float.
        const float boxes[4][6] = { { 0, 0, 0, 1, 1, 1 }, { 5, 0, 5, 0, 0, 0 }, { 0, -3, 20, 2, 2, 2 }, { 1e30f, 0, 0, 1e30f, 1, 1 } };
        for (const auto& box : boxes)
        {
            (void)IsBoxVisible(buffers[0].data(), box, box + 3);
            (void)IsBoxVisible(shadow.data(), box, box + 3);
            (void)IsBoxInVisibleClusters(query, cellLists[0], box, box + 3);
        }
    }
    // Failed queries come here too; the query goes before the tome it was built over.
    DestroyQuery(query);
    ReleaseTome(tome);
    return 0;
}
