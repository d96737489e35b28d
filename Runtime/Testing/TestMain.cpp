// Entry of every test program: sets the engine's process state up as the player does
// (main thread recorded, memory manager active) before the tests run.
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemoryManager();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
