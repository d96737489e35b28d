/*
 * Switches a toggle on and off, fades its checkmark to match, and has its group turn the other
 * toggles off when it goes on. Clicks, submits and the animation message lead to Toggle::Set,
 * which changes m_IsOn, consults the group, plays the fade and then calls the listeners. The
 * group's list holds toggles from enable to disable, and NotifyToggleOn raises for a toggle
 * outside it, so registering must come first. The last part makes both classes known to the script
 * system.
 */
#include "UI/Controls/Toggle.h"

#include "ScriptApi/Core/SavedListeners.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Core/ScriptText.h"
#include "ScriptApi/Math/Mathf.h"

namespace OrvexEngine::UI
{
// ---- Toggle -----------------------------------------------------------------------------------------

ScriptRef<Toggle::ToggleEvent> Toggle::ToggleEvent::New() { return NewConstructedScriptObject<ToggleEvent>(); }

void Toggle::Construct()
{
    toggleTransition = ToggleTransition::Fade;
    onValueChanged = ToggleEvent::New();
    Selectable::Construct();
}

void Toggle::Set(bool value, bool sendCallback)
{
    if (m_IsOn == value)
        return;
    // Written before the group is told: while NotifyToggleOn switches the others off, their own
    // Set asks AnyTogglesOn and must find this one on, or they would turn straight back on.
    m_IsOn = value;
    ScriptRef<ToggleGroup> group = m_Group;
    // An inactive toggle has left the group's list, and NotifyToggleOn would raise for it.
    if (Alive(group.Get()) && IsActive())
    {
        // The group keeps one toggle on unless it may be switched off: the last one that is on
        // turns straight back on.
        if (m_IsOn || (!group->AnyTogglesOn() && !group->get_allowSwitchOff()))
        {
            m_IsOn = true;
            group->NotifyToggleOn(this);
        }
    }
    PlayEffect(toggleTransition == ToggleTransition::None);
    if (sendCallback)
    {
        ScriptRef<ToggleEvent> changed = onValueChanged;
        // Sends the final state, not the value asked for: when the group turns its last toggle
        // back on, the listeners are called with true.
        changed->Invoke(m_IsOn);
    }
}

void Toggle::set_group(ToggleGroup* value)
{
    SetToggleGroup(value, true);
    PlayEffect(true);
}

// Moves the registration from the stored group to newGroup. With setMemberValue false the stored
// group stays, so OnDisable can leave the list by passing null and OnEnable can join again from
// m_Group.
void Toggle::SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue)
{
    ScriptRef<ToggleGroup> oldGroup = m_Group;
    if (Alive(m_Group.Get()))
        m_Group->UnregisterToggle(this);
    if (setMemberValue)
        m_Group = ScriptRef<ToggleGroup>(newGroup);
    if (Alive(newGroup) && IsActive())
        newGroup->RegisterToggle(this);
    // Only a change of group turns the others off. On enable newGroup is the stored group itself,
    // so no notification goes out.
    if (Alive(newGroup) && !Object::CompareObjects(newGroup, oldGroup.Get()) && m_IsOn && IsActive())
        newGroup->NotifyToggleOn(this);
}

void Toggle::PlayEffect(bool instant)
{
    if (!Alive(graphic.Get()))
        return;
    ScriptRef<Graphic> checkmark = graphic;
    checkmark->CrossFadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

// Shared by click and submit, so both are ignored while the toggle is inactive or not
// interactable.
void Toggle::InternalToggle()
{
    if (!IsActive() || !IsInteractable())
        return;
    set_isOn(!m_IsOn);
}

void Toggle::OnPointerClick(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::PointerEventData::InputButton::Left)
        return;
    InternalToggle();
}

void Toggle::OnSubmit(EventSystems::BaseEventData*) { InternalToggle(); }

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    SetToggleGroup(m_Group.Get(), false);
    // The state may have changed while the toggle was inactive, so it is shown at once, without a
    // fade.
    PlayEffect(true);
}

