// The object, game object and component calls as script code makes them: resolved by name with
// their parameter lists and called with managed arguments.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Objects/TagManager.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"

using namespace bindingstest;
using namespace scripthosttest;

namespace objectbindingstests
{
// These are function types for Resolve. The first parameter is the receiver, and a returned string
// or object carries a reference that the test takes over with AdoptString or Adopt. This one fits
// ToString, get_name and get_tag alike.
typedef ScriptString* ObjectToText(ScriptObject*);
typedef void DestroyCall(ScriptObject*, float);
typedef ScriptObject* QueryChildren(ScriptObject*, ScriptObject*, int32_t);
// Also used for GetComponent, which has the same shape: receiver and type in, one component out.
typedef ScriptObject* QueryParents(ScriptObject*, ScriptObject*);
// Of the four flags, the first makes the result an array of the searched type, the second searches
// the hierarchy instead of the object alone, and the third includes inactive objects. The walks to
// the parents below pass 1 for the fourth.
typedef ScriptObject* QueryAll(ScriptObject*, ScriptObject*, int32_t, int32_t, int32_t, int32_t, ScriptObject*);

// The names of the game objects owning the components of a managed array.
std::vector<std::string> OwnerNames(ScriptObject* arrayObject)
{
    std::vector<std::string> names;
    ScriptArray* array = static_cast<ScriptArray*>(arrayObject);
    // Keeps the order of the array, so callers can check search order too. A null slot would raise
    // in RequireNative, so this suits just results in which every match has a managed object.
    for (size_t i = 0; i < GetScriptingArrayLength(array); ++i)
        names.push_back(RequireNative<Component>(array->At<ScriptObject*>(i))->GetGameObject().GetName());
    return names;
}
} // namespace objectbindingstests

using namespace objectbindingstests;

// Covers both kinds of null, a null reference and a wrapper whose native object is gone, and shows
// which calls tolerate them and which raise.
TEST(ObjectBindings, DestroyedOrNullObjectsAreNullForEveryCall)
{
    BindingsScope host;
    GameObject* go = host.Make("Doomed");
    // Holds the wrapper, because the test goes on using it after the native object has been
    // destroyed.
    ScriptRef<ScriptObject> managed(Managed(go));
    auto destroy = Resolve<DestroyCall>("OrvexEngine.Object::Destroy(OrvexEngine.Object,System.Single)");
    auto toText = Resolve<ObjectToText>("OrvexEngine.Object::ToString()");
    auto getName = Resolve<ObjectToText>("OrvexEngine.Object::get_name()");

    EXPECT_EQ("Doomed (OrvexEngine.GameObject)", AdoptString(toText(managed.Get())));
    EXPECT_FALSE(Catch([&] { destroy(nullptr, 0.0f); }).raised); // Destroy(null) does nothing
    DestroyObjectHighLevel(go, true);

    EXPECT_EQ("null", AdoptString(toText(managed.Get())));
    EXPECT_EQ("null", AdoptString(toText(nullptr)));
    // The cast gives both list elements the same type; a bare nullptr would keep the list's type
    // from being deduced.
    for (ScriptObject* receiver : { managed.Get(), static_cast<ScriptObject*>(nullptr) })
    {
        const Raised r = Catch([&] { AdoptString(getName(receiver)); });
        EXPECT_TRUE(r.raised);
        EXPECT_EQ("System.NullReferenceException", r.className);
        // The exception is raised without text, so the class name is all a script can go by.
        EXPECT_EQ("", r.message);
    }
    EXPECT_FALSE(Catch([&] { destroy(managed.Get(), 0.0f); }).raised);
}

