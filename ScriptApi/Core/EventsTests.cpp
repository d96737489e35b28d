// Serializable events and saved listeners: invocation order, the running snapshot, skipped dead
// targets, argument checks, the argument modes of saved listeners, method search, and a saved
// listener read back from stored data under its fields' former names.
#include "ScriptApi/Core/SavedListeners.h"

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <cstring>
#include <functional>

namespace eventstests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// One log for the whole process, built on first use. The target methods append to it and nothing
// empties it between tests, so a test clears it right before the invocation it wants to check.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// Action that Hit and NestInt run from inside a call, to change or re-enter the event
// mid-invocation. The tests store lambdas that capture their locals by reference, so a test must
// set this back to nullptr before it ends; otherwise a later Hit would run a lambda whose captures
// are gone.
std::function<void()>& DuringHit()
{
    static std::function<void()> action;
    return action;
}

// The listeners' target, a behaviour with methods of every argument kind.
struct Target : api::MonoBehaviour
{
    // Set by NewTarget once the instance exists. It is the number in each log entry, so 2 gives
    // "T2.Hit", and it tells apart targets of the same class.
    int32_t label;

    std::string Who() const { return "T" + std::to_string(label); }
    // Logs before running the action, so whatever the action triggers is heard after this entry.
    void Hit()
    {
        Heard().push_back(Who() + ".Hit");
        if (DuringHit())
            DuringHit()();
    }
    void Other() { Heard().push_back(Who() + ".Other"); }
    void HitInt(int32_t value) { Heard().push_back(Who() + ".Int:" + std::to_string(value)); }
    // Same order as Hit: for an outer value of 5, "Nest:5" is logged before any entry of the
    // invocation made from inside the action.
    void NestInt(int32_t value)
    {
        Heard().push_back(Who() + ".Nest:" + std::to_string(value));
        if (DuringHit())
            DuringHit()();
    }
    // Logs ten times the value cut to an integer, which keeps one decimal without float
    // formatting: 2.5 is heard as 25.
    void HitFloat(float value) { Heard().push_back(Who() + ".Float:" + std::to_string(int(value * 10))); }
    void HitString(ScriptString* value) { Heard().push_back(Who() + ".String:" + Utf8(value)); }
    void HitBool(bool value) { Heard().push_back(Who() + ".Bool:" + (value ? "1" : "0")); }
    // Tells only whether an object arrived, which is enough to see a saved object being withheld
    // while the call itself still runs.
    void HitObject(api::Object* value) { Heard().push_back(Who() + ".Object:" + (value ? "set" : "none")); }
    // Takes the root object type, which is not primitive. The method search and saved listener
    // tests use it to probe the rule that parameter and argument type must be both primitive or
    // both not.
    void HitAny(ScriptObject*) { Heard().push_back(Who() + ".Any"); }
};

// A target whose own class declares nothing: its base's methods are found.
struct DerivedTarget : Target
{
};

// A behaviour carrying an event as a stored field, as the canvas UI's controls do.
struct Holder : api::MonoBehaviour
{
    // Made known to the script runtime under this name by EventClassesOf; a change to the field
    // here needs the matching change there.
    ScriptRef<api::OrvexEvent<>> onFire;
};

struct EventClasses
{
    ScriptClass* target;
    ScriptClass* derived;
    ScriptClass* holder;
};

