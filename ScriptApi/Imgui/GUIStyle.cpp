#include "ScriptApi/Imgui/GUIStyle.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUISkin.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Rendering/TextGenerator.h"

#include <cmath>
#include <cstring>

namespace OrvexEngine
{
namespace guistyle_detail
{
// Never released: nothing is freed while the process exits.
ScriptStatic<GUIStyle> s_NoneStyle;

// The records the draws pass by reference, zero-filled before their fields are written.
struct StyleDrawArguments
{
    void* target;
    Rect position;
    int32_t isHover, isActive, on, hasKeyboardFocus;
};
static_assert(sizeof(StyleDrawArguments) == 40, "the draw arguments are 40 bytes");
struct StyleSelectionArguments
{
    void* target;
    Rect position;
    int32_t firstPos, lastPos;
    Color cursorColor, selectionColor;
    int32_t isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};
static_assert(offsetof(StyleSelectionArguments, drawSelectionAsComposition) == 80, "the selection record's fields are 84 bytes");

void FinalizeStyle(ScriptObject* object)
{
    auto* style = static_cast<GUIStyle*>(object);
    for (uint32_t& handle : style->m_StateViews)
        if (handle != 0)
            ScriptHandleFree(std::exchange(handle, 0u));
    for (uint32_t& handle : style->m_OffsetViews)
        if (handle != 0)
            ScriptHandleFree(std::exchange(handle, 0u));
    if (style->m_Ptr == nullptr)
        return;
    RunFinalizerCleanup([&] { style->Cleanup(); });
}

void FinalizeState(ScriptObject* object)
{
    auto* state = static_cast<GUIStyleState*>(object);
    if (state->m_Ptr == nullptr || state->m_SourceStyle)
        return;
    RunFinalizerCleanup([&] { state->Cleanup(); });
}

template<class T>
ScriptRef<T> RememberedView(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    ScriptRef<ScriptObject> target = ScriptHandleGetTarget(handle);
    return ScriptRef<T>(static_cast<T*>(target.Get()));
}

void RememberView(uint32_t& handle, ScriptObject* view)
{
    if (handle != 0)
        ScriptHandleFree(handle);
    handle = ScriptHandleNewWeak(view);
}

void* NativeStyleOf(GUIStyle* style)
{
    if (style == nullptr)
        ScriptRaiseNullReference();
    return style->m_Ptr;
}

bool IsRepaintEvent()
{
    ScriptRef<Event> current = Event::get_current();
    if (!current)
        ScriptRaiseNullReference();
    return current->get_type() == EventType::Repaint;
}

// Whether the text cursor shows now: always with a flash speed of 0, else in the first half of
// every period since the display's last press, release or key.
bool CursorVisible(float speed, float t)
{
    if (speed == 0.0f)
        return true;
    return std::fmod(t, speed) / speed < 0.5f;
}

ScriptRef<GUISettings> CurrentSettings()
{
    ScriptRef<GUISkin> skin = GUISkin::get_current();
    if (!skin)
        ScriptRaiseNullReference();
    return skin->get_settings();
}
} // namespace guistyle_detail

using namespace guistyle_detail;

bool GUIStyle::s_ShowKeyboardFocus = true;

// ---- GUIStyleState -------------------------------------------------------------------------------

ScriptRef<GUIStyleState> GUIStyleState::New() { return NewConstructedScriptObject<GUIStyleState>(); }
void GUIStyleState::Construct() { Init(); }

ScriptRef<GUIStyleState> GUIStyleState::NewView(GUIStyle* style, void* source)
{
    ScriptRef<GUIStyleState> state = NewScriptObject<GUIStyleState>();
    state->m_SourceStyle = ScriptRef<GUIStyle>(style);
    state->m_Ptr = source;
    return state;
}

void GUIStyleState::Init() { ORVEX_ICALL("OrvexEngine.GUIStyleState::Init()", void(ScriptObject*))(this); }
void GUIStyleState::Cleanup() { ORVEX_ICALL("OrvexEngine.GUIStyleState::Cleanup()", void(ScriptObject*))(this); }

void GUIStyleState::set_background(Texture2D* value)
{
    ORVEX_ICALL("OrvexEngine.GUIStyleState::SetBackgroundInternal(OrvexEngine.Texture2D)", void(ScriptObject*, ScriptObject*))(this, value);
    m_Background = ScriptRef<Texture2D>(value);
}

Color GUIStyleState::get_textColor()
{
    if (m_Ptr == nullptr)
        ScriptRaiseNullReference();
    Color colour;
    std::memcpy(&colour, static_cast<const char*>(m_Ptr) + sizeof(int32_t), sizeof(colour));
    return colour;
}

void GUIStyleState::set_textColor(Color value)
{
    ORVEX_ICALL("OrvexEngine.GUIStyleState::INTERNAL_set_textColor(OrvexEngine.Color&)", void(ScriptObject*, Color*))(this, &value);
}

ScriptRef<Texture2D> GUIStyleState::GetBackgroundInternal()
{
    return CastResult<Texture2D>(
        ScriptRef<ScriptObject>::Adopt(ORVEX_ICALL("OrvexEngine.GUIStyleState::GetBackgroundInternal()", ScriptObject*(ScriptObject*))(this)));
}

ScriptRef<Texture2D> GUIStyleState::GetBackgroundInternalFromDeserialization()
{
    return CastResult<Texture2D>(ScriptRef<ScriptObject>::Adopt(
        ORVEX_ICALL("OrvexEngine.GUIStyleState::GetBackgroundInternalFromDeserialization()", ScriptObject*(ScriptObject*))(this)));
}

// ---- GUIStyle: life --------------------------------------------------------------------------------

ScriptRef<GUIStyle> GUIStyle::New() { return NewConstructedScriptObject<GUIStyle>(); }
void GUIStyle::Construct() { Init(); }

ScriptRef<GUIStyle> GUIStyle::NewCopy(GUIStyle* other)
{
    ScriptRef<GUIStyle> style = NewScriptObject<GUIStyle>();
    style->InitCopy(other);
    return style;
}

void GUIStyle::Init() { ORVEX_ICALL("OrvexEngine.GUIStyle::Init()", void(ScriptObject*))(this); }
void GUIStyle::InitCopy(GUIStyle* other)
{
    ORVEX_ICALL("OrvexEngine.GUIStyle::InitCopy(OrvexEngine.GUIStyle)", void(ScriptObject*, ScriptObject*))(this, other);
}
void GUIStyle::Cleanup() { ORVEX_ICALL("OrvexEngine.GUIStyle::Cleanup()", void(ScriptObject*))(this); }

void GUIStyle::InternalOnAfterDeserialize()
{
    m_FontInternal = CastResult<Font>(ScriptRef<ScriptObject>::Adopt(
        ORVEX_ICALL("OrvexEngine.GUIStyle::GetFontInternalDuringLoadingThread()", ScriptObject*(ScriptObject*))(this)));
    for (int32_t i = 0; i < 8; ++i)
    {
        void* pointer = nullptr;
        ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr(OrvexEngine.GUIStyle,System.Int32,System.IntPtr&)",
                    void(ScriptObject*, int32_t, void**))(this, i, &pointer);
        ScriptRef<GUIStyleState> view = GUIStyleState::NewView(this, pointer);
        view->m_Background = view->GetBackgroundInternalFromDeserialization();
        RememberView(m_StateViews[i], view.Get());
    }
}

