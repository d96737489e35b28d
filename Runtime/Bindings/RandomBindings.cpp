// OrvexEngine.Random: ranges from the process-wide xorshift128 state, drawn from any thread.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Math/Random.h"

namespace random_bindings
{
// Both ends reachable: f runs over [0, 1].
float Range(float min, float max)
{
    const float f = float(NextGlobalRandom() & 0x7FFFFF) * 1.1920930e-7f;
    return f * min + (1.0f - f) * max;
}

int32_t RandomRangeInt(int32_t min, int32_t max)
{
    if (min < max)
        return int32_t(uint32_t(min) + NextGlobalRandom() % (uint32_t(max) - uint32_t(min)));
    if (max < min)
        return int32_t(uint32_t(min) - NextGlobalRandom() % (uint32_t(min) - uint32_t(max)));
    return min;
}
} // namespace random_bindings

void RegisterRandomBindings()
{
    using namespace random_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Random::Range", Range),
        BINDING("OrvexEngine.Random::RandomRangeInt", RandomRangeInt),
    };
    RegisterBindingTable(entries);
}
