// OrvexEngine.GUIStyle: a script style owns one native style value in its first field (made by
// Init with the serializer's defaults, freed by Cleanup); its sizes and offsets read the value,
// and Draw draws it for a control of the running GUI pass. OrvexEngine.GUI's label and changed
// flag, and the default font of styles without one, live here too.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/IMGUI/GUISettings.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture.h"

namespace guistyle_bindings
{
// OrvexEngine.GUIContent as the script side lays it out.
struct ScriptGUIContent : ScriptObject
{
    ScriptString* text;
    ScriptObject* image;
    ScriptString* tooltip;
};


GUIStyleValue& Style(const ScriptObject* self) { return *RequireNativePointer<GUIStyleValue>(self, ""); }
GUIStyleValue& StyleAt(void* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("%s", "");
    return *static_cast<GUIStyleValue*>(pointer);
}

GUIContentView ViewOf(const ScriptObject* managed)
{
    GUIContentView view;
    const auto* content = static_cast<const ScriptGUIContent*>(managed);
    if (content == nullptr)
        return view;
    if (content->text != nullptr)
    {
        view.text = reinterpret_cast<const uint16_t*>(const_cast<ScriptString*>(content->text)->Chars());
        view.length = content->text->m_Length;
    }
    view.image = OptionalNative<Texture>(content->image);
    return view;
}

// Draws for the running pass: the display's colours tint, its current event's pointer and the
// hot control choose the state.
void DrawForControl(const GUIStyleValue& style, const ScriptRect& r, const ScriptObject* content, int32_t controlID, bool on, bool plain)
{
    GUIDisplayState& display = GetActiveGUIDisplayState();
    const Rectf position(r.x, r.y, r.width, r.height);
    GUIStyleDrawFlags flags;
    if (!plain)
        flags = GetGUIStyleDrawFlags(position, display.GetCurrentEvent().mousePosition, controlID, GetGUIHotControl(), on);
    const ColorRGBA& c = display.color;
    const ColorRGBA& b = display.backgroundColor;
    const ColorRGBA& t = display.contentColor;
    GUIPixelProjectionScope projection;
    DrawGUIStyle(style, position, ViewOf(content), flags, ColorRGBA(c.r * b.r, c.g * b.g, c.b * b.b, c.a * b.a),
                 ColorRGBA(c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a));
}

void Init(ScriptObject* self)
{
    CheckNullReference(self);
    if (GetNativePointerField(self) == nullptr)
        SetNativePointerField(self, new GUIStyleValue());
}

void Cleanup(ScriptObject* self)
{
    if (self == nullptr)
        return;
    delete static_cast<GUIStyleValue*>(GetNativePointerField(self));
    SetNativePointerField(self, nullptr);
}

float get_fixedWidth(ScriptObject* self) { return Style(self).fixedWidth; }
void set_fixedWidth(ScriptObject* self, float value) { Style(self).fixedWidth = value; }
float get_fixedHeight(ScriptObject* self) { return Style(self).fixedHeight; }
void set_fixedHeight(ScriptObject* self, float value) { Style(self).fixedHeight = value; }
int32_t get_alignment(ScriptObject* self) { return Style(self).alignment; }
void set_alignment(ScriptObject* self, int32_t value) { Style(self).alignment = value; }
ScriptObject* get_font(ScriptObject* self)
{
    Font* font = PPtr<Font>(Style(self).font);
    return font != nullptr ? ReturnObject(font) : nullptr;
}
void set_font(ScriptObject* self, ScriptObject* font)
{
    Font* native = OptionalNative<Font>(font);
    Style(self).font = native != nullptr ? native->GetInstanceID() : 0;
}

// 0 border, 1 margin, 2 padding, 3 overflow: the offsets inside the style, for a RectOffset
// that refers to them. Another index raises an argument error.
void* GetRectOffsetPtr(ScriptObject* self, int32_t which)
{
    GUIStyleValue& style = Style(self);
    switch (which)
    {
        case 0: return &style.border;
        case 1: return &style.margin;
        case 2: return &style.padding;
        case 3: return &style.overflow;
        default: RaiseArgumentException("There is no rect offset %d in a GUIStyle", which);
    }
}

void INTERNAL_CALL_Internal_Draw2(void* style, const ScriptRect* position, ScriptObject* content, int32_t controlID, int32_t on)
{
    DrawForControl(StyleAt(style), *position, content, controlID, ArgBool(on), false);
}

void SetDefaultFont(ScriptObject* font) { SetDefaultGUIFont(OptionalNative<Font>(font)); }

// GUI

// A label draws on repaint only, never as hovered or pressed.
void INTERNAL_CALL_DoLabel(const ScriptRect* position, ScriptObject* content, void* style)
{
    const GUIStyleValue& value = StyleAt(style);
    if (GetActiveGUIDisplayState().GetCurrentEvent().type != kGUIEventRepaint)
        return;
    DrawForControl(value, *position, content, 0, false, true);
}

void set_changed(int32_t value) { GetActiveGUIDisplayState().changed = ArgBool(value) ? 1 : 0; }
int32_t get_changed() { return ReturnBool(GetActiveGUIDisplayState().changed != 0); }
int32_t get_usePageScrollbars() { return ReturnBool(GetGUIUsePageScrollbars()); }
// The player has no editor window to ask for another repaint: the next frame repaints anyway.
void InternalRepaintEditorWindow() {}
} // namespace guistyle_bindings

void RegisterGUIStyleBindings()
{
    using namespace guistyle_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUIStyle::Init", Init),
        BINDING("OrvexEngine.GUIStyle::Cleanup", Cleanup),
        BINDING("OrvexEngine.GUIStyle::get_fixedWidth", get_fixedWidth),
        BINDING("OrvexEngine.GUIStyle::set_fixedWidth", set_fixedWidth),
        BINDING("OrvexEngine.GUIStyle::get_fixedHeight", get_fixedHeight),
        BINDING("OrvexEngine.GUIStyle::set_fixedHeight", set_fixedHeight),
        BINDING("OrvexEngine.GUIStyle::get_alignment", get_alignment),
        BINDING("OrvexEngine.GUIStyle::set_alignment", set_alignment),
        BINDING("OrvexEngine.GUIStyle::get_font", get_font),
        BINDING("OrvexEngine.GUIStyle::set_font", set_font),
        BINDING("OrvexEngine.GUIStyle::GetRectOffsetPtr", GetRectOffsetPtr),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", INTERNAL_CALL_Internal_Draw2),
        BINDING("OrvexEngine.GUIStyle::SetDefaultFont", SetDefaultFont),
        BINDING("OrvexEngine.GUI::INTERNAL_CALL_DoLabel", INTERNAL_CALL_DoLabel),
        BINDING("OrvexEngine.GUI::set_changed", set_changed),
        BINDING("OrvexEngine.GUI::get_changed", get_changed),
        BINDING("OrvexEngine.GUI::get_usePageScrollbars", get_usePageScrollbars),
        BINDING("OrvexEngine.GUI::InternalRepaintEditorWindow", InternalRepaintEditorWindow),
    };
    RegisterBindingTable(entries);
}
