/*
 * Opens and closes a menu with tweens started by clicks on its toggle button. Init binds the click
 * and puts the menu in its closed state; after that ToggleOpen flips isOpen and picks the slide or
 * the fan by mode. Opening activates objects before moving them, while closing deactivates them
 * only when their tween completes. The opening and closing methods therefore stop earlier tweens
 * first, or a leftover close would hide what was just opened. The callbacks hold script references
 * and test them, since objects can be destroyed in mid-tween.
 */
#include "Game/Tables/PokerScreen/SlidingMenu.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Core/Button.h"

namespace Game::TableViews
{
namespace table2slidingmenu_detail
{
namespace api = OrvexEngine;
constexpr float kTurnSeconds = 0.5f;
constexpr float kSlideSeconds = 0.5f;
constexpr float kFanSeconds = 0.3f;

// The two references the animations cannot do without. closedMarker is left out because it is
// optional and ToggleOpen tests it separately.
bool Ready(const SlidingMenu& menu)
{
    return IsAlive(menu.toggleButton.Get()) && IsAlive(menu.content.Get());
}

// The cast is unchecked, so each fan item under content must really have a RectTransform.
api::RectTransform* AsRect(api::Transform* transform)
{
    return static_cast<api::RectTransform*>(transform);
}

// The anchored x of a rect transform, tweened; the tween belongs to the transform.
GameKits::TweenHandle TweenAnchoredX(api::RectTransform* rect, float end, float duration)
{
    ScriptRef<api::RectTransform> target(rect);
    GameKits::TweenHandle tween = GameKits::TweenFloat([target] { return IsAlive(target.Get()) ? target->get_anchoredPosition().x : 0.0f; },
                                                       [target](float x) {
                                                           if (!IsAlive(target.Get()))
                                                               return;
                                                           // The position is read again at each step and only x
                                                           // is replaced, so a change to y made during the
                                                           // slide is kept.
                                                           api::Vector2 at = target->get_anchoredPosition();
                                                           at.x = x;
                                                           target->set_anchoredPosition(at);
                                                       },
                                                       end, duration);
    // Ties the tween to the transform, which is how KillTweens finds it later.
    tween->SetTarget(rect);
    return tween;
}

// The anchored position (x and y) of a rect transform, tweened from where it is.
GameKits::TweenHandle TweenAnchoredPosition(api::RectTransform* rect, api::Vector2 end, float duration)
{
    ScriptRef<api::RectTransform> target(rect);
    // Shared by the two callbacks: the first fills it with the starting position, the second reads
    // it at each step. From x 20 to x 100, a progress of 0.25 gives 20 + 80 * 0.25 = 40.
    auto from = std::make_shared<api::Vector2>();
    GameKits::TweenHandle tween = GameKits::StartTween(
        duration, [target, from] { *from = IsAlive(target.Get()) ? target->get_anchoredPosition() : api::Vector2(); },
        [target, from, end](float p) {
            if (IsAlive(target.Get()))
                target->set_anchoredPosition(api::Vector2(from->x + (end.x - from->x) * p, from->y + (end.y - from->y) * p));
        });
    tween->SetTarget(rect);
    return tween;
}
} // namespace table2slidingmenu_detail

void SlidingMenu::Init()
{
    namespace d = table2slidingmenu_detail;
    if (!d::Ready(*this))
        return;
    ScriptRef<d::api::UI::Button> button = toggleButton->GetComponent<d::api::UI::Button>();
    if (!button)
    {
        d::api::Debug::LogWarning(ScriptStringNew(GameLiterals::TableViews::kMenuNoButton).Get());
        return;
    }
    // The handler is found by name with no parameters, so it depends on SlidingMenuClass
    // registering "ToggleOpen" under exactly that name.
    button->get_onClick()->AddListener(d::api::EventCallback<>::Create(this, d::api::FindOwnMethod(SlidingMenuClass(), "ToggleOpen", 0)).Get());
    // Set to match the closed layout made below, so the first click opens.
    isOpen = false;
    if (mode == 1)
        InitFan();
    else if (mode == 0)
        CloseNow();
}

// The flag flips at the click, not at the end of the animation, so a second click in mid-slide
// reverses the movement. The closed marker changes at the click as well.
void SlidingMenu::ToggleOpen()
{
    const bool wasOpen = isOpen;
    isOpen = !isOpen;
    if (wasOpen)
    {
        if (IsAlive(closedMarker.Get()))
            closedMarker->get_gameObject()->SetActive(true);
        if (mode == 1)
            FanClose();
        else
            SlideClose();
    }
    else
    {
        if (IsAlive(closedMarker.Get()))
            closedMarker->get_gameObject()->SetActive(false);
        if (mode == 1)
            FanOpen();
        else
            SlideOpen();
    }
}

// Puts the panel in its closed place without animation: x at slideDistance, y unchanged, object
// inactive. It serves both as the starting state in mode 0 and as the last step of SlideClose.
void SlidingMenu::CloseNow()
{
    if (!IsAlive(content.Get()))
        return;
    OrvexEngine::Vector2 at = content->get_anchoredPosition();
    content->set_anchoredPosition(OrvexEngine::Vector2(slideDistance, at.y));
    content->get_gameObject()->SetActive(false);
}

// Records where the scene placed each item, then gathers the items on the toggle button and hides
// them. The place must be read before the item is moved. For the same reason this runs once: a
// second run would record the gathered positions and the fan would no longer spread.
void SlidingMenu::InitFan()
{
    namespace d = table2slidingmenu_detail;
    if (!d::Ready(*this))
        return;
    const int32_t count = content->get_childCount();
    fanPositions.assign(size_t(count), OrvexEngine::Vector3());
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptRef<OrvexEngine::Transform> child = content->GetChild(i);
        const OrvexEngine::Vector2 at = d::AsRect(child.Get())->get_anchoredPosition();
        fanPositions[size_t(i)] = OrvexEngine::Vector3(at.x, at.y, 0.0f);
        child->set_position(toggleButton->get_position());
        child->get_gameObject()->SetActive(false);
    }
}