ScriptRef<GUIStyle> GUIStyle::get_none()
{
    if (!s_NoneStyle.ref)
        s_NoneStyle.ref = New();
    return s_NoneStyle.ref;
}

void GUIStyle::ResetNone() { s_NoneStyle.ref = nullptr; }

ScriptRef<GUIStyle> GUIStyle::FromName(ScriptString* name)
{
    ScriptRef<GUISkin> skin = GUISkin::get_current();
    if (!Object::op_Implicit(skin.Get()))
    {
        ScriptRef<ScriptString> message = ScriptStringNew("There is no GUISkin to take the style from: GUIStyle conversion is only possible inside OnGUI.");
        Debug::LogError(message.Get());
        return GUISkin::get_error();
    }
    return skin->GetStyle(name);
}

ScriptRef<ScriptString> GUIStyle::ToString()
{
    const std::string text = "GUIStyle '" + ScriptStringToUtf8(get_name().Get()) + "'";
    return ScriptStringNew(text.c_str());
}

// ---- GUIStyle: views -----------------------------------------------------------------------------

ScriptRef<GUIStyleState> GUIStyle::GetState(int32_t index)
{
    if (ScriptRef<GUIStyleState> kept = RememberedView<GUIStyleState>(m_StateViews[index]))
        return kept;
    void* pointer = nullptr;
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr(OrvexEngine.GUIStyle,System.Int32,System.IntPtr&)",
                void(ScriptObject*, int32_t, void**))(this, index, &pointer);
    ScriptRef<GUIStyleState> view = GUIStyleState::NewView(this, pointer);
    view->m_Background = view->GetBackgroundInternal();
    RememberView(m_StateViews[index], view.Get());
    return view;
}

