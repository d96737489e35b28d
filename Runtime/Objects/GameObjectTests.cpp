/*
 * Drives game objects through a probe component that writes each wake-up, deactivation and handled
 * message to one shared log, then compares that log with the expected order. The fixture builds
 * game objects with a transform and a probe, remembers them by instance ID and tears them down
 * after the test. Several tests edit a component list or a flag directly to create a broken state,
 * then call the repair or wake-up code and check the result. The last tests need no game object
 * and cover the numbering of messages and the handler table.
 */
#include "Runtime/Objects/GameObject.h"

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gameobject_tests
{
// Shared by the probes of a test, so entries from different game objects keep their relative
// order. Make wakes probes too, so tests clear the log after building their objects.
std::vector<std::string> s_Log;

// Records what the game object does to it: "<game object>:<event>".
class GameObjectTestsProbe : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(GameObjectTestsProbe, Component)
public:
    explicit GameObjectTestsProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    // The mode is part of the entry, so a wake-up with mode 8 reads "root:awake8". The hook runs
    // after the entry is written: whatever it triggers is logged behind it.
    void AwakeAfterLoad(int32_t mode) override
    {
        s_Log.push_back(Owner() + ":awake" + std::to_string(mode));
        if (onAwake)
            onAwake();
    }
    void Deactivate(int32_t mode) override
    {
        s_Log.push_back(Owner() + ":deactivate" + std::to_string(mode));
        if (onDeactivate)
            onDeactivate();
    }
    // The two masks test both directions: mask is what this probe asks for, appliedMask is what
    // the game object hands back after combining the masks of its components.
    uint32_t ComputeMessageMask() const override { return mask; }
    void ApplyMessageMask(uint32_t m) override { appliedMask = m; }
    // Read at the moment of the event, so a probe that is already detached logs "-" instead of
    // following a null pointer.
    std::string Owner() const { return GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetName() : "-"; }

    // Serves more than one message and does not record which, so a transform change is logged as
    // ":layers" as well.
    static void OnLayers(void* receiver, int32_t, MessageData&)
    {
        s_Log.push_back(static_cast<GameObjectTestsProbe*>(receiver)->Owner() + ":layers");
    }
    // Runs through the class options given at registration. The derived probe registers nothing
    // itself, so its handling of these messages rests on inheritance from this type.
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kLayersChanged, &OnLayers, nullptr);
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &OnLayers, &BuiltinTypes::Int);
        // Wrong parameter type: reported and disabled.
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kApplicationPause, &OnLayers, &BuiltinTypes::Int);
    }

    uint32_t mask = 0;
    uint32_t appliedMask = 0;
    std::function<void()> onDeactivate;
    std::function<void()> onAwake;
};
ORVEX_DEFINE_OBJECT_CLASS(GameObjectTestsProbe)

// Inherits its base's handlers.
class GameObjectTestsDerivedProbe : public GameObjectTestsProbe
{
    ORVEX_DECLARE_OBJECT_CLASS(GameObjectTestsDerivedProbe, GameObjectTestsProbe)
public:
    explicit GameObjectTestsDerivedProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : GameObjectTestsProbe(label, mode)
    {
    }
};
ORVEX_DEFINE_OBJECT_CLASS(GameObjectTestsDerivedProbe)

class GameObjectTestsAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(GameObjectTestsAsset, NamedObject)
public:
    // A named object that is not a component, for the cases where there is no game object to
    // supply a name or a path.
    explicit GameObjectTestsAsset(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}
};
ORVEX_DEFINE_OBJECT_CLASS(GameObjectTestsAsset)

