/*
 * Tests event delivery from both entry points, direct dispatch and animator windows, against
 * script classes registered in a test script host. Handlers registers those classes once, and
 * their methods append "Method:value" to the list behind Received, so a test compares that list to
 * see what ran, with which argument and in what order. SetUp clears the list before each test,
 * while KeptEvent and s_ChangedClip are shared state that the tests using them reset at their end.
 * The last two kinds of check cover the script object of a legacy state and the conversion of
 * controller parameters.
 */
#include "Runtime/Animation/AnimationEvents.h"

#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/Testing/AnimationAssetTestSupport.h"
#include "Runtime/AnimationEvaluation/ClipMuscleConstant.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace animationtest;
using namespace scripthosttest;

namespace animationeventstests
{
// The clip whose events the "ChangesEvents" handler replaces.
AnimationClip* s_ChangedClip = nullptr;

// The last event object the "KeepsEvent" handler received.
ScriptRef<ScriptObject>& KeptEvent()
{
    // A strong reference that outlives the test which set it, so that test has to empty it again.
    static ScriptRef<ScriptObject> kept;
    return kept;
}

// What the handlers received, as "Method:value".
std::vector<std::string>& Received()
{
    static std::vector<std::string> received;
    return received;
}

// The receiver class has all the handlers. The other class has just NoArgs, TakesTwo and Throws,
// enough to show that a second component on the same game object is served too.
struct EventClasses
{
    ScriptClass* receiver;
    ScriptClass* other;
    ScriptClass* mood;
    ScriptClass* animationEvent;
};

ScriptMethod* AddHandler(ScriptClass* klass, const char* name, std::vector<ScriptType> parameters,
                         std::function<std::string(void**)> describe)
{
    // The name is copied into a string that the lambda captures by value, because the registered
    // method is called long after this function has returned.
    const std::string method = name;
    return ScriptAddMethod(klass, name, std::move(parameters), ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                           [method, describe](void*, void** args) {
                               // The call is recorded before Throws raises its exception, so a
                               // handler that fails still shows up in the list.
                               Received().push_back(method + ":" + describe(args));
                               if (method == "Throws")
                                   ScriptRaise(ScriptArgumentNullException("thrown"));
                               return ScriptRef<ScriptObject>();
                           });
}

const EventClasses& Handlers()
{
    // A static local, so the classes and methods are registered at the first call and later tests
    // reuse them.
    static const EventClasses classes = [] {
        const TestClasses& host = Classes();
        const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
        EventClasses c{};
        // The engine's AnimationEvent class, with the body the dispatcher fills.
        c.animationEvent = FindScriptingClass(kEngineAssemblyName, "OrvexEngine", "AnimationEvent");
        if (c.animationEvent == nullptr)
        {
            // The instance size is that of the native struct, which is what NewEventObject
            // requires before it fills the body.
            c.animationEvent = ScriptRegisterClass(GetEngineScriptImage(), "OrvexEngine", "AnimationEvent", nullptr,
                                                   int32_t(sizeof(ScriptingAnimationEvent)));
            ScriptBindNativeClass<ScriptingAnimationEvent>(c.animationEvent);
        }
        // The engine's AnimationState class: a tracked reference, the state's pointer at +16.
        if (FindScriptingClass(kEngineAssemblyName, "OrvexEngine", "AnimationState") == nullptr)
            ScriptRegisterClass(GetEngineScriptImage(), "OrvexEngine", "AnimationState", nullptr, int32_t(sizeof(ScriptObject) + sizeof(void*)));
        // Built once both engine classes are registered, since the dispatcher takes the
        // AnimationEvent class it compares parameters with from this table.
        BuildAnimationScriptClassTable();
        c.mood = ScriptRegisterValueType(host.image, "", "Mood", 4);
        // This flag is what AddEventArgument tests; the type matches none of the earlier cases and
        // so receives the event's integer.
        c.mood->isEnum = true;
        c.receiver = RegisterBehaviourClass(host, "EventReceiver");
        c.other = RegisterBehaviourClass(host, "OtherReceiver");
        const auto text = [](void**) { return std::string(); };
        AddHandler(c.receiver, "NoArgs", {}, text);
        // Value arguments arrive as a pointer to the value and are dereferenced, while strings and
        // objects arrive as the object pointer itself, as the handlers below show.
        AddHandler(c.receiver, "TakesFloat", { ScriptTypeOf(corlib.single) }, [](void** a) { return std::to_string(*static_cast<float*>(a[0])); });
        AddHandler(c.receiver, "TakesInt", { ScriptTypeOf(corlib.int32) }, [](void** a) { return std::to_string(*static_cast<int32_t*>(a[0])); });
        AddHandler(c.receiver, "TakesString", { ScriptTypeOf(corlib.string) },
                   [](void** a) { return ScriptStringToUtf8(static_cast<ScriptString*>(a[0])); });
        AddHandler(c.receiver, "TakesMood", { ScriptTypeOf(c.mood) }, [](void** a) { return std::to_string(*static_cast<int32_t*>(a[0])); });
        AddHandler(c.receiver, "TakesReceiver", { ScriptTypeOf(c.receiver) },
                   [](void** a) { return std::string(a[0] != nullptr ? "object" : "null"); });
        AddHandler(c.receiver, "TakesEvent", { ScriptTypeOf(c.animationEvent) }, [](void** a) {
            const ScriptingAnimationEventBody& e = static_cast<ScriptingAnimationEvent*>(a[0])->body;
            // The text lists function name, string, integer, source, state path and clip weight in
            // that order, so one comparison covers the fields filled from the event and those
            // filled from the animator.
            return ScriptStringToUtf8(e.m_FunctionName.Get()) + "," + ScriptStringToUtf8(e.m_StringParameter.Get()) + "," +
                   std::to_string(e.m_IntParameter) + "," + std::to_string(e.m_Source) + "," + std::to_string(e.m_AnimatorStateInfo.m_FullPath) +
                   "," + std::to_string(e.m_AnimatorClipInfo.weight);
        });
        AddHandler(c.receiver, "KeepsEvent", { ScriptTypeOf(c.animationEvent) }, [](void** a) {
            KeptEvent() = ScriptRef<ScriptObject>(static_cast<ScriptObject*>(a[0]));
            return std::string();
        });
        // TakesTwo and TakesBool exist to be refused: one has too many parameters, the other a
        // type AddEventArgument does not accept. Neither should ever record anything.
        AddHandler(c.receiver, "TakesTwo", { ScriptTypeOf(corlib.single), ScriptTypeOf(corlib.int32) }, text);
        AddHandler(c.receiver, "TakesBool", { ScriptTypeOf(corlib.boolean) }, text);
        AddHandler(c.receiver, "Throws", {}, text);
        // Replaces its clip's events by more of them (the list moves) at other times.
        AddHandler(c.receiver, "ChangesEvents", {}, [](void**) {
            // This is the clip's live list, the one FireAnimatorClipEvents would be walking if it
            // had not made its copy. The new events call TakesInt, so any of them firing too early
            // would be visible in the record.
            AnimationClip::Events& events = s_ChangedClip->GetEvents();
            events.clear();
            for (int32_t i = 0; i < 64; ++i)
            {
                AnimationEvent event;
                event.functionName = "TakesInt";
                event.time = 0.01f * float(i);
                event.intParameter = i;
                events.push_back(event);
            }
            return std::string();
        });
        AddHandler(c.other, "NoArgs", {}, text);
        AddHandler(c.other, "TakesTwo", { ScriptTypeOf(corlib.single), ScriptTypeOf(corlib.int32) }, text);
        AddHandler(c.other, "Throws", {}, text);
        return c;
    }();
    return classes;
}

// Gives each parameter kind a value of its own, 1.5, 7 and "hello", so a handler that is passed
// the wrong field produces a different text.
AnimationEvent Event(const char* function, float time = 0.0f)
{
    AnimationEvent event;
    event.functionName = function;
    event.time = time;
    event.floatParameter = 1.5f;
    event.intParameter = 7;
    event.data = "hello";
    return event;
}

class AnimationEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration comes first because the tests create behaviours from these classes; the
        // list is cleared because it is shared by the whole process.
        Handlers();
        Received().clear();
    }
    // A game object with one behaviour of each class (the first receives, the second too).
    MonoBehaviour* AddPair(GameObject** go = nullptr)
    {
        GameObject* object = nullptr;
        MonoBehaviour* first = m_Host.Add(Handlers().receiver, true, &object);
        MonoBehaviour* second = static_cast<MonoBehaviour*>(AddComponent(*object, MonoBehaviour::GetTypeStatic()));
        second->SetScriptClass(Handlers().other);
        if (go != nullptr)
            *go = object;
        // Either behaviour would do as the target, since the dispatcher goes from it to the game
        // object and visits all its components.
        return first;
    }

    // Members are destroyed in reverse order, so the objects a test made go before the script host
    // scope.
    ScriptHostScope m_Host;
    ObjectScope m_Objects;
};

