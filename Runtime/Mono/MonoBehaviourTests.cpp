/*
 * Puts script behaviours into a test host and checks how the engine treats them from waking to
 * destruction, including calls with values, execution order and the animated enabled flag.
 * Recording script classes note their calls per script object, which CallsOf, CountOf and Calls
 * read back, while Events is one list in which entries carry the class name. Tests that need
 * script code to act in the middle of a call set Hook, a shared function that receives the script
 * object and the method name. After a destroy, the tests go by the script object or the instance
 * ID, because the native pointer is no longer usable.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace scripthosttest;

namespace monobehaviourtests
{
using Strings = std::vector<std::string>;

// The cast is unchecked, so self has to be the script object of a behaviour. Once the native
// object is destroyed the lookup gives null, and so does this.
MonoBehaviour* NativeOf(ScriptObject* self)
{
    return static_cast<MonoBehaviour*>(GetNativeObjectOfWrapper(self));
}

// Raises a script exception of the core library's InvalidOperationException class, so to the
// engine it looks as if the script method itself had thrown. It does not return: in the Awake
// hook, the line after the call is reached only in the case that does not throw.
[[noreturn]] void Throw(const char* message)
{
    ScriptRaise(ScriptExceptionFromName(ScriptGetCorlib(), "System", "InvalidOperationException", message));
}
} // namespace monobehaviourtests

using namespace monobehaviourtests;

TEST(MonoBehaviour, EventsComeInTheEngineOrderAndStartRunsOnce)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    EXPECT_EQ((Strings{ "Awake", "OnEnable" }), CallsOf(b)) << "awake and enabled when added";
    host.Frames(3);
    EXPECT_EQ(1u, CountOf(b, "Start"));
    EXPECT_EQ(3u, CountOf(b, "Update"));
    EXPECT_EQ(3u, CountOf(b, "LateUpdate"));
    const Strings& calls = CallsOf(b);
    // Awake and OnEnable hold places 0 and 1 since the add, so place 2 is the first call the
    // frames brought. The assertion ends the test before a shorter list could be indexed.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ("Start", calls[2]) << "Start comes before every per-frame call";
    b->SetEnabled(false);
    EXPECT_EQ("OnDisable", CallsOf(b).back());
    b->SetEnabled(true);
    EXPECT_EQ("OnEnable", CallsOf(b).back());
    // Two more enabled frames would bring a second Start if it were tied to enabling instead of to
    // the behaviour's lifetime.
    host.Frames(2);
    EXPECT_EQ(1u, CountOf(b, "Awake")) << "re-enabling awakes nothing";
    EXPECT_EQ(1u, CountOf(b, "Start"));
}

TEST(MonoBehaviour, AwakeThatDisablesOrThrowsDisablesTheBehaviour)
{
    struct Case { const char* name; bool throws; };
    const Case cases[] = { { "disables itself", false }, { "throws", true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptHostScope host;
        LogCapture log;
        const bool throws = c.throws;
        Hook() = [throws](ScriptObject* self, const char* method) {
            if (std::string(method) != "Awake")
                return;
            if (throws)
                Throw("awake failed");
            NativeOf(self)->SetEnabled(false);
        };
        MonoBehaviour* b = host.Add(Classes().lifecycle);
        Hook() = nullptr;
        // Awake is recorded before the hook acts, so the OnDisable that it sets off comes second.
        // The throwing case ends with the same list because an exception out of Awake makes the
        // engine disable the behaviour.
        EXPECT_EQ((Strings{ "Awake", "OnDisable" }), CallsOf(b)) << "OnDisable inside Awake; no OnEnable";
        EXPECT_FALSE(b->GetEnabled());
        host.Frames(3);
        EXPECT_EQ(0u, CountOf(b, "Start"));
        EXPECT_EQ(0u, CountOf(b, "Update"));
        // The exception does not leave host.Add but ends up in the log. The other case must not
        // log it.
        EXPECT_EQ(throws, log.Contains("awake failed"));
        b->SetEnabled(true);
        host.Frames(1);
        EXPECT_EQ(1u, CountOf(b, "OnEnable"));
        EXPECT_EQ(1u, CountOf(b, "Start")) << "scheduled anew once enabled";
        EXPECT_EQ(1u, CountOf(b, "Awake"));
    }
}

TEST(MonoBehaviour, EnabledDuringAnUpdateStartsOnceAndNeverTwice)
{
    ScriptHostScope host;
    MonoBehaviour* late = host.Add(Classes().lifecycle);
    // Disabled before any frame has run, so its Start is still owed when the trigger enables it.
    late->SetEnabled(false);
    MonoBehaviour* trigger = host.Add(Classes().lifecycle);
    host.Frames(1);
    ScriptObject* triggerInstance = trigger->GetInstance();
    Hook() = [late, triggerInstance](ScriptObject* self, const char* method) {
        // Both behaviours report to the same hook, so the trigger is told apart by its script
        // object. The enabled check makes the switch happen once.
        if (self == triggerInstance && std::string(method) == "Update" && !late->GetEnabled())
            late->SetEnabled(true);
    };
    host.Frames(1);
    EXPECT_TRUE(late->GetEnabled());
    EXPECT_EQ(1u, CountOf(late, "Start")) << "from the pass after the script Update";
    host.Frames(3);
    EXPECT_EQ(1u, CountOf(late, "Start"));
    // Four frames have run since the trigger was armed, but only three gave an Update. The frame
    // that enabled the behaviour gave it Start alone, as that frame's script Update was already
    // under way.
    EXPECT_EQ(3u, CountOf(late, "Update"));
}

TEST(MonoBehaviour, OnlyOnGUIJoinsNoUpdateManager)
{
    ScriptHostScope host;
    ConsoleCapture console;
    // The managers may hold members already, so the checks compare with the counts from before the
    // add and not with 0.
    const size_t updates = GetBehaviourManager()->GetMemberCount();
    const size_t fixed = GetFixedBehaviourManager()->GetMemberCount();
    const size_t late = GetLateBehaviourManager()->GetMemberCount();
    MonoBehaviour* gui = host.Add(Classes().guiOnly);
    host.Frames(2);
    EXPECT_EQ(updates, GetBehaviourManager()->GetMemberCount());
    EXPECT_EQ(fixed, GetFixedBehaviourManager()->GetMemberCount());
    EXPECT_EQ(late, GetLateBehaviourManager()->GetMemberCount());
    EXPECT_TRUE(CallsOf(gui).empty());
    EXPECT_NE(std::string::npos, console.Text().find("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped."));
    // A behaviour with an Update does join.
    host.Add(Classes().lifecycle);
    EXPECT_EQ(updates + 1, GetBehaviourManager()->GetMemberCount());
}

TEST(MonoBehaviour, DestroyingABehaviourCallsOnDisableAndOnDestroyOnce)
{
    ScriptHostScope host;
    GameObject* go = nullptr;
    MonoBehaviour* b = host.Add(Classes().lifecycle, true, &go);
    host.Frames(1);
    // Keeps the script object alive past the destruction of its native side, so its recorded calls
    // and its lost link can still be checked.
    ScriptRef<ScriptObject> instance(b->GetInstance());
    DestroyObjectHighLevel(b, true);
    // Looked up by script object, since b may not be used any more. The reference stays on the
    // recorded list, so the check after the next frame would see a late call.
    const Strings& calls = Calls()[instance.Get()];
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ("OnDisable", calls[calls.size() - 2]);
    EXPECT_EQ("OnDestroy", calls.back());
    EXPECT_EQ(nullptr, GetNativeObjectOfWrapper(instance.Get())) << "the script object lost its native object";
    host.Frames(1);
    EXPECT_EQ("OnDestroy", calls.back()) << "no call after destruction";
}

TEST(MonoBehaviour, ABehaviourDestroyingItselfInOnDestroyIsRefusedAndDestroyedOnce)
{
    ScriptHostScope host;
    GameObject* go = nullptr;
    MonoBehaviour* b = host.Add(Classes().lifecycle, true, &go);
    host.Frames(1);
    ScriptRef<ScriptObject> instance(b->GetInstance());
    // A plain number that stays usable after the object is gone, which lets IDToPointer show below
    // that nothing answers to it any longer.
    const int32_t id = b->GetInstanceID();
    const size_t components = go->GetComponentCount();
    LogCapture log;
    // The hook refers to locals of this test, so it is taken down right after the destroy. The
    // null check limits the nested destroy to the time when the script object still has its native
    // object.
    Hook() = [&](ScriptObject* self, const char* method) {
        if (self == instance.Get() && std::string(method) == "OnDestroy" && GetNativeObjectOfWrapper(self) != nullptr)
            DestroyObjectHighLevel(NativeOf(self), true);
    };
    DestroyObjectHighLevel(b, true);
    Hook() = nullptr;
    const char* const text = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
    ASSERT_EQ(1u, log.Count(text));
    for (const CapturedLog& entry : log.Entries())
    {
        if (entry.message.find(text) != std::string::npos)
        {
            // The refusal is logged under instance ID 0, so the entry does not point at the
            // behaviour being destroyed.
            EXPECT_EQ(0, entry.instanceID);
        }
    }
    const Strings& calls = Calls()[instance.Get()];
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "OnDisable"));
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "OnDestroy"));
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // Counted against the number before the destroy: a teardown that ran twice could take off two
    // components or log a removal failure.
    EXPECT_EQ(components - 1, go->GetComponentCount()) << "taken off its game object once";
    EXPECT_FALSE(log.Contains("Component Removing internal failure"));
    EXPECT_FALSE(log.Contains("DestroyImmediate should not be called"));
}

TEST(MonoBehaviour, MethodsCalledWithAValueConvertOrRefuseIt)
{
    ScriptHostScope host;
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    // Static, because the method body registered below captures nothing and can still reach it.
    static int32_t s_Received;
    ScriptClass* klass = ScriptClassFromName(image, "", "Receiver");
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // A class that is registered already is used as it stands, so a repeated run in the same
    // process does not add its methods again.
    if (klass == nullptr)
    {
        klass = RegisterBehaviourClass(Classes(), "Receiver");
        ScriptAddMethod(klass, "TakeInt", { ScriptTypeOf(c.int32) }, ScriptTypeOf(c.voidClass), 0, [](void*, void** args) {
            // A value-type argument arrives as a pointer to the bare value, not as a boxed script
            // object.
            s_Received = *static_cast<int32_t*>(args[0]);
            return ScriptRef<ScriptObject>();
        });
        ScriptAddMethod(klass, "TakeTwo", { ScriptTypeOf(c.int32), ScriptTypeOf(c.int32) }, ScriptTypeOf(c.voidClass), 0,
                        [](void*, void**) { return ScriptRef<ScriptObject>(); });
    }
    MonoBehaviour* b = host.Add(klass);
    // A negative fraction tells truncation from rounding down, which would give -3.
    const float f = -2.75f;
    ScriptRef<ScriptObject> floatValue = ScriptValueBox(c.single, &f);
    ScriptRef<ScriptException> exception;
    s_Received = 0;
    b->InvokeScriptMethodWithValue(FindScriptingMethodByName(klass, "TakeInt", 0), floatValue.Get(), &exception);
    EXPECT_FALSE(exception);
    EXPECT_EQ(-2, s_Received) << "truncated toward zero";
    struct Case
    {
        double value;
        int32_t received;
    };
    // The first two values lie far outside the 32-bit range and stop at its ends, NaN becomes 0,
    // and 2147483647.9 loses its fraction and just fits. The smallest integer is written as a
    // subtraction because the literal 2147483648 does not fit an int.
    const Case beyond[] = { { 1e20, 2147483647 }, { -1e20, -2147483647 - 1 }, { std::nan(""), 0 }, { 2147483647.9, 2147483647 } };
    for (const Case& n : beyond)
    {
        ScriptRef<ScriptObject> doubleValue = ScriptValueBox(c.doubleClass, &n.value);
        // No case expects 1, so a call that never reached the method would be noticed, also for
        // NaN, where 0 is the right answer.
        s_Received = 1;
        b->InvokeScriptMethodWithValue(FindScriptingMethodByName(klass, "TakeInt", 0), doubleValue.Get(), &exception);
        EXPECT_EQ(n.received, s_Received) << n.value << " stops at the end of the integer's range";
    }

    LogCapture log;
    // A value counts as one parameter and a null value as none. The same count check therefore
    // refuses TakeTwo with a value and TakeInt with null, each with its own message.
    b->InvokeScriptMethodWithValue(FindScriptingMethodByName(klass, "TakeTwo", 0), floatValue.Get(), &exception);
    EXPECT_TRUE(log.Contains("Failed to call function TakeTwo of class Receiver\nCalling function TakeTwo with 1 parameter but the function requires 2."));
    b->InvokeScriptMethodWithValue(FindScriptingMethodByName(klass, "TakeInt", 0), nullptr, &exception);
    EXPECT_TRUE(log.Contains("Calling function TakeInt with no parameters but the function requires 1."));
    // A string for an integer goes through the reflection helper, which refuses it.
    ScriptRef<ScriptString> text = ScriptStringNew("7");
    b->InvokeScriptMethodWithValue(FindScriptingMethodByName(klass, "TakeInt", 0), text.Get(), &exception);
    EXPECT_TRUE(exception);
}

TEST(MonoBehaviour, ExecutionOrderOfObjects)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    EXPECT_EQ(0, GetExecutionOrderOfObject(b->GetInstanceID()));
    b->GetScriptCache()->SetExecutionOrder(-5);
    EXPECT_EQ(-5, GetExecutionOrderOfObject(b->GetInstanceID()));
    // True means that the first ID comes before the second: the behaviour at -5 goes ahead of its
    // game object, which is no script behaviour.
    EXPECT_TRUE(CompareExecutionOrder(b->GetInstanceID(), b->GetGameObjectInstanceID()));
    EXPECT_EQ(0, GetExecutionOrderOfObject(123456789)) << "an ID that does not resolve";
    // The order sits in the script cache that behaviours of this class share, so it is put back
    // for whoever uses the class next.
    b->GetScriptCache()->SetExecutionOrder(0);
}

TEST(MonoBehaviour, AScriptDestroyingItsOwnBehaviourInUpdateKeepsItsObjectToTheEndOfTheCall)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    host.Frames(1);
    ScriptObject* self = b->GetInstance();
    // -1 stands for "not destroyed yet". The hook tests it to act in one Update only, and the
    // final check fails if the hook never got that far.
    int32_t callsAfterDestroy = -1;
    bool lostNative = false;
    Hook() = [&](ScriptObject* caller, const char* method) {
        if (caller != self || std::string(method) != "Update" || callsAfterDestroy >= 0)
            return;
        DestroyObjectHighLevel(NativeOf(caller), true);
        lostNative = GetNativeObjectOfWrapper(caller) == nullptr;
        callsAfterDestroy = static_cast<Recorder*>(caller)->calls; // still the script's own memory
    };
    host.Frames(2);
    Hook() = nullptr;
    EXPECT_TRUE(lostNative);
    // The first frame and this Update were recorded before the read, so the count has to be
    // positive if the memory still belongs to the script object.
    EXPECT_GT(callsAfterDestroy, 0);
}

TEST(MonoBehaviour, AwakeAfterLoadRefreshesTheGameObjectsMessageMask)
{
    ScriptHostScope host;
    static ScriptClass* s_Renderable = [] {
        ScriptClass* k = RegisterBehaviourClass(Classes(), "WillRenderListener");
        AddRecordingMethod(k, "OnWillRenderObject");
        return k;
    }();
    // The mask has 32 bits and a message takes the one given by its ID modulo 32; an ID of 35, for
    // instance, would use bit 3.
    const uint32_t bit = 1u << (Messages::kWillRenderObject.messageID % 32);
    GameObject* go = nullptr;
    MonoBehaviour* b = host.Add(Classes().plain, true, &go);
    EXPECT_EQ(0u, go->GetSupportedMessages() & bit);
    // Rebinding changes the script's methods; the next after-load step brings the mask in step.
    b->SetScriptClass(s_Renderable);
    b->AwakeAfterLoad(0);
    EXPECT_NE(0u, go->GetSupportedMessages() & bit);
    b->SetScriptClass(Classes().plain);
    // Going back to a class without the method has to clear the bit, which shows that the mask is
    // worked out anew and not merely added to.
    b->AwakeAfterLoad(0);
    EXPECT_EQ(0u, go->GetSupportedMessages() & bit);
}

// The enabled flag's animation binding answers the behaviour type it drives, and a curve value
// turns the behaviour on only outside the dead zone around 0.
TEST(MonoBehaviour, TheEnabledFlagBindingIsABehaviourBindingThatReadsAndWritesTheFlag)
{
    ScriptHostScope host;
    MonoBehaviour* b = host.Add(Classes().lifecycle);
    MonoBehaviourPropertyBinding binding;
    GenericBinding generic;
    // The binding names its property by the CRC32 of the text, and 9 is the length of "m_Enabled"
    // without the closing zero.
    generic.attribute = CRC32End(CRC32Update(CRC32Begin(), "m_Enabled", 9));
    BoundCurve bound;
    bound.targetObject = b;
    EXPECT_EQ(binding.BindValue(*b, generic, bound), Behaviour::GetTypeStatic());
    generic.isPPtrCurve = 1;
    EXPECT_EQ(binding.BindValue(*b, generic, bound), nullptr) << "an object-reference curve is not the flag";
    struct Case
    {
        float value;
        bool enabled;
    };
    // The distance from 0 decides, not the sign: -1 turns the behaviour on. Off and on alternate,
    // starting from an enabled behaviour, so each write has to change the flag.
    for (const Case& c : { Case{ 0.0005f, false }, Case{ 0.5f, true }, Case{ -0.0005f, false }, Case{ -1.0f, true } })
    {
        SCOPED_TRACE(c.value);
        binding.SetFloatValue(bound, c.value);
        EXPECT_EQ(b->GetEnabled(), c.enabled);
        EXPECT_EQ(binding.GetFloatValue(bound), c.enabled ? 1.0f : 0.0f);
    }
}

// A script behaviour's kind, for the removal check, is its script class: two behaviours of one
// class are two of a kind, one of another class is alone; its name is the class's, marked as
// a script. A native component's kind is its exact type.
TEST(MonoBehaviour, TheRemovalCheckCountsAndNamesABehaviourByItsScriptClass)
{
    ScriptHostScope host;
    GameObject* go = nullptr;
    MonoBehaviour* first = host.Add(Classes().plain, true, &go);
    // AddComponent is given the native type, which is the same for any script; the script class
    // follows in a separate step.
    MonoBehaviour* second = static_cast<MonoBehaviour*>(AddComponent(*go, MonoBehaviour::GetTypeStatic()));
    ASSERT_NE(nullptr, second);
    second->SetScriptClass(Classes().plain);
    MonoBehaviour* other = static_cast<MonoBehaviour*>(AddComponent(*go, MonoBehaviour::GetTypeStatic()));
    ASSERT_NE(nullptr, other);
    other->SetScriptClass(Classes().lifecycle);
    struct Case
    {
        const Component* component;
        int32_t count;
        const char* name;
    };
    // All three behaviours have the same native type, so counting by type would give 3 where 2 and
    // 1 are expected.
    const Case cases[] = {
        { first, 2, "Plain (Script)" },
        { second, 2, "Plain (Script)" },
        { other, 1, "Lifecycle (Script)" },
        { go->FindTransform(), 1, "Transform" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.count, CountComponentsOfSameKind(*c.component));
        EXPECT_EQ(core::string(c.name), ComponentNameForRemoval(*c.component));
    }
}

// Activating a hierarchy wakes the behaviours it turns on together, in their scripts'
// execution order rather than the order the pass met them (children before their parent): a
// parent's early script wakes before its child's late one.
TEST(MonoBehaviour, ActivatingAHierarchyWakesItsBehavioursInExecutionOrder)
{
    ScriptHostScope host;
    static ScriptClass* s_Late = [] {
        ScriptClass* k = RegisterBehaviourClass(Classes(), "WakesLate");
        AddRecordingMethod(k, "Awake");
        return k;
    }();
    static ScriptClass* s_Early = [] {
        ScriptClass* k = RegisterBehaviourClass(Classes(), "WakesEarly");
        AddRecordingMethod(k, "Awake");
        return k;
    }();
    GameObject* parent = nullptr;
    GameObject* child = nullptr;
    MonoBehaviour* early = host.Add(s_Early, false, &parent);
    MonoBehaviour* late = host.Add(s_Late, false, &child);
    // The child gets 5 and the parent -5. Since the pass meets the child first, waking in pass
    // order would give WakesLate before WakesEarly, the reverse of the expected list.
    late->GetScriptCache()->SetExecutionOrder(5);
    early->GetScriptCache()->SetExecutionOrder(-5);
    child->FindTransform()->SetParent(parent->FindTransform());
    child->SetActive(true); // its parent is still inactive: nothing wakes
    // Leaves only what the parent's activation sets off. A child that had woken too early would
    // now be missing from the list.
    Events().clear();
    parent->SetActive(true);
    std::vector<std::string> awakes;
    for (const std::string& e : Events())
        if (e.find(".Awake") != std::string::npos)
            awakes.push_back(e);
    EXPECT_EQ((std::vector<std::string>{ "WakesEarly.Awake", "WakesLate.Awake" }), awakes);
}
