// The object model at scale: creating, cloning and destroying 100,000 game objects with
// three components each (a transform and two more), and component lookups by type on them.
// Peers: the same shapes as plain C++ (a struct holding a std::vector of three heap
// components, created with new and destroyed with delete; lookups as a dynamic_cast scan
// of that vector). Prints the engine's time over the peer's for each.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace objectbench
{
// Times four pairs of operations, one side on the object model and one on plain structs, and
// prints the ratio of each pair. SetUp registers the component classes, starts the object model
// and its deletion thread, and then registers the benchmarks under paired names, which PrintRatios
// uses to join the two sides. The benchmark bodies get their 100,000 objects from the two Make
// functions and destroy them before returning, with the work that is not being measured kept in
// paused sections or outside the loop.
constexpr int kObjects = 100000;

class BenchA : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(BenchA, Component)
public:
    explicit BenchA(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    int value = 0;
};
ORVEX_DEFINE_OBJECT_CLASS(BenchA)
class BenchB : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(BenchB, Component)
public:
    explicit BenchB(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    int value = 0;
};
ORVEX_DEFINE_OBJECT_CLASS(BenchB)

void RegisterBenchClasses()
{
    // The names must match the strings MakeEngineObjects passes to CreateGameObject, which asks
    // for its components by name.
    RegisterObjectClass<BenchA>("BenchA", 99001);
    RegisterObjectClass<BenchB>("BenchB", 99002);
}

// The peer's shapes.
struct PlainComponent
{
    // Virtual because PlainGameObject deletes through the base pointer; it also makes the types
    // polymorphic, which the dynamic_cast in GetComponentPlain needs.
    virtual ~PlainComponent() = default;
    int value = 0;
};
struct PlainTransform : PlainComponent
{
    float position[3] = {}, rotation[4] = { 0, 0, 0, 1 }, scale[3] = { 1, 1, 1 };
    PlainTransform* parent = nullptr;
    // Stays empty here, so copying or deleting a transform costs no extra heap block for children.
    std::vector<PlainTransform*> children;
};
struct PlainA : PlainComponent
{
};
struct PlainB : PlainComponent
{
};
struct PlainGameObject
{
    std::string name;
    // Owned by this struct: the destructor deletes them. ClonePlain therefore copies component by
    // component, since copying the struct itself would leave two owners of the same pointers.
    std::vector<PlainComponent*> components;
    ~PlainGameObject()
    {
        for (PlainComponent* c : components)
            delete c;
    }
};

std::vector<GameObject*> MakeEngineObjects()
{
    std::vector<GameObject*> objects;
    objects.reserve(kObjects);
    // The trailing nullptr ends the variable-length list of component names.
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(CreateGameObject("Object", "Transform", "BenchA", "BenchB", nullptr));
    return objects;
}

std::vector<PlainGameObject*> MakePlainObjects()
{
    std::vector<PlainGameObject*> objects;
    objects.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i)
    {
        PlainGameObject* go = new PlainGameObject;
        go->name = "Object";
        // The order is relied on elsewhere: ClonePlain casts by index without a check, and
        // GetComponentPlain has to pass two other components before it meets PlainB.
        go->components = { new PlainTransform, new PlainA, new PlainB };
        objects.push_back(go);
    }
    return objects;
}

void DestroyEngineObjects(std::vector<GameObject*>& objects)
{
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go);
    // The pointers are dead after the loop above, so the caller gets an empty vector back.
    objects.clear();
    // Waiting here keeps the frees of one round from running on into the next timed section, and
    // puts them inside the measured time of DestroyEngine.
    WaitForBatchDeletesToComplete();
}

void CreateEngine(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<GameObject*> objects = MakeEngineObjects();
        benchmark::DoNotOptimize(objects.data());
        // Destruction is kept off the clock, but must still happen in each iteration or the
        // objects would pile up.
        state.PauseTiming();
        DestroyEngineObjects(objects);
        state.ResumeTiming();
    }
}

void CreatePlain(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<PlainGameObject*> objects = MakePlainObjects();
        benchmark::DoNotOptimize(objects.data());
        state.PauseTiming();
        for (PlainGameObject* go : objects)
            delete go;
        state.ResumeTiming();
    }
}

// Main thread's share and the deletion thread's frees, until the last one is done.
void DestroyEngine(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> objects = MakeEngineObjects();
        state.ResumeTiming();
        DestroyEngineObjects(objects);
    }
}

void DestroyPlain(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<PlainGameObject*> objects = MakePlainObjects();
        state.ResumeTiming();
        for (PlainGameObject* go : objects)
            delete go;
    }
}

// Cloning each of the 100,000 (game objects and transforms copied, no serialized state:
// this program installs no streamed copy).
void CloneEngine(benchmark::State& state)
{
    std::vector<GameObject*> originals = MakeEngineObjects();
    for (auto _ : state)
    {
        std::vector<GameObject*> clones;
        clones.reserve(kObjects);
        // CloneObject's result is cast down without a check, which holds because the source is a
        // GameObject.
        for (GameObject* go : originals)
            clones.push_back(static_cast<GameObject*>(CloneObject(*go)));
        state.PauseTiming();
        DestroyEngineObjects(clones);
        state.ResumeTiming();
    }
    DestroyEngineObjects(originals);
}

