#include "Runtime/PlayerLoop/InputEvents.h"
#include "Runtime/PlatformLayer/iOS/KeyboardBridge.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "UI/Graphics/Text.h"
#include "UI/Testing/ControlsTestSupport.h"

#include <tuple>

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace inputfieldtests
{
// The platform code the player reports: 8 has an on-screen keyboard (no in-place editing); 2
// stands for a platform without one, where typed characters reach the field.
int32_t& Platform()
{
    // Handed out by reference, so a test can switch platforms halfway through: the faked native
    // reads this same variable on every call.
    static int32_t platform = 8;
    return platform;
}
int32_t FakePlatform() { return Platform(); }

// The shell's keyboard as the tests script it.
struct ScriptedKeyboard
{
    std::string text;
    bool active = false;
    bool done = false;
    bool cancelled = false;
};
// The service callbacks capture nothing and reach the keyboard through this function, so a test
// that writes to it changes what the field reads on its next poll.
ScriptedKeyboard& Keyboard()
{
    static ScriptedKeyboard keyboard;
    return keyboard;
}

KeyboardShellServices ScriptedKeyboardServices()
{
    KeyboardShellServices s;
    // Opening the keyboard seeds it with the text it is given; the remaining parameters are
    // dropped because no test looks at them.
    s.setParams = [](unsigned, int, int, int, int, const char* text, const char*) { Keyboard().text = text; };
    s.show = [] { Keyboard().active = true; };
    s.hide = [] { Keyboard().active = false; };
    s.setText = [](const char* text) { Keyboard().text = text; };
    s.getText = [] { return Keyboard().text; };
    s.isActive = [] { return Keyboard().active; };
    s.isDone = [] { return Keyboard().done; };
    s.wasCanceled = [] { return Keyboard().cancelled; };
    s.exists = [] { return false; };
    return s;
}

// Records "<event>:<string>" for the field's two events.
struct StringListener : es::UIBehaviour
{
    void Changed(ScriptString* value) { Heard().push_back("changed:" + ScriptStringToUtf8(value)); }
    void Ended(ScriptString* value) { Heard().push_back("end:" + ScriptStringToUtf8(value)); }
};

// The static initialiser runs once, so the class is registered a single time however many fields
// the tests build. The two method names given here must match the ones MakeField looks up when it
// attaches the listeners.
ScriptClass* ListenerClass()
{
    static ScriptClass* const klass = [] {
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        ScriptClass* k = ScriptRegisterClass(image, "UITests", "StringListener", api::ScriptClassOf<es::UIBehaviour>(), int32_t(sizeof(StringListener)));
        ScriptBindNativeClass<StringListener>(k);
        es::RegisterClassOps(k, es::ClassOpsOf<StringListener>());
        api::AddScriptMethod<&StringListener::Changed>(k, "Changed");
        api::AddScriptMethod<&StringListener::Ended>(k, "Ended");
        return k;
    }();
    return klass;
}

// Callers pass Str(...).Get() straight into a call; the temporary reference lives until the end of
// that full expression, which covers the call itself.
ScriptRef<ScriptString> Str(const char* text) { return ScriptStringNew(text); }
std::string Utf8(const ScriptRef<ScriptString>& text) { return ScriptStringToUtf8(text.Get()); }

// The input method's pending text, as the engine's input reports it.
std::string& Composition()
{
    static std::string composition;
    return composition;
}
// The faked native has to return a raw pointer, so Detach hands the new string over instead of
// letting the temporary reference let go of it on return.
ScriptString* FakeComposition() { return ScriptStringNew(Composition().c_str()).Detach(); }

// A key-down event as the shell queues it.
void PushKey(int32_t keyCode, char16_t character = 0, uint32_t modifiers = 0)
{
    // This just queues the event; DeliverKeys makes the field read it. Movement keys leave the
    // character at 0, while keys that type carry both a code and a character. In the modifiers, 1
    // is shift, 2 is control and 3 is both.
    GUIEvent event;
    event.type = 4;
    event.keyCode = uint16_t(keyCode);
    event.character = character;
    event.modifiers = modifiers;
    GetGUIEventQueue().Push(event);
}

// A field on a 200 x 30 rect at the screen's centre, its text component a dynamic font at size
// 16 filling it, with both events recorded.
class UIInputField : public fonttest::DynamicFontFixture
{
protected:
    void SetUp() override
    {
        DynamicFontFixture::SetUp();
        Load(16);
        // These statics keep whatever the previous test left in them. Without the reset, a
        // keyboard still marked done or a leftover composition would change how the next field
        // behaves.
        Platform() = 8;
        Keyboard() = ScriptedKeyboard();
        Composition().clear();
        scriptapitest::FakeNative("OrvexEngine.Application::get_platform()", &FakePlatform);
        scriptapitest::FakeNative("OrvexEngine.Input::get_compositionString()", &FakeComposition);
        SetKeyboardShellServices(ScriptedKeyboardServices());
        ClearControlRecords();
    }
    void TearDown() override
    {
        Composition().clear();
        // Some tests end with keys still queued, and those would otherwise be delivered to the
        // next test's field.
        GetGUIEventQueue().Clear();
        SetKeyboardShellServices(KeyboardShellServices());
        Platform() = 8;
    }

    // The rectangle is centred on (512, 512), so the default size spans x 412 to 612 and y 497 to
    // 527; the pointer and touch tests rely on these edges. The label is connected before the
    // listeners are added, so nothing done during construction is recorded.
    ScriptRef<InputField> MakeField(Vector2 size = Vector2(200.0f, 30.0f))
    {
        ScriptRef<api::GameObject> go = PlacedRect(scope, "Field", Vector2(512.0f, 512.0f), size);
        ScriptRef<api::GameObject> label = StretchedChild(scope, "Text", go.Get());
        label->AddComponent<api::CanvasRenderer>();
        ScriptRef<Text> text = label->AddComponent<Text>();
        text->set_font(static_cast<api::Font*>(GetOrCreateScriptingWrapper(font.object)));
        ScriptRef<InputField> field = go->AddComponent<InputField>();
        field->set_textComponent(text.Get());
        ScriptRef<StringListener> listener = AddComponentOf<StringListener>(go.Get(), ListenerClass());
        // The callback is bound by method name and a parameter count of 1, so renaming Changed or
        // Ended means changing the registration in ListenerClass as well.
        field->get_onValueChanged()->AddListener(api::EventCallback<ScriptString*>::Create(listener.Get(), api::FindOwnMethod(ListenerClass(), "Changed", 1)).Get());
        field->get_onEndEdit()->AddListener(api::EventCallback<ScriptString*>::Create(listener.Get(), api::FindOwnMethod(ListenerClass(), "Ended", 1)).Get());
        return field;
    }

    // Activation as the player runs it: the request, then the late update that acts on it; the
    // keyboard it opens shows at the start of the next frame.
    void Focus(InputField* field)
    {
        // The request alone does not focus the field; the late update acts on it. A failing ASSERT
        // in here leaves this helper but not the calling test, which then runs on with an
        // unfocused field. The record is cleared last so that a test sees just the events that
        // follow focusing.
        field->ActivateInputField();
        field->LateUpdate();
        ShowRequestedKeyboard();
        ASSERT_TRUE(field->get_isFocused());
        Heard().clear();
    }
    // Calls the update handler directly instead of going through a frame, so a test decides
    // exactly when the queued keys are read.
    void DeliverKeys(InputField* field) { field->OnUpdateSelected(es::BaseEventData::New(events.system.Get()).Get()); }

    // Declaration order matters: the event system rig is built on the scope, so the scope must be
    // constructed first and, members being destroyed in reverse, outlives it.
    UICoreScope scope;
    EventSystemRig events{ scope };
};
} // namespace inputfieldtests