// Runs one event per accepted parameter kind, then one method with an unsupported type and one
// that does not exist. Dispatch returns true in those last two cases as well, because the return
// value reports the target and not the delivery.
TEST_F(AnimationEventsTest, EachParameterKindReceivesItsPartOfTheEvent)
{
    MonoBehaviour* target = m_Host.Add(Handlers().receiver);
    MonoBehaviour* referenced = m_Host.Add(Handlers().receiver);
    struct Case
    {
        const char* function;
        std::string received; // empty: the handler must not run
    };
    const Case cases[] = {
        { "NoArgs", "NoArgs:" },
        { "TakesFloat", "TakesFloat:1.500000" },
        { "TakesInt", "TakesInt:7" },
        { "TakesString", "TakesString:hello" },
        { "TakesMood", "TakesMood:7" }, // an enum takes the integer
        { "TakesReceiver", "TakesReceiver:object" },
        { "TakesEvent", "TakesEvent:TakesEvent,hello,7,2,99,0.250000" },
        { "TakesBool", "" },
        { "Missing", "" },
    };
    AnimatorStateInfo state;
    state.m_FullPath = 99;
    // The weight 0.25 and the path 99 above come back in the TakesEvent text. The source there is
    // 2, as state info is passed without a legacy state.
    const NativeAnimatorClipInfo clip{ 0, 0.25f };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        Received().clear();
        AnimationEvent event = Event(c.function);
        event.objectReferenceParameter = PPtr<Object>(referenced);
        LogCapture log;
        EXPECT_TRUE(DispatchAnimationEvent(event, *target, nullptr, &state, &clip));
        if (c.received.empty())
            EXPECT_TRUE(Received().empty());
        else
            EXPECT_EQ(Received(), std::vector<std::string>{ c.received });
        EXPECT_EQ(event.stateInfo, nullptr); // cleared after delivery
    }
}

