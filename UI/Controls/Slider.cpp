/*
 * Implements a control that holds a number within a range and shows it by moving the anchors of a
 * fill and a handle inside their parent rects. Pointer drags become a normalized position and
 * directional moves become steps; both end in a clamped value, new visuals and a notification to
 * listeners. The visuals depend on cached container rects, so the cache must be refreshed before
 * the visuals whenever the fill or handle changes. Animation writes the fields directly, so there
 * the previous position is read back from the anchors.
 */
#include "UI/Controls/Slider.h"

#include "ScriptApi/Core/SavedListeners.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Camera.h"
#include "UI/Graphics/Image.h"
#include "UI/Helpers/SetPropertyUtility.h"

namespace OrvexEngine::UI
{
namespace
{
// Gives null for a null or destroyed transform, so callers need not test before asking.
ScriptRef<RectTransform> RectOf(Transform* transform)
{
    if (!Alive(transform))
        return nullptr;
    return transform->GetComponent<RectTransform>();
}
} // namespace

ScriptRef<Slider::SliderEvent> Slider::SliderEvent::New() { return NewConstructedScriptObject<SliderEvent>(); }

// Gives a new slider the range 0 to 1 at value 0 with an empty event. The cached references are
// not touched here; OnEnable fills them.
void Slider::Construct()
{
    m_Direction = Direction::LeftToRight;
    m_MinValue = 0.0f;
    m_MaxValue = 1.0f;
    m_WholeNumbers = false;
    m_Value = 0.0f;
    m_OnValueChanged = SliderEvent::New();
    m_Offset = Vector2(0.0f, 0.0f);
    Selectable::Construct();
}

// ---- Properties -------------------------------------------------------------------------------------

void Slider::set_fillRect(RectTransform* value)
{
    if (!SetPropertyUtility::SetClass(m_FillRect, value))
        return;
    // The cache comes first because UpdateVisuals decides by the container rect whether there is a
    // fill to place.
    UpdateCachedReferences();
    UpdateVisuals();
}

// Works as set_fillRect does, for the handle: an unchanged reference costs nothing, a new one
// refreshes the cache and then the anchors.
void Slider::set_handleRect(RectTransform* value)
{
    if (!SetPropertyUtility::SetClass(m_HandleRect, value))
        return;
    UpdateCachedReferences();
    UpdateVisuals();
}

// The value stays as it is; a new direction just shows the same value along another axis or from
// the other end.
void Slider::set_direction(Direction value)
{
    if (SetPropertyUtility::SetStruct(m_Direction, value))
        UpdateVisuals();
}

void Slider::set_minValue(float value)
{
    if (!SetPropertyUtility::SetStruct(m_MinValue, value))
        return;
    // Clamps the current value to the new range and tells listeners if that changes it: with value
    // 0.2, raising the minimum to 0.5 moves the value to 0.5.
    Set(m_Value, true);
    // Needed even though Set updates the visuals, because Set returns early when the value still
    // fits. Value 0.5 in 0 to 1 sits at 0.5, but after the maximum becomes 2 it must sit at 0.25.
    UpdateVisuals();
}

void Slider::set_maxValue(float value)
{
    if (!SetPropertyUtility::SetStruct(m_MaxValue, value))
        return;
    // Lowering the maximum below the value pulls the value down and notifies; otherwise the call
    // returns early and the next line moves the visuals.
    Set(m_Value, true);
    UpdateVisuals();
}

void Slider::set_wholeNumbers(bool value)
{
    if (!SetPropertyUtility::SetStruct(m_WholeNumbers, value))
        return;
    // Switching whole numbers on rounds the current value, so 2.7 becomes 3 and listeners hear of
    // it. Switching them off leaves the value alone.
    Set(m_Value, true);
    UpdateVisuals();
}

float Slider::get_value() const { return m_WholeNumbers ? Mathf::Round(m_Value) : m_Value; }

// The value's place in the range: 4 in 2 to 10 gives 0.25. When the ends are about equal there is
// no span to divide by, and the answer is 0.
float Slider::get_normalizedValue() const
{
    if (Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0.0f;
    return Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value());
}

// The way in for drags. In a range of 0 to 3, 0.4 maps to 1.2, which reads back as 1 when whole
// numbers are on.
void Slider::set_normalizedValue(float value) { set_value(Mathf::Lerp(m_MinValue, m_MaxValue, value)); }

// ---- Value and visuals ------------------------------------------------------------------------------

float Slider::ClampValue(float input) const
{
    const float clamped = Mathf::Clamp(input, m_MinValue, m_MaxValue);
    return m_WholeNumbers ? Mathf::Round(clamped) : clamped;
}

// Stores the clamped value, and does nothing at all when it equals the current one: no visuals, no
// callback. Callers that changed something other than the value must therefore update the visuals
// themselves.
void Slider::Set(float input, bool sendCallback)
{
    const float newValue = ClampValue(input);
    if (m_Value == newValue)
        return;
    m_Value = newValue;
    // Done before the callback, so listeners find the fill and handle already in their new place.
    UpdateVisuals();
    if (sendCallback)
    {
        // The local reference keeps this event alive through the call, even if a listener assigns
        // another one to the slider.
        ScriptRef<SliderEvent> changed = m_OnValueChanged;
        changed->Invoke(newValue);
    }
}

// Works out what UpdateVisuals and UpdateDrag need from the two assigned rects. The container is
// the rect of the parent, since anchors are fractions of the parent's area.
void Slider::UpdateCachedReferences()
{
    if (Alive(m_FillRect.Get()))
    {
        m_FillTransform = ScriptRef<Transform>(m_FillRect.Get());
        m_FillImage = m_FillRect->GetComponent<Image>();
        if (ScriptRef<Transform> parent = m_FillTransform->get_parent(); Alive(parent.Get()))
            m_FillContainerRect = RectOf(parent.Get());
    }
    else
    {
        // With no fill assigned, an empty container is what makes UpdateVisuals and
        // OnDidApplyAnimationProperties skip the fill.
        m_FillContainerRect = nullptr;
        m_FillImage = nullptr;
    }
    if (Alive(m_HandleRect.Get()))
    {
        m_HandleTransform = ScriptRef<Transform>(m_HandleRect.Get());
        if (ScriptRef<Transform> parent = m_HandleTransform->get_parent(); Alive(parent.Get()))
            m_HandleContainerRect = RectOf(parent.Get());
    }
    else
        m_HandleContainerRect = nullptr;
}

void Slider::UpdateVisuals()
{
    // Releases the rects driven last time, so one that has been replaced does not stay marked as
    // driven; those still in use are added again below.
    m_Tracker.Clear();
    const int32_t axis = Axis();
    const float nv = get_normalizedValue();
    if (Alive(m_FillContainerRect.Get()))
    {
        m_Tracker.Add(this, m_FillRect.Get(), kDrivenAnchors);
        // Starts from anchors that fill the whole container; below, one component along the
        // slider's axis is changed and the other axis stays stretched.
        Vector2 anchorMin(0.0f, 0.0f);
        Vector2 anchorMax(1.0f, 1.0f);
        // A filled image shows the value by its fill amount while its rect stays full size. Any
        // other fill is resized: at 0.25 it spans 0 to 0.25, or 0.75 to 1 when reversed.
        if (Alive(m_FillImage.Get()) && m_FillImage->get_type() == Image::Type::Filled)
            m_FillImage->set_fillAmount(nv);
        else if (ReverseValue())
            anchorMin.set_Item(axis, 1.0f - nv);
        else
            anchorMax.set_Item(axis, nv);
        m_FillRect->set_anchorMin(anchorMin);
        m_FillRect->set_anchorMax(anchorMax);
    }
    if (Alive(m_HandleContainerRect.Get()))
    {
        m_Tracker.Add(this, m_HandleRect.Get(), kDrivenAnchors);
        Vector2 anchorMin(0.0f, 0.0f);
        Vector2 anchorMax(1.0f, 1.0f);
        // Both anchors get the same position along the axis, so the handle sits at a point rather
        // than stretching: 0.25, or 0.75 when reversed.
        const float at = ReverseValue() ? 1.0f - nv : nv;
        anchorMin.set_Item(axis, at);
        anchorMax.set_Item(axis, at);
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }
}

void Slider::SetDirection(Direction direction, bool includeRectLayouts)
{
    // The old axis and sense must be read before set_direction overwrites the direction they are
    // derived from.
    const int32_t oldAxis = Axis();
    const bool oldReverse = ReverseValue();
    set_direction(direction);
    if (!includeRectLayouts)
        return;
    ScriptRef<RectTransform> rect = GetComponent<RectTransform>();
    if (!Alive(rect.Get()))
        return;
    // The axes are swapped before the mirroring below, which works along the new axis. Going from
    // a forward horizontal slider to a reversed vertical one does both.
    if (Axis() != oldAxis)
        RectTransformUtility::FlipLayoutAxes(rect.Get(), true, true);
    if (ReverseValue() != oldReverse)
        RectTransformUtility::FlipLayoutOnAxis(rect.Get(), Axis(), true, true);
}

// ---- Pointer ----------------------------------------------------------------------------------------

bool Slider::MayDrag(EventSystems::PointerEventData* eventData)
{
    // The shared gate of press and drag: other buttons and a slider that is off change nothing.
    return IsActive() && IsInteractable() && eventData->button == EventSystems::PointerEventData::InputButton::Left;
}

// Turns a screen position into a value along the handle's container, or the fill's when there is
// no handle. Written as a negated "greater than", the size test also rejects NaN, and it keeps the
// division below from dividing by zero.
void Slider::UpdateDrag(EventSystems::PointerEventData* eventData, Camera* camera)
{
    ScriptRef<RectTransform> clickRect = Alive(m_HandleContainerRect.Get()) ? m_HandleContainerRect : m_FillContainerRect;
    const int32_t axis = Axis();
    if (!Alive(clickRect.Get()) || !(clickRect->get_rect().get_size().get_Item(axis) > 0.0f))
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect.Get(), eventData->position, camera, local))
        return;
    const Rect rect = clickRect->get_rect();
    // Local points are measured from the pivot; subtracting the rect's position measures from its
    // lower corner instead. In a 200 wide rect with a centred pivot, local 50 becomes 50 - (-100)
    // = 150; a grab offset of 10 leaves 140, so t is 0.7, or 0.3 when reversed.
    local = local - rect.get_position();
    local = local - m_Offset;
    const float t = Mathf::Clamp01(local.get_Item(axis) / rect.get_size().get_Item(axis));
    set_normalizedValue(ReverseValue() ? 1.0f - t : t);
}