using namespace inputfieldtests;

TEST_F(UIInputField, ContentTypesLimitsValidationAndEditingFollowTheirRules)
{
    ScriptRef<InputField> field = MakeField();

    // One assignment sets four dependent settings. They must be applied without passing through
    // the switch to Custom that a direct change of one of them triggers, as the input type change
    // below shows.
    field->set_contentType(InputField::ContentType::Pin);
    EXPECT_EQ(InputField::LineType::SingleLine, field->get_lineType());
    EXPECT_EQ(InputField::InputType::Password, field->get_inputType());
    EXPECT_EQ(api::TouchScreenKeyboardType::NumberPad, field->get_keyboardType());
    EXPECT_EQ(InputField::CharacterValidation::Integer, field->get_characterValidation());
    EXPECT_EQ(InputField::ContentType::Pin, field->get_contentType()) << "a preset never turns the type into Custom";
    field->set_inputType(InputField::InputType::Standard);
    EXPECT_EQ(InputField::ContentType::Custom, field->get_contentType());
    EXPECT_EQ(InputField::CharacterValidation::Integer, field->get_characterValidation());

    field->set_characterLimit(-5);
    EXPECT_EQ(0, field->get_characterLimit());

    // The limit counts the characters examined, not those accepted.
    field->set_characterLimit(3);
    Heard().clear();
    // The Pin preset's integer validation is still in force. With a limit of 3 the characters a, 1
    // and b are examined, a and b are rejected, and the 2 is never reached, which leaves "1".
    // Counting accepted characters would have given "12".
    field->set_text(Str("a1b2").Get());
    EXPECT_EQ("1", Utf8(field->get_text()));
    EXPECT_EQ((std::vector<std::string>{ "changed:1" }), Heard());
    Heard().clear();
    field->set_text(Str("1").Get());
    EXPECT_TRUE(Heard().empty()) << "an equal string sends nothing";

    struct Case
    {
        const char* what;
        InputField::CharacterValidation validation;
        const char16_t* text;
        int32_t pos; // also where the caret stands, without a selection
        char16_t ch;
        // 0 stands for a rejected character; any other value is the character to insert, which may
        // differ in case from the one typed.
        char16_t expected;
    };
    using V = InputField::CharacterValidation;
    // Each row asks what happens to one character at one index of an existing string. In "-5" at
    // index 0, for example, a 3 would produce "3-5", so it is refused, while a dash at index 0 of
    // an empty string is accepted.
    const Case cases[] = {
        { "name: a first letter is capitalised", V::Name, u"", 0, u'j', u'J' },
        { "name: after a space too", V::Name, u"Ann ", 4, u'l', u'L' },
        { "name: a capital after a letter is lowered", V::Name, u"Jo", 2, u'E', u'e' },
        { "name: a capital after an apostrophe stays", V::Name, u"O'", 2, u'N', u'N' },
        { "name: a second apostrophe", V::Name, u"O'Ne", 4, u'\'', 0 },
        { "name: a space after a space", V::Name, u"Ann ", 4, u' ', 0 },
        { "name: a digit", V::Name, u"Ann", 3, u'1', 0 },
        { "decimal: a first point", V::Decimal, u"12", 2, u'.', u'.' },
        { "decimal: a second point", V::Decimal, u"1.5", 3, u'.', 0 },
        { "integer: no point at all", V::Integer, u"12", 2, u'.', 0 },
        { "integer: a dash at 0", V::Integer, u"", 0, u'-', u'-' },
        { "integer: a dash further on", V::Integer, u"12", 2, u'-', 0 },
        { "integer: a digit before a dash", V::Integer, u"-5", 0, u'3', 0 },
        { "alphanumeric: a letter", V::Alphanumeric, u"ab", 2, u'Z', u'Z' },
        { "alphanumeric: punctuation", V::Alphanumeric, u"ab", 2, u'_', 0 },
        { "email: a first @", V::EmailAddress, u"ann", 3, u'@', u'@' },
        { "email: a second @", V::EmailAddress, u"ann@x", 5, u'@', 0 },
        { "email: a point after a point", V::EmailAddress, u"ann.", 4, u'.', 0 },
        { "email: a special character", V::EmailAddress, u"ann", 3, u'+', u'+' },
    };
    // The limit of 3 set earlier would cut longer samples such as "ann@x" before their rule was
    // tried.
    field->set_characterLimit(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        field->set_contentType(InputField::ContentType::Custom);
        // Validation is switched off while the sample is assigned, so the string is stored exactly
        // as written. With the previous row's rule still active, the decimal row's "12" would lose
        // both digits to the name rule. The rule under test is switched on afterwards.
        field->set_characterValidation(InputField::CharacterValidation::None);
        field->set_text(ScriptStringNewUtf16(c.text, std::char_traits<char16_t>::length(c.text)).Get());
        field->set_characterValidation(c.validation);
        field->set_caretPosition(c.pos);
        // Validate answers for a single character and is called directly, so the sample string
        // stays as it was. Comparing as integers makes a failure print character codes.
        EXPECT_EQ(int32_t(c.expected), int32_t(field->Validate(field->get_text().Get(), c.pos, c.ch)));
    }

    // Backspace at 0 and delete at the end change nothing and say nothing.
    field->set_characterValidation(InputField::CharacterValidation::None);
    field->set_text(Str("abc").Get());
    Heard().clear();
    field->set_caretPosition(0);
    field->Backspace();
    field->set_caretPosition(3);
    field->ForwardSpace();
    // An empty record also shows that moving the caret is not reported as a change of the string.
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ("abc", Utf8(field->get_text()));
    // The caret is still at 3, so this removes the c and sends a single change event; the two
    // calls that did nothing have not moved it.
    field->Backspace();
    EXPECT_EQ("ab", Utf8(field->get_text()));
    EXPECT_EQ((std::vector<std::string>{ "changed:ab" }), Heard());
}