void RegisterGameObjectTestsClasses()
{
    // Only the base probe passes an initializeClass function; the derived one gets its handlers
    // without one. The class IDs must differ from each other.
    RegisterObjectClass<GameObjectTestsProbe>("GameObjectTestsProbe", 92001,
                                              ObjectClassOptions{ .initializeClass = &GameObjectTestsProbe::InitializeClass });
    RegisterObjectClass<GameObjectTestsDerivedProbe>("GameObjectTestsDerivedProbe", 92002);
    RegisterObjectClass<GameObjectTestsAsset>("GameObjectTestsAsset", 92003);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterGameObjectTestsClasses);

// Owns the game objects listed in m_Made. A component or asset that a test takes out of a game
// object, or produces by itself, is not reached by the teardown and has to be freed by that test.
class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        s_Log.clear();
    }
    void TearDown() override
    {
        // Goes backwards so that children made after their parent go first: for root, child,
        // grandchild the grandchild is destroyed first. An ID that no longer resolves belongs to
        // an object already destroyed, for example by the recursion in DestroyAll, and is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyAll(static_cast<GameObject*>(o));
    }
    // A game object with a transform and a probe, under parent when given.
    GameObject* Make(const char* name, GameObject* parent = nullptr, bool active = true)
    {
        GameObject* go = CreateGameObjectWithHideFlags(name, false, 0, "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        // Parenting comes before the probe is added, so the probe does not hear this transform
        // change, and before activation, so Activate already sees the state of the parent.
        if (parent != nullptr)
            go->FindTransform()->SetParent(parent->FindTransform());
        AddComponentUnchecked(*go, GameObjectTestsProbe::GetTypeStatic());
        // Activate turns on the object's own flag even under an inactive parent; the object then
        // stays inactive in the hierarchy until the parent is activated.
        if (active)
            go->Activate();
        return go;
    }
    GameObjectTestsProbe* Probe(GameObject* go) { return go->QueryComponent<GameObjectTestsProbe>(); }
    static void DestroyAll(GameObject* go)
    {
        // Each pass detaches the last child before destroying it, so the child count falls and the
        // loop ends. A game object without a transform has no children to visit.
        if (Transform* t = go->FindTransform())
            while (t->GetChildrenCount() > 0)
            {
                GameObject* child = t->GetChild(t->GetChildrenCount() - 1).GetGameObjectPtr();
                child->FindTransform()->SetParent(nullptr);
                DestroyAll(child);
            }
        // Takes components from the back, so the transform at index 0 goes last. The list entry
        // and the back pointer are both cleared before the component is freed, so neither side
        // keeps a pointer to the other.
        while (go->GetComponentCount() > 0)
        {
            Component* c = go->GetComponentPtrAtIndex(go->GetComponentCount() - 1);
            go->GetComponentContainerInternal().pop_back();
            c->SetGameObjectInternal(nullptr);
            Object::DestroyAndFree(c);
        }
        Object::DestroyAndFree(go);
    }
    // Instance IDs rather than pointers, because a test may destroy an object before the teardown
    // looks at it.
    std::vector<int32_t> m_Made;
};
} // namespace gameobject_tests

using namespace gameobject_tests;

TEST_F(GameObjectTest, ActivatingAParentLeavesAnInactiveChildAsleep)
{
    GameObject* root = Make("root", nullptr, false);
    GameObject* child = Make("child", root, false);
    GameObject* grandchild = Make("grandchild", child, true); // own flag on, parent off
    s_Log.clear();
    // The walk stops at child, whose own flag is off. The grandchild's flag is on, but its parent
    // is inactive, so only the root's probe wakes.
    root->Activate();
    EXPECT_TRUE(root->IsActive());
    EXPECT_FALSE(child->IsActive());
    EXPECT_FALSE(grandchild->IsActive());
    EXPECT_TRUE(grandchild->IsSelfActive());
    EXPECT_EQ(std::vector<std::string>{ "root:awake8" }, s_Log);
    s_Log.clear();
    child->Activate();
    EXPECT_TRUE(grandchild->IsActive());
    // Activating child now brings the grandchild along, and the deeper object wakes first.
    EXPECT_EQ((std::vector<std::string>{ "grandchild:awake8", "child:awake8" }), s_Log);
}

