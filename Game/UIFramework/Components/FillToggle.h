// FillToggle: reveals and hides its target's canvas image as a vertical fill from the top, over a
// short animation of the tween kit. Scenes wire Reset and Toggle to their events (button clicks);
// no code calls them. Main thread.
#pragma once

#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "UI/Graphics/Image.h"

namespace Game
{
inline constexpr float kFillToggleSeconds = 0.3f;

struct FillToggle : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Component> target; // stored
    bool shown;
    GameKits::TweenHandle fillTween; // the running animation, or none

    // The target's image, looked up anew on every call (null without a target or an image).
    ScriptRef<OrvexEngine::UI::Image> GetImage();
    // Hidden with an empty vertical fill from the top, at once; a running animation is left alone.
    void Reset();
    // Flips shown and animates the fill there (to full when shown), from where a running animation
    // stopped. Nothing without a target image.
    void Toggle();
};

void RegisterFillToggleClass();
} // namespace Game