// Short calls that need little set-up, checked together. Receivers are passed first although the
// script signatures do not list them.
TEST(ObjectBindings, SmallObjectCalls)
{
    BindingsScope host;
    auto offset = Resolve<int32_t()>("OrvexEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()");
    auto exists = Resolve<int32_t(int32_t)>("OrvexEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)");
    auto dontDestroy = Resolve<void(ScriptObject*)>("OrvexEngine.Object::DontDestroyOnLoad(OrvexEngine.Object)");
    auto setName = Resolve<void(ScriptObject*, ScriptString*)>("OrvexEngine.Object::set_name(System.String)");
    auto hideFlags = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Object::get_hideFlags()");
    auto setHideFlags = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.Object::set_hideFlags(OrvexEngine.HideFlags)");
    // Pins the offset, since a change in the layout of Object would alter what the script side is
    // told.
    EXPECT_EQ(8, offset());
    EXPECT_EQ(0, exists(0));
    GameObject* go = host.Make("Named");
    EXPECT_EQ(1, exists(go->GetInstanceID()));
    // A newly made ID has no object yet, so it misses in the object map and no open file knows it
    // either.
    EXPECT_EQ(0, exists(NewInstanceID()));
    EXPECT_FALSE(Catch([&] { dontDestroy(nullptr); }).raised);
    // The temporary reference to the string lives until the end of the statement, which covers the
    // call.
    setName(Managed(go), ScriptStringNew("Renamed").Get());
    EXPECT_STREQ("Renamed", go->GetName());
    setHideFlags(Managed(go), 61);
    EXPECT_EQ(61, hideFlags(Managed(go)));
}

// A stored object counts as existing only once its file is open; asking never opens one.
TEST(ObjectBindings, AStoredObjectExistsOnlyOnceItsFileIsOpen)
{
    BindingsScope host;
    PersistentTestScope persistent;
    ScopedTempFolder folder;
    PersistentManager& pm = persistent.Manager();
    auto exists = Resolve<int32_t(int32_t)>("OrvexEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)");
    const std::string path = WriteProbeFile(folder, "exists", { 1, 2 });
    // The file holds objects 1 and 2. An ID can also be had for object 3, which was not written,
    // and that gives the test a valid-looking ID with nothing behind it.
    const int32_t first = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 1);
    const int32_t second = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 2);
    const int32_t absent = pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 3);
    // Looks through all stream entries of the manager for an open one, which is how the test sees
    // whether a mere question caused a file to be read.
    auto anyFileOpen = [&] {
        for (size_t i = 0; i < pm.GetStreamCount(); ++i)
            if (pm.GetStreamEntry(static_cast<int32_t>(i)).stream != nullptr)
                return true;
        return false;
    };

    EXPECT_EQ(0, exists(second)) << "its file is not open yet";
    EXPECT_FALSE(anyFileOpen()) << "the question read the file";

    // Resolving the PPtr loads the first object and thereby opens the file.
    StoredProbe* loaded = PPtr<StoredProbe>(first);
    ASSERT_NE(nullptr, loaded);
    ASSERT_TRUE(anyFileOpen());
    // With the second object still not in memory, an answer of 1 for it below can come only from
    // the open file and not from the object map.
    ASSERT_EQ(nullptr, Object::IDToPointer(second)) << "only the first object is read";
    struct Case
    {
        int32_t id;
        int32_t expected;
    } cases[] = { { first, 1 }, { second, 1 }, { absent, 0 } };
    // The three cases take different ways through the call: the first is found in memory, the
    // second in the open file, and the third is in neither although its file is open.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.expected, exists(c.id));
    }
    Object::DestroyAndFree(loaded);
}

// The tree is Root with the children Off and On, and Below under Off. Scripts sit on Below and On,
// so the component found tells which way the search went.
TEST(ObjectBindings, GetComponentInChildrenWithoutInactiveSkipsAnInactiveChildAndItsSubtree)
{
    BindingsScope host;
    ScriptClass* script = Classes().plain;
    GameObject* root = host.Make("Root");
    GameObject* off = host.Make("Off", root);
    GameObject* below = host.Make("Below", off);
    GameObject* on = host.Make("On", root);
    AddScript(*below, script);
    AddScript(*on, script);
    // Clears the flag of Off alone. Below keeps its own active flag but is inactive in the
    // hierarchy, and the cases depend on that difference.
    off->SetActive(false);
    auto inChildren = Resolve<QueryChildren>("OrvexEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)");

    struct Case { GameObject* start; int32_t includeInactive; GameObject* expected; };
    const Case cases[] = {
        { root, 0, on },      // Off and Below are skipped
        { root, 1, below },   // depth first, in child order
        { off, 0, below },    // an inactive start is searched, and its children by their own flags
        { below, 0, below },  // a start inactive in the hierarchy is searched itself
    };
    // From Root without inactive objects, Off is passed over together with Below, and On is found.
    // With them, Off has no script itself, so its child Below comes before On.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.start->GetName()) + " inactive " + std::to_string(c.includeInactive));
        ScriptRef<ScriptObject> found = Adopt(inChildren(Managed(c.start), TypeOf(script), c.includeInactive));
        ASSERT_TRUE(found);
        EXPECT_EQ(c.expected, &RequireNative<Component>(found.Get())->GetGameObject());
    }
}