// Registers the classes once, at the first call, and hands out the same pointers afterwards. The
// target class has to come before the derived one, which takes it as its parent.
EventClasses& EventClassesOf()
{
    static EventClasses c = [] {
        EventClasses x{};
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        ScriptClass* monoBehaviour = api::ScriptClassOf<api::MonoBehaviour>();
        x.target = api::RegisterScriptClassOf<Target>(image, "", "EventTarget", monoBehaviour);
        // These names are what MethodOf and the handler names of saved listeners look for. A
        // method added to Target but not registered here is found by neither.
        api::AddScriptMethod<&Target::Hit>(x.target, "Hit");
        api::AddScriptMethod<&Target::Other>(x.target, "Other");
        api::AddScriptMethod<&Target::HitInt>(x.target, "HitInt");
        api::AddScriptMethod<&Target::NestInt>(x.target, "NestInt");
        api::AddScriptMethod<&Target::HitFloat>(x.target, "HitFloat");
        api::AddScriptMethod<&Target::HitString>(x.target, "HitString");
        api::AddScriptMethod<&Target::HitBool>(x.target, "HitBool");
        api::AddScriptMethod<&Target::HitObject>(x.target, "HitObject");
        api::AddScriptMethod<&Target::HitAny>(x.target, "HitAny");
        // Takes no arguments and does nothing when run. It exists so that the method search has a
        // static method of a matching name to pass over.
        ScriptAddMethod(x.target, "Static", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), kScriptMethodStatic,
                        [](void*, void**) { return ScriptRef<ScriptObject>(); });
        // No methods are added to this class, so whatever a search on it finds must come from its
        // parent.
        x.derived = api::RegisterScriptClassOf<DerivedTarget>(image, "", "EventTargetDerived", x.target);
        x.holder = api::RegisterScriptClassOf<Holder>(image, "", "EventHolder", monoBehaviour);
        ScriptAddField(x.holder, "onFire", ScriptTypeOf(api::OrvexEvent<>::GetScriptClass()), kScriptFieldPublic, 24);
        return x;
    }();
    return c;
}


// Looks only at the methods registered on the target class itself and gives null for an unknown
// name. Each name is registered once there, so the first match is the only one.
ScriptMethod* MethodOf(const char* name)
{
    for (ScriptMethod* m : EventClassesOf().target->methods)
        if (m->name == name)
            return m;
    return nullptr;
}

// Adds the behaviour through the scope and returns its script-side instance. The class must be the
// target class or one derived from it, because the downcast is unchecked.
Target* NewTarget(ApiScope& scope, int32_t label, ScriptClass* klass = nullptr)
{
    MonoBehaviour* behaviour = scope.Add(klass ? klass : EventClassesOf().target);
    auto* target = static_cast<Target*>(behaviour->GetInstance());
    target->label = label;
    return target;
}

// Stores the method by name only; it is looked up when the event builds its calls, not here. State
// and arguments stay as New leaves them, for the caller to change.
ScriptRef<api::SavedListener> Saved(api::Object* target, const char* method, api::ListenerMode mode)
{
    ScriptRef<api::SavedListener> listener = api::SavedListener::New();
    listener->m_TargetObject = ScriptRef<api::Object>(target);
    listener->m_HandlerName = Text(method);
    listener->m_ArgMode = mode;
    return listener;
}

// Puts the entry straight into the saved list, which none of the event's own methods sees, then
// calls the hook that follows a load, so the event treats the list as freshly read.
template<class Event>
void AddSaved(Event* event, api::SavedListener* listener)
{
    api::ListAdd(event->m_SavedListeners->m_Entries.Get(), listener);
    event->OnAfterDeserialize();
}

// The argument types cannot be deduced from the parameters, so callers spell them out:
// Callback<>(...) for none, Callback<int32_t>(...) for one. Every call makes a new delegate.
template<class... A>
ScriptRef<api::EventCallback<A...>> Callback(Target* target, const char* method)
{
    return api::EventCallback<A...>::Create(target, MethodOf(method));
}

