/*
 * Opens and closes a menu from one button, either by sliding a container along x or by sending its
 * items out from the button and back. Init binds the click to Toggle and puts the menu in its
 * closed state; from then on Toggle flips isOpen and picks the open or close method by mode.
 * Spreading depends on itemPositions, which PrepareSpread must record before the items are first
 * moved onto the button. Opening and closing first stop the movement tweens still running, so that
 * two of them do not pull at the same position.
 */
#include "Game/Tables/FirstScreen/ExpandMenuPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Core/Button.h"

namespace Game
{
namespace expandmenupanel
{
namespace api = OrvexEngine;

constexpr float kTurnSeconds = 0.5f;
constexpr float kSlideSeconds = 0.5f;
constexpr float kSpreadSeconds = 0.3f;

// The anchored x from its value at the start to end.
GameKits::TweenHandle TweenAnchoredX(api::RectTransform* rect, float end, float duration)
{
    // The two functions outlive this call, so they hold the rect by reference and test it at each
    // step; a menu destroyed halfway through a slide is then left alone.
    ScriptRef<api::RectTransform> held(rect);
    GameKits::TweenHandle tween = GameKits::TweenFloat([held] { return IsAlive(held.Get()) ? held->get_anchoredPosition().x : 0.0f; },
                                                       [held](float x) {
                                                           if (!IsAlive(held.Get()))
                                                               return;
                                                           // The position is read afresh at each step and just
                                                           // its x replaced, so a y changed by other code
                                                           // during the slide is kept.
                                                           api::Vector2 at = held->get_anchoredPosition();
                                                           at.x = x;
                                                           held->set_anchoredPosition(at);
                                                       },
                                                       end, duration);
    // The tween is made from plain functions, so the rect has to be named as its target for
    // KillTweens to find it through the container.
    tween->SetTarget(rect);
    return tween;
}

// The anchored position from its value at the start to end.
void TweenAnchored(api::RectTransform* rect, api::Vector2 end, float duration)
{
    ScriptRef<api::RectTransform> held(rect);
    // Shared between the two functions below: the first writes the starting position and the
    // second reads it. A copy captured by value would stay at zero in the second.
    auto start = std::make_shared<api::Vector2>();
    GameKits::StartTween(
        duration,
        [held, start] {
            if (IsAlive(held.Get()))
                *start = held->get_anchoredPosition();
        },
        [held, start, end](float p) {
            // Straight interpolation from start to end: from x 100 to x 20, a p of 0.5 gives 100 +
            // (20 - 100) * 0.5 = 60.
            if (IsAlive(held.Get()))
                held->set_anchoredPosition(api::Vector2(start->x + (end.x - start->x) * p, start->y + (end.y - start->y) * p));
        })
        ->SetTarget(rect);
}

api::RectTransform* AsRect(api::Transform* transform)
{
    // The class is tested before the cast, so a null or a plain transform gives null and the
    // callers can skip the anchored position.
    return transform != nullptr && ScriptClassIsSubclassOf(transform->m_Class, api::ScriptClassOf<api::RectTransform>(), false)
               ? static_cast<api::RectTransform*>(transform)
               : nullptr;
}
} // namespace expandmenupanel

void ExpandMenuPanel::Construct()
{
    // The same 300 as the field's initialiser in the header; the two should be changed together.
    slideOffset = 300.0f;
}

bool ExpandMenuPanel::Ready() const
{
    // The marker is left out on purpose: a menu works without one, and Toggle tests it separately.
    return IsAlive(toggleButton.Get()) && IsAlive(container.Get());
}

void ExpandMenuPanel::Turn(float z)
{
    // The angle is an end value, not a step: 180 for open and 0 for closed. A turn broken off
    // halfway therefore still ends at the right angle after the next click.
    GameKits::TweenRotate(toggleButton.Get(), OrvexEngine::Vector3(0.0f, 0.0f, z), expandmenupanel::kTurnSeconds, GameKits::RotateMode::Fast);
}

void ExpandMenuPanel::Init()
{
    namespace api = OrvexEngine;
    if (!Ready())
        return;
    ScriptRef<api::UI::Button> button = toggleButton->GetComponent<api::UI::Button>();
    if (!IsAlive(button.Get()))
    {
        api::Debug::LogWarning(ScriptStringNew("ExpandMenuPanel: the toggle has no button.").Get());
        // Without a button there is no way to open the menu by a click, so the container is left
        // as the scene has it rather than hidden.
        return;
    }
    // The method is looked up by its registered name and a parameter count of 0, so the "Toggle"
    // registration in ExpandMenuPanelClass has to keep that name.
    button->get_onClick()->AddListener(api::EventCallback<>::Create(this, api::FindOwnMethod(ExpandMenuPanelClass(), "Toggle", 0)).Get());
    isOpen = false;
    if (mode == 1)
        PrepareSpread();
    else if (mode == 0)
        PrepareSlide();
}

void ExpandMenuPanel::Toggle()
{
    // The old state is kept because isOpen flips before it is used. From closed, wasOpen is false:
    // the marker is hidden and the menu opens. From open, wasOpen is true: the marker shows again
    // and the menu closes.
    const bool wasOpen = isOpen;
    isOpen = !isOpen;
    if (IsAlive(closedMarker.Get()))
        closedMarker->SetActive(wasOpen);
    // A mode of 1 spreads; other values take the slide.
    if (wasOpen)
        mode == 1 ? SpreadClose() : SlideClose();
    else
        mode == 1 ? SpreadOpen() : SlideOpen();
}

void ExpandMenuPanel::SlideOpen()
{
    if (!Ready())
        return;
    // A close still under way moves the same x outwards, so it is stopped before this slide starts
    // inwards.
    KillTweens();
    Turn(180.0f);
    // PrepareSlide leaves the container inactive, so it is switched on before it moves.
    container->get_gameObject()->SetActive(true);
    // The slide starts from the current x: 300 from fully closed, or for example 120 when a close
    // was interrupted there. The duration is the same 0.5 seconds in both cases.
    expandmenupanel::TweenAnchoredX(container.Get(), 0.0f, expandmenupanel::kSlideSeconds);
}

void ExpandMenuPanel::SlideClose()
{
    if (!Ready())
        return;
    KillTweens();
    Turn(0.0f);
    // The panel may be destroyed during the half second before the completion runs, so the
    // completion holds a reference and tests it.
    ScriptRef<ExpandMenuPanel> self(this);
    expandmenupanel::TweenAnchoredX(container.Get(), slideOffset, expandmenupanel::kSlideSeconds)->OnComplete([self] {
        if (IsAlive(self.Get()))
            self->PrepareSlide();
    });
}

void ExpandMenuPanel::PrepareSlide()
{
    if (!IsAlive(container.Get()))
        return;
    // Puts the container at exactly the closed offset, keeping its y, and hides it. Both the start
    // and the end of a close come through here, so the closed state is the same in either case.
    container->set_anchoredPosition(OrvexEngine::Vector2(slideOffset, container->get_anchoredPosition().y));
    container->get_gameObject()->SetActive(false);
}

void ExpandMenuPanel::PrepareSpread()
{
    if (!Ready())
        return;
    // Has to run while the items still stand in their open places. Run again after a close, it
    // would record the button's place as each item's open position.
    const int32_t count = container->get_childCount();
    itemPositions.assign(size_t(count), OrvexEngine::Vector3(0.0f, 0.0f, 0.0f));
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptRef<OrvexEngine::Transform> item = container->GetChild(i);
        if (OrvexEngine::RectTransform* rect = expandmenupanel::AsRect(item.Get()))
        {
            const OrvexEngine::Vector2 at = rect->get_anchoredPosition();
            itemPositions[size_t(i)] = OrvexEngine::Vector3(at.x, at.y, 0.0f);
        }
        // Moved after its anchored position was read, since this overwrites it.
        item->set_position(toggleButton->get_position());
        item->get_gameObject()->SetActive(false);
    }
}

