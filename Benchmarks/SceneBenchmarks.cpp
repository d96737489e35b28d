// Scene loading: a level file of 1,000 game objects with their transforms in a hierarchy
// (fan-out 4), written with the engine's writer, loaded synchronously through the preload
// thread (read, integrate, awake, join the scene), in ms: once waiting for it as a
// synchronous load does (which sleeps 10 + 1 ms between its steps), once stepping frames
// back to back. Peer: the same file's bytes read with plain fread and decoded by hand into
// plain structs linked by index.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/Testing/SceneTestSupport.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// Three timed loops share one temporary level file whose path sits in s_LevelPath: SetUp writes it
// and registers the rows, TearDown stops the preload manager and deletes it. The two engine loops
// build a fresh persistent manager, load the scene and tear everything down in each iteration,
// with only the load on the clock. The plain loop walks the same bytes with a small cursor, then
// links the nodes in a second pass. PrintRatios finds the results by row name, so names and
// repetitions must agree with SetUp.
ORVEX_DEFINE_SCENE_TEST_CLASSES()

namespace scenebench
{
// Shared by the writer and the hand decoder: LoadPlain reads exactly this many objects without
// asking the file, and its final check expects the last one to be named "Node999", so a new count
// needs a new name there.
constexpr int32_t kNodes = 1000;
std::string s_LevelPath;

void LoadEngine(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new manager in each iteration, made while the clock is stopped, so no load can profit
        // from what an earlier iteration's manager held.
        PathNamePersistentManager* manager = new PathNamePersistentManager();
        state.ResumeTiming();
        OrvexScene* scene = LoadSceneSynchronous("Assets/Bench.scene", s_LevelPath.c_str(), "", SceneGUID(), -1, kSceneLoadSingle);
        state.PauseTiming();
        if (scene == nullptr || scene->GetRootCount() != 1)
            state.SkipWithError("the scene did not load");
        else
        {
            // One root with four children is what a fan-out of 4 gives the top node; a partly
            // loaded hierarchy would otherwise be timed as a success.
            dynamic_array<Transform*> roots(kMemTempAlloc);
            scene->GetRoots(roots);
            if (roots.size() != 1 || roots[0]->GetChildrenCount() != 4)
                state.SkipWithError("the scene's hierarchy is not whole");
        }
        // The scene's objects go first, then the scene manager, and the persistent manager they
        // were loaded through last, all off the clock.
        DestroySceneTestObjects();
        CleanupRuntimeSceneManager();
        delete manager;
        state.ResumeTiming();
    }
}

// The same load through the preload queue, the main thread stepping frames back to back
// (no sleeping between them, unlike the synchronous wait).
void LoadEngineFrames(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        PathNamePersistentManager* manager = new PathNamePersistentManager();
        state.ResumeTiming();
        OrvexScene* scene = nullptr;
        LoadSceneOperation* operation = LoadScene("Assets/Bench.scene", s_LevelPath.c_str(), "", SceneGUID(), -1, kSceneLoadSingle, false, &scene);
        // Each turn is one main-thread step; the loop spins without yielding until the operation
        // reports that it is done.
        while (!operation->IsDone())
            GetPreloadManager().UpdatePreloading();
        // Gives up the caller's reference, so the operation must not be touched after this line.
        operation->Release();
        state.PauseTiming();
        // Drains whatever is still queued before the objects and the persistent manager are
        // destroyed; this wait is not timed.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        DestroySceneTestObjects();
        CleanupRuntimeSceneManager();
        delete manager;
        state.ResumeTiming();
    }
}

struct PlainNode
{
    std::vector<int64_t> components;
    uint32_t layer = 0;
    std::string name;
    uint16_t tag = 0;
    uint8_t active = 0;
};
struct PlainTransform
{
    int64_t owner = 0;
    float rotation[4] = {};
    float position[3] = {};
    float scale[3] = {};
    std::vector<int64_t> children;
    int64_t father = 0;
    // Not stored in the file: filled by the linking pass, and left null for the root, whose father
    // is 0.
    PlainTransform* parent = nullptr;
    std::vector<PlainTransform*> childPointers;
};

uint32_t BigEndian32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// An unchecked cursor over the file's bytes: nothing compares pos with the buffer's size, so the
// caller must know the layout exactly.
struct Reader
{
    const uint8_t* data;
    size_t pos;
    template<class T>
    T Get()
    {
        // Copied with memcpy because pos need not be a multiple of the type's alignment; the value
        // is taken in the machine's own byte order.
        T value;
        std::memcpy(&value, data + pos, sizeof(T));
        pos += sizeof(T);
        return value;
    }
    // Rounds up relative to base, not to the start of the file, and to must be a power of two.
    // With base 100, pos 109 and to 8: 9 + 7 = 16, masked to 16, so pos becomes 116. A position
    // already aligned stays put.
    void Align(size_t to, size_t base) { pos = base + (((pos - base) + to - 1) & ~(to - 1)); }
    int64_t Reference()
    {
        // A reference takes 12 bytes: a 32-bit value that is dropped here, then the 64-bit local
        // identifier that is returned. Skipping the first read would shift everything after it.
        Get<int32_t>();
        return Get<int64_t>();
    }
};

