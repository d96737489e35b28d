/*
 * Runs the on-screen keyboard controller against a simulated view system, mostly through the same
 * C functions the engine calls. A typical test sets parameters, which creates the controller if
 * needed, shows the input, then plays the user or the system by tapping bar items, posting
 * keyboard notifications or feeding SDL events. It then reads back text, state flags and geometry.
 * The controller is a process-wide singleton, so the fixture destroys it around every test, while
 * table-driven tests reuse one instance across their rows and so also check that opening an input
 * again resets the state of the previous one.
 */
#include "Classes/UI/Keyboard.h"

#include "Classes/OrvexAppController.h"
#include "Classes/UI/MainOrvexView.h"
#include "Platform/UIKit/TextInput.h"
#include "Runtime/Testing/LogCapture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace
{
// Supplies a main view of 320 by 568 points that the keyboard attaches its editors to. The
// geometry expected in the tests is worked out from this size and the insets set below.
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A controller left by earlier code in the process would keep its text, flags and views,
        // so it goes before the new view is installed.
        KeyboardDelegate::DestroyForTesting();
        // The second and fourth values are the left and right insets: the multi-line editor starts
        // at x = 10 and loses 10 + 6 = 16 points of width.
        m_View.SetSafeAreaInsets({ 0, 10, 0, 6 });
        SetMainOrvexView(&m_View);
    }
    void TearDown() override
    {
        // Destroyed while the main view is still set and alive, because a test may end with the
        // input open and its edit view still attached to that view.
        KeyboardDelegate::DestroyForTesting();
        SetMainOrvexView(nullptr);
    }

    // The system keyboard appearing at the bottom of the view, 200 points high.
    static void ShowSystemKeyboard()
    {
        // The top edge is 568 - 200 = 368, so an editor resting on the keyboard has its bottom at
        // y = 368.
        uikit::PostKeyboardDidShow({ uikit::Rect{ 0, 368, 320, 200 } });
    }

    uikit::View m_View{ uikit::Rect{ 0, 0, 320, 568 } };
};

TEST_F(KeyboardTest, GettersAnswerNothingWithoutKeyboard)
{
    EXPECT_FALSE(KeyboardExists());
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_FALSE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());
    // Starting from 7 shows that the call writes zeros itself instead of leaving the arguments
    // untouched.
    int location = 7, length = 7;
    KeyboardGetSelection(&location, &length);
    EXPECT_EQ(location, 0);
    EXPECT_EQ(length, 0);
    // Neither call may create the keyboard as a side effect; creation happens through Initialize,
    // Instance or KeyboardSetParams.
    KeyboardShow();
    KeyboardHide();
    EXPECT_FALSE(KeyboardExists());
}

// A second keyboard is a broken invariant: the shell's assertion failure, which ends the process
// (here a handler throws its text instead).
[[noreturn]] void ThrowKeyboardAssertion(const char*, const char*, int, const char* message) { throw std::runtime_error(message); }

