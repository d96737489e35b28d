// The fuzz program's entry points: the program runs the one target named by the name it was
// started under (each target's path in the build is a link to the program), so that
// `build/asan/Game/TablesFuzz -runs=100 corpus/` searches the tables' target and no other.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scripts/fuzz-driver.h"

namespace
{
const orvexfuzz::Target* g_Target = nullptr;

const orvexfuzz::Target* FindTarget(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    for (size_t i = 0; i < orvexfuzz::kTargetCount; ++i)
        if (std::strcmp(orvexfuzz::kTargets[i].name, name) == 0)
            return &orvexfuzz::kTargets[i];
    return nullptr;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_Target = *argc > 0 ? FindTarget((*argv)[0]) : nullptr;
    if (g_Target == nullptr)
    {
        std::fprintf(stderr, "%s: not a fuzz target's name; run it through one of these links:\n",
                     *argc > 0 ? (*argv)[0] : "OrvexFuzz");
        for (size_t i = 0; i < orvexfuzz::kTargetCount; ++i)
            std::fprintf(stderr, "  %s\n", orvexfuzz::kTargets[i].name);
        std::exit(2);
    }
    return g_Target->initialize ? g_Target->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return g_Target->testOneInput(data, size);
}