// The components an activation wakes are queued by instance ID: one whose wake-up destroys a
// component queued after it leaves that one out instead of waking freed memory.
TEST_F(GameObjectTest, AWakeUpThatDestroysALaterQueuedComponentSkipsIt)
{
    GameObject* root = Make("root", nullptr, false);
    GameObject* child = Make("child", root, true);
    Make("grandchild", child, true);
    const int32_t childProbe = Probe(child)->GetInstanceID();
    // The hook is on the probe that wakes first. With the queue grandchild, child, root it
    // destroys the second entry while the first is being handled.
    Probe(child->FindTransform()->GetChild(0).GetGameObjectPtr())->onAwake = [&] { DestroyObjectHighLevel(Probe(child), false); };
    s_Log.clear();
    root->Activate();
    // Destroying the child's probe deactivates it with mode 1. No "child:awake8" follows, and the
    // root after it in the queue still wakes.
    EXPECT_EQ((std::vector<std::string>{ "grandchild:awake8", "child:deactivate1", "root:awake8" }), s_Log);
    EXPECT_EQ(Object::IDToPointer(childProbe), nullptr);
    EXPECT_EQ(child->QueryComponent<GameObjectTestsProbe>(), nullptr);
    EXPECT_TRUE(child->IsActive());
}

TEST_F(GameObjectTest, DeactivationReachesTheDeepestComponentsFirst)
{
    GameObject* root = Make("root");
    GameObject* a = Make("a", root);
    Make("a1", a);
    Make("b", root);
    s_Log.clear();
    root->Deactivate();
    // An object is logged after its children, and siblings in child order: a1 before a, then b,
    // then root.
    EXPECT_EQ((std::vector<std::string>{ "a1:deactivate0", "a:deactivate0", "b:deactivate0", "root:deactivate0" }), s_Log);
    EXPECT_FALSE(root->IsActive());
    EXPECT_FALSE(root->IsSelfActive());
    // Only the root's own flag is cleared. Its descendants keep theirs, which is how they can
    // return when the root is activated again.
    EXPECT_TRUE(a->IsSelfActive());
    EXPECT_FALSE(a->IsActive());
}

TEST_F(GameObjectTest, ReactivationFromDeactivateIsRefusedAndThePassGoesOn)
{
    GameObject* root = Make("root");
    GameObject* child = Make("child", root);
    Make("sibling", root);
    LogCapture log;
    // Calls Activate on child while child is still inside its own deactivation, so the request
    // arrives with an activation state in progress.
    Probe(child)->onDeactivate = [&] { child->Activate(); };
    s_Log.clear();
    root->Deactivate();
    EXPECT_EQ(1u, log.Count("GameObject is already being activated or deactivated."));
    // The logged entry carries the ID of the object that refused, not that of the root where the
    // pass began.
    EXPECT_EQ(child->GetInstanceID(), log.Entries().back().instanceID);
    EXPECT_TRUE(child->IsSelfActive()); // set before the refusal
    EXPECT_FALSE(child->IsActive());
    // There is no "child:awake" entry, and the sibling and the root are still deactivated after
    // the refused call.
    EXPECT_EQ((std::vector<std::string>{ "child:deactivate0", "sibling:deactivate0", "root:deactivate0" }), s_Log);
}

