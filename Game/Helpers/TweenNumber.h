// The count-up of an amount label (GameUtility::TweenNumber): the label's text runs from one
// number to another in half a second. Main thread.
#pragma once

namespace OrvexEngine::UI
{
struct Text;
}

namespace Game
{
void TweenNumber(OrvexEngine::UI::Text* text, double start, double end);
} // namespace Game
