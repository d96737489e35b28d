#include "ScriptApi/Imgui/GUIStyle.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "ScriptApi/Rendering/Texture.h"

namespace OrvexEngine
{
namespace guistyle_detail
{
// Never released: nothing is freed while the process exits.
ScriptStatic<GUIContent> s_None;

void FinalizeStyle(ScriptObject* object)
{
    auto* style = static_cast<GUIStyle*>(object);
    if (style->m_Ptr == nullptr)
        return;
    // A finaliser has no caller to raise to.
    try
    {
        style->Cleanup();
    }
    catch (const ScriptExceptionError&)
    {
    }
}

ScriptRef<ScriptString> OrEmpty(ScriptString* text) { return text != nullptr ? ScriptRef<ScriptString>(text) : ScriptStringNew(""); }

ScriptRef<RectOffset> OffsetOf(GUIStyle* style, int32_t which)
{
    void* offsets = ORVEX_ICALL("OrvexEngine.GUIStyle::GetRectOffsetPtr(System.Int32)", void*(ScriptObject*, int32_t))(style, which);
    return RectOffset::New(style, offsets);
}
} // namespace guistyle_detail

using namespace guistyle_detail;

// ---- GUIContent -------------------------------------------------------------------------------------

ScriptRef<GUIContent> GUIContent::New() { return New(nullptr); }

ScriptRef<GUIContent> GUIContent::New(ScriptString* text)
{
    ScriptRef<GUIContent> content = NewScriptObject<GUIContent>();
    content->m_Text = OrEmpty(text);
    content->m_Tooltip = ScriptStringNew("");
    return content;
}

ScriptRef<GUIContent> GUIContent::get_none()
{
    if (!s_None.ref)
        s_None.ref = New();
    return s_None.ref;
}

void GUIContent::set_text(ScriptString* value) { m_Text = OrEmpty(value); }
void GUIContent::set_tooltip(ScriptString* value) { m_Tooltip = OrEmpty(value); }

// ---- GUIStyle ---------------------------------------------------------------------------------------

ScriptRef<GUIStyle> GUIStyle::New()
{
    ScriptRef<GUIStyle> style = NewScriptObject<GUIStyle>();
    style->Init();
    return style;
}

void GUIStyle::Init() { ORVEX_ICALL("OrvexEngine.GUIStyle::Init()", void(ScriptObject*))(this); }
void GUIStyle::Cleanup() { ORVEX_ICALL("OrvexEngine.GUIStyle::Cleanup()", void(ScriptObject*))(this); }

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID) { Draw(position, content, controlID, false); }

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    if (content == nullptr)
        ScriptRaiseNullReference();
    Internal_Draw2(m_Ptr, position, content, controlID, on);
}

void GUIStyle::Internal_Draw2(void* style, Rect position, GUIContent* content, int32_t controlID, bool on)
{
    ORVEX_ICALL("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,OrvexEngine.Rect&,OrvexEngine.GUIContent,System.Int32,System.Boolean)",
                void(void*, Rect*, ScriptObject*, int32_t, int32_t))(style, &position, content, controlID, on ? 1 : 0);
}

float GUIStyle::get_fixedWidth() { return ORVEX_ICALL("OrvexEngine.GUIStyle::get_fixedWidth()", float(ScriptObject*))(this); }
void GUIStyle::set_fixedWidth(float value) { ORVEX_ICALL("OrvexEngine.GUIStyle::set_fixedWidth(System.Single)", void(ScriptObject*, float))(this, value); }
float GUIStyle::get_fixedHeight() { return ORVEX_ICALL("OrvexEngine.GUIStyle::get_fixedHeight()", float(ScriptObject*))(this); }
void GUIStyle::set_fixedHeight(float value) { ORVEX_ICALL("OrvexEngine.GUIStyle::set_fixedHeight(System.Single)", void(ScriptObject*, float))(this, value); }
int32_t GUIStyle::get_alignment() { return ORVEX_ICALL("OrvexEngine.GUIStyle::get_alignment()", int32_t(ScriptObject*))(this); }
void GUIStyle::set_alignment(int32_t value)
{
    ORVEX_ICALL("OrvexEngine.GUIStyle::set_alignment(OrvexEngine.TextAnchor)", void(ScriptObject*, int32_t))(this, value);
}

ScriptRef<Font> GUIStyle::get_font()
{
    return CastResult<Font>(ScriptRef<ScriptObject>::Adopt(ORVEX_ICALL("OrvexEngine.GUIStyle::get_font()", ScriptObject*(ScriptObject*))(this)));
}

void GUIStyle::set_font(Font* value) { ORVEX_ICALL("OrvexEngine.GUIStyle::set_font(OrvexEngine.Font)", void(ScriptObject*, ScriptObject*))(this, value); }

ScriptRef<RectOffset> GUIStyle::get_border() { return OffsetOf(this, 0); }
ScriptRef<RectOffset> GUIStyle::get_margin() { return OffsetOf(this, 1); }
ScriptRef<RectOffset> GUIStyle::get_padding() { return OffsetOf(this, 2); }
ScriptRef<RectOffset> GUIStyle::get_overflow() { return OffsetOf(this, 3); }

void GUIStyle::SetDefaultFont(Font* font) { ORVEX_ICALL("OrvexEngine.GUIStyle::SetDefaultFont(OrvexEngine.Font)", void(ScriptObject*))(font); }

void RegisterGUIStyleClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* focus = RegisterScriptValueTypeOf<FocusType>(image, "OrvexEngine", "FocusType");
    focus->isEnum = true;
    EnsureScriptField(focus, "value__", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);

    ScriptClass* content = RegisterScriptClassOf<GUIContent>(image, "OrvexEngine", "GUIContent", nullptr);
    content->typeFlags |= kScriptTypeAttrSerializable;
    EnsureScriptField(content, "m_Text", ScriptTypeOf(c.string), kScriptFieldPrivate, 16);
    EnsureScriptField(content, "m_Image", ScriptTypeFor<Texture*>(), kScriptFieldPrivate, 24);
    EnsureScriptField(content, "m_Tooltip", ScriptTypeOf(c.string), kScriptFieldPrivate, 32);

    ScriptClass* style = RegisterScriptClassOf<GUIStyle>(image, "OrvexEngine", "GUIStyle", nullptr);
    style->typeFlags |= kScriptTypeAttrSerializable;
    EnsureScriptField(style, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    EnsureScriptMethod<&GUIStyle::Init>(style, ".ctor", 0);
    style->finalizer = &FinalizeStyle;
}
} // namespace OrvexEngine
