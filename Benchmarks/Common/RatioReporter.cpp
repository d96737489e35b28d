/*
 * Feeds each batch of finished runs into a map keyed by full benchmark name, then lets the usual
 * console printing go on. Lookups read that map and answer 0 for a name that never ran, so callers
 * must test before dividing. The program entry starts the engine, hands the arguments to the
 * benchmark library, runs the benchmarks through one reporter and prints the ratios once they are
 * done.
 */
#include "Benchmarks/Common/RatioReporter.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs)
    {
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
            continue;
        const std::string name = run.benchmark_name();
        // Time per iteration in the benchmark's own unit, so only benchmarks of the same unit give
        // a true ratio.
        const double time = run.GetAdjustedRealTime();
        const auto found = m_Records.find(name);
        // A tie keeps the earlier record: runs of 5.0, 4.2 and 4.6 leave 4.2.
        if (found != m_Records.end() && found->second.realTime <= time)
            continue;
        Record record;
        record.realTime = time;
        record.threads = static_cast<int>(run.threads);
        for (const auto& counter : run.counters)
            record.counters[counter.first] = counter.second.value;
        m_Records[name] = record;
    }
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::Time(const std::string& name) const
{
    const auto found = m_Records.find(name);
    return found == m_Records.end() ? 0.0 : found->second.realTime;
}

double RatioReporter::PerThreadTime(const std::string& name) const
{
    const auto found = m_Records.find(name);
    return found == m_Records.end() ? 0.0 : found->second.realTime / found->second.threads;
}

double RatioReporter::Counter(const std::string& name, const std::string& counter) const
{
    const auto found = m_Records.find(name);
    if (found == m_Records.end())
        return 0.0;
    const auto value = found->second.counters.find(counter);
    return value == found->second.counters.end() ? 0.0 : value->second;
}

void PrintTarget(const char* name, double figure, TargetSense sense, double target)
{
    const bool atMost = sense == TargetSense::kAtMost;
    // A figure equal to its target counts as met in both senses.
    const bool met = atMost ? figure <= target : figure >= target;
    std::printf("target %s: %.6g %s %.6g -- %s\n", met ? "met" : "missed", figure, atMost ? "at most" : "at least", target, name);
}

int RunBenchmarkProgram(int argc, char** argv, void (*printRatios)(const RatioReporter&), const BenchmarkProgramOptions& options)
{
    SetCurrentThreadAsMainThread();
    InitializeMemoryManager();
    // The default flag goes into a copy, as argv has no room for it; the string behind it must
    // live through Initialize.
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(options.defaultRepetitions);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        repetitionsGiven = repetitionsGiven || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!repetitionsGiven && options.defaultRepetitions > 1)
        arguments.push_back(repetitions.data());
    // Counted before the closing null, which an argument array ends with but argc leaves out.
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (options.beforeRun)
        options.beforeRun();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (options.afterRun)
        options.afterRun();
    // scripts/bench.sh prints what follows this line as the program's summary.
    std::printf("\n== Ratios ==\n");
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
