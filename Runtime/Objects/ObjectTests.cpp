/*
 * Checks the object base class: how instance IDs are drawn and mapped, what the flag word holds,
 * what creation refuses, and the order of steps when an object goes. Two small concrete classes
 * are registered for the purpose, and the fixture brings the object model up before each of its
 * tests. The event tests share one global pointer to a log on the running test's stack, so each
 * sets it before adding a callback. The ID counter and the ID map belong to the whole process, so
 * the tests free what they make.
 */
#include "Runtime/Objects/Object.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ScriptObjectInterface.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace object_tests
{
// Records what a test could not see otherwise: how often CleanupBeforeDestroy ran and, through
// destroyedFlag, that the destructor ran. The flag has to outlive the object, because the
// destructor writes through the pointer.
class ObjectTestsThing : public EditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(ObjectTestsThing, EditorExtension)
public:
    explicit ObjectTestsThing(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : EditorExtension(label, mode) {}
    ~ObjectTestsThing() override
    {
        if (destroyedFlag != nullptr)
            *destroyedFlag = true;
    }
    void CleanupBeforeDestroy() override { ++cleanups; }
    int cleanups = 0;
    bool* destroyedFlag = nullptr;
};
ORVEX_DEFINE_OBJECT_CLASS(ObjectTestsThing)

class ObjectTestsManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(ObjectTestsManager, GlobalGameManager)
public:
    explicit ObjectTestsManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : GlobalGameManager(label, mode) {}
};
ORVEX_DEFINE_OBJECT_CLASS(ObjectTestsManager)

void RegisterObjectTestsClasses()
{
    RegisterObjectClass<ObjectTestsThing>("ObjectTestsThing", 91001);
    RegisterObjectClass<ObjectTestsManager>("ObjectTestsManager", 91002);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterObjectTestsClasses);

class ObjectTest : public ::testing::Test
{
protected:
    // Producing an object needs its class registered and numbered, so the model is up before the
    // test body runs.
    void SetUp() override { EnsureObjectModel(); }
    ObjectTestsThing* Make() { return Object::Produce<ObjectTestsThing>(); }
};

struct EventLog
{
    std::vector<std::string> calls;
    Object* object = nullptr;
    // What one callback does to the list while it runs.
    ObjectEventCallback removeCallback = nullptr;
    void* removeUserData = nullptr;
    // Stays false unless the destroy event arrives while the map still leads from the ID to the
    // object.
    bool idResolvedDuringDestroy = false;
};
// Points at a local of the running test and is not reset afterwards, so a test that adds EventA
// must set it first.
EventLog* s_EventLog = nullptr;

// Logs each call as "A:", the user data and the kind: user data "x" with kind 2 gives "A:x:2". The
// user data must be a null-terminated string.
void EventA(void* user, Object* o, int32_t kind)
{
    s_EventLog->calls.push_back(std::string("A:") + static_cast<const char*>(user) + ":" + std::to_string(kind));
    if (s_EventLog->removeCallback != nullptr)
    {
        Object::RemoveEvent(o, s_EventLog->removeCallback, s_EventLog->removeUserData);
        // Cleared after one use, so a single callback of the walk removes a node. removeUserData
        // is kept for the test's later HasEvent check.
        s_EventLog->removeCallback = nullptr;
    }
    if (kind == kObjectEventDestroy)
        s_EventLog->idResolvedDuringDestroy = Object::IDToPointer(o->GetInstanceID()) == o;
}
} // namespace object_tests

using namespace object_tests;

// Each draw goes down by two: if a gets -12, b gets -14 and the bare NewInstanceID call gives -16.
// That last number is spent although no object takes it.
TEST_F(ObjectTest, RunTimeInstanceIDsAreNegativeEvenAndStepByTwo)
{
    ObjectTestsThing* a = Make();
    ObjectTestsThing* b = Make();
    EXPECT_LT(a->GetInstanceID(), 0);
    EXPECT_EQ(0, a->GetInstanceID() % 2);
    EXPECT_EQ(a->GetInstanceID() - 2, b->GetInstanceID());
    EXPECT_LE(a->GetInstanceID(), -12);
    EXPECT_EQ(b->GetInstanceID() - 2, NewInstanceID());
    EXPECT_EQ(a, Object::IDToPointer(a->GetInstanceID()));
    Object::DestroyAndFree(a);
    Object::DestroyAndFree(b);
}