// The saved listener T2.Hit runs first, and its action adds T2.Other and removes T1.Other while
// T1.Other is still ahead in the walk. The second invocation therefore sounds like the first, and
// only the third shows both changes.
TEST(ScriptApiEvents, SavedListenersRunFirstAndChangesDuringAnInvocationWaitForTheNext)
{
    ApiScope scope;
    EventClassesOf();
    Target* a = NewTarget(scope, 1);
    Target* b = NewTarget(scope, 2);
    ScriptRef<api::OrvexEvent<>> event = api::OrvexEvent<>::New();
    event->AddListener(Callback<>(a, "Other").Get());
    AddSaved(event.Get(), Saved(b, "Hit", api::ListenerMode::NoArgs).Get());
    Heard().clear();
    event->Invoke();
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "T2.Hit", "T1.Other" })) << "saved before added, though added first";

    // A listener added while the event runs joins from the next invocation; one removed runs
    // this time still.
    ScriptRef<api::EventCallback<>> late = Callback<>(b, "Other");
    // Installed for a single invocation; left in place, it would add the late listener again each
    // time Hit runs.
    DuringHit() = [&] {
        event->AddListener(late.Get());
        // A new delegate removes a listener that was added with another one, because
        // RemoveListener hands on the target and method and not the delegate itself.
        event->RemoveListener(Callback<>(a, "Other").Get());
    };
    Heard().clear();
    event->Invoke();
    DuringHit() = nullptr;
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "T2.Hit", "T1.Other" }));
    Heard().clear();
    event->Invoke();
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "T2.Hit", "T2.Other" }));

    // Clearing takes the added listeners only.
    event->ClearListeners();
    Heard().clear();
    event->Invoke();
    EXPECT_EQ(Heard(), std::vector<std::string>{ "T2.Hit" });
}

// Order for Invoke(5): NestInt logs 5 and invokes with 9; that inner walk runs completely (Nest:9,
// T1 Int:9, T2 Int:9); then the outer combination finishes with its own 5. T2's outer call comes
// last, reads the shared array only at its turn, and finds 9.
TEST(ScriptApiEvents, ANestedInvocationRefillsTheArgumentsOfLaterCallsOnly)
{
    ApiScope scope;
    Target* a = NewTarget(scope, 1);
    Target* b = NewTarget(scope, 2);
    ScriptRef<api::OrvexEvent<int32_t>> event = api::OrvexEvent<int32_t>::New();
    // One call whose callback is a combination: its first member invokes the event again, which
    // refills the shared argument array; the second member still gets the call's own value.
    ScriptRef<ScriptDelegate> combined =
        ScriptDelegateCombine(Callback<int32_t>(a, "NestInt").Get(), Callback<int32_t>(a, "HitInt").Get());
    // Goes in as one entry, so its argument is fetched once for both members. The listener added
    // next is an entry of its own and fetches its argument separately.
    event->AddListener(static_cast<api::EventCallback<int32_t>*>(combined.Get()));
    event->AddListener(Callback<int32_t>(b, "HitInt").Get());
    bool nested = false;
    DuringHit() = [&] {
        if (nested)
            return;
        // Must be set before the inner Invoke: that invocation reaches NestInt and this action
        // again, and without the flag it would recurse without end.
        nested = true;
        event->Invoke(9);
        // Boxes made and dropped now take the memory of any box released meanwhile.
        for (int32_t i = 0; i < 8; ++i)
        {
            // Storing 9 releases the array's reference to the box of 5. If the outer call held no
            // reference of its own, one of these boxes could take that memory and the log would
            // show 77 instead of 5.
            const int32_t scribble = 77;
            ScriptValueBox(ScriptGetCorlibClasses().int32, &scribble);
        }
    };
    Heard().clear();
    event->Invoke(5);
    DuringHit() = nullptr;
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "T1.Nest:5", "T1.Nest:9", "T1.Int:9", "T2.Int:9", "T1.Int:5", "T2.Int:9" }))
        << "the outer call keeps its value; the outer walk's later call reads the refilled array";
}

