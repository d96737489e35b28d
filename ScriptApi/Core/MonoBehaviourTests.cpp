// Behaviours, coroutines and yield instructions: what script code relies on when it starts,
// yields, stops and invokes, against the host's coroutine runner and delayed calls.
#include "ScriptApi/Core/MonoBehaviour.h"

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <vector>

namespace monobehaviourtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// One log shared by all tests in the process, so a test has to clear it before it starts a routine
// that writes to it.
std::vector<std::string>& Steps()
{
    static std::vector<std::string> steps;
    return steps;
}

// A behaviour written as the game's are: coroutines as C++ coroutines, methods by name.
struct Routines : api::MonoBehaviour
{
    // Nothing here sets the counter; the tests rely on a new script object starting at zero.
    int32_t ticks;

    ScriptCoroutine NoYield()
    {
        Steps().push_back("body");
        // This statement is what makes the function a coroutine, as it has no yield to do so.
        co_return;
    }
    ScriptCoroutine Realtime()
    {
        Steps().push_back("before");
        // A wait of zero seconds is already over when it is made, yet yielding it still gives up
        // the current frame, so "after" is logged one frame later.
        ScriptRef<ScriptObject> wait(api::WaitForSecondsRealtime::New(0.0f).Get());
        co_yield wait;
        Steps().push_back("after");
    }
    // The count goes up before the yield, so starting the routine already adds one. The empty
    // reference yielded means waiting for the next frame.
    ScriptCoroutine Loop()
    {
        for (;;)
        {
            ++ticks;
            co_yield ScriptRef<ScriptObject>();
        }
    }
    ScriptCoroutine WaitingLoop()
    {
        for (;;)
        {
            ++ticks;
            // The wait is short enough to be over by the next test frame, so this loop also counts
            // once a frame and can share Loop's expected numbers. Each turn makes a new wait
            // object.
            ScriptRef<ScriptObject> wait(api::WaitForSeconds::New(0.01f).Get());
            co_yield wait;
        }
    }
    void Tick() { ++ticks; }
};

// A custom yield that waits until its countdown reaches zero, one poll a frame.
struct Countdown : api::CustomYieldInstruction
{
    int32_t left;
    // The test reads the value before lowering it. From 2, the polls see 2 and 1 and go on
    // waiting, then see 0 and stop, which leaves -1.
    bool get_keepWaiting() { return left-- > 0; }
};

struct RoutineClasses
{
    ScriptClass* routines;
    ScriptClass* countdown;
};

// The static is filled on the first call only, so the classes are registered once and later tests
// share them.
RoutineClasses& RoutineClassesOf()
{
    static RoutineClasses c = [] {
        RoutineClasses x{};
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        x.routines = api::RegisterScriptClassOf<Routines>(image, "", "ApiRoutines", api::ScriptClassOf<api::MonoBehaviour>());
        // Only methods reached by name need registering: Loop for starting and stopping by name,
        // Tick for Invoke and InvokeMember. The other routines are called directly as C++ members.
        ScriptAddCoroutineMethod<Routines, &Routines::Loop>(x.routines, "Loop");
        ScriptAddVoidMethod<Routines, &Routines::Tick>(x.routines, "Tick");
        x.countdown = api::RegisterScriptClassOf<Countdown>(image, "", "ApiCountdown", api::ScriptClassOf<api::CustomYieldInstruction>());
        // Registering the getter is what lets the base class find it; the C++ member alone would
        // not be reached from MoveNext.
        api::AddScriptMethod<&Countdown::get_keepWaiting>(x.countdown, "get_keepWaiting", kScriptMethodVirtual);
        return x;
    }();
    return c;
}

// The cast is unchecked, so the behaviour must have been added with the routines class.
Routines* Script(MonoBehaviour* behaviour)
{
    return static_cast<Routines*>(behaviour->GetInstance());
}
} // namespace monobehaviourtests

using namespace monobehaviourtests;

TEST(ScriptApiCoroutines, WhatEachStartAndYieldDoes)
{
    struct Case
    {
        const char* name;
        ScriptCoroutine (Routines::*routine)();
        bool handle;                       // a Coroutine comes back
        std::vector<std::string> started;  // the steps once StartCoroutine returned
        std::vector<std::string> nextFrame; // after one more frame
    } cases[] = {
        { "finishing without yielding", &Routines::NoYield, false, { "body" }, { "body" } },
        { "WaitForSecondsRealtime(0)", &Routines::Realtime, true, { "before" }, { "before", "after" } },
    };
    ApiScope scope;
    RoutineClassesOf();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Routines* script = Script(scope.Add(RoutineClassesOf().routines));
        // The log still holds the previous case's steps at this point.
        Steps().clear();
        ScriptRef<api::Coroutine> handle = script->StartCoroutine((script->*c.routine)());
        // A handle comes back only when the routine is still waiting after its first step.
        EXPECT_EQ(bool(handle), c.handle);
        EXPECT_EQ(Steps(), c.started);
        scope.Frame(0.02);
        EXPECT_EQ(Steps(), c.nextFrame);
    }
}