void GUIStyle::SetState(int32_t index, GUIStyleState* value)
{
    if (value == nullptr)
        ScriptRaiseNullReference();
    ORVEX_ICALL("OrvexEngine.GUIStyle::AssignStyleState(System.Int32,System.IntPtr)", void(ScriptObject*, int32_t, void*))(this, index, value->m_Ptr);
    // The view handed out before now shows the copied values; its cached texture follows.
    if (ScriptRef<GUIStyleState> kept = RememberedView<GUIStyleState>(m_StateViews[index]))
        kept->m_Background = value->m_Background;
}

ScriptRef<RectOffset> GUIStyle::GetOffset(int32_t index)
{
    if (ScriptRef<RectOffset> kept = RememberedView<RectOffset>(m_OffsetViews[index]))
        return kept;
    void* pointer = nullptr;
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(OrvexEngine.GUIStyle,System.Int32,System.IntPtr&)",
                void(ScriptObject*, int32_t, void**))(this, index, &pointer);
    ScriptRef<RectOffset> view = RectOffset::New(this, pointer);
    RememberView(m_OffsetViews[index], view.Get());
    return view;
}

void GUIStyle::SetOffset(int32_t index, RectOffset* value)
{
    if (value == nullptr)
        ScriptRaiseNullReference();
    ORVEX_ICALL("OrvexEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)", void(ScriptObject*, int32_t, void*))(this, index, value->m_Ptr);
}

// ---- GUIStyle: properties ------------------------------------------------------------------------

ScriptRef<Font> GUIStyle::get_font()
{
    return CastResult<Font>(ScriptRef<ScriptObject>::Adopt(ORVEX_ICALL("OrvexEngine.GUIStyle::GetFontInternal()", ScriptObject*(ScriptObject*))(this)));
}

void GUIStyle::set_font(Font* value)
{
    ORVEX_ICALL("OrvexEngine.GUIStyle::SetFontInternal(OrvexEngine.Font)", void(ScriptObject*, ScriptObject*))(this, value);
    m_FontInternal = ScriptRef<Font>(value);
}

float GUIStyle::get_lineHeight()
{
    const float height = ORVEX_ICALL("OrvexEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)", float(void*))(NativeStyleOf(this));
    return std::nearbyint(height);
}

