// The script Event over the engine's event record and the display GUI states: a new event is an
// ignored one, Event.current is the master event once a dispatch makes it current (and the
// display's GUI state reads the same record), the type reads through the display's GUI switch,
// and a used repaint or layout event warns.
#include "ScriptApi/Imgui/Event.h"

#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

namespace eventtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

GUIEvent& RecordOf(api::Event* event) { return *static_cast<GUIEvent*>(event->m_Ptr); }

// The display's GUI switch for one scope.
class DisplaySwitch
{
public:
    DisplaySwitch(int32_t display, int32_t enabled) : m_State(GetGUIDisplayState(display)), m_Saved(m_State.enabled) { m_State.enabled = enabled; }
    ~DisplaySwitch() { m_State.enabled = m_Saved; }

private:
    GUIDisplayState& m_State;
    int32_t m_Saved;
};
} // namespace eventtests

using namespace eventtests;

TEST(ScriptApiEvent, TheDispatchMakesTheMasterEventCurrentForScriptsAndTheDisplayAlike)
{
    ApiScope scope;
    ScriptRef<api::Event> fresh = api::Event::New(3);
    EXPECT_EQ(api::EventType::Ignore, fresh->get_rawType());
    EXPECT_EQ(3, RecordOf(fresh.Get()).displayIndex);

    api::Event::Internal_MakeMasterEventCurrent(2);
    ScriptRef<api::Event> current = api::Event::get_current();
    ASSERT_TRUE(current);
    EXPECT_EQ(2, RecordOf(current.Get()).displayIndex);
    EXPECT_EQ(&GetGUIDisplayState(2).GetCurrentEvent(), &RecordOf(current.Get()));
    RecordOf(current.Get()).type = kGUIEventMouseDown;
    RecordOf(current.Get()).mousePosition = Vector2f(12.0f, 40.0f);
    // Inside a pass the clip stack decides whether the mouse lies inside: the root holds it.
    GetGUIDisplayState(2).GetClipStack().BeginFrame(RecordOf(current.Get()));
    EXPECT_EQ(api::EventType::MouseDown, api::Event::get_current()->get_type());
    GetGUIDisplayState(2).GetClipStack().ClearStack();
    EXPECT_EQ(40.0f, api::Event::get_current()->get_mousePosition().y);

    api::Event::Internal_MakeMasterEventCurrent(0); // the next dispatch reuses the master event
    EXPECT_EQ(current.Get(), api::Event::get_current().Get());
    EXPECT_EQ(0, RecordOf(current.Get()).displayIndex);
    GetGUIDisplayState(2).SetCurrentEvent(nullptr);
    GetGUIDisplayState(0).SetCurrentEvent(nullptr);
}

TEST(ScriptApiEvent, ADisabledGUIPassesOnlyRepaintLayoutAndUsedEvents)
{
    ApiScope scope;
    ScriptRef<api::Event> event = api::Event::New(1);
    GUIClipStack& clips = GetGUIDisplayState(1).GetClipStack();
    clips.BeginFrame(RecordOf(event.Get())); // the mouse inside the root clip
    const struct
    {
        api::EventType type;
        api::EventType enabled;
        api::EventType disabled;
    } cases[] = {
        { api::EventType::MouseDown, api::EventType::MouseDown, api::EventType::Ignore },
        { api::EventType::MouseDrag, api::EventType::MouseDrag, api::EventType::Ignore },
        { api::EventType::KeyDown, api::EventType::KeyDown, api::EventType::Ignore },
        { api::EventType::Repaint, api::EventType::Repaint, api::EventType::Repaint },
        { api::EventType::Layout, api::EventType::Layout, api::EventType::Layout },
        { api::EventType::Used, api::EventType::Used, api::EventType::Used },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        event->set_type(c.type);
        EXPECT_EQ(c.type, event->get_rawType());
        EXPECT_EQ(c.enabled, event->get_type());
        EXPECT_EQ(c.enabled, event->GetTypeForControl(5));
        DisplaySwitch off(1, 0);
        EXPECT_EQ(c.disabled, event->get_type());
        EXPECT_EQ(c.disabled, event->GetTypeForControl(5));
        EXPECT_EQ(c.type, event->get_rawType()) << "the stored type stays";
    }
    clips.ClearStack();
}