// An event a legacy state fired carries the state's script object, one per state, whose pointer
// back to the state is cleared when the state goes.
TEST_F(AnimationEventsTest, ALegacyStatesEventCarriesTheStatesScriptObject)
{
    // The event object is kept past its handler through KeptEvent, which lets the test look at the
    // sender after the dispatch has returned.
    MonoBehaviour* target = m_Host.Add(Handlers().receiver);
    const auto pointerOf = [](ScriptObject* wrapper) {
        return *reinterpret_cast<AnimationState**>(reinterpret_cast<char*>(wrapper) + sizeof(ScriptObject));
    };
    AnimationState state;
    AnimationEvent event = Event("KeepsEvent");
    ASSERT_TRUE(DispatchAnimationEvent(event, *target, &state, nullptr, nullptr));
    ASSERT_TRUE(KeptEvent());
    const ScriptingAnimationEventBody& first = static_cast<ScriptingAnimationEvent*>(KeptEvent().Get())->body;
    EXPECT_EQ(first.m_Source, 1);
    // The sender gets a reference of its own, because the next dispatch replaces the kept event
    // that first points into.
    ScriptRef<ScriptObject> sender = first.m_StateSender;
    ASSERT_TRUE(sender);
    EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(sender.Get())), "AnimationState");
    EXPECT_EQ(pointerOf(sender.Get()), &state);

    // The next event of the same state hands over the same object.
    ASSERT_TRUE(DispatchAnimationEvent(event, *target, &state, nullptr, nullptr));
    // KeptEvent now holds a second event object, yet its sender is the very object the first event
    // carried.
    EXPECT_EQ(static_cast<ScriptingAnimationEvent*>(KeptEvent().Get())->body.m_StateSender.Get(), sender.Get());
    EXPECT_FALSE(state.GetScriptWrapperHandle().object == nullptr);

    // The script object survives here through the sender reference, so its pointer field can still
    // be read after the state has let go of it.
    state.Destroy();
    EXPECT_EQ(pointerOf(sender.Get()), nullptr);
    EXPECT_FALSE(state.GetScriptWrapperHandle().HasTarget());
    // Releases the event held by the static reference, which would otherwise stay alive into later
    // tests.
    KeptEvent() = ScriptRef<ScriptObject>();
}

