/*
 * Moves a text strip across its viewport by tweening the strip's local x. A non-empty text shows
 * the root and starts a coroutine, which waits for the end of the frame, puts the strip at its
 * start and hands it to a looping tween. When the last loop ends, the tween's completion sets an
 * empty text, and that path hides the root again. The strip is also the tween's target, the key by
 * which a running scroll is found and killed.
 */
#include "Game/Tables/PokerScreen/TickerText.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Graphics/Text.h"

namespace Game::TableViews
{
namespace table2ticker_detail
{
// The root is not part of this check: it is optional, so Play and Stop test it on their own.
bool Ready(const TickerText& ticker)
{
    return IsAlive(ticker.scroller.Get()) && IsAlive(ticker.label.Get()) && IsAlive(ticker.viewport.Get());
}

// Half of both widths past the viewport's world x: the text stands just outside the strip.
float Reach(const TickerText& ticker)
{
    // Reads both rects unchecked, so callers test them first. A 600 wide strip in a 400 wide
    // viewport at x 0 gives 300 + 200 + 0 = 500.
    return 0.5f * ticker.scroller->get_rect().m_Width + 0.5f * ticker.viewport->get_rect().m_Width + ticker.viewport->get_position().x;
}
} // namespace table2ticker_detail

std::string TickerText::GetText() const
{
    return IsAlive(label.Get()) ? ScriptStringToUtf8(label->get_text().Get()) : std::string();
}

void TickerText::SetText(const std::string& text)
{
    // Without a label neither Play nor Stop runs, so the root keeps whatever state it had.
    if (!IsAlive(label.Get()))
        return;
    label->set_text(ScriptStringNew(text.c_str()).Get());
    if (text.empty())
        Stop();
    else
        Play();
}

void TickerText::Play()
{
    if (!table2ticker_detail::Ready(*this))
        return;
    if (IsAlive(tickerRoot.Get()))
        tickerRoot->get_gameObject()->SetActive(true);
    StartCoroutine(ScrollSequence());
}

void TickerText::Stop()
{
    if (!table2ticker_detail::Ready(*this))
        return;
    // The false keeps the completion from running; it would call SetText with an empty text and so
    // come back here. The strip stays where the kill left it.
    GameKits::KillTweensOf(scroller.Get(), false);
    if (IsAlive(tickerRoot.Get()))
        tickerRoot->get_gameObject()->SetActive(false);
}

float TickerText::GetStartX() const
{
    if (!IsAlive(scroller.Get()) || !IsAlive(viewport.Get()))
        return 0.0f;
    const float v = table2ticker_detail::Reach(*this);
    // With a reach of 500, direction 2 runs from 500 to -500 and any other value from -500 to 500.
    // GetEndX mirrors this sign, so the two must change together.
    return direction == 2 ? v : -v;
}

float TickerText::GetEndX() const
{
    if (!IsAlive(scroller.Get()) || !IsAlive(viewport.Get()))
        return 0.0f;
    const float v = table2ticker_detail::Reach(*this);
    return direction == 2 ? -v : v;
}

ScriptCoroutine TickerText::ScrollSequence()
{
    co_yield NewWaitForEndOfFrame();
    // The wait gives other code time to destroy the objects, so Play's check is repeated.
    if (!table2ticker_detail::Ready(*this))
        co_return;
    ScriptRef<OrvexEngine::RectTransform> strip = scroller;
    OrvexEngine::Vector3 at = strip->get_localPosition();
    at.x = GetStartX();
    // The tween gets no start value, only a getter, so the strip must already stand at the start.
    strip->set_localPosition(at);
    ScriptRef<TickerText> self(this);
    GameKits::TweenHandle scroll = GameKits::TweenFloat(
        [strip] { return IsAlive(strip.Get()) ? strip->get_localPosition().x : 0.0f; },
        [strip](float x) {
            if (!IsAlive(strip.Get()))
                return;
            OrvexEngine::Vector3 p = strip->get_localPosition();
            p.x = x;
            strip->set_localPosition(p);
        },
        GetEndX(), passDuration);
    // Restart sends each pass back to the start, and linear easing keeps the speed even. With the
    // defaults the completion comes after 4 x 10 = 40 seconds.
    scroll->SetTarget(strip.Get()).SetLoops(passes, GameKits::TweenLoop::Restart).SetEase(GameKits::TweenEase::Linear).OnComplete([self] {
        if (IsAlive(self.Get()))
            self->SetText(std::string());
    });
}

ScriptClass* TickerTextClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call returns the class registered before, so its fields are added only once.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2TickerText"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TickerText>(image, "", "Table2TickerText", MessagingBehaviourClass());
    tableparts::AddReferenceField<api::Component>(klass, "tickerRoot", ScriptFieldOffset(&TickerText::tickerRoot));
    tableparts::AddReferenceField<api::RectTransform>(klass, "viewport", ScriptFieldOffset(&TickerText::viewport));
    tableparts::AddReferenceField<api::RectTransform>(klass, "scroller", ScriptFieldOffset(&TickerText::scroller));
    tableparts::AddReferenceField<api::UI::Text>(klass, "label", ScriptFieldOffset(&TickerText::label));
    ScriptAddField(klass, "direction", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&TickerText::direction));
    ScriptAddField(klass, "passDuration", ScriptTypeOf(ScriptGetCorlibClasses().single), kScriptFieldPublic, ScriptFieldOffset(&TickerText::passDuration));
    ScriptAddField(klass, "passes", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&TickerText::passes));
    return klass;
}
} // namespace Game::TableViews
