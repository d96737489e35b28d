// The count-up of an amount label (GameUtility).
#include "Game/Helpers/GameUtility.h"

#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Graphics/Text.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace Game
{
namespace
{
std::string TextOf(OrvexEngine::UI::Text* text)
{
    if (!IsAlive(text))
        return std::string();
    ScriptRef<ScriptString> value = text->get_text();
    return value ? ScriptStringToUtf8(value.Get()) : std::string();
}
} // namespace

GameKits::TweenHandle GameUtility::TweenNumber(OrvexEngine::UI::Text* text, double from, double to)
{
    ScriptRef<OrvexEngine::UI::Text> label(text);
    // One count a text: a new count takes the text over from an earlier one still running.
    char id[48];
    std::snprintf(id, sizeof id, "GameUtility.TweenNumber:%p", static_cast<const void*>(text));
    GameKits::KillTweensWithId(id);
    // What the text showed when this count last wrote it (or at its start). A text that reads
    // anything else was written since by its owner (a bet cleared at the street's end, a stack
    // from the server): the count stops there rather than write an older amount over the newer.
    auto shown = std::make_shared<std::string>(TextOf(text));
    auto stopped = std::make_shared<bool>(false);
    // A text that is gone or whose object is hidden is passed over; the count runs on, so a text
    // shown again before the end picks it up.
    auto write = [label, shown, stopped](double value) {
        if (*stopped || !IsAlive(label.Get()))
            return;
        if (TextOf(label.Get()) != *shown)
        {
            *stopped = true;
            return;
        }
        ScriptRef<OrvexEngine::GameObject> object = label->get_gameObject();
        if (IsAlive(object.Get()) && object->get_activeSelf())
        {
            *shown = FormatNumber(value);
            label->set_text(ScriptStringNew(shown->c_str()).Get());
        }
    };
    // The count runs in single precision; ties go to the even neighbour (the default rounding mode).
    GameKits::TweenHandle tween = GameKits::TweenFloatFromTo(
        float(from), float(to), [write](float value) { write(std::nearbyint(double(value))); }, 0.5f);
    if (!tween)
        return tween;
    // Above 2^24 the float's last step is a neighbour of the amount: the end shows the amount itself.
    tween->OnComplete([write, to] { write(to); });
    tween->SetTarget(text);
    tween->SetId(id);
    return tween;
}
} // namespace Game
