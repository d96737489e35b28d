// Entry of every test program: sets the engine's process state up as the player does
// (main thread recorded, memory manager active) before the tests run.
//
// With --orvex_process_per_test the program runs each test its filter selects in a process of
// its own, forked from this one once it is set up and before any test has run, one after
// another: every test starts from the state a program started for it alone would have, without
// paying the program's start-up (loading its libraries, the static registrations, the sanitizer
// runtimes) once per test. CTest runs the tests so (cmake/OrvexTestDiscovery.cmake,
// docs/test-process-isolation.md).
//
// With --orvex_one_process the program runs the tests its filter selects in this one process
// (shuffled with --gtest_shuffle, the seed from --gtest_random_seed, ORVEX_TEST_SEED or 1, and
// printed), but for the few kRunApart names, which still get a process of their own.
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Under the sanitizers a request the system heap cannot serve must still come back as null,
// as it does without them, so the allocation-failure paths can be tested.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

extern char** environ;

namespace testmain_detail
{
// gtest's filter patterns: ':'-separated globs with '*' and '?'.
bool MatchesAny(const std::string& name, const std::string& patterns)
{
    size_t start = 0;
    while (start <= patterns.size())
    {
        size_t end = patterns.find(':', start);
        if (end == std::string::npos)
            end = patterns.size();
        const std::string pattern = patterns.substr(start, end - start);
        if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The full names of the tests the filter selects, in the order the program runs them.
std::vector<std::string> SelectedTests()
{
    const std::string filter = GTEST_FLAG_GET(filter);
    const size_t dash = filter.find('-');
    std::string positive = filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    if (positive.empty())
        positive = "*";
    std::vector<std::string> names;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i)
    {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j)
        {
            const std::string test = suite.GetTestInfo(j)->name();
            const std::string name = std::string(suite.name()) + "." + test;
            const bool disabled = std::strncmp(suite.name(), "DISABLED_", 9) == 0 || test.rfind("DISABLED_", 0) == 0;
            if (disabled && !GTEST_FLAG_GET(also_run_disabled_tests))
                continue;
            if (MatchesAny(name, positive) && !MatchesAny(name, negative))
                names.push_back(name);
        }
    }
    return names;
}

// A forked process carries only the thread that forked: the set-up must not have started any.
bool OnlyThisThreadRuns()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    int count = 0;
    while (dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(tasks);
    return count == 1;
}

double SecondsSince(const timespec& start)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) * 1e-9;
}

enum class Outcome { Passed, Skipped, Failed };

