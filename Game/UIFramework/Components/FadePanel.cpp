#include "Game/UIFramework/Components/FadePanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Rendering/Canvas.h"

namespace Game
{
namespace fadepanel
{
constexpr float kFadeSeconds = 0.3f;
} // namespace fadepanel

void FadePanel::Construct()
{
    holdSeconds = 1.5f;
}

void FadePanel::Show()
{
    if (IsAlive(target.Get()))
        target->SetActive(true);
    if (fadeTween)
        fadeTween->Kill(false);
    fadeTween = nullptr;
    if (IsAlive(group.Get()))
        fadeTween = GameKits::TweenAlpha(group.Get(), 1.0f, fadepanel::kFadeSeconds);
}

void FadePanel::Hide()
{
    if (IsAlive(target.Get()))
        target->SetActive(false);
    if (fadeTween)
        fadeTween->Kill(false);
    fadeTween = nullptr;
    if (IsAlive(group.Get()))
        fadeTween = GameKits::TweenAlpha(group.Get(), 0.0f, fadepanel::kFadeSeconds);
}

void FadePanel::PlaySequence()
{
    Show();
    GameKits::SequenceHandle sequence = GameKits::NewSequence();
    sequence->AppendInterval(fadepanel::kFadeSeconds + holdSeconds);
    ScriptRef<FadePanel> self(this);
    sequence->AppendCallback([self] {
        if (IsAlive(self.Get()))
            self->Hide();
    });
    sequence->SetTarget(this);
}

ScriptClass* FadePanelClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "FadePanel"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<FadePanel>(image, "", "FadePanel", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "target", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&FadePanel::target));
    ScriptAddField(klass, "group", ScriptTypeOf(api::ScriptClassOf<api::CanvasGroup>()), kScriptFieldPublic, ScriptFieldOffset(&FadePanel::group));
    ScriptAddField(klass, "holdSeconds", ScriptTypeOf(ScriptGetCorlibClasses().single), kScriptFieldPublic, ScriptFieldOffset(&FadePanel::holdSeconds));
    ScriptAddVoidMethod<FadePanel, &FadePanel::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<FadePanel, &FadePanel::Show>(klass, "Show");
    ScriptAddVoidMethod<FadePanel, &FadePanel::Hide>(klass, "Hide");
    ScriptAddVoidMethod<FadePanel, &FadePanel::PlaySequence>(klass, "PlaySequence");
    return klass;
}
} // namespace Game
