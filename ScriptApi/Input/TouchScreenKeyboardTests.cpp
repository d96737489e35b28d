// The on-screen keyboard from the script side, against the engine's keyboard calls over a
// stand-in shell keyboard.
#include "ScriptApi/Input/TouchScreenKeyboard.h"

#include "Runtime/Bindings/PlatformInputServicesIOS.h"
#include "Runtime/PlatformLayer/iOS/KeyboardBridge.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <string>
#include <vector>

namespace touchscreenkeyboardtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// Plays the shell: text and active are its state, while calls logs only the parameter and
// input-hiding requests, so showing or setting text adds no entry.
struct ShellKeyboard
{
    std::vector<std::string> calls;
    std::string text;
    bool active = false;
};
// Reachable from everywhere because the callbacks installed below capture nothing.
ShellKeyboard& Shell()
{
    static ShellKeyboard keyboard;
    return keyboard;
}

// Runs on across tests, so a test that checks it sets it to 0 first.
int& RecordsFreed()
{
    static int freed = 0;
    return freed;
}

// The engine's Destroy, counted: a keyboard object's finalizer must free its record.
using DestroyCall = void (*)(ScriptObject*);
// The engine's own function, kept so that the counting one can pass the call on and the record is
// still freed.
DestroyCall s_EngineDestroy = nullptr;
// While true, each Destroy raises after its work is done.
bool& ReleaseFails()
{
    static bool fails = false;
    return fails;
}
// Counts before passing the call on, while m_Ptr still tells whether there was a record. The
// failure is raised last, so the record is freed in that case too.
void CountingDestroy(ScriptObject* self)
{
    if (static_cast<api::TouchScreenKeyboard*>(self)->m_Ptr != nullptr)
        ++RecordsFreed();
    s_EngineDestroy(self);
    if (ReleaseFails())
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "the release fails", nullptr));
}

class KeyboardScope : public ApiScope
{
public:
    KeyboardScope() : m_Saved(GetPlatformInputServices())
    {
        // The shell is static, so calls and text left by an earlier scope are wiped here.
        Shell() = ShellKeyboard();
        ShellInputFunctions shell;
        shell.keyboard.setParams = [](unsigned type, int autocorrection, int multiline, int secure, int alert, const char* text,
                                      const char* placeholder) {
            // The numbers are joined without separators: type first, then autocorrection,
            // multiline, secure and alert.
            Shell().calls.push_back("params " + std::to_string(type) + std::to_string(autocorrection) + std::to_string(multiline) +
                                    std::to_string(secure) + std::to_string(alert) + " \"" + text + "\" \"" + placeholder + "\"");
            Shell().text = text;
        };
        shell.keyboard.show = [] { Shell().active = true; };
        shell.keyboard.hide = [] { Shell().active = false; };
        shell.keyboard.setText = [](const char* text) { Shell().text = text; };
        shell.keyboard.getText = [] { return Shell().text; };
        shell.keyboard.isActive = [] { return Shell().active; };
        shell.keyboard.setInputHidden = [](int hidden) { Shell().calls.push_back("hidden " + std::to_string(hidden)); };
        shell.keyboard.exists = [] { return true; };
        // Start and length differ, so a reader that mixed them up would be noticed.
        shell.keyboard.getSelection = [](int* location, int* length) {
            *location = 4;
            *length = 2;
        };
        InstallPlatformInputServices(shell);
        // Must run once per process: a second pass would resolve the counting function under this
        // name, and CountingDestroy would then call itself without end.
        static const bool counted = [] {
            s_EngineDestroy = reinterpret_cast<DestroyCall>(const_cast<void*>(ResolveInternalCall("OrvexEngine.TouchScreenKeyboard::Destroy()")));
            FakeNative("OrvexEngine.TouchScreenKeyboard::Destroy()", &CountingDestroy);
            return true;
        }();
        (void)counted;
    }
    ~KeyboardScope()
    {
        SetPlatformInputServices(m_Saved);
        SetKeyboardShellServices(KeyboardShellServices());
    }

private:
    PlatformInputServices m_Saved;
};
} // namespace touchscreenkeyboardtests

using namespace touchscreenkeyboardtests;