// The destroyed targets cover one saved and one added listener. The third target stays alive and
// comes last, so hearing it also proves that the walk goes on past skipped entries.
TEST(ScriptApiEvents, ADestroyedTargetIsSkippedForSavedAndAddedListeners)
{
    ApiScope scope;
    Target* a = NewTarget(scope, 1);
    Target* b = NewTarget(scope, 2);
    Target* c = NewTarget(scope, 3);
    ScriptRef<api::OrvexEvent<>> event = api::OrvexEvent<>::New();
    AddSaved(event.Get(), Saved(a, "Hit", api::ListenerMode::NoArgs).Get());
    event->AddListener(Callback<>(b, "Hit").Get());
    event->AddListener(Callback<>(c, "Hit").Get());
    Heard().clear();
    event->Invoke(); // builds the saved call while a lives
    ASSERT_EQ(Heard().size(), 3u);
    // Keeps the script objects referenced while the native objects behind them are destroyed, so
    // that a and b can still be used here.
    ScriptRef<api::Object> keepA(a), keepB(b);
    DestroyObjectHighLevel(static_cast<::Object*>(a->get_nativeObject()), true);
    DestroyObjectHighLevel(static_cast<::Object*>(b->get_nativeObject()), true);
    Heard().clear();
    event->Invoke();
    EXPECT_EQ(Heard(), std::vector<std::string>{ "T3.Hit" });
}

// Invokes the entry directly with hand-made arrays. The typed Invoke of an event boxes the right
// number and types by itself, so it could not produce the wrong cases.
TEST(ScriptApiEvents, CallsCheckTheirArguments)
{
    ApiScope scope;
    Target* a = NewTarget(scope, 1);
    ScriptRef<api::CallbackCall> call = api::CallbackCall::New(api::events_detail::CallbackCallClassFor({ ScriptGetCorlibClasses().int32 }),
                                                               a, MethodOf("HitInt"));
    // Detach moves each reference into its slot, so the vector's destruction does not release it.
    // An empty reference leaves a null slot, which is the "no value" case.
    auto argsOf = [](std::vector<ScriptRef<ScriptObject>> values) {
        ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, values.size());
        for (size_t i = 0; i < values.size(); ++i)
            args->At<ScriptObject*>(i) = values[i].Detach();
        return args;
    };
    int32_t seven = 7;
    float half = 0.5f;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    struct Case
    {
        const char* what;
        ScriptRef<ScriptArray> args;
        const char* className; // empty: no error
        // Each part must occur somewhere in the message, in any order; an empty list checks the
        // error class alone.
        std::vector<std::string> messageParts;
    } cases[] = {
        { "an Int32", argsOf({ ScriptValueBox(c.int32, &seven) }), "", {} },
        { "a Single for an Int32", argsOf({ ScriptValueBox(c.single, &half) }), "System.ArgumentException", { "System.Single", "System.Int32" } },
        { "two arguments", argsOf({ ScriptValueBox(c.int32, &seven), ScriptValueBox(c.int32, &seven) }), "System.ArgumentException", { "size" } },
        { "no value for a value parameter", argsOf({ nullptr }), "System.NullReferenceException", {} },
        { "no array", nullptr, "System.NullReferenceException", {} },
    };
    for (Case& t : cases)
    {
        SCOPED_TRACE(t.what);
        Heard().clear();
        const Raised r = Catch([&] { call->Invoke(t.args.Get()); });
        EXPECT_EQ(r.className, t.className);
        for (const std::string& part : t.messageParts)
            EXPECT_NE(r.message.find(part), std::string::npos) << r.message;
        // A refused call must not have reached the method: nothing is heard when an error was
        // raised, exactly one entry otherwise.
        EXPECT_EQ(Heard().size(), r.raised ? 0u : 1u);
    }
    // A callback combination keeps its members in order; removing one leaves the other.
    ScriptRef<api::EventCallback<int32_t>> more = Callback<int32_t>(a, "HitInt");
    // The same target and method are now in the callback twice, so one call is heard twice.
    // Removing takes away one of the two and not both, hence the counts 2 and then 1.
    call->AddCallback(more.Get());
    Heard().clear();
    call->Invoke(argsOf({ ScriptValueBox(c.int32, &seven) }).Get());
    EXPECT_EQ(Heard().size(), 2u);
    call->RemoveCallback(more.Get());
    Heard().clear();
    call->Invoke(argsOf({ ScriptValueBox(c.int32, &seven) }).Get());
    EXPECT_EQ(Heard().size(), 1u);
}

