// The count-up of an amount label (GameUtility).
#include "Game/Helpers/GameUtility.h"

#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Graphics/Text.h"

#include <cmath>

namespace Game
{
GameKits::TweenHandle GameUtility::TweenNumber(OrvexEngine::UI::Text* text, double from, double to)
{
    ScriptRef<OrvexEngine::UI::Text> label(text);
    // A text that is gone or whose object is hidden is passed over; the count runs on, so a text
    // shown again before the end picks it up.
    auto write = [label](double value) {
        if (!IsAlive(label.Get()))
            return;
        ScriptRef<OrvexEngine::GameObject> object = label->get_gameObject();
        if (IsAlive(object.Get()) && object->get_activeSelf())
            label->set_text(ScriptStringNew(FormatNumber(value).c_str()).Get());
    };
    // The count runs in single precision; ties go to the even neighbour (the default rounding mode).
    GameKits::TweenHandle tween = GameKits::TweenFloatFromTo(
        float(from), float(to), [write](float value) { write(std::nearbyint(double(value))); }, 0.5f);
    if (!tween)
        return tween;
    // Above 2^24 the float's last step is a neighbour of the amount: the end shows the amount itself.
    tween->OnComplete([write, to] { write(to); });
    tween->SetTarget(text);
    return tween;
}
} // namespace Game
