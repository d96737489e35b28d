// Navigation crowd: one CrowdManager::Update of 200 agents, two crowds of 100 swapping sides
// across a 20 x 20 unit mesh of 1-unit quads in 4 tiles (avoidance set 4, a capsule and a box
// in the way), measured once every agent has its path, with 4 job workers beside the same
// update with job workers off (target 2x or better).
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Navigation/CrowdManager.h"
#include "Runtime/Navigation/Testing/NavMeshTileWriter.h"
#include "Runtime/Threads/JobSystem.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace crowdbenchmarks_detail
{
constexpr int kAgents = 200;
constexpr float kDeltaTime = 1.0f / 30.0f;
// Ten seconds at 30 updates a second: the longest crossing, 17 units at up to 2 units a second,
// needs at least 8.5.
constexpr int kUpdatesPerCrossing = 300;

// The crowd is given the mesh's address, so it is declared after the mesh and destroyed before it.
struct Scene
{
    NavMesh mesh;
    std::vector<std::vector<unsigned char>> blobs;
    CrowdManager crowd;
    std::vector<CrowdHandle> agents;
    std::vector<Vector3f> ends[2];
    int updates = 0;
    int leg = 0;

    Scene()
    {
        NavMeshBuildSettings s;
        s.cellSize = 0.2f;
        // 50 cells of 0.2 make the 10-unit tile side that MakeGridTile is given below.
        s.tileSize = 50;
        const int32_t surface = mesh.CreateSurface(4, s, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
        for (int ty = 0; ty < 2; ++ty)
            for (int tx = 0; tx < 2; ++tx)
            {
                blobs.push_back(navtest::WriteTile(navtest::MakeGridTile(tx, ty, 10.0f, 10, 0.0f, false)));
                // When the outer vector grows, the inner ones move without moving their bytes, so
                // the pointers given for earlier tiles stay valid.
                mesh.AddTile(blobs.back().data(), int32_t(blobs.back().size()), 0, surface, nullptr);
            }
        crowd.Init(4);
        for (int i = 1; i <= 4; ++i)
        {
            // The sets climb from 5 divisions, 2 rings and depth 1 to 7, 3 and 3; the agents below
            // use the last.
            AvoidanceParams p;
            p.divisions = i <= 2 ? 5 : 7;
            p.rings = i <= 3 ? 2 : 3;
            p.depth = i == 1 ? 1 : (i == 2 ? 2 : 3);
            crowd.SetAvoidanceParams(i, p);
        }
        crowd.SetNavMesh(&mesh, nullptr, 4096);
        const CrowdHandle capsule = crowd.AddObstacle();
        crowd.SetObstacleCapsule(capsule, Vector3f(0.8f, 1.0f, 0.8f), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        crowd.SetObstaclePositionVelocity(capsule, Vector3f(8, 1, 10), Vector3f(0, 0, 0));
        const CrowdHandle box = crowd.AddObstacle();
        crowd.SetObstacleBox(box, Vector3f(1.0f, 1.5f, 0.5f), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        crowd.SetObstaclePositionVelocity(box, Vector3f(12, 1, 10), Vector3f(0, 0, 0));
        CrowdAgentParams params;
        params.avoidanceType = 4;
        params.maxSpeed = 2.0f;
        for (int i = 0; i < kAgents; ++i)
        {
            // Two crowds of 100 in 10 x 10 blocks on opposite sides, swapping places.
            const int side = i % 2, k = i / 2;
            // Agent 25 has side 1 and k 12, so x is 7 and z is 1.7: it starts at z 17.3 and heads
            // for 1.7, head-on against agent 24 in the same column.
            const float x = 5.0f + float(k % 10), z = 1.0f + float(k / 10) * 0.7f;
            const Vector3f a(x, 0, side ? 19.0f - z : z), b(x, 0, side ? z : 19.0f - z);
            agents.push_back(crowd.AddAgent(a, 0xFFFFFFFFu, 0, params));
            ends[0].push_back(b);
            ends[1].push_back(a);
        }
        Retarget();
    }

    void Retarget()
    {
        for (size_t i = 0; i < agents.size(); ++i)
            crowd.RequestMoveTarget(agents[i], ends[leg][i]);
        // The next call sends everyone the other way: ends[0] holds the far places, ends[1] the
        // starting ones.
        leg ^= 1;
    }

    void Step()
    {
        crowd.Update(kDeltaTime);
        // Warm-up steps count too, so after 200 of them the first turn-round comes at the 100th
        // measured update.
        if (++updates % kUpdatesPerCrossing == 0)
            Retarget();
    }
};

void RunCrowd(benchmark::State& state, int workers)
{
    // A queue left from before would give the workers-off case its workers.
    if (HasJobQueue())
        DestroyJobQueue();
    if (workers > 0)
        CreateJobQueue("Crowd benchmark jobs", "Worker Thread", workers);
    {
        // The inner scope destroys the scene while the job queue still exists.
        std::unique_ptr<Scene> scene(new Scene());
        // Past the first path requests (one search at a time), into the crossing.
        for (int i = 0; i < 200; ++i)
            scene->Step();
        for (auto _ : state)
            scene->Step();
    }
    if (HasJobQueue())
        DestroyJobQueue();
}

void BM_CrowdSerial(benchmark::State& state) { RunCrowd(state, 0); }
// Wall time, since the calling thread's CPU time would miss what job workers do; it also adds the
// /real_time suffix that PrintRatios looks up.
BENCHMARK(BM_CrowdSerial)->Name("CrowdUpdate/workers_off")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CrowdJobs(benchmark::State& state) { RunCrowd(state, 4); }
BENCHMARK(BM_CrowdJobs)->Name("CrowdUpdate/4_workers")->Unit(benchmark::kMicrosecond)->UseRealTime();

void PrintRatios(const RatioReporter& reporter)
{
    const double serial = reporter.Time("CrowdUpdate/workers_off/real_time");
    const double jobs = reporter.Time("CrowdUpdate/4_workers/real_time");
    // A benchmark that was filtered out reads as 0 and prints no ratio; 900 us against 300 us
    // would print 3.00.
    if (serial > 0 && jobs > 0)
        std::printf("\n200-agent crowd update, job workers off time / 4 job workers time (target 2 or better): %.2f\n", serial / jobs);
}
}

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, crowdbenchmarks_detail::PrintRatios);
}
