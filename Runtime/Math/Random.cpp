#include "Runtime/Math/Random.h"

#include <ctime>

namespace random_detail
{
// Constant-initialised to the seed-0 state, so a draw made before the clock seeding runs (from
// another unit's static initialiser) still gets a working generator, never the all-zero state.
constinit Xorshift128 s_GlobalRandom = { 0u, 1u, 1812433254u, 1900727103u };

// Seeds from the clock at load; touches nothing but this state and the clock.
struct GlobalRandomSeeder
{
    GlobalRandomSeeder() { GlobalRandomStaticInit(); }
};
GlobalRandomSeeder s_Seeder;
} // namespace random_detail

Xorshift128& GetGlobalRandom()
{
    return random_detail::s_GlobalRandom;
}

void GlobalRandomStaticInit()
{
    random_detail::s_GlobalRandom.Seed(static_cast<uint32_t>(std::time(nullptr)));
}
