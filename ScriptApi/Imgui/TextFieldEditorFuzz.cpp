// Fuzz target: the immediate-mode GUI's text editor and styles over arbitrary bytes. The input
// is read as a stream of choices:
//   - a style record filled from the bytes (alignment, image position, clipping, fixed sizes,
//     font size and style, offsets, content offset, a font instance ID, flags), read back
//     through the script-side getters and measured (sizes, heights, widths, cursor positions
//     and indices, characters that fit);
//   - a skin whose custom styles carry names from the bytes (duplicates raise, caught), then
//     looked up by names from the bytes, the found styles read back;
//   - the editor's text (UTF-16 units) and the copy buffer, then a sequence of editor steps:
//     the 46 numbered operations, insertions, cursor and selection stores, word and paragraph
//     selection, key events of the editor's descriptors, replacements, pastes, mouse placement
//     and scrolling, the field switching between one and several lines and password mode.
// After every step the cursor and selection indices must lie inside the text (0..length);
// anything else aborts. Script exceptions (a refused call) are caught.
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUIContent.h"
#include "ScriptApi/Imgui/GUISkin.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Imgui/TextFieldEditor.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "ScriptApi/ScriptApi.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace textfieldeditorfuzz_detail
{
namespace api = OrvexEngine;

bool SilenceFuzzLog(const LogEntry&, void*) { return true; }

bool StartFuzzHost()
{
    AddLogListener(&SilenceFuzzLog, nullptr);
    // The native classes a skin and its styles reach: behaviours (a skin is a scriptable
    // object), textures, shaders and fonts.
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterMonoTypes();
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterShadingClasses);
    AddClassRegistrationFunction(&RegisterTextRenderingClasses);
    if (!IsObjectModelInitialized())
        InitializeObjectModel();
    RegisterScriptApiClasses();
    RegisterEngineBindings();
    InstallScriptingObjectInterface();
    StartScriptRuntime("Managed", "Managed", 0, nullptr);
    TextRendering::InitializeTextRenderingModule();
    api::Event::Internal_MakeMasterEventCurrent(0);
    return true;
}

// The input as a stream: past its end every read answers zero.
struct FuzzBytes
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Done() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int32_t Int()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(Byte()) << (8 * i);
        return int32_t(v);
    }
    float Float()
    {
        const int32_t bits = Int();
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        return f;
    }
    // A small signed number: most steps want indices and offsets near the text.
    int32_t Small() { return int32_t(int8_t(Byte())); }
    std::u16string Units(size_t most)
    {
        const size_t count = Byte() % (most + 1);
        std::u16string text;
        for (size_t i = 0; i < count && !Done(); ++i)
        {
            // Half the units from a small alphabet of word, punctuation, blank and line-break
            // characters, so the boundary searches meet every class; the rest anything.
            const uint8_t kind = Byte();
            static const char16_t kAlphabet[] = u"ab .,'\n\r\t-9Z\u00e9\u4e2d";
            if (kind & 1)
                text.push_back(kAlphabet[(kind >> 1) % (sizeof(kAlphabet) / sizeof(kAlphabet[0]) - 1)]);
            else
                text.push_back(char16_t(Byte() | (uint16_t(Byte()) << 8)));
        }
        return text;
    }
};

ScriptRef<ScriptString> StringOf(const std::u16string& text) { return ScriptStringNewUtf16(text.data(), text.size()); }

void Check(const api::TextFieldEditor& editor)
{
    const int32_t length = editor.content && editor.content->m_Text ? editor.content->m_Text->m_Length : 0;
    if (editor.m_CursorIndex < 0 || editor.m_CursorIndex > length || editor.m_SelectIndex < 0 || editor.m_SelectIndex > length)
        std::abort();
}

template<class F>
void Guarded(F&& step)
{
    try
    {
        step();
    }
    catch (const ScriptExceptionError&)
    {
    }
}

