#include "Game/Helpers/TweenPanel.h"

#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Core/Graphic.h"

namespace Game
{
namespace api = OrvexEngine;

GameKits::TweenHandle TweenPanel(api::GameObject* panel, std::function<void(float)> step, float delay, float duration)
{
    if (!IsAlive(panel))
        return nullptr;
    panel->SetActive(true);
    GameKits::TableTweenStop(panel);
    GameKits::KillTweensOf(panel);
    // An earlier fade may have left the graphic transparent: the panel shows fully during the delay.
    ScriptRef<api::UI::Graphic> graphic = panel->GetComponent<api::UI::Graphic>();
    if (IsAlive(graphic.Get()))
    {
        api::Color colour = graphic->get_color();
        colour.a = 1.0f;
        graphic->set_color(colour);
    }
    GameKits::TweenHandle fade = GameKits::TweenFloatFromTo(1.0f, 0.0f, std::move(step), duration);
    fade->SetDelay(delay).SetEase(GameKits::TweenEase::InOutCirc).SetTarget(panel);
    return fade;
}
} // namespace Game