TEST_F(UIInputField, TheTextSetterCleansAndCutsAndPlaceholdersFollowTheString)
{
    ScriptRef<InputField> field = MakeField();
    field->set_text(Str("one\ntwo\tthree").Get());
    EXPECT_EQ("onetwothree", Utf8(field->get_text())) << "a single line drops line feeds and tabs";
    field->set_lineType(InputField::LineType::MultiLineNewline);
    EXPECT_EQ(InputField::ContentType::Standard, field->get_contentType());
    // Leaving the single-line type also makes the label wrap, which the field sets on its text
    // component by itself.
    EXPECT_EQ(api::HorizontalWrapMode::Wrap, field->get_textComponent()->get_horizontalOverflow());
    field->set_text(Str("one\ntwo").Get());
    EXPECT_EQ("one\ntwo", Utf8(field->get_text()));
    field->set_characterLimit(3);
    field->set_text(Str("abcde").Get());
    EXPECT_EQ("abc", Utf8(field->get_text()));

    // In a full field a typed character replaces the selection; without one it is dropped.
    Platform() = 2;
    // Selects the b of "abc" while the field is full at its limit of 3. Typing x first removes the
    // selection, which makes room for one character, so the string becomes "axc" with the caret
    // after the x at 2. The y that follows finds no selection and no room.
    field->set_selectionAnchorPosition(1);
    field->set_selectionFocusPosition(2);
    field->Append(u'x');
    EXPECT_EQ("axc", Utf8(field->get_text()));
    EXPECT_EQ(2, field->get_caretPosition());
    field->Append(u'y');
    EXPECT_EQ("axc", Utf8(field->get_text()));
}

TEST_F(UIInputField, PasswordsShowAsterisksAndCopyNothing)
{
    ScriptRef<InputField> password = MakeField();
    password->set_contentType(InputField::ContentType::Password);
    password->set_text(Str("12345").Get());
    // The mask lives in the label alone: one asterisk for each of the five characters, while the
    // field's own string keeps the digits.
    EXPECT_EQ("*****", Utf8(password->get_textComponent()->get_text()));
    EXPECT_EQ("12345", Utf8(password->get_text()));

    // Without an on-screen keyboard activation selects everything, so a copy has something to
    // copy; a password field copies nothing.
    Platform() = 2;
    // A known value is put on the clipboard first, so the check below can tell a copy that
    // overwrote it from a command that did nothing.
    api::GUIUtility::set_systemCopyBuffer(Str("before").Get());
    Focus(password.Get());
    PushKey(99, u'c', 2);
    DeliverKeys(password.Get());
    EXPECT_EQ("", Utf8(api::GUIUtility::get_systemCopyBuffer()));
    password->DeactivateInputField();

    ScriptRef<InputField> plain = MakeField();
    plain->set_text(Str("secret").Get());
    Focus(plain.Get());
    PushKey(99, u'c', 2);
    DeliverKeys(plain.Get());
    EXPECT_EQ("secret", Utf8(api::GUIUtility::get_systemCopyBuffer()));
    // Control with shift is not the copy command: it goes on as a typed character.
    PushKey(99, u'C', 3);
    // The whole of "secret" is still selected from activation, and copying does not change that,
    // so the typed C replaces all six characters.
    DeliverKeys(plain.Get());
    EXPECT_EQ("C", Utf8(plain->get_text()));
}