// A new ID for an object that has one moves it: under the old ID the map finds nothing, so
// nothing can reach the object through it once it is freed.
TEST_F(ObjectTest, ANewInstanceIDReplacesTheOldOneInTheMap)
{
    ObjectTestsThing* a = Make();
    const int32_t old = a->GetInstanceID();
    Object::AssignNewInstanceID(a);
    EXPECT_NE(old, a->GetInstanceID());
    EXPECT_EQ(nullptr, Object::IDToPointer(old));
    EXPECT_EQ(a, Object::IDToPointer(a->GetInstanceID()));
    // An entry left behind under the old ID would show up here as the same object found twice.
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(ObjectTestsThing::GetTypeStatic(), found);
    EXPECT_EQ(1, std::count(found.begin(), found.end(), a));
    Object::DestroyAndFree(a);
}

// Taken while the test program loads, before any test made an object.
static const int32_t s_FirstInstanceIDOfProcess = NewInstanceID();

// The value was drawn during static initialisation, so this holds only while no other static
// initialiser of the program draws an ID earlier.
TEST(ObjectInstanceID, FirstRunTimeIDOfTheProcessIsMinusTwelve)
{
    EXPECT_EQ(-12, s_FirstInstanceIDOfProcess);
}

// The reserved operation of the shared slot order is the shared empty one: called on an object
// that overrides nothing, it leaves the flag word, the ID and the name as they were.
TEST_F(ObjectTest, TheReservedHookLeavesTheObjectAsItWas)
{
    ObjectTestsThing* thing = Object::Produce<ObjectTestsThing>(0, kMemResource);
    // Non-zero hide flags give the flag word something that the hook could lose.
    thing->SetHideFlags(5);
    const uint32_t flags = thing->GetFlagWord();
    const int32_t id = thing->GetInstanceID();
    Object& asObject = *thing;
    asObject.ReservedHook();
    EXPECT_EQ(flags, thing->GetFlagWord());
    EXPECT_EQ(id, thing->GetInstanceID());
    EXPECT_STREQ("", thing->GetName());
    EXPECT_EQ(0, thing->cleanups);
    Object::DestroyAndFree(thing);
}