// The chain is Top, Middle, Leaf, with Middle switched off and scripts on Top and Middle. It shows
// that an inactive level is left out of the result but does not end the walk.
TEST(ObjectBindings, ParentSearchesSkipInactiveLevelsAndReachTheirParents)
{
    BindingsScope host;
    ScriptClass* script = Classes().plain;
    GameObject* top = host.Make("Top");
    GameObject* middle = host.Make("Middle", top);
    GameObject* leaf = host.Make("Leaf", middle);
    AddScript(*top, script);
    AddScript(*middle, script);
    middle->SetActive(false);
    auto inParent = Resolve<QueryParents>("OrvexEngine.GameObject::GetComponentInParent(System.Type)");
    auto all = Resolve<QueryAll>("OrvexEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)");

    // Leaf has no script and Middle is inactive, so the search has to go past both to reach Top.
    ScriptRef<ScriptObject> found = Adopt(inParent(Managed(leaf), TypeOf(script)));
    ASSERT_TRUE(found);
    EXPECT_EQ(top, &RequireNative<Component>(found.Get())->GetGameObject());

    ScriptRef<ScriptObject> inactiveToo = Adopt(all(Managed(leaf), TypeOf(script), 1, 1, 1, 1, nullptr));
    // Results come nearest first. The extra parentheses keep the macro from splitting the braces
    // at the comma.
    EXPECT_EQ((std::vector<std::string>{ "Middle", "Top" }), OwnerNames(inactiveToo.Get()));
    ScriptRef<ScriptObject> activeOnly = Adopt(all(Managed(leaf), TypeOf(script), 1, 1, 0, 1, nullptr));
    EXPECT_EQ((std::vector<std::string>{ "Top" }), OwnerNames(activeOnly.Get()));
    // The first flag was 1, so the array's element class is the script class that was asked for
    // and not a common base.
    EXPECT_EQ(script, static_cast<ScriptArray*>(activeOnly.Get())->m_Class->elementClass);

    // The start of a walk to the parents is one of its levels: inactive, it counts only when
    // inactive objects are included.
    struct StartCase
    {
        int32_t includeInactive;
        std::vector<std::string> owners;
    };
    for (const StartCase& c : { StartCase{ 0, { "Top" } }, StartCase{ 1, { "Middle", "Top" } } })
    {
        SCOPED_TRACE(c.includeInactive);
        ScriptRef<ScriptObject> fromMiddle = Adopt(all(Managed(middle), TypeOf(script), 1, 1, c.includeInactive, 1, nullptr));
        EXPECT_EQ(c.owners, OwnerNames(fromMiddle.Get()));
    }
    // The single lookup follows the same rule as the list: the inactive start is skipped and its
    // parent is returned.
    ScriptRef<ScriptObject> firstAbove = Adopt(inParent(Managed(middle), TypeOf(script)));
    ASSERT_TRUE(firstAbove);
    EXPECT_EQ(top, &RequireNative<Component>(firstAbove.Get())->GetGameObject());
    // A lookup on the object alone does not ask about activity.
    ScriptRef<ScriptObject> own = Adopt(all(Managed(middle), TypeOf(script), 1, 0, 0, 1, nullptr));
    // Middle is inactive and the third flag is 0, yet its script is returned, because the second
    // flag is 0 and no hierarchy is walked.
    EXPECT_EQ((std::vector<std::string>{ "Middle" }), OwnerNames(own.Get()));
}

