// Render-node preparation: 20,000 visible mesh renderers (16 meshes, 16 materials) and, apart,
// 20,000 visible sprite renderers (4 sprites, 4 materials, varied colours and flips) turned into
// the render nodes of one camera render through the queue's preparation on 4 job workers (the
// main thread helping while it waits), beside the single-threaded fill: the same preparation
// with no job workers, every node filled in turn on the main thread (target at least 2.5x
// faster). Releasing the nodes is the same for both and not timed.
#include "Benchmarks/Common/RatioReporter.h"

#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/JobSystem.h"

#include <cstdio>
#include <vector>

namespace rendernodebench
{
// The count is also written out in the ratio labels as 20,000, so a change here needs those
// strings changed too.
constexpr int kRenderers = 20000;
// Renderer i takes mesh i % 16 and material (i / 16) % 16, so i = 17 gets mesh 1 and material 1,
// and the 256 pairs start again at i = 256.
constexpr int kShared = 16;
// The benchmark names and the rows of PrintRatios spell this number out, and must change with it.
constexpr int kWorkers = 4;
constexpr int kSpriteShared = 4;

// Built once and shared by the benchmarks, which only read its two renderer lists. The device is
// declared before the scene, so it is constructed first and outlives it.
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
            // Done during set-up, so that creating the buffers stays out of the timed loop.
            shapes.back()->CreateDeviceBuffers();
        }
        visible.reserve(kRenderers);
        for (int i = 0; i < kRenderers; ++i)
            visible.push_back(&scene.MakeRenderer(shapes[i % kShared], { materials[(i / kShared) % kShared] }, Vector3f(0.001f * i, 0, 0)));

        // The sprites: four of one texture, their render data uploaded, as after a first frame
        // (a worker only fills sprites whose data is ready).
        Texture2D* texture = Object::Produce<Texture2D>();
        made.push_back(texture);
        texture->InitTexture(128, 128, 4, 0);
        std::vector<Sprite*> sprites;
        for (int i = 0; i < kSpriteShared; ++i)
        {
            Sprite* sprite = Object::Produce<Sprite>();
            made.push_back(sprite);
            // The four 32-pixel rectangles lie side by side along the 128-pixel texture: x starts
            // at 0, 32, 64 and 96.
            sprite->Initialize(texture, Rectf(32.0f * i, 0, 32, 32), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 32, -1.0f, nullptr);
            sprite->PrepareRenderData();
            sprites.push_back(sprite);
        }
        spriteRenderers.reserve(kRenderers);
        for (int i = 0; i < kRenderers; ++i)
        {
            GameObject* go = CreateGameObject("Sprite", "Transform", nullptr);
            made.push_back(go);
            go->GetTransform().SetPosition(Vector3f(0.001f * i, 0.5f, 0));
            auto* renderer = static_cast<SpriteRenderer*>(AddComponent(*go, SpriteRenderer::GetTypeStatic()));
            renderer->SetSprite(sprites[i % kSpriteShared]);
            renderer->SetMaterialCount(1);
            // Sprites reuse the first 4 of the 16 materials. Renderer 5 gets sprite 1 and material
            // 1, and the 16 pairs repeat from i = 16.
            renderer->SetMaterial(materials[(i / kSpriteShared) % kSpriteShared], 0);
            // Red steps through 0, 0.25, 0.5, 0.75 and 1, blue through 0, 0.5 and 1. Together with
            // the flip on odd i, the pattern repeats every 30 renderers.
            renderer->SetColor(ColorRGBA(static_cast<float>(i % 5) / 4.0f, 1.0f, static_cast<float>(i % 3) / 2.0f, 1.0f));
            renderer->SetFlipX((i & 1) != 0);
            // Called after the position, sprite and flip are set, so it works from their final
            // values.
            renderer->UpdateTransformInfo();
            spriteRenderers.push_back(renderer);
        }
    }
    ~PreparationScene()
    {
        // Reverse order of creation: the game objects go first, then the sprites they show, then
        // the texture the sprites were cut from.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
    }

    std::vector<BaseRenderer*> spriteRenderers;
    std::vector<Object*> made;
};
// A pointer, so the scene can be built after the classes are registered and destroyed in TearDown
// rather than during static destruction.
PreparationScene* s_Scene = nullptr;

