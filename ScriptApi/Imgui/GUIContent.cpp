/*
 * Builds the contents that controls draw and keeps four shared ones in a single block. Temp
 * refills a shared object in place and hands out a bare pointer to it, so the next Temp of the
 * same kind changes what an earlier caller still holds. Code that needs the values for longer
 * takes a copy through NewCopy, as GUIWordWrapEntry does.
 */
#include "ScriptApi/Imgui/GUIContent.h"

namespace OrvexEngine
{
namespace guicontent_detail
{
// Made once by the class initialisation; never released (nothing is freed while the process exits).
struct Shared
{
    ScriptStatic<GUIContent> text, image, textImage, none;
};
Shared& GetShared()
{
    // The static local builds the block on first use and later calls return the same objects;
    // comparing against none by address depends on that.
    static Shared* shared = [] {
        Shared* s = new Shared();
        s->text.ref = GUIContent::New();
        s->image.ref = GUIContent::New();
        s->textImage.ref = GUIContent::New();
        s->none.ref = GUIContent::New(ScriptStringNew("").Get());
        return s;
    }();
    return *shared;
}
} // namespace guicontent_detail

using namespace guicontent_detail;

void GUIContent::Construct()
{
    m_Text = ScriptStringNew("");
    m_Tooltip = ScriptStringNew("");
}

ScriptRef<GUIContent> GUIContent::New() { return NewConstructedScriptObject<GUIContent>(); }

ScriptRef<GUIContent> GUIContent::New(ScriptString* text)
{
    // Constructing first supplies the empty tooltip. A null text still replaces the empty one and
    // stays null.
    ScriptRef<GUIContent> content = New();
    content->m_Text = ScriptRef<ScriptString>(text);
    return content;
}

ScriptRef<GUIContent> GUIContent::New(ScriptString* text, Texture* image, ScriptString* tooltip)
{
    // Construct is skipped because all three fields are assigned here; null arguments are stored
    // as null, not as empty strings.
    ScriptRef<GUIContent> content = NewScriptObject<GUIContent>();
    content->m_Text = ScriptRef<ScriptString>(text);
    content->m_Image = ScriptRef<Texture>(image);
    content->m_Tooltip = ScriptRef<ScriptString>(tooltip);
    return content;
}

ScriptRef<GUIContent> GUIContent::NewCopy(GUIContent* other)
{
    if (other == nullptr)
        ScriptRaiseNullReference();
    // The copy refers to the same strings and texture, but refilling the source later leaves it as
    // it was.
    return New(other->m_Text.Get(), other->m_Image.Get(), other->m_Tooltip.Get());
}

ScriptRef<GUIContent> GUIContent::get_none() { return GetShared().none.ref; }
GUIContent* GUIContent::TextTemporary() { return GetShared().text.ref.Get(); }
GUIContent* GUIContent::ImageTemporary() { return GetShared().image.ref.Get(); }
GUIContent* GUIContent::TextImageTemporary() { return GetShared().textImage.ref.Get(); }

GUIContent* GUIContent::Temp(ScriptString* text)
{
    GUIContent* temporary = TextTemporary();
    temporary->m_Text = ScriptRef<ScriptString>(text);
    temporary->m_Tooltip = ScriptStringNew("");
    return temporary;
}

GUIContent* GUIContent::Temp(Texture* image)
{
    GUIContent* temporary = ImageTemporary();
    temporary->m_Image = ScriptRef<Texture>(image);
    temporary->m_Tooltip = ScriptStringNew("");
    return temporary;
}

void GUIContent::ClearTemporaries()
{
    // Storing null drops the references to the caller's text and texture, so the shared objects do
    // not keep them alive between passes.
    Shared& s = GetShared();
    s.text.ref->m_Text = nullptr;
    s.text.ref->m_Tooltip = ScriptStringNew("");
    s.image.ref->m_Image = nullptr;
    s.image.ref->m_Tooltip = ScriptStringNew("");
    s.textImage.ref->m_Text = nullptr;
    s.textImage.ref->m_Image = nullptr;
}

void RegisterGUIContentClass(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* content = RegisterScriptClassOf<GUIContent>(image, "OrvexEngine", "GUIContent", nullptr);
    content->typeFlags |= kScriptTypeAttrSerializable;
    EnsureScriptField(content, "m_Text", ScriptTypeOf(c.string), kScriptFieldPrivate, 16);
    EnsureScriptField(content, "m_Image", ScriptTypeFor<Texture*>(), kScriptFieldPrivate, 24);
    EnsureScriptField(content, "m_Tooltip", ScriptTypeOf(c.string), kScriptFieldPrivate, 32);
    EnsureScriptMethod<&GUIContent::Construct>(content, ".ctor", 0);
}
} // namespace OrvexEngine