// Two scripts of the same class on one object give a result count of 2, which the list cases below
// compare with their array lengths.
TEST(ObjectBindings, ComponentQueriesRaiseForANullTypeAndFillLists)
{
    BindingsScope host;
    ScriptClass* script = Classes().plain;
    GameObject* go = host.Make("Holder");
    AddScript(*go, script);
    AddScript(*go, script);
    auto getComponent = Resolve<QueryParents>("OrvexEngine.GameObject::GetComponent(System.Type)");
    auto forList = Resolve<void(ScriptObject*, ScriptObject*, ScriptObject*)>(
        "OrvexEngine.Component::GetComponentsForListInternal(System.Type,System.Object)");

    // A missing type is an argument error with a text of its own, unlike a missing receiver, which
    // raises the null reference exception.
    const Raised r = Catch([&] { Adopt(getComponent(Managed(go), nullptr)); });
    EXPECT_EQ("System.ArgumentException", r.className);
    EXPECT_EQ("Type cannot be null.", r.message);

    ScriptClass* listClass = ScriptClassInflate(ScriptGetCorlibClasses().list, { EngineClass("Component") });
    ScriptClass* element = EngineClass("Component");
    struct Case { size_t itemsLength; size_t expectedItemsLength; bool sameArray; };
    const Case cases[] = {
        { 5, 5, true },   // long enough: kept, only size and version change
        { 1, 2, false },  // too short: replaced by one of exactly the count
    };
    // A list with room for 5 keeps its array and merely reports 2 elements. A list with room for 1
    // gets a new array of length 2.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.itemsLength);
        ScriptRef<ScriptObject> list = ScriptObjectNew(listClass);
        ScriptList* l = static_cast<ScriptList*>(list.Get());
        l->m_Items = ScriptArrayNew(element, c.itemsLength);
        ScriptArray* before = l->m_Items.Get();
        // An arbitrary starting value. The fill must raise it by exactly one, to 8, because
        // enumerators compare the version to notice that the list has changed.
        l->m_Version = 7;
        // The call goes through the component at index 0, which is not one of the scripts, so the
        // search covers its whole game object. The first match is then the component at index 1.
        forList(Managed(go->GetComponentPtrAtIndex(0)), TypeOf(script), list.Get());
        EXPECT_EQ(2, l->m_Size);
        EXPECT_EQ(8, l->m_Version);
        EXPECT_EQ(c.expectedItemsLength, ScriptArrayLength(l->m_Items.Get()));
        EXPECT_EQ(c.sameArray, l->m_Items.Get() == before);
        EXPECT_EQ(go->GetComponentPtrAtIndex(1), RequireNative<Component>(l->m_Items->At<ScriptObject*>(0)));
    }
}

// A script behaviour whose script is missing has no managed object: it keeps its place in the
// results as a null slot, in the new array and in a filled list alike.
TEST(ObjectBindings, AMatchWithoutAManagedObjectKeepsItsSlotAsNull)
{
    BindingsScope host;
    GameObject* go = host.Make("Holder");
    MonoBehaviour* first = AddScript(*go, Classes().plain);
    AddComponent(*go, MonoBehaviour::GetTypeStatic()); // no script
    MonoBehaviour* last = AddScript(*go, Classes().plain);
    auto all = Resolve<QueryAll>("OrvexEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)");
    auto forList = Resolve<void(ScriptObject*, ScriptObject*, ScriptObject*)>(
        "OrvexEngine.Component::GetComponentsForListInternal(System.Type,System.Object)");
    ScriptObject* wanted = TypeOf(EngineClass("MonoBehaviour"));
    // The scriptless behaviour was added between the other two, so dropping its slot would shift
    // the last match and fail the comparison.
    const std::vector<Object*> expected{ first, nullptr, last };
    // Uses OptionalNative so that an empty slot becomes a null entry to compare, where OwnerNames
    // would raise.
    auto natives = [](ScriptArray* array, size_t count) {
        std::vector<Object*> out;
        for (size_t i = 0; i < count; ++i)
            out.push_back(OptionalNative(array->At<ScriptObject*>(i)));
        return out;
    };

    ScriptRef<ScriptObject> found = Adopt(all(Managed(go), wanted, 0, 0, 1, 0, nullptr));
    ASSERT_TRUE(found);
    ScriptArray* array = static_cast<ScriptArray*>(found.Get());
    ASSERT_EQ(3u, ScriptArrayLength(array));
    // Checks the raw slot as well, because OptionalNative also returns null for a wrapper whose
    // native object is gone, and the two must not be confused.
    EXPECT_EQ(nullptr, array->At<ScriptObject*>(1));
    EXPECT_EQ(expected, natives(array, 3));

    ScriptClass* element = EngineClass("Component");
    // The test gives this list no items array, so the fill has to supply one.
    ScriptRef<ScriptObject> list = ScriptObjectNew(ScriptClassInflate(ScriptGetCorlibClasses().list, { element }));
    forList(Managed(first), wanted, list.Get());
    ScriptList* l = static_cast<ScriptList*>(list.Get());
    ASSERT_EQ(3, l->m_Size);
    // The count is the list's size, as the items array behind it may be longer.
    EXPECT_EQ(expected, natives(l->m_Items.Get(), 3));
}

