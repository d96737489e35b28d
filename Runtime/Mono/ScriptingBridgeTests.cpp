/*
 * Exercises the bridge between native and script code through its public functions: wrappers,
 * prepared calls, raised exceptions, string conversion, counterparts of native structures, the
 * per-thread context slot, thread attachment and method search. Tests that need a running script
 * domain or engine objects open a ScriptHostScope first and register small managed classes whose
 * method bodies are native lambdas. Several tests follow one object through a cycle of make,
 * release and make again, so the order of their statements matters. Thread tests join the worker
 * before they read what it wrote.
 */
#include "Runtime/Mono/ScriptingBridge.h"

#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace scripthosttest;

TEST(ScriptingBridge, WrappersAreCachedAndMadeAgainOnceReleased)
{
    ScriptHostScope host;
    Object* manager = &host.Manager();
    ScriptObject* first = GetOrCreateScriptingWrapper(manager);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(GetEngineScriptClassTable().Object, first->m_Class) << "the nearest type with a managed class";
    EXPECT_EQ(manager, GetNativeObjectOfWrapper(first));
    EXPECT_EQ(first, GetOrCreateScriptingWrapper(manager));
    // Holds the first object across the reset below. Without it the object could be freed, so
    // reading its native pointer would be invalid, and the second wrapper could land on the same
    // address and defeat the inequality check.
    ScriptRef<ScriptObject> kept(first);
    manager->SetCachedScriptObject(nullptr);
    EXPECT_EQ(nullptr, GetNativeObjectOfWrapper(kept.Get())) << "detached";
    ScriptObject* second = GetOrCreateScriptingWrapper(manager);
    EXPECT_NE(nullptr, second);
    EXPECT_NE(first, second);
    // A behaviour's managed object is made by the behaviour only.
    MonoBehaviour* unbound = host.Add(Classes().plain);
    // With its cached object cleared, the behaviour gets null rather than a wrapper of a base
    // class, unlike the manager above.
    unbound->SetCachedScriptObject(nullptr);
    EXPECT_EQ(nullptr, GetOrCreateScriptingWrapper(unbound));
    // A detached wrapper has no native object to ask, so its instance ID reads as 0.
    EXPECT_EQ(0, GetInstanceIDOfWrapper(kept.Get()));
}

TEST(ScriptingBridge, CheckedCallsNeedEveryArgumentAndExceptionsAreLoggedOnce)
{
    ScriptHostScope host;
    // Static so that the lambda below can count without capturing anything. It outlives one run of
    // the test, which is why it is set to zero again before use.
    static int s_Calls = 0;
    ScriptClass* klass = ScriptRegisterClass(Classes().image, "Bridge", "Callee", nullptr, 16);
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptMethod* twoArgs = ScriptAddMethod(klass, "Two", { ScriptTypeOf(c.int32), ScriptTypeOf(c.int32) }, ScriptTypeOf(c.voidClass),
                                            kScriptMethodStatic, [](void*, void**) {
                                                ++s_Calls;
                                                return ScriptRef<ScriptObject>();
                                            });
    // The raise function does not return, so the lambda has no return statement and must spell out
    // its return type.
    ScriptMethod* thrower = ScriptAddMethod(klass, "Throw", {}, ScriptTypeOf(c.voidClass), kScriptMethodStatic,
                                            [](void*, void**) -> ScriptRef<ScriptObject> { RaiseInvalidOperationException("boom %d", 7); });
    s_Calls = 0;
    // One argument against two parameters: InvokeChecked returns null without entering the method.
    // The arguments stay in the call object, so adding the second one makes the counts equal (2
    // and 2) and the same object then runs.
    ScriptMethodCall partial(twoArgs);
    partial.AddInt(1);
    EXPECT_FALSE(partial.InvokeChecked());
    EXPECT_EQ(0, s_Calls);
    partial.AddInt(2);
    partial.InvokeChecked();
    EXPECT_EQ(1, s_Calls);

    LogCapture log;
    ScriptMethodCall call(thrower);
    // Logging is on by default in a new call; the ID set here is the one the log entry must carry.
    call.SetInstanceID(42);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
    ASSERT_TRUE(exception);
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(kLogTypeException, log.Entries()[0].type);
    EXPECT_EQ(42, log.Entries()[0].instanceID);
    EXPECT_EQ("InvalidOperationException: boom 7", log.Entries()[0].message);
    // The log still holds the entry of the first run, so a count that stays at 1 shows that the
    // second exception was not logged.
    call.SetLogException(false);
    call.Invoke(&exception);
    EXPECT_EQ(1u, log.Entries().size());
}