TEST(ScriptApiCoroutines, StopByNameLeavesTheOnesStartedFromAnEnumerator)
{
    ApiScope scope;
    Routines* script = Script(scope.Add(RoutineClassesOf().routines));
    // The same method is started twice, once from an enumerator and once by name, so that only the
    // way of starting differs. Each start runs a first step, hence two ticks.
    script->StartCoroutine(script->Loop());
    script->StartCoroutine(Text("Loop").Get());
    EXPECT_EQ(script->ticks, 2);
    script->StopCoroutine(Text("Loop").Get());
    scope.Frames(3);
    EXPECT_EQ(script->ticks, 2 + 3) << "only the coroutine started from the enumerator goes on";
    script->StopAllCoroutines();
    scope.Frames(2);
    // Two more frames add nothing to 2 + 3, so the remaining routine has ended too.
    EXPECT_EQ(script->ticks, 5);
}

// The handle StartCoroutine gives back stops that routine, and only that one, whether it was
// started from a C++ routine or by name, and whether it waits a frame or for seconds.
TEST(ScriptApiCoroutines, StopByHandleEndsThatRoutineOnly)
{
    struct Case
    {
        const char* name;
        bool byName;
        ScriptCoroutine (Routines::*routine)();
    } cases[] = {
        { "a routine waiting a frame", false, &Routines::Loop },
        { "a routine waiting for seconds", false, &Routines::WaitingLoop },
        { "a routine started by name", true, &Routines::Loop },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ApiScope scope;
        Routines* script = Script(scope.Add(RoutineClassesOf().routines));
        // The by-name case still starts its second routine from C++, so both run the same method
        // and only the handle can tell them apart.
        ScriptRef<api::Coroutine> stopped = c.byName ? script->StartCoroutine(Text("Loop").Get()) : script->StartCoroutine((script->*c.routine)());
        ScriptRef<api::Coroutine> kept = script->StartCoroutine((script->*c.routine)());
        // An empty handle would make the stop below raise, so the test ends here instead.
        ASSERT_TRUE(stopped);
        EXPECT_EQ(script->ticks, 2);
        script->StopCoroutine(stopped.Get());
        scope.Frames(3);
        EXPECT_EQ(script->ticks, 2 + 3) << "the other routine goes on, the stopped one does not";
        // With the second routine stopped as well, the count has to stay at 5.
        script->StopCoroutine(kept.Get());
        scope.Frames(2);
        EXPECT_EQ(script->ticks, 5);
    }
}

TEST(ScriptApiCoroutines, ACustomYieldIsPolledOncePerFrame)
{
    ApiScope scope;
    Routines* script = Script(scope.Add(RoutineClassesOf().routines));
    ScriptRef<ScriptObject> made = ScriptObjectNew(RoutineClassesOf().countdown);
    // The new object comes back as a plain ScriptObject, so a typed reference is needed to reach
    // the countdown field.
    ScriptRef<Countdown> countdown(static_cast<Countdown*>(made.Get()));
    countdown->left = 2;
    Steps().clear();
    // The countdown is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures live in the lambda object and would be lost with it if the lambda
    // ended first.
    auto routine = [](ScriptRef<Countdown> wait) -> ScriptCoroutine {
        Steps().push_back("wait");
        ScriptRef<ScriptObject> yielded(wait.Get());
        co_yield yielded;
        Steps().push_back("done");
    };
    script->StartCoroutine(routine(countdown));
    const std::vector<std::string> waiting = { "wait" };
    EXPECT_EQ(Steps(), waiting);
    scope.Frame(0.02);
    EXPECT_EQ(Steps(), waiting);
    // Two frames pass between the checks, so the test does not say in which of them the routine
    // resumes.
    scope.Frame(0.02);
    scope.Frame(0.02);
    EXPECT_EQ(Steps(), (std::vector<std::string>{ "wait", "done" }));
    // Three polls take the count from 2 to -1; one poll more after the refusal would show as -2.
    EXPECT_EQ(countdown->left, -1) << "polled until keepWaiting first said no";
}