// The call returns nothing and writes its result one pointer before the address it is given, so
// passing the address of slot 1 fills slot 0.
TEST(ObjectBindings, FastPathStoresBeforeTheGivenAddressAndClearsTheSlotWhenItRaises)
{
    BindingsScope host;
    GameObject* go = host.Make("Fast");
    auto fast = Resolve<void(ScriptObject*, ScriptObject*, void*)>("OrvexEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)");
    // Marker values that are compared but not dereferenced. They show which slots were written and
    // which were left alone.
    ScriptObject* slots[2] = { reinterpret_cast<ScriptObject*>(1), reinterpret_cast<ScriptObject*>(2) };
    fast(Managed(go), TypeOf(EngineClass("Transform")), &slots[1]);
    // The stored pointer carries a reference like a returned one, so it is adopted here.
    ScriptRef<ScriptObject> result = Adopt(slots[0]);
    EXPECT_EQ(go->FindTransform(), OptionalNative(result.Get()));
    EXPECT_EQ(reinterpret_cast<ScriptObject*>(2), slots[1]);

    // Puts the marker back, so that the null found afterwards proves that the raising call cleared
    // the slot instead of leaving it as it was.
    slots[0] = reinterpret_cast<ScriptObject*>(1);
    EXPECT_EQ("System.NullReferenceException", Catch([&] { fast(nullptr, TypeOf(EngineClass("Transform")), &slots[1]); }).className);
    EXPECT_EQ(nullptr, slots[0]);
}

// The same unknown tag is treated in two ways: set_tag logs it and keeps the old tag, CompareTag
// raises with the same text.
TEST(ObjectBindings, TagsLogOnSetAndRaiseOnCompare)
{
    BindingsScope host;
    TagManager* made = nullptr;
    // A tag manager may be there already. One is made only if it is missing, and the end of the
    // test removes only what was made here.
    if (GetTagManagerPtr() == nullptr)
    {
        made = Object::Produce<TagManager>();
        made->ResetToDefaults();
        SetGameManager(kTagManagerSlot, made);
    }
    GameObject* go = host.Make("Tagged");
    auto setTag = Resolve<void(ScriptObject*, ScriptString*)>("OrvexEngine.GameObject::set_tag(System.String)");
    auto getTag = Resolve<ObjectToText>("OrvexEngine.GameObject::get_tag()");
    auto compare = Resolve<int32_t(ScriptObject*, ScriptString*)>("OrvexEngine.Component::CompareTag(System.String)");
    // CompareTag is called on the transform, which shows that a component answers with the tag of
    // its game object.
    ScriptObject* transform = Managed(go->FindTransform());

    setTag(Managed(go), ScriptStringNew("Player").Get());
    EXPECT_EQ("Player", AdoptString(getTag(Managed(go))));
    EXPECT_EQ(1, compare(transform, ScriptStringNew("Player").Get()));
    EXPECT_EQ(0, compare(transform, ScriptStringNew("Untagged").Get()));

    // Capturing begins after the valid calls, so the entries checked below stem from the two
    // failing ones.
    LogCapture log;
    setTag(Managed(go), ScriptStringNew("NoSuchTag").Get());
    setTag(Managed(go), nullptr);
    EXPECT_TRUE(log.Contains("Tag: NoSuchTag is not defined."));
    EXPECT_TRUE(log.Contains("Tag: tag name is null."));
    for (const CapturedLog& entry : log.Entries())
        EXPECT_EQ(go->GetInstanceID(), entry.instanceID);
    // Neither the unknown tag nor the null one replaced the tag set earlier.
    EXPECT_EQ("Player", AdoptString(getTag(Managed(go))));

    const Raised unknown = Catch([&] { compare(transform, ScriptStringNew("NoSuchTag").Get()); });
    EXPECT_EQ("OrvexEngine.OrvexException", unknown.className);
    EXPECT_EQ("Tag: NoSuchTag is not defined.", unknown.message);
    const Raised null = Catch([&] { compare(transform, nullptr); });
    EXPECT_EQ("System.NullReferenceException", null.className);
    if (made != nullptr)
    {
        // The slot is emptied before the manager is freed, so it does not point to a destroyed
        // object.
        SetGameManager(kTagManagerSlot, nullptr);
        Object::DestroyAndFree(made);
    }
}