// Runs one test in a child process and waits for it, at most limitSeconds; what went wrong, if
// anything, goes to failure. The child reports the test's outcome through a pipe; a child that
// ends without one crashed or exited inside the test.
Outcome RunInChild(const std::string& name, const std::vector<std::string>& commandLine, bool fork_, int limitSeconds, std::string& failure)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
    {
        failure = std::string("no pipe: ") + std::strerror(errno);
        return Outcome::Failed;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = -1;
    if (fork_)
    {
        child = fork();
        if (child == 0)
        {
            close(report[0]);
            GTEST_FLAG_SET(filter, name);
            const int status = RUN_ALL_TESTS();
            const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
            const char outcome = unit.failed_test_count() > 0 || status != 0 ? 'F' : unit.skipped_test_count() > 0 ? 'S' : 'P';
            std::fflush(stdout);
            std::fflush(stderr);
            if (write(report[1], &outcome, 1) != 1)
                _exit(3);
            // The test has run: what it left behind goes with the process, as it would at the end
            // of a program run for it alone, without tearing down the program's registrations
            // (which costs more than a short test).
            _exit(status);
        }
    }
    else
    {
        // Threads already run (a static registration started one): a forked copy would lack
        // them, so the program is started anew for this test. The child reports through the
        // descriptor named in the environment.
        std::vector<std::string> arguments = commandLine;
        arguments.push_back("--gtest_filter=" + name);
        arguments.push_back("--orvex_report_fd=" + std::to_string(report[1]));
        std::vector<char*> pointers;
        for (std::string& argument : arguments)
            if (argument != "--orvex_process_per_test" && argument != "--orvex_one_process")
                pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child keeps the report's writing end open across exec.
        posix_spawn_file_actions_adddup2(&actions, report[1], report[1]);
        if (posix_spawn(&child, "/proc/self/exe", &actions, nullptr, pointers.data(), environ) != 0)
            child = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    close(report[1]);
    if (child < 0)
    {
        close(report[0]);
        failure = std::string("could not start its process: ") + std::strerror(errno);
        return Outcome::Failed;
    }
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    char outcome = 0;
    bool timedOut = false;
    for (;;)
    {
        const double left = limitSeconds - SecondsSince(start);
        if (left <= 0.0)
        {
            timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd wait{ report[0], POLLIN, 0 };
        const int ready = poll(&wait, 1, static_cast<int>(left * 1000.0) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0)
        {
            // The outcome, or the end of the pipe when the child ended without one.
            if (read(report[0], &outcome, 1) < 0 && errno == EINTR)
                continue;
            break;
        }
    }
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (timedOut)
        failure = "did not end within " + std::to_string(limitSeconds) + " s";
    else if (WIFSIGNALED(status))
        failure = std::string("ended by signal ") + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    else if (outcome == 0)
        failure = "exited with status " + std::to_string(WEXITSTATUS(status)) + " before the test ended";
    else if (outcome == 'F' || WEXITSTATUS(status) != 0)
        failure = "failed";
    if (!failure.empty())
        return Outcome::Failed;
    return outcome == 'S' ? Outcome::Skipped : Outcome::Passed;
}

// The tests a run in one process still runs apart, each in a process of its own, and why:
// what they do to the process cannot be undone by the test itself. Keep this list short; a
// test that merely leaves state behind is mended to give it back instead.
struct RunApart
{
    const char* pattern; // gtest filter pattern of full test names
    const char* reason;
};
const std::vector<RunApart> kRunApart = {
    // The reason completes "it ...".
    { "PoolAllocator.RegistryDestroysRegisteredPools:GUIElementSet.AnEngineStartedAfterTheCleanupGetsAFreshPool",
      "destroys every pool the process registered, as the engine's cleanup does, while their owners' objects still use them" },
    { "PlayerRun.*:GIPlayerRun.*:PlayerWiring.*",
      "starts the whole Player, wired as its main() wires it, whose start-up needs an object model no earlier test started (it "
      "skips otherwise) and makes the one keyboard delegate (a keyboard an earlier test made stops it with an assertion)" },
    { "AnimationModuleLifecycle.*",
      "starts the animation module and shuts it down, and the shutdown takes away process-wide animation state that later tests "
      "read (the clip format test then found no curves, at 4 of 20 seeds)" },
    { "HeadlessPlayer*",
      "launches the engine in this process, which starts once a process and cannot be started again (a second headless run "
      "skips); the built-content test also ends with the Player's quit, whose static clean-ups take the object model, so a "
      "later test's objects would find no class registered" },
};

std::string RunApartPatterns()
{
    std::string patterns;
    for (const RunApart& apart : kRunApart)
    {
        if (!patterns.empty())
            patterns += ':';
        patterns += apart.pattern;
    }
    return patterns;
}

struct Tally
{
    int passed = 0;
    int skipped = 0;
    std::vector<std::string> failures;
};

// Runs each of names in a process of its own, forked from this one while no test has run yet.
void RunEachApart(const std::vector<std::string>& names, const std::vector<std::string>& commandLine, int limitSeconds, Tally& tally)
{
    const bool forking = OnlyThisThreadRuns();
    if (!forking && !names.empty())
        std::printf("[ PROCESS  ] threads run before the first test: each test starts the program anew\n");
    for (const std::string& name : names)
    {
        std::string failure;
        const Outcome outcome = RunInChild(name, commandLine, forking, limitSeconds, failure);
        if (outcome == Outcome::Passed)
            ++tally.passed;
        else if (outcome == Outcome::Skipped)
            ++tally.skipped;
        else
        {
            tally.failures.push_back(name + ": " + failure);
            std::printf("[  FAILED  ] %s in its own process: %s\n", name.c_str(), failure.c_str());
        }
    }
}

// scripts/test.sh adds up what every program ran.
void AddToTally(const Tally& tally)
{
    const char* path = std::getenv("ORVEX_TEST_TALLY");
    if (!path)
        return;
    const int file = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file < 0)
        return;
    char line[96];
    const int length = std::snprintf(line, sizeof(line), "%d %d %zu\n", tally.passed, tally.skipped, tally.failures.size());
    if (write(file, line, static_cast<size_t>(length)) != length)
        std::printf("[  FAILED  ] could not add to %s\n", path);
    close(file);
}

int RunEachInItsOwnProcess(const std::vector<std::string>& commandLine, int limitSeconds)
{
    const std::vector<std::string> names = SelectedTests();
    Tally tally;
    RunEachApart(names, commandLine, limitSeconds, tally);
    std::printf("[ PROCESS  ] %zu tests, each in a process of its own: %d passed, %d skipped, %zu failed\n",
        names.size(), tally.passed, tally.skipped, tally.failures.size());
    for (const std::string& failure : tally.failures)
        std::printf("[  FAILED  ] %s\n", failure.c_str());
    if (names.empty())
        std::printf("[  FAILED  ] the filter \"%s\" selects no test\n", GTEST_FLAG_GET(filter).c_str());
    AddToTally(tally);
    std::fflush(stdout);
    return tally.failures.empty() && !names.empty() ? 0 : 1;
}

// The shuffle's seed when the command line names none: ORVEX_TEST_SEED, or a fixed default so
// that two runs of the same build meet the tests in the same order. (gtest's own default, 0,
// takes the time, and a failure seen once could not be met again.)
int ShuffleSeed()
{
    if (GTEST_FLAG_GET(random_seed) != 0)
        return GTEST_FLAG_GET(random_seed);
    if (const char* seed = std::getenv("ORVEX_TEST_SEED"))
    {
        const int value = std::atoi(seed);
        if (value > 0)
            return value;
    }
    return 1;
}

// The selected tests in this one process, in gtest's own runner (shuffled with --gtest_shuffle),
// but for those kRunApart names, which run first, each in a process of its own forked before any
// test has run here.
int RunInOneProcess(const std::vector<std::string>& commandLine, int limitSeconds)
{
    const std::vector<std::string> names = SelectedTests();
    const std::string apartPatterns = RunApartPatterns();
    std::vector<std::string> apart;
    for (const std::string& name : names)
        for (const RunApart& entry : kRunApart)
            if (MatchesAny(name, entry.pattern))
            {
                std::printf("[ APART    ] %s runs in a process of its own: it %s\n", name.c_str(), entry.reason);
                apart.push_back(name);
                break;
            }
    Tally tally;
    RunEachApart(apart, commandLine, limitSeconds, tally);
    if (!apart.empty())
        std::printf("[ PROCESS  ] %zu tests apart, each in a process of its own: %d passed, %d skipped, %zu failed\n",
            apart.size(), tally.passed, tally.skipped, tally.failures.size());

    const size_t together = names.size() - apart.size();
    int status = 0;
    if (together > 0)
    {
        const std::string filter = GTEST_FLAG_GET(filter);
        const bool hasNegative = filter.find('-') != std::string::npos;
        if (!apart.empty())
            GTEST_FLAG_SET(filter, filter + (hasNegative ? ":" : "-") + apartPatterns);
        if (GTEST_FLAG_GET(shuffle))
        {
            const int seed = ShuffleSeed();
            GTEST_FLAG_SET(random_seed, seed);
            std::printf("[ SHUFFLE  ] %zu tests in one process, seed %d: ORVEX_TEST_SEED=%d (or --gtest_random_seed=%d) runs the same order\n",
                together, seed, seed, seed);
        }
        std::fflush(stdout);
        const size_t failedApart = tally.failures.size();
        status = RUN_ALL_TESTS();
        const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
        tally.passed += unit.successful_test_count();
        tally.skipped += unit.skipped_test_count();
        for (int i = 0; i < unit.total_test_suite_count(); ++i)
        {
            const testing::TestSuite& suite = *unit.GetTestSuite(i);
            for (int j = 0; j < suite.total_test_count(); ++j)
            {
                const testing::TestInfo& info = *suite.GetTestInfo(j);
                if (info.should_run() && info.result()->Failed())
                    tally.failures.push_back(std::string(suite.name()) + "." + info.name() + ": failed in one process");
            }
        }
        // A failure outside any test (an environment's set-up or tear-down) fails the run too.
        if (status != 0 && tally.failures.size() == failedApart)
            tally.failures.push_back("the run in one process failed outside its tests");
    }
    if (names.empty())
        std::printf("[  FAILED  ] the filter \"%s\" selects no test\n", GTEST_FLAG_GET(filter).c_str());
    for (const std::string& failure : tally.failures)
        std::printf("[  FAILED  ] %s\n", failure.c_str());
    AddToTally(tally);
    std::fflush(stdout);
    return tally.failures.empty() && !names.empty() && status == 0 ? 0 : 1;
}
} // namespace testmain_detail

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemoryManager();
    // The whole command line, for a test that must start the program anew (gtest takes its own
    // flags out of argv).
    const std::vector<std::string> commandLine(argv, argv + argc);
    testing::InitGoogleTest(&argc, argv);
    bool perTest = false;
    bool oneProcess = false;
    int limitSeconds = 300;
    bool limitGiven = false;
    int reportFd = -1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--orvex_process_per_test") == 0)
            perTest = true;
        else if (std::strcmp(argv[i], "--orvex_one_process") == 0)
            oneProcess = true;
        else if (std::strncmp(argv[i], "--orvex_test_time_limit=", 24) == 0)
        {
            limitSeconds = std::atoi(argv[i] + 24);
            limitGiven = true;
        }
        else if (std::strncmp(argv[i], "--orvex_report_fd=", 18) == 0)
            reportFd = std::atoi(argv[i] + 18);
    }
    // The programs a test starts (a Player, the content builder) take their hang limit from the
    // test's own (programrun::Spawn), so a run given more time on a slow machine gives them more
    // too; a test's own process started without the flag keeps what its parent set.
    if (limitSeconds > 0)
        setenv("ORVEX_TEST_TIME_LIMIT", std::to_string(limitSeconds).c_str(), limitGiven ? 1 : 0);
    // A death test's own process, or a listing, runs as gtest has it.
    if ((!perTest && !oneProcess) || !GTEST_FLAG_GET(internal_run_death_test).empty() || GTEST_FLAG_GET(list_tests))
    {
        const int status = RUN_ALL_TESTS();
        if (reportFd >= 0)
        {
            // A test started anew for --orvex_process_per_test reports its outcome.
            const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
            const char outcome = unit.failed_test_count() > 0 || status != 0 ? 'F' : unit.skipped_test_count() > 0 ? 'S' : 'P';
            if (write(reportFd, &outcome, 1) != 1)
                return 3;
        }
        return status;
    }
    if (oneProcess)
        return testmain_detail::RunInOneProcess(commandLine, limitSeconds > 0 ? limitSeconds : 300);
    return testmain_detail::RunEachInItsOwnProcess(commandLine, limitSeconds > 0 ? limitSeconds : 300);
}
