// The cloud services' event path without the network: 100,000 events queued on the main
// thread, filed into blocks on the handler's worker, each block archived on disk, its events
// batched into request bodies of 100 (format 1, with headers and block id) and "posted" to a
// client that answers at once, the block's folder deleted once sent. Peers: the same
// batching, archiving and posting in plain C++ (one worker thread, a locked queue) through
// the same file calls; and, doing less, the same lines written with fwrite into one file. Beside them, the scheduler's hand-over of as many empty
// jobs, which every event pays once, and the file work the archive's form asks for 100 blocks
// done with plain system calls: the two floors under the events run.
#include "Benchmarks/Common/RatioReporter.h"

#include "Runtime/CloudServices/CloudJobScheduler.h"
#include "Runtime/CloudServices/DataDispatcher.h"
#include "Runtime/CloudServices/DataProducer.h"
#include "Runtime/Core/FileSystem.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Geometry/Hash.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string_view>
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

// The same batching and archiving in plain C++ through the same file calls: the main thread
// files each line into the open block (1,000 lines a block) and hands each full block to one
// worker thread through a locked queue; the worker archives it (the block's folder named by
// its id and the header's hash, "s" and "e" written through the engine's file accessor), lists
// the archive's folders, reads "e" back in 2048-byte reads into its lines and "s" into the
// header, posts bodies of 100 events (format 1: the header, the events as a JSON array, the
// request's headers with the body's 128-bit hash as the block id) to the same instant client,
// and deletes the block's folder once sent.
bool PeerWriteFile(const core::string& path, const char* bytes, size_t length)
{
    const FileSystemEntry entry(ToAbsolutePath(path).c_str());
    FileAccessor file;
    if (!file.Open(entry, kFileReadWrite))
        return false;
    uint64_t written = 0;
    bool ok = length == 0 || (file.Write(length, bytes, &written) && written == length);
    if (ok && file.Size() > length)
        ok = file.SetFileLength(length);
    return file.Close() && ok;
}

core::string PeerJoin(const core::string& folder, const char* name)
{
    core::string path(folder);
    path += '/';
    path += name;
    return path;
}

struct PeerBlock
{
    uint64_t id = 0;
    std::string lines; // one event a line
};

class PeerArchiver
{
public:
    PeerArchiver(const core::string& archive, const std::string& header, InstantClient& client)
        : m_Archive(archive), m_Header(header), m_Client(client), m_Worker([this] { Run(); }) {}
    ~PeerArchiver()
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Stopping = true;
        }
        m_Wake.notify_one();
        m_Worker.join();
    }
    void Hand(PeerBlock&& block)
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Queue.push_back(std::move(block));
        }
        m_Wake.notify_one();
    }