TEST(ScriptApiEvent, UseMarksTheEventUsedAndWarnsForRepaintAndLayout)
{
    ApiScope scope;
    const struct
    {
        api::EventType type;
        const char* warning;
    } cases[] = {
        { api::EventType::MouseUp, nullptr },
        { api::EventType::Repaint, "Event.Use() should not be called for events of type Repaint" },
        { api::EventType::Layout, "Event.Use() should not be called for events of type Layout" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        ScriptRef<api::Event> event = api::Event::New();
        event->set_type(c.type);
        LogCapture log;
        event->Use();
        EXPECT_EQ(api::EventType::Used, event->get_rawType());
        EXPECT_EQ(c.warning ? 1u : 0u, log.Entries().size());
        if (c.warning)
        {
            EXPECT_TRUE(log.Contains(c.warning));
        }
    }
}

TEST(ScriptApiEvent, AnEventWhoseRecordIsGoneRaisesAndNoDisplayKeepsTheRecord)
{
    ApiScope scope;
    ScriptRef<api::Event> event = api::Event::New(4);
    event->Internal_SetNativeEvent(event->m_Ptr);
    ASSERT_EQ(&GetGUIDisplayState(4).GetCurrentEvent(), &RecordOf(event.Get()));
    event->Cleanup();
    EXPECT_EQ(nullptr, event->m_Ptr);
    EXPECT_NE(nullptr, &GetGUIDisplayState(4).GetCurrentEvent());
    GetGUIDisplayState(4).GetCurrentEvent().type = kGUIEventRepaint; // the display's own record again
    EXPECT_EQ("System.NullReferenceException", Catch([&] { event->get_type(); }).className);
    EXPECT_EQ("System.NullReferenceException", Catch([&] { event->Use(); }).className);
    event->Cleanup(); // a second time does nothing
}

// Initialising an event again replaces its record: the first one is freed (the leak checker of the
// sanitizer build sees it otherwise) and no display keeps pointing at it.
TEST(ScriptApiEvent, ASecondInitReplacesTheRecordAndFreesTheFirst)
{
    ApiScope scope;
    ScriptRef<api::Event> event = api::Event::New(3);
    event->Internal_SetNativeEvent(event->m_Ptr);
    const void* first = event->m_Ptr;
    ASSERT_EQ(&GetGUIDisplayState(3).GetCurrentEvent(), &RecordOf(event.Get()));
    event->Init(5);
    EXPECT_NE(nullptr, event->m_Ptr);
    EXPECT_NE(&GetGUIDisplayState(3).GetCurrentEvent(), first) << "the display let go of the freed record";
    EXPECT_EQ(5, RecordOf(event.Get()).displayIndex);
    event->Cleanup();
}

// Scripts construct an event for a display through the constructor taking its index.
TEST(ScriptApiEvent, TheDisplayIndexConstructorBindsARecordOfThatDisplay)
{
    ApiScope scope;
    ScriptMethod* constructor = api::FindOwnMethod(api::ScriptClassOf<api::Event>(), ".ctor", 1);
    ASSERT_NE(nullptr, constructor);
    ScriptRef<api::Event> event = api::NewScriptObject<api::Event>();
    int32_t display = 6;
    void* args[] = { &display };
    ScriptRef<ScriptException> exception;
    ScriptRuntimeInvoke(constructor, event.Get(), args, &exception);
    ASSERT_FALSE(exception);
    ASSERT_NE(nullptr, event->m_Ptr);
    EXPECT_EQ(6, RecordOf(event.Get()).displayIndex);
    event->Cleanup();
}

TEST(ScriptApiEvent, TheKeyStringParserReadsModifiersNamesAndCharacters)
{
    ApiScope scope;
    struct Case
    {
        const char* key;
        int32_t modifiers;
        int32_t keyCode;
        char16_t character;
    };
    const Case cases[] = {
        { "a", 0, 97, u'a' },           { "^a", 2, 97, 0 },          { "#%&^x", 15, 120, 0 },       { "left", 64, 276, 0 },
        { "#left", 65, 276, 0 },        { "[+]", 0, 270, u'+' },     { "[enter]", 0, 271, 10 },     { "return", 0, 13, 10 },
        { "space", 0, 32, 32 },         { "^space", 2, 32, 32 },     { "F5", 64, 286, 0 },          { "page up", 64, 280, 0 },
        { "backspace", 64, 8, 0 },      { "tab", 0, 9, 0 },          { "KeypadMultiply", 0, 268, 0 }, { "", 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        ScriptRef<api::Event> event = api::Event::KeyboardEvent(c.key);
        EXPECT_EQ(api::EventType::KeyDown, event->get_rawType());
        EXPECT_EQ(c.modifiers, event->get_modifiers());
        EXPECT_EQ(c.keyCode, event->get_keyCode());
        EXPECT_EQ(int32_t(c.character), int32_t(event->get_character()));
    }
    LogCapture log;
    api::Event::KeyboardEvent("nosuchkey");
    EXPECT_EQ(1u, log.Count("Unable to find key name that matches 'nosuchkey'"));
    // Equality ignores the caps-lock bit, the key map's matching does too.
    ScriptRef<api::Event> plain = api::Event::KeyboardEvent("^a"), locked = api::Event::KeyboardEvent("^a");
    locked->set_modifiers(locked->get_modifiers() | 32);
    EXPECT_TRUE(plain->Equals(locked.Get()));
}

namespace eventtests
{
// The engine's release of an event's record, failing on request after it freed the record.
using EventCleanupCall = void (*)(ScriptObject*);
EventCleanupCall s_EngineEventCleanup = nullptr;
bool s_EventCleanupFails = false;
void FailingEventCleanup(ScriptObject* self)
{
    s_EngineEventCleanup(self);
    if (s_EventCleanupFails)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "the event record stays", nullptr));
}
} // namespace eventtests

// A finaliser has no caller: a release that raises there is logged as an exception, neither
// dropped nor raised on.
TEST(ScriptApiEvent, AReleaseThatFailsInTheFinalizerIsLoggedAsAnException)
{
    ApiScope scope;
    static const bool faked = [] {
        s_EngineEventCleanup = reinterpret_cast<EventCleanupCall>(const_cast<void*>(ResolveInternalCall("OrvexEngine.Event::Cleanup()")));
        FakeNative("OrvexEngine.Event::Cleanup()", &FailingEventCleanup);
        return true;
    }();
    (void)faked;
    LogCapture log;
    s_EventCleanupFails = true;
    api::Event::New(2); // dropped at once: finalised
    s_EventCleanupFails = false;
    EXPECT_TRUE(log.Contains("InvalidOperationException: the event record stays")) << "not dropped";
}