// Label, type index, persistent bit and hide flags share one word, so each store must leave its
// neighbours alone. Hide flags keep the low seven bits: 200 is 128 + 64 + 8, the 128 is dropped
// and 72 stays, while 128 alone becomes 0.
TEST_F(ObjectTest, FlagWordCarriesLabelTypeAndSevenHideFlagBits)
{
    ObjectTestsThing* thing = Object::Produce<ObjectTestsThing>(0, kMemResource);
    EXPECT_EQ(kMemResource, thing->GetMemoryLabel());
    EXPECT_EQ(ObjectTestsThing::GetTypeStatic()->runtimeTypeIndex, thing->GetRuntimeTypeIndex());
    EXPECT_STREQ("ObjectTestsThing", thing->GetTypeName());
    EXPECT_TRUE(thing->Is<EditorExtension>());
    EXPECT_FALSE(thing->Is<GameManager>());

    struct Case
    {
        uint32_t value;
        uint32_t stored;
    };
    const Case cases[] = { { 200, 72 }, { 127, 127 }, { 128, 0 }, { 64, 64 }, { 0, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        thing->SetHideFlags(c.value);
        EXPECT_EQ(c.stored, thing->GetHideFlags());
        // A value wider than seven bits must not spill into the label or the persistent bit, which
        // is why both are read again after each store.
        EXPECT_EQ(kMemResource, thing->GetMemoryLabel());
        EXPECT_FALSE(thing->IsPersistent());
    }
    thing->SetPersistent(true);
    EXPECT_EQ(Object::kPersistentBit, thing->GetFlagWord() & Object::kPersistentBit);
    thing->SetPersistent(false);
    Object::DestroyAndFree(thing);

    // Built directly and not through Produce, so nothing has given it a type index or an ID. The
    // index then reads 2047, eleven bits all set, and the ID reads 0.
    ObjectTestsThing unassigned(kMemBaseObject);
    EXPECT_EQ(2047u, unassigned.GetRuntimeTypeIndex());
    EXPECT_EQ(0, unassigned.GetInstanceID());
}

// Eight bytes is one virtual table pointer on a 64-bit target. A field placed ahead of the ID
// would shift it and mislead code that reads the ID at this offset.
TEST_F(ObjectTest, InstanceIDSitsRightAfterTheVirtualTable)
{
    ObjectTestsThing thing(kMemBaseObject);
    thing.SetInstanceID(-1234);
    int32_t atOffset;
    std::memcpy(&atOffset, reinterpret_cast<const char*>(&thing) + GetOffsetOfInstanceIDInCPlusPlusObject(), sizeof atOffset);
    EXPECT_EQ(8, GetOffsetOfInstanceIDInCPlusPlusObject());
    EXPECT_EQ(-1234, atOffset);
}

// The ID counter serves as the witness: if before is -40, the next draw must be -42. A refused
// creation that had drawn an ID would make it -44.
TEST_F(ObjectTest, CreateOfTypeRefusesAbstractTypesWithoutUsingAnID)
{
    const int32_t before = NewInstanceID();
    EXPECT_EQ(nullptr, Object::CreateOfType(nullptr, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::CreateOfType(GlobalGameManager::GetTypeStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::CreateOfType(Object::GetTypeStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(before - 2, NewInstanceID());
}

// The mode decides whether the new object enters the ID map; the ID and the type index are set
// either way. The given IDs 5000, 5002 and 5004 are positive, so they cannot meet the negative
// ones drawn at run time.
TEST_F(ObjectTest, CreateOfTypeWithAGivenIDRegistersByMode)
{
    struct Case
    {
        ObjectCreationMode mode;
        bool registered;
    };
    const Case cases[] = { { kCreateObjectDefault, true }, { kCreateObjectDefaultNoLock, true }, { kCreateObjectFromNonMainThread, false } };
    int32_t id = 5000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        const size_t mapSize = GetInstanceIDMap().size();
        Object* o = Object::CreateOfType(ObjectTestsThing::GetTypeStatic(), id, kMemBaseObject, c.mode);
        ASSERT_NE(nullptr, o);
        EXPECT_EQ(id, o->GetInstanceID());
        EXPECT_EQ(ObjectTestsThing::GetTypeStatic()->runtimeTypeIndex, o->GetRuntimeTypeIndex());
        EXPECT_EQ(c.registered, Object::IDToPointer(id) == o);
        EXPECT_EQ(mapSize + (c.registered ? 1 : 0), GetInstanceIDMap().size());
        // An object that never entered the map is deleted by the call for unregistered objects,
        // and the map must end at its old size on both paths.
        if (c.registered)
            Object::DestroyAndFree(o);
        else
            Object::DeleteUnregistered(o);
        EXPECT_EQ(mapSize, GetInstanceIDMap().size());
        id += 2;
    }
}

// The map is asked first, and only a positive ID that it lacks goes on to the manager. Zero, the
// unused negative ID -4 and the live object's ID are all answered without a load request; 77
// causes exactly one.
TEST_F(ObjectTest, DereferenceAsksThePersistentManagerOnlyForPositiveMisses)
{
    RecordingPersistentManager pm;
    ScopedPersistentManager scope(&pm);
    ObjectTestsThing* live = Make();
    EXPECT_EQ(nullptr, DereferenceInstanceID(0));
    EXPECT_EQ(nullptr, DereferenceInstanceID(-4));
    EXPECT_EQ(live, DereferenceInstanceID(live->GetInstanceID()));
    EXPECT_EQ(live, static_cast<ObjectTestsThing*>(PPtr<ObjectTestsThing>(live)));
    // The ID resolves, but the object is not a GameManager, so the typed pointer yields null and
    // not a wrongly cast object.
    EXPECT_EQ(nullptr, static_cast<GameManager*>(PPtr<GameManager>(live->GetInstanceID())));
    EXPECT_TRUE(pm.loadRequests.empty());
    EXPECT_EQ(nullptr, DereferenceInstanceID(77));
    EXPECT_EQ(std::vector<int32_t>{ 77 }, pm.loadRequests);
    EXPECT_EQ(nullptr, InstanceIDToObjectThreadSafe(live->GetInstanceID() - 2000, 1));
    EXPECT_EQ(live, InstanceIDToObjectThreadSafe(live->GetInstanceID(), 1));

    int32_t ids[] = { live->GetInstanceID(), 12345, -9999 };
    // IDs that lead to an object in memory become 0, and others stay: 12345 names nothing here and
    // is kept.
    ZeroLiveInstanceIDs(ids, 3);
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(12345, ids[1]);
    EXPECT_TRUE(IsObjectAvailable(live->GetInstanceID()));
    EXPECT_FALSE(IsObjectAvailable(12345));
    Object::DestroyAndFree(live);
    EXPECT_EQ(nullptr, DereferenceInstanceID(ids[0]));
}

// The manager hears nothing about the plain object, while the persistent one is reported with its
// ID and true. The ID is copied beforehand because the object cannot be asked once it is freed.
TEST_F(ObjectTest, DestroyTellsThePersistentManagerAboutPersistentObjectsOnly)
{
    RecordingPersistentManager pm;
    ScopedPersistentManager scope(&pm);
    ObjectTestsThing* plain = Make();
    ObjectTestsThing* asset = Make();
    asset->SetPersistent(true);
    const int32_t assetID = asset->GetInstanceID();
    bool destroyed = false;
    plain->destroyedFlag = &destroyed;
    Object::DestroyAndFree(plain);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(pm.goingAway.empty());
    Object::DestroyAndFree(asset);
    ASSERT_EQ(1u, pm.goingAway.size());
    EXPECT_EQ(assetID, pm.goingAway[0].first);
    EXPECT_TRUE(pm.goingAway[0].second);

    ObjectTestsThing* byID = Make();
    const int32_t id = byID->GetInstanceID();
    // Destroying by ID does reach the manager although this object was never marked persistent;
    // the recorded flag is then false.
    Object::DestroyByInstanceID(id);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    ASSERT_EQ(2u, pm.goingAway.size());
    EXPECT_FALSE(pm.goingAway[1].second);
}

// PrepareForDelete takes the object out of use but leaves its memory, so the fields can still be
// read afterwards. The destroy event, kind 2, runs while the ID still resolves; by the end the
// event list is gone, the map entry is removed, cleanup has run once and the ID is 0.
TEST_F(ObjectTest, PrepareForDeleteUnhooksInOrder)
{
    EventLog log;
    s_EventLog = &log;
    ObjectTestsThing* thing = Make();
    const int32_t id = thing->GetInstanceID();
    Object::AddEvent(thing, &EventA, const_cast<char*>("x"));
    {
        // The map lock is held for the whole call and let go before the checks look the ID up
        // again.
        AutoLockObjectMap lock;
        Object::PrepareForDelete(thing);
    }
    EXPECT_EQ(std::vector<std::string>{ "A:x:2" }, log.calls);
    EXPECT_TRUE(log.idResolvedDuringDestroy);
    EXPECT_EQ(nullptr, thing->GetEventList());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(1, thing->cleanups);
    EXPECT_EQ(0, thing->GetInstanceID());
    // With its ID at 0 and no map entry left, the object is freed by the call for unregistered
    // objects.
    Object::DeleteUnregistered(thing);
}

// A callback may remove its own node or one the walk has not reached. The walk must neither stop
// early nor call a removed node: when z removes x, the log is z, y.
TEST_F(ObjectTest, EventsRunNewestFirstAndSurviveRemovalDuringTheWalk)
{
    struct Case
    {
        const char* name;
        const char* removeFromFirst; // user data of the node that the first callback removes
        std::vector<std::string> expected;
    };
    // Nodes are added x, y, z: the walk meets z, y, x.
    const Case cases[] = {
        { "nothing removed", nullptr, { "A:z:5", "A:y:5", "A:x:5" } },
        { "first removes itself", "z", { "A:z:5", "A:y:5", "A:x:5" } },
        { "first removes a later node", "x", { "A:z:5", "A:y:5" } },
    };
    static const char* kNames[] = { "x", "y", "z" };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EventLog log;
        s_EventLog = &log;
        ObjectTestsThing* thing = Make();
        for (const char* n : kNames)
            Object::AddEvent(thing, &EventA, const_cast<char*>(n));
        if (c.removeFromFirst != nullptr)
        {
            log.removeCallback = &EventA;
            // User data is an untyped pointer, so the case's name is turned back into the very
            // kNames pointer that AddEvent was given.
            for (const char* n : kNames)
                if (std::string(n) == c.removeFromFirst)
                    log.removeUserData = const_cast<char*>(n);
        }
        Object::InvokeEvent(thing, 5);
        EXPECT_EQ(c.expected, log.calls);
        if (c.removeFromFirst != nullptr)
        {
            EXPECT_FALSE(Object::HasEvent(thing, &EventA, log.removeUserData));
        }
        // A second walk sees only what is left, each once.
        log.calls.clear();
        Object::InvokeEvent(thing, 5);
        EXPECT_EQ(c.removeFromFirst != nullptr ? 2u : 3u, log.calls.size());
        // Destruction fires the destroy event at the nodes that are left, so the log must still be
        // alive here.
        Object::DestroyAndFree(thing);
    }
}

// The callback is the same for both nodes, so the user data alone tells them apart. Removing a
// pair that was never added changes nothing.
TEST_F(ObjectTest, RemoveEventTakesOnlyTheMatchingPair)
{
    EventLog log;
    s_EventLog = &log;
    ObjectTestsThing* thing = Make();
    Object::AddEvent(thing, &EventA, const_cast<char*>("x"));
    Object::AddEvent(thing, &EventA, const_cast<char*>("y"));
    Object::RemoveEvent(thing, &EventA, const_cast<char*>("nobody"));
    EXPECT_TRUE(Object::HasEvent(thing, &EventA, "x"));
    Object::RemoveEvent(thing, &EventA, const_cast<char*>("x"));
    EXPECT_FALSE(Object::HasEvent(thing, &EventA, "x"));
    EXPECT_TRUE(Object::HasEvent(thing, &EventA, "y"));
    Object::DestroyAndFree(thing);
}

TEST_F(ObjectTest, FindObjectsOfTypeSortsByInstanceID)
{
    // Objects other tests of this program left alive count too: only the ones made here are
    // checked.
    dynamic_array<int32_t> earlier(kMemTempAlloc);
    Object::FindInstanceIDsOfType(Object::GetTypeStatic(), earlier, true);
    ObjectTestsThing* a = Make();
    ObjectTestsThing* b = Make();
    ObjectTestsManager* m = Object::Produce<ObjectTestsManager>();
    dynamic_array<Object*> things(kMemTempAlloc);
    Object::FindObjectsOfType(ObjectTestsThing::GetTypeStatic(), things, true);
    // The count is exact, so one ObjectTestsThing left alive by another test would fail it.
    ASSERT_EQ(2u, things.size());
    EXPECT_EQ(b, things[0]); // the later one has the lower ID
    EXPECT_EQ(a, things[1]);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(Object::GetTypeStatic(), ids, true);
    // Asking for the base type finds objects of derived types too, hence the two things and the
    // manager on top of the earlier count.
    ASSERT_EQ(earlier.size() + 3u, ids.size());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    std::vector<int32_t> mine;
    for (int32_t id : ids)
        if (id == a->GetInstanceID() || id == b->GetInstanceID() || id == m->GetInstanceID())
            mine.push_back(id);
    // IDs fall as objects are made, so ascending order is newest first: with a at -40, b at -42
    // and m at -44 the result is m, b, a.
    EXPECT_EQ((std::vector<int32_t>{ m->GetInstanceID(), b->GetInstanceID(), a->GetInstanceID() }), mine);
    dynamic_array<Object*> none(kMemTempAlloc);
    // A null type finds nothing and leaves the array empty.
    Object::FindObjectsOfType(nullptr, none);
    EXPECT_TRUE(none.empty());
    Object::DestroyAndFree(a);
    Object::DestroyAndFree(b);
    Object::DestroyAndFree(m);
}

TEST_F(ObjectTest, CachedScriptObjectGoesThroughTheScriptHost)
{
    // Static because the host's callbacks are lambdas without captures, which can reach only
    // static or global data.
    static std::vector<std::string> s_calls;
    s_calls.clear();
    ScriptObjectInterface host;
    host.acquire = [](ManagedObjectHandle& h, void*) {
        s_calls.push_back("acquire");
        h.handle = 7;
    };
    host.release = [](ManagedObjectHandle& h) {
        s_calls.push_back("release");
        h = ManagedObjectHandle();
    };
    host.clearNativePointer = [](void* o) { s_calls.push_back(std::string("clear:") + static_cast<const char*>(o)); };
    const ScriptObjectInterface previous = GetScriptObjectInterface();
    SetScriptObjectInterface(host);
    ObjectTestsThing* thing = Make();
    thing->SetCachedScriptObject(const_cast<char*>("wrapper"));
    EXPECT_EQ(7, thing->GetCachedScriptObjectHandle().handle);
    // The acquire callback sets the handle number alone, so the kind comes from the object's side
    // of the call.
    EXPECT_EQ(2, thing->GetCachedScriptObjectHandle().kind);
    // This must happen while the test's host is still installed, or the release would go to the
    // previous one. The wrapper's pointer is cleared before the handle is released.
    Object::DestroyAndFree(thing); // releases the handle and clears the wrapper's pointer
    SetScriptObjectInterface(previous);
    EXPECT_EQ((std::vector<std::string>{ "acquire", "clear:wrapper", "release" }), s_calls);
}

// The runtime's handles are unsigned 32-bit values: those from 2^31 up, the largest among them,
// are kept whole and are handles like any other, released when the object goes.
TEST_F(ObjectTest, CachedScriptObjectHandlesPast2To31RoundTrip)
{
    // Puts the previous host back at the end of each pass, so the test's callbacks do not stay
    // installed for later tests.
    struct HostScope
    {
        explicit HostScope(const ScriptObjectInterface& host) : previous(GetScriptObjectInterface()) { SetScriptObjectInterface(host); }
        ~HostScope() { SetScriptObjectInterface(previous); }
        ScriptObjectInterface previous;
    };
    static uint32_t s_next;
    static std::vector<int64_t> s_released;
    const uint32_t values[] = { 0x80000000u, 0x80000005u, 0xFFFFFFFEu, 0xFFFFFFFFu };
    for (uint32_t value : values)
    {
        SCOPED_TRACE(value);
        s_next = value;
        s_released.clear();
        ScriptObjectInterface host;
        host.acquire = [](ManagedObjectHandle& h, void*) { h.handle = s_next; };
        host.release = [](ManagedObjectHandle& h) {
            // Logged before the reset, which would wipe the number.
            s_released.push_back(h.handle);
            h = ManagedObjectHandle();
        };
        const HostScope scope(host);
        ObjectTestsThing* thing = Make();
        thing->SetCachedScriptObject(const_cast<char*>("wrapper"));
        // A reference into the object, so it may be read only until DestroyAndFree.
        const ManagedObjectHandle& handle = thing->GetCachedScriptObjectHandle();
        // Compared as 64-bit: 0xFFFFFFFF must read 4294967295. Kept in a signed 32-bit field it
        // would come back as -1 and fail here.
        EXPECT_EQ(int64_t(value), handle.handle);
        EXPECT_EQ(value, uint32_t(handle.handle));
        EXPECT_TRUE(handle.HasTarget());
        Object::DestroyAndFree(thing);
        EXPECT_EQ((std::vector<int64_t>{ int64_t(value) }), s_released) << "released once, with its whole value";
    }
}

// Each set hands back the value it replaces, so a caller can restore it and nest such scopes.
TEST_F(ObjectTest, ImmediateDestroyGuardReturnsThePreviousValue)
{
    EXPECT_EQ(0u, SetImmediateDestroyForbidden(1));
    EXPECT_EQ(1u, IsImmediateDestroyForbidden());
    // Back to 0 as well for the tests that follow, since the setting outlasts this one.
    EXPECT_EQ(1u, SetImmediateDestroyForbidden(0));
    EXPECT_EQ(0u, IsImmediateDestroyForbidden());
}