#define ORVEX_GUISTYLE_PROPERTY(Type, Name, NativeType, Signature, ToNative, FromNative)                                              \
    Type GUIStyle::get_##Name()                                                                                                    \
    {                                                                                                                              \
        const NativeType value = ORVEX_ICALL("OrvexEngine.GUIStyle::get_" #Name "()", NativeType(ScriptObject*))(this);          \
        return FromNative;                                                                                                         \
    }                                                                                                                              \
    void GUIStyle::set_##Name(Type value)                                                                                          \
    {                                                                                                                              \
        ORVEX_ICALL("OrvexEngine.GUIStyle::set_" #Name "(" Signature ")", void(ScriptObject*, NativeType))(this, ToNative);       \
    }
ORVEX_GUISTYLE_PROPERTY(int32_t, imagePosition, int32_t, "OrvexEngine.ImagePosition", value, value)
ORVEX_GUISTYLE_PROPERTY(int32_t, alignment, int32_t, "OrvexEngine.TextAnchor", value, value)
ORVEX_GUISTYLE_PROPERTY(bool, wordWrap, int32_t, "System.Boolean", value ? 1 : 0, value != 0)
ORVEX_GUISTYLE_PROPERTY(int32_t, clipping, int32_t, "OrvexEngine.TextClipping", value, value)
ORVEX_GUISTYLE_PROPERTY(float, fixedWidth, float, "System.Single", value, value)
ORVEX_GUISTYLE_PROPERTY(float, fixedHeight, float, "System.Single", value, value)
ORVEX_GUISTYLE_PROPERTY(bool, stretchWidth, int32_t, "System.Boolean", value ? 1 : 0, value != 0)
ORVEX_GUISTYLE_PROPERTY(bool, stretchHeight, int32_t, "System.Boolean", value ? 1 : 0, value != 0)
ORVEX_GUISTYLE_PROPERTY(int32_t, fontSize, int32_t, "System.Int32", value, value)
ORVEX_GUISTYLE_PROPERTY(int32_t, fontStyle, int32_t, "OrvexEngine.FontStyle", value, value)
ORVEX_GUISTYLE_PROPERTY(bool, richText, int32_t, "System.Boolean", value ? 1 : 0, value != 0)
#undef ORVEX_GUISTYLE_PROPERTY

ScriptRef<ScriptString> GUIStyle::get_name()
{
    return ScriptRef<ScriptString>::Adopt(ORVEX_ICALL("OrvexEngine.GUIStyle::get_name()", ScriptString*(ScriptObject*))(this));
}
void GUIStyle::set_name(ScriptString* value)
{
    ORVEX_ICALL("OrvexEngine.GUIStyle::set_name(System.String)", void(ScriptObject*, ScriptString*))(this, value);
}

Vector2 GUIStyle::get_contentOffset()
{
    Vector2 value;
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_get_contentOffset(OrvexEngine.Vector2&)", void(ScriptObject*, Vector2*))(this, &value);
    return value;
}
void GUIStyle::set_contentOffset(Vector2 value)
{
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_set_contentOffset(OrvexEngine.Vector2&)", void(ScriptObject*, Vector2*))(this, &value);
}
Vector2 GUIStyle::get_clipOffset()
{
    Vector2 value;
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_get_Internal_clipOffset(OrvexEngine.Vector2&)", void(ScriptObject*, Vector2*))(this, &value);
    return value;
}
void GUIStyle::set_clipOffset(Vector2 value)
{
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_set_Internal_clipOffset(OrvexEngine.Vector2&)", void(ScriptObject*, Vector2*))(this, &value);
}

bool GUIStyle::get_isHeightDependantOnWidth() { return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != 2; }

void GUIStyle::SetDefaultFont(Font* font) { ORVEX_ICALL("OrvexEngine.GUIStyle::SetDefaultFont(OrvexEngine.Font)", void(ScriptObject*))(font); }

// ---- GUIStyle: drawing ---------------------------------------------------------------------------

void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Draw(position, GUIContent::get_none().Get(), isHover, isActive, on, hasKeyboardFocus);
}
void GUIStyle::Draw(Rect position, ScriptString* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Draw(position, GUIContent::Temp(text), isHover, isActive, on, hasKeyboardFocus);
}
void GUIStyle::Draw(Rect position, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    Draw(position, GUIContent::Temp(image), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    StyleDrawArguments args{};
    args.target = NativeStyleOf(this);
    args.position = position;
    args.isHover = isHover ? 1 : 0;
    args.isActive = isActive ? 1 : 0;
    args.on = on ? 1 : 0;
    args.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
    ORVEX_ICALL("OrvexEngine.GUIStyle::Internal_Draw(OrvexEngine.GUIContent,OrvexEngine.Internal_DrawArguments&)", void(ScriptObject*, StyleDrawArguments*))(
        content, &args);
}

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID) { Draw(position, content, controlID, false); }

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    if (content == nullptr)
    {
        ScriptRef<ScriptString> message = ScriptStringNew("Style.Draw may not be called with GUIContent that is null.");
        Debug::LogError(message.Get());
        return;
    }
    Internal_Draw2(NativeStyleOf(this), position, content, controlID, on);
}