TEST_F(UIInputField, EscapeRestoresTheActivationTextAndEndsTheEditWithIt)
{
    ScriptRef<InputField> field = MakeField();
    field->set_text(Str("Ann").Get());
    Focus(field.Get());
    ASSERT_TRUE(Keyboard().active);
    EXPECT_EQ("Ann", Keyboard().text);
    // Setting the keyboard's text plays the part of the user typing; the field picks it up in its
    // next late update.
    Keyboard().text = "Anne";
    field->LateUpdate();
    EXPECT_EQ("Anne", Utf8(field->get_text()));
    Heard().clear();

    PushKey(27);
    DeliverKeys(field.Get());
    EXPECT_TRUE(field->get_wasCanceled());
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ("Ann", Utf8(field->get_text()));
    // The order is part of the rule: the restored string is announced as a change first, and the
    // end event then carries it. "Anne" must not appear here, since the record was cleared after
    // it arrived.
    EXPECT_EQ((std::vector<std::string>{ "changed:Ann", "end:Ann" }), Heard());
    EXPECT_FALSE(Keyboard().active) << "the keyboard closes with the edit";
}

TEST_F(UIInputField, EnterEndsASubmitFieldAndBreaksALineInANewlineField)
{
    ScriptRef<InputField> submit = MakeField();
    submit->set_lineType(InputField::LineType::MultiLineSubmit);
    submit->set_text(Str("hi").Get());
    Focus(submit.Get());
    PushKey(13, u'\r');
    PushKey(8); // left in the queue: the edit ended before it
    DeliverKeys(submit.Get());
    EXPECT_FALSE(submit->get_isFocused());
    // The second key would have removed the i if the loop had read on past the return. Submitting
    // does not alter the string, so the end event stands alone.
    EXPECT_EQ((std::vector<std::string>{ "end:hi" }), Heard());

    // With in-place editing the return's character reaches the field as a line feed.
    GetGUIEventQueue().Clear();
    Platform() = 2;
    ScriptRef<InputField> newline = MakeField();
    newline->set_lineType(InputField::LineType::MultiLineNewline);
    newline->set_text(Str("hi").Get());
    Focus(newline.Get());
    PushKey(279); // end: no selection, caret after "hi"
    PushKey(13, u'\r');
    // Another key code with the same carriage return must give the same result. Each of the two
    // adds one line feed, so the string grows from "hi" to "hi\n\n". Without the end key first,
    // the selection made by activation would be replaced by the first line feed.
    PushKey(271, u'\r');
    DeliverKeys(newline.Get());
    EXPECT_TRUE(newline->get_isFocused());
    EXPECT_EQ("hi\n\n", Utf8(newline->get_text()));
    EXPECT_EQ((std::vector<std::string>{ "changed:hi\n", "changed:hi\n\n" }), Heard());

    // On the player, where characters come only through the on-screen keyboard, the key still
    // does not end a newline field and types nothing.
    Platform() = 8;
    PushKey(13, u'\r');
    DeliverKeys(newline.Get());
    EXPECT_TRUE(newline->get_isFocused());
    EXPECT_EQ("hi\n\n", Utf8(newline->get_text()));
}

TEST_F(UIInputField, CaretKeysMoveByCharacterWordAndEnd)
{
    Platform() = 2;
    ScriptRef<InputField> field = MakeField(Vector2(400.0f, 30.0f));
    field->set_text(Str("one two.three").Get());
    Focus(field.Get());
    // The anchor lies at the end and the moving end at 0. Selections can therefore run backwards,
    // and code that needs a start and an end has to order the two positions.
    EXPECT_EQ(13, field->get_selectionAnchorPosition()) << "activation selects everything";
    EXPECT_EQ(0, field->get_selectionFocusPosition());
    struct Step
    {
        const char* what;
        int32_t key;
        uint32_t modifiers;
        int32_t anchor, focus;
    };
    // The steps build on one another: each starts from the positions the one before it left, so
    // inserting or reordering a step changes the later expectations. Word movement stops just
    // after a separator: in "one two.three" the space is at 3 and the point at 7, giving stops at
    // 4 and 8.
    const Step steps[] = {
        { "left with a selection collapses it to its start", 276, 0, 0, 0 },
        { "shift right extends", 275, 1, 0, 1 },
        { "control right first collapses the selection to its end", 275, 2, 1, 1 },
        { "then goes to the next word", 275, 2, 4, 4 },
        { "and the next, after the point", 275, 2, 8, 8 },
        { "control left goes back a word", 276, 2, 4, 4 },
        { "shift end selects to the end", 279, 1, 4, 13 },
        { "up in a single line goes to 0, selection or not", 273, 0, 0, 0 },
        { "down goes to the end", 274, 0, 13, 13 },
        { "home", 278, 0, 0, 0 },
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        // One key per delivery, so both positions are checked after every single move and a
        // failure names the step that caused it.
        PushKey(s.key, 0, s.modifiers);
        DeliverKeys(field.Get());
        EXPECT_EQ(s.anchor, field->get_selectionAnchorPosition());
        EXPECT_EQ(s.focus, field->get_selectionFocusPosition());
    }
    // Control-X cuts the selection to the clipboard.
    PushKey(279, 0, 1);
    // The steps above end with the caret at 0, so shift with end selects 0 to 13. Both keys wait
    // in the queue and are handled in order within one delivery: the selection must exist before
    // the cut reads it.
    PushKey(120, u'x', 2);
    DeliverKeys(field.Get());
    EXPECT_EQ("", Utf8(field->get_text()));
    EXPECT_EQ("one two.three", Utf8(api::GUIUtility::get_systemCopyBuffer()));
    PushKey(118, u'v', 2);
    DeliverKeys(field.Get());
    EXPECT_EQ("one two.three", Utf8(field->get_text()));

    // The select-all command, validated or executed; other commands do nothing.
    for (const auto& [type, name, selected] : { std::tuple{ 14, "Copy", false }, std::tuple{ 13, "SelectAll", true }, std::tuple{ 14, "SelectAll", true } })
    {
        SCOPED_TRACE(name);
        // Starts each command without a selection at 5. Positions still at 5 mean the command was
        // ignored, while 13 and 0 can only come from selecting all thirteen characters.
        field->set_caretPosition(5);
        GUIEvent command;
        command.type = type;
        command.SetCommandName(name);
        GetGUIEventQueue().Push(command);
        DeliverKeys(field.Get());
        EXPECT_EQ(selected ? 13 : 5, field->get_selectionAnchorPosition());
        EXPECT_EQ(selected ? 0 : 5, field->get_selectionFocusPosition());
    }
}