void LoadPlain(benchmark::State& state)
{
    for (auto _ : state)
    {
        FILE* file = std::fopen(s_LevelPath.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        if (read != bytes.size())
            state.SkipWithError("short read");
        // The header's data offset; objects follow 8-byte aligned in local identifier order.
        const size_t dataOffset = BigEndian32(bytes.data() + 12);
        Reader in{ bytes.data(), dataOffset };
        std::vector<PlainNode*> nodes(kNodes);
        std::vector<PlainTransform*> transforms(kNodes);
        for (int32_t i = 0; i < kNodes; ++i)
        {
            // Node and transform alternate in the file, and each begins on an 8-byte boundary
            // counted from the data offset.
            in.Align(8, dataOffset);
            PlainNode* node = new PlainNode();
            const int32_t components = in.Get<int32_t>();
            for (int32_t c = 0; c < components; ++c)
                node->components.push_back(in.Reference());
            node->layer = in.Get<uint32_t>();
            const int32_t length = in.Get<int32_t>();
            node->name.assign(reinterpret_cast<const char*>(bytes.data() + in.pos), static_cast<size_t>(length));
            in.pos += static_cast<size_t>(length);
            // The name has no terminator and any length, so the cursor is padded to 4 bytes before
            // the tag; a 7-character name such as "Node999" skips one byte when it starts on such
            // a boundary.
            in.Align(4, dataOffset);
            node->tag = in.Get<uint16_t>();
            node->active = in.Get<uint8_t>();
            nodes[i] = node;
            in.Align(8, dataOffset);
            PlainTransform* t = new PlainTransform();
            t->owner = in.Reference();
            for (float& f : t->rotation)
                f = in.Get<float>();
            for (float& f : t->position)
                f = in.Get<float>();
            for (float& f : t->scale)
                f = in.Get<float>();
            const int32_t count = in.Get<int32_t>();
            for (int32_t c = 0; c < count; ++c)
                t->children.push_back(in.Reference());
            t->father = in.Reference();
            transforms[i] = t;
        }
        // Link by local identifier (transform of node i is at 2i+2).
        for (PlainTransform* t : transforms)
        {
            // Linking waits until all transforms exist, since a child may come later in the file
            // than its parent. Identifier 500 gives (500 - 2) / 2 = 249.
            if (t->father != 0)
                t->parent = transforms[static_cast<size_t>((t->father - 2) / 2)];
            for (int64_t child : t->children)
                t->childPointers.push_back(transforms[static_cast<size_t>((child - 2) / 2)]);
        }
        // Checks the last node, where any earlier slip of the cursor would show. In a fan-out of 4
        // the parent of node 999 is (999 - 1) / 4 = 249, and its x position is its index.
        if (nodes[kNodes - 1]->name != "Node999" || transforms[kNodes - 1]->parent != transforms[(kNodes - 2) / 4] ||
            transforms[kNodes - 1]->position[0] != static_cast<float>(kNodes - 1))
            state.SkipWithError("the hand decode went wrong");
        benchmark::DoNotOptimize(transforms.data());
        for (int32_t i = 0; i < kNodes; ++i)
        {
            delete nodes[i];
            delete transforms[i];
        }
    }
}

void PrintRatios(const RatioReporter& reporter)
{
    // Repetitions(5) makes the library add "/repeats:5" to the row's name, so the number here must
    // follow the one in SetUp.
    const double plain = reporter.Time("SceneLoad/Plain/repeats:5");
    const double engine = reporter.Time("SceneLoad/Engine/repeats:5");
    const double frames = reporter.Time("SceneLoadFrames/Engine/repeats:5");
    std::printf("\nloading a %d-node scene (ms): synchronous %.3f, frame by frame %.3f, fread + hand decode %.3f\n", kNodes,
                engine, frames, plain);
    if (plain > 0)
        std::printf("engine time / peer time: synchronous %.2f, frame by frame %.2f\n", engine / plain, frames / plain);
}

void SetUp()
{
    InitializeObjectModel();
    InstallSceneTestHooks();
    char name[] = "/tmp/orvex-scenebench-XXXXXX";
    const int fd = mkstemp(name);
    // Taken after mkstemp, which replaces the X characters in name with the ones it chose.
    s_LevelPath = name;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteSceneHierarchy(SceneHierarchyShape{ kNodes, 4, false }, bytes);
    if (fd >= 0)
    {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        (void)written;
        close(fd);
    }
    benchmark::RegisterBenchmark("SceneLoad/Engine", LoadEngine)->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::RegisterBenchmark("SceneLoadFrames/Engine", LoadEngineFrames)->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::RegisterBenchmark("SceneLoad/Plain", LoadPlain)->Unit(benchmark::kMillisecond)->Repetitions(5);
}

void TearDown()
{
    StopPreloadManager();
    CleanupPreloadManager();
    unlink(s_LevelPath.c_str());
}
} // namespace scenebench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &scenebench::SetUp;
    options.afterRun = &scenebench::TearDown;
    return RunBenchmarkProgram(argc, argv, &scenebench::PrintRatios, options);
}
