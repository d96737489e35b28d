// Selectable: the base of every interactive canvas control. It keeps the list of enabled
// selectables that navigation searches, turns pointer and selection events into a selection
// state (normal, highlighted, pressed; disabled is only ever shown), shows that state as a
// colour tint of its target graphic, a sprite swap on its target image or a trigger of its
// animator, and decides whether it may be interacted with (its own flag and the canvas groups
// above it). Navigation: the record of how moves leave a selectable (a search left and right, up
// and down, both, or four explicit neighbours). Main thread.
#pragma once

#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/MarshalRefusal.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Core/ColorBlock.h"
#include "UI/Core/Graphic.h"
#include "UI/EventSystem/EventInterfaces.h"
#include "UI/Helpers/SpriteState.h"

namespace OrvexEngine::UI
{
struct Selectable;
struct Image;

// The engine object exists: neither null nor destroyed.
inline bool Alive(const Object* object) { return !Object::CompareObjects(object, nullptr); }
// The anchor bits of a rect's driven properties: the controls place their handles and fills
// through the anchors alone.
inline constexpr int32_t kDrivenAnchors = 0x0F00;

struct Navigation
{
    enum class Mode : int32_t
    {
        None = 0,
        Horizontal = 1,
        Vertical = 2,
        Automatic = 3,
        Explicit = 4,
    };

    Mode m_Mode;
    ScriptRef<Selectable> m_SelectOnUp;
    ScriptRef<Selectable> m_SelectOnDown;
    ScriptRef<Selectable> m_SelectOnLeft;
    ScriptRef<Selectable> m_SelectOnRight;

    static constexpr MarshalRefusal kMarshalRefusal{ "m_SelectOnUp", "Navigation" };

    Mode get_mode() const { return m_Mode; }
    void set_mode(Mode value) { m_Mode = value; }
    ScriptRef<Selectable> get_selectOnUp() const { return m_SelectOnUp; }
    void set_selectOnUp(Selectable* value) { m_SelectOnUp = ScriptRef<Selectable>(value); }
    ScriptRef<Selectable> get_selectOnDown() const { return m_SelectOnDown; }
    void set_selectOnDown(Selectable* value) { m_SelectOnDown = ScriptRef<Selectable>(value); }
    ScriptRef<Selectable> get_selectOnLeft() const { return m_SelectOnLeft; }
    void set_selectOnLeft(Selectable* value) { m_SelectOnLeft = ScriptRef<Selectable>(value); }
    ScriptRef<Selectable> get_selectOnRight() const { return m_SelectOnRight; }
    void set_selectOnRight(Selectable* value) { m_SelectOnRight = ScriptRef<Selectable>(value); }

    // Automatic, no neighbours.
    static Navigation get_defaultNavigation();
    // The modes, then the neighbours by engine equality: two destroyed or null neighbours match.
    bool operator==(const Navigation& other) const;
};

struct SelectableOps : EventSystems::UIBehaviourOps
{
    bool (*IsInteractable)(Selectable* self);
    void (*InstantClearState)(Selectable* self);
    void (*DoStateTransition)(Selectable* self, int32_t state, bool instant);
    ScriptRef<Selectable> (*FindSelectableOnLeft)(Selectable* self);
    ScriptRef<Selectable> (*FindSelectableOnRight)(Selectable* self);
    ScriptRef<Selectable> (*FindSelectableOnUp)(Selectable* self);
    ScriptRef<Selectable> (*FindSelectableOnDown)(Selectable* self);
    void (*OnMove)(Selectable* self, EventSystems::AxisEventData* eventData);
    void (*OnPointerDown)(Selectable* self, EventSystems::PointerEventData* eventData);
    void (*OnPointerUp)(Selectable* self, EventSystems::PointerEventData* eventData);
    void (*OnPointerEnter)(Selectable* self, EventSystems::PointerEventData* eventData);
    void (*OnPointerExit)(Selectable* self, EventSystems::PointerEventData* eventData);
    void (*OnSelect)(Selectable* self, EventSystems::BaseEventData* eventData);
    void (*OnDeselect)(Selectable* self, EventSystems::BaseEventData* eventData);
    void (*Select)(Selectable* self);