TEST(ScriptApiTouchScreenKeyboard, OpenHandsTheOptionsToTheShellInOrderAndAnAbsentTextIsEmpty)
{
    struct Case
    {
        const char* what;
        const char* text; // null: none given
        api::TouchScreenKeyboardType type;
        bool autocorrection, multiline, secure, alert;
        const char* placeholder;
        const char* expected;
    };
    // In "no text", 71010 reads as type 7, autocorrection on, multiline off, secure on, alert off.
    // The null text and the empty one both come out as "".
    const Case cases[] = {
        { "the defaults", "abc", api::TouchScreenKeyboardType::Default, true, false, false, false, nullptr, "params 01000 \"abc\" \"\"" },
        { "every option", "", api::TouchScreenKeyboardType::NumberPad, false, true, true, true, "PIN", "params 40111 \"\" \"PIN\"" },
        { "no text", nullptr, api::TouchScreenKeyboardType::EmailAddress, true, false, true, false, "mail",
          "params 71010 \"\" \"mail\"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new scope for each case clears the log, so exactly one parameter line is expected.
        KeyboardScope scope;
        // An empty reference makes Get pass null, which is how a missing text reaches Open.
        ScriptRef<ScriptString> text = c.text != nullptr ? Text(c.text) : ScriptRef<ScriptString>();
        ScriptRef<ScriptString> placeholder = c.placeholder != nullptr ? Text(c.placeholder) : ScriptRef<ScriptString>();
        ScriptRef<api::TouchScreenKeyboard> keyboard =
            api::TouchScreenKeyboard::Open(text.Get(), c.type, c.autocorrection, c.multiline, c.secure, c.alert, placeholder.Get());
        ASSERT_TRUE(keyboard);
        EXPECT_EQ(bindingstest::EngineClass("TouchScreenKeyboard"), keyboard->m_Class) << "the engine's class, not a second one";
        EXPECT_EQ((std::vector<std::string>{ c.expected }), Shell().calls);
    }
}

TEST(ScriptApiTouchScreenKeyboard, TheKeyboardReadsAndDrivesTheShellAndItsObjectFreesItsRecord)
{
    KeyboardScope scope;
    RecordsFreed() = 0;
    {
        // The inner block holds the only reference, so the object is finalized at its end, with
        // the scope's services still in place.
        ScriptRef<api::TouchScreenKeyboard> keyboard = api::TouchScreenKeyboard::Open(Text("first").Get());
        // Open only requests the keyboard; this does what the next frame would, and the shell
        // turns active here.
        ShowRequestedKeyboard();
        EXPECT_TRUE(keyboard->get_active());
        EXPECT_EQ("first", Utf8(keyboard->get_text()));
        keyboard->set_text(Text("second").Get());
        EXPECT_EQ("second", Shell().text);
        api::TouchScreenKeyboard::set_hideInput(true);
        EXPECT_EQ("hidden 1", Shell().calls.back());
        ASSERT_TRUE(api::TouchScreenKeyboard::get_canGetSelection());
        const api::TouchScreenKeyboard::Selection selection = api::TouchScreenKeyboard::get_selection();
        EXPECT_EQ(4, selection.start);
        EXPECT_EQ(2, selection.length);
        keyboard->set_active(false);
        EXPECT_FALSE(Shell().active);
        // Hiding the keyboard frees nothing: the record belongs to the object, not to its visible
        // state.
        EXPECT_EQ(0, RecordsFreed());
    }
    EXPECT_EQ(1, RecordsFreed()) << "the last reference gone, the finalizer freed the engine's record";
}

TEST(ScriptApiTouchScreenKeyboard, AReleaseThatFailsInTheFinalizerIsLoggedAsAnException)
{
    KeyboardScope scope;
    RecordsFreed() = 0;
    LogCapture log;
    // Raised for the finalizer at the end of the block below. The engine's Destroy has already run
    // by then, so the count still reaches 1.
    ReleaseFails() = true;
    {
        ScriptRef<api::TouchScreenKeyboard> keyboard = api::TouchScreenKeyboard::Open(Text("gone").Get());
        ASSERT_TRUE(keyboard);
    }
    // Lowered before the checks, because the flag is static and would make later keyboards fail as
    // well.
    ReleaseFails() = false;
    EXPECT_EQ(1, RecordsFreed());
    EXPECT_TRUE(log.Contains("InvalidOperationException: the release fails")) << "not dropped";
}

namespace touchscreenkeyboardtests
{
// The replacement native function takes no arguments, so the code it reports travels through this
// static.
int32_t& PlatformCode()
{
    static int32_t code = 0;
    return code;
}
int32_t GetPlatform() { return PlatformCode(); }
} // namespace touchscreenkeyboardtests

TEST(ScriptApiTouchScreenKeyboard, OnlyTheTouchPlatformsSupportTheKeyboard)
{
    ApiScope scope;
    FakeNative("OrvexEngine.Application::get_platform", &GetPlatform);
    // The unsupported rows include neighbours of the listed codes, such as 7 beside 8, 24 beside
    // 23 and 33 beside 32, so a range test in place of the list would fail.
    const struct
    {
        int32_t platform;
        bool supported;
    } cases[] = { { 8, true }, { 11, true }, { 23, true }, { 26, true }, { 30, true }, { 31, true }, { 32, true },
                  { 0, false }, { 7, false }, { 13, false }, { 24, false }, { 27, false }, { 33, false } };
    for (const auto& c : cases)
    {
        // Set before each query; the cases work within one scope because get_isSupported asks for
        // the platform every time and keeps no answer.
        PlatformCode() = c.platform;
        EXPECT_EQ(c.supported, api::TouchScreenKeyboard::get_isSupported()) << "platform " << c.platform;
    }
}
