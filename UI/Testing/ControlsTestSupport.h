// Helpers for the controls' tests: a graphic that records the colour fades a control asks of it
// (instead of fading), a listener that records the values a control reports, rect objects placed
// on the screen (no canvas: the rects' world plane is the screen, seen without a camera), and
// pointer and move events made by hand.
#pragma once

#include "UI/Testing/UICoreTestSupport.h"

#include <string>
#include <vector>

namespace uitest
{
// One CrossFadeColor request.
struct Fade
{
    OrvexEngine::Color color;
    float duration;
    bool ignoreTimeScale;
    bool useAlpha;
    bool useRGB;
};

inline std::vector<Fade>& Fades()
{
    static std::vector<Fade> fades;
    return fades;
}

struct FadeProbe : ui::MaskableGraphic
{
    void CrossFadeColorImpl(OrvexEngine::Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
    {
        Fades().push_back({ targetColor, duration, ignoreTimeScale, useAlpha, useRGB });
    }
};

// Every value a listener heard, as "<object>:<value>" (bools as true/false, floats with %g,
// positions as "(x, y)").
inline std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

struct ValueListener : es::UIBehaviour
{
    std::string Name() { return scriptapitest::Utf8(get_gameObject()->get_name()); }
    void Bool(bool value) { Heard().push_back(Name() + ":" + (value ? "true" : "false")); }
    void Float(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", double(value));
        Heard().push_back(Name() + ":" + text);
    }
    void Position(OrvexEngine::Vector2 value)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "(%g, %g)", double(value.x), double(value.y));
        Heard().push_back(Name() + ":" + text);
    }
};

struct ControlClasses
{
    ScriptClass* fadeProbe;
    ScriptClass* listener;
};

inline const ControlClasses& Controls()
{
    static const ControlClasses classes = [] {
        ControlClasses c{};
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        c.fadeProbe = ScriptRegisterClass(image, "UITests", "FadeProbe", OrvexEngine::ScriptClassOf<ui::MaskableGraphic>(), int32_t(sizeof(FadeProbe)));
        ScriptBindNativeClass<FadeProbe>(c.fadeProbe);
        es::RegisterClassOps(c.fadeProbe, es::ClassOpsOf<FadeProbe>());
        c.listener = ScriptRegisterClass(image, "UITests", "ValueListener", OrvexEngine::ScriptClassOf<es::UIBehaviour>(), int32_t(sizeof(ValueListener)));
        ScriptBindNativeClass<ValueListener>(c.listener);
        es::RegisterClassOps(c.listener, es::ClassOpsOf<ValueListener>());
        OrvexEngine::AddScriptMethod<&ValueListener::Bool>(c.listener, "Bool");
        OrvexEngine::AddScriptMethod<&ValueListener::Float>(c.listener, "Float");
        OrvexEngine::AddScriptMethod<&ValueListener::Position>(c.listener, "Position");
        return c;
    }();
    return classes;
}

inline ScriptRef<FadeProbe> AddFadeProbe(OrvexEngine::GameObject* go)
{
    if (OrvexEngine::Object::CompareObjects(go->GetComponent<OrvexEngine::CanvasRenderer>().Get(), nullptr))
        go->AddComponent<OrvexEngine::CanvasRenderer>();
    return AddComponentOf<FadeProbe>(go, Controls().fadeProbe);
}

// A listener on the object whose name the records carry; bound to the event by the caller.
inline ScriptRef<ValueListener> AddListener(OrvexEngine::GameObject* go) { return AddComponentOf<ValueListener>(go, Controls().listener); }

template<class Event>
void ListenToBool(Event* event, ValueListener* listener)
{
    event->AddListener(OrvexEngine::EventCallback<bool>::Create(listener, OrvexEngine::FindOwnMethod(Controls().listener, "Bool", 1)).Get());
}

template<class Event>
void ListenToFloat(Event* event, ValueListener* listener)
{
    event->AddListener(OrvexEngine::EventCallback<float>::Create(listener, OrvexEngine::FindOwnMethod(Controls().listener, "Float", 1)).Get());
}

template<class Event>
void ListenToPosition(Event* event, ValueListener* listener)
{
    event->AddListener(
        OrvexEngine::EventCallback<OrvexEngine::Vector2>::Create(listener, OrvexEngine::FindOwnMethod(Controls().listener, "Position", 1)).Get());
}

inline ScriptRef<OrvexEngine::RectTransform> RectOf(OrvexEngine::GameObject* go) { return go->GetComponent<OrvexEngine::RectTransform>(); }

// A rect object of the size, its pivot (the centre) at the screen point.
inline ScriptRef<OrvexEngine::GameObject> PlacedRect(UIScope& scope, const char* name, Vector2 centre, Vector2 size)
{
    ScriptRef<OrvexEngine::GameObject> go = scope.MakeRectObject(name);
    RectOf(go.Get())->set_sizeDelta(size);
    go->get_transform()->set_position(OrvexEngine::Vector3(centre.x, centre.y, 0.0f));
    return go;
}

// A child rect that fills its parent (anchors 0..1, no size delta).
inline ScriptRef<OrvexEngine::GameObject> StretchedChild(UIScope& scope, const char* name, OrvexEngine::GameObject* parent)
{
    ScriptRef<OrvexEngine::GameObject> go = scope.MakeRectObject(name, parent);
    ScriptRef<OrvexEngine::RectTransform> rect = RectOf(go.Get());
    rect->set_anchorMin(Vector2(0, 0));
    rect->set_anchorMax(Vector2(1, 1));
    rect->set_sizeDelta(Vector2(0, 0));
    rect->set_anchoredPosition(Vector2(0, 0));
    return go;
}

// A left-button pointer event at the screen point, pressed there.
inline ScriptRef<es::PointerEventData> PointerAt(es::EventSystem* system, Vector2 at,
                                                 es::PointerEventData::InputButton button = es::PointerEventData::InputButton::Left)
{
    ScriptRef<es::PointerEventData> data = es::PointerEventData::New(system);
    data->position = at;
    data->pressPosition = at;
    data->button = button;
    return data;
}

inline ScriptRef<es::AxisEventData> MoveEvent(es::EventSystem* system, es::MoveDirection direction)
{
    ScriptRef<es::AxisEventData> data = es::AxisEventData::New(system);
    data->moveDir = direction;
    return data;
}

inline void ClearControlRecords()
{
    Fades().clear();
    Heard().clear();
    ClearReceived();
}
} // namespace uitest