// Compares script objects by address: the getters must return the one wrapper an object already
// has, not a second one for the same native object.
TEST(ObjectBindings, ComponentAndGameObjectTransforms)
{
    BindingsScope host;
    GameObject* go = host.Make("Holder");
    auto componentTransform = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Component::get_transform()");
    auto gameObjectTransform = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.GameObject::get_transform()");
    auto componentGameObject = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Component::get_gameObject()");
    ScriptObject* transform = Managed(go->FindTransform());
    EXPECT_EQ(transform, Adopt(gameObjectTransform(Managed(go))).Get());
    EXPECT_EQ(Managed(go), Adopt(componentGameObject(transform)).Get());

    // A transform made on its own has no game object, which is the state that must raise.
    Transform* detached = Object::Produce<Transform>();
    ScriptRef<ScriptObject> managedDetached(Managed(detached));
    const Raised r = Catch([&] { Adopt(componentTransform(managedDetached.Get())); });
    EXPECT_EQ("OrvexEngine.OrvexException", r.className);
    EXPECT_EQ("The component is not attached to any game object!", r.message);
    // No game object owns this transform, so the test has to free it itself.
    Object::DestroyAndFree(detached);
}

// Destroy with delay 0 acts in two steps: behaviours are disabled within the call, and the objects
// are destroyed when the next frame runs.
TEST(ObjectBindings, DestroyWithNoDelayDisablesTheBehavioursOfDirectChildrenOnly)
{
    BindingsScope host;
    GameObject* parent = host.Make("Parent");
    GameObject* child = host.Make("Child", parent);
    GameObject* grandchild = host.Make("Grandchild", child);
    MonoBehaviour* own = AddScript(*parent, Classes().plain);
    MonoBehaviour* direct = AddScript(*child, Classes().plain);
    MonoBehaviour* deeper = AddScript(*grandchild, Classes().plain);
    auto destroy = Resolve<DestroyCall>("OrvexEngine.Object::Destroy(OrvexEngine.Object,System.Single)");
    // Taken beforehand, because the pointer is no longer usable once the frame has destroyed the
    // object.
    const int32_t parentID = parent->GetInstanceID();
    destroy(Managed(parent), 0.0f);
    EXPECT_FALSE(own->GetEnabled());
    EXPECT_FALSE(direct->GetEnabled());
    // The disabling stops one level down, so the grandchild's behaviour stays enabled until the
    // object itself is destroyed.
    EXPECT_TRUE(deeper->GetEnabled());
    host.Frame(0.02); // the delayed destruction runs
    EXPECT_EQ(nullptr, Object::IDToPointer(parentID));
}

