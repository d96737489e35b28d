/*
 * Tests registration, lookup and numbering, mostly on small standalone registries whose records
 * the test owns. The usual path is to add a few types, number them, then check the index ranges
 * and what the lookups return. The built-in type records and the engine's own registry are shared
 * by the process, so tests that touch them work on common state. The last test needs an object
 * model that has not started yet and therefore runs in a child process.
 */
#include "Runtime/Objects/RuntimeTypeInfo.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace runtimetypeinfo_tests
{
// A standalone registry over records owned by the test.
struct Registry
{
    // Declared before the registry, which receives its address on construction and numbers into
    // it.
    RuntimeTypeArray array;
    TypeRegistry registry{ &array };
    // Held by pointer so that records keep their addresses when the vector grows; the registry and
    // derived types point straight at them.
    std::vector<std::unique_ptr<RuntimeTypeInfo>> records;

    // Returns the stored record and not the registration's copy, so the result can serve as the
    // base of a later Add.
    RuntimeTypeInfo* Add(const char* name, int32_t classID, const RuntimeTypeInfo* base, bool isAbstract = false)
    {
        records.push_back(std::make_unique<RuntimeTypeInfo>());
        TypeRegistration registration;
        registration.type.className = name;
        registration.type.persistentTypeID = classID;
        registration.type.base = base;
        registration.type.isAbstract = isAbstract;
        registration.destination = records.back().get();
        registry.AddType(registration);
        return records.back().get();
    }
};
} // namespace runtimetypeinfo_tests

using runtimetypeinfo_tests::Registry;

// Beta is registered before Alpha and has the lower class ID, so only sorting by name puts Alpha
// first. The expected numbers are Root 0, Alpha 1, AlphaChild 2, Beta 3 and BetaChild 4.
TEST(TypeRegistry, SiblingsAreNumberedByNameAndSubtreesAreContiguous)
{
    Registry r;
    RuntimeTypeInfo* root = r.Add("Root", 0, nullptr, true);
    RuntimeTypeInfo* beta = r.Add("Beta", 10, root);
    RuntimeTypeInfo* alpha = r.Add("Alpha", 11, root);
    RuntimeTypeInfo* betaChild = r.Add("BetaChild", 12, beta);
    RuntimeTypeInfo* alphaChild = r.Add("AlphaChild", 13, alpha);
    r.registry.InitializeRuntimeTypes();

    EXPECT_EQ(0u, root->runtimeTypeIndex);
    EXPECT_EQ(5u, root->descendantCount);
    EXPECT_LT(alpha->runtimeTypeIndex, beta->runtimeTypeIndex);
    EXPECT_EQ(alpha->runtimeTypeIndex + 1, alphaChild->runtimeTypeIndex);
    EXPECT_EQ(2u, alpha->descendantCount);
    EXPECT_EQ(2u, beta->descendantCount);
    EXPECT_TRUE(betaChild->IsDerivedFrom(beta));
    EXPECT_TRUE(betaChild->IsDerivedFrom(root));
    // BetaChild minus Alpha is 4 - 1 = 3, which is not below Alpha's count of 2.
    EXPECT_FALSE(betaChild->IsDerivedFrom(alpha));
    // Here 3 - 4 wraps round to a huge unsigned value, so a base is never taken for its own
    // descendant.
    EXPECT_FALSE(beta->IsDerivedFrom(betaChild));
    EXPECT_EQ(5u, r.registry.GetRuntimeTypeCount());
    for (const RuntimeTypeInfo* t : { root, alpha, alphaChild, beta, betaChild })
        EXPECT_EQ(t, r.registry.GetRuntimeTypeByIndex(t->runtimeTypeIndex));
}