TEST(ScriptApiCoroutines, InvokeMoveNextChecksItsArguments)
{
    ApiScope scope;
    Routines* script = Script(scope.Add(RoutineClassesOf().routines));
    // The enumerator is never handed to the runner, so only the direct calls below can move it.
    ScriptRef<ScriptEnumerator> enumerator = script->Loop().ToEnumerator();
    const Raised zero = Catch([&] { api::SetupCoroutine::InvokeMoveNext(enumerator.Get(), nullptr); });
    EXPECT_EQ(zero.className, "System.ArgumentException");
    const Raised none = Catch([&] {
        uint8_t result = 0;
        api::SetupCoroutine::InvokeMoveNext(nullptr, &result);
    });
    EXPECT_EQ(none.className, "System.NullReferenceException");
    uint8_t result = 0;
    api::SetupCoroutine::InvokeMoveNext(enumerator.Get(), &result);
    EXPECT_EQ(result, 1);
    // One tick shows that the call refused for its zero address did not step the enumerator.
    EXPECT_EQ(script->ticks, 1);
    // By name, through the binder; an unknown name is a missing method.
    api::SetupCoroutine::InvokeMember(script, Text("Tick").Get(), nullptr);
    EXPECT_EQ(script->ticks, 2);
    EXPECT_EQ(Catch([&] { api::SetupCoroutine::InvokeMember(script, Text("Nope").Get(), nullptr); }).className,
              "System.MissingMethodException");
}

TEST(ScriptApiBehaviours, InvokesRunByNameAfterTheirDelay)
{
    ApiScope scope;
    Routines* script = Script(scope.Add(RoutineClassesOf().routines));
    // Both calls name the same method, so one counter adds them up: three repeats and one single
    // call make 4.
    script->Invoke(Text("Tick").Get(), 0.05f);
    script->InvokeRepeating(Text("Tick").Get(), 0.0f, 0.04f);
    EXPECT_TRUE(script->IsInvoking(Text("Tick").Get()));
    EXPECT_TRUE(script->IsInvoking());
    scope.Frames(5, 0.02); // 0.1 s: the repeat at 0, 0.04, 0.08 and the single one at 0.05
    EXPECT_EQ(script->ticks, 4);
    // The single call has already run, so it is the repeat that is cancelled. Left alone, it would
    // have added ticks during the next five frames.
    script->CancelInvoke();
    EXPECT_FALSE(script->IsInvoking());
    scope.Frames(5, 0.02);
    EXPECT_EQ(script->ticks, 4);
    const Raised rate = Catch([&] { script->InvokeRepeating(Text("Tick").Get(), 0.0f, 0.000001f); });
    EXPECT_EQ(rate.className, "OrvexEngine.OrvexException");
    // The refused repeat must not leave anything scheduled.
    EXPECT_FALSE(script->IsInvoking());
}

// Starting or stopping with nothing to start or stop is a null reference, whatever the form, and
// stops nothing.
TEST(ScriptApiCoroutines, ANullRoutineHandleOrNameIsANullReferenceAndStopsNothing)
{
    ApiScope scope;
    Routines* script = Script(scope.Add(RoutineClassesOf().routines));
    // A routine must be running before the bad calls, or a stop that wrongly ended it would go
    // unnoticed.
    script->StartCoroutine(Text("Loop").Get());
    // Each null below is cast to choose an overload, since a bare nullptr would fit several of
    // them. The lambdas capture nothing, which lets them convert to plain function pointers.
    struct Case
    {
        const char* name;
        void (*call)(Routines*);
    } cases[] = {
        { "start from no enumerator", [](Routines* s) { s->StartCoroutine(static_cast<ScriptObject*>(nullptr)); } },
        { "start by no name", [](Routines* s) { s->StartCoroutine(static_cast<ScriptString*>(nullptr)); } },
        { "stop by no enumerator", [](Routines* s) { s->StopCoroutine(static_cast<ScriptObject*>(nullptr)); } },
        { "stop by no handle", [](Routines* s) { s->StopCoroutine(static_cast<api::Coroutine*>(nullptr)); } },
        { "stop by no name", [](Routines* s) { s->StopCoroutine(static_cast<ScriptString*>(nullptr)); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Raised raised = Catch([&] { c.call(script); });
        EXPECT_EQ(raised.className, "System.NullReferenceException");
        EXPECT_EQ(raised.message, "(null)");
    }
    // The refused stops stopped nothing.
    const int32_t before = script->ticks;
    // One routine over two frames adds exactly two ticks; a lost routine would add none.
    scope.Frames(2);
    EXPECT_EQ(script->ticks, before + 2) << "the routine started by name runs on";
}