// Creation starts from a script object that exists already, and the native object is made for it.
// A null name gives "New Game Object".
TEST(ObjectBindings, CreatingAGameObjectBindsTheGivenScriptObject)
{
    BindingsScope host;
    auto create = Resolve<void(ScriptObject*, ScriptString*)>("OrvexEngine.GameObject::Internal_CreateGameObject(OrvexEngine.GameObject,System.String)");
    auto find = Resolve<ScriptObject*(ScriptString*)>("OrvexEngine.GameObject::Find(System.String)");
    struct Case { const char* name; const char* expected; };
    const Case cases[] = { { "Made", "Made" }, { nullptr, "New Game Object" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // This managed object has no native side yet; the create call supplies it.
        ScriptRef<ScriptObject> managed = ScriptObjectNew(EngineClass("GameObject"));
        create(managed.Get(), c.name ? ScriptStringNew(c.name).Get() : nullptr);
        GameObject* go = OptionalNative<GameObject>(managed.Get());
        ASSERT_NE(nullptr, go);
        EXPECT_STREQ(c.expected, go->GetName());
        EXPECT_NE(nullptr, go->FindTransform());
        // The binding is checked from both sides: the wrapper leads to the native object, and the
        // native object's cached wrapper is the one passed in.
        EXPECT_EQ(managed.Get(), GetCachedScriptingObject(go));
        // The leading slash asks for an object at the root, so "Made" is looked up as "/Made", and
        // Find must return the same wrapper.
        EXPECT_EQ(managed.Get(), Adopt(find(ScriptStringNew((std::string("/") + c.expected).c_str()).Get())).Get());
        // Removed at the end of the pass, so that it is not left behind for the next case.
        DestroyObjectHighLevel(go, true);
    }
}

// Covers a plain clone, a clone placed under a parent, and the difference between required and
// optional arguments.
TEST(ObjectBindings, ClonesAndImmediateDestruction)
{
    BindingsScope host;
    GameObject* source = host.Make("Source");
    GameObject* parent = host.Make("Holder");
    auto clone = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Object::Internal_CloneSingle(OrvexEngine.Object)");
    auto instantiate = Resolve<ScriptObject*(ScriptObject*, ScriptObject*, const Vector3f*, const Quaternionf*)>(
        "OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(OrvexEngine.Object,OrvexEngine.Transform,OrvexEngine.Vector3&,OrvexEngine.Quaternion&)");
    auto destroyImmediate = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.Object::DestroyImmediate(OrvexEngine.Object,System.Boolean)");

    ScriptRef<ScriptObject> copy = Adopt(clone(Managed(source)));
    GameObject* copied = OptionalNative<GameObject>(copy.Get());
    ASSERT_NE(nullptr, copied);
    EXPECT_STREQ("Source(Clone)", copied->GetName());

    // Three different components, so a mix-up of axes would show when y is compared with 2.
    const Vector3f position(1.0f, 2.0f, 3.0f);
    const Quaternionf rotation = Quaternionf::Identity();
    // The parent is given as a transform and not as a game object, matching the script signature.
    ScriptRef<ScriptObject> placed = Adopt(instantiate(Managed(source), Managed(parent->FindTransform()), &position, &rotation));
    GameObject* placedGo = OptionalNative<GameObject>(placed.Get());
    ASSERT_NE(nullptr, placedGo);
    EXPECT_EQ(parent->FindTransform(), placedGo->FindTransform()->GetParent());
    EXPECT_EQ(2.0f, placedGo->FindTransform()->GetPosition().y);

    // Required arguments raise; a null object to destroy does nothing.
    EXPECT_EQ("System.NullReferenceException", Catch([&] { Adopt(clone(nullptr)); }).className);
    // A null parent raises even though the source is valid, so the parented call cannot stand in
    // for the plain one.
    EXPECT_EQ("System.NullReferenceException",
              Catch([&] { Adopt(instantiate(Managed(source), nullptr, &position, &rotation)); }).className);
    EXPECT_FALSE(Catch([&] { destroyImmediate(nullptr, 0); }).raised);
    // The ID is read while the object is alive; afterwards the map lookup by ID is the way to show
    // that it is gone.
    const int32_t copiedID = copied->GetInstanceID();
    destroyImmediate(copy.Get(), 0);
    // No frame runs in between, which sets this call apart from Destroy.
    EXPECT_EQ(nullptr, Object::IDToPointer(copiedID));
    DestroyObjectHighLevel(placedGo, true);
}
