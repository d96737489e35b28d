#include "ScriptApi/Imgui/GUI.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Imgui/SliderHandler.h"
#include "ScriptApi/Rendering/TextGenerator.h"

namespace OrvexEngine
{
namespace gui_detail
{
// The names whose hashes seed each control kind's ID requests.
const char* const kControlKindNames[kGUIControlKindCount] = { "Box", "Button", "RepeatButton", "Toggle", "ButtonGrid", "Slider", "Window" };

// GUI's static fields. Never released: nothing is freed while the process exits.
struct Statics
{
    float scrollStepSize = 0.0f;
    int32_t hotTextField = 0;
    int32_t controlHashes[kGUIControlKindCount] = {};
    int32_t scrollTroughSide = 0;
    DateTime nextScrollStepTime{ 0 };
    ScriptStatic<GUISkin> currentSkin;
    ScriptStatic<ScriptList> scrollViewStates;
};
Statics& GetStatics()
{
    static Statics* statics = new Statics();
    return *statics;
}

ScriptStatic<GUISkin> s_CurrentSkin;
ScriptStatic<ScriptDelegate> s_SkinChanged;
ScriptClass* s_SkinChangedClass = nullptr;
GUI::NowSource s_NowSource = nullptr;

// The string hash the seeds are made with: over the name's UTF-16 units, so the same names give
// the same seeds on every platform and run.
int32_t StringHash(const char* name)
{
    uint32_t hash = 2166136261u;
    for (const char* p = name; *p != '\0'; ++p)
    {
        hash ^= uint32_t(uint16_t(uint8_t(*p)));
        hash *= 16777619u;
    }
    return int32_t(hash);
}
} // namespace gui_detail

using namespace gui_detail;

// ---- GUISkin ----------------------------------------------------------------------------------------

ScriptClass* GUISkin::SkinChangedDelegate::GetScriptClass() { return s_SkinChangedClass; }

void GUISkin::set_font(Font* value)
{
    m_Font = ScriptRef<Font>(value);
    if (s_CurrentSkin.ref.Get() == this)
        GUIStyle::SetDefaultFont(value);
}

void GUISkin::Activate()
{
    s_CurrentSkin.ref = ScriptRef<GUISkin>(this);
    GUIStyle::SetDefaultFont(m_Font.Get());
    if (ScriptRef<ScriptDelegate> changed = s_SkinChanged.ref)
        static_cast<SkinChangedDelegate*>(changed.Get())->Invoke();
}

ScriptRef<GUISkin> GUISkin::get_current() { return s_CurrentSkin.ref; }

void GUISkin::add_skinChanged(SkinChangedDelegate* callback) { s_SkinChanged.ref = ScriptDelegateCombine(s_SkinChanged.ref.Get(), callback); }
void GUISkin::remove_skinChanged(SkinChangedDelegate* callback) { s_SkinChanged.ref = ScriptDelegateRemove(s_SkinChanged.ref.Get(), callback); }

// ---- GUI --------------------------------------------------------------------------------------------

void GUI::StaticConstructor()
{
    Statics& s = GetStatics();
    s.scrollStepSize = 10.0f;
    s.hotTextField = -1;
    for (int32_t i = 0; i < kGUIControlKindCount; ++i)
        s.controlHashes[i] = StringHash(kControlKindNames[i]);
    s.scrollViewStates.ref = NewScriptList(ScriptGetCorlibClasses().object);
    s.nextScrollStepTime = GetNow();
}

float GUI::get_scrollStepSize() { return GetStatics().scrollStepSize; }
int32_t GUI::get_hotTextField() { return GetStatics().hotTextField; }
void GUI::set_hotTextField(int32_t value) { GetStatics().hotTextField = value; }
int32_t GUI::GetControlKindHash(GUIControlKind kind) { return GetStatics().controlHashes[int32_t(kind)]; }
ScriptRef<ScriptList> GUI::get_scrollViewStates()
{
    Statics& s = GetStatics();
    if (!s.scrollViewStates.ref)
        s.scrollViewStates.ref = NewScriptList(ScriptGetCorlibClasses().object);
    return s.scrollViewStates.ref;
}
int32_t GUI::get_scrollTroughSide() { return GetStatics().scrollTroughSide; }
void GUI::set_scrollTroughSide(int32_t value) { GetStatics().scrollTroughSide = value; }
DateTime GUI::get_nextScrollStepTime() { return GetStatics().nextScrollStepTime; }
void GUI::set_nextScrollStepTime(DateTime value) { GetStatics().nextScrollStepTime = value; }

ScriptRef<GUISkin> GUI::get_skin()
{
    GUIUtility::RequireOnGUI();
    return GetStatics().currentSkin.ref;
}

void GUI::set_skin(GUISkin* value)
{
    GUIUtility::RequireOnGUI();
    ApplySkin(value);
}

void GUI::ApplySkin(GUISkin* skin)
{
    ScriptRef<GUISkin> applied(skin);
    if (!Object::op_Implicit(skin))
        applied = GUIUtility::GetDefaultSkin();
    GetStatics().currentSkin.ref = applied;
    if (!applied)
        ScriptRaiseNullReference(); // no skin at all: nothing to make current
    applied->Activate();
}

void GUI::Label(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireOnGUI();
    if (style == nullptr)
        ScriptRaiseNullReference();
    DoLabel(position, content, style->m_Ptr);
}

void GUI::DoLabel(Rect position, GUIContent* content, void* style)
{
    ORVEX_ICALL("OrvexEngine.GUI::INTERNAL_CALL_DoLabel(OrvexEngine.Rect&,OrvexEngine.GUIContent,System.IntPtr)", void(Rect*, ScriptObject*, void*))(
        &position, content, style);
}

void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireOnGUI();
    const int32_t id = GUIUtility::GetControlID(GetControlKindHash(GUIControlKind::Box), FocusType::Passive);
    ScriptRef<Event> current = Event::get_current();
    if (current && current->get_type() == EventType::Repaint)
    {
        if (style == nullptr)
            ScriptRaiseNullReference();
        style->Draw(position, content, id);
    }
}

