#include "Game/Shared/WholeNumberRatio.h"

#include "ScriptApi/Core/Logging.h"

#include <cmath>
#include <sstream>

namespace Game
{
namespace aspectratioutil_detail
{
// Rounding halves to even, as the default floating-point mode does.
double RoundToEven(double value) { return std::nearbyint(value); }
double RoundTwoPlaces(double value) { return std::nearbyint(value * 100.0) / 100.0; }

struct Search
{
    float v;
    int32_t k;
};

Search Find(float width, float height)
{
    const float r = width / height;
    // A ratio that is not a number has no whole multiple; it stops at once instead of searching
    // for ever (an infinite ratio is whole at k = 1 by the rule itself).
    if (std::isnan(r))
        return { r, 1 };
    for (int32_t k = 1;; ++k)
    {
        const float v = r * float(k);
        // Once v is large enough every float is whole, so the search always ends.
        if (RoundTwoPlaces(double(v)) == RoundToEven(double(v)))
            return { v, k };
    }
}

OrvexEngine::Vector2 Result(const Search& found) { return { float(RoundTwoPlaces(double(found.v))), float(found.k) }; }

template<class T>
void LogSearch(const Search& found, T width, T height)
{
    std::ostringstream line;
    line << "Aspect ratio: " << found.v << " : " << found.k << " (" << width << " x " << height << ")";
    OrvexEngine::Debug::Log(ScriptStringNew(line.str().c_str()).Get());
}
} // namespace aspectratioutil_detail

OrvexEngine::Vector2 AspectRatioUtil::Reduce(int32_t width, int32_t height)
{
    return aspectratioutil_detail::Result(aspectratioutil_detail::Find(float(width), float(height)));
}

OrvexEngine::Vector2 AspectRatioUtil::Reduce(float width, float height)
{
    return aspectratioutil_detail::Result(aspectratioutil_detail::Find(width, height));
}

OrvexEngine::Vector2 AspectRatioUtil::ReduceLogged(int32_t width, int32_t height, bool logged)
{
    const aspectratioutil_detail::Search found = aspectratioutil_detail::Find(float(width), float(height));
    if (logged)
        aspectratioutil_detail::LogSearch(found, width, height);
    return aspectratioutil_detail::Result(found);
}

OrvexEngine::Vector2 AspectRatioUtil::ReduceLogged(bool logged, float width, float height)
{
    const aspectratioutil_detail::Search found = aspectratioutil_detail::Find(width, height);
    if (logged)
        aspectratioutil_detail::LogSearch(found, width, height);
    return aspectratioutil_detail::Result(found);
}
} // namespace Game
