// What every benchmark program shares: a console reporter that also keeps each benchmark's
// fastest run, so that the program can print its ratios against its peers after the run,
// and the program entry that sets the engine up (main thread, memory manager) first.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Record
    {
        double realTime = 0.0; // adjusted real time of the fastest iteration run
        int threads = 1;
        std::map<std::string, double> counters; // of that run
    };

    // Noise on a busy machine only ever adds time, so repetitions keep their fastest run.
    void ReportRuns(const std::vector<Run>& runs) override;

    // The fastest time of a benchmark by its full name ("Lifo/glibc/real_time/threads:8"),
    // or 0 when it did not run; PerThreadTime divides by the run's thread count.
    double Time(const std::string& name) const;
    double PerThreadTime(const std::string& name) const;
    // A counter of the fastest run ("bytes_per_second"), or 0.
    double Counter(const std::string& name, const std::string& counter) const;
    const std::map<std::string, Record>& Records() const { return m_Records; }

private:
    std::map<std::string, Record> m_Records;
};

// A figure and its target, printed in the ratio summary as one line scripts/bench.sh reads
// (it reruns a program whose figure misses by less than a fifth while the machine was loaded):
//   target met: 0.85 at most 1.5 -- <name>
//   target missed: 1.9 at least 2.5 -- <name>
enum class TargetSense
{
    kAtMost,
    kAtLeast
};
void PrintTarget(const char* name, double figure, TargetSense sense, double target);

struct BenchmarkProgramOptions
{
    int defaultRepetitions = 1; // used unless --benchmark_repetitions is given
    void (*beforeRun)() = nullptr; // after the engine start-up
    void (*afterRun)() = nullptr;
};

// Starts the engine's main-thread state, runs the program's benchmarks through a
// RatioReporter and hands it to printRatios. Returns the program's exit status.
int RunBenchmarkProgram(int argc, char** argv, void (*printRatios)(const RatioReporter&),
                        const BenchmarkProgramOptions& options = {});