// The event is always invoked with 5, so any other value in the log must come from the saved
// arguments.
TEST(ScriptApiEvents, SavedListenersCallByTheirModeAndState)
{
    ApiScope scope;
    Target* a = NewTarget(scope, 1);
    // An engine object that is no Transform, shared by both object rows. With Transform as the
    // saved type name the method receives none; without a type name it receives the object.
    ScriptRef<ScriptObject> otherGo(GetOrCreateScriptingWrapper(scope.Make("Other")));
    struct Case
    {
        const char* what;
        const char* method;
        // Mode and state are plain numbers, cast further down, so that the table can also hold a
        // mode such as 7 for which no call is expected.
        int32_t mode;
        int32_t state;
        std::function<void(api::ListenerArguments*)> arguments;
        std::vector<std::string> expected;
    } cases[] = {
        { "event arguments", "HitInt", 0, 2, nullptr, { "T1.Int:5" } },
        { "no arguments", "Hit", 1, 2, nullptr, { "T1.Hit" } },
        { "no arguments for a method with one", "HitInt", 1, 2, nullptr, {} },
        { "an int", "HitInt", 3, 2, [](api::ListenerArguments* g) { g->m_IntArg = 9; }, { "T1.Int:9" } },
        { "a float", "HitFloat", 4, 1, [](api::ListenerArguments* g) { g->m_FloatArg = 2.5f; }, { "T1.Float:25" } },
        { "a string", "HitString", 5, 2, [](api::ListenerArguments* g) { g->m_StringArg = Text("s"); }, { "T1.String:s" } },
        { "a bool", "HitBool", 6, 2, [](api::ListenerArguments* g) { g->m_BoolArg = true; }, { "T1.Bool:1" } },
        { "an object of an unrelated type", "HitObject", 2, 2,
          [&](api::ListenerArguments* g) {
              g->m_ObjectArg = ScriptRef<api::Object>(static_cast<api::Object*>(otherGo.Get()));
              g->m_ObjectArgTypeName = Text("OrvexEngine.Transform, OrvexEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
          },
          { "T1.Object:none" } }, // the method takes Object; the saved one is no Transform
        { "an object, no type name", "HitObject", 2, 2,
          [&](api::ListenerArguments* g) { g->m_ObjectArg = ScriptRef<api::Object>(static_cast<api::Object*>(otherGo.Get())); },
          { "T1.Object:set" } },
        { "state off", "Hit", 1, 0, nullptr, {} },
        { "mode 7", "Hit", 7, 2, nullptr, {} },
        { "a number for an Object parameter is not primitive", "HitAny", 3, 2, nullptr, {} },
    };
    // Four rows expect silence and no error: HitInt has no form without parameters, state 0 is
    // off, mode 7 gives no call, and an int does not fit HitAny although it could be boxed.
    for (Case& t : cases)
    {
        SCOPED_TRACE(t.what);
        ScriptRef<api::OrvexEvent<int32_t>> event = api::OrvexEvent<int32_t>::New();
        ScriptRef<api::SavedListener> listener = Saved(a, t.method, api::ListenerMode(t.mode));
        listener->m_State = api::ListenerState(t.state);
        // Calling an empty std::function throws, so rows without a setter are passed by. State and
        // arguments are filled in before the first invocation, which is when the saved call is
        // built from them.
        if (t.arguments)
            t.arguments(listener->m_Args.Get());
        AddSaved(event.Get(), listener.Get());
        Heard().clear();
        event->Invoke(5);
        EXPECT_EQ(Heard(), t.expected);
    }
}

TEST(ScriptApiEvents, MethodSearchWalksUpAndSkipsStaticMethods)
{
    ApiScope scope;
    Target* derived = NewTarget(scope, 4, EventClassesOf().derived);
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    EXPECT_EQ(api::OrvexEventBase::FindInstanceMethod(derived, Text("Hit").Get(), {}), MethodOf("Hit"));
    // The name and the empty argument list both fit, so only its being static can rule this method
    // out.
    EXPECT_EQ(api::OrvexEventBase::FindInstanceMethod(derived, Text("Static").Get(), {}), nullptr);
    // The same method is searched for twice with one difference: int32 is primitive and the
    // parameter is not, so there is no match, while string is no primitive and matches.
    EXPECT_EQ(api::OrvexEventBase::FindInstanceMethod(derived, Text("HitAny").Get(), { c.int32 }), nullptr);
    EXPECT_EQ(api::OrvexEventBase::FindInstanceMethod(derived, Text("HitAny").Get(), { c.string }), MethodOf("HitAny"));
    EXPECT_EQ(Catch([] { api::OrvexEventBase::FindInstanceMethod(nullptr, Text("Hit").Get(), {}); }).className,
              "System.NullReferenceException");
}

// OnBeforeSerialize rewrites the name in place. The row with PublicKeyToken ahead of Version shows
// that the cut falls at whichever part comes first: cutting at Version alone would leave the token
// behind.
TEST(ScriptApiEvents, StoredTypeNamesKeepTheirTypeAndModule)
{
    ApiScope scope;
    struct Case
    {
        const char* stored;
        const char* kept;
    } cases[] = {
        { "OrvexEngine.Transform, OrvexEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", "OrvexEngine.Transform, OrvexEngine" },
        { "Game.Thing, Game, Culture=neutral", "Game.Thing, Game" },
        { "Game.Thing, Game, PublicKeyToken=null, Version=1.0", "Game.Thing, Game" },
        { "Game.Thing, Game", "Game.Thing, Game" },
        { "", "" },
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.stored);
        ScriptRef<api::ListenerArguments> arguments = api::NewScriptObject<api::ListenerArguments>();
        arguments->m_ObjectArgTypeName = Text(t.stored);
        arguments->OnBeforeSerialize();
        EXPECT_EQ(Utf8(arguments->m_ObjectArgTypeName), t.kept);
    }
    ScriptRef<api::ListenerArguments> bare = api::NewScriptObject<api::ListenerArguments>();
    bare->m_ObjectArgTypeName = Text("OrvexEngine.Transform");
    EXPECT_EQ(bare->ResolveObjectArgumentType(), api::ScriptClassOf<api::Transform>()) << "a bare name finds an engine type";
    bare->m_ObjectArgTypeName = Text("No.Such.Type");
    // An unknown name resolves to the Object class and not to null.
    EXPECT_EQ(bare->ResolveObjectArgumentType(), api::ScriptClassOf<api::Object>());
}

