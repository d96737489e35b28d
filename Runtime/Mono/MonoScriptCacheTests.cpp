/*
 * Checks script caches and the by-name method cache against small managed classes made for the
 * purpose. Make() registers those classes once, and the tests share them; each test opens a
 * ScriptHostScope first, because registering and building need a running script runtime. Most
 * tests build an unregistered cache through CacheRef and compare its slots, type and captured log
 * with what the class should give. The last two cover state that outlives one cache: the manager's
 * registry and the stored lookups.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"

#include <gtest/gtest.h>

using namespace scripthosttest;

namespace monoscriptcachetests
{
// A shared body for the test methods; the cache tests look at signatures and do not depend on what
// a method does.
ScriptRef<ScriptObject> NoBody(void*, void**)
{
    return nullptr;
}

// One class per rule, plus the two Update methods whose identity the hiding and lookup tests
// compare.
struct CacheClasses
{
    ScriptClass* coroutineStart;
    ScriptClass* plainStart;
    ScriptClass* coroutineUpdate;
    ScriptClass* updateWithParameter;
    ScriptClass* twoParameterMessage;
    ScriptClass* objectParameterMessage;
    ScriptClass* base;
    ScriptClass* derived;
    ScriptClass* abstractClass;
    ScriptClass* genericClass;
    ScriptClass* notABehaviour;
    ScriptClass* deprecated;
    ScriptMethod* baseUpdate;
    ScriptMethod* derivedUpdate;
};

CacheClasses& Make()
{
    // The lambda runs on the first call only, so later tests get the same classes and method
    // pointers and no name is registered twice.
    static CacheClasses x = [] {
        CacheClasses c{};
        const TestClasses& t = Classes();
        const ScriptCorlibClasses& core = ScriptGetCorlibClasses();
        const ScriptType voidType = ScriptTypeOf(core.voidClass);
        const ScriptType enumerator = ScriptTypeOf(core.ienumerator);
        auto behaviour = [&](const char* name, ScriptClass* parent = nullptr) { return RegisterBehaviourClass(t, name, parent); };
        c.coroutineStart = behaviour("CoroutineStart");
        ScriptAddMethod(c.coroutineStart, "Start", {}, enumerator, 0, &NoBody);
        c.plainStart = behaviour("PlainStart");
        ScriptAddMethod(c.plainStart, "Start", {}, voidType, 0, &NoBody);
        c.coroutineUpdate = behaviour("CoroutineUpdate");
        ScriptAddMethod(c.coroutineUpdate, "Update", {}, enumerator, 0, &NoBody);
        c.updateWithParameter = behaviour("UpdateWithParameter");
        ScriptAddMethod(c.updateWithParameter, "Update", { ScriptTypeOf(core.int32) }, voidType, 0, &NoBody);
        c.twoParameterMessage = behaviour("TwoParameterMessage");
        ScriptAddMethod(c.twoParameterMessage, "OnApplicationPause", { ScriptTypeOf(core.boolean), ScriptTypeOf(core.int32) }, voidType, 0,
                        &NoBody);
        c.objectParameterMessage = behaviour("ObjectParameterMessage");
        ScriptAddMethod(c.objectParameterMessage, "OnTriggerEnter", { ScriptTypeOf(core.object) }, voidType, 0, &NoBody);
        c.base = behaviour("BaseBehaviour");
        c.baseUpdate = ScriptAddMethod(c.base, "Update", {}, voidType, 0, &NoBody);
        // Has no counterpart in the derived class, so finding it there shows that base methods are
        // inherited.
        ScriptAddMethod(c.base, "LateUpdate", {}, voidType, 0, &NoBody);
        c.derived = behaviour("DerivedBehaviour", c.base);
        c.derivedUpdate = ScriptAddMethod(c.derived, "Update", {}, voidType, 0, &NoBody);
        c.abstractClass = behaviour("AbstractBehaviour");
        c.abstractClass->typeFlags |= kScriptTypeAttrAbstract;
        // This method has a valid signature, so an empty table for the class comes from its being
        // abstract and not from a lack of methods. The generic class below has one for the same
        // purpose.
        ScriptAddMethod(c.abstractClass, "Update", {}, voidType, 0, &NoBody);
        c.genericClass = behaviour("GenericBehaviour`1");
        c.genericClass->isGenericDefinition = true;
        ScriptAddMethod(c.genericClass, "Update", {}, voidType, 0, &NoBody);
        // Registered directly and without a parent, so it is neither a MonoBehaviour nor a
        // ScriptableObject.
        c.notABehaviour = ScriptRegisterClass(t.image, "", "PlainObject", nullptr, 16);
        c.deprecated = behaviour("LevelListener");
        ScriptAddMethod(c.deprecated, "OnLevelWasLoaded", { ScriptTypeOf(core.int32) }, voidType, 0, &NoBody);
        return c;
    }();
    return x;
}

// Turns a message name into its place in the method table: an ID of 3 gives 29 + 3 = 32. An
// unknown name gives -1, for which GetMethod returns null.
int32_t MessageSlot(const char* name)
{
    const MessageIdentifier* message = FindMessageByName(name);
    return message ? kFixedMethodSlotCount + message->messageID : -1;
}

// Owns one cache for a scope. It builds directly and never calls Retain, so the count stays at 1,
// the cache does not enter the registry, and Release destroys it.
struct CacheRef
{
    explicit CacheRef(ScriptClass* klass) : cache(BuildMonoScriptCache(klass, 0)) {}
    ~CacheRef() { cache->Release(); }
    MonoScriptCache* cache;
};
} // namespace monoscriptcachetests

using namespace monoscriptcachetests;

// The plain form has to fill both Start slots and the coroutine form only slot 11. Neither is an
// error, so the log has to stay empty.
TEST(MonoScriptCache, StartReturningAnEnumeratorFillsOnlyTheCoroutineSlot)
{
    ScriptHostScope host;
    CacheClasses& c = Make();
    struct Case { ScriptClass* klass; bool plainSlotFilled; };
    const Case cases[] = { { c.coroutineStart, false }, { c.plainStart, true } };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.klass->name);
        // Has to exist before the CacheRef, because the messages are logged while the cache is
        // being built.
        LogCapture log;
        CacheRef ref(k.klass);
        EXPECT_EQ(kScriptTypeMonoBehaviourDerived, ref.cache->GetScriptType());
        EXPECT_EQ(k.plainSlotFilled, ref.cache->GetMethod(kSlotStartNoCoroutine) != nullptr);
        EXPECT_NE(nullptr, ref.cache->GetMethod(kSlotStart));
        EXPECT_TRUE(log.Entries().empty()) << "no message for either form";
    }
}

// Covers two fixed slots and one engine message; each case expects an empty slot and exactly one
// error with the full text.
TEST(MonoScriptCache, SignatureRulesLeaveTheSlotEmptyWithTheirMessage)
{
    ScriptHostScope host;
    CacheClasses& c = Make();
    struct Case { ScriptClass* klass; int32_t slot; const char* message; };
    const Case cases[] = {
        { c.coroutineUpdate, kSlotUpdate, "Script error (CoroutineUpdate): Update() can not be a coroutine." },
        { c.updateWithParameter, kSlotUpdate, "Script error (UpdateWithParameter): Update() can not take parameters." },
        { c.twoParameterMessage, MessageSlot("OnApplicationPause"),
          "Script error: OnApplicationPause\nThe message must have 0 or 1 parameters.\nThe message will be ignored." },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.klass->name);
        LogCapture log;
        CacheRef ref(k.klass);
        // An unknown message would give slot -1, and the null check below would then pass without
        // testing anything.
        ASSERT_GE(k.slot, 0);
        EXPECT_EQ(nullptr, ref.cache->GetMethod(k.slot));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(k.message, log.Entries()[0].message);
        EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    }
}

TEST(MonoScriptCache, MessagesTakeObjectParametersAndWarnWhenDeprecated)
{
    ScriptHostScope host;
    CacheClasses& c = Make();
    {
        // The inner scope ends this capture and its cache before the second one starts, so the two
        // logs stay apart.
        LogCapture log;
        CacheRef ref(c.objectParameterMessage);
        EXPECT_NE(nullptr, ref.cache->GetMethod(MessageSlot("OnTriggerEnter")));
        EXPECT_TRUE(log.Entries().empty());
    }
    LogCapture log;
    CacheRef ref(c.deprecated);
    // The warning does not cost the class its slot, and its int parameter is accepted for this
    // message.
    EXPECT_NE(nullptr, ref.cache->GetMethod(MessageSlot("OnLevelWasLoaded"))) << "still called";
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(kLogTypeWarning, log.Entries()[0].type);
    // A position of 0 means that the text starts with this line; the advice that follows it is not
    // compared.
    EXPECT_EQ(0u, log.Entries()[0].message.find("OnLevelWasLoaded was found on LevelListener\n"));
}

TEST(MonoScriptCache, ADerivedMethodHidesItsBaseMethod)
{
    ScriptHostScope host;
    CacheClasses& c = Make();
    CacheRef ref(c.derived);
    // Compares the pointer, since a mere non-null check would also pass with the base's Update.
    EXPECT_EQ(c.derivedUpdate, ref.cache->GetMethod(kSlotUpdate));
    EXPECT_NE(nullptr, ref.cache->GetMethod(kSlotLateUpdate)) << "a base method without a replacement stays";
}

// Each class is refused at a different step of the build, and the null class stands for a missing
// script. The error text is checked together with the type, so the two can't drift apart.
TEST(MonoScriptCache, ClassesThatCannotBeInstantiatedGetTheirTypeAndNoMethods)
{
    ScriptHostScope host;
    CacheClasses& c = Make();
    struct Case { ScriptClass* klass; int32_t type; const char* text; };
    const Case cases[] = {
        { c.abstractClass, kScriptTypeClassIsAbstract, "The class named 'AbstractBehaviour' is abstract. The script class can't be abstract!" },
        { c.genericClass, kScriptTypeClassIsGeneric, "The class named 'GenericBehaviour`1' is generic. Generic MonoBehaviours are not supported!" },
        { c.notABehaviour, kScriptTypeClassNotDerived, "The class named 'PlainObject' is not derived from MonoBehaviour or ScriptableObject!" },
        { nullptr, kScriptTypeNothing, "The referenced script on this Behaviour is missing!" },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.type);
        CacheRef ref(k.klass);
        EXPECT_EQ(k.type, ref.cache->GetScriptType());
        // The build returns before it sizes the table, so there are no slots at all, not even null
        // ones.
        EXPECT_TRUE(ref.cache->GetMethods().empty());
        EXPECT_FALSE(IsValidScriptType(ref.cache->GetScriptType()));
        EXPECT_EQ(k.text, GetScriptTypeErrorMessage(k.type, k.klass ? k.klass->name.c_str() : nullptr));
    }
}

// Follows the count through two holders: the build gives 1 and the two Retain calls 2 and 3. The
// first Release brings it to 2 and the entry stays; the second brings it to 1, and the entry has
// to go.
TEST(MonoScriptCache, SharedCachesLiveWhileAHolderOtherThanTheRegistryRemains)
{
    ScriptHostScope host;
    CacheClasses& c = Make();
    // Counts are compared with this starting value, so entries that are already in the registry do
    // not matter.
    const size_t before = host.Manager().GetScriptCacheCount();
    MonoScriptCache* first = AcquireMonoScriptCache(c.plainStart, nullptr, 0);
    // This call puts the cache in the registry; without it the second acquire would build another
    // one.
    first->Retain();
    MonoScriptCache* second = AcquireMonoScriptCache(c.plainStart, nullptr, 5);
    EXPECT_EQ(first, second) << "the registry's cache is shared";
    EXPECT_EQ(5, first->GetExecutionOrder()) << "a non-zero order overwrites";
    second->Retain();
    EXPECT_EQ(before + 1, host.Manager().GetScriptCacheCount());
    first->Release();
    EXPECT_EQ(before + 1, host.Manager().GetScriptCacheCount()) << "another holder remains";
    second->Release();
    EXPECT_EQ(before, host.Manager().GetScriptCacheCount()) << "only the registry held it: gone";
}

TEST(MonoScriptCache, ByNameCacheAnswersStoredMissesToo)
{
    ScriptHostScope host;
    CacheClasses& c = Make();
    // The lookup cache is shared by the whole process, so answers left by earlier code would upset
    // the exact counts below.
    ClearScriptMethodCache();
    EXPECT_EQ(c.derivedUpdate, FindScriptMethodCached(c.derived, "Update"));
    EXPECT_NE(nullptr, FindScriptMethodCached(c.derived, "LateUpdate")) << "bases are searched";
    EXPECT_EQ(nullptr, FindScriptMethodCached(c.derived, "Missing"));
    // Update, LateUpdate and the miss for Missing make three entries.
    EXPECT_EQ(3u, GetScriptMethodCacheBucketCount());
    EXPECT_EQ(nullptr, FindScriptMethodCached(c.derived, "Missing"));
    EXPECT_EQ(3u, GetScriptMethodCacheBucketCount()) << "the stored null answered";
    // The domain's teardown lets the answers go with its classes.
    StopScriptRuntime();
    EXPECT_EQ(0u, GetScriptMethodCacheBucketCount());
    // Started again so that a runtime is up when the host scope closes at the end of the test.
    ASSERT_TRUE(StartScriptRuntime("Managed", "Managed", 0, nullptr));
}
