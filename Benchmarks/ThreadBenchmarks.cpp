// The job system and the threaded stream buffer against their peers: a ForEach over 1M light
// items against a plain loop and TBB's parallel_for, the cost per job of many tiny jobs
// against TBB tasks, and the stream buffer's throughput across two threads against a library's
// single-producer single-consumer ring doing the same hand-over (Boost.Lockfree's spsc_queue,
// the same values in the same ring size, published and taken 64 values at a time) and against
// memcpy on one thread (which does less: nothing crosses between cores). Prints the ratios at the end.
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <boost/lockfree/spsc_queue.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace threadbench
{
constexpr int kItems = 1 << 20;
constexpr int kTinyJobs = 4096;

std::vector<float>& Items()
{
    static std::vector<float> items(kItems, 1.0f);
    return items;
}

inline void LightWork(float* data, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        data[i] = data[i] * 0.999f + 0.5f;
}

void PlainLoop(benchmark::State& state)
{
    float* data = Items().data();
    for (auto _ : state)
    {
        LightWork(data, 0, kItems);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

struct RangeJob
{
    float* data;
    BlockRange ranges[16];
};

void RunRange(void* userData, unsigned index)
{
    RangeJob* job = static_cast<RangeJob*>(userData);
    const BlockRange& range = job->ranges[index];
    LightWork(job->data, range.startIndex, range.startIndex + range.rangeSize);
}

void JobForEach(benchmark::State& state)
{
    RangeJob job;
    job.data = Items().data();
    for (auto _ : state)
    {
        const int count = ConfigureJobBlockRanges(job.ranges, kItems, 1);
        JobFence fence;
        ScheduleJobForEach(fence, &RunRange, &job, count, nullptr, kJobScheduleNow);
        CompleteJobFence(fence);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void TbbParallelFor(benchmark::State& state)
{
    float* data = Items().data();
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, kItems),
                          [data](const tbb::blocked_range<size_t>& r) { LightWork(data, r.begin(), r.end()); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Many tiny jobs: the time per job is the scheduler's own cost.
std::vector<int>& Slots()
{
    static std::vector<int> slots(kTinyJobs, 0);
    return slots;
}

void TinyJob(void* userData, unsigned index)
{
    static_cast<int*>(userData)[index] += 1;
}

void JobTinyJobs(benchmark::State& state)
{
    int* slots = Slots().data();
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &TinyJob, slots, kTinyJobs, nullptr, kJobScheduleNow);
        CompleteJobFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kTinyJobs);
}

void TbbTinyTasks(benchmark::State& state)
{
    int* slots = Slots().data();
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<int>(0, kTinyJobs, 1),
                          [slots](const tbb::blocked_range<int>& r) {
                              for (int i = r.begin(); i != r.end(); ++i)
                                  slots[i] += 1;
                          },
                          tbb::simple_partitioner());
    }
    state.SetItemsProcessed(state.iterations() * kTinyJobs);
}

// Stream buffer: 64 MB of 16-byte values through a 1 MB ring, submitted every 64 values.
constexpr uint32_t kRing = 1 << 20;
constexpr uint32_t kWakeThreshold = 16 << 10;
constexpr uint64_t kStreamBytes = 64ull << 20;

struct Value16
{
    uint32_t a, b, c, d;
};

void* ProduceValues(void* data)
{
    ThreadedStreamBuffer* buffer = static_cast<ThreadedStreamBuffer*>(data);
    const uint64_t count = kStreamBytes / sizeof(Value16);
    for (uint64_t i = 0; i < count; ++i)
    {
        const uint32_t v = static_cast<uint32_t>(i);
        buffer->WriteValueType(Value16{ v, v, v, v });
        if ((i & 63) == 63)
            buffer->WriteSubmitData();
    }
    buffer->WriteFlushData();
    return nullptr;
}

void StreamBufferThroughput(benchmark::State& state)
{
    for (auto _ : state)
    {
        ThreadedStreamBuffer buffer;
        buffer.Create(ThreadedStreamBuffer::kModeThreaded, kRing, kMemUtility);
        // Units of 1 KB, handed over 16 KB at a time, so that the ring itself is measured
        // rather than the hand-over of every unit.
        buffer.SetWakeThreshold(kWakeThreshold);
        Thread producer;
        producer.Run(&ProduceValues, &buffer);
        const uint64_t count = kStreamBytes / sizeof(Value16);
        uint32_t check = 0;
        for (uint64_t i = 0; i < count; ++i)
        {
            check ^= buffer.ReadValueType<Value16>().d;
            if ((i & 63) == 63)
                buffer.ReadReleaseData();
        }
        buffer.ReadFlushData();
        producer.WaitForExit();
        benchmark::DoNotOptimize(check);
        buffer.Destroy();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kStreamBytes));
}

// The fair peer: the same 16-byte values through a ring of the same 1 MB between two threads,
// the producer publishing 64 values at a time (as the stream buffer submits) and the consumer
// taking up to 64 at a time (as it releases), each waiting by spinning when the ring is full or
// empty, the consumer reading each value as the stream buffer's reader does.
using SpscRing = boost::lockfree::spsc_queue<Value16>;

void ProduceIntoRing(SpscRing& ring)
{
    const uint64_t count = kStreamBytes / sizeof(Value16);
    Value16 batch[64];
    for (uint64_t i = 0; i < count; i += 64)
    {
        for (uint32_t k = 0; k < 64; ++k)
        {
            const uint32_t v = static_cast<uint32_t>(i + k);
            batch[k] = Value16{ v, v, v, v };
        }
        size_t pushed = 0;
        while (pushed < 64)
            pushed += ring.push(batch + pushed, 64 - pushed);
    }
}

void SpscQueueThroughput(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto ring = std::make_unique<SpscRing>(kRing / sizeof(Value16));
        std::thread producer(&ProduceIntoRing, std::ref(*ring));
        const uint64_t count = kStreamBytes / sizeof(Value16);
        uint32_t check = 0;
        Value16 batch[64];
        for (uint64_t taken = 0; taken < count;)
        {
            const size_t got = ring->pop(batch, 64);
            for (size_t k = 0; k < got; ++k)
                check ^= batch[k].d;
            taken += got;
        }
        producer.join();
        benchmark::DoNotOptimize(check);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kStreamBytes));
}