void Slider::OnPointerDownImpl(EventSystems::PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDownImpl(eventData);
    // Clears the offset of the last grab, which would otherwise shift a click on the track.
    m_Offset = Vector2(0.0f, 0.0f);
    // A press on the handle leaves the value alone and remembers where the handle was grabbed, so
    // it does not jump under the pointer when the drag begins. A press elsewhere moves the value
    // there at once.
    if (Alive(m_HandleContainerRect.Get()) &&
        RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect.Get(), eventData->pressPosition, eventData->get_enterEventCamera().Get()))
    {
        Vector2 localMousePos;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect.Get(), eventData->pressPosition,
                                                                     eventData->get_pressEventCamera().Get(), localMousePos))
            m_Offset = localMousePos;
    }
    else
        UpdateDrag(eventData, eventData->get_pressEventCamera().Get());
}

void Slider::OnDrag(EventSystems::PointerEventData* eventData)
{
    // Asked again on each drag event, so a slider switched off during a drag stops following the
    // pointer.
    if (!MayDrag(eventData))
        return;
    UpdateDrag(eventData, eventData->get_pressEventCamera().Get());
}

// Without a threshold the drag starts with the first movement, so small adjustments are not
// swallowed.
void Slider::OnInitializePotentialDrag(EventSystems::PointerEventData* eventData) { eventData->useDragThreshold = false; }

