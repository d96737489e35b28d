// The first table screen's two passing notices: TickerText, the one-line news ticker that
// scrolls a text across its strip a set number of times and then hides, and WinBanner, the
// panel that shows a winner's text and amount, shakes, and hides itself 2.5 s after the shake.
// Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"

#include <string>

namespace OrvexEngine
{
struct RectTransform;
namespace UI
{
struct Text;
}
} // namespace OrvexEngine

namespace Game
{
struct TickerText : MessagingBehaviour
{
    // ---- Fields, in declaration order (the scene sets the references) ----
    ScriptRef<OrvexEngine::Component> root;
    ScriptRef<OrvexEngine::RectTransform> viewport;
    ScriptRef<OrvexEngine::RectTransform> movingText;
    ScriptRef<OrvexEngine::UI::Text> label;
    int32_t direction = 0; // 2: right to left; anything else: left to right
    float passSeconds = 10.0f;
    int32_t passes = 4;

    void Construct();
    std::string GetText() const;
    // Shows and scrolls a text; an empty one stops and hides the ticker. Nothing without a label.
    void SetText(const std::string& text);
    void Stop();
    void Start();
    // Where a pass starts and ends: half of both widths past the strip's centre.
    float GetStartX() const;
    float GetEndX() const;

    ScriptCoroutine Scroll();

private:
    float EdgeX() const;
};

struct WinBanner : MessagingBehaviour
{
    ScriptRef<OrvexEngine::Transform> panel;
    ScriptRef<OrvexEngine::UI::Text> label;
    ScriptRef<OrvexEngine::UI::Text> amountLabel;

    // Nothing for an empty text, an amount not above 0 or a missing element.
    void ShowBanner(const std::string& text, double amount);
    void HideBanner();
    void HideBannerLater();
};

ScriptClass* TickerTextClass();
ScriptClass* WinBannerClass();
} // namespace Game
