// The UI event sources: a small behaviour next to a control (or on a pointer target) turns each
// of its events into a named message sent through the scene's message hub, named
// messagePrefix + a fixed suffix per kind of event (GameLiterals::UIFramework), so one screen
// controller handles a named control's events by message name.
//
// - PointerEventSource: press, click, release, enter, exit, and every frame while pressed (no
//   arguments).
// - DragEventSource: begin drag, drag ([event data]) and end drag (no arguments); a translucent
//   copy of the dragged object follows the pointer on the nearest canvas, the source may hide
//   while it moves, and the back key (escape, 27) cancels the drag.
// - ButtonEventSource, InputEventSource (text changed; the text is not passed), ToggleEventSource
//   (the first control on the object or its active descendants) and SliderEventSource (the
//   slider on the object, with a number label): the shared suffix, no arguments.
// - ForwardEventSource: Forward(value) sends its own suffix with [value]; scene bindings call it.
// A source whose control is missing stays silent; nothing is sent while no hub exists. Main
// thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/EventSystem/EventData.h"

namespace OrvexEngine::UI
{
struct Button;
struct InputField;
struct Slider;
struct Text;
struct Toggle;
} // namespace OrvexEngine::UI

namespace Game
{
struct UIEventSource : TypedEventSource<MessageHub>
{
    ScriptRef<ScriptString> messagePrefix; // a scene value; every message name starts with it

    // messagePrefix + suffix, sent through the hub.
    void SendSuffixed(const char* suffix, ScriptArray* args = nullptr);
};

struct PointerEventSource : UIEventSource
{
    bool pressed;
    bool hovered;
    float holdTime; // unscaled seconds since the press

    void OnPointerDown(OrvexEngine::EventSystems::PointerEventData* eventData);
    void OnPointerClick(OrvexEngine::EventSystems::PointerEventData* eventData);
    void OnPointerUp(OrvexEngine::EventSystems::PointerEventData* eventData);
    void OnPointerEnter(OrvexEngine::EventSystems::PointerEventData* eventData);
    void OnPointerExit(OrvexEngine::EventSystems::PointerEventData* eventData);
    void Update();
    // Clears the pointer state (when disabled: a source switched off while pressed holds nothing
    // when it comes back).
    void ResetState();
};

template<class T>
struct TypedPointerEventSource : PointerEventSource
{
    ScriptRef<T> TypedHub() { return CastOrNull<T>(ScriptRef<ScriptObject>(PointerEventSource::TypedHub().Get())); }
};

struct DragEventSource : UIEventSource
{
    // ---- Fields, in declaration order (defaults in Construct) ----
    bool dragging;
    OrvexEngine::Vector2 pointerPosition;
    ScriptRef<OrvexEngine::GameObject> source; // the event data's dragged object
    bool hideSource;                           // stored, default false
    float iconAlpha;                           // stored, default 0.5
    ScriptRef<OrvexEngine::GameObject> icon;   // the dragged copy
    ScriptRef<OrvexEngine::Transform> dragLayer;
    ScriptRef<OrvexEngine::CanvasGroup> sourceGroup;
    float savedAlpha;
    OrvexEngine::Vector2 dragOffset;

    void Construct();
    void Start();
    void OnBeginDrag(OrvexEngine::EventSystems::PointerEventData* eventData);
    void OnDrag(OrvexEngine::EventSystems::PointerEventData* eventData);
    void OnEndDrag(OrvexEngine::EventSystems::PointerEventData* eventData);
    void Update();

    // Removes the copy, restores the source, and sends the end message once per drag.
    void EndDrag();

private:
    void RestoreSource();
};

struct ButtonEventSource : UIEventSource
{
    ScriptRef<OrvexEngine::UI::Button> button;

    void Start();
    void OnButtonClicked();
};

struct InputEventSource : UIEventSource
{
    ScriptRef<OrvexEngine::UI::InputField> input;

    void Start();
    void OnInputChanged(ScriptString* text);
};

struct ToggleEventSource : UIEventSource
{
    ScriptRef<OrvexEngine::UI::Toggle> toggle;

    void Start();
    void OnToggleChanged(bool isOn);
    // The toggle's state (false without a toggle); setting it raises the toggle's own change
    // event, hence a message (nothing without a toggle).
    bool GetIsOn();
    void SetIsOn(bool value);
};

struct SliderEventSource : UIEventSource
{
    ScriptRef<OrvexEngine::UI::Slider> slider;
    ScriptRef<OrvexEngine::UI::Text> label;
    ScriptRef<ScriptString> labelSuffix; // stored
    ScriptRef<ScriptString> valueFormat; // stored, default GameLiterals::UIFramework::kSliderValueFormat

    void Construct();
    void Start();
    void OnSliderChanged(float value);
    // The label shows the value in valueFormat followed by labelSuffix (nothing without a label).
    void UpdateLabel();
};

struct ForwardEventSource : UIEventSource
{
    void Forward(ScriptObject* value);
};

ScriptClass* UIEventSourceClass();
void RegisterUIEventSourceClasses();
} // namespace Game