TEST_F(KeyboardTest, SecondCreationIsAnAssertionFailure)
{
    SetShellAssertionHandler(&ThrowKeyboardAssertion);
    KeyboardDelegate::Initialize();
    KeyboardDelegate* first = KeyboardDelegate::Instance();
    struct Case
    {
        const char* expected;
        std::function<void()> create;
    };
    // Two ways to a second instance: calling Initialize again, and constructing a delegate
    // directly. In the second case the constructor throws, so the destructor of the local object
    // never runs and the registered instance stays in place.
    const Case cases[] = {
        { "[KeyboardDelegate Initialize] called after creating keyboard", [] { KeyboardDelegate::Initialize(); } },
        { "You can have only one instance of KeyboardDelegate", [] { KeyboardDelegate second; } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        std::string raised;
        try
        {
            c.create();
        }
        catch (const std::runtime_error& e)
        {
            raised = e.what();
        }
        EXPECT_EQ(raised, c.expected);
        EXPECT_EQ(KeyboardDelegate::Existing(), first);
    }
    // The handler is global and outlives the fixture, so it is removed by hand; otherwise later
    // tests would get exceptions from it.
    SetShellAssertionHandler(nullptr);
}

TEST_F(KeyboardTest, DoneAndCancelReportText)
{
    struct Case
    {
        const char* name;
        bool multiline;
        uikit::BarItem::Kind close;
        bool canceled;
        const char* expected;
    };
    // Both ways of closing set the done flag; cancel also sets the canceled flag and puts back the
    // text given in the parameters. With "hello" opened and " world" typed, Done reports "hello
    // world" and Cancel reports "hello".
    const Case cases[] = {
        { "field done", false, uikit::BarItem::Kind::Done, false, "hello world" },
        { "field cancel", false, uikit::BarItem::Kind::Cancel, true, "hello" },
        { "view done", true, uikit::BarItem::Kind::Done, false, "hello world" },
        { "view cancel", true, uikit::BarItem::Kind::Cancel, true, "hello" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KeyboardSetParams(0, 1, c.multiline, 0, 0, "hello", "name");
        KeyboardShow();
        KeyboardDelegate* k = KeyboardDelegate::Instance();
        EXPECT_TRUE(KeyboardIsActive());
        EXPECT_TRUE(k->InputView()->IsFirstResponder());
        EXPECT_EQ(k->EditView()->Superview(), &m_View);
        // The insertion lands after "hello" because the caret starts at the end of the initial
        // text.
        ASSERT_TRUE(k->InputView()->UserReplaceSelection(u" world"));
        EXPECT_EQ(KeyboardGetText(), "hello world");
        uikit::Toolbar& bar = c.multiline ? k->ViewToolbar() : k->FieldToolbar();
        ASSERT_TRUE(bar.Tap(c.close));
        EXPECT_TRUE(KeyboardIsDone());
        EXPECT_EQ(KeyboardWasCanceled(), c.canceled);
        EXPECT_EQ(KeyboardGetText(), c.expected);
        EXPECT_EQ(k->EditView()->Superview(), nullptr);
        EXPECT_FALSE(k->InputView()->IsFirstResponder());
    }
}

TEST_F(KeyboardTest, ReturnKeyAndEndOfEditingClose)
{
    KeyboardSetParams(0, 1, 0, 0, 0, "a", "");
    KeyboardShow();
    EXPECT_TRUE(KeyboardDelegate::Instance()->TextField().UserPressReturn());
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());

    KeyboardSetParams(0, 1, 0, 0, 0, "b", "");
    // Setting new parameters clears the done flag of the previous input, even before the keyboard
    // is shown again.
    EXPECT_FALSE(KeyboardIsDone());
    KeyboardShow();
    // Editing that ends without Return or a bar item also counts as done.
    uikit::PostTextFieldDidEndEditing(KeyboardDelegate::Instance()->TextField());
    EXPECT_TRUE(KeyboardIsDone());
}

TEST_F(KeyboardTest, EmojiInputChangesNothing)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        bool emoji;
    };
    // The rows probe the edges of the emoji test. U+1F9FF is the last code point of its range and
    // U+1FA00 is already outside; U+2B50 matches while its neighbour U+2B51 does not. "1" followed
    // by U+20E3 counts as one composed sequence. The lone surrogate is built from a number because
    // a string literal cannot hold one, and it must be handled without a second unit to pair with.
    const Case cases[] = {
        { "plain", u"abc", false },
        { "accented", u"e\u0301t\u00E9", false },
        { "non-emoji astral", u"\U00010348", false },
        { "face", u"hi \U0001F600", true },
        { "upper bound", u"\U0001F9FF", true },
        { "above range", u"\U0001FA00", false },
        { "keycap", u"1\u20E3", true },
        { "copyright", u"\u00A9", true },
        { "star", u"x\u2B50", true },
        { "near table entry", u"\u2B51", false },
        { "lone high surrogate", std::u16string(1, char16_t(0xD83D)), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringContainsEmoji(c.text), c.emoji);
        for (bool multiline : { false, true })
        {
            KeyboardSetParams(0, 1, multiline, 0, 0, "start", "");
            KeyboardShow();
            uikit::TextEditor* editor = KeyboardDelegate::Instance()->InputView();
            // The replacement is accepted or refused as a whole: "hi " followed by a face leaves
            // "start", without the "hi ".
            EXPECT_EQ(editor->UserReplaceSelection(c.text), !c.emoji);
            const std::u16string expected = c.emoji ? u"start" : u"start" + c.text;
            EXPECT_EQ(editor->Text(), expected);
            KeyboardHide();
        }
    }
}