TEST_F(GameObjectTest, LayerRangeAndLayerMessage)
{
    GameObject* go = Make("go");
    LogCapture log;
    struct Case
    {
        uint32_t layer;
        bool accepted;
    };
    // Both ends of the range and the first value past it. GetLayerMask shifts 1u by the layer, so
    // 31 is the last layer that has a bit; 0xFFFFFFFF is what -1 becomes as an unsigned layer.
    const Case cases[] = { { 31, true }, { 32, false }, { 0, true }, { 0xFFFFFFFFu, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        s_Log.clear();
        log.Clear();
        // Layer 5 is in none of the cases, so an accepted layer is a real change and a refused one
        // shows as 5. This call logs a layer message itself, hence the clear after it.
        go->SetLayer(5);
        s_Log.clear();
        go->SetLayer(c.layer);
        EXPECT_EQ(c.accepted ? c.layer : 5u, go->GetLayer());
        EXPECT_EQ(c.accepted ? 1u : 0u, s_Log.size());
        EXPECT_EQ(c.accepted ? 0u : 1u, log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    }
}

TEST_F(GameObjectTest, TagMovesActiveObjectsBetweenTheLists)
{
    GameObject* other = Make("other");
    other->SetTag(5);
    GameObject* go = Make("go");
    GameObject* inactive = Make("inactive", nullptr, false);
    EXPECT_TRUE(go->GetActiveListNode().IsInList());
    // Compared as a difference, so other active untagged objects do not matter.
    const size_t untagged = GetActiveUntaggedGameObjects().Count();
    go->SetTag(5);
    EXPECT_EQ(untagged - 1, GetActiveUntaggedGameObjects().Count());
    // Insertion is at the front of the list, so go stands ahead of the object tagged before it.
    EXPECT_EQ(go, GetActiveTaggedGameObjects().head.next->owner);
    inactive->SetTag(5);
    // A tag alone does not put an object in a list; it has to be active too.
    EXPECT_FALSE(inactive->GetActiveListNode().IsInList());
    go->Deactivate();
    EXPECT_FALSE(go->GetActiveListNode().IsInList());
    // Only the object named "other" is left. The exact count relies on no other active tagged
    // object existing in the process.
    EXPECT_EQ(1u, GetActiveTaggedGameObjects().Count());
}

TEST_F(GameObjectTest, PersistentGameObjectIsNeverActive)
{
    GameObject* go = Make("asset", nullptr, false);
    go->SetPersistent(true);
    // Sets the own flag without running an activation, so the wake-up below has to work out the
    // cached state. The cached answer takes persistence into account, the uncached one does not.
    go->SetSelfActiveInternal(true);
    go->AwakeAfterLoad(kDidLoadThreaded);
    EXPECT_FALSE(go->IsActive());
    EXPECT_TRUE(go->IsActiveIgnoringCache());
}

TEST_F(GameObjectTest, ComponentLookupsAndMessageMask)
{
    GameObject* go = Make("go");
    // Ends up at index 2, behind the transform at 0 and the first probe at 1.
    Component* derived = AddComponentUnchecked(*go, GameObjectTestsDerivedProbe::GetTypeStatic());
    EXPECT_EQ(go->GetComponentPtrAtIndex(0), go->FindTransform());
    EXPECT_EQ(Probe(go), go->FindComponentOfType(GameObjectTestsProbe::GetTypeStatic()));
    EXPECT_EQ(derived, go->QueryComponentExactType(GameObjectTestsDerivedProbe::GetTypeStatic()));
    // The game object holds components derived from Component, but the exact query accepts only
    // the very type it is given.
    EXPECT_EQ(nullptr, go->QueryComponentExactType(Component::GetTypeStatic()));
    EXPECT_EQ(2, go->GetComponentIndex(derived));
    EXPECT_EQ(-1, go->GetComponentIndex(nullptr));

    // The masks change after the components were added, so the game object's combined mask is out
    // of date until AwakeAfterLoad recomputes it: 0x4 | 0x10 = 0x14, plus the transform's bit.
    Probe(go)->mask = 0x4;
    static_cast<GameObjectTestsProbe*>(derived)->mask = 0x10;
    go->AwakeAfterLoad(0);
    // The probes handle "OnTransformChanged": the transform asks for that message's bit too.
    const uint32_t expected = 0x14u | Messages::kTransformChanged.GetMaskBit();
    EXPECT_EQ(expected, go->GetSupportedMessages());
    // A component receives the combined mask, including bits that only another component asked
    // for.
    EXPECT_EQ(expected, Probe(go)->appliedMask);

    // The derived class handles OnLayersChanged through its base's handler.
    s_Log.clear();
    go->SendMessage(Messages::kLayersChanged);
    EXPECT_EQ((std::vector<std::string>{ "go:layers", "go:layers" }), s_Log);
    EXPECT_TRUE(go->WillHandleMessage(Messages::kTransformChanged));
    // The probe did register a handler for this message, but with the wrong parameter type, so it
    // does not count.
    EXPECT_FALSE(go->WillHandleMessage(Messages::kApplicationPause));
}

TEST_F(GameObjectTest, RemovedComponentIsDetachedAndAnnounced)
{
    GameObject* go = Make("go");
    Component* extra = AddComponentUnchecked(*go, GameObjectTestsDerivedProbe::GetTypeStatic());
    // Index 2 is the extra component, since the transform and the probe come first.
    go->RemoveComponentAtIndex(2);
    EXPECT_EQ(nullptr, extra->GetGameObjectPtr());
    EXPECT_EQ(2u, go->GetComponentCount());
    // Without a game object to take a name from, the component falls back to its class name.
    EXPECT_STREQ("GameObjectTestsDerivedProbe", extra->GetName());
    Object::DestroyAndFree(extra);
}

TEST_F(GameObjectTest, HideFlagsReachEveryComponent)
{
    GameObject* go = Make("go");
    go->SetHideFlags(kDontSaveInBuild | kNotEditable);
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        EXPECT_EQ(kDontSaveInBuild | kNotEditable, go->GetComponentAtIndex(i).GetHideFlags());
    // A component added afterwards takes over the flags the game object already has, so the order
    // of the two calls makes no difference.
    Component* later = AddComponentUnchecked(*go, GameObjectTestsDerivedProbe::GetTypeStatic());
    EXPECT_EQ(kDontSaveInBuild | kNotEditable, later->GetHideFlags());
}

TEST_F(GameObjectTest, ConsistencyKeepsTheFirstOfDuplicatesAndAddsAMissingTransform)
{
    GameObject* go = Make("go", nullptr, false);
    Component* probe = Probe(go);
    Transform* transform = go->FindTransform();
    auto& list = go->GetComponentContainerInternal();
    // Leaves the list as probe, probe, without a transform. The old transform still points at the
    // game object, but the list no longer leads to it.
    list.clear();
    list.push_back(MakeComponentPair(probe));
    list.push_back(MakeComponentPair(probe));
    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(1u, log.Count("Object GameObject (named 'go') has multiple entries of the same GameObjectTestsProbe component. Removing it!"));
    EXPECT_EQ(1u, log.Count("Transform component could not be found on game object. Adding one!"));
    EXPECT_EQ(0u, log.Count("multiple Transform"));
    EXPECT_EQ(2u, log.Entries().size());
    ASSERT_EQ(2u, go->GetComponentCount());
    // The repair makes a new transform and puts it at index 0, in front of the remaining probe; it
    // does not look for the old one.
    EXPECT_NE(transform, go->GetComponentPtrAtIndex(0));
    EXPECT_TRUE(go->GetComponentPtrAtIndex(0)->Is<Transform>());
    EXPECT_EQ(probe, go->GetComponentPtrAtIndex(1));
    // The old transform is outside the list, so the fixture would not free it.
    transform->SetGameObjectInternal(nullptr);
    Object::DestroyAndFree(transform);
}

TEST_F(GameObjectTest, RectTransformWinsOverAPlainTransformAndTakesItsValues)
{
    GameObject* go = Make("go", nullptr, false);
    Transform* plain = go->FindTransform();
    plain->SetLocalPosition(Vector3f(1, 2, 3));
    plain->SetLocalScale(Vector3f(2, 2, 2));
    RectTransform* rect = static_cast<RectTransform*>(ProduceComponent(RectTransform::GetTypeStatic(), nullptr));
    auto& list = go->GetComponentContainerInternal();
    // RectTransform at 0, the plain transform at 2.
    list.erase(list.begin());
    // From plain, probe the list becomes rect, probe, plain.
    list.insert(list.begin(), MakeComponentPair(rect));
    list.push_back(MakeComponentPair(plain));
    // Editing the container does not set the component's back pointer, so it is set by hand.
    rect->SetGameObjectInternal(go);
    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(1u, log.Count("GameObject has multiple Transform components! Merged into single one."));
    // What remains is rect, probe: the plain transform's entry is gone and its position and scale
    // now stand in the rect transform.
    ASSERT_EQ(2u, go->GetComponentCount());
    EXPECT_EQ(rect, go->GetComponentPtrAtIndex(0));
    EXPECT_EQ(rect, go->FindTransform());
    EXPECT_EQ(Vector3f(1, 2, 3), rect->GetLocalPosition());
    EXPECT_EQ(Vector3f(2, 2, 2), rect->GetLocalScale());
    // The anchored position follows the x and y of the merged local position (1, 2, 3).
    EXPECT_EQ(1.0f, rect->m_AnchoredPosition[0]);
    EXPECT_EQ(2.0f, rect->m_AnchoredPosition[1]);
}

TEST_F(GameObjectTest, ComponentConsistencyReattachesAComponentTheListForgot)
{
    GameObject* go = Make("go");
    Component* probe = Probe(go);
    // Breaks the link on one side only: the probe still points at the game object, whose list no
    // longer has it.
    go->GetComponentContainerInternal().erase(go->GetComponentContainerInternal().begin() + 1);
    LogCapture log;
    s_Log.clear();
    probe->CheckConsistency();
    EXPECT_EQ(1u, log.Count("CheckConsistency: GameObject does not reference component GameObjectTestsProbe. Fixing."));
    EXPECT_EQ(1, go->GetComponentIndex(probe));
    // Reattaching to an active game object also wakes the component, exactly once.
    EXPECT_EQ(std::vector<std::string>{ "go:awake8" }, s_Log);
}

TEST_F(GameObjectTest, NamesOfComponentsAndNamedObjects)
{
    Component* detached = ProduceComponent(Component::GetTypeStatic(), nullptr);
    EXPECT_STREQ("Component", detached->GetName());
    detached->SetName("ignored");
    Object::DestroyAndFree(detached);

    GameObject* go = Make("Lamp");
    EXPECT_STREQ("Lamp", Probe(go)->GetName());
    // A component stores no name of its own; setting it renames the game object.
    Probe(go)->SetName("Bulb");
    EXPECT_STREQ("Bulb", go->GetName());

    GameObjectTestsAsset* asset = Object::Produce<GameObjectTestsAsset>();
    asset->SetName("a texture name");
    const char* before = asset->GetName();
    asset->SetName("a texture name");
    // Compares addresses, not text: setting an equal name keeps the same buffer, so a pointer
    // obtained earlier stays valid.
    EXPECT_EQ(before, asset->GetName()); // nothing new allocated
    Object::DestroyAndFree(asset);

    LogCapture log;
    Probe(go)->SetEnabled(false);
    EXPECT_EQ(1u, log.Count("Component of class 'GameObjectTestsProbe' does not support SetEnabled calls. Do not call SetEnabled on this class."));
    EXPECT_EQ(kLogModeScriptingWarning, log.Entries()[0].mode);
}

TEST_F(GameObjectTest, CreatedFromCodeAndPaths)
{
    GameObject* unnamed = CreateGameObjectFromCode(nullptr);
    // Not built by Make, so it has to be listed here for the teardown to find it.
    m_Made.push_back(unnamed->GetInstanceID());
    EXPECT_STREQ("New Game Object", unnamed->GetName());
    EXPECT_TRUE(unnamed->IsActive());
    ASSERT_EQ(1u, unnamed->GetComponentCount());
    EXPECT_TRUE(unnamed->GetComponentPtrAtIndex(0)->Is<Transform>());

    GameObject* root = Make("Root");
    GameObject* child = Make("Child", root);
    GameObject* grandchild = Make("Grand", child);
    struct Case
    {
        const Object* object;
        const char* path;
    };
    // A component has the path of its game object, and null gives an empty path.
    const Case cases[] = {
        { root, "Root" }, { grandchild, "Root/Child/Grand" }, { Probe(child), "Root/Child" }, { nullptr, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(c.path, GetHierarchyPath(c.object).c_str());
    }
    EXPECT_STREQ("Scene hierarchy path \"Root/Child\"", GetHierarchyPathMessage(child).c_str());
    GameObjectTestsAsset* asset = Object::Produce<GameObjectTestsAsset>();
    // An asset has no place in a hierarchy, so the message is empty rather than a sentence with an
    // empty path.
    EXPECT_STREQ("", GetHierarchyPathMessage(asset).c_str());
    asset->SetName("Lamp");
    EXPECT_STREQ("Lamp (OrvexEngine.GameObjectTestsAsset)", ObjectToString(asset).c_str());
    EXPECT_STREQ("null", ObjectToString(nullptr).c_str());
    Object::DestroyAndFree(asset);

    EXPECT_EQ(grandchild, FindGameObject("Root/Child/Grand"));
    // Without a leading slash a path may begin below a root. With one, the first name has to be a
    // root, so "/Child/Grand" finds nothing, and neither does a slash alone.
    EXPECT_EQ(grandchild, FindGameObject("Child/Grand"));
    EXPECT_EQ(nullptr, FindGameObject("/Child/Grand"));
    EXPECT_EQ(root, FindGameObject("/Root"));
    EXPECT_EQ(nullptr, FindGameObject("/"));

    dynamic_array<Component*> probes(kMemTempAlloc);
    // Makes child and grandchild inactive. The first search skips inactive objects and finds only
    // the root's probe; the second finds all 3.
    child->Deactivate();
    CollectComponentsInChildren(*root, false, GameObjectTestsProbe::GetTypeStatic(), probes);
    EXPECT_EQ(1u, probes.size());
    probes.clear();
    CollectAllComponentsInChildren(*root, GameObjectTestsProbe::GetTypeStatic(), probes);
    EXPECT_EQ(3u, probes.size());
    // The search begins at the object itself, so it returns the grandchild's own probe before
    // reaching a parent. Inactive objects are searched too.
    EXPECT_EQ(Probe(grandchild), FindComponentInSelfOrParents(*grandchild, GameObjectTestsProbe::GetTypeStatic()));
    // A plain probe does not satisfy a search for the derived type, and no object up the chain has
    // one.
    EXPECT_EQ(nullptr, FindComponentInSelfOrParents(*grandchild, GameObjectTestsDerivedProbe::GetTypeStatic()));
    EXPECT_EQ(child->FindTransform(), GetTransformOf(Probe(child)));
}

TEST_F(GameObjectTest, ReparentingFollowsTheNewParentsActivity)
{
    GameObject* off = Make("off", nullptr, false);
    GameObject* go = Make("go");
    s_Log.clear();
    EXPECT_TRUE(go->FindTransform()->SetParent(off->FindTransform()));
    EXPECT_FALSE(go->IsActive());
    // The probe's "OnTransformChanged" handler logs as "layers"; it hears the new father first.
    EXPECT_EQ((std::vector<std::string>{ "go:layers", "go:deactivate0" }), s_Log);
    // The object named "go" is already below "off" here, so this request is refused with false.
    EXPECT_FALSE(off->FindTransform()->SetParent(go->FindTransform())); // would make a cycle
}

TEST(Messages, MaskedMessagesComeFirstInNameOrder)
{
    EnsureObjectModel();
    EXPECT_EQ(66, GetMessageCount());
    EXPECT_EQ(12, GetMaskedMessageCount());
    const char* expected[] = { "OnAnimatorIK", "OnAnimatorMove", "OnCollisionEnter", "OnCollisionEnter2D" };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(expected[i], GetMessageByIndex(i)->messageName);
        // The mask bit follows from the position: index 2, "OnCollisionEnter", has bit 0x4. Masked
        // messages must therefore come first, within the 32 bits of the mask.
        EXPECT_EQ(1u << i, GetMessageByIndex(i)->GetMaskBit());
    }
    for (int i = 0; i < 66; ++i)
        EXPECT_EQ(i < 12, GetMessageByIndex(i)->IsMasked());
    EXPECT_EQ(Component::GetTypeStatic(), Messages::kDidAddComponent.parameterType);
    EXPECT_EQ(&BuiltinTypes::Bool, Messages::kApplicationPause.parameterType);
}

TEST(Messages, ConflictingDeclarationsAreReportedAndTheFirstWins)
{
    LogCapture log;
    dynamic_array<MessageIdentifier*> list(kMemTempAlloc);
    // Declared outside the process-wide list on purpose: numbered by hand.
    std::vector<MessageIdentifier*> made;
    // Constructing a message appends it to the process-wide list. Taking it off again at once
    // keeps that list from holding a pointer to a message deleted at the end of this test; it
    // works because the new entry is the last one.
    auto declare = [&](const char* name, int32_t options, const RuntimeTypeInfo* type) {
        MessageIdentifier* m = new MessageIdentifier(name, options, type);
        GetDeclaredMessages().pop_back();
        made.push_back(m);
        list.push_back(m);
        return m;
    };
    MessageIdentifier* first = declare("Beta", 0x1, nullptr);
    // Differs from the first only in its options, and the next one only in its parameter type, so
    // each triggers one of the two reports.
    MessageIdentifier* second = declare("Beta", 0x9, nullptr);
    MessageIdentifier* third = declare("Beta", 0x1, &BuiltinTypes::Int);
    MessageIdentifier* alpha = declare("Alpha", 0x1, nullptr);
    NumberMessages(list);
    EXPECT_EQ(1u, log.Count("There are conflicting options of the message: Beta"));
    EXPECT_EQ(1u, log.Count("There are conflicting definitions of the message: Beta. The parameter of one message has to be the same"));
    // The later declarations are overwritten with the values of the first: 0x9 becomes 0x1, and
    // the int parameter is dropped.
    EXPECT_EQ(0x1, second->options);
    EXPECT_EQ(nullptr, third->parameterType);
    // Declared last but numbered first, because the numbering goes by name. Declarations with
    // equal names share one ID.
    EXPECT_EQ(0, alpha->messageID);
    EXPECT_EQ(first->messageID, second->messageID);
    for (MessageIdentifier* m : made)
        delete m;
}

TEST(Messages, HandlerWithTheWrongParameterTypeIsDisabled)
{
    LogCapture log;
    EnsureObjectModel(); // the probe registered an int handler for a bool message
    // (Logged during start-up in a process of its own; here the table shows the result.)
    const uint32_t index = GameObjectTestsProbe::GetTypeStatic()->runtimeTypeIndex;
    // Only the mismatched registration is disabled; the class keeps its other handlers, and the
    // derived type has them under its own type index.
    EXPECT_FALSE(GetMessageHandler().HasMessageCallback(index, Messages::kApplicationPause));
    EXPECT_TRUE(GetMessageHandler().HasMessageCallback(index, Messages::kTransformChanged));
    EXPECT_TRUE(GetMessageHandler().HasMessageCallback(GameObjectTestsDerivedProbe::GetTypeStatic()->runtimeTypeIndex, Messages::kTransformChanged));
}