void GUIStyle::Internal_Draw2(void* style, Rect position, GUIContent* content, int32_t controlID, bool on)
{
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,OrvexEngine.Rect&,OrvexEngine.GUIContent,System.Int32,System.Boolean)",
                void(void*, Rect*, ScriptObject*, int32_t, int32_t))(style, &position, content, controlID, on ? 1 : 0);
}

void GUIStyle::DrawPrefixLabel(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel(System.IntPtr,OrvexEngine.Rect&,OrvexEngine.GUIContent,System.Int32,"
                "System.Boolean)",
                void(void*, Rect*, ScriptObject*, int32_t, int32_t))(NativeStyleOf(this), &position, content, controlID, on ? 1 : 0);
}

void GUIStyle::SetMouseTooltip(ScriptString* tooltip, Rect screenRect)
{
    ScriptRef<GUIStyle> none = get_none();
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_CALL_SetMouseTooltip(OrvexEngine.GUIStyle,System.String,OrvexEngine.Rect&)",
                void(ScriptObject*, ScriptString*, Rect*))(none.Get(), tooltip, &screenRect);
}

Color GUIStyle::CursorColorNow()
{
    ScriptRef<GUISettings> settings = CurrentSettings();
    float speed = settings->m_CursorFlashSpeed;
    if (!(speed >= 0.0f))
        speed = GUISettings::Internal_GetCursorFlashSpeed();
    const float offset = ORVEX_ICALL("OrvexEngine.GUIStyle::Internal_GetCursorFlashOffset()", float())();
    const float t = Time::get_realtimeSinceStartup() - offset;
    return CursorVisible(speed, t) ? settings->get_cursorColor() : Color(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUIStyle::DrawCursor(Rect position, GUIContent* content, int32_t /*controlID*/, int32_t character)
{
    if (!IsRepaintEvent())
        return;
    Color colour = CursorColorNow();
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor(System.IntPtr,OrvexEngine.Rect&,OrvexEngine.GUIContent,System.Int32,"
                "OrvexEngine.Color&)",
                void(void*, Rect*, ScriptObject*, int32_t, Color*))(NativeStyleOf(this), &position, content, character, &colour);
}

void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t first, int32_t last, bool composition)
{
    ScriptRef<Event> current = Event::get_current();
    if (!current)
        ScriptRaiseNullReference();
    StyleSelectionArguments args{};
    args.cursorColor = CursorColorNow();
    args.target = NativeStyleOf(this);
    args.position = position;
    args.firstPos = first;
    args.lastPos = last;
    args.selectionColor = CurrentSettings()->get_selectionColor();
    args.isHover = position.Contains(current->get_mousePosition()) ? 1 : 0;
    args.isActive = controlID == GUIUtility::get_hotControl() ? 1 : 0;
    args.hasKeyboardFocus = controlID == GUIUtility::get_keyboardControl() && s_ShowKeyboardFocus ? 1 : 0;
    args.drawSelectionAsComposition = composition ? 1 : 0;
    ORVEX_ICALL("OrvexEngine.GUIStyle::Internal_DrawWithTextSelection(OrvexEngine.GUIContent,OrvexEngine.Internal_DrawWithTextSelectionArguments&)",
                void(ScriptObject*, StyleSelectionArguments*))(content, &args);
}

// ---- GUIStyle: measuring ---------------------------------------------------------------------------

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t index)
{
    Vector2 point;
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr,OrvexEngine.Rect&,OrvexEngine.GUIContent,"
                "System.Int32,OrvexEngine.Vector2&)",
                void(void*, Rect*, ScriptObject*, int32_t, Vector2*))(NativeStyleOf(this), &position, content, index, &point);
    return point;
}

