// The script-side GUI style: screen sizes from a content size (padding rounded up, fixed sizes
// replacing it), state and offset views handed out once while held and writing into the style,
// copies independent of their source, the shared empty style, the skin's style table with its
// warning and error style, the table's slot names and refused custom names, the cursor's blink
// by the current skin's settings, and the text forms scripts print for a style and a text asset.
#include "ScriptApi/Imgui/GUIStyle.h"

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Imgui/GUISkin.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <iterator>
#include <string>
#include <vector>

namespace guistyletests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// The clock of the blink test. The native replacements are plain functions that capture nothing,
// so the value lives in a function static that the test writes through this reference and
// ReadFakeSeconds reads back.
float& FakeSeconds()
{
    static float seconds = 0.0f;
    return seconds;
}
float ReadFakeSeconds() { return FakeSeconds(); }
float NoFlashOffset() { return 0.0f; }
} // namespace guistyletests

using namespace guistyletests;

TEST(ScriptApiGUIStyle, TheScreenSizeAddsThePaddingRoundedUpUnlessAFixedSizeReplacesIt)
{
    ApiScope scope;
    ScriptRef<api::GUIStyle> style = api::GUIStyle::New();
    style->set_padding(api::RectOffset::New(2, 3, 1, 1).Get());
    struct Case
    {
        float fixedWidth, fixedHeight;
        api::Vector2 expected;
    };
    // Content of 10.2 by 5 with padding 2 + 3 across and 1 + 1 down gives 15.2, rounded up to 16,
    // and 7, which is whole already. In the other rows the fixed 40 or 12 is the entire size on
    // its axis, without padding, and the other axis is still computed.
    const Case cases[] = {
        { 0.0f, 0.0f, api::Vector2(16.0f, 7.0f) },
        { 40.0f, 0.0f, api::Vector2(40.0f, 7.0f) },
        { 0.0f, 12.0f, api::Vector2(16.0f, 12.0f) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixedWidth);
        // One style serves all rows, so both sizes are written each time; the 0 in the third row
        // takes back the 40 of the second.
        style->set_fixedWidth(c.fixedWidth);
        style->set_fixedHeight(c.fixedHeight);
        const api::Vector2 size = style->CalcScreenSize(api::Vector2(10.2f, 5.0f));
        EXPECT_FLOAT_EQ(c.expected.x, size.x);
        EXPECT_FLOAT_EQ(c.expected.y, size.y);
    }
}

TEST(ScriptApiGUIStyle, StateAndOffsetViewsAreHandedOutOnceAndWriteIntoTheStyle)
{
    ApiScope scope;
    ScriptRef<api::GUIStyle> style = api::GUIStyle::New();
    for (int32_t index = 0; index < 8; ++index)
    {
        SCOPED_TRACE(index);
        // The local reference matters: the style remembers its views only weakly, so the second
        // GetState can be relied on to return the same object only while this one is held.
        ScriptRef<api::GUIStyleState> view = style->GetState(index);
        ASSERT_TRUE(view);
        EXPECT_EQ(view.Get(), style->GetState(index).Get()) << "the same view while it is held";
        EXPECT_EQ(style.Get(), view->m_SourceStyle.Get()) << "the view keeps its style alive";
    }
    ScriptRef<api::RectOffset> margin = style->get_margin();
    EXPECT_EQ(margin.Get(), style->get_margin().Get());
    // The write goes through the held view and the read through the getter again; the padding
    // still at 0 shows that the two offsets don't share a record.
    margin->set_left(7);
    EXPECT_EQ(7, style->get_margin()->get_left());
    EXPECT_EQ(0, style->get_padding()->get_left()) << "each offset is its own";

    // Setting a state copies the given record: the style's view keeps its identity.
    ScriptRef<api::GUIStyleState> own = api::GUIStyleState::New();
    // A state made by New owns its record and starts with black text, so red is a value the style
    // can only have got from the copy.
    own->set_textColor(api::Color(1.0f, 0.0f, 0.0f, 1.0f));
    // Taken before the assignment, so that the comparison below can tell a copied record from a
    // replaced view.
    ScriptRef<api::GUIStyleState> focused = style->get_focused();
    style->set_focused(own.Get());
    EXPECT_EQ(focused.Get(), style->get_focused().Get());
    EXPECT_EQ(api::Color(1.0f, 0.0f, 0.0f, 1.0f), style->get_focused()->get_textColor());
    EXPECT_EQ(api::Color(0.0f, 0.0f, 0.0f, 1.0f), style->get_normal()->get_textColor()) << "only the focused state changed";
    const Raised raised = Catch([&] { style->set_hover(nullptr); });
    EXPECT_EQ("System.NullReferenceException", raised.className);
}

