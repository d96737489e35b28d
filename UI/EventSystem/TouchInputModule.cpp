/*
 * Processes touches where the system supports them and otherwise treats the left mouse button as a
 * single finger. Both ways end in the press and release steps shared with StandaloneInputModule,
 * so clicks, drags and drops follow the same rules. UpdateModuleImpl stores the mouse positions
 * that the activation test compares, so it has to run first.
 */
#include "UI/EventSystem/TouchInputModule.h"

#include "UI/EventSystem/BaseRaycaster.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "UI/EventSystem/UIText.h"

namespace OrvexEngine::EventSystems
{
void TouchInputModule::UpdateModuleImpl()
{
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_input()->get_mousePosition();
}

bool TouchInputModule::IsModuleSupportedImpl() { return m_ForceModuleActive || get_input()->get_touchSupported(); }

bool TouchInputModule::UseFakeInput() { return !get_input()->get_touchSupported(); }

bool TouchInputModule::ShouldActivateModuleImpl()
{
    if (!PointerInputModule::ShouldActivateModuleImpl())
        return false;
    // A forced module activates without any input, though the base class can still refuse before
    // this.
    if (m_ForceModuleActive)
        return true;
    // With a faked touch, mere mouse motion is enough to activate, although FakeTouches sends no
    // hover until the button is down.
    if (UseFakeInput())
        return get_input()->GetMouseButtonDown(0) || (m_MousePosition - m_LastMousePosition).SqrMagnitude() > 0.0f;
    return get_input()->get_touchCount() > 0;
}

void TouchInputModule::DeactivateModuleImpl()
{
    PointerInputModule::DeactivateModuleImpl();
    ClearSelection();
}

void TouchInputModule::ProcessImpl()
{
    if (UseFakeInput())
        FakeTouches();
    else
        ProcessTouchEvents();
}

void TouchInputModule::FakeTouches()
{
    ScriptRef<MouseState> state = GetMousePointerEventData(0);
    ScriptRef<MouseButtonEventData> leftData = state->GetButtonState(PointerEventData::InputButton::Left)->get_eventData();
    PointerEventData* left = leftData->buttonData.Get();
    if (leftData->PressedThisFrame())
        left->delta = Vector2(0.0f, 0.0f);
    ProcessTouchPress(left, leftData->PressedThisFrame(), leftData->ReleasedThisFrame());
    // False in the frame of the release, so the object just left is not hovered again. Unlike the
    // record of a real touch, the mouse record is not removed here.
    if (get_input()->GetMouseButton(0))
    {
        ProcessMove(left);
        ProcessDrag(left);
    }
}

void TouchInputModule::ProcessTouchEvents() { pointerpress_detail::ProcessTouches(*this); }

void TouchInputModule::ProcessTouchPress(PointerEventData* pointerEvent, bool pressed, bool released)
{
    pointerpress_detail::PressAndReleaseTouch(*this, pointerEvent, pressed, released);
}

ScriptRef<ScriptString> TouchInputModule::ToStringImpl()
{
    std::string text = UseFakeInput() ? "Input: Faked" : "Input: Touch";
    text += "\n";
    if (UseFakeInput())
    {
        ScriptRef<PointerEventData> left = GetLastPointerEventData(kMouseLeftId);
        // There may be no record for the left button yet; the text then ends after its first line.
        if (left)
            text += ScriptStringToUtf8(left->ToString().Get());
    }
    else
        for (const auto& entry : m_PointerData)
            text += TextOf(entry.first) + ": " + (entry.second ? ScriptStringToUtf8(entry.second->ToString().Get()) : "Null") + "\n";
    return ToScriptString(text);
}

void RegisterTouchInputModuleClass()
{
    // Only the force flag is saved with the component; the mouse positions are runtime state.
    const FieldStorage state = FieldStorage::kNotSerialized;
    ScriptClass* klass = RegisterUIClass<TouchInputModule>("OrvexEngine.EventSystems", "TouchInputModule", ScriptClassOf<PointerInputModule>());
    AddComponentMenu(klass, "Event/Touch Input Module");
    AddUIField(klass, "m_LastMousePosition", &TouchInputModule::m_LastMousePosition, state);
    AddUIField(klass, "m_MousePosition", &TouchInputModule::m_MousePosition, state);
    AddUIField(klass, "m_ForceModuleActive", &TouchInputModule::m_ForceModuleActive, FieldStorage::kSerialized);
    // Lets data saved under the former name still fill the flag.
    RegisterFormerFieldName(klass, "m_AllowActivationOnStandalone", "m_ForceModuleActive");
    EnsureScriptMethod<&TouchInputModule::get_forceModuleActive>(klass, "get_forceModuleActive", 0);
    EnsureScriptMethod<&TouchInputModule::set_forceModuleActive>(klass, "set_forceModuleActive", 1);
}
} // namespace OrvexEngine::EventSystems