// A state's script object is its managed counterpart: made once, found again on every request
// and after a collection, and pointing back at the state's handle, which the state begins with.
TEST_F(AnimationEventsTest, AStatesScriptObjectIsItsCounterpartThroughEveryRequestAndCollection)
{
    AnimationState state;
    ScriptObject* first = state.GetOrCreateScriptWrapper();
    ASSERT_NE(nullptr, first);
    const auto firstField = [](ScriptObject* managed) {
        return *reinterpret_cast<void**>(reinterpret_cast<char*>(managed) + sizeof(ScriptObject));
    };
    // The two checks compare one field with two addresses, that of the handle and that of the
    // state. Both hold only while the handle sits at offset zero of the state, so putting a field
    // in front of it breaks this test.
    EXPECT_EQ(firstField(first), static_cast<const void*>(&state.GetScriptWrapperHandle()));
    EXPECT_EQ(firstField(first), static_cast<void*>(&state));
    EXPECT_EQ(first, state.GetOrCreateScriptWrapper());
    CollectScriptGarbage();
    EXPECT_EQ(first, state.GetOrCreateScriptWrapper()) << "the state's strong handle keeps it through a collection";
    EXPECT_EQ(firstField(first), static_cast<void*>(&state));
    // Taken before Destroy, because from then on the state's handle no longer keeps the object and
    // the field below could not be read reliably.
    ScriptRef<ScriptObject> kept(first);
    state.Destroy();
    EXPECT_EQ(nullptr, firstField(kept.Get())) << "a state that goes clears the pointer back";
}

TEST_F(AnimationEventsTest, AnUnusableSignatureIsReportedPerComponentAndOthersStillReceive)
{
    MonoBehaviour* target = AddPair();
    const std::string message = "Failed to call AnimationEvent TakesTwo of class %s.\nThe function must have either 0 or 1 parameters and "
                                "the parameter can only be: string, float, int, enum, Object and AnimationEvent.";
    LogCapture log;
    // Both classes have a TakesTwo method with two parameters, so the dispatcher logs one error
    // for each behaviour and goes on after the first.
    AnimationEvent two = Event("TakesTwo");
    DispatchAnimationEvent(two, *target, nullptr, nullptr, nullptr);
    EXPECT_EQ(log.Count("Failed to call AnimationEvent TakesTwo of class EventReceiver."), 1u);
    EXPECT_EQ(log.Count("Failed to call AnimationEvent TakesTwo of class OtherReceiver."), 1u);
    EXPECT_EQ(log.Count("The function must have either 0 or 1 parameters and the parameter can only be: string, float, int, enum, Object and "
                        "AnimationEvent."),
              2u);
    EXPECT_TRUE(Received().empty());

    // An exception in one handler is logged; the next component still gets the event.
    log.Clear();
    AnimationEvent throws = Event("Throws");
    DispatchAnimationEvent(throws, *target, nullptr, nullptr, nullptr);
    // Two records mean that both behaviours ran: the exception of the first ended neither the loop
    // nor the dispatch.
    EXPECT_EQ(Received(), (std::vector<std::string>{ "Throws:", "Throws:" }));
    EXPECT_FALSE(log.Entries().empty());
    EXPECT_EQ(IsImmediateDestroyForbidden(), 0u); // restored after the calls
}

