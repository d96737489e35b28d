// Entry of every test program: sets the engine's process state up as the player does
// (main thread recorded, memory manager active) before the tests run.
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

#include <gtest/gtest.h>

// Under the sanitizers a request the system heap cannot serve must still come back as null,
// as it does without them, so the allocation-failure paths can be tested.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemoryManager();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
