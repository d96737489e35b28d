// The text editor and the text fields: word boundaries, word deletion, pasting into a one-line
// field, the reserved operations, the key map of each operating-system family, a password
// field's text kept out of the copy buffer, the field's maximum length, the double click that
// selects a word, the password mask on repaint (desktop and touch platforms), focus and the
// scroll that keeps the cursor in view, and the input method's composition drawn at the cursor.
#include "ScriptApi/Imgui/TextFieldEditor.h"

#include "Runtime/Core/CommandLine.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUI.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Imgui/Testing/GUIModuleTestSupport.h"
#include "ScriptApi/Imgui/Testing/GUITestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace textfieldeditortests
{
using namespace scriptapitest;
using namespace guimoduletest;

std::string Utf8Of(const std::u16string& text)
{
    ScriptRef<ScriptString> s = ScriptStringNewUtf16(text.data(), text.size());
    return Utf8(s);
}

ScriptRef<api::TextFieldEditor> Editor(const char* text, int32_t cursor, int32_t select)
{
    // The text goes in before the indices, because they have to lie within the text the editor
    // holds when they are set.
    ScriptRef<api::TextFieldEditor> editor = api::TextFieldEditor::New();
    editor->set_text(Text(text).Get());
    editor->set_cursorIndex(cursor);
    editor->set_selectIndex(select);
    return editor;
}

// The value sits in a function's static and is handed out by reference: the fake native is a plain
// function and can't capture a test's variable, yet a test can change what it answers. The value
// outlives the test that set it, so a test that depends on it stores its own.
int32_t& FakePlatform()
{
    static int32_t platform = 2;
    return platform;
}
int32_t ReadFakePlatform() { return FakePlatform(); }
int32_t& FakeFamily()
{
    static int32_t family = 0;
    return family;
}
int32_t ReadFakeFamily() { return FakeFamily(); }
// Ten pixels a character.
int32_t TenPixelsACharacter(void*, const api::Rect*, ScriptObject*, const api::Vector2* point) { return int32_t(point->x / 10.0f); }

std::vector<std::string>& DrawnTexts()
{
    static std::vector<std::string> texts;
    return texts;
}
void RecordDrawnText(void*, const api::Rect*, ScriptObject* content, int32_t, int32_t)
{
    auto* c = static_cast<api::GUIContent*>(content);
    // A draw without content still leaves an entry, so a count of the draws stays right.
    DrawnTexts().push_back(c != nullptr ? Utf8(c->m_Text) : std::string("<null>"));
}

// A style measuring ten points a character on lines 20 high (line height 16), the text's width at
// ten points a character of its longest line.
int32_t LineOf(const api::GUIContent* content, int32_t index, int32_t* column)
{
    int32_t line = 0, start = 0;
    const ScriptString* text = content != nullptr ? content->m_Text.Get() : nullptr;
    for (int32_t i = 0; text != nullptr && i < index && i < text->m_Length; ++i)
        if (text->Chars()[i] == u'\n')
        {
            ++line;
            start = i + 1;
        }
    *column = index - start;
    return line;
}
void TenPixelPosition(void*, const api::Rect* position, ScriptObject* content, int32_t index, api::Vector2* point)
{
    int32_t column = 0;
    const int32_t line = LineOf(static_cast<api::GUIContent*>(content), index, &column);
    *point = api::Vector2(position->m_XMin + 10.0f * float(column), position->m_YMin + 20.0f * float(line));
}
// The line count starts at one, so an empty text is still 20 high. The five lines of
// "a\nb\nc\nd\ne" measure 10 by 100, and a line feed adds nothing to the width.
void TenPixelSize(void*, ScriptObject* content, api::Vector2* size)
{
    const ScriptString* text = static_cast<api::GUIContent*>(content)->m_Text.Get();
    int32_t widest = 0, lines = 1, column = 0;
    for (int32_t i = 0; text != nullptr && i < text->m_Length; ++i)
        if (text->Chars()[i] == u'\n')
        {
            ++lines;
            column = 0;
        }
        else
            widest = std::max(widest, ++column);
    *size = api::Vector2(10.0f * float(widest), 20.0f * float(lines));
}
// The width argument is ignored: lines end at line feeds and never wrap, so a height in these
// tests depends on the text alone.
float TenPixelHeight(void* style, ScriptObject* content, float)
{
    api::Vector2 size;
    TenPixelSize(style, content, &size);
    return size.y;
}
float SixteenHigh(void*) { return 16.0f; }
// These fakes have to be installed together, since the scroll weighs the cursor's place against
// the size, the height and the line height. The line height of 16 differs on purpose of arithmetic
// from the 20 between lines: an expected scroll shows which of the two went into it.
void UseTenPixelStyle()
{
    FakeNative("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition", &TenPixelPosition);
    FakeNative("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex", &TenPixelsACharacter);
    FakeNative("OrvexEngine.GUIStyle::Internal_CalcSize", &TenPixelSize);
    FakeNative("OrvexEngine.GUIStyle::Internal_CalcHeight", &TenPixelHeight);
    FakeNative("OrvexEngine.GUIStyle::Internal_GetLineHeight", &SixteenHigh);
}

// What the text-selection draw was given, and the input method's state.
struct SelectionDraw
{
    // The text is copied at the moment of the draw, because DrawWithCursor puts the content's own
    // text back before it returns.
    std::string text;
    int32_t first, last, composition;
    api::Vector2 contentOffset, clipOffset;
};
std::vector<SelectionDraw>& SelectionDraws()
{
    static std::vector<SelectionDraw> draws;
    return draws;
}
// The native gets its arguments through a pointer to this record, so the members must keep the
// order and the sizes the caller uses. Those the recorder doesn't read still hold their places for
// the ones after them.
struct SelectionArguments
{
    void* target;
    api::Rect position;
    int32_t firstPos, lastPos;
    api::Color cursorColor, selectionColor;
    int32_t isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};
void RecordSelectionDraw(ScriptObject* content, const SelectionArguments* args)
{
    SelectionDraw draw{ Utf8(static_cast<api::GUIContent*>(content)->m_Text), args->firstPos, args->lastPos, args->drawSelectionAsComposition, {}, {} };
    SelectionDraws().push_back(draw);
}
std::string& Composing()
{
    static std::string text;
    return text;
}
// Detach gives the new string's reference to the caller. A plain pointer taken from the temporary
// would outlive the reference that keeps the string alive.
ScriptString* ReadComposing() { return ScriptStringNew(Composing().c_str()).Detach(); }
api::Vector2& CandidateWindowAt()
{
    static api::Vector2 at;
    return at;
}
void PlaceCandidateWindow(const api::Vector2* at) { CandidateWindowAt() = *at; }

// A desktop platform (no touch keyboard) of the family, the key map built afresh for it.
void UseDesktop(int32_t family)
{
    FakePlatform() = 2;
    FakeFamily() = family;
    FakeNative("OrvexEngine.Application::get_platform", &ReadFakePlatform);
    FakeNative("OrvexEngine.SystemInfo::get_operatingSystemFamily", &ReadFakeFamily);
    // The reset comes after the fakes are in place, so the map built next is the one for the
    // family chosen here and not one left by an earlier case.
    api::TextFieldEditor::ResetKeyMap();
}
} // namespace textfieldeditortests