int32_t GUIStyle::GetCursorStringIndex(Rect position, GUIContent* content, Vector2 point)
{
    return ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex(System.IntPtr,OrvexEngine.Rect&,OrvexEngine.GUIContent,"
                       "OrvexEngine.Vector2&)",
                       int32_t(void*, Rect*, ScriptObject*, Vector2*))(NativeStyleOf(this), &position, content, &point);
}

int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(ScriptString* text, float width)
{
    return ORVEX_ICALL("OrvexEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth(System.IntPtr,System.String,System.Single)",
                       int32_t(void*, ScriptString*, float))(NativeStyleOf(this), text, width);
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    Vector2 size;
    ORVEX_ICALL("OrvexEngine.GUIStyle::Internal_CalcSize(System.IntPtr,OrvexEngine.GUIContent,OrvexEngine.Vector2&)",
                void(void*, ScriptObject*, Vector2*))(NativeStyleOf(this), content, &size);
    return size;
}

Vector2 GUIStyle::CalcSizeWithConstraints(GUIContent* content, Vector2 constraints)
{
    Vector2 size;
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints(System.IntPtr,OrvexEngine.GUIContent,OrvexEngine.Vector2&,"
                "OrvexEngine.Vector2&)",
                void(void*, ScriptObject*, Vector2*, Vector2*))(NativeStyleOf(this), content, &constraints, &size);
    return size;
}

Vector2 GUIStyle::CalcScreenSize(Vector2 contentSize)
{
    ScriptRef<RectOffset> padding = get_padding();
    const float fixedWidth = get_fixedWidth(), fixedHeight = get_fixedHeight();
    return Vector2(fixedWidth != 0.0f ? fixedWidth : std::ceil(contentSize.x + float(padding->get_left()) + float(padding->get_right())),
                   fixedHeight != 0.0f ? fixedHeight : std::ceil(contentSize.y + float(padding->get_top()) + float(padding->get_bottom())));
}

float GUIStyle::CalcHeight(GUIContent* content, float width)
{
    return ORVEX_ICALL("OrvexEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,OrvexEngine.GUIContent,System.Single)",
                       float(void*, ScriptObject*, float))(NativeStyleOf(this), content, width);
}

void GUIStyle::CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth)
{
    ORVEX_ICALL("OrvexEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,OrvexEngine.GUIContent,System.Single&,System.Single&)",
                void(void*, ScriptObject*, float*, float*))(NativeStyleOf(this), content, &minWidth, &maxWidth);
}

void RegisterGUIStyleClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* focus = RegisterScriptValueTypeOf<FocusType>(image, "OrvexEngine", "FocusType");
    focus->isEnum = true;
    EnsureScriptField(focus, "value__", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);

    RegisterGUIContentClass(image);

    ScriptClass* state = RegisterScriptClassOf<GUIStyleState>(image, "OrvexEngine", "GUIStyleState", nullptr);
    state->typeFlags |= kScriptTypeAttrSerializable;
    EnsureScriptField(state, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    EnsureScriptMethod<&GUIStyleState::Construct>(state, ".ctor", 0);
    state->finalizer = &FinalizeState;

    ScriptClass* style = RegisterScriptClassOf<GUIStyle>(image, "OrvexEngine", "GUIStyle", nullptr);
    style->typeFlags |= kScriptTypeAttrSerializable;
    EnsureScriptField(style, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    EnsureScriptMethod<&GUIStyle::Construct>(style, ".ctor", 0);
    EnsureScriptMethod<&GUIStyle::InternalOnAfterDeserialize>(style, "InternalOnAfterDeserialize", 0);
    EnsureScriptMethod<&GUIStyle::ToString>(style, "ToString", 0);
    style->finalizer = &FinalizeStyle;
}
} // namespace OrvexEngine
