#include "Runtime/Mono/BehaviourGUIPass.h"

#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace scripthosttest;

namespace behaviourguipasstests
{
// What the GUI script layer saw, and what the test's OnGUI and EndGUIFromException do.
struct GUIScript
{
    // Each entry is a method name followed by its integer arguments, so "BeginGUI 0 42 1" means
    // mode 0, instance ID 42 and layout flag 1.
    std::vector<std::string> calls;
    std::function<void()> onGUI;
    bool acceptException = false;
};
GUIScript& Script()
{
    // Static because the registered lambdas capture nothing and can reach a test's settings only
    // through this function.
    static GUIScript script;
    return script;
}

// Each slot of the argument array points at the integer rather than holding it.
int32_t IntArg(void** args, int i) { return *static_cast<int32_t*>(args[i]); }

// "OrvexEngine.GUIUtility" with the three methods the pass calls, and a behaviour class whose
// OnGUI runs the test's action.
ScriptClass* GUIBehaviourClass()
{
    // The initializer runs once, so the methods are added a single time however many fixtures ask
    // for the class.
    static ScriptClass* klass = [] {
        RegisterScriptHostTestPlaceholders();
        const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
        const ScriptType intType = ScriptTypeOf(corlib.int32);
        ScriptClass* utility = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "GUIUtility");
        // A GUIUtility that is already registered is reused, so the methods land on the class the
        // pass looks up by name.
        if (utility == nullptr)
            utility = ScriptRegisterClass(GetEngineScriptImage(), "OrvexEngine", "GUIUtility", corlib.object, 0);
        ScriptAddMethod(utility, "BeginGUI", { intType, intType, intType }, ScriptTypeOf(corlib.voidClass), kScriptMethodStatic,
                        [](void*, void** args) {
                            Script().calls.push_back("BeginGUI " + std::to_string(IntArg(args, 0)) + " " +
                                                     std::to_string(IntArg(args, 1)) + " " + std::to_string(IntArg(args, 2)));
                            return ScriptRef<ScriptObject>();
                        });
        ScriptAddMethod(utility, "EndGUI", { intType }, ScriptTypeOf(corlib.voidClass), kScriptMethodStatic, [](void*, void** args) {
            Script().calls.push_back("EndGUI " + std::to_string(IntArg(args, 0)));
            return ScriptRef<ScriptObject>();
        });
        ScriptAddMethod(utility, "EndGUIFromException", { ScriptTypeOf(corlib.exception) }, ScriptTypeOf(corlib.boolean),
                        kScriptMethodStatic, [](void*, void**) {
                            Script().calls.push_back("EndGUIFromException");
                            // Read when the method is called, so a test may set the answer at any
                            // point before the run.
                            const uint8_t accepted = Script().acceptException ? 1 : 0;
                            return ScriptValueBox(ScriptGetCorlibClasses().boolean, &accepted);
                        });
        ScriptClass* behaviour = RegisterBehaviourClass(Classes(), "GUIDrawer");
        ScriptAddMethod(behaviour, "OnGUI", {}, ScriptTypeOf(corlib.voidClass), 0, [](void*, void**) {
            Script().calls.push_back("OnGUI");
            if (Script().onGUI)
                Script().onGUI();
            return ScriptRef<ScriptObject>();
        });
        return behaviour;
    }();
    return klass;
}

// Raises through the script runtime, so the pass receives it as OnGUI's exception. The message
// text is what the logging test searches for.
[[noreturn]] void Throw()
{
    ScriptRaise(ScriptExceptionFromName(ScriptGetCorlib(), "System", "InvalidOperationException", "drawing failed"));
}

struct PassFixture
{
    PassFixture() : klass(GUIBehaviourClass()), behaviour(host.Add(klass))
    {
        // Replaces the whole record, so calls, actions and answers of an earlier fixture do not
        // leak in. A test must therefore set its OnGUI action after constructing the fixture.
        Script() = GUIScript{};
        display.SetCurrentEvent(&event);
        event.type = kGUIEventRepaint;
        event.mousePosition = Vector2f(10, 20);
        event.delta = Vector2f(1, 2);
        // The depth is compared with this starting value, so the tests do not assume that it
        // begins at zero.
        depthBefore = display.GetGUIDepth();
    }
    // The display outlives the fixture, so its pointer to the event member is cleared before that
    // member is destroyed.
    ~PassFixture() { display.SetCurrentEvent(nullptr); }