bool GUI::get_changed() { return ORVEX_ICALL("OrvexEngine.GUI::get_changed()", int32_t())() != 0; }
void GUI::set_changed(bool value) { ORVEX_ICALL("OrvexEngine.GUI::set_changed(System.Boolean)", void(int32_t))(value ? 1 : 0); }
bool GUI::get_usePageScrollbars() { return ORVEX_ICALL("OrvexEngine.GUI::get_usePageScrollbars()", int32_t())() != 0; }
void GUI::InternalRepaintEditorWindow() { ORVEX_ICALL("OrvexEngine.GUI::InternalRepaintEditorWindow()", void())(); }

float GUI::Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb, bool horiz, int32_t id)
{
    GUIUtility::RequireOnGUI();
    if (id == 0)
        id = GUIUtility::GetControlID(GetControlKindHash(GUIControlKind::Slider), FocusType::Passive, position);
    SliderHandler handler(position, value, size, start, end, slider, thumb, horiz, id);
    return handler.Handle();
}

DateTime GUI::GetNow() { return s_NowSource != nullptr ? s_NowSource() : DateTime::get_Now(); }
void GUI::SetNowSource(NowSource source) { s_NowSource = source; }

void RegisterGUIClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* skin = RegisterScriptClassOf<GUISkin>(image, "OrvexEngine", "GUISkin", ScriptClassOf<ScriptableObject>());
    skin->typeFlags |= kScriptTypeAttrSerializable;
    static_assert(sizeof(GUISkin) == sizeof(ScriptableObject) + sizeof(void*), "the font is the skin's first field");
    EnsureScriptField(skin, "m_Font", ScriptTypeFor<Font*>(), kScriptFieldPrivate, int32_t(sizeof(ScriptableObject)));
    s_SkinChangedClass = ScriptRegisterDelegateType(image, "OrvexEngine", "SkinChangedDelegate", {}, ScriptTypeOf(c.voidClass), skin);
    ScriptClassSlot<GUISkin::SkinChangedDelegate>::klass = s_SkinChangedClass;

    ScriptClass* gui = RegisterStaticScriptClassOf<GUI>(image, "OrvexEngine", "GUI");
    EnsureScriptMethod<&GUI::InternalRepaintEditorWindow>(gui, "InternalRepaintEditorWindow", 0);
    GUI::StaticConstructor();
}
} // namespace OrvexEngine