TEST(ScriptingBridge, RaisedMessagesAreCutToTheBuffer)
{
    // 6000 characters do not fit the 5120-byte buffer: 5119 are kept and the last byte is the
    // terminator. The text is ASCII, so bytes and characters count the same.
    const std::string longText(6000, 'x');
    try
    {
        RaiseArgumentException("%s", longText.c_str());
    }
    catch (const ScriptExceptionError& error)
    {
        EXPECT_EQ(size_t(kScriptExceptionMessageBufferSize - 1), ScriptStringToUtf8(error.GetException()->m_Message.Get()).size());
        EXPECT_EQ("ArgumentException", error.GetException()->m_Class->name);
        return;
    }
    // Reached only when nothing was thrown, since the handler returns.
    ADD_FAILURE() << "nothing raised";
}

TEST(ScriptingBridge, StringsConvertAndNullIsEmpty)
{
    EXPECT_TRUE(ScriptingStringToCore(nullptr).empty());
    struct Case { const char* text; };
    // The last case mixes one-, two- and three-byte characters: 9 bytes of UTF-8 become 5 UTF-16
    // units and must come back unchanged.
    const Case cases[] = { { "" }, { "plain" }, { "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(core::string(c.text), ScriptingStringToCore(NewScriptingString(c.text).Get()));
    }
    // The length counts bytes and wins over the terminator: 3 bytes of "plain" give "pla".
    EXPECT_EQ(core::string("pla"), ScriptingStringToCore(NewScriptingStringWithLength("plain", 3).Get()));
}

namespace scriptingbridgetests
{
// A native structure with a managed counterpart: it begins with the handle.
struct NativeState
{
    // Must stay the first member: the bridge stores the handle's address in the managed object,
    // and that address is read back as a NativeState pointer.
    ManagedObjectHandle handle;
    int value = 0;
};

struct CounterpartObject : ScriptObject
{
    // First field after the object header, the place where GetOrCreateManagedCounterpart writes
    // the holder's address.
    NativeState* m_Native;
};
} // namespace scriptingbridgetests

TEST(ScriptingBridge, ManagedCounterpartsPointAtTheirHolderAndAreMadeAgainOnceReleased)
{
    using namespace scriptingbridgetests;
    ScriptHostScope host;
    static ScriptClass* s_Class = ScriptRegisterClass(Classes().image, "Bridge", "StateCounterpart", nullptr,
                                                      int32_t(sizeof(CounterpartObject)));
    NativeState state;
    ScriptObject* first = GetOrCreateManagedCounterpart(&state.handle, s_Class);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(s_Class, first->m_Class);
    EXPECT_EQ(&state, static_cast<CounterpartObject*>(first)->m_Native);
    EXPECT_EQ(int32_t(ManagedHandle::kStrong), state.handle.kind);
    EXPECT_EQ(first, GetOrCreateManagedCounterpart(&state.handle, s_Class)) << "a live target is kept";

    {
        // A weak handle watches the object without keeping it. No script call is open on this
        // thread, so the release takes effect at once instead of being queued, and the target is
        // gone by the next line.
        const uint32_t weak = ScriptHandleNewWeak(first);
        ManagedHandle::Release(state.handle);
        EXPECT_FALSE(ScriptHandleGetTarget(weak)) << "the holder's strong handle was the only owner";
        ScriptHandleFree(weak);
    }
    // The first pointer is dangling by now and its memory may be reused, so the new object is
    // checked by its native pointer and not compared with the old one.
    ScriptObject* second = GetOrCreateManagedCounterpart(&state.handle, s_Class);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(&state, static_cast<CounterpartObject*>(second)->m_Native);
    // Empties the handle for the next case; a live target would be returned without a look at the
    // class passed in.
    ManagedHandle::Release(state.handle);

    // A class that cannot be instantiated gives null and leaves the handle empty.
    static ScriptClass* s_Abstract = [] {
        ScriptClass* k = ScriptRegisterClass(Classes().image, "Bridge", "AbstractCounterpart", nullptr, int32_t(sizeof(CounterpartObject)));
        k->typeFlags |= kScriptTypeAttrAbstract;
        return k;
    }();
    EXPECT_EQ(nullptr, GetOrCreateManagedCounterpart(&state.handle, s_Abstract));
    EXPECT_FALSE(state.handle.HasTarget());
    EXPECT_EQ(nullptr, GetOrCreateManagedCounterpart(nullptr, s_Class));
}

TEST(ScriptingBridge, StringsConvertTheSameOnBothSidesOfTheStackBuffer)
{
    struct Unit { const char* name; std::u16string units; std::string utf8; };
    const Unit kinds[] = {
        { "ascii", u"a", "a" },
        { "two bytes", u"\u00e9", "\xC3\xA9" },
        { "three bytes", u"\u20ac", "\xE2\x82\xAC" },
        { "surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80" },
    };
    // Lengths just below, at and just above the 499-unit stack limit, plus the shortest text and
    // one far into the temporary-memory path.
    const size_t lengths[] = { 1, kScriptStringStackUnits - 1, kScriptStringStackUnits, kScriptStringStackUnits + 1, 4000 };
    for (const Unit& kind : kinds)
        for (size_t units : lengths)
        {
            SCOPED_TRACE(std::string(kind.name) + " x " + std::to_string(units));
            std::u16string text;
            std::string expected;
            // Whole characters up to the length, padded with ASCII so the unit count is exact.
            while (text.size() + kind.units.size() <= units)
            {
                text += kind.units;
                expected += kind.utf8;
            }
            // For surrogate pairs at 499 units, 249 pairs take 498 units and one 'x' fills the
            // last, 997 bytes in UTF-8. At 1 unit no pair fits and the text is a single 'x'.
            while (text.size() < units)
            {
                text += u'x';
                expected += 'x';
            }
            ScriptRef<ScriptString> managed = ScriptStringNewUtf16(text.data(), text.size());
            EXPECT_EQ(core::string(expected.c_str(), expected.size()), ScriptingStringToCore(managed.Get()));
            EXPECT_EQ(ScriptingStringToCore(managed.Get()), ScriptingStringToCoreDirect(managed.Get()));
        }
    // The engine's lenient converter passes a lone surrogate through as its own value.
    const char16_t lone[] = { u'a', char16_t(0xD800), u'b' };
    ScriptRef<ScriptString> managed = ScriptStringNewUtf16(lone, 3);
    // The literal is split before "b" because b is a hex digit and would otherwise be read as part
    // of the \x80 escape.
    EXPECT_EQ(core::string("a\xED\xA0\x80" "b"), ScriptingStringToCore(managed.Get()));
}

TEST(ScriptingBridge, TheContextSlotBelongsToEachThread)
{
    int mine = 0;
    SetScriptContextSlot(&mine);
    // Starts as the main thread's value, so the check for null fails if the slot is shared or the
    // worker never stores a result.
    void* seenThere = &mine;
    int theirs = 0;
    std::thread other([&] {
        seenThere = GetScriptContextSlot();
        SetScriptContextSlot(&theirs);
    });
    other.join();
    EXPECT_EQ(nullptr, seenThere) << "a new thread starts with an empty slot";
    EXPECT_EQ(&mine, GetScriptContextSlot());
    // The slot would otherwise keep the address of a local variable after the test ends.
    SetScriptContextSlot(nullptr);
}

// A callback's thread is attached on its first call and stays attached afterwards; the main
// thread is never attached by it (the runtime's start and shutdown own its attachment).
TEST(ScriptingBridge, CallbackThreadsStayAttachedAndTheMainThreadIsLeftAlone)
{
    ScriptHostScope host;
    ScriptDomain* domain = ScriptDomainGet();
    ASSERT_NE(nullptr, domain);
    bool afterFirst = false, afterSecond = false, sameThread = false;
    std::thread callback([&] {
        AttachCurrentThreadToScriptRuntime(domain);
        afterFirst = IsThreadAttachedToScriptRuntime();
        ScriptThread* first = ScriptThreadCurrent();
        AttachCurrentThreadToScriptRuntime(domain);
        afterSecond = IsThreadAttachedToScriptRuntime();
        // The same thread record after the second call shows that the thread was not attached
        // anew.
        sameThread = first == ScriptThreadCurrent();
        // The thread ends attached: nothing of it is left to free.
    });
    callback.join();
    EXPECT_TRUE(afterFirst);
    EXPECT_TRUE(afterSecond);
    EXPECT_TRUE(sameThread);

    // Detach the main thread for the check and attach it again whatever happens.
    struct Reattach
    {
        ScriptDomain* domain;
        bool wasAttached;
        ~Reattach()
        {
            // Runs at the end of the test, before the host scope is destroyed, because locals are
            // destroyed in reverse order. It does nothing if the thread was not attached to begin
            // with or is attached again already.
            if (wasAttached && ScriptThreadCurrent() == nullptr)
                ScriptThreadAttach(domain);
        }
    } reattach{ domain, IsThreadAttachedToScriptRuntime() };
    ScriptThreadDetach(ScriptThreadCurrent());
    AttachCurrentThreadToScriptRuntime(domain);
    EXPECT_FALSE(IsThreadAttachedToScriptRuntime()) << "the main thread is not attached by a callback";
}

TEST(ScriptingBridge, AMethodSearchSkipsAnOpenGenericDefinitionWhichInstantiatesOnce)
{
    ScriptHostScope host;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptImage* image = ScriptRegisterImage("GenericMethodSearch.dll");
    ScriptClass* klass = ScriptRegisterClass(image, "Game", "Factory", nullptr, int32_t(sizeof(ScriptObject)));
    // The definition needs no body, as the test only looks it up and instantiates it.
    ScriptMethod* definition = ScriptAddMethod(klass, "Make", {}, ScriptTypeOf(c.object),
                                               kScriptMethodStatic | kScriptMethodGenericDefinition, nullptr);
    EXPECT_TRUE(ScriptMethodIsGeneric(definition));
    EXPECT_FALSE(ScriptMethodIsInflated(definition));
    EXPECT_EQ(nullptr, FindScriptingMethodInClass(klass, "Make", -1, 0)) << "an open definition cannot be called";

    ScriptMethod* made = ScriptMethodInflate(definition, { c.string });
    ASSERT_NE(nullptr, made);
    EXPECT_FALSE(ScriptMethodIsGeneric(made));
    EXPECT_TRUE(ScriptMethodIsInflated(made));
    EXPECT_EQ(definition, made->genericDefinition);
    EXPECT_EQ(klass, made->klass);
    // Instantiations are told apart by their type arguments: string again gives the same method,
    // object gives another one.
    EXPECT_EQ(made, ScriptMethodInflate(definition, { c.string })) << "made once";
    EXPECT_NE(made, ScriptMethodInflate(definition, { c.object }));
    // Instantiating does not add to the methods that the search walks, so the name still finds
    // nothing after two instantiations.
    EXPECT_EQ(nullptr, FindScriptingMethodInClass(klass, "Make", -1, 0)) << "the class's list holds the definition alone";
    EXPECT_EQ(nullptr, ScriptMethodInflate(made, { c.string })) << "only a definition is instantiated";
}