    bool Run(int32_t layout = 1)
    {
        ScriptMethod* onGUI = FindScriptingMethodByName(klass, "OnGUI", kSearchParameterless);
        return RunBehaviourGUI(0, state, layout, 0, onGUI, behaviour->GetInstanceID());
    }
    // Whatever way the pass ended, no behaviour state may stay bound and the depth must be back
    // where it was.
    void ExpectUnbound()
    {
        EXPECT_EQ(nullptr, display.GetCurrentBehaviourState());
        EXPECT_EQ(depthBefore, display.GetGUIDepth());
    }

    // Members are initialised in this order: host.Add(klass) in the constructor needs the class
    // and the host first, and the constructor's body already uses the display and the event.
    ScriptClass* klass;
    ScriptHostScope host;
    MonoBehaviour* behaviour;
    GUIDisplayState& display = GetGUIDisplayState(0);
    GUIEvent event;
    BehaviourGUIState state;
    int32_t depthBefore = 0;
};
} // namespace behaviourguipasstests

using namespace behaviourguipasstests;

TEST(BehaviourGUIPass, ANormalRunBracketsOnGUIAndReportsAUsedEvent)
{
    struct Case
    {
        const char* name;
        bool use;
        int32_t layout;
    };
    const Case cases[] = { { "used", true, 1 }, { "not used", false, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PassFixture f;
        // Inside OnGUI the slot is expected to read -1, which shows that binding the state resets
        // IDs left from before.
        f.state.controlIDs[2] = 7; // stale from an earlier pass
        Script().onGUI = [&] {
            EXPECT_EQ(&f.state, f.display.GetCurrentBehaviourState());
            EXPECT_EQ(f.depthBefore + 1, f.display.GetGUIDepth());
            EXPECT_EQ(-1, f.state.controlIDs[2]);
            if (c.use)
                f.display.GetCurrentEvent().Use();
        };
        EXPECT_EQ(c.use, f.Run(c.layout));
        const std::string id = std::to_string(f.behaviour->GetInstanceID());
        const std::string layout = std::to_string(c.layout);
        // Run passes mode 0, so the expected log carries 0, then the behaviour's ID, then the
        // layout flag, and the same flag reaches EndGUI.
        EXPECT_EQ((std::vector<std::string>{ "BeginGUI 0 " + id + " " + layout, "OnGUI", "EndGUI " + layout }), Script().calls);
        f.ExpectUnbound();
        EXPECT_EQ(0u, f.display.GetClipStack().GetCount());
    }
}

TEST(BehaviourGUIPass, AnExceptionTheGUIAcceptsEndsThePassQuietly)
{
    PassFixture f;
    LogCapture log;
    Script().acceptException = true;
    Script().onGUI = [&] {
        f.display.GetCurrentEvent().Use();
        f.display.GetClipStack().Push(Rectf(0, 0, 5, 5)); // unbalanced: reset, not checked
        Throw();
    };
    // The event was used before the throw and the GUI accepted the exception, so the use still
    // counts.
    EXPECT_TRUE(f.Run());
    // EndGUI is absent from the list, because EndGUIFromException replaces it after a throw.
    EXPECT_EQ((std::vector<std::string>{ "BeginGUI 0 " + std::to_string(f.behaviour->GetInstanceID()) + " 1", "OnGUI", "EndGUIFromException" }),
              Script().calls);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(0u, f.display.GetClipStack().GetCount());
    f.ExpectUnbound();
}

TEST(BehaviourGUIPass, AnExceptionTheGUIRefusesIsLoggedOnceAgainstTheBehaviour)
{
    PassFixture f;
    LogCapture log;
    Script().acceptException = false;
    Script().onGUI = [&] {
        f.display.GetCurrentEvent().Use();
        Throw();
    };
    // The event was used here too, but a refused exception makes the result false.
    EXPECT_FALSE(f.Run());
    // Exactly one entry: the OnGUI call has its own logging switched off, so only the refusal
    // writes to the log.
    ASSERT_EQ(1u, log.Count("drawing failed"));
    for (const CapturedLog& entry : log.Entries())
        if (entry.message.find("drawing failed") != std::string::npos)
        {
            EXPECT_EQ(kLogTypeException, entry.type);
            EXPECT_EQ(f.behaviour->GetInstanceID(), entry.instanceID);
        }
    f.ExpectUnbound();
}

TEST(BehaviourGUIPass, UnbalancedClipsAreReportedAndTheEventsPointerIsRestored)
{
    struct Case
    {
        const char* name;
        int pushes; // net pushes inside OnGUI
        const char* message;
    };
    const Case cases[] = {
        { "pushed more", 1, "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)" },
        { "popped more", -1, "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)" },
        { "balanced", 0, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PassFixture f;
        LogCapture log;
        Script().onGUI = [&] {
            GUIClipStack& clips = f.display.GetClipStack();
            for (int i = 0; i < c.pushes; ++i)
                clips.Push(Rectf(0, 0, 1, 1));
            // With pushes at -1 the loop above does nothing and this one pops once; with 1 it is
            // the other way round.
            for (int i = 0; i < -c.pushes; ++i)
                clips.Pop();
            // Overwrites the position set by the fixture, so the check for (10, 20) after the run
            // passes only if the pass puts it back.
            f.display.GetCurrentEvent().mousePosition = Vector2f(-3, -3); // clip-local while drawing
        };
        EXPECT_FALSE(f.Run());
        if (c.message != nullptr)
            EXPECT_EQ(1u, log.Count(c.message));
        else
            EXPECT_TRUE(log.Entries().empty());
        // The pointer values are checked only where no clip was popped too often.
        if (c.pushes >= 0)
        {
            EXPECT_EQ(Vector2f(10, 20), f.event.mousePosition);
            EXPECT_EQ(Vector2f(1, 2), f.event.delta);
        }
        f.ExpectUnbound();
    }
}

TEST(BehaviourGUIPass, RunOnGUIReachesThePassThroughTheGUIModule)
{
    PassFixture f;
    // Does nothing when a module is already installed, so this test does not depend on running
    // first.
    InstallBehaviourGUIPass();
    ASSERT_NE(nullptr, GetIMGUIModule());
    Script().onGUI = [&] { f.display.GetCurrentEvent().Use(); };
    EXPECT_EQ(1, f.behaviour->RunOnGUI(1, 0, 0));
    // Three entries stand for BeginGUI, OnGUI and EndGUI, so the call went through the whole pass
    // and not just to OnGUI.
    EXPECT_EQ(3u, Script().calls.size());
    EXPECT_NE(nullptr, f.behaviour->GetOrCreateGUIState()); // the behaviour keeps its record
    f.ExpectUnbound();
}

TEST(BehaviourGUIPass, AUsedPointerEventIsReportedToTheMouseMessagesOnce)
{
    struct Case
    {
        const char* name;
        int64_t type;
        bool use;
        int reports;
    };
    // A report needs both conditions: "press left alone" has the pointer type without the use, and
    // "repaint used" has the use without the pointer type.
    const Case cases[] = {
        { "press used", kGUIEventMouseDown, true, 1 },
        { "drag used", kGUIEventMouseDrag, true, 1 },
        { "release used", kGUIEventMouseUp, true, 1 },
        { "press left alone", kGUIEventMouseDown, false, 0 },
        { "repaint used", kGUIEventRepaint, true, 0 },
        { "layout used", kGUIEventLayout, true, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PassFixture f;
        ASSERT_TRUE(HasEngineScriptClassTable());
        ScriptMethod* report = GetEngineScriptClassTable().SendMouseEvents_SetMouseMoved;
        ASSERT_NE(nullptr, report);
        // Static so that the captureless invoker below can count in it. It keeps its value between
        // cases, hence the separate reset.
        static int reports = 0;
        reports = 0;
        // The method is shared with other tests, so its own invoker is saved here and put back
        // right after the run.
        const ScriptInvoker saved = report->invoker;
        report->invoker = [](void*, void**) {
            ++reports;
            return ScriptRef<ScriptObject>();
        };
        // Has to follow the fixture's construction, which sets the type to repaint.
        f.event.type = c.type;
        Script().onGUI = [&] {
            if (c.use)
                f.display.GetCurrentEvent().Use();
        };
        EXPECT_EQ(c.use, f.Run());
        report->invoker = saved;
        EXPECT_EQ(c.reports, reports);
    }
}
