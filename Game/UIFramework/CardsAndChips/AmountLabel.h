// The animated amount label beside a chip pile: when the pile has shown its amount the label
// counts from the number it shows to the new amount in half a second, and hides its object while
// the amount is zero unless alwaysShow is set. Main thread.
#pragma once

#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <string>

namespace OrvexEngine::UI
{
struct Text;
}

namespace Game
{
// The label's number formats: A groups thousands and shows no decimals ("12,345"); B shows up
// to two decimals without grouping ("12345.5"). Invariant digits, "." and ",".
std::string FormatAmount(double value, bool formatA);

struct AmountLabel : OrvexEngine::MonoBehaviour
{
    ScriptRef<ChipStack> stack;
    ScriptRef<OrvexEngine::UI::Text> label;
    bool alwaysShow;
    bool useFormatA;
    int32_t subscription; // the token of OnAmountShown on stack's event, 0 when none

    // Engine wake-up: the missing parts from the same object.
    void ResolveParts();
    // Engine start: empties the text, listens to the stack, shows the object only with alwaysShow.
    void Attach();
    // Engine destroy: stops listening.
    void Detach();
    void OnAmountShown(double amount);
    // The text as a number in any number style (as the count's start is read); a text that is
    // none raises the format error.
    double ShownValue();
    void SetShownValue(double value);
    void SetVisible(bool visible);
    void OnCountDone();
};

void RegisterAmountLabelClass();
} // namespace Game