// Times fill alone. One queue serves all iterations and is emptied after each, so every fill
// starts from an empty queue.
template<class Fill>
void Prepare(benchmark::State& state, Fill fill)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    size_t nodes = 0, jobNodes = 0;
    for (auto _ : state)
    {
        fill(queue);
        state.PauseTiming();
        // Both counts are read before Cleanup releases the nodes. The values checked and reported
        // below are those of the last iteration.
        nodes = queue.GetNodeCount();
        jobNodes = queue.GetJobNodeCount();
        queue.Cleanup();
        state.ResumeTiming();
    }
    if (nodes != static_cast<size_t>(kRenderers))
        state.SkipWithError("not every renderer became a node");
    state.SetItemsProcessed(state.iterations() * kRenderers);
    // Shows how many nodes went through jobs, to tell a threaded run from one that fell back to
    // the main thread.
    state.counters["worker_nodes"] = static_cast<double>(jobNodes);
}

// The job queue a benchmark runs with (0: none).
void UseWorkers(int workers)
{
    // The worker count is given when the queue is created, so a different count means destroying
    // the queue and making another. With 0 workers and no queue, nothing happens.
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
    // The call timed is the same as in PrepareWorkers; only the absence of a job queue makes it
    // single-threaded.
    UseWorkers(0);
    Prepare(state, [](RenderNodeQueue& queue) { queue.AddVisibleRenderers(s_Scene->visible.data(), nullptr, s_Scene->visible.size()); });
    // Puts the workers back once Prepare has returned and its node queue is gone. The switch is
    // outside the timed loop.
    UseWorkers(kWorkers);
}

void PrepareSpriteWorkers(benchmark::State& state)
{
    UseWorkers(kWorkers);
    Prepare(state, [](RenderNodeQueue& queue) { queue.AddVisibleRenderers(s_Scene->spriteRenderers.data(), nullptr, s_Scene->spriteRenderers.size()); });
}

void PrepareSpriteSingleThreaded(benchmark::State& state)
{
    UseWorkers(0);
    Prepare(state, [](RenderNodeQueue& queue) { queue.AddVisibleRenderers(s_Scene->spriteRenderers.data(), nullptr, s_Scene->spriteRenderers.size()); });
    UseWorkers(kWorkers);
}

void PrintRatios(const RatioReporter& reporter)
{
    struct Row
    {
        const char* workers;
        const char* single;
        const char* label;
    };
    // The library appends "/real_time" to the name of a benchmark registered with UseRealTime, so
    // the lookups need that suffix although SetUp registers the names without it.
    const Row rows[] = {
        { "Prepare/Workers4/real_time", "Prepare/SingleThreaded/real_time", "20,000 mesh renderers: single-threaded vs 4 workers" },
        { "PrepareSprites/Workers4/real_time", "PrepareSprites/SingleThreaded/real_time", "20,000 sprite renderers: single-threaded vs 4 workers" },
    };
    std::printf("\nsingle-threaded time / 4-worker time (fastest repetition)\n");
    for (const Row& row : rows)
    {
        const double workers = reporter.Time(row.workers), single = reporter.Time(row.single);
        // Both times must be positive, which also rules out a division by zero. A single-threaded
        // time of 5000 against 2000 with workers gives 2.50, just on the target.
        if (workers > 0 && single > 0)
        {
            std::printf("%-52s %8.2f (target at least 2.5x)\n", row.label, single / workers);
            PrintTarget(row.label, single / workers, TargetSense::kAtLeast, 2.5);
        }
    }
}

void SetUp()
{
    renderlooptest::RegisterRenderLoopTestClasses();
    // Must precede the scene, whose constructor produces sprites and sprite renderers.
    AddClassRegistrationFunction(&RegisterSpriteClasses);
    EnsureObjectModel();
    s_Scene = new PreparationScene();
    UseWorkers(kWorkers);
    // Wall-clock time is what the comparison needs: the main thread's CPU time would leave out the
    // work done on the workers.
    benchmark::RegisterBenchmark("Prepare/Workers4", PrepareWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Prepare/SingleThreaded", PrepareSingleThreaded)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("PrepareSprites/Workers4", PrepareSpriteWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("PrepareSprites/SingleThreaded", PrepareSpriteSingleThreaded)->Unit(benchmark::kMicrosecond)->UseRealTime();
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
    // SetUp also registers the benchmarks, so it has to run before the library looks for what to
    // run.
    options.beforeRun = &rendernodebench::SetUp;
    options.afterRun = &rendernodebench::TearDown;
    return RunBenchmarkProgram(argc, argv, &rendernodebench::PrintRatios, options);
}