void FillStyle(api::GUIStyle& style, FuzzBytes& in)
{
    auto* value = static_cast<GUIStyleValue*>(style.m_Ptr);
    value->alignment = in.Small();
    value->imagePosition = in.Small();
    value->textClipping = in.Small();
    value->wordWrap = (in.Byte() & 1) != 0;
    value->richText = (in.Byte() & 1) != 0;
    value->fixedWidth = in.Float();
    value->fixedHeight = in.Float();
    value->fontSize = in.Int();
    value->fontStyle = in.Small();
    RectOffsetValue* offsets[] = { &value->border, &value->margin, &value->padding, &value->overflow };
    for (RectOffsetValue* offset : offsets)
    {
        offset->m_Left = in.Small();
        offset->m_Right = in.Small();
        offset->m_Top = in.Small();
        offset->m_Bottom = in.Small();
    }
    value->contentOffset = Vector2f(in.Float(), in.Float());
    // A font ID of whatever object, or none.
    value->font = (in.Byte() & 3) == 0 ? in.Int() : 0;
    value->stretchWidth = (in.Byte() & 1) != 0;
    value->stretchHeight = (in.Byte() & 1) != 0;
}

void ReadStyle(api::GUIStyle& style, api::GUIContent* content, FuzzBytes& in)
{
    Guarded([&] {
        (void)style.get_alignment();
        (void)style.get_imagePosition();
        (void)style.get_clipping();
        (void)style.get_fixedWidth();
        (void)style.get_fontSize();
        (void)style.get_isHeightDependantOnWidth();
        (void)style.get_padding()->get_left();
        (void)style.get_lineHeight();
        (void)style.get_font();
    });
    const api::Rect position(in.Float(), in.Float(), in.Float(), in.Float());
    const float width = in.Float();
    const int32_t index = in.Small();
    Guarded([&] { (void)style.CalcSize(content); });
    Guarded([&] { (void)style.CalcSizeWithConstraints(content, api::Vector2(width, in.Float())); });
    Guarded([&] { (void)style.CalcHeight(content, width); });
    Guarded([&] {
        float low = 0.0f, high = 0.0f;
        style.CalcMinMaxWidth(content, low, high);
    });
    Guarded([&] { (void)style.CalcScreenSize(api::Vector2(width, in.Float())); });
    Guarded([&] { (void)style.GetNumCharactersThatFitWithinWidth(content->m_Text.Get(), width); });
    Guarded([&] { (void)style.GetCursorPixelPosition(position, content, index); });
    Guarded([&] { (void)style.GetCursorStringIndex(position, content, api::Vector2(in.Float(), in.Float())); });
}

const char* const kKeys[] = { "left", "right", "up", "down", "#left", "#right", "#up", "#down", "home", "end", "#home", "#end",
                              "^left", "^right", "^up", "^down", "#^left", "#^right", "%left", "%right", "&left", "&right", "delete",
                              "backspace", "^backspace", "&backspace", "%backspace", "^delete", "#delete", "^insert", "#insert",
                              "^a", "^c", "^x", "^v", "%a", "%c", "%x", "%v", "^d", "^h", "^b", "^f", "^e", "x", "[+]", "tab" };

