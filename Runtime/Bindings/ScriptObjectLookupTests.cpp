// Component lookup by name, named messages, searches of every live object and scriptable
// objects, through the internal calls that forward to them.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Bindings/ScriptObjectLookup.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Testing/LogCapture.h"

#include <set>
#include <string>

using namespace bindingstest;
using namespace scripthosttest;

namespace scriptobjectlookuptests
{
// Drives the lookups as scripts reach them: a test resolves an internal call by its signature
// string and calls it with managed arguments. Script classes are registered once through Lookup()
// and Unmakeable() and shared between tests. Calls of recording methods land in Events(), which
// tests clear just before the calls they count, and Hook() lets a test act from inside such a
// call. References that the calls return are adopted into ScriptRef, and scriptable objects, which
// no game object owns, are destroyed by the test that made them.
struct LookupClasses
{
    ScriptClass* asset;    // a ScriptableObject class of the game, in a namespace
    ScriptClass* messaged; // a behaviour with a "Hello" method
};

LookupClasses& Lookup()
{
    // The initializer runs once, on the first call. Later tests get the same ScriptClass pointers,
    // which is what lets them compare a class by pointer with GetClass().
    static LookupClasses l = [] {
        LookupClasses x{};
        ScriptClass* scriptable = EngineClass("ScriptableObject");
        // The namespace is part of the name used for creation by name: this class is asked for as
        // "Game.LookupAsset", the behaviour below as plain "LookupMessaged".
        x.asset = ScriptRegisterClass(Classes().image, "Game", "LookupAsset", scriptable, int32_t(sizeof(Recorder)));
        x.messaged = RegisterBehaviourClass(Classes(), "LookupMessaged");
        // A call of this method is recorded as "LookupMessaged.Hello", the key that the tests pass
        // to Count.
        AddRecordingMethod(x.messaged, "Hello");
        return x;
    }();
    return l;
}

// Receiver, method name, argument and send options; the result is a boolean carried as int32_t, 1
// when a script took the message. The receiver is a game object or a component, depending on the
// class named in the resolved signature.
typedef int32_t MessageCall(ScriptObject*, ScriptString*, ScriptObject*, int32_t);

// ScriptableObject classes of which no instance can be made.
struct UnmakeableAssets
{
    ScriptClass* abstractAsset;
    ScriptClass* genericAsset;
};

// Registers both classes on the first call and hands out the same pair afterwards. The classes
// derive from ScriptableObject as LookupClasses::asset does, so a refusal comes from the abstract
// or generic mark and not from the base class.
UnmakeableAssets& Unmakeable()
{
    static UnmakeableAssets u = [] {
        UnmakeableAssets x{};
        ScriptClass* scriptable = EngineClass("ScriptableObject");
        x.abstractAsset = ScriptRegisterClass(Classes().image, "Game", "LookupAbstractAsset", scriptable, int32_t(sizeof(Recorder)));
        // The flag is added with an or, so the attribute bits set by the registration stay.
        x.abstractAsset->typeFlags |= kScriptTypeAttrAbstract;
        x.genericAsset = ScriptRegisterClass(Classes().image, "Game", "LookupGenericAsset`1", scriptable, int32_t(sizeof(Recorder)));
        // The generic mark is set on the class itself; the test does not rely on the `1 suffix of
        // the name to produce it.
        x.genericAsset->isGenericDefinition = true;
        return x;
    }();
    return u;
}

// A script whose class no assembly holds, as one whose code did not compile.
MonoScript* UncompiledScript(const char* nameSpace, const char* className)
{
    // The script is put together by hand: produced, reset to defaults, given empty text and path,
    // then its class names, and awoken last so that the awake sees the names.
    MonoScript* script = Object::Produce<MonoScript>(0, kMemBaseObject);
    script->ResetToDefaults();
    script->SetScriptText(core::string(), false);
    script->SetPathName(core::string());
    script->Init(core::string(className), core::string(nameSpace), core::string("LookupUncompiled.dll"));
    // Without a manager the ID is not added, yet the script is still awoken and returned.
    if (MonoManager* manager = FindMonoManager())
        manager->AddScriptID(script->GetInstanceID());
    script->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

// Counts the live MonoBehaviour objects, scriptable objects included since they are behaviours
// without a game object. Taken before and after a refused creation, it shows whether one was left
// behind.
size_t LiveBehaviourCount()
{
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    Object::FindObjectsOfType(MonoBehaviour::GetTypeStatic(), behaviours);
    return behaviours.size();
}
} // namespace scriptobjectlookuptests

using namespace scriptobjectlookuptests;

TEST(ScriptObjectLookup, ComponentsByName)
{
    // One game object with a transform and a single Plain script serves all the cases, so a wrong
    // match cannot hide behind a second script.
    BindingsScope host;
    GameObject* go = host.Make("Named");
    MonoBehaviour* plain = AddScript(*go, Classes().plain);
    auto byName = Resolve<ScriptObject*(ScriptObject*, ScriptString*)>("OrvexEngine.Component::GetComponent(System.String)");
    // The call belongs to Component, so its receiver is the transform and not the game object.
    ScriptObject* self = Managed(go->FindTransform());
    struct Case { const char* name; Object* expected; };
    const Case cases[] = {
        { "Transform", go->FindTransform() }, // a native type name
        { "Plain", plain },                   // the script class name of a component
        { "MonoBehaviour", plain },           // the native type of every script: the first script
        { "Lifecycle", nullptr },             // a script class the game object does not carry
        { "", nullptr },
        { "NoSuchThing", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Adopt takes over the one reference that the lookup returns. The temporary string lives
        // until the end of the full expression, so the pointer from Get() stays valid during the
        // call.
        ScriptRef<ScriptObject> found = Adopt(byName(self, ScriptStringNew(c.name).Get()));
        // A null result becomes a null native pointer here, so found and missing cases share one
        // comparison.
        EXPECT_EQ(c.expected, OptionalNative(found.Get()));
    }
}

TEST(ScriptObjectLookup, SendMessageReachesScriptsOfActiveGameObjects)
{
    BindingsScope host;
    // A chain of three objects with one script each, so the number of recorded calls tells the
    // walks apart: a send to the middle gives 1, a broadcast from the top 3, and an upwards
    // message from the bottom 3.
    GameObject* parent = host.Make("Parent");
    GameObject* child = host.Make("Child", parent);
    GameObject* grandchild = host.Make("Grandchild", child);
    for (GameObject* go : { parent, child, grandchild })
        AddScript(*go, Lookup().messaged);
    auto send = Resolve<MessageCall>("OrvexEngine.GameObject::SendMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)");
    auto broadcast = Resolve<MessageCall>("OrvexEngine.GameObject::BroadcastMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)");
    auto upwards = Resolve<MessageCall>("OrvexEngine.Component::SendMessageUpwards(System.String,System.Object,OrvexEngine.SendMessageOptions)");
    ScriptRef<ScriptString> hello = ScriptStringNew("Hello");

    // The call is stored as a function and not as its result, so that it runs in the loop after
    // the events are cleared. Evaluated in the table, the calls would all have run before the
    // first count.
    struct Case { const char* what; std::function<int32_t()> call; int32_t result; size_t calls; };
    const Case cases[] = {
        { "send", [&] { return send(Managed(child), hello.Get(), nullptr, 0); }, 1, 1 },
        { "send unknown", [&] { return send(Managed(child), ScriptStringNew("Nope").Get(), nullptr, 0); }, 0, 0 },
        { "broadcast", [&] { return broadcast(Managed(parent), hello.Get(), nullptr, 0); }, 1, 3 },
        { "upwards", [&] { return upwards(Managed(grandchild->FindTransform()), hello.Get(), nullptr, 0); }, 1, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Events().clear();
        // Result and count are checked together: a broadcast that reaches three scripts still
        // answers 1, since the result says whether the message was received and not how often.
        EXPECT_EQ(c.result, c.call());
        EXPECT_EQ(c.calls, Count("LookupMessaged.Hello"));
    }
    {
        // While objects awake from a load the message still goes out, with a warning.
        RestoreDisallowDestroyFlags awaking(4u);
        // The capture starts after the flag is set and ends with the block, as does the awaking
        // state, so the sends below run under normal conditions.
        LogCapture log;
        Events().clear();
        EXPECT_EQ(1, send(Managed(child), hello.Get(), nullptr, 0));
        EXPECT_EQ(1u, Count("LookupMessaged.Hello"));
        EXPECT_TRUE(log.Contains("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate."));
    }
    child->SetActive(false); // child and grandchild are inactive in the hierarchy
    Events().clear();
    EXPECT_EQ(0, send(Managed(child), hello.Get(), nullptr, 0));
    // The broadcast starts at the parent, which is still active, so it answers 1. Its own script
    // is the one call counted; the two scripts below it are skipped.
    EXPECT_EQ(1, broadcast(Managed(parent), hello.Get(), nullptr, 0));
    EXPECT_EQ(1u, Count("LookupMessaged.Hello"));
}

TEST(ScriptObjectLookup, SendMessageAnswersFromTheClassCacheUntilTheDomainRestarts)
{
    BindingsScope host;
    // This test has a class of its own because it adds a method midway; doing that to a class from
    // Lookup() would change it for the other tests.
    ScriptClass* reloaded = RegisterBehaviourClass(Classes(), "LookupReloaded");
    GameObject* go = host.Make("Reloaded");
    AddScript(*go, reloaded);
    auto send = Resolve<MessageCall>("OrvexEngine.GameObject::SendMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)");
    ScriptRef<ScriptString> greet = ScriptStringNew("Greet");
    Events().clear();
    // This first send finds no "Greet" and leaves that negative answer in the class's cache, which
    // the second send below then meets.
    EXPECT_EQ(0, send(Managed(go), greet.Get(), nullptr, 0));
    AddRecordingMethod(reloaded, "Greet");
    EXPECT_EQ(0, send(Managed(go), greet.Get(), nullptr, 0)) << "the class's answer is kept while its domain runs";
    EXPECT_EQ(0u, Count("LookupReloaded.Greet"));

    // A new domain looks the class's methods up again and finds what its assemblies bring.
    StopScriptRuntime();
    // An assertion and not an expectation, since the send that follows needs a running domain.
    ASSERT_TRUE(StartScriptRuntime("Managed", "Managed", 0, nullptr));
    // The managed game object is asked for again after the restart, not carried over from the old
    // domain. The behaviour itself was not added anew.
    EXPECT_EQ(1, send(Managed(go), greet.Get(), nullptr, 0));
    EXPECT_EQ(1u, Count("LookupReloaded.Greet"));
}

TEST(ScriptObjectLookup, AScriptDestroyingItsGameObjectEndsTheSending)
{
    BindingsScope host;
    GameObject* go = host.Make("Doomed");
    // Two behaviours of the same class: were the game object not destroyed during the first call,
    // the count would be 2.
    AddScript(*go, Lookup().messaged);
    AddScript(*go, Lookup().messaged);
    // The hook gets the name of the running method, so the destruction happens in the middle of
    // the sending, while the sender still walks the game object's scripts.
    Hook() = [&](ScriptObject*, const char* method) {
        if (std::string(method) == "Hello")
            DestroyObjectHighLevel(go, true);
    };
    auto send = Resolve<MessageCall>("OrvexEngine.GameObject::SendMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)");
    // The test holds its own reference to the managed object, because the native game object is
    // gone before the call returns.
    ScriptRef<ScriptObject> managed(Managed(go));
    Events().clear();
    // The answer is 1 although the receiver no longer exists: the first behaviour did take the
    // message.
    EXPECT_EQ(1, send(managed.Get(), ScriptStringNew("Hello").Get(), nullptr, 0));
    EXPECT_EQ(1u, Count("LookupMessaged.Hello")); // the second behaviour went with its game object
    // The hook captured the local variables by reference, so it must not outlive this test.
    Hook() = nullptr;
}

TEST(ScriptObjectLookup, FindObjectsOfTypeLeavesOutInactiveGameObjectsInSceneMode)
{
    BindingsScope host;
    GameObject* on = host.Make("FindOn");
    GameObject* off = host.Make("FindOff");
    off->SetActive(false);
    MonoBehaviour* active = AddScript(*on, Lookup().messaged);
    MonoBehaviour* inactive = AddScript(*off, Lookup().messaged);
    auto scene = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Object::FindObjectsOfType(System.Type)");
    auto assets = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Object::FindObjectsOfTypeIncludingAssets(System.Type)");
    // Compares native objects and not managed pointers; an element without a native object gives
    // null and matches nothing that is looked for here.
    auto contains = [](ScriptObject* arrayObject, Object* wanted) {
        ScriptArray* array = static_cast<ScriptArray*>(arrayObject);
        for (size_t i = 0; i < ScriptArrayLength(array); ++i)
            if (OptionalNative(array->At<ScriptObject*>(i)) == wanted)
                return true;
        return false;
    };
    ScriptRef<ScriptObject> sceneObjects = Adopt(scene(TypeOf(Lookup().messaged)));
    EXPECT_TRUE(contains(sceneObjects.Get(), active));
    EXPECT_FALSE(contains(sceneObjects.Get(), inactive));
    // The returned array is typed: its element class is the class asked for, not the engine's base
    // Object.
    EXPECT_EQ(Lookup().messaged, sceneObjects->GetClass()->elementClass);
    ScriptRef<ScriptObject> everything = Adopt(assets(TypeOf(Lookup().messaged)));
    EXPECT_TRUE(contains(everything.Get(), inactive));

    // Without a game object only a scriptable object is a scene object; a behaviour class made
    // the same way is not.
    auto fromType = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.ScriptableObject::CreateInstanceFromType(System.Type)");
    // Both objects come from the same call. Creation by type also accepts the behaviour class, and
    // that gives a behaviour with no game object.
    ScriptRef<ScriptObject> asset = Adopt(fromType(TypeOf(Lookup().asset)));
    ScriptRef<ScriptObject> orphan = Adopt(fromType(TypeOf(Lookup().messaged)));
    ASSERT_TRUE(asset);
    ASSERT_TRUE(orphan);
    // The adopted array is a temporary that lives until the whole expectation has been evaluated,
    // so contains may read it through the bare pointer.
    EXPECT_TRUE(contains(Adopt(scene(TypeOf(Lookup().asset))).Get(), OptionalNative(asset.Get())));
    EXPECT_FALSE(contains(Adopt(scene(TypeOf(Lookup().messaged))).Get(), OptionalNative(orphan.Get())));
    EXPECT_TRUE(contains(Adopt(assets(TypeOf(Lookup().messaged))).Get(), OptionalNative(orphan.Get())));
    // Neither object hangs on a game object, so no destruction of a game object would take it
    // along. An object whose native side is already gone is passed over.
    for (ScriptObject* object : { asset.Get(), orphan.Get() })
        if (Object* o = OptionalNative(object))
            DestroyObjectHighLevel(o, true);

    LogCapture log;
    // A missing type is answered with null and a logged message, not with an exception.
    EXPECT_EQ(nullptr, scene(nullptr));
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: Invalid Type"));
    // The system's string class is a valid type but not an engine object, so it passes the first
    // check and meets the second, which names the class in its message.
    EXPECT_EQ(nullptr, scene(TypeOf(ScriptGetCorlibClasses().string)));
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is String."));
}

TEST(ScriptObjectLookup, ScriptableObjectsAreBehavioursWithoutAGameObject)
{
    BindingsScope host;
    auto fromType = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.ScriptableObject::CreateInstanceFromType(System.Type)");
    auto byName = Resolve<ScriptObject*(ScriptString*)>("OrvexEngine.ScriptableObject::CreateInstance(System.String)");
    auto constructed = Resolve<void(ScriptObject*)>("OrvexEngine.ScriptableObject::Internal_CreateScriptableObject(OrvexEngine.ScriptableObject)");

    // Creation from a null type answers null, so a caller has to test the result.
    EXPECT_EQ(nullptr, fromType(nullptr));
    ScriptRef<ScriptObject> made = Adopt(fromType(TypeOf(Lookup().asset)));
    ASSERT_TRUE(made);
    EXPECT_EQ(Lookup().asset, made->GetClass());
    MonoBehaviour* native = OptionalNative<MonoBehaviour>(made.Get());
    ASSERT_NE(nullptr, native);
    // The native side is an ordinary MonoBehaviour; the missing game object is what sets a
    // scriptable object apart from a script component.
    EXPECT_EQ(nullptr, native->GetGameObjectPtr());

    LogCapture log;
    // Asked before the scripts are made below, with a name that no script bears.
    EXPECT_EQ(nullptr, byName(ScriptStringNew("Game.NoSuchAsset").Get()));
    EXPECT_TRUE(log.Contains("Instance of Game.NoSuchAsset couldn't be created because there is no script with that name."));
    // Creation by name goes through script objects, and registering a class does not make one. The
    // class therefore gets its MonoScript before it is asked for by name.
    CreateMonoScriptForClass(Lookup().asset);
    CreateMonoScriptForClass(Lookup().messaged);
    // This name has a script now, so the refusal comes from the second check: the class derives
    // from the behaviour class and not from ScriptableObject.
    EXPECT_EQ(nullptr, byName(ScriptStringNew("LookupMessaged").Get()));
    EXPECT_TRUE(log.Contains("Instance of LookupMessaged couldn't be created. The the script class needs to derive from ScriptableObject."));
    ScriptRef<ScriptObject> named = Adopt(byName(ScriptStringNew("Game.LookupAsset").Get()));
    ASSERT_TRUE(named);
    EXPECT_EQ(Lookup().asset, named->GetClass());

    // A script's own new: the native object is made for it, with a warning.
    ScriptRef<ScriptObject> bare = ScriptObjectNew(Lookup().asset);
    // At this point the managed object exists without a native one, the state in which a script's
    // constructor makes this call.
    constructed(bare.Get());
    EXPECT_TRUE(log.Contains("Game.LookupAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new LookupAsset."));
    MonoBehaviour* bound = OptionalNative<MonoBehaviour>(bare.Get());
    ASSERT_NE(nullptr, bound);
    // The binding holds both ways: the managed object leads to the behaviour, and the behaviour
    // holds this same managed object, not a new instance.
    EXPECT_EQ(bare.Get(), bound->GetInstance());
    // The number of warnings is kept because the capture already holds the first one; a plain
    // Contains after the second call would be true either way.
    const size_t warnings = log.Count("must be instantiated");
    constructed(bare.Get()); // it has its native object now: nothing happens
    EXPECT_EQ(warnings, log.Count("must be instantiated"));

    // Three creation paths, one clean-up: made by type, by name and through new, the objects have
    // no game object and are destroyed one by one.
    for (ScriptObject* object : { made.Get(), named.Get(), bare.Get() })
        if (Object* o = OptionalNative(object))
            DestroyObjectHighLevel(o, true);
}

// A creation by name refuses, with its error and before any behaviour exists, a name with no
// script, a script that is not a ScriptableObject (a behaviour's, an abstract or generic class
// deriving from ScriptableObject, one whose class did not compile): it answers null and leaves no
// behaviour behind.
TEST(ScriptObjectLookup, ACreationByNameRefusesEveryScriptThatIsNotAScriptableObjectAndLeavesNoBehaviour)
{
    BindingsScope host;
    auto byName = Resolve<ScriptObject*(ScriptString*)>("OrvexEngine.ScriptableObject::CreateInstance(System.String)");
    CreateMonoScriptForClass(Lookup().messaged);
    CreateMonoScriptForClass(Unmakeable().abstractAsset);
    CreateMonoScriptForClass(Unmakeable().genericAsset);
    UncompiledScript("Game", "LookupUncompiledAsset");
    // The two texts are named strings because the cases below hold references to them.
    const std::string noScript = " couldn't be created because there is no script with that name.";
    const std::string notScriptable = " couldn't be created. The the script class needs to derive from ScriptableObject.";
    struct Case
    {
        const char* name;
        // Refers to one of the two strings above, which outlive the table; a temporary given here
        // would not.
        const std::string& error;
    };
    const Case cases[] = {
        { "Game.NoSuchAsset", noScript },
        { "LookupMessaged", notScriptable },
        { "Game.LookupAbstractAsset", notScriptable },
        { "Game.LookupGenericAsset`1", notScriptable },
        { "Game.LookupUncompiledAsset", notScriptable },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Counted anew for each case, so behaviours that were alive before do not disturb the
        // comparison.
        const size_t behaviours = LiveBehaviourCount();
        // A fresh capture per case, which makes the exact count of one entry below meaningful.
        LogCapture log;
        EXPECT_EQ(nullptr, byName(ScriptStringNew(c.name).Get()));
        // An assertion, because the next lines read entry 0. It also catches a refusal that logs
        // twice.
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(std::string("Instance of ") + c.name + c.error, log.Entries()[0].message);
        EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
        EXPECT_EQ(behaviours, LiveBehaviourCount()) << "no behaviour was made for the refused script";
    }
}

// Searches with fewer and more candidates than the scratch list holds on the stack.
TEST(ScriptObjectLookup, FindObjectsOfTypeFindsEveryObjectWhateverTheirCount)
{
    BindingsScope host;
    // A class used by this test alone, so scripts of other tests do not enter the counts. Being
    // static, it is registered once even when the test is repeated in the same process.
    static ScriptClass* counted = RegisterBehaviourClass(Classes(), "LookupCounted");
    auto find = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Object::FindObjectsOfType(System.Type)");
    std::vector<GameObject*> made;
    // The counts rise because the game objects are kept from round to round and the loop only adds
    // the difference: 1, then 247, 1, 1 and 350 new ones. The steps from 248 to 250 go one by one
    // across the edge of the scratch list.
    for (size_t count : { 0u, 1u, 248u, 249u, 250u, 600u })
    {
        SCOPED_TRACE(count);
        while (made.size() < count)
        {
            made.push_back(host.Make("Counted"));
            AddScript(*made.back(), counted);
        }
        ScriptRef<ScriptObject> found = Adopt(find(TypeOf(counted)));
        // With no object alive the search still gives an array, of length 0, and not null.
        ASSERT_TRUE(found);
        ScriptArray* array = static_cast<ScriptArray*>(found.Get());
        ASSERT_EQ(count, ScriptArrayLength(array));
        // The length alone would not show an object listed twice. In the set duplicates fall
        // together, so 249 elements with one repeated would leave 248.
        std::set<Object*> distinct;
        for (size_t i = 0; i < count; ++i)
            distinct.insert(OptionalNative(array->At<ScriptObject*>(i)));
        EXPECT_EQ(count, distinct.size());
        // A single null element would count as one distinct value and pass the size check, so it
        // is ruled out separately.
        EXPECT_EQ(0u, distinct.count(nullptr));
    }
}