// Only the names in the type tree are changed; the bytes stay as written. Reading them through the
// altered tree succeeds only if the former names are mapped to the current fields.
TEST(ScriptApiEvents, AListenerStoredUnderTheFormerNamesLoadsAndRuns)
{
    ApiScope scope;
    Target* target = NewTarget(scope, 7);
    MonoBehaviour* source = scope.Add(EventClassesOf().holder);
    auto* holder = static_cast<Holder*>(source->GetInstance());
    holder->onFire = api::OrvexEvent<>::New();
    // The load hook is not called here, because this event is only written out and never invoked.
    api::ListAdd(holder->onFire->m_SavedListeners->m_Entries.Get(), Saved(target, "Hit", api::ListenerMode::NoArgs).Get());

    TypeTree tree;
    // The tree has to describe exactly the bytes written below, so the generation, the write and
    // the later read all pass the same flag.
    GenerateTypeTree(*source, tree, kSkipOwnerReference);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
    // The same bytes described with the names older data used.
    struct Rename
    {
        const char* current;
        const char* former;
    } renames[] = {
        { "m_SavedListeners", "m_PersistentListeners" }, { "m_Entries", "m_Listeners" }, { "m_TargetObject", "instance" },
        { "m_HandlerName", "methodName" }, { "m_ArgMode", "mode" },   { "m_Args", "arguments" },   { "m_State", "m_Enabled" },
    };
    size_t renamed = 0;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeNode& node = tree.NodeAt(i);
        for (const Rename& r : renames)
            if (std::strcmp(tree.GetString(node.m_NameStrOffset), r.current) == 0)
            {
                tree.SetNodeString(node.m_NameStrOffset, r.former);
                ++renamed;
                break;
            }
    }
    // Seven renames are expected because each current name should occur once in the tree. A field
    // renamed in the code would lower the count and stop the test here, before it reads data that
    // no longer tests the mapping.
    ASSERT_EQ(renamed, std::size(renames));

    MonoBehaviour* loaded = scope.Add(EventClassesOf().holder);
    MemoryCacheReader reader(data);
    ReadObjectSafe(*loaded, tree, reader, 0, data.size(), kSkipOwnerReference);
    auto* copy = static_cast<Holder*>(loaded->GetInstance());
    // Checked level by level with ASSERT, so that a name left unmapped ends the test at its own
    // level and no null reference is followed.
    ASSERT_TRUE(copy->onFire);
    ASSERT_TRUE(copy->onFire->m_SavedListeners);
    ASSERT_EQ(api::ListCount(copy->onFire->m_SavedListeners->m_Entries.Get()), 1u);
    Heard().clear();
    copy->onFire->Invoke();
    // The 7 is the label of the original target, so the loaded listener found both that same
    // object and its method name again.
    EXPECT_EQ(Heard(), std::vector<std::string>{ "T7.Hit" });
}

} // namespace eventstests