// ---- Navigation -------------------------------------------------------------------------------------

ScriptRef<Selectable> Slider::FindSelectableOnLeftImpl()
{
    // Along its own axis an automatic slider reports no neighbour, and OnMoveImpl takes that as
    // leave to change the value. With other modes the base decides, so an explicit neighbour takes
    // the move instead.
    if (m_Navigation.m_Mode == Navigation::Mode::Automatic && Axis() == 0)
        return nullptr;
    return Selectable::FindSelectableOnLeftImpl();
}

// Axis 0 is the horizontal one, so right is withheld under the same condition as left.
ScriptRef<Selectable> Slider::FindSelectableOnRightImpl()
{
    if (m_Navigation.m_Mode == Navigation::Mode::Automatic && Axis() == 0)
        return nullptr;
    return Selectable::FindSelectableOnRightImpl();
}

// Axis 1 is the vertical one: a vertical slider keeps up for itself, while a horizontal one lets
// it navigate.
ScriptRef<Selectable> Slider::FindSelectableOnUpImpl()
{
    if (m_Navigation.m_Mode == Navigation::Mode::Automatic && Axis() == 1)
        return nullptr;
    return Selectable::FindSelectableOnUpImpl();
}

// The counterpart of up, so that both vertical moves adjust a vertical slider.
ScriptRef<Selectable> Slider::FindSelectableOnDownImpl()
{
    if (m_Navigation.m_Mode == Navigation::Mode::Automatic && Axis() == 1)
        return nullptr;
    return Selectable::FindSelectableOnDownImpl();
}