TEST_F(AnimationEventsTest, ObjectParametersOfTheWrongClassOrGoneAndInactiveTargets)
{
    GameObject* go = nullptr;
    MonoBehaviour* target = m_Host.Add(Handlers().receiver, true, &go);
    AnimationEvent event = Event("TakesReceiver");
    // A game object is no EventReceiver: the call fails.
    event.objectReferenceParameter = PPtr<Object>(go);
    LogCapture log;
    DispatchAnimationEvent(event, *target, nullptr, nullptr, nullptr);
    EXPECT_EQ(log.Count("Failed to call AnimationEvent TakesReceiver"), 1u);
    // A destroyed object arrives as null.
    MonoBehaviour* gone = m_Host.Add(Handlers().receiver);
    event.objectReferenceParameter = PPtr<Object>(gone);
    // Destroying the game object takes its behaviour along. The event still holds the reference,
    // which now resolves to null and is passed on as a null argument without an error.
    DestroyObjectHighLevel(&gone->GetGameObject(), true);
    Received().clear();
    DispatchAnimationEvent(event, *target, nullptr, nullptr, nullptr);
    EXPECT_EQ(Received(), std::vector<std::string>{ "TakesReceiver:null" });
    // An inactive target receives nothing and says so.
    go->SetActive(false);
    Received().clear();
    AnimationEvent plain = Event("NoArgs");
    // The return value is false here even though the behaviour has a NoArgs method, since the
    // activity check comes before any component is visited.
    EXPECT_FALSE(DispatchAnimationEvent(plain, *target, nullptr, nullptr, nullptr));
    EXPECT_TRUE(Received().empty());
}

TEST_F(AnimationEventsTest, AnimatorWindowsFireTheEventsTheyPassLoopByLoop)
{
    MonoBehaviour* animator = m_Host.Add(Handlers().receiver);
    AnimationClip* clip = m_Objects.Make<AnimationClip>();
    vudarav::ClipMuscleConstant& muscle = clip->GetOrCreateMuscleClipConstant();
    // The clip lasts one second and loops, so in the cases below the whole part of a time is the
    // loop and the fraction is the place within it.
    muscle.m_StopTime = 1.0f;
    muscle.m_LoopTime = true;
    clip->SetMuscleClipSize(sizeof(vudarav::ClipMuscleConstant));
    for (float time : { 0.0f, 0.1f, 0.95f })
    {
        AnimationEvent event = Event("TakesFloat", time);
        // The float argument repeats the event's time, so the record tells which event fired
        // whatever loop it fired in.
        event.floatParameter = time;
        clip->GetEvents().push_back(event);
    }
    struct Case
    {
        float from, to, speed;
        bool timeZero;
        std::vector<std::string> fired;
    };
    // In the first case the end 1.2 gives two loops. Loop 0 fires 0.95; in loop 1 the event at 1.0
    // is held back, 0.1 fires at 1.1, and 1.95 lies past the end. The second case differs by the
    // time-zero flag alone and gains the event at 1.0. The last case does the same across loops 2
    // and 3, at 2.95 and 3.1.
    const Case cases[] = {
        { 0.9f, 1.2f, 1.0f, false, { "TakesFloat:0.950000", "TakesFloat:0.100000" } },
        { 0.9f, 1.2f, 1.0f, true, { "TakesFloat:0.950000", "TakesFloat:0.000000", "TakesFloat:0.100000" } },
        { 0.0f, 0.5f, 1.0f, false, { "TakesFloat:0.100000" } },   // from is exclusive
        { 0.5f, 0.9f, 1.0f, false, {} },
        { 0.9f, 1.2f, -1.0f, false, {} },                          // forward time, backward speed
        { 0.96f, 0.05f, -1.0f, false, { "TakesFloat:0.950000", "TakesFloat:0.100000" } },
        { 0.3f, 0.3f, 1.0f, false, {} },
        { 2.9f, 3.2f, 1.0f, false, { "TakesFloat:0.950000", "TakesFloat:0.100000" } }, // late loops only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " speed " << c.speed << (c.timeZero ? " with time zero" : ""));
        Received().clear();
        AnimatorClipEventWindow window;
        window.m_Clip = clip;
        window.m_From = c.from;
        window.m_To = c.to;
        window.m_Speed = c.speed;
        window.m_TimeZero = c.timeZero;
        FireAnimatorClipEvents(*clip, window, *animator);
        EXPECT_EQ(Received(), c.fired);
    }

    // A clip that does not loop visits one loop however far the window reaches, and a window
    // over an absurd number of loops ends.
    muscle.m_LoopTime = false;
    Received().clear();
    // The window's own m_Clip stays null here, which works because FireAnimatorClipEvents uses the
    // clip passed to it.
    AnimatorClipEventWindow once;
    once.m_From = 0.9f;
    once.m_To = 1.2f;
    FireAnimatorClipEvents(*clip, once, *animator);
    // Without looping the count is 1, so the event that would come round again at 1.1 is not
    // visited.
    EXPECT_EQ(Received(), std::vector<std::string>{ "TakesFloat:0.950000" });
    muscle.m_LoopTime = true;
    muscle.m_StopTime = 1e-30f;
    once.m_From = 0.0f;
    // The end divided by the length is about 1e60. The count is capped at 1e15 and the last 1024
    // loops are visited, so the call returns; the test does not compare what fired.
    once.m_To = 1e30f;
    FireAnimatorClipEvents(*clip, once, *animator);
}
// Runs the same scenario forward and backward, as each direction has its own loop over the events
// and both must switch to the copy at the first one fired.
TEST_F(AnimationEventsTest, AHandlerThatChangesTheClipsEventsLeavesTheWindowFiringWhatTheClipHeld)
{
    MonoBehaviour* animator = m_Host.Add(Handlers().receiver);
    AnimationClip* clip = m_Objects.Make<AnimationClip>();
    vudarav::ClipMuscleConstant& muscle = clip->GetOrCreateMuscleClipConstant();
    muscle.m_StopTime = 1.0f;
    clip->SetMuscleClipSize(sizeof(vudarav::ClipMuscleConstant));
    s_ChangedClip = clip;
    // Either way the changing handler fires first, and the other event after it.
    for (float speed : { 1.0f, -1.0f })
    {
        SCOPED_TRACE(speed);
        const bool forward = speed > 0.0f;
        AnimationClip::Events& events = clip->GetEvents();
        // Also drops the 64 events that the handler left behind in the previous pass.
        events.clear();
        events.push_back(Event(forward ? "ChangesEvents" : "TakesFloat", 0.2f));
        events.push_back(Event(forward ? "TakesFloat" : "ChangesEvents", 0.4f));
        Received().clear();
        AnimatorClipEventWindow window;
        // The window ends within the first second in both directions, so a single loop is visited
        // and both events lie inside it.
        window.m_From = forward ? 0.0f : 0.5f;
        window.m_To = forward ? 0.5f : 0.0f;
        window.m_Speed = speed;
        FireAnimatorClipEvents(*clip, window, *animator);
        // TakesFloat comes from the list as it stood when the window began. Reading the changed
        // list instead would bring TakesInt entries into the record.
        EXPECT_EQ(Received(), (std::vector<std::string>{ "ChangesEvents:", "TakesFloat:1.500000" }));
        EXPECT_EQ(clip->GetEvents().size(), 64u) << "the handler's events stay for the next window";
    }
    // The clip belongs to this test's object scope, so the static pointer must not outlast it.
    s_ChangedClip = nullptr;
}