    template<class T>
    static void Fill(SelectableOps& ops)
    {
        using namespace EventSystems;
        UIBehaviourOps::Fill<T>(ops);
        ops.IsInteractable = [](Selectable* s) { return static_cast<T*>(s)->IsInteractableImpl(); };
        ops.InstantClearState = [](Selectable* s) { static_cast<T*>(s)->InstantClearStateImpl(); };
        ops.DoStateTransition = [](Selectable* s, int32_t state, bool instant) { static_cast<T*>(s)->DoStateTransitionImpl(state, instant); };
        ops.FindSelectableOnLeft = [](Selectable* s) { return static_cast<T*>(s)->FindSelectableOnLeftImpl(); };
        ops.FindSelectableOnRight = [](Selectable* s) { return static_cast<T*>(s)->FindSelectableOnRightImpl(); };
        ops.FindSelectableOnUp = [](Selectable* s) { return static_cast<T*>(s)->FindSelectableOnUpImpl(); };
        ops.FindSelectableOnDown = [](Selectable* s) { return static_cast<T*>(s)->FindSelectableOnDownImpl(); };
        ops.OnMove = [](Selectable* s, AxisEventData* e) { static_cast<T*>(s)->OnMoveImpl(e); };
        ops.OnPointerDown = [](Selectable* s, PointerEventData* e) { static_cast<T*>(s)->OnPointerDownImpl(e); };
        ops.OnPointerUp = [](Selectable* s, PointerEventData* e) { static_cast<T*>(s)->OnPointerUpImpl(e); };
        ops.OnPointerEnter = [](Selectable* s, PointerEventData* e) { static_cast<T*>(s)->OnPointerEnterImpl(e); };
        ops.OnPointerExit = [](Selectable* s, PointerEventData* e) { static_cast<T*>(s)->OnPointerExitImpl(e); };
        ops.OnSelect = [](Selectable* s, BaseEventData* e) { static_cast<T*>(s)->OnSelectImpl(e); };
        ops.OnDeselect = [](Selectable* s, BaseEventData* e) { static_cast<T*>(s)->OnDeselectImpl(e); };
        ops.Select = [](Selectable* s) { static_cast<T*>(s)->SelectImpl(); };
    }
};

struct Selectable : EventSystems::UIBehaviour
{
    using Ops = SelectableOps;

    enum class Transition : int32_t
    {
        None = 0,
        ColorTint = 1,
        SpriteSwap = 2,
        Animation = 3,
    };
    // Stored as 32-bit values; Disabled is never stored.
    enum SelectionState : int32_t
    {
        Normal = 0,
        Highlighted = 1,
        Pressed = 2,
        Disabled = 3,
    };

    // Stored (older data: "navigation", "transition", "colors", "spriteState",
    // "animationTriggers", and "highlightGraphic" or "m_HighlightGraphic" for the target graphic).
    Navigation m_Navigation;
    Transition m_Transition;
    ColorBlock m_Colors;
    SpriteState m_SpriteState;
    ScriptRef<AnimationTriggers> m_AnimationTriggers;
    bool m_Interactable;
    ScriptRef<Graphic> m_TargetGraphic;
    // Not stored.
    bool m_GroupsAllowInteraction;
    SelectionState m_CurrentSelectionState;
    bool isPointerInside;
    bool isPointerDown;
    bool hasSelection;
    ScriptRef<ScriptList> m_CanvasGroupCache; // List`1 of CanvasGroup, reused by every walk

    void Construct();

    // Every enabled selectable, in the order they were enabled (the live list).
    static ScriptRef<ScriptList> get_allSelectables();

    Navigation get_navigation() const { return m_Navigation; }
    void set_navigation(const Navigation& value);
    Transition get_transition() const { return m_Transition; }
    void set_transition(Transition value);
    ColorBlock get_colors() const { return m_Colors; }
    void set_colors(const ColorBlock& value);
    SpriteState get_spriteState() const { return m_SpriteState; }
    void set_spriteState(const SpriteState& value);
    ScriptRef<AnimationTriggers> get_animationTriggers() const { return m_AnimationTriggers; }
    void set_animationTriggers(AnimationTriggers* value);
    ScriptRef<Graphic> get_targetGraphic() const { return m_TargetGraphic; }
    void set_targetGraphic(Graphic* value);
    bool get_interactable() const { return m_Interactable; }
    void set_interactable(bool value);
    // The target graphic when it is an image.
    ScriptRef<Image> get_image();
    void set_image(Image* value);
    // The animator on the same object, looked up on every use.
    ScriptRef<Animator> get_animator();
    SelectionState get_currentSelectionState() const { return m_CurrentSelectionState; }

