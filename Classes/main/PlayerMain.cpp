// The main program. Until the application shell is in place it starts the core services,
// runs their self-check and exits with its result.
#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cstring>

int main(int argc, char** argv)
{
    InitializeMemoryManager();
    bool ok = true;
    void* block = ORVEX_MALLOC(kMemDefault, 64);
    ok = ok && block != nullptr;
    std::memset(block, 0, 64);
    ORVEX_FREE(kMemDefault, block);
    (void)argc;
    (void)argv;
    PrintToConsole("Orvex player: core self-check %s\n", ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}
