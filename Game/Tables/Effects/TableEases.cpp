/*
 * Maps table ease numbers to tween curves through one stateless switch, where an unlisted number
 * is not an error.
 */
#include "Game/Tables/Effects/TableEases.h"

namespace Game
{
GameKits::TweenEase TableEase(int32_t number)
{
    switch (number)
    {
    case 13: return GameKits::TweenEase::OutSine;
    case 14: return GameKits::TweenEase::InOutSine;
    case 16: return GameKits::TweenEase::OutExpo;
    case 21: return GameKits::TweenEase::Linear;
    default: return GameKits::kDefaultTweenEase;
    }
}
} // namespace Game
