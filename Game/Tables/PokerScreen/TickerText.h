// TickerText: a one-line notice that scrolls across its viewport a number of passes (4 of 10 s
// by default) and then clears itself; an empty text stops it at once. Direction 2 enters on the
// right and leaves on the left, any other value the opposite way. The scroll starts at the end
// of the frame the text was set in, so that the label's layout has its new width. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <string>

namespace OrvexEngine
{
struct RectTransform;
}
namespace OrvexEngine::UI
{
struct Text;
}

namespace Game::TableViews
{
struct TickerText : MessagingBehaviour
{
    // ---- Fields (the scene sets the references) ----
    ScriptRef<OrvexEngine::Component> tickerRoot;
    ScriptRef<OrvexEngine::RectTransform> viewport;
    ScriptRef<OrvexEngine::RectTransform> scroller;
    ScriptRef<OrvexEngine::UI::Text> label;
    int32_t direction = 0; // 2: right to left
    float passDuration = 10.0f;
    int32_t passes = 4;

    std::string GetText() const;
    void SetText(const std::string& text);
    void Play();
    // Kills the scroll without its completion and hides the ticker.
    void Stop();
    float GetStartX() const;
    float GetEndX() const;
    ScriptCoroutine ScrollSequence();
};

ScriptClass* TickerTextClass();
} // namespace Game::TableViews