void SlidingMenu::KillTweens()
{
    if (!table2slidingmenu_detail::Ready(*this))
        return;
    GameKits::KillTweensOf(toggleButton.Get(), false);
    GameKits::KillTweensOf(content.Get(), false);
}

// Fan tweens belong to the separate items, not to content, so the items are gone through one by
// one.
void SlidingMenu::KillChildTweens()
{
    if (!table2slidingmenu_detail::Ready(*this))
        return;
    for (int32_t i = 0; i < content->get_childCount(); ++i)
        GameKits::KillTweensOf(content->GetChild(i).Get(), false);
}

void SlidingMenu::SlideOpen()
{
    namespace d = table2slidingmenu_detail;
    if (!d::Ready(*this))
        return;
    // A closing slide left running would pull the panel back and then deactivate it through
    // CloseNow.
    KillTweens();
    GameKits::TweenRotate(toggleButton.Get(), OrvexEngine::Vector3(0, 0, 180), d::kTurnSeconds);
    content->get_gameObject()->SetActive(true);
    d::TweenAnchoredX(content.Get(), 0.0f, d::kSlideSeconds);
}

void SlidingMenu::SlideClose()
{
    namespace d = table2slidingmenu_detail;
    if (!d::Ready(*this))
        return;
    KillTweens();
    GameKits::TweenRotate(toggleButton.Get(), OrvexEngine::Vector3(0, 0, 0), d::kTurnSeconds);
    // The menu can be destroyed during the half second of the slide, so the callback holds a
    // reference to test instead of a bare this.
    ScriptRef<SlidingMenu> self(this);
    d::TweenAnchoredX(content.Get(), slideDistance, d::kSlideSeconds)->OnComplete([self] {
        if (IsAlive(self.Get()))
            self->CloseNow();
    });
}

void SlidingMenu::FanOpen()
{
    namespace d = table2slidingmenu_detail;
    if (!d::Ready(*this))
        return;
    // Stops closing moves that are still under way, whose completion would deactivate the items
    // being opened.
    KillChildTweens();
    GameKits::TweenRotate(toggleButton.Get(), OrvexEngine::Vector3(0, 0, 180), d::kTurnSeconds);
    // Bounded by the recorded places as well: an item added after InitFan has none and is not
    // opened here.
    for (int32_t i = 0; i < content->get_childCount() && size_t(i) < fanPositions.size(); ++i)
    {
        ScriptRef<OrvexEngine::Transform> child = content->GetChild(i);
        child->get_gameObject()->SetActive(true);
        const OrvexEngine::Vector3 place = fanPositions[size_t(i)];
        d::TweenAnchoredPosition(d::AsRect(child.Get()), OrvexEngine::Vector2(place.x, place.y), d::kFanSeconds);
    }
}

// Moves the items to the toggle's world position, since the button need not share their parent;
// FanOpen returns them by anchored position. Each item hides itself when its own move ends, so
// later items, having shorter moves, vanish first.
void SlidingMenu::FanClose()
{
    namespace d = table2slidingmenu_detail;
    if (!d::Ready(*this))
        return;
    KillChildTweens();
    GameKits::TweenRotate(toggleButton.Get(), OrvexEngine::Vector3(0, 0, 0), d::kTurnSeconds);
    for (int32_t i = 0; i < content->get_childCount(); ++i)
    {
        ScriptRef<OrvexEngine::Transform> child = content->GetChild(i);
        // The first item takes 0.3 s, the second 0.15 s, the third 0.1 s.
        GameKits::TweenMove(child.Get(), toggleButton->get_position(), d::kFanSeconds / float(i + 1))->OnComplete([child] {
            if (IsAlive(child.Get()))
                child->get_gameObject()->SetActive(false);
        });
    }
}

// Registers the class once and returns the existing one on later calls. The five scene settings
// become script fields, while isOpen and fanPositions stay native because Init rebuilds them.
ScriptClass* SlidingMenuClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2SlidingMenu"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<SlidingMenu>(image, "", "Table2SlidingMenu", MessagingBehaviourClass());
    tableparts::AddReferenceField<api::Transform>(klass, "toggleButton", ScriptFieldOffset(&SlidingMenu::toggleButton));
    tableparts::AddReferenceField<api::RectTransform>(klass, "content", ScriptFieldOffset(&SlidingMenu::content));
    tableparts::AddReferenceField<api::Transform>(klass, "closedMarker", ScriptFieldOffset(&SlidingMenu::closedMarker));
    ScriptAddField(klass, "mode", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&SlidingMenu::mode));
    ScriptAddField(klass, "slideDistance", ScriptTypeOf(ScriptGetCorlibClasses().single), kScriptFieldPublic, ScriptFieldOffset(&SlidingMenu::slideDistance));
    ScriptAddVoidMethod<SlidingMenu, &SlidingMenu::Start>(klass, "Start");
    ScriptAddVoidMethod<SlidingMenu, &SlidingMenu::ToggleOpen>(klass, "ToggleOpen");
    return klass;
}
} // namespace Game::TableViews
