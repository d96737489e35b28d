#include "Game/Helpers/TweenNumber.h"

#include "Game/Helpers/TextHelpers.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "UI/Graphics/Text.h"

namespace Game
{
void TweenNumber(OrvexEngine::UI::Text* text, double start, double end, float seconds)
{
    ScriptRef<OrvexEngine::UI::Text> label(text);
    GameKits::TweenHandle tween = GameKits::TweenDouble(
        [start] { return start; },
        [label](double value) {
            if (IsAlive(label.Get()))
                label->set_text(ScriptStringNew(FormatNumber(value).c_str()).Get());
        },
        end, seconds);
    if (tween)
        tween->SetTarget(text);
}
} // namespace Game
