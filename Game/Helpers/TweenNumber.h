// TweenNumber, the count-up of an amount label: the label's text runs from one number to another
// over a time, each step written with FormatNumber. The tween belongs to the label (stopping the
// label's tweens ends it; a destroyed label is no longer written). Main thread.
#pragma once

namespace OrvexEngine::UI
{
struct Text;
}

namespace Game
{
void TweenNumber(OrvexEngine::UI::Text* text, double start, double end, float seconds = 0.5f);
} // namespace Game
