// Render-node preparation: 20,000 visible mesh renderers (16 meshes, 16 materials) turned into
// the render nodes of one camera render through the queue's preparation on 4 job workers (the
// main thread helping while it waits), beside the single-threaded fill: the same preparation
// with no job workers, every node filled in turn on the main thread (target at least 2.5x
// faster). Releasing the nodes is the same for both and not timed.
#include "Benchmarks/Common/RatioReporter.h"

#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Threads/JobSystem.h"

#include <cstdio>
#include <vector>

namespace rendernodebench
{
constexpr int kRenderers = 20000;
constexpr int kShared = 16;
constexpr int kWorkers = 4;

struct PreparationScene
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    std::vector<BaseRenderer*> visible;
    std::vector<int32_t> meshes;

    PreparationScene()
    {
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
        std::vector<Material*> materials;
        std::vector<Mesh*> shapes;
        for (int i = 0; i < kShared; ++i)
        {
            Material* material = scene.shaders.MakeMaterial(shader);
            // Built now: the workers only look materials up.
            material->AcquireSharedMaterialData()->Release(kMemMaterial);
            materials.push_back(material);
            shapes.push_back(scene.MakeMesh(1));
            shapes.back()->CreateDeviceBuffers();
        }
        visible.reserve(kRenderers);
        for (int i = 0; i < kRenderers; ++i)
            visible.push_back(&scene.MakeRenderer(shapes[i % kShared], { materials[(i / kShared) % kShared] }, Vector3f(0.001f * i, 0, 0)));
    }
};
PreparationScene* s_Scene = nullptr;

template<class Fill>
void Prepare(benchmark::State& state, Fill fill)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    size_t nodes = 0, jobNodes = 0;
    for (auto _ : state)
    {
        fill(queue);
        state.PauseTiming();
        nodes = queue.GetNodeCount();
        jobNodes = queue.GetJobNodeCount();
        queue.Clear();
        state.ResumeTiming();
    }
    if (nodes != static_cast<size_t>(kRenderers))
        state.SkipWithError("not every renderer became a node");
    state.SetItemsProcessed(state.iterations() * kRenderers);
    state.counters["worker_nodes"] = static_cast<double>(jobNodes);
}

// The job queue a benchmark runs with (0: none).
void UseWorkers(int workers)
{
    if (HasJobQueue() && GetJobWorkerCount() == workers)
        return;
    if (HasJobQueue())
        DestroyJobQueue();
    if (workers > 0)
        CreateJobQueue("Render node jobs", "Worker Thread", workers);
}

void PrepareWorkers(benchmark::State& state)
{
    UseWorkers(kWorkers);
    Prepare(state, [](RenderNodeQueue& queue) { queue.AddVisibleRenderers(s_Scene->visible.data(), nullptr, s_Scene->visible.size()); });
}

void PrepareSingleThreaded(benchmark::State& state)
{
    UseWorkers(0);
    Prepare(state, [](RenderNodeQueue& queue) { queue.AddVisibleRenderers(s_Scene->visible.data(), nullptr, s_Scene->visible.size()); });
    UseWorkers(kWorkers);
}

void PrintRatios(const RatioReporter& reporter)
{
    const double workers = reporter.Time("Prepare/Workers4/real_time"), single = reporter.Time("Prepare/SingleThreaded/real_time");
    if (workers > 0 && single > 0)
        std::printf("\nsingle-threaded time / 4-worker time (fastest repetition)\n%-52s %8.2f (target at least 2.5x)\n",
                    "20,000 mesh renderers: single-threaded vs 4 workers", single / workers);
}

void SetUp()
{
    renderlooptest::RegisterRenderLoopTestClasses();
    EnsureObjectModel();
    s_Scene = new PreparationScene();
    UseWorkers(kWorkers);
    benchmark::RegisterBenchmark("Prepare/Workers4", PrepareWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Prepare/SingleThreaded", PrepareSingleThreaded)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void TearDown()
{
    delete s_Scene;
    s_Scene = nullptr;
}
} // namespace rendernodebench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    options.beforeRun = &rendernodebench::SetUp;
    options.afterRun = &rendernodebench::TearDown;
    return RunBenchmarkProgram(argc, argv, &rendernodebench::PrintRatios, options);
}