TEST(TypeRegistry, BaseRegisteredAfterItsDerivedClassStillContainsIt)
{
    Registry r;
    RuntimeTypeInfo* root = r.Add("Root", 0, nullptr, true);
    auto baseHolder = std::make_unique<RuntimeTypeInfo>();
    RuntimeTypeInfo* base = baseHolder.get();
    RuntimeTypeInfo* derived = r.Add("Derived", 30, base); // points at the record before it is filled
    TypeRegistration registration;
    registration.type.className = "Base";
    registration.type.persistentTypeID = 20;
    registration.type.base = root;
    registration.destination = base;
    r.registry.AddType(registration);
    // Names and base links are read only now, when the late record has been filled: Root gets 0,
    // Base 1 and Derived 2.
    r.registry.InitializeRuntimeTypes();

    EXPECT_GT(derived->runtimeTypeIndex, base->runtimeTypeIndex);
    EXPECT_EQ(2u, base->descendantCount);
    EXPECT_TRUE(derived->IsDerivedFrom(base));
    EXPECT_EQ(3u, root->descendantCount);
}

TEST(TypeRegistry, NonObjectRootsFollowTheObjectTree)
{
    Registry r;
    RuntimeTypeInfo* root = r.Add("Object", 0, nullptr, true);
    r.Add("Thing", 5, root);
    RegisterBuiltinTypes(r.registry);
    r.registry.InitializeRuntimeTypes();
    EXPECT_EQ(0u, root->runtimeTypeIndex);
    EXPECT_EQ(2u, root->descendantCount);
    // The object tree takes 0 and 1, so the built-in roots start at 2.
    EXPECT_GE(BuiltinTypes::Int.runtimeTypeIndex, 2u);
    EXPECT_EQ(1u, BuiltinTypes::Int.descendantCount);
    // Two object types plus the twelve built-in ones.
    EXPECT_EQ(14u, r.registry.GetRuntimeTypeCount());
    EXPECT_EQ(&BuiltinTypes::Vector3f, r.registry.FindTypeByClassID(100005));
}

TEST(TypeRegistry, ConflictingClassIDIsLoggedOnceAndTheLaterClassWins)
{
    Registry r;
    LogCapture log;
    r.Add("First", 40, nullptr);
    RuntimeTypeInfo* second = r.Add("Second", 40, nullptr);
    // The newcomer is named first and the holder of the ID second. This assertion also guards the
    // Entries()[0] reads below.
    ASSERT_EQ(1u, log.Count("ClassID 40 (Second) conflicts with that of another class (First). Please resolve the conflict."));
    // The three log modes that AddType combines, as one value.
    EXPECT_EQ(0x8011u, log.Entries()[0].mode);
    // Kept for a caller whose log capture swallowed it.
    ASSERT_EQ(1u, r.registry.GetClassIDConflicts().size());
    EXPECT_STREQ(log.Entries()[0].message.c_str(), r.registry.GetClassIDConflicts()[0].c_str());
    EXPECT_EQ(second, r.registry.FindTypeByClassID(40));
    EXPECT_EQ(nullptr, r.registry.FindTypeByClassID(41));
}

TEST(TypeRegistry, NameLookupExactAndIgnoringCase)
{
    Registry r;
    RuntimeTypeInfo* go = r.Add("GameObject", 1, nullptr);
    RuntimeTypeInfo* excluded;
    {
        // Built by hand because Add has no parameter for isExcluded.
        r.records.push_back(std::make_unique<RuntimeTypeInfo>());
        TypeRegistration registration;
        registration.type.className = "Hidden";
        registration.type.persistentTypeID = 77;
        registration.type.isExcluded = true;
        registration.destination = r.records.back().get();
        r.registry.AddType(registration);
        excluded = r.records.back().get();
    }
    struct Case
    {
        const char* name;
        bool ignoreCase;
        const RuntimeTypeInfo* expected;
    };
    // The names one letter short and one letter long check that a match needs both strings to end
    // together. The hidden class must be missed by the exact lookup and by the scan alike.
    const Case cases[] = {
        { "GameObject", false, go },
        { "gameobject", true, go },
        { "gameobject", false, nullptr },
        { "GAMEOBJECT", true, go },
        { "GameObjec", true, nullptr },
        { "GameObjectX", true, nullptr },
        { "Hidden", false, nullptr },
        { "Hidden", true, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.ignoreCase ? " ignoring case" : ""));
        EXPECT_EQ(c.expected, r.registry.FindTypeByName(c.name, c.ignoreCase));
    }
    // Exclusion hides a class from name lookup only.
    EXPECT_EQ(excluded, r.registry.FindTypeByClassID(77));
}