void RunEditor(api::TextFieldEditor& editor, FuzzBytes& in)
{
    for (int step = 0; step < 256 && !in.Done(); ++step)
    {
        const uint8_t choice = in.Byte();
        Guarded([&] {
            if (choice < api::kEditOperationCount)
            {
                editor.PerformOperation(api::EditOperation(choice));
                return;
            }
            switch (choice % 16)
            {
                case 0: editor.Insert(char16_t(in.Byte() | (uint16_t(in.Byte()) << 8))); break;
                case 1: editor.set_cursorIndex(in.Small()); break;
                case 2: editor.set_selectIndex(in.Small()); break;
                case 3: editor.SelectCurrentWord(); break;
                case 4: editor.SelectCurrentParagraph(); break;
                case 5: editor.multiline = !editor.multiline; break;
                case 6: editor.isPasswordField = !editor.isPasswordField; break;
                case 7:
                {
                    ScriptRef<api::Event> key = api::Event::KeyboardEvent(kKeys[in.Byte() % (sizeof(kKeys) / sizeof(kKeys[0]))]);
                    editor.HandleKeyEvent(key.Get());
                    break;
                }
                case 8: editor.ReplaceSelection(in.Units(8)); break;
                case 9: editor.set_text(StringOf(in.Units(32)).Get()); break;
                case 10:
                {
                    const std::u16string units = in.Units(16);
                    SetSystemCopyBuffer(ScriptStringToUtf8(StringOf(units).Get()).c_str());
                    break;
                }
                case 11: editor.DeleteSelection(); break;
                case 12: editor.MoveCursorToPosition(api::Vector2(float(in.Small()), float(in.Small()))); break;
                case 13: editor.SelectToPosition(api::Vector2(float(in.Small()), float(in.Small()))); break;
                case 14:
                    editor.SetDragSelectsWholeUnits((in.Byte() & 1) != 0);
                    editor.SetDragSnap((in.Byte() & 1) != 0 ? api::DragSnap::Paragraph : api::DragSnap::Word);
                    break;
                default:
                    editor.set_position(api::Rect(0.0f, 0.0f, float(in.Byte()), float(in.Byte())));
                    editor.UpdateScrollOffset();
                    break;
            }
        });
        Check(editor);
    }
}

void RunSkin(api::GUISkin& skin, FuzzBytes& in)
{
    const size_t count = in.Byte() % 4;
    ScriptRef<ScriptArray> custom = ScriptArrayNew(api::ScriptClassOf<api::GUIStyle>(), count);
    for (size_t i = 0; i < count; ++i)
    {
        ScriptRef<api::GUIStyle> style = (in.Byte() & 7) == 0 ? ScriptRef<api::GUIStyle>() : api::GUIStyle::New();
        if (!style)
            continue;
        style->set_name(StringOf(in.Units(6)).Get());
        // The array holds its own reference.
        style->Retain();
        custom->At<ScriptObject*>(i) = style.Get();
    }
    Guarded([&] { skin.set_customStyles(custom.Get()); });
    for (int lookups = in.Byte() % 4; lookups > 0; --lookups)
        Guarded([&] {
            if (ScriptRef<api::GUIStyle> found = skin.FindStyle(StringOf(in.Units(6)).Get()))
            {
                (void)found->get_name();
                (void)found->get_fixedHeight();
                (void)found->get_normal()->get_textColor();
            }
        });
}
} // namespace textfieldeditorfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace textfieldeditorfuzz_detail;
    static const bool started = StartFuzzHost();
    (void)started;
    static ScriptRef<api::GUISkin>* skin = [] {
        auto* kept = new ScriptRef<api::GUISkin>(api::ScriptableObject::CreateInstance<api::GUISkin>());
        return kept;
    }();
    FuzzBytes in{ data, size };

    ScriptRef<api::GUIStyle> style = api::GUIStyle::New();
    FillStyle(*style, in);
    ScriptRef<api::GUIContent> content = api::GUIContent::New(StringOf(in.Units(24)).Get());
    ReadStyle(*style, content.Get(), in);

    if (*skin)
        RunSkin(**skin, in);

    ScriptRef<api::TextFieldEditor> editor = api::TextFieldEditor::New();
    editor->set_text(StringOf(in.Units(48)).Get());
    SetSystemCopyBuffer(ScriptStringToUtf8(StringOf(in.Units(16)).Get()).c_str());
    editor->multiline = (in.Byte() & 1) != 0;
    editor->isPasswordField = (in.Byte() & 3) == 0;
    if ((in.Byte() & 1) != 0)
        editor->style = style;
    Check(*editor);
    RunEditor(*editor, in);
    return 0;
}