void ClonePlain(benchmark::State& state)
{
    std::vector<PlainGameObject*> originals = MakePlainObjects();
    for (auto _ : state)
    {
        std::vector<PlainGameObject*> clones;
        clones.reserve(kObjects);
        for (PlainGameObject* go : originals)
        {
            PlainGameObject* copy = new PlainGameObject;
            copy->name = go->name + "(Clone)";
            // Each cast relies on the order set in MakePlainObjects: transform at 0, PlainA at 1,
            // PlainB at 2. The copy constructors carry the field values over into new heap blocks
            // that the clone owns.
            copy->components = { new PlainTransform(*static_cast<PlainTransform*>(go->components[0])),
                                 new PlainA(*static_cast<PlainA*>(go->components[1])), new PlainB(*static_cast<PlainB*>(go->components[2])) };
            clones.push_back(copy);
        }
        state.PauseTiming();
        for (PlainGameObject* go : clones)
            delete go;
        state.ResumeTiming();
    }
    for (PlainGameObject* go : originals)
        delete go;
}

void GetComponentEngine(benchmark::State& state)
{
    std::vector<GameObject*> objects = MakeEngineObjects();
    for (auto _ : state)
        for (GameObject* go : objects)
            benchmark::DoNotOptimize(go->QueryComponent<BenchB>());
    // Counts lookups, not passes: 10 iterations report 1,000,000 items.
    state.SetItemsProcessed(state.iterations() * kObjects);
    DestroyEngineObjects(objects);
}

void GetComponentPlain(benchmark::State& state)
{
    std::vector<PlainGameObject*> objects = MakePlainObjects();
    for (auto _ : state)
        for (PlainGameObject* go : objects)
        {
            // A failed cast writes null back into found, so an object without the component would
            // end the scan with null. Here the first two casts fail and the third succeeds.
            PlainB* found = nullptr;
            for (PlainComponent* c : go->components)
                if ((found = dynamic_cast<PlainB*>(c)) != nullptr)
                    break;
            benchmark::DoNotOptimize(found);
        }
    state.SetItemsProcessed(state.iterations() * kObjects);
    for (PlainGameObject* go : objects)
        delete go;
}

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nengine time / peer time (fastest repetition)\n");
    for (const auto& [name, record] : reporter.Records())
    {
        // The peer's name is rebuilt around the marker, whose length is the 7 below.
        // "Create/Engine" gives at = 6 and so "Create/Plain"; whatever follows the marker is
        // carried over, so a suffix such as "/x" would be looked up on the peer too.
        const size_t at = name.find("/Engine");
        if (at == std::string::npos)
            continue;
        const double plain = reporter.Time(name.substr(0, at) + "/Plain" + name.substr(at + 7));
        // A peer without a positive time, for instance one that was filtered out of the run, gets
        // no row and no division by zero.
        if (plain > 0)
            std::printf("%-14s %8.2f\n", name.substr(0, at).c_str(), record.realTime / plain);
    }
}

void SetUp()
{
    // The registration function has to be in place before the object model is initialized, and
    // both come before the benchmarks create an object.
    AddClassRegistrationFunction(&RegisterBenchClasses);
    InitializeObjectModel();
    InitBatchDeleteThread();
    // One iteration is already a pass over 100,000 objects, so it counts as one sample, and three
    // repetitions give three samples.
    const auto once = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3); };
    // Both names of a pair must agree apart from "/Engine" and "/Plain", or PrintRatios finds no
    // partner and drops the row.
    once(benchmark::RegisterBenchmark("Create/Engine", CreateEngine));
    once(benchmark::RegisterBenchmark("Create/Plain", CreatePlain));
    once(benchmark::RegisterBenchmark("Destroy/Engine", DestroyEngine));
    once(benchmark::RegisterBenchmark("Destroy/Plain", DestroyPlain));
    once(benchmark::RegisterBenchmark("Clone/Engine", CloneEngine));
    once(benchmark::RegisterBenchmark("Clone/Plain", ClonePlain));
    // Lookups leave the objects unchanged, so the library is free to pick the iteration count and
    // reuse one set of objects.
    benchmark::RegisterBenchmark("GetComponent/Engine", GetComponentEngine)->Unit(benchmark::kMillisecond)->Repetitions(3);
    benchmark::RegisterBenchmark("GetComponent/Plain", GetComponentPlain)->Unit(benchmark::kMillisecond)->Repetitions(3);
}

void TearDown()
{
    // The reverse of SetUp: the deletion thread is stopped before the object model it works for is
    // cleaned up.
    ShutdownBatchDeleteThread();
    CleanupObjectModel();
}
} // namespace objectbench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &objectbench::SetUp;
    options.afterRun = &objectbench::TearDown;
    return RunBenchmarkProgram(argc, argv, &objectbench::PrintRatios, options);
}