TEST_F(KeyboardTest, MultilineEditorHeightFollowsDensity)
{
    struct Case
    {
        float dpi;
        double height;
    };
    // Densities of 326 and above give a 75 point editor, 300 and below give 100, and a density of
    // 0 falls on the taller side.
    const Case cases[] = { { 401, 75 }, { 326, 75 }, { 300, 100 }, { 264, 100 }, { 0, 100 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dpi);
        KeyboardDelegate* k = KeyboardDelegate::Instance();
        // Set before the keyboard is shown, so that the layout done for this row already uses its
        // density.
        k->SetScreenDpiSource([&] { return c.dpi; });
        KeyboardSetParams(0, 1, 1, 0, 0, "", "");
        KeyboardShow();
        ShowSystemKeyboard();
        const uikit::Rect frame = k->EditView()->Frame();
        // The editor is inset by the safe area, but the reported area spans the full width and
        // covers editor and keyboard together. At 401 dpi the editor is at y = 368 - 75 = 293 and
        // the area is 200 + 75 = 275 high.
        EXPECT_EQ(frame, (uikit::Rect{ 10, 368 - c.height, 320 - 16, c.height }));
        EXPECT_FALSE(k->EditView()->IsHidden());
        EXPECT_EQ(k->Area(), (uikit::Rect{ 0, 368 - c.height, 320, 200 + c.height }));
        KeyboardHide();
    }
}

TEST_F(KeyboardTest, SingleLineFieldLeavesRoomForItems)
{
    KeyboardSetParams(0, 1, 0, 0, 0, "", "");
    KeyboardShow();
    ShowSystemKeyboard();
    KeyboardDelegate* k = KeyboardDelegate::Instance();
    EXPECT_EQ(k->EditView(), &k->FieldToolbar());
    // The 40 point toolbar sits directly on the keyboard, at y = 368 - 40 = 328, and ignores the
    // side insets. Only the field inside it shrinks: 320 - 16 - 174 = 130 points.
    EXPECT_EQ(k->EditView()->Frame(), (uikit::Rect{ 0, 328, 320, 40 }));
    EXPECT_EQ(k->TextField().Frame().width, 320 - 16 - 174);
    EXPECT_EQ(k->WidthConstraint(), 320 - 16 - 174);
    EXPECT_EQ(k->Area(), (uikit::Rect{ 0, 328, 320, 240 }));
    EXPECT_EQ(k->TextField().BorderStyle(), 3) << "a rounded rectangle";
    EXPECT_EQ(k->TextField().ClearButtonMode(), 1) << "a clear button while editing";
    EXPECT_EQ(k->TextField().FontSize(), 20);
}