TEST(ScriptApiGUIStyle, ACopyTakesTheSettingsAndThenGoesItsOwnWay)
{
    ApiScope scope;
    ScriptRef<api::GUIStyle> source = api::GUIStyle::New();
    // Settings of several kinds are changed: name, number, flag, a padding side and a state's
    // colour. The last two are reached through views of nested records, which a copy has to
    // duplicate and not share.
    source->set_name(Text("Source").Get());
    source->set_fixedWidth(30.0f);
    source->set_wordWrap(true);
    source->set_alignment(4);
    source->get_padding()->set_top(3);
    source->get_active()->set_textColor(api::Color(0.0f, 1.0f, 0.0f, 1.0f));
    ScriptRef<api::GUIStyle> copy = api::GUIStyle::NewCopy(source.Get());
    EXPECT_EQ("Source", Utf8(copy->get_name()));
    EXPECT_EQ(30.0f, copy->get_fixedWidth());
    EXPECT_TRUE(copy->get_wordWrap());
    EXPECT_EQ(4, copy->get_alignment());
    EXPECT_EQ(3, copy->get_padding()->get_top());
    EXPECT_EQ(api::Color(0.0f, 1.0f, 0.0f, 1.0f), copy->get_active()->get_textColor());
    EXPECT_TRUE(copy->get_isHeightDependantOnWidth()) << "no fixed height, word wrap, an image beside the text";
    copy->set_fixedWidth(50.0f);
    copy->get_padding()->set_top(9);
    EXPECT_EQ(30.0f, source->get_fixedWidth());
    EXPECT_EQ(3, source->get_padding()->get_top());
    // Both temporaries live until the end of the expression, so two live views are compared and
    // not one address used twice.
    EXPECT_NE(copy->get_padding().Get(), source->get_padding().Get());
}

// The clip offset answers to both of its names: a value set through one reads back through the
// other.
TEST(ScriptApiGUIStyle, TheClipOffsetIsOneValueUnderBothItsNames)
{
    ApiScope scope;
    ScriptRef<api::GUIStyle> style = api::GUIStyle::New();
    style->set_clipOffset(api::Vector2(3.0f, -4.0f));
    EXPECT_EQ(api::Vector2(3.0f, -4.0f), style->get_Internal_clipOffset());
    style->set_Internal_clipOffset(api::Vector2(-7.5f, 2.0f));
    EXPECT_EQ(api::Vector2(-7.5f, 2.0f), style->get_clipOffset());
    EXPECT_EQ(api::Vector2(0.0f, 0.0f), style->get_contentOffset()) << "the content offset is another value";
}

TEST(ScriptApiGUIStyle, TheEmptyStyleIsSharedAndTheSkinAnswersMissingNamesWithItsErrorStyle)
{
    ApiScope scope;
    EXPECT_EQ(api::GUIStyle::get_none().Get(), api::GUIStyle::get_none().Get());
    ScriptRef<api::GUISkin> skin = api::ScriptableObject::CreateInstance<api::GUISkin>();
    ASSERT_TRUE(skin);
    skin->get_button()->set_fixedHeight(21.0f);
    EXPECT_EQ(skin->get_button().Get(), skin->FindStyle(Text("Button").Get()).Get()) << "names are found whatever their case";
    EXPECT_EQ(21.0f, skin->GetStyle("button")->get_fixedHeight());
    LogCapture log;
    EXPECT_FALSE(skin->FindStyle(Text("NoSuchStyle").Get()));
    EXPECT_EQ(0u, log.Entries().size()) << "FindStyle stays quiet";
    ScriptRef<api::GUIStyle> error = skin->GetStyle("NoSuchStyle");
    ASSERT_TRUE(error);
    EXPECT_EQ(1u, log.Count("NoSuchStyle")) << "GetStyle warns once per call";
    EXPECT_EQ(error.Get(), skin->GetStyle("AnotherMissing").Get()) << "one error style";

    // FromName searches the current skin, so the case without one needs it reset; clearing the log
    // keeps the GetStyle warnings out of what follows.
    api::GUISkin::ResetCurrent();
    log.Clear();
    EXPECT_EQ(api::GUISkin::get_error().Get(), api::GUIStyle::FromName(Text("button").Get()).Get()) << "without a current skin: the error style";
    EXPECT_EQ(1u, log.Count("There is no GUISkin"));
    skin->Activate();
    EXPECT_EQ(skin->get_button().Get(), api::GUIStyle::FromName(Text("button").Get()).Get());
    // The current skin is shared state that a later test would otherwise find still set.
    api::GUISkin::ResetCurrent();
}