TEST_F(UIInputField, TheOnScreenKeyboardsTextIsValidatedAndDoneEndsTheEdit)
{
    ScriptRef<InputField> field = MakeField();
    field->set_contentType(InputField::ContentType::IntegerNumber);
    Focus(field.Get());
    Keyboard().text = "1a2";
    field->LateUpdate();
    EXPECT_EQ("12", Utf8(field->get_text()));
    // The correction goes back to the keyboard too. Otherwise it would keep showing "1a2" while
    // the field holds "12".
    EXPECT_EQ("12", Keyboard().text) << "the keyboard shows what the field kept";
    Keyboard().done = true;
    Heard().clear();
    field->LateUpdate();
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ((std::vector<std::string>{ "end:12" }), Heard());
}

TEST_F(UIInputField, DraggingLeftOfASingleLineFieldMovesTheFocusEveryFiftiethOfASecond)
{
    Platform() = 2;
    // At 60 wide the field cannot show all 36 characters. Dragging needs text hidden on the left
    // to scroll into, and the check of m_DrawStart below confirms that there is some.
    ScriptRef<InputField> field = MakeField(Vector2(60.0f, 30.0f));
    field->set_text(Str("abcdefghijklmnopqrstuvwxyz0123456789").Get());
    Focus(field.Get());
    PushKey(279);
    DeliverKeys(field.Get());
    ASSERT_EQ(36, field->get_caretPosition());
    ASSERT_GT(field->m_DrawStart, 0) << "the end of the text is in view";

    // The field spans x 482 to 542, so a pointer at 300 is well outside its left edge. It never
    // moves again in this test, so any later change of the focus comes from elapsed time alone.
    ScriptRef<es::PointerEventData> drag = PointerAt(events.system.Get(), Vector2(300.0f, 512.0f));
    field->OnBeginDrag(drag.Get());
    field->OnDrag(drag.Get());
    // The drag call itself already moves the focus, so the timed steps are counted from here and
    // not from 36.
    const int32_t first = field->get_selectionFocusPosition();
    EXPECT_LT(first, 36);
    struct Checkpoint
    {
        double after;
        int32_t moved;
    };
    double elapsed = 0.0;
    // The expected counts fit one step every 0.05 s: none by 0.03, one by 0.08 and two by 0.13.
    // Each check falls between two steps, so a frame of 0.01 s more or less does not decide the
    // result.
    for (const Checkpoint& c : { Checkpoint{ 0.03, 0 }, Checkpoint{ 0.08, 1 }, Checkpoint{ 0.13, 2 } })
    {
        // Repeated addition of 0.01 is not exact in binary; the small tolerance stops a rounding
        // error from running one extra frame.
        while (elapsed < c.after - 1e-9)
        {
            scope.Frame(0.01);
            elapsed += 0.01;
        }
        EXPECT_EQ(first - c.moved, field->get_selectionFocusPosition()) << "after " << c.after << " s";
    }
    EXPECT_EQ(36, field->get_selectionAnchorPosition()) << "the drag extends the selection";
    field->OnEndDrag(drag.Get());
    const int32_t stopped = field->get_selectionFocusPosition();
    // Ten frames make 0.1 s, long enough for further steps to show if the drag routine were still
    // running.
    scope.Frames(10, 0.01);
    EXPECT_EQ(stopped, field->get_selectionFocusPosition());
}