void Toggle::OnDisable()
{
    SetToggleGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::Start() { PlayEffect(true); }

void Toggle::OnDidApplyAnimationProperties()
{
    if (Alive(graphic.Get()))
    {
        ScriptRef<Graphic> checkmark = graphic;
        const bool shown = !Mathf::Approximately(checkmark->get_canvasRenderer()->GetColor().a, 0.0f);
        if (m_IsOn != shown)
        {
            // An animation writes m_IsOn directly, so the checkmark's alpha is the record of the
            // state before. With alpha 0 and m_IsOn now true, shown is false: m_IsOn goes back to
            // false, and Set(true) then sees a real change and runs the group, the fade and the
            // listeners.
            m_IsOn = shown;
            Set(!shown, true);
        }
    }
    Selectable::OnDidApplyAnimationProperties();
}

// ---- ToggleGroup ------------------------------------------------------------------------------------

void ToggleGroup::Construct() { m_Toggles = NewScriptList(ScriptClassOf<Toggle>()); }

size_t ToggleGroup::ToggleCount() const { return ListCount(m_Toggles.Get()); }

Toggle* ToggleGroup::ToggleAt(size_t index) const { return static_cast<Toggle*>(ListAt(m_Toggles.Get(), index)); }

bool ToggleGroup::Contains(Toggle* toggle) const
{
    for (size_t i = 0; i < ToggleCount(); ++i)
        if (ToggleAt(i) == toggle)
            return true;
    return false;
}

// Keeps the list free of duplicates, which lets UnregisterToggle stop at its first match.
void ToggleGroup::RegisterToggle(Toggle* toggle)
{
    if (!Contains(toggle))
        ListAdd(m_Toggles.Get(), toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle)
{
    for (size_t i = 0; i < ToggleCount(); ++i)
        if (ToggleAt(i) == toggle)
        {
            // Removing shifts the later indexes, so the loop has to end here. A toggle that is not
            // in the list is ignored.
            ListRemoveAt(m_Toggles.Get(), i);
            return;
        }
}

void ToggleGroup::ValidateToggleIsInGroup(Toggle* toggle)
{
    if (toggle != nullptr && Contains(toggle))
        return;
    ScriptRef<ScriptString> message = ScriptText::Format("Toggle {0} is not part of ToggleGroup {1}", { toggle, this });
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentException, ScriptStringToUtf8(message.Get()).c_str(), nullptr));
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle)
{
    ValidateToggleIsInGroup(toggle);
    // A listener may change the list: walk a copy.
    std::vector<ScriptRef<Toggle>> toggles;
    for (size_t i = 0; i < ToggleCount(); ++i)
        toggles.emplace_back(ToggleAt(i));
    for (const ScriptRef<Toggle>& other : toggles)
        if (other.Get() != toggle)
            other->set_isOn(false);
}

bool ToggleGroup::AnyTogglesOn()
{
    for (size_t i = 0; i < ToggleCount(); ++i)
        if (ToggleAt(i)->get_isOn())
            return true;
    return false;
}

// Returns the registered toggles that are on, in list order, as a copy that later changes to the
// list do not touch.
std::vector<ScriptRef<Toggle>> ToggleGroup::ActiveToggles()
{
    std::vector<ScriptRef<Toggle>> on;
    for (size_t i = 0; i < ToggleCount(); ++i)
        if (ToggleAt(i)->get_isOn())
            on.emplace_back(ToggleAt(i));
    return on;
}

