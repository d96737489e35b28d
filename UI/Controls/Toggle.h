// Toggle: a selectable on/off switch. A left click or a submit flips it; its graphic (the check
// mark) fades in or out with the state over 0.1 s of unscaled time, or jumps when the transition
// is none; the listeners hear every change. ToggleGroup: makes its toggles exclusive like radio
// buttons. Turning one on turns the others off, and unless the group allows switching off, the
// last toggle that is on stays on (its listeners still hear true). A toggle joins its group while
// enabled and leaves it while disabled, keeping the reference. Main thread.
#pragma once

#include "UI/Controls/Selectable.h"
#include "UI/Core/CanvasUpdate.h"

#include <vector>

namespace OrvexEngine::UI
{
struct ToggleGroup;

struct Toggle : Selectable
{
    using Ops = SelectableOps;

    enum class ToggleTransition : int32_t
    {
        None = 0,
        Fade = 1,
    };
    struct ToggleEvent : OrvexEvent<bool>
    {
        static ScriptRef<ToggleEvent> New();
    };

    // Stored (older data: "m_IsActive" for the state).
    ToggleTransition toggleTransition;
    ScriptRef<Graphic> graphic;
    ScriptRef<ToggleGroup> m_Group;
    ScriptRef<ToggleEvent> onValueChanged;
    bool m_IsOn;

    void Construct();

    bool get_isOn() const { return m_IsOn; }
    // A change goes through the group's rules, shows the check mark's new state and tells the
    // listeners.
    void set_isOn(bool value) { Set(value, true); }
    void Set(bool value) { Set(value, true); }
    void Set(bool value, bool sendCallback);

    ScriptRef<ToggleGroup> get_group() const { return m_Group; }
    // Leaves the old group, joins the new one (whose other toggles go off when this one is on).
    void set_group(ToggleGroup* value);

    // IPointerClickHandler (left button) and ISubmitHandler: flip, when active and interactable.
    void OnPointerClick(EventSystems::PointerEventData* eventData);
    void OnSubmit(EventSystems::BaseEventData* eventData);

    // ICanvasElement: nothing to rebuild.
    void Rebuild(CanvasUpdate) {}
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}

    // Behaviour messages.
    void OnEnable();
    void OnDisable();
    void Start();
    void OnDidApplyAnimationProperties();

private:
    // With setMemberValue false the stored group stays: enable and disable join and leave it.
    void SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue);
    void InternalToggle();
    // The check mark fades to the state (at once when instant).
    void PlayEffect(bool instant);
};

struct ToggleGroup : EventSystems::UIBehaviour
{
    using Ops = EventSystems::UIBehaviourOps;

    // Stored.
    bool m_AllowSwitchOff;
    // Not stored: the toggles enabled in this group, in the order they joined.
    ScriptRef<ScriptList> m_Toggles; // List`1 of Toggle

    void Construct();

    bool get_allowSwitchOff() const { return m_AllowSwitchOff; }
    void set_allowSwitchOff(bool value) { m_AllowSwitchOff = value; }

    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    // Every other listed toggle goes off, in list order. A toggle that is not listed raises
    // ArgumentException before any toggle changes.
    void NotifyToggleOn(Toggle* toggle);
    bool AnyTogglesOn();
    // The listed toggles that are on, in list order.
    std::vector<ScriptRef<Toggle>> ActiveToggles();
    // Every listed toggle goes off, even when switching off is not allowed.
    void SetAllTogglesOff();

    size_t ToggleCount() const;
    Toggle* ToggleAt(size_t index) const;

private:
    void ValidateToggleIsInGroup(Toggle* toggle);
    bool Contains(Toggle* toggle) const;
};

void RegisterToggleClasses();
} // namespace OrvexEngine::UI