// A move changes the value if it runs along the slider's axis and finds no neighbour on that side;
// otherwise it navigates as for any selectable.
void Slider::OnMoveImpl(EventSystems::AxisEventData* eventData)
{
    using EventSystems::MoveDirection;
    if (!IsActive() || !IsInteractable())
    {
        Selectable::OnMoveImpl(eventData);
        return;
    }
    const bool reverse = ReverseValue();
    const float step = StepSize();
    switch (eventData->moveDir)
    {
        case MoveDirection::Left:
            // The search goes through the overridable member, so a derived control's answer
            // counts. With value 4 and a step of 1, left gives 3, or 5 when reversed.
            if (Axis() == 0 && !Alive(FindSelectableOnLeft().Get()))
                Set(reverse ? get_value() + step : get_value() - step, true);
            else
                Selectable::OnMoveImpl(eventData);
            break;
        case MoveDirection::Right:
            if (Axis() == 0 && !Alive(FindSelectableOnRight().Get()))
                Set(reverse ? get_value() - step : get_value() + step, true);
            else
                Selectable::OnMoveImpl(eventData);
            break;
        case MoveDirection::Up:
            // Up raises the value and down lowers it, and a reversed slider swaps the two, just as
            // it does for right and left.
            if (Axis() == 1 && !Alive(FindSelectableOnUp().Get()))
                Set(reverse ? get_value() - step : get_value() + step, true);
            else
                Selectable::OnMoveImpl(eventData);
            break;
        case MoveDirection::Down:
            if (Axis() == 1 && !Alive(FindSelectableOnDown().Get()))
                Set(reverse ? get_value() + step : get_value() - step, true);
            else
                Selectable::OnMoveImpl(eventData);
            break;
        default: break;
    }
}

// ---- Lifecycle --------------------------------------------------------------------------------------

void Slider::OnEnable()
{
    Selectable::OnEnable();
    // The references must be in place before the value is set, as Set may already move the fill
    // and handle.
    UpdateCachedReferences();
    // Brings a stored value that lies outside the range back into it without telling listeners.
    Set(m_Value, false);
    // An unchanged value leaves the visuals to show now.
    UpdateVisuals();
}

// Gives up the driven anchors before the base handles its part of the disabling.
void Slider::OnDisable()
{
    m_Tracker.Clear();
    Selectable::OnDisable();
}

void Slider::OnRectTransformDimensionsChange()
{
    // While inactive nothing is placed, so the rects released by OnDisable are not claimed again.
    if (IsActive())
        UpdateVisuals();
}

