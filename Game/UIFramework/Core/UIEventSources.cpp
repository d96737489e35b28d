/*
 * Turns UI input on a component's object into named messages: each handler adds its own suffix to
 * the component's messagePrefix and passes the name, with an optional one-element argument array,
 * to Send. Pointer and drag sources are driven by the event system's handler interfaces plus a
 * per-frame Update, while the button, input, toggle and slider sources find their control in Start
 * and subscribe a listener to it. Those listeners are looked up by name, so the registration
 * function at the end must have added methods with the same names and parameter counts before any
 * Start runs. The drag source also keeps a translucent copy of the dragged object under the
 * pointer until the drag ends or is cancelled.
 */
#include "Game/UIFramework/Core/UIEventSources.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/Time.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/EventInterfaces.h"
#include "UI/EventSystem/UIClassRegistration.h"
#include "UI/Graphics/Text.h"

#include <cmath>
#include <string>

namespace Game
{
namespace lit = GameLiterals::UIFramework;
namespace api = OrvexEngine;
namespace es = OrvexEngine::EventSystems;

namespace
{
// Builds the argument array for messages that carry a value. A null value still gives an array of
// length 1 with a null element, so receivers see the same argument count either way.
ScriptRef<ScriptArray> OneArgument(ScriptObject* value)
{
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    if (value != nullptr)
    {
        // The slot is written as a raw pointer, so the reference it holds is taken explicitly
        // first.
        value->Retain();
        args->At<ScriptObject*>(0) = value;
    }
    return args;
}

// Reuses a live component if there is one and adds it otherwise, so repeated drags of one object
// do not pile up canvas groups.
template<class T>
ScriptRef<T> ComponentOrAdded(api::GameObject* go)
{
    ScriptRef<T> found = go->GetComponent<T>();
    if (IsAlive(found.Get()))
        return found;
    return go->AddComponent<T>();
}
} // namespace

// A null prefix counts as empty, so the suffix alone becomes the message name. With prefix "Slot"
// and suffix "Foo" the name sent is "SlotFoo". The string is local, so the pointer given to Send
// is valid only during that call.
void UIEventSource::SendSuffixed(const char* suffix, ScriptArray* args)
{
    const std::string name = (messagePrefix ? ScriptStringToUtf8(messagePrefix.Get()) : std::string()) + suffix;
    Send(name.c_str(), args);
}

// ---- PointerEventSource ------------------------------------------------------------------------
void PointerEventSource::OnPointerDown(es::PointerEventData*)
{
    pressed = true;
    holdTime = 0.0f;
    SendSuffixed(lit::kPointerPressSuffix);
}

void PointerEventSource::OnPointerClick(es::PointerEventData*)
{
    SendSuffixed(lit::kPointerClickSuffix);
}

void PointerEventSource::OnPointerUp(es::PointerEventData*)
{
    pressed = false;
    // Sent before holdTime is cleared, so a receiver can still read how long the press lasted,
    // though pressed is already false.
    SendSuffixed(lit::kPointerReleaseSuffix);
    holdTime = 0.0f;
}

void PointerEventSource::OnPointerEnter(es::PointerEventData*)
{
    hovered = true;
    SendSuffixed(lit::kPointerEnterSuffix);
}

void PointerEventSource::OnPointerExit(es::PointerEventData*)
{
    hovered = false;
    SendSuffixed(lit::kPointerExitSuffix);
}

// Sends the held message once per frame while pressed. Time is added after sending, so with frames
// of 0.02 s the receivers see holdTime 0, then 0.02, then 0.04. Unscaled time keeps the count
// running when the game's time scale is zero.
void PointerEventSource::Update()
{
    if (!pressed)
        return;
    SendSuffixed(lit::kPointerHeldSuffix);
    holdTime += api::Time::get_unscaledDeltaTime();
}

// Registered as OnDisable. It clears the state silently, without release or exit messages, so a
// source disabled in mid-press does not resume sending held messages when enabled again.
void PointerEventSource::ResetState()
{
    pressed = false;
    hovered = false;
    holdTime = 0.0f;
}

// ---- DragEventSource ---------------------------------------------------------------------------
void DragEventSource::Construct()
{
    hideSource = false;
    iconAlpha = 0.5f;
}

void DragEventSource::Start()
{
    dragging = false;
    pointerPosition = api::Vector2(0.0f, 0.0f);
    dragOffset = api::Vector2(0.0f, 0.0f);
    // The search starts at the parent, so a Canvas on this object itself is not considered, and it
    // stops at the nearest one above rather than the root.
    for (ScriptRef<api::Transform> at = get_transform()->get_parent(); IsAlive(at.Get()); at = at->get_parent())
    {
        if (IsAlive(at->GetComponent<api::Canvas>().Get()))
        {
            dragLayer = at;
            return;
        }
    }
}

// Announces the drag, then builds the icon that follows the pointer. The message goes out first,
// while dragging is still false, and is sent even for null event data.
void DragEventSource::OnBeginDrag(es::PointerEventData* eventData)
{
    SendSuffixed(lit::kDragBeginSuffix, OneArgument(eventData).Get());
    if (eventData == nullptr)
        return;
    source = eventData->pointerDrag;
    // Set before the source is checked: a drag with no live source still sends its drag and end
    // messages, just without an icon.
    dragging = true;
    if (!IsAlive(source.Get()))
        return;
    ScriptRef<api::RectTransform> sourceRect = source->GetComponent<api::RectTransform>();
    icon = api::Object::Instantiate<api::GameObject>(source.Get());
    icon->set_name(ScriptStringNew(lit::kDragIconName).Get());
    // The copy must not start drags of its own.
    if (ScriptRef<DragEventSource> copied = icon->GetComponent<DragEventSource>(); IsAlive(copied.Get()))
        copied->set_enabled(false);
    icon->get_transform()->SetParent(dragLayer.Get(), true);
    ScriptRef<api::RectTransform> iconRect = icon->GetComponent<api::RectTransform>();
    // Sized after reparenting, because a rect with stretched anchors takes its size from its
    // parent and would change under the new one.
    if (IsAlive(sourceRect.Get()) && IsAlive(iconRect.Get()))
    {
        const api::Rect size = sourceRect->get_rect();
        // A rect can report a negative width or height when its edges are inverted, so the
        // magnitude is used.
        iconRect->SetSizeWithCurrentAnchors(api::RectTransform::Horizontal, std::fabs(size.get_width()));
        iconRect->SetSizeWithCurrentAnchors(api::RectTransform::Vertical, std::fabs(size.get_height()));
    }
    ScriptRef<api::CanvasGroup> iconGroup = ComponentOrAdded<api::CanvasGroup>(icon.Get());
    iconGroup->set_alpha(iconAlpha);
    // Without this the icon under the pointer would catch the raycasts meant for the objects
    // beneath it, such as drop targets.
    iconGroup->set_blocksRaycasts(false);
    if (hideSource)
    {
        sourceGroup = ComponentOrAdded<api::CanvasGroup>(source.Get());
        // The alpha must be read before it is zeroed, since RestoreSource writes this value back.
        // A source at 0.8 goes to 0 during the drag and returns to 0.8.
        savedAlpha = sourceGroup->get_alpha();
        sourceGroup->set_alpha(0.0f);
    }
}

// Ignored unless a drag is active, which also drops the events that keep arriving after the cancel
// key ended the drag.
void DragEventSource::OnDrag(es::PointerEventData* eventData)
{
    if (!dragging)
        return;
    SendSuffixed(lit::kDragSuffix, OneArgument(eventData).Get());
    if (eventData == nullptr)
        return;
    pointerPosition = eventData->position;
    if (IsAlive(icon.Get()))
    {
        ScriptRef<api::Transform> iconTransform = icon->get_transform();
        // The icon's position is the pointer plus dragOffset: a pointer at (300, 200) with a zero
        // offset puts it at (300, 200, 0).
        iconTransform->set_position(api::Vector3(pointerPosition.x + dragOffset.x, pointerPosition.y + dragOffset.y, 0.0f));
    }
}

void DragEventSource::OnEndDrag(es::PointerEventData*)
{
    EndDrag();
}

// Shared by the normal end and the cancel key, and harmless to run twice. After a cancel, the
// later OnEndDrag finds no icon and dragging false, so the end message is not repeated.
void DragEventSource::EndDrag()
{
    if (IsAlive(icon.Get()))
        api::Object::Destroy(icon.Get());
    icon = nullptr;
    RestoreSource();
    if (!dragging)
        return;
    // Cleared before sending, so a receiver that ends the drag again gets no second message. By
    // now the source's visibility has also been restored.
    dragging = false;
    SendSuffixed(lit::kDragEndSuffix);
}

// Undoes the hiding done in OnBeginDrag, and does nothing when hideSource is off because no alpha
// was saved.
void DragEventSource::RestoreSource()
{
    if (!hideSource)
        return;
    // A drag without a dragged object, or one whose object is gone, has nothing to restore.
    if (IsAlive(source.Get()))
    {
        if (ScriptRef<api::CanvasGroup> group = source->GetComponent<api::CanvasGroup>(); IsAlive(group.Get()))
        {
            group->set_alpha(savedAlpha);
            return;
        }
    }
    // Reached when the source is gone or has lost its group while the remembered group still
    // lives; that group is made opaque and then removed.
    if (IsAlive(sourceGroup.Get()))
    {
        sourceGroup->set_alpha(1.0f);
        api::Object::Destroy(sourceGroup.Get());
    }
}

void DragEventSource::Update()
{
    if (dragging && api::Input::GetKeyDown(lit::kDragCancelKey))
        EndDrag();
}

// ---- The control sources -------------------------------------------------------------------------
namespace
{
// The name and parameter count must match a method added in RegisterUIEventSourceClasses, so
// renaming a listener means changing both places.
ScriptMethod* ListenerMethod(ScriptClass* klass, const char* name, int parameters)
{
    return api::FindOwnMethod(klass, name, parameters);
}
} // namespace

// Takes the first button on this object or below it. Without one, nothing is subscribed and the
// component stays silent.
void ButtonEventSource::Start()
{
    button = GetComponentInChildren<api::UI::Button>();
    if (!IsAlive(button.Get()))
        return;
    ScriptMethod* method = ListenerMethod(api::ScriptClassOf<ButtonEventSource>(), "OnButtonClicked", 0);
    button->get_onClick()->AddListener(api::EventCallback<>::Create(this, method).Get());
}

void ButtonEventSource::OnButtonClicked()
{
    SendSuffixed(lit::kControlChangedSuffix);
}

void InputEventSource::Start()
{
    input = GetComponentInChildren<api::UI::InputField>();
    if (!IsAlive(input.Get()))
        return;
    ScriptMethod* method = ListenerMethod(api::ScriptClassOf<InputEventSource>(), "OnInputChanged", 1);
    input->get_onValueChanged()->AddListener(api::EventCallback<ScriptString*>::Create(this, method).Get());
}

// The new text is not passed on; receivers get only the message name. The button, toggle and
// slider listeners use the same suffix, so the prefix is what tells controls apart.
void InputEventSource::OnInputChanged(ScriptString*)
{
    SendSuffixed(lit::kControlChangedSuffix);
}

void ToggleEventSource::Start()
{
    toggle = GetComponentInChildren<api::UI::Toggle>();
    if (!IsAlive(toggle.Get()))
        return;
    ScriptMethod* method = ListenerMethod(api::ScriptClassOf<ToggleEventSource>(), "OnToggleChanged", 1);
    toggle->onValueChanged->AddListener(api::EventCallback<bool>::Create(this, method).Get());
}

void ToggleEventSource::OnToggleChanged(bool)
{
    SendSuffixed(lit::kControlChangedSuffix);
}

// Reads false when there is no live toggle, which includes the time before Start has found it.
bool ToggleEventSource::GetIsOn()
{
    return IsAlive(toggle.Get()) && toggle->get_isOn();
}

void ToggleEventSource::SetIsOn(bool value)
{
    if (IsAlive(toggle.Get()))
        toggle->set_isOn(value);
}

void SliderEventSource::Construct()
{
    valueFormat = ScriptStringNew(lit::kSliderValueFormat);
}

void SliderEventSource::Start()
{
    label = GetComponentInChildren<api::UI::Text>();
    // Unlike the label, which may sit on a child, the slider must be on this same object.
    slider = GetComponent<api::UI::Slider>();
    if (!IsAlive(slider.Get()))
        return;
    ScriptMethod* method = ListenerMethod(api::ScriptClassOf<SliderEventSource>(), "OnSliderChanged", 1);
    slider->get_onValueChanged()->AddListener(api::EventCallback<float>::Create(this, method).Get());
    // Shows the starting value at once, as the listener runs only on later changes.
    UpdateLabel();
}

void SliderEventSource::OnSliderChanged(float)
{
    // The label is refreshed before the message, so receivers already see the new text.
    UpdateLabel();
    SendSuffixed(lit::kControlChangedSuffix);
}

// Writes the slider's current value, or 0 if the slider is gone, followed by the suffix. A value
// of 2.5 with format "F1" and suffix " m" reads "2.5 m".
void SliderEventSource::UpdateLabel()
{
    if (!IsAlive(label.Get()))
        return;
    const float value = IsAlive(slider.Get()) ? slider->get_value() : 0.0f;
    ScriptRef<ScriptObject> boxed = ScriptValueBox(ScriptGetCorlibClasses().single, &value);
    const std::string format = valueFormat ? ScriptStringToUtf8(valueFormat.Get()) : std::string();
    // The value is boxed to go through the script runtime's formatting; an empty format is passed
    // as null.
    ScriptRef<ScriptString> number = ScriptObjectToString(boxed.Get(), format.empty() ? nullptr : format.c_str());
    const std::string text = ScriptStringToUtf8(number.Get()) + (labelSuffix ? ScriptStringToUtf8(labelSuffix.Get()) : std::string());
    label->set_text(ScriptStringNew(text.c_str()).Get());
}

// Lets other code raise a message carrying a value of its choice; null is sent as a null argument.
void ForwardEventSource::Forward(ScriptObject* value)
{
    SendSuffixed(lit::kForwardSuffix, OneArgument(value).Get());
}

// ---- Registration ------------------------------------------------------------------------------
ScriptClass* UIEventSourceClass()
{
    RegisterUIEventSourceClasses();
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "UIEventSource");
}

void RegisterUIEventSourceClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Finding the base class is taken to mean that the whole set is registered, which makes
    // repeated calls cheap and avoids adding duplicates.
    if (ScriptClassFromName(image, "", "UIEventSource") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Marks runtime state that is kept out of saved data; fields that hold settings use the public
    // flag instead.
    const uint32_t working = kScriptFieldPrivate | kScriptFieldNotSerialized;

    // The base comes first because every other class here is registered with it as parent. Each
    // field is tied to its C++ member by offset.
    ScriptClass* base = api::RegisterScriptClassOf<UIEventSource>(image, "", "UIEventSource", MessagingComponentClass());
    ScriptAddField(base, "messagePrefix", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&UIEventSource::messagePrefix));

    ScriptClass* pointer = api::RegisterScriptClassOf<PointerEventSource>(image, "", "PointerEventSource", base);
    ScriptAddField(pointer, "pressed", ScriptTypeOf(c.boolean), working, ScriptFieldOffset(&PointerEventSource::pressed));
    ScriptAddField(pointer, "hovered", ScriptTypeOf(c.boolean), working, ScriptFieldOffset(&PointerEventSource::hovered));
    ScriptAddField(pointer, "holdTime", ScriptTypeOf(c.single), working, ScriptFieldOffset(&PointerEventSource::holdTime));
    es::ImplementInterface<es::IPointerDownHandler, PointerEventSource>(pointer);
    es::ImplementInterface<es::IPointerClickHandler, PointerEventSource>(pointer);
    es::ImplementInterface<es::IPointerUpHandler, PointerEventSource>(pointer);
    es::ImplementInterface<es::IPointerEnterHandler, PointerEventSource>(pointer);
    es::ImplementInterface<es::IPointerExitHandler, PointerEventSource>(pointer);
    ScriptAddVoidMethod<PointerEventSource, &PointerEventSource::Update>(pointer, "Update");
    ScriptAddVoidMethod<PointerEventSource, &PointerEventSource::ResetState>(pointer, "OnDisable");

    ScriptClass* drag = api::RegisterScriptClassOf<DragEventSource>(image, "", "DragEventSource", base);
    ScriptClass* vector2 = api::ScriptClassOf<api::Vector2>();
    ScriptClass* gameObject = api::ScriptClassOf<api::GameObject>();
    ScriptAddField(drag, "dragging", ScriptTypeOf(c.boolean), working, ScriptFieldOffset(&DragEventSource::dragging));
    ScriptAddField(drag, "pointerPosition", ScriptTypeOf(vector2), working, ScriptFieldOffset(&DragEventSource::pointerPosition));
    ScriptAddField(drag, "source", ScriptTypeOf(gameObject), working, ScriptFieldOffset(&DragEventSource::source));
    ScriptAddField(drag, "hideSource", ScriptTypeOf(c.boolean), kScriptFieldPublic, ScriptFieldOffset(&DragEventSource::hideSource));
    ScriptAddField(drag, "iconAlpha", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&DragEventSource::iconAlpha));
    ScriptAddField(drag, "icon", ScriptTypeOf(gameObject), working, ScriptFieldOffset(&DragEventSource::icon));
    ScriptAddField(drag, "dragLayer", ScriptTypeOf(api::ScriptClassOf<api::Transform>()), working, ScriptFieldOffset(&DragEventSource::dragLayer));
    ScriptAddField(drag, "sourceGroup", ScriptTypeOf(api::ScriptClassOf<api::CanvasGroup>()), working, ScriptFieldOffset(&DragEventSource::sourceGroup));
    ScriptAddField(drag, "savedAlpha", ScriptTypeOf(c.single), working, ScriptFieldOffset(&DragEventSource::savedAlpha));
    ScriptAddField(drag, "dragOffset", ScriptTypeOf(vector2), working, ScriptFieldOffset(&DragEventSource::dragOffset));
    // Exposed as the constructor, so the defaults for hideSource and iconAlpha are in place before
    // Start runs.
    ScriptAddVoidMethod<DragEventSource, &DragEventSource::Construct>(drag, ".ctor");
    ScriptAddVoidMethod<DragEventSource, &DragEventSource::Start>(drag, "Start");
    ScriptAddVoidMethod<DragEventSource, &DragEventSource::Update>(drag, "Update");
    es::ImplementInterface<es::IBeginDragHandler, DragEventSource>(drag);
    es::ImplementInterface<es::IDragHandler, DragEventSource>(drag);
    es::ImplementInterface<es::IEndDragHandler, DragEventSource>(drag);

    ScriptClass* button = api::RegisterScriptClassOf<ButtonEventSource>(image, "", "ButtonEventSource", base);
    ScriptAddField(button, "button", ScriptTypeOf(api::ScriptClassOf<api::UI::Button>()), working, ScriptFieldOffset(&ButtonEventSource::button));
    ScriptAddVoidMethod<ButtonEventSource, &ButtonEventSource::Start>(button, "Start");
    // This string is the one ButtonEventSource::Start looks up; the input, toggle and slider
    // listeners below follow the same pairing.
    api::AddScriptMethod<&ButtonEventSource::OnButtonClicked>(button, "OnButtonClicked");

    ScriptClass* input = api::RegisterScriptClassOf<InputEventSource>(image, "", "InputEventSource", base);
    ScriptAddField(input, "input", ScriptTypeOf(api::ScriptClassOf<api::UI::InputField>()), working, ScriptFieldOffset(&InputEventSource::input));
    ScriptAddVoidMethod<InputEventSource, &InputEventSource::Start>(input, "Start");
    api::AddScriptMethod<&InputEventSource::OnInputChanged>(input, "OnInputChanged");

    ScriptClass* toggle = api::RegisterScriptClassOf<ToggleEventSource>(image, "", "ToggleEventSource", base);
    ScriptAddField(toggle, "toggle", ScriptTypeOf(api::ScriptClassOf<api::UI::Toggle>()), working, ScriptFieldOffset(&ToggleEventSource::toggle));
    ScriptAddVoidMethod<ToggleEventSource, &ToggleEventSource::Start>(toggle, "Start");
    api::AddScriptMethod<&ToggleEventSource::OnToggleChanged>(toggle, "OnToggleChanged");
    // The get_ and set_ names follow the script runtime's convention for property accessors.
    api::AddScriptMethod<&ToggleEventSource::GetIsOn>(toggle, "get_IsOn");
    api::AddScriptMethod<&ToggleEventSource::SetIsOn>(toggle, "set_IsOn");

    ScriptClass* slider = api::RegisterScriptClassOf<SliderEventSource>(image, "", "SliderEventSource", base);
    ScriptAddField(slider, "slider", ScriptTypeOf(api::ScriptClassOf<api::UI::Slider>()), working, ScriptFieldOffset(&SliderEventSource::slider));
    ScriptAddField(slider, "label", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), working, ScriptFieldOffset(&SliderEventSource::label));
    ScriptAddField(slider, "labelSuffix", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&SliderEventSource::labelSuffix));
    ScriptAddField(slider, "valueFormat", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&SliderEventSource::valueFormat));
    ScriptAddVoidMethod<SliderEventSource, &SliderEventSource::Construct>(slider, ".ctor");
    ScriptAddVoidMethod<SliderEventSource, &SliderEventSource::Start>(slider, "Start");
    api::AddScriptMethod<&SliderEventSource::OnSliderChanged>(slider, "OnSliderChanged");

    ScriptClass* forward = api::RegisterScriptClassOf<ForwardEventSource>(image, "", "ForwardEventSource", base);
    api::AddScriptMethod<&ForwardEventSource::Forward>(forward, "Forward");
}
} // namespace Game
