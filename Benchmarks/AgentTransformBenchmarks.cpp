// Navigation agents: the transform write-back of 200 NavMeshAgent components after a crowd
// update (their positions and up axes written into their transforms, the changes dispatched),
// as the navigation manager runs it in 16 jobs with 4 job workers, beside a single-threaded loop
// of the same UpdateTransformFromCrowd calls and the same dispatch (the agents' own handling of
// the change switched off in both) (target 2x or better), and beside the same loop judging each
// dispatch first as the jobs do.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/Testing/NavMeshDataFixture.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace agenttransformbenchmarks_detail
{
constexpr int kAgents = 200;
constexpr float kDeltaTime = 1.0f / 30.0f;

// 200 agents in a 40 x 5 block over four loaded tiles of the process-wide manager.
struct Scene
{
    navtest::DataFixture data{ 4 };
    int32_t surface = 0;
    std::vector<GameObject*> objects;

    Scene()
    {
        surface = GetNavMeshManager()->LoadData(data.data);
        for (int i = 0; i < kAgents; ++i)
        {
            GameObject* go = CreateGameObject("Agent", "Transform", nullptr);
            go->GetTransform().SetPosition(Vector3f(0.5f + float(i % 40), 0.0f, 1.0f + 2.0f * float(i / 40)));
            AddComponent(*go, NavMeshAgent::GetTypeStatic());
            objects.push_back(go);
        }
    }
    ~Scene()
    {
        for (GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        GetNavMeshManager()->RemoveSurface(surface);
    }
};

void Setup()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterNavigationClasses);
    EnsureObjectModel();
    CreateNavMeshManager();
}

void BM_SingleThreaded(benchmark::State& state)
{
    if (HasJobQueue())
        DestroyJobQueue();
    std::unique_ptr<Scene> scene(new Scene());
    const dynamic_array<NavMeshAgent*>& agents = GetNavMeshManager()->GetAgents();
    std::vector<Transform*> transforms(agents.size());
    std::vector<uint32_t> flags(agents.size());
    MessageHandler& messages = GetMessageHandler();
    for (auto _ : state)
    {
        for (size_t i = 0; i < agents.size(); ++i)
            flags[i] = agents[i]->UpdateTransformFromCrowd(kDeltaTime, transforms[i]);
        // The dispatch the manager makes after its jobs: the agents' own handling switched off.
        messages.SetMessageEnabled(NavMeshAgent::GetTypeStatic(), Messages::kTransformChanged, false);
        for (size_t i = 0; i < agents.size(); ++i)
            if (flags[i] != 0 && transforms[i] != nullptr)
                transforms[i]->SetChangedAndDispatch(flags[i]);
        messages.SetMessageEnabled(NavMeshAgent::GetTypeStatic(), Messages::kTransformChanged, true);
    }
    state.counters["agents"] = double(agents.size());
}
BENCHMARK(BM_SingleThreaded)->Name("AgentTransformWriteBack/single_threaded")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same loop judging each dispatch first as the jobs do (PreviewChangeDispatch) and skipping
// the ones that would do nothing: how much of the jobs' gain is that skip rather than the
// workers.
void BM_SingleThreadedPreviewed(benchmark::State& state)
{
    if (HasJobQueue())
        DestroyJobQueue();
    std::unique_ptr<Scene> scene(new Scene());
    const dynamic_array<NavMeshAgent*>& agents = GetNavMeshManager()->GetAgents();
    std::vector<Transform*> transforms(agents.size());
    std::vector<uint32_t> flags(agents.size());
    std::vector<Transform::ChangeDispatchPreview> previews(agents.size());
    MessageHandler& messages = GetMessageHandler();
    for (auto _ : state)
    {
        for (size_t i = 0; i < agents.size(); ++i)
        {
            flags[i] = agents[i]->UpdateTransformFromCrowd(kDeltaTime, transforms[i]);
            previews[i] = flags[i] != 0 && transforms[i] != nullptr ? transforms[i]->PreviewChangeDispatch(NavMeshAgent::GetTypeStatic())
                                                                    : Transform::kChangeDispatchNothing;
        }
        messages.SetMessageEnabled(NavMeshAgent::GetTypeStatic(), Messages::kTransformChanged, false);
        bool previewsHold = true;
        for (size_t i = 0; i < agents.size(); ++i)
        {
            if (flags[i] == 0 || transforms[i] == nullptr || (previewsHold && previews[i] == Transform::kChangeDispatchNothing))
                continue;
            if (previewsHold && previews[i] == Transform::kChangeDispatchQueueOnly)
            {
                QueueChangedHierarchy(*transforms[i]->GetTransformAccess().hierarchy);
                continue;
            }
            transforms[i]->SetChangedAndDispatch(flags[i]);
            previewsHold = false;
        }
        messages.SetMessageEnabled(NavMeshAgent::GetTypeStatic(), Messages::kTransformChanged, true);
    }
    state.counters["agents"] = double(agents.size());
}
BENCHMARK(BM_SingleThreadedPreviewed)->Name("AgentTransformWriteBack/single_threaded_previewed")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Jobs(benchmark::State& state)
{
    if (HasJobQueue())
        DestroyJobQueue();
    CreateJobQueue("Agent benchmark jobs", "Worker Thread", 4);
    {
        std::unique_ptr<Scene> scene(new Scene());
        for (auto _ : state)
            GetNavMeshManager()->SyncAgentTransforms(kDeltaTime);
        state.counters["agents"] = double(GetNavMeshManager()->GetAgents().size());
    }
    DestroyJobQueue();
}
BENCHMARK(BM_Jobs)->Name("AgentTransformWriteBack/16_jobs_4_workers")->Unit(benchmark::kMicrosecond)->UseRealTime();

void PrintRatios(const RatioReporter& reporter)
{
    const double serial = reporter.Time("AgentTransformWriteBack/single_threaded/real_time");
    const double jobs = reporter.Time("AgentTransformWriteBack/16_jobs_4_workers/real_time");
    const double previewed = reporter.Time("AgentTransformWriteBack/single_threaded_previewed/real_time");
    if (serial > 0 && jobs > 0)
        std::printf("\n200-agent transform write-back, single-threaded time / 16 jobs on 4 workers time (target 2 or better): %.2f\n",
            serial / jobs);
    if (previewed > 0 && jobs > 0)
        std::printf("the same, single-threaded with the jobs' dispatch previews / 16 jobs on 4 workers: %.2f\n", previewed / jobs);
}
}

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &agenttransformbenchmarks_detail::Setup;
    return RunBenchmarkProgram(argc, argv, agenttransformbenchmarks_detail::PrintRatios, options);
}