TEST(ScriptApiGUIStyle, TheCursorBlinksByTheSkinsFlashSpeed)
{
    ApiScope scope;
    FakeNative("OrvexEngine.Time::get_realtimeSinceStartup", &ReadFakeSeconds);
    FakeNative("OrvexEngine.GUIStyle::Internal_GetCursorFlashOffset", &NoFlashOffset);
    ScriptRef<api::GUISkin> skin = api::ScriptableObject::CreateInstance<api::GUISkin>();
    ASSERT_TRUE(skin);
    skin->Activate();
    const api::Color cursor(0.2f, 0.4f, 0.6f, 1.0f), hidden(0.0f, 0.0f, 0.0f, 0.0f);
    skin->get_settings()->set_cursorColor(cursor);
    struct Case
    {
        float speed, seconds;
        bool visible;
    };
    // The speed is the length of a whole blink in seconds, lit in its first half. At speed 1, 0.2
    // is lit, 0.7 is dark and 1.1 is 0.1 into the next blink, so lit again; at speed 2, 1.2 is 0.6
    // of a blink and dark. Speed 0 stops the blinking, so 0.7 is lit there.
    const Case cases[] = {
        { 1.0f, 0.2f, true }, { 1.0f, 0.7f, false }, { 1.0f, 1.1f, true }, { 2.0f, 1.2f, false }, { 0.0f, 0.7f, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        skin->get_settings()->set_cursorFlashSpeed(c.speed);
        FakeSeconds() = c.seconds;
        EXPECT_EQ(c.visible ? cursor : hidden, api::GUIStyle::CursorColorNow());
    }
    api::GUISkin::ResetCurrent();
}

TEST(ScriptApiGUIStyle, AStyleAndATextAssetPrintAsTheirNameAndTheirText)
{
    ApiScope scope;
    ScriptRef<api::GUIStyle> style = api::GUIStyle::New();
    style->set_name(Text("seatLabel").Get());
    ::TextAsset* asset = Object::Produce<::TextAsset>();
    asset->SetText(core::string("dealer button"));
    // The table below holds raw pointers, so this reference and the one in style must last as long
    // as the loop.
    ScriptRef<ScriptObject> assetHandle(GetOrCreateScriptingWrapper(asset));
    struct Case
    {
        const char* what;
        ScriptObject* object;
        const char* printed;
    };
    const Case cases[] = {
        { "style", style.Get(), "GUIStyle 'seatLabel'" },
        { "text asset", assetHandle.Get(), "dealer button" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // What Debug.Log or a string concatenation makes of the object.
        EXPECT_EQ(c.printed, Utf8(ScriptObjectToString(c.object)));
    }
    // The test produced the native asset itself, so it also frees it, once the loop has finished
    // reading its text.
    Object::DestroyAndFree(asset);
}

TEST(ScriptApiGUIStyle, ASkinsTableNamesItsSlotsAfterThemAndRefusesADoubledCustomName)
{
    ApiScope scope;
    ScriptRef<api::GUISkin> skin = api::ScriptableObject::CreateInstance<api::GUISkin>();
    ASSERT_TRUE(skin);
    ScriptRef<api::GUIStyle> fancy = api::GUIStyle::New();
    fancy->set_name(Text("fancy").Get());
    // SetSlot renames the very object it is given, so the style is found under the slot's name
    // afterwards and no longer under its old one.
    skin->SetSlot(api::GUISkinSlot::Button, fancy.Get());
    EXPECT_EQ("button", Utf8(fancy->get_name())) << "a built-in style carries its slot's name";
    EXPECT_EQ(fancy.Get(), skin->FindStyle(Text("BUTTON").Get()).Get());
    EXPECT_FALSE(skin->FindStyle(Text("fancy").Get()));
    ScriptRef<api::GUIStyle> error = api::GUISkin::get_error();
    EXPECT_TRUE(error->get_stretchHeight());
    const api::Color red = error->get_normal()->get_textColor();
    EXPECT_EQ(1.0f, red.r);
    EXPECT_EQ(0.0f, red.g);
    EXPECT_EQ(1.0f, red.a);

    struct Case
    {
        const char* name;
        std::vector<const char*> custom; // null: an empty entry
        const char* raised;              // the error's class, or empty
        size_t styles;                   // in the table afterwards
        bool chipsFound;
    };
    // The built-in slots make 20 styles, as the last row shows, and chips makes 21 in the first.
    // In the second, chips is added, Chips raises and felt is never reached, so 21 again. Label
    // clashes with a slot at once and adds nothing. The skin is reused, so chips missing in the
    // last row also shows that each assignment rebuilds the table.
    const Case cases[] = {
        { "empty entries are skipped", { nullptr, "chips", nullptr }, "", 21, true },
        { "two names differing in case", { "chips", "Chips", "felt" }, "System.ArgumentException", 21, true },
        { "a custom style named like a slot", { "Label" }, "System.ArgumentException", 20, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRef<ScriptArray> custom = ScriptArrayNew(api::ScriptClassOf<api::GUIStyle>(), c.custom.size());
        for (size_t i = 0; i < c.custom.size(); ++i)
        {
            if (c.custom[i] == nullptr)
                continue;
            ScriptRef<api::GUIStyle> style = api::GUIStyle::New();
            style->set_name(Text(c.custom[i]).Get());
            style->Retain(); // the array holds its own reference
            // The entry is written as a bare pointer, which counts no reference; without the
            // Retain above, the local's release at the end of the round would leave the array
            // pointing at a dead style.
            custom->At<ScriptObject*>(i) = style.Get();
        }
        EXPECT_EQ(c.raised, Catch([&] { skin->set_customStyles(custom.Get()); }).className);
        EXPECT_EQ(c.styles, ScriptArrayLength(skin->GetStyles().Get())) << "the styles added before a clash stay";
        EXPECT_EQ(c.chipsFound, bool(skin->FindStyle(Text("CHIPS").Get())));
    }
}

// Style names are compared after each unit's simple upper case, in every script: Cyrillic,
// Greek (final sigma too) and the micro sign, not ASCII and Latin-1 alone.
TEST(ScriptApiGUIStyle, StyleNamesMatchInAnotherCaseInEveryScript)
{
    ApiScope scope;
    ScriptRef<api::GUISkin> skin = api::ScriptableObject::CreateInstance<api::GUISkin>();
    ASSERT_TRUE(skin);
    struct Case
    {
        const char* stored;
        const char* asked;
        bool found;
    };
    const Case cases[] = {
        { "\u043A\u043D\u043E\u043F\u043A\u0430", "\u041A\u041D\u041E\u041F\u041A\u0410", true }, // кнопка, КНОПКА
        { "\u03C3\u03C4\u03BF\u03AF\u03B2\u03B1", "\u03A3\u03A4\u039F\u038A\u0392\u0391", true },       // στοίβα, ΣΤΟΊΒΑ
        { "\u03B8\u03AD\u03C3\u03B7\u03C2", "\u0398\u0388\u03A3\u0397\u03A3", true },               // θέσης: final sigma
        { "\u00B5chip", "\u039CCHIP", true },                                                         // micro sign, capital mu
        { "\u00FFes", "\u0178ES", true },                                                             // ÿ and its capital
        { "\u00DFeat", "SSEAT", false },                                                               // no single-unit upper case
    };
    // Keeps each style for the identity check at the end, where a hit on another row's style fails
    // too.
    std::vector<ScriptRef<api::GUIStyle>> styles;
    ScriptRef<ScriptArray> custom = ScriptArrayNew(api::ScriptClassOf<api::GUIStyle>(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        ScriptRef<api::GUIStyle> style = api::GUIStyle::New();
        style->set_name(Text(cases[i].stored).Get());
        style->Retain(); // the array holds its own reference
        custom->At<ScriptObject*>(i) = style.Get();
        styles.push_back(style);
    }
    // All six names go in together, so they must differ from one another and from the slot names
    // in more than case; a clash would raise here.
    skin->set_customStyles(custom.Get());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].asked);
        EXPECT_EQ(cases[i].found ? styles[i].Get() : nullptr, skin->FindStyle(Text(cases[i].asked).Get()).Get());
    }
}
