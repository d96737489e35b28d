// The cloud services' event path without the network: 100,000 events queued on the main
// thread, filed into blocks on the handler's worker, each block archived on disk, its events
// batched into request bodies of 100 (format 1, with headers and block id) and "posted" to a
// client that answers at once, the block's folder deleted once sent. Peer: the same lines
// written with fwrite into one file. Beside them, the scheduler's hand-over of as many empty
// jobs, which every event pays once, and the file work the archive's form asks for 100 blocks
// done with plain system calls: the two floors under the events run.
#include "Benchmarks/Common/RatioReporter.h"

#include "Runtime/CloudServices/CloudJobScheduler.h"
#include "Runtime/CloudServices/DataDispatcher.h"
#include "Runtime/CloudServices/DataProducer.h"
#include "Runtime/Core/FileUtilities.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    double queueMs = 0; // the main thread's part: every record made and queued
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
        const auto queueStart = std::chrono::steady_clock::now();
        for (const std::string& line : s_Lines)
        {
            CloudEventRecord* record = CloudEventRecord::Create(line.c_str(), line.size(), 0, 0);
            producer.QueueEvent(record);
            record->Release();
        }
        producer.ScheduleFlush();
        queueMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - queueStart).count();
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
    state.counters["queue_ms"] = benchmark::Counter(queueMs, benchmark::Counter::kAvgIterations);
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

// The archive's file work for 100 blocks of 1000 lines with plain system calls and nothing
// else: each block's folder made, its "s" and "e" written; then each folder listed, "e" read
// back in 2048-byte reads and "s" read, both files removed and the folder removed.
bool WriteFile(const std::string& path, const char* bytes, size_t length)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (file < 0)
        return false;
    const bool ok = write(file, bytes, length) == static_cast<ssize_t>(length);
    return close(file) == 0 && ok;
}

size_t ReadFile(const std::string& path, char* buffer, size_t size)
{
    const int file = open(path.c_str(), O_RDONLY);
    if (file < 0)
        return 0;
    size_t total = 0;
    for (ssize_t got; (got = read(file, buffer, size)) > 0;)
        total += static_cast<size_t>(got);
    close(file);
    return total;
}

void ArchiveFileWork(benchmark::State& state)
{
    constexpr int kBlocks = kEvents / 1000;
    const std::string header = "{\"sessionid\":\"1\",\"platform\":\"iPhonePlayer\"}";
    std::vector<std::string> texts(kBlocks);
    for (int i = 0; i < kEvents; ++i)
        texts[i / 1000].append(s_Lines[i]).append(1, '\n');
    const std::string archive = s_Root + "/plain-archive";
    char buffer[2048];
    for (auto _ : state)
    {
        mkdir(archive.c_str(), 0755);
        for (int b = 0; b < kBlocks; ++b)
        {
            const std::string folder = archive + "/" + std::to_string(b);
            mkdir(folder.c_str(), 0755);
            WriteFile(folder + "/s", header.data(), header.size());
            WriteFile(folder + "/e", texts[b].data(), texts[b].size());
        }
        size_t read = 0;
        for (int b = 0; b < kBlocks; ++b)
        {
            if (DIR* listing = opendir(archive.c_str()))
            {
                while (readdir(listing) != nullptr)
                {
                }
                closedir(listing);
            }
            const std::string folder = archive + "/" + std::to_string(b);
            read += ReadFile(folder + "/e", buffer, sizeof(buffer));
            read += ReadFile(folder + "/s", buffer, sizeof(buffer));
            unlink((folder + "/e").c_str());
            unlink((folder + "/s").c_str());
            rmdir(folder.c_str());
        }
        rmdir(archive.c_str());
        benchmark::DoNotOptimize(read);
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
    const double files = reporter.Time("Events100k/archivefiles/real_time");
    const double queued = reporter.Counter("Events100k/cloudservices/real_time", "queue_ms");
    if (ours > 0 && peer > 0)
    {
        std::printf("\n100,000 events filed, archived and batched: %.1f ms, plain fwrite of the lines %.1f ms, ratio (target within 3): %.2f\n",
                    ours, peer, ours / peer);
        PrintTarget("100,000 events against one fwrite of their lines (the peer does less)", ours / peer, TargetSense::kAtMost, 3.0);
    }
    if (queued > 0 && peer > 0)
        std::printf("the main thread's part of it (records made and queued): %.1f ms, %.2f of the fwrite time\n", queued, queued / peer);
    if (jobs > 0 && peer > 0)
        std::printf("100,000 empty jobs through the scheduler: %.1f ms, %.2f of the fwrite time\n", jobs, jobs / peer);
    if (files > 0 && peer > 0)
        std::printf("the archive's file work for 100 blocks with plain system calls: %.1f ms, %.2f of the fwrite time\n", files, files / peer);
}
} // namespace cloudservicesbenchmarks_detail

using namespace cloudservicesbenchmarks_detail;

BENCHMARK(Ours)->Name("Events100k/cloudservices")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyJobs)->Name("Events100k/emptyjobs")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveFileWork)->Name("Events100k/archivefiles")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainFwrite)->Name("Events100k/fwrite")->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    options.beforeRun = &Start;
    options.afterRun = &Stop;
    return RunBenchmarkProgram(argc, argv, &PrintRatios, options);
}