TEST_F(UIInputField, TheVisibleRangeFollowsTheCaretAndTheCaretAndSelectionAreDrawnAsQuads)
{
    Platform() = 2;
    ScriptRef<InputField> field = MakeField(Vector2(60.0f, 30.0f));
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789";
    field->set_text(Str(text.c_str()).Get());
    Focus(field.Get());
    PushKey(279);
    DeliverKeys(field.Get());
    // The range ends at the caret and starts at the leftmost character that still fits.
    EXPECT_EQ(36, field->m_DrawEnd);
    ASSERT_GT(field->m_DrawStart, 0);
    ASSERT_LT(field->m_DrawStart, 36);
    // The label holds just the visible part, so it has to equal the string from m_DrawStart to its
    // end, since the range ends at 36.
    EXPECT_EQ(text.substr(size_t(field->m_DrawStart)), Utf8(field->get_textComponent()->get_text()));
    // Moving the caret left past the range's start makes the range start at the caret.
    const int32_t before = field->m_DrawStart - 1;
    field->set_caretPosition(before);
    field->ForceLabelUpdate();
    EXPECT_EQ(before, field->m_DrawStart);
    // The end of the range may have moved along with its start, so it is read back from the field
    // and the expected length is computed from it.
    EXPECT_EQ(text.substr(size_t(before), size_t(field->m_DrawEnd - before)), Utf8(field->get_textComponent()->get_text()));

    // A caret of the caret width, the line's height tall; a selection is one quad over it.
    field->set_text(Str("abc").Get());
    field->set_caretPosition(3);
    field->ForceLabelUpdate();
    // No frames run in this test, so the label and its geometry are brought up to date by hand
    // before the field is asked for its caret mesh.
    field->get_textComponent()->UpdateGeometry();
    ScriptRef<api::Mesh> mesh = api::Mesh::New();
    field->OnFillVBO(mesh.Get());
    ScriptRef<ScriptArray> caret = mesh->get_vertices();
    ASSERT_EQ(4u, ScriptArrayLength(caret.Get()));
    // Vertices 0 and 1 form the bottom edge, which is 1 wide as the test leaves the caret width at
    // its default; 1 to 2 is the side running upwards.
    EXPECT_FLOAT_EQ(1.0f, caret->At<api::Vector3>(1).x - caret->At<api::Vector3>(0).x);
    EXPECT_GT(caret->At<api::Vector3>(2).y - caret->At<api::Vector3>(1).y, 0.0f);

    // The moving end stays at 3, so shifting just the anchor to 0 selects all of "abc" and the
    // highlight takes the place of the caret quad.
    field->set_selectionAnchorPosition(0);
    field->ForceLabelUpdate();
    field->get_textComponent()->UpdateGeometry();
    field->OnFillVBO(mesh.Get());
    ScriptRef<ScriptArray> highlight = mesh->get_vertices();
    ASSERT_EQ(4u, ScriptArrayLength(highlight.Get()));
    EXPECT_LT(highlight->At<api::Vector3>(0).x, caret->At<api::Vector3>(0).x) << "from the first character";
    // The caret was drawn after the c, exactly where the highlight must end; a tolerance of 1
    // allows for rounding to pixels.
    EXPECT_NEAR(caret->At<api::Vector3>(0).x, highlight->At<api::Vector3>(1).x, 1.0f) << "to the end of the last";

    // A field that is not focused draws nothing.
    field->DeactivateInputField();
    field->OnFillVBO(mesh.Get());
    // The mesh still held the highlight from before, so zero vertices shows that filling also
    // clears old content when there is nothing to draw.
    EXPECT_EQ(0u, ScriptArrayLength(mesh->get_vertices().Get()));
}

TEST_F(UIInputField, APendingCompositionShiftsThePositionsShowsInTheLabelAndNeverEditsOutsideTheString)
{
    Platform() = 2;
    ScriptRef<InputField> field = MakeField();
    field->set_text(Str("xyz").Get());
    Focus(field.Get());
    PushKey(279);
    DeliverKeys(field.Get());
    ASSERT_EQ(3, field->get_caretPosition());

    Composition() = "ab";
    // The stored position is 3 and the pending text has 2 characters, so callers see 5 for both
    // ends, although the string itself is just 3 long.
    EXPECT_EQ(5, field->get_caretPosition());
    EXPECT_EQ(5, field->get_selectionAnchorPosition());
    field->set_caretPosition(0);
    EXPECT_EQ(5, field->get_caretPosition()) << "writes wait for the composition to end";
    field->ForceLabelUpdate();
    EXPECT_EQ("xyzab", Utf8(field->get_textComponent()->get_text())) << "spliced in at the caret";

    // The caret stands inside the composition, past the string's end: nothing is removed and the
    // edit reads nothing outside the string.
    field->Backspace();
    field->ForwardSpace();
    EXPECT_EQ("xyz", Utf8(field->get_text()));
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ("", Utf8(field->GetSelectedString()));

    Composition().clear();
    // Back to the stored 3: neither the attempted write of 0 nor the two refused edits has changed
    // the position underneath.
    EXPECT_EQ(3, field->get_caretPosition());
    field->ForceLabelUpdate();
    EXPECT_EQ("xyz", Utf8(field->get_textComponent()->get_text()));
}

TEST_F(UIInputField, ThePlaceholderShowsExactlyWhileTheStringIsEmpty)
{
    ScriptRef<InputField> field = MakeField();
    ScriptRef<api::GameObject> prompt = StretchedChild(scope, "Placeholder", field->get_gameObject().Get());
    prompt->AddComponent<api::CanvasRenderer>();
    ScriptRef<Text> placeholder = prompt->AddComponent<Text>();
    field->set_placeholder(placeholder.Get());
    field->set_text(Str("a").Get());
    // The field switches the placeholder component's enabled flag; the object that carries it is
    // not what is tested.
    EXPECT_FALSE(placeholder->get_enabled());
    field->set_text(Str("").Get());
    EXPECT_TRUE(placeholder->get_enabled());
    EXPECT_EQ("", Utf8(field->get_textComponent()->get_text()));
}

