/*
 * Shows two kinds of temporary notice and takes each down again without the caller's help. The
 * ticker is driven by its text: a non-empty one shows the strip and starts a coroutine that places
 * the text outside the strip and hands it to a looping tween, whose end sets an empty text and so
 * hides the strip. The banner chains a shake, a delayed call by name and the hiding of its panel.
 * Callbacks that run later hold references and test them, since the scene may be gone by then.
 */
#include "Game/Tables/FirstScreen/TableBanners.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Input/RectTransform.h"

namespace Game
{
// The direction is not set here and keeps its initial 0, left to right.
void TickerText::Construct()
{
    passSeconds = 10.0f;
    passes = 4;
}

std::string TickerText::GetText() const
{
    return tableparts::LabelText(label.Get());
}

void TickerText::SetText(const std::string& text)
{
    if (!IsAlive(label.Get()))
        return;
    label->set_text(ScriptStringNew(text.c_str()).Get());
    if (text.empty())
        Stop();
    else
        Start();
}

// Does nothing unless all three parts are alive, so in that case the strip is not hidden either.
void TickerText::Stop()
{
    if (!IsAlive(movingText.Get()) || !IsAlive(label.Get()) || !IsAlive(viewport.Get()))
        return;
    GameKits::KillTweensOf(movingText.Get(), false);
    tableparts::SetShown(root.Get(), false);
}

void TickerText::Start()
{
    if (!IsAlive(movingText.Get()) || !IsAlive(label.Get()) || !IsAlive(viewport.Get()))
        return;
    tableparts::SetShown(root.Get(), true);
    StartCoroutine(Scroll());
}

// The distance at which the text is just outside the strip. A text 300 wide in a strip 500 wide at
// x 0 gives 150 + 250 = 400: direction 2 runs from 400 to -400, any other from -400 to 400. Both
// parts must be alive; the callers check that.
float TickerText::EdgeX() const
{
    return movingText->get_rect().get_width() * 0.5f + viewport->get_rect().get_width() * 0.5f + viewport->get_position().x;
}

float TickerText::GetStartX() const
{
    if (!IsAlive(movingText.Get()) || !IsAlive(viewport.Get()))
        return 0.0f;
    return direction == 2 ? EdgeX() : -EdgeX();
}

float TickerText::GetEndX() const
{
    if (!IsAlive(movingText.Get()) || !IsAlive(viewport.Get()))
        return 0.0f;
    return direction == 2 ? -EdgeX() : EdgeX();
}

ScriptCoroutine TickerText::Scroll()
{
    // Gives the layout time to take in the new text; the widths that fix the start and end are
    // read after it.
    co_yield NewWaitForEndOfFrame();
    // The scene may have been torn down during the wait.
    if (!IsAlive(movingText.Get()))
        co_return;
    OrvexEngine::Vector3 at = movingText->get_localPosition();
    at.x = GetStartX();
    // Must precede the tween, which reads its starting x from the text's current position.
    movingText->set_localPosition(at);
    ScriptRef<OrvexEngine::RectTransform> moving = movingText;
    ScriptRef<TickerText> self(this);
    // A pass takes passSeconds whatever the width, so a longer text moves faster. With the initial
    // values, 4 passes of 10 s keep the ticker up for about 40 s.
    GameKits::TweenHandle pass = GameKits::TweenFloat(
        [moving] { return IsAlive(moving.Get()) ? moving->get_localPosition().x : 0.0f; },
        [moving](float x) {
            if (!IsAlive(moving.Get()))
                return;
            OrvexEngine::Vector3 position = moving->get_localPosition();
            position.x = x;
            moving->set_localPosition(position);
        },
        GetEndX(), passSeconds);
    // Restart sends every pass back to the start edge. The target is what lets Stop find this
    // tween.
    pass->SetEase(GameKits::TweenEase::Linear).SetLoops(passes, GameKits::TweenLoop::Restart).SetTarget(movingText.Get());
    // The empty text leads through SetText to Stop, which hides the strip.
    pass->OnComplete([self] {
        if (IsAlive(self.Get()))
            self->SetText(std::string());
    });
}

void WinBanner::ShowBanner(const std::string& text, double amount)
{
    // Written as a negated comparison, so a NaN amount is turned away too.
    if (!IsAlive(panel.Get()) || !IsAlive(label.Get()) || !IsAlive(amountLabel.Get()) || text.empty() || !(amount > 0.0))
        return;
    tableparts::SetLabel(label.Get(), text);
    tableparts::SetLabel(amountLabel.Get(), NumberText::FormatAmountText(amount));
    panel->get_gameObject()->SetActive(true);
    ScriptRef<WinBanner> self(this);
    // The hide delay is counted from the end of the shake: 0.3 s and then 2.5 s, about 2.8 s in
    // all.
    GameKits::ShakeScale(panel.Get(), 0.3f, OrvexEngine::Vector3(1.0f, 1.0f, 1.0f), 10, 90.0f)->OnComplete([self] {
        if (IsAlive(self.Get()))
            self->HideBannerLater();
    });
}

void WinBanner::HideBanner()
{
    if (IsAlive(panel.Get()) && panel->get_gameObject()->get_activeSelf())
        panel->get_gameObject()->SetActive(false);
}

void WinBanner::HideBannerLater()
{
    // Called by name: the literal must be the one HideBanner is registered under in
    // WinBannerClass.
    Invoke(ScriptStringNew(GameLiterals::TableScreen::kInvokeHideBanner).Get(), 2.5f);
}

// Later calls return the class registered by the first. The three number fields are public, so the
// scene can give each ticker its own direction, pass time and pass count.
ScriptClass* TickerTextClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "TickerText"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TickerText>(image, "", "TickerText", MessagingBehaviourClass());
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    tableparts::AddReferenceField<api::Component>(klass, "root", ScriptFieldOffset(&TickerText::root));
    tableparts::AddReferenceField<api::RectTransform>(klass, "viewport", ScriptFieldOffset(&TickerText::viewport));
    tableparts::AddReferenceField<api::RectTransform>(klass, "movingText", ScriptFieldOffset(&TickerText::movingText));
    tableparts::AddReferenceField<api::UI::Text>(klass, "label", ScriptFieldOffset(&TickerText::label));
    ScriptAddField(klass, "direction", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&TickerText::direction));
    ScriptAddField(klass, "passSeconds", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&TickerText::passSeconds));
    ScriptAddField(klass, "passes", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&TickerText::passes));
    ScriptAddVoidMethod<TickerText, &TickerText::Construct>(klass, ".ctor");
    ScriptAddCoroutineMethod<TickerText, &TickerText::Scroll>(klass, "Scroll");
    return klass;
}

ScriptClass* WinBannerClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "WinBanner"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<WinBanner>(image, "", "WinBanner", MessagingBehaviourClass());
    tableparts::AddReferenceField<api::Transform>(klass, "panel", ScriptFieldOffset(&WinBanner::panel));
    tableparts::AddReferenceField<api::UI::Text>(klass, "label", ScriptFieldOffset(&WinBanner::label));
    tableparts::AddReferenceField<api::UI::Text>(klass, "amountLabel", ScriptFieldOffset(&WinBanner::amountLabel));
    ScriptAddVoidMethod<WinBanner, &WinBanner::HideBanner>(klass, GameLiterals::TableScreen::kInvokeHideBanner);
    return klass;
}
} // namespace Game
