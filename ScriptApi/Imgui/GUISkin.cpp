/*
 * Keeps a skin's built-in and custom styles in a table looked up by name without regard to case,
 * and holds the one skin in use. Setters go through Apply, which rebuilds the whole table, while
 * look-ups build it when there is none yet. A name that is not found yields an error style shared
 * by all skins. Activate makes a skin current, passes its font to GUIStyle and calls the
 * skinChanged listeners. The registration at the end describes the object layout to the script
 * runtime, so its offsets must agree with the C++ fields.
 */
#include "ScriptApi/Imgui/GUISkin.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/UnicodeTables.h"
#include "ScriptApi/Rendering/TextGenerator.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace OrvexEngine
{
namespace guiskin_detail
{
struct SkinSlotName
{
    const char* style;
    const char* field;
};
// The position in this table is the GUISkinSlot value, and registration derives each field's
// offset from it, so the order must match both the enumeration and the slots in the object.
const SkinSlotName kSkinSlots[kGUISkinSlotCount] = {
    { "box", "m_box" },
    { "button", "m_button" },
    { "toggle", "m_toggle" },
    { "label", "m_label" },
    { "textfield", "m_textField" },
    { "textarea", "m_textArea" },
    { "window", "m_window" },
    { "horizontalslider", "m_horizontalSlider" },
    { "horizontalsliderthumb", "m_horizontalSliderThumb" },
    { "verticalslider", "m_verticalSlider" },
    { "verticalsliderthumb", "m_verticalSliderThumb" },
    { "horizontalscrollbar", "m_horizontalScrollbar" },
    { "horizontalscrollbarthumb", "m_horizontalScrollbarThumb" },
    { "horizontalscrollbarleftbutton", "m_horizontalScrollbarLeftButton" },
    { "horizontalscrollbarrightbutton", "m_horizontalScrollbarRightButton" },
    { "verticalscrollbar", "m_verticalScrollbar" },
    { "verticalscrollbarthumb", "m_verticalScrollbarThumb" },
    { "verticalscrollbarupbutton", "m_verticalScrollbarUpButton" },
    { "verticalscrollbardownbutton", "m_verticalScrollbarDownButton" },
    { "scrollview", "m_ScrollView" },
};
// The slots as the table takes them: the window before the text field and text area.
const int32_t kSkinTableOrder[kGUISkinSlotCount] = { 0, 1, 2, 3, 6, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 };

// Never released: nothing is freed while the process exits.
ScriptStatic<GUISkin> s_CurrentSkin;
ScriptStatic<GUIStyle> s_ErrorStyle;
ScriptStatic<ScriptDelegate> s_SkinChanged;
ScriptClass* s_SkinChangedClass = nullptr;

// Ordinal comparison ignoring case: each unit upper-cased without culture rules.
std::u16string StyleKey(const ScriptString* name)
{
    // A null name gives the same empty key as an empty one. "Button" and "button" both become
    // "BUTTON".
    std::u16string key;
    if (name == nullptr)
        return key;
    key.assign(name->Chars(), size_t(name->m_Length));
    for (char16_t& unit : key)
        unit = UnicodeSimpleUpper(unit);
    return key;
}
} // namespace guiskin_detail

using namespace guiskin_detail;

// The map serves look-ups but has no fixed order, so the list keeps the order in which GetStyles
// returns the styles.
struct GUISkin::StyleTable
{
    std::unordered_map<std::u16string, ScriptRef<GUIStyle>> byName;
    std::vector<ScriptRef<GUIStyle>> inOrder;
};

const char* GetGUISkinSlotStyleName(GUISkinSlot slot) { return kSkinSlots[int32_t(slot)].style; }
const char* GetGUISkinSlotFieldName(GUISkinSlot slot) { return kSkinSlots[int32_t(slot)].field; }

// ---- GUISettings ---------------------------------------------------------------------------------

ScriptRef<GUISettings> GUISettings::New() { return NewConstructedScriptObject<GUISettings>(); }

void GUISettings::Construct()
{
    m_DoubleClickSelectsWord = true;
    m_TripleClickSelectsLine = true;
    m_CursorColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_CursorFlashSpeed = -1.0f;
    m_SelectionColor = Color(0.5f, 0.5f, 1.0f, 1.0f);
}

// A negative speed means not set and asks the engine; the constructor's -1 does so, while 0 counts
// as a set value.
float GUISettings::get_cursorFlashSpeed() { return m_CursorFlashSpeed >= 0.0f ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed(); }

float GUISettings::Internal_GetCursorFlashSpeed() { return ORVEX_ICALL("OrvexEngine.GUISettings::Internal_GetCursorFlashSpeed()", float())(); }

// ---- GUISkin -------------------------------------------------------------------------------------

GUISkin::~GUISkin() { delete m_StyleTable; }

void GUISkin::Construct()
{
    ScriptableObject::Construct();
    m_Settings = GUISettings::New();
    // The one element starts as null, which BuildStyleCache skips.
    m_CustomStyles = ScriptArrayNew(ScriptClassOf<GUIStyle>(), 1);
}

void GUISkin::Apply()
{
    // Missing custom styles are only logged; the table is still built from the built-in slots.
    if (!m_CustomStyles)
    {
        ScriptRef<ScriptString> message = ScriptStringNew("SetupStyles: Project has invalid GUISkin, with no custom styles");
        Debug::Log(message.Get());
    }
    BuildStyleCache();
}

ScriptRef<Font> GUISkin::get_font() { return m_Font; }

void GUISkin::set_font(Font* value)
{
    m_Font = ScriptRef<Font>(value);
    // The default font follows only the skin in use; another skin's font takes effect when
    // Activate runs. The second test makes sure that a current skin is set at all, whatever
    // op_Equality makes of null.
    if (Object::op_Equality(s_CurrentSkin.ref.Get(), this) && s_CurrentSkin.ref)
        GUIStyle::SetDefaultFont(m_Font.Get());
    Apply();
}

void GUISkin::SetSlot(GUISkinSlot slot, GUIStyle* style)
{
    // A null style is accepted: the rebuild in Apply fills the slot with a new one.
    m_Styles[int32_t(slot)] = ScriptRef<GUIStyle>(style);
    Apply();
}

void GUISkin::set_customStyles(ScriptArray* styles)
{
    m_CustomStyles = ScriptRef<ScriptArray>(styles);
    Apply();
}

void GUISkin::BuildStyleCache()
{
    // Filled first, because the loop below names the style in every slot and would otherwise meet
    // a null.
    for (ScriptRef<GUIStyle>& slot : m_Styles)
        if (!slot)
            slot = GUIStyle::New();
    delete m_StyleTable;
    m_StyleTable = new StyleTable();
    StyleTable& table = *m_StyleTable;
    for (int32_t slot : kSkinTableOrder)
    {
        ScriptRef<ScriptString> name = ScriptStringNew(kSkinSlots[slot].style);
        const std::u16string key = StyleKey(name.Get());
        if (!table.byName.emplace(key, m_Styles[slot]).second)
            RaiseScriptException(ScriptGetCorlibClasses().argumentException, "An element with the same key already exists in the dictionary.");
        table.inOrder.push_back(m_Styles[slot]);
        // The slot decides the name: a style put into the button slot is renamed "button",
        // whatever it was called before.
        m_Styles[slot]->set_name(name.Get());
    }
    if (m_CustomStyles)
        for (size_t i = 0; i < ScriptArrayLength(m_CustomStyles.Get()); ++i)
        {
            ScriptRef<GUIStyle> style = ArrayElement<GUIStyle>(m_CustomStyles.Get(), i);
            if (!style)
                continue;
            ScriptRef<ScriptString> name = style->get_name();
            // A custom name must differ, ignoring case, from the built-in names and the earlier
            // custom ones: "Box" has the same key as the built-in "box" and raises. A single
            // unnamed style fits under the empty key, a second one raises.
            if (!table.byName.emplace(StyleKey(name.Get()), style).second)
                RaiseScriptException(ScriptGetCorlibClasses().argumentException, "An element with the same key already exists in the dictionary.");
            table.inOrder.push_back(style);
        }
    // The error style is shared by all skins and set up again on each build, which undoes changes
    // made to its stretching or text colour since.
    ScriptRef<GUIStyle> error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
}

ScriptRef<GUIStyle> GUISkin::FindStyle(ScriptString* name)
{
    // A destroyed skin can still be referenced from script code; that is reported in the log and
    // answered with null instead of an exception.
    if (!Object::op_Implicit(this))
    {
        ScriptRef<ScriptString> message = ScriptStringNew("You cannot call GetStyle on a GUISkin that has been destroyed.");
        Debug::LogError(message.Get());
        return nullptr;
    }
    if (m_StyleTable == nullptr)
        BuildStyleCache();
    const auto found = m_StyleTable->byName.find(StyleKey(name));
    return found != m_StyleTable->byName.end() ? found->second : ScriptRef<GUIStyle>();
}

ScriptRef<GUIStyle> GUISkin::GetStyle(ScriptString* name)
{
    if (ScriptRef<GUIStyle> found = FindStyle(name))
        return found;
    std::string text = "Unable to find style '" + (name != nullptr ? ScriptStringToUtf8(name) : std::string()) + "' in skin '";
    text += ScriptStringToUtf8(get_name().Get()) + "' ";
    if (ScriptRef<Event> current = Event::get_current())
        text += std::to_string(int32_t(current->get_type()));
    else
        text += "<called outside OnGUI>";
    ScriptRef<ScriptString> message = ScriptStringNew(text.c_str());
    Debug::LogWarning(message.Get());
    // Callers get a visible red style in place of null, so drawing goes on after the warning.
    return get_error();
}

ScriptRef<GUIStyle> GUISkin::GetStyle(const char* name)
{
    ScriptRef<ScriptString> text = ScriptStringNew(name);
    return GetStyle(text.Get());
}

ScriptRef<ScriptArray> GUISkin::GetStyles()
{
    if (m_StyleTable == nullptr)
        BuildStyleCache();
    ScriptRef<ScriptArray> styles = ScriptArrayNew(ScriptClassOf<GUIStyle>(), m_StyleTable->inOrder.size());
    for (size_t i = 0; i < m_StyleTable->inOrder.size(); ++i)
    {
        ScriptObject* style = m_StyleTable->inOrder[i].Get();
        // The array element is written as a raw pointer, so the array's own reference has to be
        // counted by hand. Without it the style could be released while the table still holds it.
        style->Retain();
        styles->At<ScriptObject*>(i) = style;
    }
    return styles;
}

void GUISkin::Activate()
{
    // Set before the listeners run, so they already find this skin through get_current. The local
    // reference below keeps the delegate alive even if a listener removes itself during the call.
    s_CurrentSkin.ref = ScriptRef<GUISkin>(this);
    GUIStyle::SetDefaultFont(m_Font.Get());
    if (ScriptRef<ScriptDelegate> changed = s_SkinChanged.ref)
        static_cast<SkinChangedDelegate*>(changed.Get())->Invoke();
}

ScriptRef<GUISkin> GUISkin::get_current() { return s_CurrentSkin.ref; }

void GUISkin::ResetCurrent()
{
    s_CurrentSkin.ref = nullptr;
    s_ErrorStyle.ref = nullptr;
}

ScriptRef<GUIStyle> GUISkin::get_error()
{
    if (!s_ErrorStyle.ref)
        s_ErrorStyle.ref = GUIStyle::New();
    return s_ErrorStyle.ref;
}

ScriptClass* GUISkin::SkinChangedDelegate::GetScriptClass() { return s_SkinChangedClass; }
void GUISkin::add_skinChanged(SkinChangedDelegate* callback) { s_SkinChanged.ref = ScriptDelegateCombine(s_SkinChanged.ref.Get(), callback); }
void GUISkin::remove_skinChanged(SkinChangedDelegate* callback) { s_SkinChanged.ref = ScriptDelegateRemove(s_SkinChanged.ref.Get(), callback); }

void RegisterGUISkinClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* settings = RegisterScriptClassOf<GUISettings>(image, "OrvexEngine", "GUISettings", nullptr);
    settings->typeFlags |= kScriptTypeAttrSerializable;
    // The fields' offsets: two flags at 16 and 17, the colour at 20, the speed at 36, the
    // selection colour at 40.
    static_assert(sizeof(GUISettings) == 56, "the settings' fields follow the header as registered");
    // The two flags fill bytes 16 and 17, and the colour starts at the next multiple of four, 20.
    // Its four floats end at 36, the speed ends at 40, and the second colour ends at 56, the size
    // asserted above.
    EnsureScriptField(settings, "m_DoubleClickSelectsWord", ScriptTypeOf(c.boolean), kScriptFieldPrivate, 16);
    EnsureScriptField(settings, "m_TripleClickSelectsLine", ScriptTypeOf(c.boolean), kScriptFieldPrivate, 17);
    EnsureScriptField(settings, "m_CursorColor", ScriptTypeFor<Color>(), kScriptFieldPrivate, 20);
    EnsureScriptField(settings, "m_CursorFlashSpeed", ScriptTypeOf(c.single), kScriptFieldPrivate, 36);
    EnsureScriptField(settings, "m_SelectionColor", ScriptTypeFor<Color>(), kScriptFieldPrivate, 40);
    EnsureScriptMethod<&GUISettings::Construct>(settings, ".ctor", 0);

    ScriptClass* skin = RegisterScriptClassOf<GUISkin>(image, "OrvexEngine", "GUISkin", ScriptClassOf<ScriptableObject>());
    skin->typeFlags |= kScriptTypeAttrSerializable;
    // The font after the engine object's handle, the twenty slots, the custom styles, the settings.
    static_assert(sizeof(GUISkin) == sizeof(ScriptableObject) + 24 * sizeof(void*), "the skin's fields follow its base as registered");
    constexpr int32_t kFont = int32_t(sizeof(ScriptableObject));
    EnsureScriptField(skin, "m_Font", ScriptTypeFor<Font*>(), kScriptFieldPrivate, kFont);
    // Slot 0 lies 8 bytes after the font and slot 19 at 8 + 8 * 19 = 160, so the custom styles
    // follow at 168 and the settings at 176. The last of the 24 pointers counted above is the
    // style table's, which is not registered as a field.
    for (int32_t i = 0; i < kGUISkinSlotCount; ++i)
        EnsureScriptField(skin, kSkinSlots[i].field, ScriptTypeFor<GUIStyle*>(), kScriptFieldPrivate, kFont + 8 + 8 * i);
    EnsureScriptField(skin, "m_CustomStyles", ScriptTypeOf(ScriptArrayClassOf(ScriptClassOf<GUIStyle>())), kScriptFieldPrivate, kFont + 168);
    EnsureScriptField(skin, "m_Settings", ScriptTypeFor<GUISettings*>(), kScriptFieldPrivate, kFont + 176);
    EnsureScriptMethod<&GUISkin::Construct>(skin, ".ctor", 0);
    EnsureScriptMethod<&GUISkin::OnEnable>(skin, "OnEnable", 0);
    // Registered after the skin, whose class it is given, and stored in the class slot so that the
    // delegate's C++ type can be matched to it.
    s_SkinChangedClass = ScriptRegisterDelegateType(image, "OrvexEngine", "SkinChangedDelegate", {}, ScriptTypeOf(c.voidClass), skin);
    ScriptClassSlot<GUISkin::SkinChangedDelegate>::klass = s_SkinChangedClass;
}
} // namespace OrvexEngine