TEST_F(UIInputField, PressesFocusThenPlaceTheCaretAndOnlyTheLeftButtonCounts)
{
    Platform() = 2;
    ScriptRef<InputField> field = MakeField();
    field->set_text(Str("abcdef").Get());
    // The field covers x 412 to 612, so these points, 413 and 607, both lie inside it, one before
    // the first character's middle and the other beyond the end of the short string.
    const Vector2 left(512.0f - 99.0f, 512.0f); // before the middle of the first character
    const Vector2 right(512.0f + 95.0f, 512.0f);

    ScriptRef<es::PointerEventData> secondary = PointerAt(events.system.Get(), left, es::PointerEventData::InputButton::Right);
    field->OnPointerDown(secondary.Get());
    field->OnPointerClick(secondary.Get());
    // A focus request is acted on in the late update. Without this call the field would look
    // unfocused even if the right button had been accepted.
    field->LateUpdate();
    EXPECT_FALSE(field->get_isFocused());

    // The first press focuses and selects everything; it places no caret.
    ScriptRef<es::PointerEventData> press = PointerAt(events.system.Get(), left);
    field->OnPointerDown(press.Get());
    field->OnPointerClick(press.Get());
    field->LateUpdate();
    ASSERT_TRUE(field->get_isFocused());
    EXPECT_EQ(6, field->get_selectionAnchorPosition());
    EXPECT_EQ(0, field->get_selectionFocusPosition());
    EXPECT_EQ(InputField::Highlighted, field->get_currentSelectionState()) << "a focused field shows highlighted";

    // Pressed again, the caret goes under the pointer.
    field->get_textComponent()->UpdateGeometry();
    ScriptRef<es::PointerEventData> atEnd = PointerAt(events.system.Get(), right);
    field->OnPointerDown(atEnd.Get());
    // Both ends land on 6, so a press in a focused field also drops the selection made by
    // activation instead of extending it.
    EXPECT_EQ(6, field->get_selectionAnchorPosition());
    EXPECT_EQ(6, field->get_selectionFocusPosition());
    ScriptRef<es::PointerEventData> atStart = PointerAt(events.system.Get(), left);
    field->OnPointerDown(atStart.Get());
    EXPECT_EQ(0, field->get_selectionAnchorPosition());
    EXPECT_EQ(0, field->get_selectionFocusPosition());
}

TEST_F(UIInputField, TheKeyboardEndsASubmitFieldAtALineBreakAndACancelRestoresTheText)
{
    ScriptRef<InputField> submit = MakeField();
    submit->set_lineType(InputField::LineType::MultiLineSubmit);
    Focus(submit.Get());
    Keyboard().text = "ab\ncd";
    submit->LateUpdate();
    EXPECT_FALSE(submit->get_isFocused());
    EXPECT_EQ("ab", Utf8(submit->get_text()));
    // The line feed and everything after it are discarded. The exact comparison also fixes that no
    // change event is recorded for the text arriving with the line break.
    EXPECT_EQ((std::vector<std::string>{ "end:ab" }), Heard());

    ScriptRef<InputField> name = MakeField();
    name->set_text(Str("Ann").Get());
    Focus(name.Get());
    Keyboard().text = "Bob";
    // Cancelled is set together with done, and the cancel has to win: accepting "Bob" because the
    // keyboard reports done would lose the original text.
    Keyboard().done = true;
    Keyboard().cancelled = true;
    name->LateUpdate();
    EXPECT_TRUE(name->get_wasCanceled());
    EXPECT_EQ("Ann", Utf8(name->get_text()));
    // Guards the call to back(), which must not be made on an empty vector. Only the last event is
    // fixed here; change events may come before it.
    ASSERT_FALSE(Heard().empty());
    EXPECT_EQ("end:Ann", Heard().back());
}

TEST_F(UIInputField, TheCaretBlinksOnRealTimeAndARateOfZeroKeepsItSteady)
{
    Platform() = 2;
    ScriptRef<InputField> field = MakeField();
    field->set_text(Str("abc").Get());
    field->set_caretBlinkRate(0.0f);
    Focus(field.Get());
    EXPECT_TRUE(field->m_CaretVisible);
    // With a rate of 0 there is no period to divide time by, so the caret is simply switched on
    // and no timer is started.
    EXPECT_FALSE(field->m_BlinkCoroutine) << "no routine for a steady caret";
    scope.Frames(40, 0.02);
    EXPECT_TRUE(field->m_CaretVisible);
    field->DeactivateInputField();

    // 0.85 blinks a second: on for the first 0.588 s of every 1.176 s.
    field->set_caretBlinkRate(0.85f);
    Focus(field.Get());
    ASSERT_TRUE(field->m_BlinkCoroutine);
    struct Checkpoint
    {
        double after;
        bool visible;
    };
    double elapsed = 0.0;
    // At 0.85 a second the caret is on until 0.588, off until 1.176 and on again until about
    // 1.765. The checks at 0.3, 0.8 and 1.3 each stay more than 0.1 s away from a switch, so
    // frames of 0.02 s cannot blur them.
    for (const Checkpoint& c : { Checkpoint{ 0.3, true }, Checkpoint{ 0.8, false }, Checkpoint{ 1.3, true } })
    {
        while (elapsed < c.after - 1e-9)
        {
            scope.Frame(0.02);
            elapsed += 0.02;
        }
        EXPECT_EQ(c.visible, field->m_CaretVisible) << "after " << c.after << " s";
    }
}

