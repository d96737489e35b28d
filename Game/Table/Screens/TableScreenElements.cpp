#include "Game/Table/Screens/TableScreenElements.h"

#include <algorithm>
#include <limits>

namespace Game::tableparts
{
ScriptRef<ScriptArray> BoxedArguments(std::initializer_list<double> amounts)
{
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, uint32_t(amounts.size()));
    uint32_t at = 0;
    for (double amount : amounts)
        args->At<ScriptObject*>(at++) = ScriptValueBox(ScriptGetCorlibClasses().doubleClass, &amount).Detach();
    return args;
}

double RoundingStep(double base, double reference)
{
    // The power is truncated to a whole number before it scales the base; a reference of 0 (or
    // less) gives no power at all, so the base.
    const double power = std::trunc(std::pow(10.0, std::floor(std::log10(reference)) - 1.0));
    if (!std::isfinite(power) || !(power > 0.0))
        return base;
    return std::max(base, base * std::min(power, double(std::numeric_limits<int32_t>::max())));
}
} // namespace Game::tableparts