using namespace textfieldeditortests;

TEST(ScriptApiTextFieldEditor, WordBoundariesStopAtSpacesAndPunctuation)
{
    ApiScope scope;
    struct Case
    {
        const char* text;
        int32_t from;
        int32_t previousWordStart, nextWordStart;
    };
    // Going forward, the blanks after a word are passed too: from 0 in "hello world" the next
    // start is 6, and in "one  two" both blanks are crossed from 3 to 5. Punctuation is a stop of
    // its own, so "a.b" answers 1 from 0. At the end of the text the answer is the end itself, 11
    // or 8.
    const Case cases[] = {
        { "hello world", 11, 6, 11 }, { "a.b", 3, 2, 3 }, { "hello world", 0, 0, 6 }, { "a.b", 0, 0, 1 }, { "one  two", 5, 0, 8 }, { "one  two", 3, 0, 5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
        ScriptRef<api::TextFieldEditor> editor = Editor(c.text, 0, 0);
        EXPECT_EQ(c.previousWordStart, editor->PreviousWordStart(c.from));
        EXPECT_EQ(c.nextWordStart, editor->NextWordStart(c.from));
    }
}

// A word runs over the units whose general category is a letter or a decimal digit, in every
// script; signs, symbols and marks between letters end it.
TEST(ScriptApiTextFieldEditor, AWordIsItsLettersAndDigitsByTheirCategories)
{
    ApiScope scope;
    struct Case
    {
        const char* name;
        const char* text; // "ab", one unit, "cd"
        // The text is five UTF-16 units long, whatever its length in UTF-8 bytes. An answer of 5
        // means the middle unit joined the letters around it into one word; 2 means the word ended
        // in front of it.
        int32_t nextWordStart;
    };
    const Case cases[] = {
        { "a Cyrillic letter", "ab\u0416cd", 5 },
        { "a Devanagari digit", "ab\u0967cd", 5 },
        { "a modifier letter (vertical tilde)", "ab\u2E2Fcd", 5 },
        { "the Greek numeral sign, a modifier letter", "ab\u0374cd", 5 },
        { "a spacing mark (visarga)", "ab\u0903cd", 2 },
        { "a symbol (the Tamil day sign)", "ab\u0BF3cd", 2 },
        { "a code unit with no character", "ab\u0378cd", 2 },
        { "a letter-like number (Roman one)", "ab\u2160cd", 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRef<api::TextFieldEditor> editor = Editor(c.text, 0, 0);
        EXPECT_EQ(c.nextWordStart, editor->NextWordStart(0));
    }
}

TEST(ScriptApiTextFieldEditor, OperationsEditTheTextAndAnswerWhetherItChanged)
{
    ApiScope scope;
    using Op = api::EditOperation;
    struct Case
    {
        const char* name;
        const char* text;
        int32_t cursor, select;
        Op operation;
        // This is the answer of PerformOperation, which tells of changes to the text and not of
        // the cursor or the selection: SelectAll and MoveTextEnd move indices and still answer
        // false.
        bool changed;
        const char* after;
        int32_t cursorAfter;
    };
    // In "ab\ncd" the cursor at 4 stands after the 'c' and its line starts at 3, so deleting to
    // the line start takes that one letter and leaves the line feed before it. Deleting a
    // selection from 1 to 4 removes "bcd" and sets the cursor to 1, the lower end.
    const Case cases[] = {
        { "delete the word back", "hello world", 11, 11, Op::DeleteWordBackward, true, "hello ", 6 },
        { "delete the word forward", "hello world", 0, 0, Op::DeleteWordForward, true, "world", 0 },
        { "backspace", "abc", 2, 2, Op::DeleteBackward, true, "ac", 1 },
        { "backspace at the start", "abc", 0, 0, Op::DeleteBackward, false, "abc", 0 },
        { "delete a selection", "abcdef", 1, 4, Op::DeleteForward, true, "aef", 1 },
        { "delete to the line start", "ab\ncd", 4, 4, Op::DeleteToLineStart, true, "ab\nd", 3 },
        { "select all changes nothing", "abc", 1, 1, Op::SelectAll, false, "abc", 0 },
        { "move to the text end", "abc", 0, 0, Op::MoveTextEnd, false, "abc", 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRef<api::TextFieldEditor> editor = Editor(c.text, c.cursor, c.select);
        EXPECT_EQ(c.changed, editor->PerformOperation(c.operation));
        EXPECT_EQ(c.after, Utf8(editor->get_text()));
        EXPECT_EQ(c.cursorAfter, editor->get_cursorIndex());
        // The flag is set even when the operation changed nothing, as with a backspace at the
        // start, so the next scroll update still brings the cursor into view.
        EXPECT_TRUE(editor->revealCursor);
    }
}

TEST(ScriptApiTextFieldEditor, AReservedOperationLogsOnceAndAnswersFalse)
{
    ApiScope scope;
    ScriptRef<api::TextFieldEditor> editor = Editor("abc", 1, 1);
    LogCapture log;
    // The number is cast to the enumeration because the operation has no use beyond its place in
    // the numbering. The check on the total below makes sure that its one message is the only one
    // logged.
    EXPECT_FALSE(editor->PerformOperation(api::EditOperation(8)));
    EXPECT_EQ(1u, log.Count("Unimplemented: Reserved8"));
    EXPECT_EQ(1u, log.Entries().size());
    EXPECT_EQ("abc", Utf8(editor->get_text()));
}

TEST(ScriptApiTextFieldEditor, PastingIntoAOneLineFieldTurnsLineBreaksIntoSpaces)
{
    ApiScope scope;
    // The copy buffer is shared with whatever runs after this test, so its content is kept here
    // and stored again at the end. The checks between are EXPECTs, which don't leave the test; an
    // ASSERT that failed would skip the restore.
    const core::string kept = GetSystemCopyBuffer();
    struct Case
    {
        bool multiline;
        const char* buffer;
        const char* after;
    };
    // A carriage return followed by a line feed counts as one break and gives one space, while
    // either of them alone gives a space of its own. An empty buffer pastes nothing, and Paste
    // answers false.
    const Case cases[] = {
        { false, "one\r\ntwo", "[one two]" }, { false, "a\nb\rc", "[a b c]" }, { true, "one\r\ntwo", "[one\r\ntwo]" }, { false, "", "[]" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.buffer);
        // The cursor stands between the brackets, so the result shows the pasted text and also
        // that the text on both sides of it survived.
        ScriptRef<api::TextFieldEditor> editor = Editor("[]", 1, 1);
        editor->multiline = c.multiline;
        SetSystemCopyBuffer(c.buffer);
        EXPECT_EQ(c.buffer[0] != '\0', editor->Paste());
        const std::string text = Utf8(editor->get_text());
        EXPECT_EQ(c.after, text);
        if (!c.multiline)
        {
            EXPECT_EQ(std::string::npos, text.find_first_of("\r\n"));
        }
    }
    SetSystemCopyBuffer(kept);
}

TEST(ScriptApiTextFieldEditor, APasswordFieldKeepsItsTextOutOfTheCopyBuffer)
{
    ApiScope scope;
    const core::string kept = GetSystemCopyBuffer();
    // A known text is stored first, so a copy that wrongly stored an empty string would be noticed
    // as well as one that stored the password.
    SetSystemCopyBuffer("before");
    ScriptRef<api::TextFieldEditor> editor = Editor("secret", 0, 6);
    editor->isPasswordField = true;
    editor->Copy();
    EXPECT_EQ("before", GetSystemCopyBuffer()) << "Copy stores nothing";
    EXPECT_FALSE(editor->Cut()) << "Cut changes nothing";
    EXPECT_EQ("secret", Utf8(editor->get_text()));
    EXPECT_EQ("before", GetSystemCopyBuffer());
    // Cutting through the numbered operation has to be refused just as the direct call is.
    EXPECT_FALSE(editor->PerformOperation(api::EditOperation::Cut));

    // The selection isn't set again: the copy below yields the whole word only if the refused
    // steps above left the indices at 0 and 6.
    editor->isPasswordField = false;
    editor->Copy();
    EXPECT_EQ("secret", GetSystemCopyBuffer()) << "an ordinary field copies its selection";
    EXPECT_TRUE(editor->Cut());
    EXPECT_EQ("", Utf8(editor->get_text()));
    SetSystemCopyBuffer(kept);
}

TEST(ScriptApiTextFieldEditor, TheKeyMapFollowsTheOperatingSystemFamily)
{
    ApiScope scope;
    struct Case
    {
        int32_t family; // 0 the others, 1 macOS
        const char* key;
        bool bound;
        const char* after; // from "hello world", cursor 11
        int32_t cursor;
    };
    // Each case starts from the same text and cursor, so an unbound key shows as both unchanged.
    // The two word deletions swap between the families: the key bound in one is unbound in the
    // other. An ordinary character such as "x" isn't in the map, and HandleKeyEvent answers false
    // without inserting it.
    const Case cases[] = {
        { 0, "^backspace", true, "hello ", 6 }, { 0, "&backspace", false, "hello world", 11 }, { 0, "^a", true, "hello world", 0 },
        { 0, "%left", true, "hello world", 6 },  { 0, "^left", true, "hello world", 6 },       { 0, "backspace", true, "hello worl", 10 },
        { 1, "&backspace", true, "hello ", 6 },  { 1, "^backspace", false, "hello world", 11 }, { 1, "^a", true, "hello world", 0 },
        { 1, "&left", true, "hello world", 6 },  { 0, "x", false, "hello world", 11 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.family) + " " + c.key);
        UseDesktop(c.family);
        ScriptRef<api::TextFieldEditor> editor = Editor("hello world", 11, 11);
        ScriptRef<api::Event> event = api::Event::KeyboardEvent(c.key);
        // The modifiers are read before the event is handled, to be compared with what is there
        // afterwards.
        const int32_t modifiers = event->get_modifiers();
        EXPECT_EQ(c.bound, editor->HandleKeyEvent(event.Get()));
        EXPECT_EQ(c.after, Utf8(editor->get_text()));
        EXPECT_EQ(c.cursor, editor->get_cursorIndex());
        EXPECT_EQ(modifiers, event->get_modifiers()) << "the event is left as it was";
    }
    // The map outlives the editors that use it, so the one made for the last case is dropped here
    // instead of being left to the next test.
    api::TextFieldEditor::ResetKeyMap();
}

TEST(ScriptApiTextFieldEditor, AFieldCutsItsContentToTheMaximumLength)
{
    ApiScope scope;
    UseDesktop(0);
    // The state is declared outside both passes because the control IDs and the editor found by
    // the second pass have to be those of the first.
    BehaviourGUIState state;
    ScriptRef<api::GUIStyle> style = api::GUIStyle::New();
    const api::Rect position(0.0f, 0.0f, 200.0f, 20.0f);
    std::string shown;
    {
        // The block ends the first pass before the next one begins on the same state.
        guitest::GUIPass pass(state, api::EventType::Layout);
        shown = Utf8(api::GUI::TextField(position, Text("abcdefg").Get(), 5, style.Get()));
    }
    EXPECT_EQ("abcde", shown);
    guitest::GUIPass pass(state, api::EventType::Layout);
    const int32_t id = api::GUIUtility::GetControlID(0, api::FocusType::Keyboard, position); // replays the field's ID
    ScriptRef<ScriptObject> found = api::GUIStateObjects::QueryStateObject(ScriptClassGetTypeObject(api::ScriptClassOf<api::TextFieldEditor>()), id);
    // A failed ASSERT leaves the test here, before the cast and the call below could go through a
    // null reference.
    ASSERT_TRUE(found);
    EXPECT_EQ("abcde", Utf8(static_cast<api::TextFieldEditor*>(found.Get())->get_text()));
}

TEST(ScriptApiTextFieldEditor, ADoubleClickSelectsTheWordUnderThePointer)
{
    GUIModuleScope scope;
    UseDesktop(0);
    FakeNative("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex", &TenPixelsACharacter);
    ScriptRef<api::GUIStyle> style = api::GUIStyle::New();
    scope.AddDrawer([&] { api::GUI::TextField(api::Rect(0.0f, 0.0f, 200.0f, 20.0f), Text("foo bar").Get(), -1, style.Get()); });
    // The horizontal place 15 divided by ten pixels a character gives index 1, inside "foo". The
    // expected word therefore runs from 0 to 3.
    scope.Queue(kGUIEventMouseDown, Vector2f(15.0f, 10.0f), 0, 0, 0, 2); // over index 1
    scope.Frame();
    const int32_t id = api::GUIUtility::get_keyboardControl();
    ASSERT_NE(0, id) << "the press gave the field keyboard focus";
    ScriptRef<ScriptObject> found = api::GUIStateObjects::QueryStateObject(ScriptClassGetTypeObject(api::ScriptClassOf<api::TextFieldEditor>()), id);
    ASSERT_TRUE(found);
    // The raw pointer is good only while found holds its reference.
    auto* editor = static_cast<api::TextFieldEditor*>(found.Get());
    // Which end of the word the cursor takes doesn't matter here, so the lower and the higher
    // index are compared.
    EXPECT_EQ(0, std::min(editor->get_cursorIndex(), editor->get_selectIndex()));
    EXPECT_EQ(3, std::max(editor->get_cursorIndex(), editor->get_selectIndex()));
    EXPECT_EQ("foo", Utf8(editor->get_SelectedText()));
}

TEST(ScriptApiTextFieldEditor, APasswordFieldDrawsItsMaskOnRepaint)
{
    ApiScope scope;
    FakeNative("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &RecordDrawnText);
    FakeNative("OrvexEngine.Application::get_platform", &ReadFakePlatform);
    ScriptRef<api::GUIStyle> style = api::GUIStyle::New();
    const int32_t platforms[] = { 2, 8 }; // desktop, then a touch platform
    for (int32_t platform : platforms)
    {
        SCOPED_TRACE(platform);
        FakePlatform() = platform;
        // The record is static and would still hold the previous platform's draw.
        DrawnTexts().clear();
        BehaviourGUIState state;
        std::string layoutResult;
        {
            guitest::GUIPass pass(state, api::EventType::Layout);
            layoutResult = Utf8(api::GUI::PasswordField(api::Rect(0, 0, 100, 20), Text("hunter").Get(), u'*', -1, style.Get()));
        }
        std::string repaintResult;
        {
            guitest::GUIPass pass(state, api::EventType::Repaint);
            repaintResult = Utf8(api::GUI::PasswordField(api::Rect(0, 0, 100, 20), Text("hunter").Get(), u'*', -1, style.Get()));
        }
        EXPECT_EQ("hunter", layoutResult) << "the field answers the password itself";
        EXPECT_EQ("hunter", repaintResult);
        // The record was cleared before the layout pass, so a single entry also shows that the
        // layout drew nothing.
        ASSERT_EQ(1u, DrawnTexts().size());
        EXPECT_EQ("******", DrawnTexts()[0]);
    }
}

TEST(ScriptApiTextFieldEditor, FocusSelectsAOneLineFieldsTextAndTheScrollKeepsTheCursorInView)
{
    ApiScope scope;
    UseTenPixelStyle();
    struct Case
    {
        const char* name;
        bool multiline;
        const char* text;
        int32_t cursor;           // moved to once focused, with the reveal rule
        api::Rect position;
        const char* selectedOnFocus;
        api::Vector2 scroll;      // after the scroll update
    };
    // The cases keep pointers into this string, so it has to outlive them. Its 30 characters
    // measure 300, three times the width of the field.
    const std::string wide(30, 'w');
    // The old scroll is 100. A cursor at 250 is past the right edge and gives 250 - 100 = 150; one
    // at 50 is left of the scroll, which moves back to 50. In the text area the cursor at 9 is on
    // the line at 80, so the scroll is 80 - 40 + 16 = 56. Its text is only 10 wide, so the
    // horizontal scroll returns to zero.
    const Case cases[] = {
        { "a narrow text never scrolls", false, "short", 5, api::Rect(0, 0, 100, 20), "short", api::Vector2(0, 0) },
        { "the cursor past the right edge", false, wide.c_str(), 25, api::Rect(0, 0, 100, 20), wide.c_str(), api::Vector2(150, 0) },
        { "the cursor left of the scroll", false, wide.c_str(), 5, api::Rect(0, 0, 100, 20), wide.c_str(), api::Vector2(50, 0) },
        { "a text area from its first line", true, "a\nb\nc\nd\ne", 0, api::Rect(0, 0, 100, 40), "", api::Vector2(0, 0) },
        { "a text area down to its last line", true, "a\nb\nc\nd\ne", 9, api::Rect(0, 0, 100, 40), "", api::Vector2(0, 56) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRef<api::TextFieldEditor> editor = api::TextFieldEditor::New();
        editor->style = api::GUIStyle::New();
        editor->set_text(Text(c.text).Get());
        editor->multiline = c.multiline;
        editor->controlID = 77;
        editor->scrollOffset = api::Vector2(100.0f, 0.0f); // as a field scrolled before
        api::GUIUtility::set_keyboardControl(77);
        // The editor takes itself as focused when the keyboard control equals its controlID, so
        // both are given the same number first.
        editor->DetectFocusChange();
        EXPECT_TRUE(editor->hasFocus);
        EXPECT_EQ(c.selectedOnFocus, Utf8(editor->get_SelectedText()));
        // Both ends go to the same index, which drops the selection that gaining focus made.
        editor->set_cursorIndex(c.cursor);
        editor->set_selectIndex(c.cursor);
        // Storing the position also updates the scroll, so the checks below follow without a call
        // to UpdateScrollOffset. The indices have to be in place by now.
        editor->set_position(c.position);
        EXPECT_EQ(c.scroll.x, editor->scrollOffset.x);
        EXPECT_EQ(c.scroll.y, editor->scrollOffset.y);
        EXPECT_FALSE(editor->revealCursor);
        api::GUIUtility::set_keyboardControl(0);
        editor->DetectFocusChange();
        EXPECT_FALSE(editor->hasFocus);
        EXPECT_EQ(0.0f, editor->scrollOffset.x) << "losing focus forgets the scroll";
    }

    // Lines deleted below a text area scrolled to its end: no space shows under the text.
    ScriptRef<api::TextFieldEditor> area = api::TextFieldEditor::New();
    area->style = api::GUIStyle::New();
    area->multiline = true;
    area->set_text(Text("a\nb\nc\nd\ne").Get());
    area->set_cursorIndex(9);
    area->set_position(api::Rect(0, 0, 100, 40));
    ASSERT_EQ(56.0f, area->scrollOffset.y);
    area->set_text(Text("a\nb\nc").Get());
    // Three lines are 60 high, so the old scroll of 56 would show only 4 of them, and the limit
    // gives 60 - 40 = 20. A single line of 20 fits into 40, and the scroll then goes to zero.
    area->UpdateScrollOffset();
    EXPECT_EQ(20.0f, area->scrollOffset.y);
    area->set_text(Text("a").Get());
    area->UpdateScrollOffset();
    EXPECT_EQ(0.0f, area->scrollOffset.y) << "never above the text's top";
}

TEST(ScriptApiTextFieldEditor, AFocusedFieldDrawsTheCompositionAtItsCursorWithoutKeepingIt)
{
    ApiScope scope;
    UseTenPixelStyle();
    FakeNative("OrvexEngine.GUIStyle::Internal_DrawWithTextSelection", &RecordSelectionDraw);
    FakeNative("OrvexEngine.Input::get_compositionString", &ReadComposing);
    FakeNative("OrvexEngine.Input::INTERNAL_set_compositionCursorPos", &PlaceCandidateWindow);
    ScriptRef<api::GUISkin> skin = api::ScriptableObject::CreateInstance<api::GUISkin>();
    skin->Activate();
    struct Case
    {
        const char* composing;
        int32_t cursor, anchor;
        const char* drawn;
        int32_t first, last, composition;
        float candidateWindowX; // the cursor's place less the scroll
    };
    // The window's place is ten a character plus the field's 10 less the scroll of 30. With "ka"
    // at cursor 3 the drawn cursor is at 5, so 50 + 10 - 30 = 30. In place of the selection from 2
    // to 5, "te", "ka" and "ot" join up and the drawn cursor is at 4, which gives 20.
    const Case cases[] = {
        { "", 5, 2, "tea pot", 5, 2, 0, 30.0f },      // the selection from the anchor to the cursor
        { "ka", 3, 3, "teaka pot", 3, 5, 1, 30.0f },  // the composition at the cursor, the cursor after it
        { "ka", 2, 5, "tekaot", 2, 4, 1, 20.0f },     // the composition in place of the selection
        { "ka", 5, 2, "tekaot", 2, 4, 1, 20.0f },     // also with the cursor at the selection's end
    };
    BehaviourGUIState state;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.composing);
        // The composition is what the faked input answers during the draw, so it has to be set
        // before it.
        Composing() = c.composing;
        SelectionDraws().clear();
        ScriptRef<api::TextFieldEditor> editor = api::TextFieldEditor::New();
        editor->style = api::GUIStyle::New();
        // With an offset other than zero, putting the old value back can be told from merely
        // clearing it.
        editor->style->set_contentOffset(api::Vector2(1.0f, 2.0f));
        editor->set_text(Text("tea pot").Get());
        editor->set_position(api::Rect(10.0f, 20.0f, 200.0f, 20.0f));
        editor->set_cursorIndex(c.cursor);
        editor->set_selectIndex(c.anchor);
        // The scroll is stored last: the text is 70 wide in a field of 200, so the update that
        // comes with set_position would set it back to zero.
        editor->scrollOffset = api::Vector2(30.0f, 0.0f);
        {
            guitest::GUIPass pass(state, api::EventType::Repaint);
            editor->DrawWithCursor(editor->get_text().Get());
        }
        ASSERT_EQ(1u, SelectionDraws().size());
        EXPECT_EQ(c.drawn, SelectionDraws()[0].text);
        EXPECT_EQ(c.first, SelectionDraws()[0].first);
        EXPECT_EQ(c.last, SelectionDraws()[0].last);
        EXPECT_EQ(c.composition, SelectionDraws()[0].composition);
        EXPECT_EQ(c.candidateWindowX, CandidateWindowAt().x);
        // The field's top of 20 and the line height of 16 make 36; there is no vertical scroll to
        // take off.
        EXPECT_EQ(36.0f, CandidateWindowAt().y) << "a line below the cursor";
        EXPECT_EQ("tea pot", Utf8(editor->get_text())) << "the editor's own text stays";
        EXPECT_EQ(1.0f, editor->style->get_contentOffset().x) << "the style's offsets come back";
        EXPECT_EQ(0.0f, editor->style->get_clipOffset().x);
    }
    // The composing text and the active skin are both kept beyond this test, so later ones would
    // otherwise draw with them.
    Composing().clear();
    api::GUISkin::ResetCurrent();
}
