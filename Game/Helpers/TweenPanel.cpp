// The panels' fade and the local move of GameUtility: the fade shows the panel at full opacity,
// ends the tweens running on it (those of either tween kit, an earlier fade among them), and after
// the delay runs a value from 1 to 0 on the linear curve, handing every step's value to the
// caller's step (the banner sets its colours' alpha and hides itself near 0).
#include "Game/Helpers/GameUtility.h"

#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Core/Graphic.h"

namespace Game
{
namespace api = OrvexEngine;

GameKits::TweenHandle GameUtility::TweenPanel(api::GameObject* panel, std::function<void(float)> step, float delay, float duration)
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
    fade->SetDelay(delay).SetEase(GameKits::TweenEase::Linear).SetTarget(panel);
    return fade;
}

void GameUtility::MoveLocalTween(api::GameObject* target, float x1, float y1, float z1, float x2, float y2, float z2)
{
    if (!IsAlive(target))
        return;
    namespace args = GameKits::TableTweenArgs;
    // The move starts from the first position, which the kit's move-to takes from the object.
    target->get_transform()->set_localPosition(api::Vector3(x1, y1, z1));
    GameKits::TweenArgs table;
    table.Set(args::kLocal, GameKits::BoxBool(true).Get());
    table.Set(args::kPosition, GameKits::BoxVector3(api::Vector3(x2, y2, z2)).Get());
    table.Set(args::kDuration, GameKits::BoxFloat(0.5f).Get());
    table.Set(args::kEase, GameKits::BoxEase(GameKits::TweenEase::Linear).Get());
    GameKits::TableTweenMoveTo(target, table);
}
} // namespace Game