TEST_F(UIInputField, AcrossLinesTheCaretMovesByLineAndASelectionIsOneRectanglePerLine)
{
    Platform() = 2;
    ScriptRef<InputField> field = MakeField(Vector2(200.0f, 80.0f));
    field->set_lineType(InputField::LineType::MultiLineNewline);
    field->set_text(Str("abc\ndef").Get());
    Focus(field.Get());
    // Everything selected: one rectangle for each line, the first to the first line's end.
    field->get_textComponent()->UpdateGeometry();
    ScriptRef<api::Mesh> mesh = api::Mesh::New();
    field->OnFillVBO(mesh.Get());
    ScriptRef<ScriptArray> highlight = mesh->get_vertices();
    // Four vertices for each rectangle: 0 to 3 belong to the first line and 4 to 7 to the second.
    ASSERT_EQ(8u, ScriptArrayLength(highlight.Get()));
    const auto at = [&](size_t i) { return highlight->At<api::Vector3>(i); };
    EXPECT_FLOAT_EQ(at(0).x, at(4).x) << "both lines start at the left";
    EXPECT_LT(at(4).y, at(0).y) << "the second rectangle lies below the first";
    EXPECT_FLOAT_EQ(at(0).y, at(7).y) << "the second's top is the first's bottom";

    PushKey(279);
    DeliverKeys(field.Get());
    // In "abc\ndef" the line feed takes index 3, so the second line begins at 4 and the string
    // ends at 7. Position 3 is therefore the end of the first line, just before the line feed.
    ASSERT_EQ(7, field->get_caretPosition());
    PushKey(273);
    DeliverKeys(field.Get());
    EXPECT_EQ(3, field->get_caretPosition()) << "up: the end of the first line, nothing there reaching as far";
    PushKey(273);
    DeliverKeys(field.Get());
    EXPECT_EQ(0, field->get_caretPosition()) << "up on the first line: the text's start";
    PushKey(274);
    DeliverKeys(field.Get());
    EXPECT_EQ(4, field->get_caretPosition()) << "down from the first column: the second line's first";
    PushKey(274);
    DeliverKeys(field.Get());
    EXPECT_EQ(7, field->get_caretPosition()) << "down on the last line: the text's end";
}

TEST_F(UIInputField, ACopyOfTheObjectKeepsTheStoredSettingsAndTheString)
{
    ScriptRef<InputField> field = MakeField();
    field->set_contentType(InputField::ContentType::Name);
    field->set_characterLimit(12);
    field->set_asteriskChar(u'#');
    field->set_caretWidth(3);
    field->set_readOnly(true);
    field->set_text(Str("ann lee").Get());
    // Checked before copying, so a failure in the name rule is not mistaken for a failure of the
    // copy.
    ASSERT_EQ("Ann Lee", Utf8(field->get_text()));

    ScriptRef<api::Object> copy = api::Object::Instantiate(field->get_gameObject().Get());
    ASSERT_TRUE(copy);
    ScriptRef<InputField> clone = static_cast<api::GameObject*>(copy.Get())->GetComponent<InputField>();
    ASSERT_TRUE(clone);
    EXPECT_EQ("Ann Lee", Utf8(clone->get_text()));
    EXPECT_EQ(InputField::ContentType::Name, clone->get_contentType());
    EXPECT_EQ(InputField::CharacterValidation::Name, clone->get_characterValidation());
    EXPECT_EQ(api::TouchScreenKeyboardType::NamePhonePad, clone->get_keyboardType());
    EXPECT_EQ(12, clone->get_characterLimit());
    EXPECT_EQ(u'#', clone->get_asteriskChar());
    EXPECT_EQ(3, clone->get_caretWidth());
    EXPECT_TRUE(clone->get_readOnly());
    EXPECT_TRUE(clone->get_onEndEdit());
    ASSERT_TRUE(clone->get_textComponent());
    // The label is a child of the copied object, so the copy's reference must point at its own
    // child. Sharing the original's label would let one field write over the other's text.
    EXPECT_FALSE(api::Object::CompareObjects(clone->get_textComponent().Get(), field->get_textComponent().Get())) << "the copy's own label";
    // The copy was not made through one of the scope's helpers, so the test removes it itself.
    api::Object::DestroyImmediate(copy.Get());
}

TEST_F(UIInputField, ATapFocusesTheFieldAndTheOnScreenKeyboardsTextReachesItFrameByFrame)
{
    ScriptRef<InputField> field = MakeField();
    // The raycaster is scripted as well: it reports the field for points inside exactly the
    // rectangle MakeField lays out, and the touch at (450, 512) falls within it.
    events.raycaster->Hit(field->get_gameObject().Get(), 412.0f, 497.0f, 612.0f, 527.0f, 0);
    // A finger down and up on the field, each in its own frame; the shell shows the keyboard the
    // field asked for at the start of the next frame.
    scope.Touch(0, Vector2(450.0f, 512.0f), api::TouchPhase::Began);
    scope.Frame(0.02);
    scope.Touch(0, Vector2(450.0f, 512.0f), api::TouchPhase::Ended);
    scope.Frame(0.02);
    ShowRequestedKeyboard();
    ASSERT_TRUE(field->get_isFocused());
    EXPECT_EQ(field->get_gameObject().Get(), events.system->get_currentSelectedGameObject().Get());
    EXPECT_TRUE(Keyboard().active);

    Keyboard().text = "hi";
    // Unlike the tests above, this one makes no direct calls to the field after the tap; running
    // the frame has to carry the keyboard's text to it.
    scope.Frame(0.02);
    EXPECT_EQ("hi", Utf8(field->get_text()));
    EXPECT_EQ((std::vector<std::string>{ "changed:hi" }), Heard());
    Keyboard().done = true;
    scope.Frame(0.02);
    EXPECT_FALSE(field->get_isFocused());
    // The record is not cleared between the two checks, so this is the whole session: one change
    // and one end event, with nothing repeated on the frame in which the keyboard reports done.
    EXPECT_EQ((std::vector<std::string>{ "changed:hi", "end:hi" }), Heard());
}
