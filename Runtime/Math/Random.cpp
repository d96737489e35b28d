#include "Runtime/Math/Random.h"

#include "Runtime/Core/StaticInitialize.h"

#include <ctime>
#include <mutex>

namespace random_detail
{
// Constant-initialised to the seed-0 state, so a draw made before the clock seeding runs
// still gets a working generator, never the all-zero state (which returns 0 forever).
constinit Xorshift128 s_GlobalRandom = { 0u, 1u, 1812433254u, 1900727103u };
// Script code draws from any thread; the four words step together under this lock.
constinit std::mutex s_GlobalRandomMutex;
bool s_HasFixedSeed = false;
uint32_t s_FixedSeed = 0;

void GlobalRandomStaticInitStep(void*)
{
    GlobalRandomStaticInit();
}

// Seeded from the clock by the engine's static initialisation pass.
StaticInitCleanupRegistration s_GlobalRandomInit(GlobalRandomStaticInitStep, nullptr, 0);
} // namespace random_detail

Xorshift128& GetGlobalRandom()
{
    return random_detail::s_GlobalRandom;
}

uint32_t NextGlobalRandom()
{
    std::lock_guard<std::mutex> lock(random_detail::s_GlobalRandomMutex);
    return random_detail::s_GlobalRandom.NextUInt32();
}

void GlobalRandomStaticInit()
{
    std::lock_guard<std::mutex> lock(random_detail::s_GlobalRandomMutex);
    random_detail::s_GlobalRandom.Seed(random_detail::s_HasFixedSeed ? random_detail::s_FixedSeed : static_cast<uint32_t>(std::time(nullptr)));
}

void SetFixedGlobalRandomSeed(uint32_t seed)
{
    std::lock_guard<std::mutex> lock(random_detail::s_GlobalRandomMutex);
    random_detail::s_HasFixedSeed = true;
    random_detail::s_FixedSeed = seed;
    random_detail::s_GlobalRandom.Seed(seed);
}

void ClearFixedGlobalRandomSeed()
{
    std::lock_guard<std::mutex> lock(random_detail::s_GlobalRandomMutex);
    random_detail::s_HasFixedSeed = false;
}
