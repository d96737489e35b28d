/*
 * Tracks how a UI control is being interacted with and shows the result as a colour tween, a
 * sprite swap or an animator trigger. Event handlers set the pointer and selection flags, then the
 * state is recomputed from those flags and passed to the transition code. Enabled controls also
 * sit in one shared list, which directional navigation scans for the best neighbour. Registration
 * at the end exposes the fields, messages and handler interfaces to the script runtime.
 */
#include "UI/Controls/Selectable.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/Image.h"
#include "UI/Helpers/SetPropertyUtility.h"

#include <limits>

namespace OrvexEngine::UI
{
namespace selectable_detail
{
// Never released: nothing is freed while the process exits.
ScriptStatic<ScriptList> s_List;

ScriptList* List()
{
    // Created on the first call; later calls return the same list. The raw pointer stays owned by
    // s_List.
    if (!s_List.ref)
        s_List.ref = NewScriptList(ScriptClassOf<Selectable>());
    return s_List.ref.Get();
}

// The point on the rect's edge in the local direction (the larger component scaled to one).
Vector3 GetPointOnRectEdge(RectTransform* rect, Vector2 dir)
{
    if (rect == nullptr)
        return Vector3(0.0f, 0.0f, 0.0f);
    // A zero direction skips the division and yields the rect's centre. Otherwise (0.6, 0.8)
    // becomes (0.75, 1), which on a 100 by 40 rect centred at the origin gives the point (37.5,
    // 20) on the top edge.
    if (dir != Vector2(0.0f, 0.0f))
        dir = dir / std::max(std::abs(dir.x), std::abs(dir.y));
    const Rect r = rect->get_rect();
    const Vector2 point = r.get_center() + Vector2(r.get_size().x * dir.x * 0.5f, r.get_size().y * dir.y * 0.5f);
    return Vector3(point.x, point.y, 0.0f);
}

RectTransform* AsRect(Transform* transform)
{
    // The class test has to come before the static_cast, which checks nothing itself. A plain
    // Transform gives null, and callers then fall back to the local origin.
    if (transform == nullptr || !ScriptClassIsSubclassOf(transform->m_Class, ScriptClassOf<RectTransform>(), false))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

bool IsLeftButton(EventSystems::PointerEventData* eventData)
{
    return eventData->button == EventSystems::PointerEventData::InputButton::Left;
}
} // namespace selectable_detail

using namespace selectable_detail;

Navigation Navigation::get_defaultNavigation()
{
    Navigation navigation{};
    navigation.m_Mode = Mode::Automatic;
    return navigation;
}

bool Navigation::operator==(const Navigation& other) const
{
    // The four neighbours count even when the mode does not use them, so changing an explicit
    // target under another mode still makes two records unequal.
    return m_Mode == other.m_Mode && Object::CompareObjects(m_SelectOnUp.Get(), other.m_SelectOnUp.Get()) &&
           Object::CompareObjects(m_SelectOnDown.Get(), other.m_SelectOnDown.Get()) &&
           Object::CompareObjects(m_SelectOnLeft.Get(), other.m_SelectOnLeft.Get()) &&
           Object::CompareObjects(m_SelectOnRight.Get(), other.m_SelectOnRight.Get());
}

// Leaves m_TargetGraphic unset; Awake looks for one. The canvas group cache has to exist before
// OnCanvasGroupChanged runs, because that method clears and refills it without creating it.
void Selectable::Construct()
{
    m_Navigation = Navigation::get_defaultNavigation();
    m_Transition = Transition::ColorTint;
    m_Colors = ColorBlock::get_defaultColorBlock();
    m_AnimationTriggers = AnimationTriggers::New();
    m_Interactable = true;
    m_GroupsAllowInteraction = true;
    m_CurrentSelectionState = Normal;
    m_CanvasGroupCache = NewScriptList(ScriptClassOf<CanvasGroup>());
}

// Hands out the shared list itself, so whatever a caller does to it also affects navigation.
ScriptRef<ScriptList> Selectable::get_allSelectables() { return ScriptRef<ScriptList>(List()); }

void Selectable::set_navigation(const Navigation& value)
{
    // OnSetProperty runs only when SetStruct returns true; the setters below follow the same
    // pattern.
    if (SetPropertyUtility::SetStruct(m_Navigation, value))
        OnSetProperty();
}

void Selectable::set_transition(Transition value)
{
    if (SetPropertyUtility::SetStruct(m_Transition, value))
        OnSetProperty();
}

void Selectable::set_colors(const ColorBlock& value)
{
    if (SetPropertyUtility::SetStruct(m_Colors, value))
        OnSetProperty();
}

void Selectable::set_spriteState(const SpriteState& value)
{
    if (SetPropertyUtility::SetStruct(m_SpriteState, value))
        OnSetProperty();
}

void Selectable::set_animationTriggers(AnimationTriggers* value)
{
    if (SetPropertyUtility::SetClass(m_AnimationTriggers, value))
        OnSetProperty();
}

void Selectable::set_targetGraphic(Graphic* value)
{
    if (SetPropertyUtility::SetClass(m_TargetGraphic, value))
        OnSetProperty();
}

void Selectable::set_interactable(bool value)
{
    if (!SetPropertyUtility::SetStruct(m_Interactable, value))
        return;
    ScriptRef<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
    // A control that stops being interactable gives up the selection, but only if it holds it, so
    // another object's selection is left alone.
    if (!m_Interactable && Alive(system.Get()) && Object::CompareObjects(system->get_currentSelectedGameObject().Get(), get_gameObject().Get()))
        system->SetSelectedGameObject(nullptr);
    // The stored state can be stale here, because evaluation returns early while the control is
    // not interactable. If the pointer left during that time, isPointerInside is already false but
    // the state may still say Highlighted; this refresh turns it to Normal. It only stores the
    // state and plays nothing.
    if (m_Interactable)
        UpdateSelectionState(nullptr);
    OnSetProperty();
}

ScriptRef<Image> Selectable::get_image()
{
    // Null when the target is missing or is some other kind of Graphic, which makes sprite
    // swapping do nothing.
    Graphic* graphic = m_TargetGraphic.Get();
    if (graphic == nullptr || !ScriptClassIsSubclassOf(graphic->m_Class, ScriptClassOf<Image>(), false))
        return nullptr;
    return ScriptRef<Image>(static_cast<Image*>(graphic));
}

// Writes the field directly and, unlike set_targetGraphic, does not go through OnSetProperty; the
// new image takes on the state's look at the next transition.
void Selectable::set_image(Image* value) { m_TargetGraphic = ScriptRef<Graphic>(value); }

ScriptRef<Animator> Selectable::get_animator() { return GetComponent<Animator>(); }

// ---- State ------------------------------------------------------------------------------------------

bool Selectable::IsPressed() { return IsActive() && isPointerInside && isPointerDown; }

// Pressed takes precedence, so a pressed control is never reported as highlighted. Being selected
// is enough on its own, whatever the pointer does.
bool Selectable::IsHighlighted(EventSystems::BaseEventData* eventData)
{
    if (!IsActive() || IsPressed())
        return false;
    bool selected = hasSelection;
    auto* pointer = eventData != nullptr && ScriptClassIsSubclassOf(eventData->m_Class, ScriptClassOf<EventSystems::PointerEventData>(), false)
                        ? static_cast<EventSystems::PointerEventData*>(eventData)
                        : nullptr;
    if (pointer != nullptr)
    {
        GameObject* press = pointer->get_pointerPress();
        ScriptRef<GameObject> self = get_gameObject();
        // Three pointer cases highlight: pressed here and dragged outside, hovering while the
        // recorded press is this object, and hovering with no press recorded. Hovering while some
        // other object holds the press therefore does not highlight this control.
        selected |= (isPointerDown && !isPointerInside && Object::CompareObjects(press, self.Get())) ||
                    (!isPointerDown && isPointerInside && Object::CompareObjects(press, self.Get())) ||
                    (!isPointerDown && isPointerInside && Object::CompareObjects(press, nullptr));
    }
    else
        selected |= isPointerInside;
    return selected;
}

// Only stores the state, without playing a transition. With the pointer down and inside the result
// is Pressed; dragging outside with the press recorded on this object gives Highlighted. An
// inactive control ends up Normal, since both tests need IsActive. Disabled is never stored here.
void Selectable::UpdateSelectionState(EventSystems::BaseEventData* eventData)
{
    if (IsPressed())
        m_CurrentSelectionState = Pressed;
    else if (IsHighlighted(eventData))
        m_CurrentSelectionState = Highlighted;
    else
        m_CurrentSelectionState = Normal;
}

void Selectable::EvaluateAndTransitionToSelectionState(EventSystems::BaseEventData* eventData)
{
    // The handlers have already updated their flags by this point, so an early return loses no
    // input; only the stored state stays behind until the next update.
    if (!IsActive() || !IsInteractable())
        return;
    UpdateSelectionState(eventData);
    InternalEvaluateAndTransitionToSelectionState(false);
}

void Selectable::InternalEvaluateAndTransitionToSelectionState(bool instant)
{
    // Disabled replaces a local copy, not m_CurrentSelectionState, so the remembered state is
    // still there once interaction is allowed again.
    SelectionState state = m_CurrentSelectionState;
    if (IsActive() && !IsInteractable())
        state = Disabled;
    DoStateTransition(state, instant);
}

// Gathers the colour, sprite and trigger for the state first, then uses only the one that
// m_Transition selects. A missing trigger set leaves the name null, which TriggerAnimation
// ignores.
void Selectable::DoStateTransitionImpl(int32_t state, bool instant)
{
    Color tintColor;
    ScriptRef<Sprite> transitionSprite;
    ScriptRef<ScriptString> triggerName;
    AnimationTriggers* triggers = m_AnimationTriggers.Get();
    switch (state)
    {
        // No sprite is chosen for Normal, so a sprite swap passes null and drops the override.
        case Normal:
            tintColor = m_Colors.m_NormalColor;
            triggerName = triggers != nullptr ? triggers->m_NormalTrigger : nullptr;
            break;
        case Highlighted:
            tintColor = m_Colors.m_HighlightedColor;
            transitionSprite = m_SpriteState.m_HighlightedSprite;
            triggerName = triggers != nullptr ? triggers->m_HighlightedTrigger : nullptr;
            break;
        case Pressed:
            tintColor = m_Colors.m_PressedColor;
            transitionSprite = m_SpriteState.m_PressedSprite;
            triggerName = triggers != nullptr ? triggers->m_PressedTrigger : nullptr;
            break;
        case Disabled:
            tintColor = m_Colors.m_DisabledColor;
            transitionSprite = m_SpriteState.m_DisabledSprite;
            triggerName = triggers != nullptr ? triggers->m_DisabledTrigger : nullptr;
            break;
        default:
            tintColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
            triggerName = ScriptStringNew("");
            break;
    }
    // Nothing is played on an object that is inactive in the hierarchy; OnEnable applies the look
    // again when it comes back.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (m_Transition)
    {
        // The multiplier scales the tint before the tween: a component of 0.4 with a multiplier of
        // 2 is passed on as 0.8.
        case Transition::ColorTint: StartColorTween(tintColor * m_Colors.m_ColorMultiplier, instant); break;
        case Transition::SpriteSwap: DoSpriteSwap(transitionSprite.Get()); break;
        case Transition::Animation: TriggerAnimation(triggerName.Get()); break;
        case Transition::None: break;
    }
}

// Drops the three input flags and returns the visuals to neutral. m_CurrentSelectionState is not
// touched; OnEnable sets it afresh.
void Selectable::InstantClearStateImpl()
{
    ScriptRef<ScriptString> normalTrigger = m_AnimationTriggers ? m_AnimationTriggers->m_NormalTrigger : nullptr;
    isPointerInside = false;
    isPointerDown = false;
    hasSelection = false;
    switch (m_Transition)
    {
        // Opaque white leaves the graphic's own colour unchanged when used as a tint. The normal
        // colour and the multiplier are deliberately not involved, and the change is immediate.
        case Transition::ColorTint: StartColorTween(Color(1.0f, 1.0f, 1.0f, 1.0f), true); break;
        case Transition::SpriteSwap: DoSpriteSwap(nullptr); break;
        case Transition::Animation: TriggerAnimation(normalTrigger.Get()); break;
        case Transition::None: break;
    }
}

void Selectable::StartColorTween(Color targetColor, bool instant)
{
    if (!Alive(m_TargetGraphic.Get()))
        return;
    ScriptRef<Graphic> graphic = m_TargetGraphic;
    // A duration of zero makes the change immediate; otherwise the fade time comes from the colour
    // block.
    graphic->CrossFadeColor(targetColor, instant ? 0.0f : m_Colors.m_FadeDuration, true, true);
}

void Selectable::DoSpriteSwap(Sprite* newSprite)
{
    ScriptRef<Image> image = get_image();
    if (!Alive(image.Get()))
        return;
    // Null is a valid argument and removes the override.
    image->set_overrideSprite(newSprite);
}

void Selectable::TriggerAnimation(ScriptString* triggerName)
{
    if (m_Transition != Transition::Animation)
        return;
    ScriptRef<Animator> animator = get_animator();
    // Triggers are sent only to an enabled animator that has something bound to play; otherwise
    // the request is dropped, not queued.
    if (!Alive(animator.Get()) || !animator->get_isActiveAndEnabled() || !animator->get_hasBoundPlayables())
        return;
    AnimationTriggers* triggers = m_AnimationTriggers.Get();
    if (triggerName == nullptr || triggerName->m_Length == 0 || triggers == nullptr)
        return;
    // An animator trigger stays set until a transition consumes it. Resetting all four first keeps
    // a leftover trigger, such as Highlighted from a quick pass of the pointer, from firing after
    // the new one.
    animator->ResetTrigger(triggers->m_NormalTrigger.Get());
    animator->ResetTrigger(triggers->m_PressedTrigger.Get());
    animator->ResetTrigger(triggers->m_HighlightedTrigger.Get());
    animator->ResetTrigger(triggers->m_DisabledTrigger.Get());
    animator->SetTrigger(triggerName);
}

// ---- Navigation -------------------------------------------------------------------------------------

ScriptRef<Selectable> Selectable::FindSelectable(Vector3 dir)
{
    // The direction is in world space. Normalising it keeps the scores below independent of the
    // length the caller passed.
    dir = dir.get_normalized();
    ScriptRef<Transform> transform = get_transform();
    // The rect is described in local space, so the direction is turned back by the control's
    // rotation to find the edge point, which is then transformed to world space. Distances are
    // measured from that edge, not from the control's centre.
    const Vector3 localDir = Quaternion::Inverse(transform->get_rotation()) * dir;
    const Vector3 pos = transform->TransformPoint(GetPointOnRectEdge(AsRect(transform.Get()), Vector2(localDir.x, localDir.y)));
    float maxScore = -std::numeric_limits<float>::infinity();
    ScriptRef<Selectable> bestPick;
    ScriptList* list = List();
    for (size_t i = 0; i < ListCount(list); ++i)
    {
        auto* sel = static_cast<Selectable*>(ListAt(list, i));
        if (sel == this || sel == nullptr)
            continue;
        // Controls that cannot be used or have opted out of navigation are never picked by the
        // search.
        if (!sel->IsInteractable() || sel->m_Navigation.m_Mode == Navigation::Mode::None)
            continue;
        ScriptRef<Transform> selTransform = sel->get_transform();
        RectTransform* selRect = AsRect(selTransform.Get());
        // A candidate without a RectTransform is measured to its transform's origin.
        const Vector2 center2 = selRect != nullptr ? selRect->get_rect().get_center() : Vector2(0.0f, 0.0f);
        const Vector3 myVector = selTransform->TransformPoint(Vector3(center2.x, center2.y, 0.0f)) - pos;
        const float dot = Vector3::Dot(dir, myVector);
        // Drops candidates behind or exactly sideways of the start point. It also covers a
        // candidate centred on that point, whose dot is zero, so the division below never has a
        // zero divisor.
        if (dot <= 0.0f)
            continue;
        // Equals the cosine of the angle divided by the distance, favouring near and well-aligned
        // controls. A control 100 units straight ahead scores 100 / 10000 = 0.01, while one 60
        // ahead and 20 aside scores 60 / 4000 = 0.015 and wins.
        const float score = dot / myVector.get_sqrMagnitude();
        // The strict comparison means that on a tie the control earlier in the list is kept.
        if (score > maxScore)
        {
            maxScore = score;
            bestPick = ScriptRef<Selectable>(sel);
        }
    }
    return bestPick;
}

ScriptRef<Selectable> Selectable::FindSelectableOnLeftImpl()
{
    // Explicit mode returns the stored neighbour as it is, even when null; there is no fallback to
    // the search.
    if (m_Navigation.m_Mode == Navigation::Mode::Explicit)
        return m_Navigation.m_SelectOnLeft;
    // The mode is tested as a bit mask, so one mode can allow both axes.
    if ((int32_t(m_Navigation.m_Mode) & int32_t(Navigation::Mode::Horizontal)) != 0)
        return FindSelectable(get_transform()->get_rotation() * Vector3(-1.0f, 0.0f, 0.0f));
    return nullptr;
}

ScriptRef<Selectable> Selectable::FindSelectableOnRightImpl()
{
    if (m_Navigation.m_Mode == Navigation::Mode::Explicit)
        return m_Navigation.m_SelectOnRight;
    if ((int32_t(m_Navigation.m_Mode) & int32_t(Navigation::Mode::Horizontal)) != 0)
        return FindSelectable(get_transform()->get_rotation() * Vector3(1.0f, 0.0f, 0.0f));
    return nullptr;
}

ScriptRef<Selectable> Selectable::FindSelectableOnUpImpl()
{
    if (m_Navigation.m_Mode == Navigation::Mode::Explicit)
        return m_Navigation.m_SelectOnUp;
    // Up and down depend on the Vertical bit, so a mode without it returns null here and the
    // selection stays put.
    if ((int32_t(m_Navigation.m_Mode) & int32_t(Navigation::Mode::Vertical)) != 0)
        return FindSelectable(get_transform()->get_rotation() * Vector3(0.0f, 1.0f, 0.0f));
    return nullptr;
}

ScriptRef<Selectable> Selectable::FindSelectableOnDownImpl()
{
    if (m_Navigation.m_Mode == Navigation::Mode::Explicit)
        return m_Navigation.m_SelectOnDown;
    if ((int32_t(m_Navigation.m_Mode) & int32_t(Navigation::Mode::Vertical)) != 0)
        return FindSelectable(get_transform()->get_rotation() * Vector3(0.0f, -1.0f, 0.0f));
    return nullptr;
}

void Selectable::Navigate(EventSystems::AxisEventData* eventData, Selectable* selectable)
{
    // Without a live, active target the event's selected object is left alone. Interactability is
    // not tested here: searched targets were already filtered by it, explicit ones are taken as
    // given.
    if (Alive(selectable) && selectable->IsActive())
        eventData->set_selectedObject(selectable->get_gameObject().Get());
}

void Selectable::OnMoveImpl(EventSystems::AxisEventData* eventData)
{
    using EventSystems::MoveDirection;
    // The reference returned by each lookup lives until the end of its statement, so the raw
    // pointer stays valid throughout Navigate. Other directions change nothing.
    switch (eventData->moveDir)
    {
        case MoveDirection::Right: Navigate(eventData, FindSelectableOnRight().Get()); break;
        case MoveDirection::Up: Navigate(eventData, FindSelectableOnUp().Get()); break;
        case MoveDirection::Left: Navigate(eventData, FindSelectableOnLeft().Get()); break;
        case MoveDirection::Down: Navigate(eventData, FindSelectableOnDown().Get()); break;
        default: break;
    }
}

// ---- Handlers ---------------------------------------------------------------------------------------

void Selectable::OnPointerDownImpl(EventSystems::PointerEventData* eventData)
{
    if (!IsLeftButton(eventData))
        return;
    ScriptRef<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
    // Selection is requested before isPointerDown is set, so any evaluation it causes does not yet
    // count this press; the call at the end does. With navigation set to None the control is not
    // selected by a click but can still show Pressed.
    if (IsInteractable() && m_Navigation.m_Mode != Navigation::Mode::None && Alive(system.Get()))
        system->SetSelectedGameObject(get_gameObject().Get(), eventData);
    isPointerDown = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerUpImpl(EventSystems::PointerEventData* eventData)
{
    if (!IsLeftButton(eventData))
        return;
    // Cleared whether or not the pointer is still inside, so a release outside also ends the
    // press.
    isPointerDown = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerEnterImpl(EventSystems::PointerEventData* eventData)
{
    // Hover is tracked whichever button is involved, unlike press and release.
    isPointerInside = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnPointerExitImpl(EventSystems::PointerEventData* eventData)
{
    // isPointerDown is kept, so dragging out and back in with the button held returns to Pressed.
    isPointerInside = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnSelectImpl(EventSystems::BaseEventData* eventData)
{
    // The flag is set even while the control is inactive, which lets OnEnable start in
    // Highlighted.
    hasSelection = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnDeselectImpl(EventSystems::BaseEventData* eventData)
{
    hasSelection = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::SelectImpl()
{
    ScriptRef<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
    // Does not start a new selection while the event system is in the middle of one.
    if (!Alive(system.Get()) || system->get_alreadySelecting())
        return;
    system->SetSelectedGameObject(get_gameObject().Get());
}

// ---- Lifecycle --------------------------------------------------------------------------------------

void Selectable::Awake()
{
    // A graphic that was assigned beforehand is kept; only a missing or destroyed one is replaced
    // by the object's own.
    if (!Alive(m_TargetGraphic.Get()))
        m_TargetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable()
{
    UIBehaviour::OnEnable();
    // Each enable adds one entry and OnDisable removes one, so the two must stay paired for the
    // list to hold no duplicates.
    ListAdd(List(), this);
    m_CurrentSelectionState = hasSelection ? Highlighted : Normal;
    // Applied instantly, so the control appears in its state's look instead of fading into it.
    InternalEvaluateAndTransitionToSelectionState(true);
}

void Selectable::OnDisable()
{
    ScriptList* list = List();
    for (size_t i = 0; i < ListCount(list); ++i)
        if (ListAt(list, i) == this)
        {
            // Removing inside the loop is fine because the loop ends right after, before the
            // shifted indices are used.
            ListRemoveAt(list, i);
            break;
        }
    InstantClearState();
    UIBehaviour::OnDisable();
}

// Walks from this object up through its parents to decide whether canvas groups allow interaction.
// The nearest groups decide first: an interactable group that ignores its parents ends the walk
// with true, even if a group higher up is not interactable.
void Selectable::OnCanvasGroupChanged()
{
    bool groupAllowInteraction = true;
    ScriptRef<Transform> t = get_transform();
    while (t)
    {
        // The same list serves every level, so it is emptied to keep a child's groups out of the
        // parent's check.
        ListClear(m_CanvasGroupCache.Get());
        t->get_gameObject()->GetComponents<CanvasGroup>(m_CanvasGroupCache.Get());
        bool shouldBreak = false;
        for (size_t i = 0; i < ListCount(m_CanvasGroupCache.Get()); ++i)
        {
            auto* group = static_cast<CanvasGroup*>(ListAt(m_CanvasGroupCache.Get(), i));
            if (!group->get_interactable())
            {
                // The inner loop goes on through the object's other groups, but none of them can
                // turn the result back to true.
                groupAllowInteraction = false;
                shouldBreak = true;
            }
            if (group->get_ignoreParentGroups())
                shouldBreak = true;
        }
        if (shouldBreak)
            break;
        t = t->get_parent();
    }
    // Only a real change triggers an update, so repeated notifications with the same outcome cost
    // no transition.
    if (groupAllowInteraction != m_GroupsAllowInteraction)
    {
        m_GroupsAllowInteraction = groupAllowInteraction;
        OnSetProperty();
    }
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterSelectableClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    const FieldStorage state = FieldStorage::kNotSerialized;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();

    ScriptClass* klass = RegisterUIClass<Selectable>(ns, "Selectable", ScriptClassOf<UIBehaviour>());

    // The navigation record: its mode and four neighbours.
    ScriptClass* navigation = RegisterScriptValueTypeOf<Navigation>(GetUIScriptImage(), ns, "Navigation");
    // The neighbours are of the Selectable type, so that class has to be registered before the
    // navigation record's fields.
    const ScriptType selectableType = ScriptTypeOf(klass);
    AddUIField(navigation, "m_Mode", ScriptTypeOf(c.int32), stored, 16 + MemberOffset(&Navigation::m_Mode));
    AddUIField(navigation, "m_SelectOnUp", selectableType, stored, 16 + MemberOffset(&Navigation::m_SelectOnUp));
    AddUIField(navigation, "m_SelectOnDown", selectableType, stored, 16 + MemberOffset(&Navigation::m_SelectOnDown));
    AddUIField(navigation, "m_SelectOnLeft", selectableType, stored, 16 + MemberOffset(&Navigation::m_SelectOnLeft));
    AddUIField(navigation, "m_SelectOnRight", selectableType, stored, 16 + MemberOffset(&Navigation::m_SelectOnRight));
    // Maps an older field name to the current one, so data stored under the old name still finds
    // its field.
    RegisterFormerFieldName(navigation, "mode", "m_Mode");
    RegisterFormerFieldName(navigation, "selectOnUp", "m_SelectOnUp");
    RegisterFormerFieldName(navigation, "selectOnDown", "m_SelectOnDown");
    RegisterFormerFieldName(navigation, "selectOnLeft", "m_SelectOnLeft");
    RegisterFormerFieldName(navigation, "selectOnRight", "m_SelectOnRight");

    ScriptClass* spriteState = RegisterScriptValueTypeOf<SpriteState>(GetUIScriptImage(), ns, "SpriteState");
    const ScriptType spriteType = ScriptTypeOf(ScriptClassOf<Sprite>());
    AddUIField(spriteState, "m_HighlightedSprite", spriteType, stored, 16 + MemberOffset(&SpriteState::m_HighlightedSprite));
    AddUIField(spriteState, "m_PressedSprite", spriteType, stored, 16 + MemberOffset(&SpriteState::m_PressedSprite));
    AddUIField(spriteState, "m_DisabledSprite", spriteType, stored, 16 + MemberOffset(&SpriteState::m_DisabledSprite));
    RegisterFormerFieldName(spriteState, "highlightedSprite", "m_HighlightedSprite");
    // Two older names lead to the highlighted sprite, as there is no separate sprite for the
    // selected state.
    RegisterFormerFieldName(spriteState, "m_SelectedSprite", "m_HighlightedSprite");
    RegisterFormerFieldName(spriteState, "pressedSprite", "m_PressedSprite");
    RegisterFormerFieldName(spriteState, "disabledSprite", "m_DisabledSprite");

    // Uses the navigation and sprite state types, so both are registered above first. The
    // transition enum is declared as a 32-bit integer.
    AddUIField(klass, "m_Navigation", &Selectable::m_Navigation, stored, ScriptTypeOf(navigation));
    AddUIField(klass, "m_Transition", &Selectable::m_Transition, stored, ScriptTypeOf(c.int32));
    AddUIField(klass, "m_Colors", &Selectable::m_Colors, stored, ScriptTypeOf(ScriptClassOf<ColorBlock>()));
    AddUIField(klass, "m_SpriteState", &Selectable::m_SpriteState, stored, ScriptTypeOf(spriteState));
    AddUIField(klass, "m_AnimationTriggers", &Selectable::m_AnimationTriggers, stored, ScriptTypeOf(ScriptClassOf<AnimationTriggers>()));
    AddUIField(klass, "m_Interactable", &Selectable::m_Interactable, stored);
    AddUIField(klass, "m_TargetGraphic", &Selectable::m_TargetGraphic, stored, ScriptTypeOf(ScriptClassOf<Graphic>()));
    // From here on the fields are runtime state and are not serialized; the constructor, the event
    // handlers and OnCanvasGroupChanged set them.
    AddUIField(klass, "m_GroupsAllowInteraction", &Selectable::m_GroupsAllowInteraction, state);
    AddUIField(klass, "m_CurrentSelectionState", &Selectable::m_CurrentSelectionState, state, ScriptTypeOf(c.int32));
    AddUIField(klass, "isPointerInside", &Selectable::isPointerInside, state);
    AddUIField(klass, "isPointerDown", &Selectable::isPointerDown, state);
    AddUIField(klass, "hasSelection", &Selectable::hasSelection, state);
    AddUIField(klass, "m_CanvasGroupCache", &Selectable::m_CanvasGroupCache, state, ListTypeOf(ScriptClassOf<CanvasGroup>()));
    RegisterFormerFieldName(klass, "navigation", "m_Navigation");
    RegisterFormerFieldName(klass, "transition", "m_Transition");
    RegisterFormerFieldName(klass, "colors", "m_Colors");
    RegisterFormerFieldName(klass, "spriteState", "m_SpriteState");
    RegisterFormerFieldName(klass, "animationTriggers", "m_AnimationTriggers");
    RegisterFormerFieldName(klass, "highlightGraphic", "m_TargetGraphic");
    RegisterFormerFieldName(klass, "m_HighlightGraphic", "m_TargetGraphic");

    AddConstructor<Selectable, &Selectable::Construct>(klass);
    // Messages are bound by name, so renaming a method here means keeping the string the runtime
    // sends.
    AddMessage<Selectable, &Selectable::Awake>(klass, "Awake");
    AddMessage<Selectable, &Selectable::OnEnable>(klass, "OnEnable");
    AddMessage<Selectable, &Selectable::OnDisable>(klass, "OnDisable");
    AddMessage<Selectable, &Selectable::OnCanvasGroupChanged>(klass, "OnCanvasGroupChanged");
    AddMessage<Selectable, &Selectable::OnDidApplyAnimationProperties>(klass, "OnDidApplyAnimationProperties");
    EnsureScriptMethod<&Selectable::Select>(klass, "Select", 0);
    EnsureScriptMethod<&Selectable::get_interactable>(klass, "get_interactable", 0);
    EnsureScriptMethod<&Selectable::set_interactable>(klass, "set_interactable", 1);
    // These interfaces connect the control to move, pointer and selection events.
    ImplementInterface<IMoveHandler, Selectable>(klass);
    ImplementInterface<IPointerDownHandler, Selectable>(klass);
    ImplementInterface<IPointerUpHandler, Selectable>(klass);
    ImplementInterface<IPointerEnterHandler, Selectable>(klass);
    ImplementInterface<IPointerExitHandler, Selectable>(klass);
    ImplementInterface<ISelectHandler, Selectable>(klass);
    ImplementInterface<IDeselectHandler, Selectable>(klass);
}
} // namespace OrvexEngine::UI