// Animation has written the fields without going through Set, so the old value is gone by now. The
// fill or handle still shows it, though, and reading the anchors back tells whether listeners must
// be notified: an anchor at 0.25 against a new position of 0.6 raises the event.
void Slider::OnDidApplyAnimationProperties()
{
    m_Value = ClampValue(m_Value);
    // Stands when there is neither fill nor handle; it then equals the position compared below,
    // and no event is raised.
    float oldNormalizedValue = get_normalizedValue();
    const int32_t axis = Axis();
    if (Alive(m_FillContainerRect.Get()))
    {
        // Undoes what UpdateVisuals wrote: the fill amount for a filled image, the far anchor for
        // a forward fill, and one minus the near anchor for a reversed one.
        if (Alive(m_FillImage.Get()) && m_FillImage->get_type() == Image::Type::Filled)
            oldNormalizedValue = m_FillImage->get_fillAmount();
        else
            oldNormalizedValue = ReverseValue() ? 1.0f - m_FillRect->get_anchorMin().get_Item(axis) : m_FillRect->get_anchorMax().get_Item(axis);
    }
    else if (Alive(m_HandleContainerRect.Get()))
        oldNormalizedValue = ReverseValue() ? 1.0f - m_HandleRect->get_anchorMin().get_Item(axis) : m_HandleRect->get_anchorMin().get_Item(axis);
    // Has to wait until the old position has been read, because it overwrites the anchors that
    // hold it.
    UpdateVisuals();
    if (oldNormalizedValue != get_normalizedValue())
    {
        ScriptRef<SliderEvent> changed = m_OnValueChanged;
        changed->Invoke(m_Value);
    }
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterSliderClass()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    // Two kinds of field follow: the settings and the value are serialized, while the cached
    // references are registered as not serialized, since OnEnable finds them again.
    const FieldStorage stored = FieldStorage::kSerialized;
    const FieldStorage state = FieldStorage::kNotSerialized;
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);
    const ScriptType rectType = ScriptTypeOf(ScriptClassOf<RectTransform>());

    ScriptClass* slider = RegisterUIClass<Slider>(ns, "Slider", ScriptClassOf<Selectable>());
    // Registered before the fields because m_OnValueChanged below needs this class as its type.
    ScriptClass* sliderEvent = RegisterEventClassOf<Slider::SliderEvent>(GetUIScriptImage(), ns, "SliderEvent", OrvexEvent<float>::GetScriptClass(), slider);
    AddUIField(slider, "m_FillRect", &Slider::m_FillRect, stored, rectType);
    AddUIField(slider, "m_HandleRect", &Slider::m_HandleRect, stored, rectType);
    AddUIField(slider, "m_Direction", &Slider::m_Direction, stored, int32);
    AddUIField(slider, "m_MinValue", &Slider::m_MinValue, stored);
    AddUIField(slider, "m_MaxValue", &Slider::m_MaxValue, stored);
    AddUIField(slider, "m_WholeNumbers", &Slider::m_WholeNumbers, stored);
    AddUIField(slider, "m_Value", &Slider::m_Value, stored);
    AddUIField(slider, "m_OnValueChanged", &Slider::m_OnValueChanged, stored, ScriptTypeOf(sliderEvent));
    AddUIField(slider, "m_FillImage", &Slider::m_FillImage, state, ScriptTypeOf(ScriptClassOf<Image>()));
    AddUIField(slider, "m_FillTransform", &Slider::m_FillTransform, state, ScriptTypeOf(ScriptClassOf<Transform>()));
    AddUIField(slider, "m_FillContainerRect", &Slider::m_FillContainerRect, state, rectType);
    AddUIField(slider, "m_HandleTransform", &Slider::m_HandleTransform, state, ScriptTypeOf(ScriptClassOf<Transform>()));
    AddUIField(slider, "m_HandleContainerRect", &Slider::m_HandleContainerRect, state, rectType);
    AddConstructor<Slider, &Slider::Construct>(slider);
    // The messages are bound by name, so these strings must stay as they are even if a C++ method
    // is renamed.
    AddMessage<Slider, &Slider::OnEnable>(slider, "OnEnable");
    AddMessage<Slider, &Slider::OnDisable>(slider, "OnDisable");
    AddMessage<Slider, &Slider::OnRectTransformDimensionsChange>(slider, "OnRectTransformDimensionsChange");
    AddMessage<Slider, &Slider::OnDidApplyAnimationProperties>(slider, "OnDidApplyAnimationProperties");
    EnsureScriptMethod<&Slider::get_value>(slider, "get_value", 0);
    EnsureScriptMethod<&Slider::set_value>(slider, "set_value", 1);
    EnsureScriptMethod<&Slider::get_normalizedValue>(slider, "get_normalizedValue", 0);
    EnsureScriptMethod<&Slider::set_normalizedValue>(slider, "set_normalizedValue", 1);
    EnsureScriptMethod<&Slider::get_onValueChanged>(slider, "get_onValueChanged", 0);
    ImplementInterface<IDragHandler, Slider>(slider);
    ImplementInterface<IInitializePotentialDragHandler, Slider>(slider);
    ImplementInterface<ICanvasElement, Slider>(slider);
}
} // namespace OrvexEngine::UI