namespace eventstests
{
TEST(ScriptApiEvents, ATypedEventMakesItsArgumentArrayWhenConstructedAndReusesIt)
{
    ApiScope scope;
    EventClassesOf();
    ScriptRef<api::OrvexEvent<>> none = api::OrvexEvent<>::New();
    ScriptRef<api::OrvexEvent<int32_t>> one = api::OrvexEvent<int32_t>::New();
    // The path the serializer takes: allocation, then the class's constructor.
    ScriptRef<ScriptObject> made = ScriptObjectNew(api::OrvexEvent<float, bool>::GetScriptClass());
    // An empty result means the constructor raised nothing. ScriptObjectNew alone does not run it,
    // so the array is looked at only after this step.
    ASSERT_FALSE(ScriptRuntimeObjectInit(made.Get()));
    auto* two = static_cast<api::OrvexEvent<float, bool>*>(made.Get());
    const struct Case
    {
        const char* name;
        ScriptArray* args;
        // The number of the event's argument types; an event without arguments still has an array,
        // of length 0.
        size_t length;
    } cases[] = {
        { "no argument", none->m_InvokeArgs.Get(), 0 },
        { "one argument", one->m_InvokeArgs.Get(), 1 },
        { "two arguments, constructed by the runtime", two->m_InvokeArgs.Get(), 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(nullptr, c.args) << "made before the first invocation";
        EXPECT_EQ(c.length, ScriptArrayLength(c.args));
    }
    // The same pointer afterwards shows that Invoke swaps the values in the slots and keeps the
    // array. The event has no listeners, so nothing else takes part.
    ScriptArray* before = one->m_InvokeArgs.Get();
    one->Invoke(7);
    EXPECT_EQ(before, one->m_InvokeArgs.Get());
}
} // namespace eventstests