    // The overridable members.
    bool IsInteractable() { return GetOpsAs<Ops>().IsInteractable(this); }
    void InstantClearState() { GetOpsAs<Ops>().InstantClearState(this); }
    void DoStateTransition(SelectionState state, bool instant) { GetOpsAs<Ops>().DoStateTransition(this, state, instant); }
    ScriptRef<Selectable> FindSelectableOnLeft() { return GetOpsAs<Ops>().FindSelectableOnLeft(this); }
    ScriptRef<Selectable> FindSelectableOnRight() { return GetOpsAs<Ops>().FindSelectableOnRight(this); }
    ScriptRef<Selectable> FindSelectableOnUp() { return GetOpsAs<Ops>().FindSelectableOnUp(this); }
    ScriptRef<Selectable> FindSelectableOnDown() { return GetOpsAs<Ops>().FindSelectableOnDown(this); }
    void OnMove(EventSystems::AxisEventData* eventData) { GetOpsAs<Ops>().OnMove(this, eventData); }
    void OnPointerDown(EventSystems::PointerEventData* eventData) { GetOpsAs<Ops>().OnPointerDown(this, eventData); }
    void OnPointerUp(EventSystems::PointerEventData* eventData) { GetOpsAs<Ops>().OnPointerUp(this, eventData); }
    void OnPointerEnter(EventSystems::PointerEventData* eventData) { GetOpsAs<Ops>().OnPointerEnter(this, eventData); }
    void OnPointerExit(EventSystems::PointerEventData* eventData) { GetOpsAs<Ops>().OnPointerExit(this, eventData); }
    void OnSelect(EventSystems::BaseEventData* eventData) { GetOpsAs<Ops>().OnSelect(this, eventData); }
    void OnDeselect(EventSystems::BaseEventData* eventData) { GetOpsAs<Ops>().OnDeselect(this, eventData); }
    // Makes this object the current event system's selection.
    void Select() { GetOpsAs<Ops>().Select(this); }

    bool IsInteractableImpl() { return m_GroupsAllowInteraction && m_Interactable; }
    void InstantClearStateImpl();
    void DoStateTransitionImpl(int32_t state, bool instant);
    ScriptRef<Selectable> FindSelectableOnLeftImpl();
    ScriptRef<Selectable> FindSelectableOnRightImpl();
    ScriptRef<Selectable> FindSelectableOnUpImpl();
    ScriptRef<Selectable> FindSelectableOnDownImpl();
    void OnMoveImpl(EventSystems::AxisEventData* eventData);
    void OnPointerDownImpl(EventSystems::PointerEventData* eventData);
    void OnPointerUpImpl(EventSystems::PointerEventData* eventData);
    void OnPointerEnterImpl(EventSystems::PointerEventData* eventData);
    void OnPointerExitImpl(EventSystems::PointerEventData* eventData);
    void OnSelectImpl(EventSystems::BaseEventData* eventData);
    void OnDeselectImpl(EventSystems::BaseEventData* eventData);
    void SelectImpl();

    // The best enabled, interactable, navigable selectable ahead in the world direction.
    ScriptRef<Selectable> FindSelectable(Vector3 dir);
    // Active, and the pointer is down inside.
    bool IsPressed();
    [[deprecated("Is Pressed no longer requires eventData")]] bool IsPressed(EventSystems::BaseEventData*) { return IsPressed(); }
    bool IsHighlighted(EventSystems::BaseEventData* eventData);
    void UpdateSelectionState(EventSystems::BaseEventData* eventData);
    void EvaluateAndTransitionToSelectionState(EventSystems::BaseEventData* eventData);
    void InternalEvaluateAndTransitionToSelectionState(bool instant);
    void OnSetProperty() { InternalEvaluateAndTransitionToSelectionState(false); }

    // Behaviour messages.
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnCanvasGroupChanged();
    void OnDidApplyAnimationProperties() { OnSetProperty(); }

private:
    void StartColorTween(Color targetColor, bool instant);
    void DoSpriteSwap(Sprite* newSprite);
    void TriggerAnimation(ScriptString* triggerName);
    void Navigate(EventSystems::AxisEventData* eventData, Selectable* selectable);
};

// The script class of Selectable, for the controls derived from it.
void RegisterSelectableClasses();
} // namespace OrvexEngine::UI
