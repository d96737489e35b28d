// A game fuzz target that builds one screen and keeps it for the whole run (each input a reply or
// an event on the same screen, its tweens and routines running on into the next inputs) leaves
// allocations behind after almost every input by design. The fuzzer takes each such input for a
// possible leak: it runs the input again and scans the whole heap, which grows with the run, up to
// a thousand times before it gives that up ("the target function accumulates allocated memory in a
// global state"); for the first table screen's target that was three quarters of its time. Such
// a target's per-input leak search is therefore off unless the command line asks for it; the leak
// check at the process's end still runs, so a leak any input made still fails the run (it is then
// found without the input that made it).
#pragma once

#include <cstring>
#include <string>
#include <vector>

namespace gametest
{
// From LLVMFuzzerInitialize, which the fuzzer calls before it reads its flags.
inline void NoPerInputLeakSearch(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-detect_leaks=", 14) == 0)
            return;
    static std::vector<char*> arguments;
    static std::string flag = "-detect_leaks=0";
    arguments.assign(*argv, *argv + *argc);
    // The flag goes first: every argument after the flags is a corpus folder.
    arguments.insert(arguments.begin() + 1, flag.data());
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
}
} // namespace gametest