void ToggleGroup::SetAllTogglesOff()
{
    const bool oldAllowSwitchOff = m_AllowSwitchOff;
    // With this flag false, the last toggle switched off would find no other on and turn itself
    // back on.
    m_AllowSwitchOff = true;
    std::vector<ScriptRef<Toggle>> toggles;
    for (size_t i = 0; i < ToggleCount(); ++i)
        toggles.emplace_back(ToggleAt(i));
    for (const ScriptRef<Toggle>& toggle : toggles)
        toggle->set_isOn(false);
    // Put back after the setters have run, so listeners called during the loop still see it as
    // true.
    m_AllowSwitchOff = oldAllowSwitchOff;
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterToggleClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    const FieldStorage open = FieldStorage::kPublic;
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);

    // Both classes must exist before the fields are added, as each names the other: m_Toggles is a
    // list of Toggle and m_Group is a ToggleGroup.
    ScriptClass* group = RegisterUIClass<ToggleGroup>(ns, "ToggleGroup", ScriptClassOf<UIBehaviour>());
    ScriptClass* toggle = RegisterUIClass<Toggle>(ns, "Toggle", ScriptClassOf<Selectable>());
    AddUIField(group, "m_AllowSwitchOff", &ToggleGroup::m_AllowSwitchOff, stored);
    // Not stored, since toggles register again in their own OnEnable.
    AddUIField(group, "m_Toggles", &ToggleGroup::m_Toggles, FieldStorage::kNotSerialized, ListTypeOf(toggle));
    AddConstructor<ToggleGroup, &ToggleGroup::Construct>(group);
    EnsureScriptMethod<&ToggleGroup::get_allowSwitchOff>(group, "get_allowSwitchOff", 0);
    EnsureScriptMethod<&ToggleGroup::set_allowSwitchOff>(group, "set_allowSwitchOff", 1);
    EnsureScriptMethod<&ToggleGroup::AnyTogglesOn>(group, "AnyTogglesOn", 0);
    EnsureScriptMethod<&ToggleGroup::SetAllTogglesOff>(group, "SetAllTogglesOff", 0);

    // Registered before onValueChanged is added, as that field needs it for its type.
    ScriptClass* toggleEvent = RegisterEventClassOf<Toggle::ToggleEvent>(GetUIScriptImage(), ns, "ToggleEvent", OrvexEvent<bool>::GetScriptClass(), toggle);
    AddUIField(toggle, "toggleTransition", &Toggle::toggleTransition, open, int32);
    AddUIField(toggle, "graphic", &Toggle::graphic, open, ScriptTypeOf(ScriptClassOf<Graphic>()));
    AddUIField(toggle, "m_Group", &Toggle::m_Group, stored, ScriptTypeOf(group));
    AddUIField(toggle, "onValueChanged", &Toggle::onValueChanged, open, ScriptTypeOf(toggleEvent));
    AddUIField(toggle, "m_IsOn", &Toggle::m_IsOn, stored);
    // Data saved under the name m_IsActive is still read into m_IsOn.
    RegisterFormerFieldName(toggle, "m_IsActive", "m_IsOn");
    AddConstructor<Toggle, &Toggle::Construct>(toggle);
    AddMessage<Toggle, &Toggle::OnEnable>(toggle, "OnEnable");
    AddMessage<Toggle, &Toggle::OnDisable>(toggle, "OnDisable");
    AddMessage<Toggle, &Toggle::Start>(toggle, "Start");
    AddMessage<Toggle, &Toggle::OnDidApplyAnimationProperties>(toggle, "OnDidApplyAnimationProperties");
    EnsureScriptMethod<&Toggle::get_isOn>(toggle, "get_isOn", 0);
    EnsureScriptMethod<&Toggle::set_isOn>(toggle, "set_isOn", 1);
    EnsureScriptMethod<&Toggle::get_group>(toggle, "get_group", 0);
    EnsureScriptMethod<&Toggle::set_group>(toggle, "set_group", 1);
    ImplementInterface<IPointerClickHandler, Toggle>(toggle);
    ImplementInterface<ISubmitHandler, Toggle>(toggle);
    ImplementInterface<ICanvasElement, Toggle>(toggle);
}
} // namespace OrvexEngine::UI
