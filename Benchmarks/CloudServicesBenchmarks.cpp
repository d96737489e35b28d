// The cloud services' event path without the network: 100,000 events queued on the main
// thread, filed into blocks on the handler's worker, each block archived on disk, its events
// batched into request bodies of 100 (format 1, with headers and block id) and "posted" to a
// client that answers at once, the block's folder deleted once sent. Peer: the same lines
// written with fwrite into one file. Beside them, the scheduler's hand-over of as many empty
// jobs, which every event pays once.
#include "Benchmarks/Common/RatioReporter.h"

#include "Runtime/CloudServices/CloudJobScheduler.h"
#include "Runtime/CloudServices/DataDispatcher.h"
#include "Runtime/CloudServices/DataProducer.h"
#include "Runtime/Core/FileUtilities.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace OrvexEngine::CloudWebService;

namespace cloudservicesbenchmarks_detail
{
constexpr int kEvents = 100000;

std::string s_Root;
std::vector<std::string> s_Lines;

// Answers every post at once, on the thread that posts (the handler's worker).
class InstantClient : public RestClient<WWWRestHeaderMap>
{
public:
    void Reset() override {}
    bool Get() override { return Post(); }
    bool Post() override
    {
        delivered.fetch_add(std::atoi(m_Headers[core::string("event_count")].c_str()));
        bodyBytes += m_PostLength;
        if (m_Downloader != nullptr)
            m_Downloader->OnSuccess();
        return true;
    }
    bool IsDone() override { return true; }
    void Abort() override {}
    uint32_t GetResponseCode() override { return 200; }
    WWWRestHeaderMap& RequestHeaders() override { return m_Headers; }
    const WWWRestHeaderMap& ResponseHeaders() override { return m_Response; }

    std::atomic<int> delivered{ 0 };
    size_t bodyBytes = 0;

private:
    WWWRestHeaderMap m_Headers, m_Response;
};

void Ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        const core::string archive((s_Root + "/ours/ArchivedEvents").c_str());
        CreateDirectoryRecursive(archive);
        CloudJobScheduler scheduler;
        scheduler.Start();
        InstantClient client;
        char buffer[2048];
        DataProducer producer;
        DataDispatcher dispatcher;
        DataDispatcherConfig config;
        config.maxEventsPerRequest = 100;
        config.maxContinuousRequests = 0; // no pause between runs of requests: nothing here waits for Update
        producer.Initialize(archive, &scheduler);
        dispatcher.Initialize(archive, buffer, sizeof(buffer), &scheduler, &client);
        producer.SetListener(&dispatcher);
        producer.StartSession(core::string("{\"sessionid\":\"1\",\"platform\":\"iPhonePlayer\"}"), 1000, 3600);
        dispatcher.Start(config, WWWRestHeaderMap());
        for (const std::string& line : s_Lines)
        {
            CloudEventRecord* record = CloudEventRecord::Create(line.c_str(), line.size(), 0, 0);
            producer.QueueEvent(record);
            record->Release();
        }
        producer.ScheduleFlush();
        while (client.delivered.load() < kEvents)
        {
            // Blocks closed while the dispatcher was busy wait on disk for the next scan.
            dispatcher.ScheduleDispatch();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        producer.Stop();
        scheduler.Stop();
        producer.Shutdown();
        dispatcher.Shutdown();
        if (client.delivered.load() != kEvents)
            state.SkipWithError("events were lost");
        DeletePathRecursive(core::string((s_Root + "/ours").c_str()));
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

// What the scheduler's hand-over alone costs: 100,000 jobs that do nothing, scheduled on the
// main thread and run on the scheduler's one worker, until the last has run. Every event takes
// this path once, so it is a floor under the events run.
std::atomic<int> s_JobsRun{ 0 };

void EmptyJobs(benchmark::State& state)
{
    for (auto _ : state)
    {
        CloudJobScheduler scheduler;
        scheduler.Start();
        s_JobsRun.store(0);
        for (int i = 0; i < kEvents; ++i)
            scheduler.ScheduleJob([](void*) { s_JobsRun.fetch_add(1, std::memory_order_relaxed); }, nullptr);
        while (s_JobsRun.load() < kEvents)
            std::this_thread::yield();
        scheduler.Stop();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void PlainFwrite(benchmark::State& state)
{
    for (auto _ : state)
    {
        const std::string path = s_Root + "/plain.txt";
        FILE* file = std::fopen(path.c_str(), "wb");
        for (const std::string& line : s_Lines)
        {
            std::fwrite(line.data(), 1, line.size(), file);
            std::fputc('\n', file);
        }
        std::fclose(file);
        std::remove(path.c_str());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void Start()
{
    char name[] = "/tmp/orvex-cloudbench-XXXXXX";
    s_Root = mkdtemp(name) != nullptr ? name : "/tmp";
    char line[160];
    for (int i = 0; i < kEvents; ++i)
    {
        std::snprintf(line, sizeof(line), "{\"type\":\"custom\",\"msg\":{\"ts\":%d,\"name\":\"level_%d\",\"custom_params\":{\"score\":%d}}}",
                      1700000000 + i, i % 50, i * 7);
        s_Lines.emplace_back(line);
    }
}

void Stop()
{
    DeletePathRecursive(core::string(s_Root.c_str()));
}

void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("Events100k/cloudservices/real_time");
    const double peer = reporter.Time("Events100k/fwrite/real_time");
    const double jobs = reporter.Time("Events100k/emptyjobs/real_time");
    if (ours > 0 && peer > 0)
        std::printf("\n100,000 events filed, archived and batched: %.1f ms, plain fwrite of the lines %.1f ms, ratio (target within 3): %.2f\n",
                    ours, peer, ours / peer);
    if (jobs > 0 && peer > 0)
        std::printf("100,000 empty jobs through the scheduler: %.1f ms, %.2f of the fwrite time\n", jobs, jobs / peer);
}
} // namespace cloudservicesbenchmarks_detail

using namespace cloudservicesbenchmarks_detail;

BENCHMARK(Ours)->Name("Events100k/cloudservices")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyJobs)->Name("Events100k/emptyjobs")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainFwrite)->Name("Events100k/fwrite")->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    options.beforeRun = &Start;
    options.afterRun = &Stop;
    return RunBenchmarkProgram(argc, argv, &PrintRatios, options);
}
