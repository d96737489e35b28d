/*
 * Scrolls the text of a chat bubble, plays a click when a toggle changes, loads a scene from a
 * button, and registers the three components with the script runtime. SetText drives the bubble:
 * text leads to StartScroll, whose coroutine waits for the frame's end before RunPasses starts a
 * tween on the text's x. When the last pass completes, the tween calls SetText with an empty text,
 * so the bubble hides by the same path as a caller's stop. The toggle's listener is looked up by
 * its registered name, so registration has to come before the component is enabled.
 */
#include "Game/UIFramework/Components/BubbleView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SoundController.h"
#include "Game/UIFramework/Components/RectLayout.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

// ---- BubbleView ---------------------------------------------------------------------------------------

void BubbleView::Construct()
{
    // Registered as ".ctor". Four passes of ten seconds keep a bubble up for about 40 seconds.
    duration = 10.0f;
    loops = 4;
}

void BubbleView::SetText(ScriptString* text)
{
    // Without a live label nothing happens at all: the text is not kept for later, and the bubble
    // is neither shown nor hidden.
    if (!IsAlive(label.Get()))
        return;
    // The label gets its text before the scroll starts, because the distance is computed from the
    // size that the layout gives this text. Null counts as empty.
    label->set_text(text);
    if (text == nullptr || text->m_Length == 0)
        StopScroll();
    else
        StartScroll();
}

ScriptRef<ScriptString> BubbleView::GetText()
{
    if (!IsAlive(label.Get()))
        return ScriptStringNew("");
    return label->get_text();
}

void BubbleView::StartScroll()
{
    // These three are required, while the root is optional: without it the text still scrolls and
    // only the showing and hiding are left out.
    if (!IsAlive(textRect.Get()) || !IsAlive(label.Get()) || !IsAlive(viewport.Get()))
        return;
    if (IsAlive(root.Get()))
        root->get_gameObject()->SetActive(true);
    StartCoroutine(Scroll());
}

void BubbleView::StopScroll()
{
    if (!IsAlive(textRect.Get()) || !IsAlive(label.Get()) || !IsAlive(viewport.Get()))
        return;
    // Finds the tween through the target that RunPasses gives it. The text stays where it was
    // stopped until the next RunPasses puts it back at the start.
    GameKits::KillTweensOf(textRect.Get());
    if (IsAlive(root.Get()))
        root->get_gameObject()->SetActive(false);
}

float BubbleView::StartX()
{
    if (!IsAlive(textRect.Get()) || !IsAlive(viewport.Get()))
        return 0.0f;
    // Half of both widths is the distance between the centres at which the two edges just meet. A
    // text 100 wide in a viewport 200 wide gives 50 + 100 = 150; a viewport at world x 30 makes it
    // 180, while scrollsInView makes it 150 - 12 = 138.
    const float half = RectLayout::GetSize(textRect.Get()).x * 0.5f + RectLayout::GetWidth(viewport.Get()) * 0.5f;
    const float v = scrollsInView ? half - kInView : half + viewport->get_position().x;
    // Only 2 starts on the positive side; every other value starts on the negative one.
    return direction == 2 ? v : -v;
}

float BubbleView::EndX() { return -StartX(); }

ScriptCoroutine BubbleView::Scroll()
{
    co_yield api::WaitForEndOfFrame::New();
    RunPasses();
}

void BubbleView::RunPasses()
{
    // Checked again because a frame's wait lies between StartScroll's checks and this call. A
    // viewport lost in the meantime makes both ends 0.
    if (!IsAlive(textRect.Get()))
        return;
    // The getter and setter hold this reference and not the view, so assigning another textRect
    // later does not redirect a running scroll.
    ScriptRef<api::RectTransform> moving = textRect;
    api::Vector3 at = moving->get_localPosition();
    at.x = StartX();
    moving->set_localPosition(at);
    auto get = [moving] { return moving->get_localPosition().x; };
    auto set = [moving](float x) {
        // The position is read afresh at each step, so changes made elsewhere to y and z survive.
        api::Vector3 position = moving->get_localPosition();
        position.x = x;
        moving->set_localPosition(position);
    };
    ScriptRef<BubbleView> self(this);
    // The end and the duration are fixed here for all passes. As the time is constant, a longer
    // text moves faster: from -150 to 150 in 10 seconds is 30 units a second.
    GameKits::TweenHandle pass = GameKits::TweenFloat(get, set, EndX(), duration);
    // Restart sends each pass back to the start x, and the target is what StopScroll needs to find
    // this tween. Completion comes after the last pass, not after each one.
    pass->SetLoops(loops, GameKits::TweenLoop::Restart)
        .SetEase(GameKits::TweenEase::Linear)
        .SetTarget(moving.Get())
        .OnComplete([self] {
            if (IsAlive(self.Get()))
                self->SetText(ScriptStringNew("").Get());
        });
}

