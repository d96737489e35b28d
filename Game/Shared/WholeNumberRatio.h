// AspectRatioUtil: a width and a height as a small whole-number ratio (16 : 9), for display or
// logging. x = the first term, y = the multiplier k (the second term). Stateless; any thread.
#pragma once

#include "ScriptApi/Math/Vector.h"

#include <cstdint>

namespace Game
{
struct AspectRatioUtil
{
    // The first k for which width / height * k lies within 0.005 of a whole number. The height
    // must be positive.
    static OrvexEngine::Vector2 Reduce(int32_t width, int32_t height);
    static OrvexEngine::Vector2 Reduce(float width, float height);
    // As Reduce, and one log line with v (unrounded), k, width and height when logged is set.
    static OrvexEngine::Vector2 ReduceLogged(int32_t width, int32_t height, bool logged);
    static OrvexEngine::Vector2 ReduceLogged(bool logged, float width, float height);
};
} // namespace Game