private:
    void Run()
    {
        for (;;)
        {
            PeerBlock block;
            {
                std::unique_lock<std::mutex> lock(m_Lock);
                m_Wake.wait(lock, [this] { return m_Stopping || !m_Queue.empty(); });
                if (m_Queue.empty())
                    return;
                block = std::move(m_Queue.front());
                m_Queue.pop_front();
            }
            Archive(block);
            Dispatch();
        }
    }

    void Archive(const PeerBlock& block)
    {
        char name[48];
        std::snprintf(name, sizeof(name), "%llu.%08x", static_cast<unsigned long long>(block.id), XxHash32(m_Header.data(), m_Header.size(), 0));
        const core::string folder = PeerJoin(m_Archive, name);
        if (!IsDirectoryCreated(folder))
            CreateDirectory(folder);
        PeerWriteFile(PeerJoin(folder, "s"), m_Header.data(), m_Header.size());
        PeerWriteFile(PeerJoin(folder, "e"), block.lines.data(), block.lines.size());
    }

    void Dispatch()
    {
        std::set<core::string> entries;
        const uint32_t foldersOnly = kEnumerateDropFiles | kEnumerateDropHiddenFiles | kEnumerateWithoutTimes;
        if (!GetFolderContentsAtPath(m_Archive, entries, kFolderNamingRelativeToBase, m_Archive, foldersOnly))
            return;
        for (const core::string& name : entries)
        {
            const core::string folder = PeerJoin(m_Archive, name.c_str());
            if (IsFileCreated(PeerJoin(folder, "d")))
                continue;
            // "e" back in 2048-byte reads, cut into its lines.
            m_Text.clear();
            const FileSystemEntry entry(ToAbsolutePath(PeerJoin(folder, "e")).c_str());
            FileAccessor file;
            if (file.Open(entry, kFileRead))
            {
                char buffer[2048];
                for (uint64_t got = 0; file.Read(sizeof(buffer), buffer, &got) && got != 0;)
                    m_Text.append(buffer, static_cast<size_t>(got));
                file.Close();
            }
            core::string header;
            ReadStringFromFile(&header, PeerJoin(folder, "s"));
            m_Lines.clear();
            for (size_t start = 0; start < m_Text.size();)
            {
                const size_t end = m_Text.find('\n', start);
                const size_t stop = end == std::string::npos ? m_Text.size() : end;
                if (stop > start)
                    m_Lines.emplace_back(m_Text.data() + start, stop - start);
                start = stop + 1;
            }
            for (size_t first = 0; first < m_Lines.size(); first += 100)
            {
                const size_t last = std::min(m_Lines.size(), first + 100);
                m_Body.assign("{\"header\":").append(header.c_str(), header.size()).append(",\"events\":[");
                for (size_t i = first; i < last; ++i)
                {
                    if (i != first)
                        m_Body += ',';
                    m_Body.append(m_Lines[i]);
                }
                m_Body.append("]}");
                Post(last - first);
            }
            DeletePathRecursive(folder);
        }
    }

    void Post(size_t events)
    {
        uint64_t halves[2] = { 0, 0 };
        SpookyHash128(m_Body.data(), m_Body.size(), &halves[0], &halves[1]);
        char id[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(id + 2 * i, 3, "%02x", reinterpret_cast<const uint8_t*>(halves)[i]);
        WWWRestHeaderMap& headers = m_Client.RequestHeaders();
        headers[core::string("Accept")] = core::string("*/*");
        headers[core::string("Content-Type")] = core::string("application/json");
        headers[core::string("event_count")] = core::string(std::to_string(events).c_str());
        headers[core::string("data_block_id")] = core::string(id);
        headers[core::string("expired_session_dropped")] = core::string("0");
        headers[core::string("data_retry_count")] = core::string("1");
        headers[core::string("continuous_request")] = core::string("1");
        m_Client.SetPostData(m_Body.data(), m_Body.size());
        m_Client.Post();
    }

    core::string m_Archive;
    std::string m_Header;
    InstantClient& m_Client;
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::deque<PeerBlock> m_Queue;
    bool m_Stopping = false;
    std::string m_Text, m_Body;
    std::vector<std::string_view> m_Lines;
    std::thread m_Worker; // last: starts once the rest is made
};

void FairPeer(benchmark::State& state)
{
    const std::string header = "{\"sessionid\":\"1\",\"platform\":\"iPhonePlayer\"}";
    for (auto _ : state)
    {
        const core::string archive((s_Root + "/peer/ArchivedEvents").c_str());
        CreateDirectoryRecursive(archive);
        InstantClient client;
        {
            PeerArchiver archiver(archive, header, client);
            PeerBlock block;
            uint64_t blocks = 0;
            int inBlock = 0;
            for (const std::string& line : s_Lines)
            {
                block.lines.append(line).append(1, '\n');
                if (++inBlock == 1000)
                {
                    block.id = 1700000000ull * 100000 + blocks++;
                    archiver.Hand(std::move(block));
                    block = PeerBlock();
                    inBlock = 0;
                }
            }
            if (inBlock != 0)
            {
                block.id = 1700000000ull * 100000 + blocks++;
                archiver.Hand(std::move(block));
            }
        } // the worker drains its queue before it stops
        if (client.delivered.load() != kEvents)
            state.SkipWithError("the peer lost events");
        DeletePathRecursive(core::string((s_Root + "/peer").c_str()));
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
    const double fair = reporter.Time("Events100k/fair-peer/real_time");
    if (ours > 0 && fair > 0)
    {
        std::printf("\n100,000 events filed, archived and batched: %.1f ms, the same in plain C++ through the same file calls %.1f ms, ratio (target within 3): %.2f\n",
                    ours, fair, ours / fair);
        PrintTarget("100,000 events against the same batching and archiving in plain C++", ours / fair, TargetSense::kAtMost, 3.0);
    }
    if (ours > 0 && peer > 0)
        std::printf("against one fwrite of their lines (does less: one file, no blocks, bodies or second thread), %.1f ms: %.2f\n", peer, ours / peer);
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
BENCHMARK(FairPeer)->Name("Events100k/fair-peer")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainFwrite)->Name("Events100k/fwrite")->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    options.beforeRun = &Start;
    options.afterRun = &Stop;
    return RunBenchmarkProgram(argc, argv, &PrintRatios, options);
}