// ---- ToggleClickSound ---------------------------------------------------------------------------------

void ToggleClickSound::OnEnable()
{
    // An assigned toggle takes precedence. One found here is stored, so OnDisable works on the
    // same toggle.
    if (!IsAlive(toggle.Get()))
        toggle = GetComponent<api::UI::Toggle>();
    if (!IsAlive(toggle.Get()))
        return;
    ScriptMethod* method = api::FindOwnMethod(api::ScriptClassOf<ToggleClickSound>(), "OnToggleChanged", 1);
    toggle->onValueChanged->AddListener(api::EventCallback<bool>::Create(this, method).Get());
}

void ToggleClickSound::OnDisable()
{
    if (!IsAlive(toggle.Get()))
        return;
    ScriptMethod* method = api::FindOwnMethod(api::ScriptClassOf<ToggleClickSound>(), "OnToggleChanged", 1);
    // This is a new callback object, equal to the one added in OnEnable by its target and method,
    // and that is enough to remove it. Without the removal each enabling would add one more click
    // per change.
    toggle->onValueChanged->RemoveListener(api::EventCallback<bool>::Create(this, method).Get());
}

void ToggleClickSound::OnToggleChanged(bool) { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }

// ---- SceneButton --------------------------------------------------------------------------------------

void SceneButton::Load() { LoadSceneAsync(lit::kSceneButtonScene); }

void RegisterBubbleViewClasses()
{
    ScriptImage* gameImage = ScriptRegisterImage(kContentAssemblyName);
    // BubbleView stands for all three classes here: once it exists the whole function is skipped,
    // so repeated calls are harmless.
    if (ScriptClassFromName(gameImage, "", "BubbleView") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* bubble = api::RegisterScriptClassOf<BubbleView>(gameImage, "", "BubbleView", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptType rect = ScriptTypeOf(api::ScriptClassOf<api::RectTransform>());
    ScriptAddField(bubble, "root", ScriptTypeOf(api::ScriptClassOf<api::Component>()), kScriptFieldPublic, ScriptFieldOffset(&BubbleView::root));
    ScriptAddField(bubble, "viewport", rect, kScriptFieldPublic, ScriptFieldOffset(&BubbleView::viewport));
    ScriptAddField(bubble, "textRect", rect, kScriptFieldPublic, ScriptFieldOffset(&BubbleView::textRect));
    ScriptAddField(bubble, "label", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), kScriptFieldPublic, ScriptFieldOffset(&BubbleView::label));
    ScriptAddField(bubble, "direction", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&BubbleView::direction));
    ScriptAddField(bubble, "duration", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&BubbleView::duration));
    ScriptAddField(bubble, "loops", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&BubbleView::loops));
    ScriptAddVoidMethod<BubbleView, &BubbleView::Construct>(bubble, ".ctor");
    api::AddScriptMethod<&BubbleView::SetText>(bubble, "SetText");
    api::AddScriptMethod<&BubbleView::GetText>(bubble, "GetText");
    ScriptAddVoidMethod<BubbleView, &BubbleView::StartScroll>(bubble, "StartScroll");
    ScriptAddVoidMethod<BubbleView, &BubbleView::StopScroll>(bubble, "StopScroll");

    ScriptClass* click = api::RegisterScriptClassOf<ToggleClickSound>(gameImage, "", "ToggleClickSound", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(click, "toggle", ScriptTypeOf(api::ScriptClassOf<api::UI::Toggle>()), kScriptFieldPublic, ScriptFieldOffset(&ToggleClickSound::toggle));
    ScriptAddVoidMethod<ToggleClickSound, &ToggleClickSound::OnEnable>(click, "OnEnable");
    ScriptAddVoidMethod<ToggleClickSound, &ToggleClickSound::OnDisable>(click, "OnDisable");
    // The name and the single parameter must match the lookups in OnEnable and OnDisable.
    api::AddScriptMethod<&ToggleClickSound::OnToggleChanged>(click, "OnToggleChanged");

    ScriptClass* scene = api::RegisterScriptClassOf<SceneButton>(gameImage, "", "SceneButton", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<SceneButton, &SceneButton::Load>(scene, "Load");
}
} // namespace Game
