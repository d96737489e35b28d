// The ease numbers the older-client tables and their effects give the table tween kit, mapped
// once onto the kit's curves (docs/game-tween-kits.md). Plain C++, no state.
#pragma once

#include "Platform/GameKits/Tween/Tweens.h"

#include <cstdint>

namespace Game
{
// 13 OutSine, 14 InOutSine, 16 OutExpo, 21 Linear; any other number the kit's default curve.
GameKits::TweenEase TableEase(int32_t number);
// Where the tables ask for the kit's default tween: its curve and its time.
inline constexpr int32_t kTableDefaultEase = 16;
inline constexpr float kTableDefaultSeconds = 1.0f;
} // namespace Game
