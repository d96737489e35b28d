// The built programs as the tests run them: the build folder they lie in (beside the test
// program), a run with its output caught and a time limit, and a file's bytes. Header only.
#pragma once

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace programrun
{
inline std::string BuildFolder()
{
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

struct ProgramRun
{
    int status = -1;
    std::string output;
};

// The file's bytes ("" when it cannot be read).
inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The hang limit of a program a test starts: the test's own time limit (the test main puts it
// in ORVEX_TEST_TIME_LIMIT, 300 s unless the run gives another) less a margin (15 s above 60 s,
// a quarter at or below it), so a loaded or slow machine that the test's limit allows for does
// not cut a road short by a tighter one of its own, and a hang still ends with the program's
// output before the test's limit is reached. The limit never falls as the test's rises, and
// stays strictly below it, except that a 1 s limit cannot be undercut in whole seconds.
inline int ProgramTimeLimit()
{
    const char* text = std::getenv("ORVEX_TEST_TIME_LIMIT");
    const int test = text != nullptr ? std::atoi(text) : 0;
    if (test <= 0)
        return 285;
    return std::max(1, test > 60 ? test - 15 : test * 3 / 4);
}

// Runs the program with its standard output and error on one pipe, read here as it comes (as
// the run script's "2>&1 | tee" gives the Player them: a program that writes a line to both
// streams when its output is no file shows here as it does in the run's log); killed after
// limitSeconds (the test's limit less a margin unless given) so a hang fails the test. Given
// passFd, the program gets that descriptor as its descriptor kPassedFd (the program's own copy:
// the caller's end stays the caller's), for a channel beside its output.
inline constexpr int kPassedFd = 3;
inline ProgramRun Spawn(const std::vector<std::string>& arguments, int limitSeconds = 0, int passFd = -1)
{
    if (limitSeconds <= 0)
        limitSeconds = ProgramTimeLimit();
    ProgramRun run;
    int output[2] = { -1, -1 };
    if (pipe2(output, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    if (passFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, passFd, kPassedFd);
    std::vector<std::string> all = { "/usr/bin/timeout", std::to_string(limitSeconds) };
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const bool started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // Only the child holds the writing end now: the read ends when the program (and the time
    // limit's watcher) has gone.
    close(output[1]);
    if (started)
    {
        char buffer[65536];
        for (;;)
        {
            const ssize_t n = read(output[0], buffer, sizeof buffer);
            if (n > 0)
                run.output.append(buffer, size_t(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(output[0]);
    return run;
}
} // namespace programrun
