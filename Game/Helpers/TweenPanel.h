// TweenPanel, the panels' fade: shows the panel at full opacity, ends the tweens running on it
// (those of either tween kit, an earlier fade among them), and after `delay` seconds runs a value
// from 1 to 0 over `duration` seconds (linear), handing every step's value
// to `step`. The step decides what the value does (the banner sets its colours' alpha and hides
// itself near 0). Main thread.
#pragma once

#include "Platform/GameKits/Tween/Tweens.h"

#include <functional>

namespace OrvexEngine
{
struct GameObject;
}

namespace Game
{
// The fade's tween (it belongs to the panel: it ends when the panel is destroyed); none when the
// panel is gone.
GameKits::TweenHandle TweenPanel(OrvexEngine::GameObject* panel, std::function<void(float)> step, float delay, float duration);
} // namespace Game