void ExpandMenuPanel::SpreadOpen()
{
    if (!Ready())
        return;
    KillItemTweens();
    Turn(180.0f);
    const int32_t count = container->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptRef<OrvexEngine::Transform> item = container->GetChild(i);
        item->get_gameObject()->SetActive(true);
        // An item added to the container after PrepareSpread has no recorded place and goes to (0,
        // 0).
        const OrvexEngine::Vector3 to = size_t(i) < itemPositions.size() ? itemPositions[size_t(i)] : OrvexEngine::Vector3(0.0f, 0.0f, 0.0f);
        if (OrvexEngine::RectTransform* rect = expandmenupanel::AsRect(item.Get()))
            expandmenupanel::TweenAnchored(rect, OrvexEngine::Vector2(to.x, to.y), expandmenupanel::kSpreadSeconds);
    }
}

void ExpandMenuPanel::SpreadClose()
{
    if (!Ready())
        return;
    KillItemTweens();
    Turn(0.0f);
    const int32_t count = container->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // The time is 0.3 / (i + 1): 0.3 seconds for item 0, 0.15 for item 1, 0.1 for item 2. Each
        // completion captures its own item, so an item is hidden as it arrives and not when the
        // whole group is done.
        ScriptRef<OrvexEngine::Transform> item = container->GetChild(i);
        // The later items take less time: the last arrives first.
        GameKits::TweenMove(item.Get(), toggleButton->get_position(), expandmenupanel::kSpreadSeconds / float(i + 1), false)->OnComplete([item] {
            if (IsAlive(item.Get()))
                item->get_gameObject()->SetActive(false);
        });
    }
}