TEST_F(AnimationEventsTest, ParameterDescriptionsReachScriptsWithoutTheirTrailingField)
{
    // A new description starts with type 1 and with its name and remaining values empty, zero or
    // false.
    AnimatorControllerParameter fresh;
    EXPECT_TRUE(fresh.m_Name.empty());
    EXPECT_EQ(fresh.m_Type, 1);
    EXPECT_EQ(fresh.m_DefaultFloat, 0.0f);
    EXPECT_EQ(fresh.m_DefaultInt, 0);
    EXPECT_FALSE(fresh.m_DefaultBool);
    EXPECT_EQ(fresh.m_Trailing, 0);

    AnimatorControllerParameter parameter;
    // Each field gets a value unlike its default, so one that the conversion left out would show.
    parameter.m_Name = "Bet";
    parameter.m_Type = 9;
    parameter.m_DefaultFloat = 0.5f;
    parameter.m_DefaultInt = 3;
    parameter.m_DefaultBool = true;
    parameter.m_Trailing = 77;
    // Starts zeroed, so the values checked below can only come from the conversion. The trailing
    // 77 is set on the native side and is not among them.
    ScriptingAnimatorControllerParameter managed{};
    AnimatorControllerParameterToScripting(parameter, managed);
    EXPECT_EQ(ScriptStringToUtf8(managed.m_Name.Get()), "Bet");
    EXPECT_EQ(managed.m_Type, 9);
    EXPECT_EQ(managed.m_DefaultFloat, 0.5f);
    EXPECT_EQ(managed.m_DefaultInt, 3);
    EXPECT_TRUE(managed.m_DefaultBool);
}
} // namespace animationeventstests