TEST(TypeRegistry, UnregisteredTypeIsOnePlaceholderPerID)
{
    Registry r;
    const RuntimeTypeInfo* a = r.registry.GetUnregisteredType(5000);
    const RuntimeTypeInfo* b = r.registry.GetUnregisteredType(5000);
    const RuntimeTypeInfo* c = r.registry.GetUnregisteredType(5001);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_STREQ("[UNREGISTERED]", a->className);
    EXPECT_EQ(-1, a->size);
    EXPECT_EQ(5000, a->persistentTypeID);
    EXPECT_EQ(kRuntimeTypeIndexUnassigned, a->runtimeTypeIndex);
    EXPECT_EQ(nullptr, a->factory);
    // Placeholders live in a map of their own, so asking for one does not make the ID look
    // registered.
    EXPECT_EQ(nullptr, r.registry.FindTypeByClassID(5000));
}

TEST(TypeRegistry, UnregisteredTypeFromManyThreadsAgreesOnOneRecord)
{
    Registry r;
    constexpr int kThreads = 8;
    // Each thread writes only its own slot, and the slots are read after the joins, so the array
    // needs no lock.
    const RuntimeTypeInfo* seen[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // All threads ask for the same 200 IDs, so they compete to create each record, and the
            // map grows well past its initial 32. ID 7123 is the one compared, with the insertions
            // of others before and after it.
            for (int id = 0; id < 200; ++id)
            {
                const RuntimeTypeInfo* record = r.registry.GetUnregisteredType(7000 + id);
                if (id == 123)
                    seen[t] = record;
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[0], seen[t]);
}

TEST(TypeRegistry, ClassCallbacksRunInClassIDOrder)
{
    // Callbacks are plain function pointers and cannot capture the local vector, so they reach it
    // through this static pointer.
    static std::vector<int>* s_calls;
    std::vector<int> calls;
    s_calls = &calls;
    Registry r;
    auto add = [&](int32_t id, ClassCallback init, ClassCallback cleanup) {
        r.records.push_back(std::make_unique<RuntimeTypeInfo>());
        TypeRegistration registration;
        registration.type.className = "C";
        registration.type.persistentTypeID = id;
        registration.destination = r.records.back().get();
        registration.initializeClass = init;
        registration.cleanupClass = cleanup;
        r.registry.AddType(registration);
    };
    // Added as 30, 10, 20 but expected in ID order. Class 20 has no callbacks and adds nothing,
    // and no class has a post-initialise step, so the calls are 10, 30 and then -10 from cleanup.
    add(30, [] { s_calls->push_back(30); }, nullptr);
    add(10, [] { s_calls->push_back(10); }, [] { s_calls->push_back(-10); });
    add(20, nullptr, nullptr);
    r.registry.InitializeAllClasses();
    r.registry.PostInitializeAllClasses();
    r.registry.CleanupAllClasses();
    EXPECT_EQ((std::vector<int>{ 10, 30, -10 }), calls);
}

TEST(TypeRegistry, FindAllDerivedClassesWithAndWithoutAbstract)
{
    Registry r;
    RuntimeTypeInfo* root = r.Add("Root", 0, nullptr, true);
    RuntimeTypeInfo* manager = r.Add("Manager", 9, root, true);
    // Its class ID is below that of its base, so numbering reaches Global first and has to pull
    // Manager in ahead of it.
    RuntimeTypeInfo* global = r.Add("Global", 6, manager, true);
    RuntimeTypeInfo* tags = r.Add("Tags", 78, global);
    r.Add("Unrelated", 50, root);
    r.registry.InitializeRuntimeTypes();
    dynamic_array<const RuntimeTypeInfo*> all(kMemTempAlloc), concrete(kMemTempAlloc);
    r.registry.FindAllDerivedClasses(manager, all, false);
    r.registry.FindAllDerivedClasses(manager, concrete, true);
    // Manager, Global and Tags take indexes 1 to 3, and Unrelated sorts after Manager and gets 4,
    // just outside the range.
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ(manager, all[0]);
    EXPECT_EQ(global, all[1]);
    EXPECT_EQ(tags, all[2]);
    ASSERT_EQ(1u, concrete.size());
    EXPECT_EQ(tags, concrete[0]);
}

TEST(TypeRegistry, NameHashIsFnv1a)
{
    // With no bytes to mix in, the starting value comes back unchanged.
    EXPECT_EQ(0x811C9DC5u, HashTypeName(""));
    // One round: the low byte C5 xor 61 gives A4, and 0x811C9DA4 times 16777619 keeps its low 32
    // bits.
    EXPECT_EQ(0xE40C292Cu, HashTypeName("a"));
    EXPECT_EQ(0xBF9CF968u, HashTypeName("foobar"));
}

TEST(TypeRegistry, EngineRegistryKnowsTheObjectModelClasses)
{
    EnsureObjectModel();
    TypeRegistry& registry = GetTypeRegistry();
    struct Case
    {
        const char* name;
        int32_t classID;
        const char* base;
        bool isAbstract;
    };
    const Case cases[] = {
        { "Object", 0, nullptr, true },
        { "EditorExtension", 18, "Object", true },
        { "GameManager", 9, "Object", true },
        { "LevelGameManager", 3, "GameManager", true },
        { "GlobalGameManager", 6, "GameManager", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RuntimeTypeInfo* type = registry.FindTypeByName(c.name);
        // Stops here if the name is unknown, since the lines below read through the pointer.
        ASSERT_NE(nullptr, type);
        EXPECT_EQ(type, registry.FindTypeByClassID(c.classID));
        EXPECT_EQ(c.isAbstract, type->isAbstract);
        if (c.base == nullptr)
            EXPECT_EQ(nullptr, type->base);
        else
            EXPECT_STREQ(c.base, type->base->className);
        // Holds for Object as well, because a type counts as derived from itself.
        EXPECT_TRUE(type->IsDerivedFrom(Object::GetTypeStatic()));
    }
    EXPECT_EQ(0u, Object::GetTypeStatic()->runtimeTypeIndex);
    // GameManager is abstract, and producing it is expected to give null.
    EXPECT_EQ(nullptr, Object::Produce(GameManager::GetTypeStatic()));
}

namespace runtimetypeinfo_tests
{
// Stands in for an engine module's class registration. It prints 1 only if Object can already be
// found, which shows that the object model's classes were registered before the modules ran.
void ReportModuleClasses()
{
    const bool objectsKnown = GetTypeRegistry().FindTypeByName("Object") != nullptr;
    std::fprintf(stderr, "[module classes after the object model's own %d]", int(objectsKnown));
}
} // namespace runtimetypeinfo_tests

// The object model's start registers the engine modules' classes, after the classes they stand
// on. In a child: the object model starts once a process.
TEST(RuntimeTypeInfoDeathTest, TheObjectModelRegistersTheEngineModulesClasses)
{
    // In this style the child runs the test program afresh instead of continuing from a fork, so
    // an object model started by an earlier test is not carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The module list must be set before EnsureObjectModel, whose registration pass calls it. The
    // pattern is matched against the child's stderr, where the two bracketed notes must follow
    // each other directly, and the explicit exit supplies the expected code 0.
    EXPECT_EXIT(
        {
            const EngineModuleFunction classes[] = { &runtimetypeinfo_tests::ReportModuleClasses };
            SetEngineModules(nullptr, classes, 1);
            {
                LogCapture quiet;
                EnsureObjectModel();
            }
            SetEngineModules(nullptr, nullptr, 0);
            std::fprintf(stderr, "[started]");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[module classes after the object model's own 1\\]\\[started\\]");
}