void MemcpyThroughput(benchmark::State& state)
{
    // The same bytes copied ring-sized block by block on one thread.
    std::vector<char> source(kRing, 1);
    std::vector<char> target(kRing, 0);
    for (auto _ : state)
    {
        for (uint64_t done = 0; done < kStreamBytes; done += kRing)
        {
            std::memcpy(target.data(), source.data(), kRing);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kStreamBytes));
}

BENCHMARK(PlainLoop)->Name("ForEach1M/plain")->UseRealTime();
BENCHMARK(JobForEach)->Name("ForEach1M/job")->UseRealTime();
BENCHMARK(TbbParallelFor)->Name("ForEach1M/tbb")->UseRealTime();
BENCHMARK(JobTinyJobs)->Name("TinyJobs/job")->UseRealTime();
BENCHMARK(TbbTinyTasks)->Name("TinyJobs/tbb")->UseRealTime();
BENCHMARK(StreamBufferThroughput)->Name("Stream64MB/streambuffer")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SpscQueueThroughput)->Name("Stream64MB/spsc_queue")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyThroughput)->Name("Stream64MB/memcpy")->UseRealTime()->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nTime ratios (below 1: ours is faster):\n");
    const double plain = reporter.Time("ForEach1M/plain/real_time");
    const double job = reporter.Time("ForEach1M/job/real_time");
    const double tbb = reporter.Time("ForEach1M/tbb/real_time");
    if (plain > 0 && job > 0 && tbb > 0)
        std::printf("ForEach over 1M items: job / plain loop %.2f, job / TBB parallel_for %.2f\n", job / plain, job / tbb);
    const double tinyJob = reporter.Time("TinyJobs/job/real_time");
    const double tinyTbb = reporter.Time("TinyJobs/tbb/real_time");
    if (tinyJob > 0 && tinyTbb > 0)
        std::printf("Cost per tiny job: job %.1f ns, TBB task %.1f ns, ratio %.2f\n", tinyJob / kTinyJobs,
                    tinyTbb / kTinyJobs, tinyJob / tinyTbb);
    const double stream = reporter.Time("Stream64MB/streambuffer/real_time");
    const double copy = reporter.Time("Stream64MB/memcpy/real_time");
    if (stream > 0 && copy > 0)
    {
        // Times are in milliseconds for these two.
        const double mb = static_cast<double>(kStreamBytes) / (1 << 20);
        std::printf("Stream buffer %.0f MB/s, memcpy %.0f MB/s, throughput ratio %.2f\n", mb / (stream / 1000.0),
                    mb / (copy / 1000.0), copy / stream);
        PrintTarget("stream buffer throughput, a share of memcpy's on one thread (the peer does less)", copy / stream, TargetSense::kAtLeast, 0.25);
    }
    const double spsc = reporter.Time("Stream64MB/spsc_queue/real_time");
    if (stream > 0 && spsc > 0)
    {
        const double mb = static_cast<double>(kStreamBytes) / (1 << 20);
        std::printf("Stream buffer %.0f MB/s, Boost.Lockfree spsc_queue %.0f MB/s across two threads, throughput ratio %.2f\n",
                    mb / (stream / 1000.0), mb / (spsc / 1000.0), spsc / stream);
        PrintTarget("stream buffer throughput against spsc_queue's across two threads", spsc / stream, TargetSense::kAtLeast, 1.0);
    }
}
} // namespace threadbench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = [] { CreateJobQueue("Orvex Job System", "Worker Thread", -1); };
    options.afterRun = [] { DestroyJobQueue(); };
    return RunBenchmarkProgram(argc, argv, threadbench::PrintRatios, options);
}