TEST_F(KeyboardTest, HideInputRequestsDependOnKeyboardType)
{
    struct Case
    {
        unsigned type;
        bool hidden;
    };
    // Types 4, 5 and 6 keep the input visible even when the engine asks to hide it; the other
    // types honour the request.
    const Case cases[] = { { 0, true }, { 1, true }, { 2, true }, { 3, true }, { 4, false }, { 5, false }, { 6, false }, { 7, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The request comes before the parameters and the show call, and must still hold once the
        // keyboard is up.
        KeyboardSetInputHidden(1);
        KeyboardSetParams(c.type, 1, 0, 0, 0, "", "");
        KeyboardShow();
        ShowSystemKeyboard();
        KeyboardDelegate* k = KeyboardDelegate::Instance();
        EXPECT_EQ(k->EditView()->IsHidden(), c.hidden);
        EXPECT_EQ(k->TextField().Traits().returnKeyType, c.hidden ? 9 : 0);
        // Only the keyboard shows, so the area is the keyboard's alone.
        if (c.hidden)
        {
            EXPECT_EQ(k->Area(), (uikit::Rect{ 0, 368, 320, 200 }));
        }
        // Withdrawing the request while the keyboard is open takes effect at once, on both the
        // visibility and the return key.
        KeyboardSetInputHidden(0);
        EXPECT_FALSE(k->EditView()->IsHidden());
        EXPECT_EQ(k->TextField().Traits().returnKeyType, 0);
        KeyboardHide();
    }
}

TEST_F(KeyboardTest, TraitsFromParameters)
{
    struct Case
    {
        unsigned type;
        int autocorrection, secure, alert;
        int64_t autocorrectionType, appearance, capitalization;
    };
    // Autocorrection is inverted on the way: 1 gives trait value 0, and 0 gives 1. The alert
    // argument becomes the appearance. Capitalization is 2 for types 0 and 4 but 0 for type 7 even
    // without secure input, so it depends on more than the secure flag.
    const Case cases[] = {
        { 0, 1, 0, 0, 0, 0, 2 }, { 3, 0, 1, 1, 1, 1, 0 }, { 7, 1, 0, 1, 0, 1, 0 }, { 4, 0, 0, 0, 1, 0, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        KeyboardSetParams(c.type, c.autocorrection, 0, c.secure, c.alert, "t", "ph");
        const uikit::TextInputTraits& t = KeyboardDelegate::Instance()->TextField().Traits();
        EXPECT_EQ(t.keyboardType, c.type);
        EXPECT_EQ(t.autocorrectionType, c.autocorrectionType);
        EXPECT_EQ(t.secure, c.secure != 0);
        EXPECT_EQ(t.keyboardAppearance, c.appearance);
        EXPECT_EQ(t.autocapitalizationType, c.capitalization);
        EXPECT_EQ(KeyboardDelegate::Instance()->TextField().Placeholder(), "ph");
    }
}

TEST_F(KeyboardTest, SystemHideAndRotation)
{
    KeyboardSetParams(0, 1, 0, 0, 0, "", "");
    KeyboardShow();
    ShowSystemKeyboard();
    KeyboardDelegate::StartReorientation();
    // Between the start and finish of a reorientation, a hide notification must not close the
    // input, because the system may take the keyboard away only while the screen turns.
    uikit::PostKeyboardWillHide({ uikit::Rect{ 0, 568, 320, 200 } });
    EXPECT_TRUE(KeyboardIsActive());
    KeyboardDelegate::FinishReorientation();

    // Without user info the notification is ignored.
    uikit::PostKeyboardWillHide({});
    EXPECT_TRUE(KeyboardIsActive());

    // The keyboard sliding off screen closes the input without marking it done.
    uikit::PostKeyboardDidChangeFrame({ uikit::Rect{ 0, 568, 320, 200 } });
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_FALSE(KeyboardIsDone());
    EXPECT_EQ(KeyboardDelegate::Instance()->Area(), uikit::Rect{});
}

TEST_F(KeyboardTest, SelectionCountsUtf16Units)
{
    // The middle character takes four UTF-8 bytes but two UTF-16 units, so the caret at the end is
    // at 1 + 2 + 1 = 4. The literal is split because "b" is a hex digit and would otherwise be
    // read as part of the escape before it.
    KeyboardSetParams(0, 1, 0, 0, 0, "a\xF0\x9D\x84\x9E" "b", "");
    int location = -1, length = -1;
    KeyboardGetSelection(&location, &length);
    EXPECT_EQ(location, 4);
    EXPECT_EQ(length, 0);
    KeyboardDelegate::Instance()->TextField().SetSelection(1, 2);
    KeyboardGetSelection(&location, &length);
    EXPECT_EQ(location, 1);
    EXPECT_EQ(length, 2);
}

TEST_F(KeyboardTest, OpeningNewInputClosesActiveOne)
{
    KeyboardSetParams(0, 1, 0, 0, 0, "one", "");
    KeyboardShow();
    KeyboardDelegate* k = KeyboardDelegate::Instance();
    uikit::View* first = k->EditView();
    // No second show call follows: new parameters given to an open input detach the old edit view,
    // yet the keyboard stays active and is not reported as done.
    KeyboardSetParams(0, 1, 1, 0, 0, "two", "");
    EXPECT_EQ(first->Superview(), nullptr);
    EXPECT_FALSE(KeyboardIsDone());
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_EQ(KeyboardGetText(), "two");
    KeyboardSetText("three");
    EXPECT_EQ(KeyboardGetText(), "three");
}
// Builds a typed-text event. The event is zeroed and one byte less than the array is copied, so
// the text stays terminated; longer text would be cut.
SDL_Event TextEvent(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}

// Builds a key press holding only the key and its modifiers; the other fields stay zero.
SDL_Event KeyEvent(SDL_Keycode key, uint16_t mod = 0)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

TEST_F(KeyboardTest, DesktopKeysEditTheOpenInput)
{
    struct Case
    {
        const char* name;
        std::vector<SDL_Event> events;
        const char* text;
    };
    // In "emoji refused" each event is filtered on its own, so "a" stays and the keycap sequence
    // is dropped together with its "1". In "caret keys", Home and Delete turn "start" into "tart",
    // End and Left put the caret at 3, and "x" gives "tarxt".
    const Case cases[] = {
        { "typing", { TextEvent("h\xC3\xA9"), TextEvent("llo") }, "start h\xC3\xA9llo" },
        { "emoji refused", { TextEvent("a"), TextEvent("\xF0\x9F\x98\x80"), TextEvent("1\xE2\x83\xA3") }, "start a" },
        // One Backspace removes a two-unit character whole.
        { "backspace", { TextEvent("\xF0\xA0\x80\x80"), KeyEvent(SDLK_BACKSPACE), KeyEvent(SDLK_BACKSPACE) }, "star" },
        { "caret keys", { KeyEvent(SDLK_HOME), KeyEvent(SDLK_DELETE), KeyEvent(SDLK_END), KeyEvent(SDLK_LEFT), TextEvent("x") }, "tarxt" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KeyboardSetParams(0, 1, 0, 0, 0, "start ", "");
        KeyboardShow();
        ASSERT_EQ(uikit::TextInputEditor(), &KeyboardDelegate::Instance()->TextField());
        // These two rows expect text without the trailing space, so it is replaced after opening.
        // They are picked by name, so renaming a row changes its starting text.
        if (std::strcmp(c.name, "backspace") == 0 || std::strcmp(c.name, "caret keys") == 0)
            KeyboardSetText("start");
        if (std::strcmp(c.name, "caret keys") == 0)
            KeyboardDelegate::Instance()->TextField().SetSelection(5, 0);
        // Handled means consumed, not inserted: a refused emoji event also returns true.
        for (const SDL_Event& e : c.events)
            EXPECT_TRUE(uikit::HandleTextInputEvent(e));
        EXPECT_EQ(KeyboardGetText(), c.text);
        KeyboardHide();
        EXPECT_EQ(uikit::TextInputEditor(), nullptr);
        // Once closed, the editor takes no more keys.
        EXPECT_FALSE(uikit::HandleTextInputEvent(TextEvent("z")));
    }
}

TEST_F(KeyboardTest, ReturnClosesAndEscapeCancels)
{
    KeyboardSetParams(0, 1, 0, 0, 0, "name", "");
    KeyboardShow();
    uikit::HandleTextInputEvent(TextEvent("d"));
    uikit::HandleTextInputEvent(KeyEvent(SDLK_RETURN));
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());
    EXPECT_EQ(KeyboardGetText(), "named");

    // The multi-line editor keeps Return for itself, so Escape is the key that closes it here, and
    // it brings back "line", dropping the new line and "two".
    KeyboardSetParams(0, 1, 1, 0, 0, "line", "");
    KeyboardShow();
    uikit::HandleTextInputEvent(KeyEvent(SDLK_RETURN));
    uikit::HandleTextInputEvent(TextEvent("two"));
    EXPECT_FALSE(KeyboardIsDone()); // Return in the multi-line editor is a new line
    EXPECT_EQ(KeyboardGetText(), "line\ntwo");
    uikit::HandleTextInputEvent(KeyEvent(SDLK_ESCAPE));
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_TRUE(KeyboardWasCanceled());
    EXPECT_EQ(KeyboardGetText(), "line");
}

TEST_F(KeyboardTest, PasteGoesThroughTheEmojiFilter)
{
    KeyboardSetParams(0, 1, 0, 0, 0, "", "");
    KeyboardShow();
    uikit::SetSystemClipboardText(std::string("code 42"));
    EXPECT_TRUE(uikit::HandleTextInputEvent(KeyEvent(SDLK_v, KMOD_LCTRL)));
    EXPECT_EQ(KeyboardGetText(), "code 42");
    // U+2708 followed by plain text: one emoji makes the entire paste fail, so " away" is not
    // inserted either.
    uikit::SetSystemClipboardText(std::string("\xE2\x9C\x88 away"));
    uikit::HandleTextInputEvent(KeyEvent(SDLK_v, KMOD_LCTRL));
    EXPECT_EQ(KeyboardGetText(), "code 42");
    EXPECT_FALSE(uikit::HandleTextInputEvent(KeyEvent(SDLK_v))); // a plain v is text, not a key
    // The clipboard text is not part of the keyboard and the fixture does not reset it, so the
    // test does.
    uikit::SetSystemClipboardText(std::nullopt);
}

TEST_F(KeyboardTest, ToolbarsAreTakenOutOfTheEnginesTouchInput)
{
    std::vector<std::pair<uikit::View*, int>> calls;
    // The hook must be in place before Instance creates the keyboard, since the toolbars are
    // passed to it during creation: the multi-line one first, then the single-line one.
    SetKeyboardViewTouchProcessing([&](uikit::View* v, int mode) { calls.emplace_back(v, mode); });
    KeyboardDelegate* k = KeyboardDelegate::Instance();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(static_cast<uikit::View*>(&k->ViewToolbar()), 0));
    EXPECT_EQ(calls[1], std::make_pair(static_cast<uikit::View*>(&k->FieldToolbar()), 0));
    // The hook refers to the local list and outlives the keyboard, so leaving it set would make
    // the next creation write to a list that no longer exists.
    SetKeyboardViewTouchProcessing(nullptr);
}
} // namespace