void ExpandMenuPanel::KillTweens()
{
    // The two parts are tested separately, so a missing one does not keep the other's tweens
    // running.
    if (IsAlive(toggleButton.Get()))
        GameKits::KillTweensOf(toggleButton.Get(), false);
    if (IsAlive(container.Get()))
        GameKits::KillTweensOf(container.Get(), false);
}

void ExpandMenuPanel::KillItemTweens()
{
    if (!IsAlive(container.Get()))
        return;
    // The spread's tweens belong to the items, not to the container, so they have to be stopped
    // child by child.
    for (int32_t i = 0; i < container->get_childCount(); ++i)
        GameKits::KillTweensOf(container->GetChild(i).Get(), false);
}

ScriptClass* ExpandMenuPanelClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call returns the class made by the first one, so other code can call this
    // wherever it needs the class.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "ExpandMenuPanel"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<ExpandMenuPanel>(image, "", "ExpandMenuPanel", MessagingBehaviourClass());
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // These fields are what a scene can set. isOpen and itemPositions are not registered, as they
    // are running state that Init and PrepareSpread fill.
    tableparts::AddReferenceField<api::Transform>(klass, "toggleButton", ScriptFieldOffset(&ExpandMenuPanel::toggleButton));
    tableparts::AddReferenceField<api::RectTransform>(klass, "container", ScriptFieldOffset(&ExpandMenuPanel::container));
    tableparts::AddReferenceField<api::GameObject>(klass, "closedMarker", ScriptFieldOffset(&ExpandMenuPanel::closedMarker));
    ScriptAddField(klass, "mode", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&ExpandMenuPanel::mode));
    ScriptAddField(klass, "slideOffset", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&ExpandMenuPanel::slideOffset));
    ScriptAddVoidMethod<ExpandMenuPanel, &ExpandMenuPanel::Construct>(klass, ".ctor");
    // Init is registered under the name "Start", the engine's start step, so it runs without a
    // call from this code.
    ScriptAddVoidMethod<ExpandMenuPanel, &ExpandMenuPanel::Init>(klass, "Start");
    ScriptAddVoidMethod<ExpandMenuPanel, &ExpandMenuPanel::Toggle>(klass, "Toggle");
    return klass;
}
} // namespace Game
