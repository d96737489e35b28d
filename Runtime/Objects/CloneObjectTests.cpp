/*
 * Runs the cloning code on small test classes and compares the copies with their originals: names,
 * links, poses, storage layout and remapped references. The fixture installs CopyLink as the
 * transfer function, so a clone's references come from the remap table that cloning has just
 * filled. Make builds game objects with a transform and a link, Keep finds the root above a clone,
 * and both record root IDs that TearDown uses to destroy the trees. Assets are not recorded, and
 * the tests free them by hand.
 */
#include "Runtime/Objects/CloneObject.h"

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cloneobject_tests
{
// Counts the children-changed messages that reach a CloneTestsLink. It runs on across tests, so a
// test sets it to 0 before counting.
int s_ChildrenChanged = 0;

// Holds one reference, which the test's streamed copy carries over.
class CloneTestsLink : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(CloneTestsLink, Component)
public:
    explicit CloneTestsLink(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    PPtr<Object> target;
    int value = 0;
    static void OnChildrenChanged(void*, int32_t, MessageData&) { ++s_ChildrenChanged; }
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChildrenChanged, &OnChildrenChanged, nullptr);
    }
};
ORVEX_DEFINE_OBJECT_CLASS(CloneTestsLink)

class CloneTestsAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(CloneTestsAsset, NamedObject)
public:
    explicit CloneTestsAsset(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}
};
ORVEX_DEFINE_OBJECT_CLASS(CloneTestsAsset)

// A component the registry cannot make (registered as abstract): only built by hand.
class CloneTestsUnproducible : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(CloneTestsUnproducible, Component)
public:
    explicit CloneTestsUnproducible(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
};
ORVEX_DEFINE_OBJECT_CLASS(CloneTestsUnproducible)

void RegisterCloneTestsClasses()
{
    RegisterObjectClass<CloneTestsLink>("CloneTestsLink", 94001, ObjectClassOptions{ .initializeClass = &CloneTestsLink::InitializeClass });
    RegisterObjectClass<CloneTestsAsset>("CloneTestsAsset", 94002);
    RegisterObjectClass<CloneTestsUnproducible>("CloneTestsUnproducible", 94003, ObjectClassOptions{ .isAbstract = true });
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterCloneTestsClasses);

// What the serialization library's streamed copy does for the test class.
void CopyLink(Object& from, Object& to, const TempRemapTable& remap)
{
    if (from.Is<CloneTestsAsset>())
        to.SetName(from.GetName()); // a named object's stored name
    CloneTestsLink* a = dynamic_pptr_cast<CloneTestsLink>(&from);
    CloneTestsLink* b = dynamic_pptr_cast<CloneTestsLink>(&to);
    // Pairs of other classes come through here as well and have nothing more to copy.
    if (a == nullptr || b == nullptr)
        return;
    b->value = a->value;
    // An ID found in the table becomes its clone's; one that is not there, such as an uncopied
    // asset's, is kept.
    b->target.SetInstanceID(RemapInstanceIDThroughTable(remap, a->target.GetInstanceID()));
}

class CloneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        SetCloneTransferFunction(&CopyLink);
    }
    void TearDown() override
    {
        SetCloneTransferFunction(nullptr);
        // Roots are kept as IDs and not pointers, so one that is already gone fails the lookup and
        // is skipped. Children go with their root.
        for (int32_t id : m_Roots)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
                DestroyObjectHighLevel(go);
    }
    // A child is not recorded, because destroying its root takes it along.
    GameObject* Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject* go = CreateGameObject(name, "Transform", "CloneTestsLink", nullptr);
        if (parent != nullptr)
            go->FindTransform()->SetParent(parent->FindTransform());
        else
            m_Roots.push_back(go->GetInstanceID());
        return go;
    }
    // Accepts a cloned game object or component and nothing else, since an object that is not a
    // game object is cast to Component unchecked. It records the topmost root, so a clone placed
    // under a parent is cleaned up through that parent's tree.
    GameObject* Keep(Object* clone)
    {
        GameObject* go = dynamic_pptr_cast<GameObject>(clone);
        if (go == nullptr)
            go = static_cast<Component*>(clone)->GetGameObjectPtr();
        Transform* root = go->FindTransform()->GetRoot();
        m_Roots.push_back(root->GetGameObjectPtr()->GetInstanceID());
        return go;
    }
    static CloneTestsLink* Link(GameObject* go) { return go->QueryComponent<CloneTestsLink>(); }
    std::vector<int32_t> m_Roots;
};

// Lists the names in pre-order, a node before its children, which is also the order of the storage
// chain.
std::vector<std::string> Names(Transform* t)
{
    std::vector<std::string> names{ t->GetGameObject().GetName() };
    for (size_t i = 0; i < t->GetChildrenCount(); ++i)
        for (const std::string& n : Names(&t->GetChild(i)))
            names.push_back(n);
    return names;
}
} // namespace cloneobject_tests

using namespace cloneobject_tests;

TEST_F(CloneTest, CloningAComponentCopiesItsWholeGameObjectAndRedirectsReferences)
{
    GameObject* root = Make("Root");
    GameObject* child = Make("Child", root);
    Make("Grand", child);
    CloneTestsAsset* asset = Object::Produce<CloneTestsAsset>();
    Link(child)->target = Link(root);   // inside the cloned set
    Link(root)->target = asset;         // outside it
    Link(child)->value = 42;
    // Cloning the component must give back the component's copy while still copying the three game
    // objects.
    Object* clone = CloneObject(*Link(root));
    ASSERT_NE(nullptr, clone);
    GameObject* rootCopy = Keep(clone);
    EXPECT_EQ(Link(rootCopy), clone);
    EXPECT_NE(root, rootCopy);
    EXPECT_STREQ("Root(Clone)", rootCopy->GetName());
    EXPECT_EQ((std::vector<std::string>{ "Root(Clone)", "Child", "Grand" }), Names(rootCopy->FindTransform()));
    GameObject* childCopy = rootCopy->FindTransform()->GetChild(0).GetGameObjectPtr();
    EXPECT_NE(child, childCopy);
    EXPECT_EQ(42, Link(childCopy)->value);
    // The child's link pointed at the root's link, which was copied, so it now points at the copy.
    // The asset had no pair in the table, so its ID stays.
    EXPECT_EQ(Link(rootCopy)->GetInstanceID(), Link(childCopy)->target.GetInstanceID());
    EXPECT_EQ(asset->GetInstanceID(), Link(rootCopy)->target.GetInstanceID());
    EXPECT_EQ(Link(root)->GetInstanceID(), Link(child)->target.GetInstanceID()); // the original is untouched
    EXPECT_EQ(nullptr, rootCopy->FindTransform()->GetParent());
    EXPECT_TRUE(rootCopy->IsActive());

    // A clone serves as an ordinary original for the next one, and the suffix is added again.
    Object* again = CloneObject(*rootCopy);
    EXPECT_STREQ("Root(Clone)(Clone)", Keep(again)->GetName());
    Object::DestroyAndFree(asset);
}

TEST_F(CloneTest, LargeHierarchyClonesCompletely)
{
    GameObject* root = Make("Root");
    GameObject* parent = root;
    // Each seventh node starts again at the root and the others hang below the node before, which
    // gives 43 branches of up to seven nodes. With a game object, a transform and a link per node,
    // the clone fills 900 pairs, well past the 64 reserved.
    for (int i = 1; i < 300; ++i)
    {
        GameObject* go = Make("Node", i % 7 == 0 ? root : parent);
        parent = go;
    }
    Object* clone = CloneObject(*root);
    GameObject* copy = Keep(clone);
    const std::vector<std::string> original = Names(root->FindTransform());
    const std::vector<std::string> copied = Names(copy->FindTransform());
    ASSERT_EQ(300u, copied.size());
    EXPECT_EQ("Root(Clone)", copied[0]);
    // The root is left out of the comparison because its copy's name has the suffix.
    EXPECT_TRUE(std::equal(original.begin() + 1, original.end(), copied.begin() + 1));
}

TEST_F(CloneTest, ParentAndPoseVariants)
{
    GameObject* holder = Make("Holder");
    holder->FindTransform()->SetLocalPosition(Vector3f(10, 0, 0));
    GameObject* original = Make("Thing");
    original->FindTransform()->SetLocalPosition(Vector3f(1, 2, 3));
    s_ChildrenChanged = 0;
    // The holder stands at (10, 0, 0), so keeping the world position means the clone must take the
    // local position (-9, 2, 3).
    GameObject* kept = dynamic_pptr_cast<GameObject>(CloneObject(*original, holder->FindTransform(), true));
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(holder->FindTransform(), kept->FindTransform()->GetParent());
    EXPECT_EQ(Vector3f(1, 2, 3), kept->FindTransform()->GetPosition());
    EXPECT_EQ(1, s_ChildrenChanged);

    GameObject* local = dynamic_pptr_cast<GameObject>(CloneObject(*original, holder->FindTransform(), false));
    EXPECT_EQ(Vector3f(11, 2, 3), local->FindTransform()->GetPosition());

    GameObject* posed = dynamic_pptr_cast<GameObject>(CloneObject(*original, Vector3f(5, 5, 5), Quaternionf::Identity()));
    // The two earlier clones hang below the holder and are destroyed with it; this one is a root
    // of its own.
    m_Roots.push_back(posed->GetInstanceID());
    EXPECT_EQ(Vector3f(5, 5, 5), posed->FindTransform()->GetPosition());
    EXPECT_EQ(nullptr, posed->FindTransform()->GetParent());
}

TEST_F(CloneTest, AnAssetClonesAlone)
{
    CloneTestsAsset* asset = Object::Produce<CloneTestsAsset>();
    asset->SetName("Tex");
    asset->SetHideFlags(kDontSaveInBuild);
    CloneTestsAsset* copy = dynamic_pptr_cast<CloneTestsAsset>(CloneObject(*asset));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(asset, copy);
    // The transfer copied Tex first and the suffix came after; in the other order the copied name
    // would have replaced it.
    EXPECT_STREQ("Tex(Clone)", copy->GetName());
    EXPECT_EQ(0u, copy->GetHideFlags());
    Object::DestroyAndFree(copy);
    Object::DestroyAndFree(asset);
}

TEST_F(CloneTest, AClonePlacedUnderAParentJoinsItsStorageAfterItsSubtree)
{
    GameObject* holder = Make("Holder");
    Make("Existing", holder);
    GameObject* original = Make("Thing");
    GameObject* part = Make("Part", original);
    Make("Tip", part);
    part->FindTransform()->SetLocalPosition(Vector3f(0, 4, 0));
    Transform& h = *holder->FindTransform();

    // Two nodes take three more: the parent's storage grows to twice the need, once.
    GameObject* first = dynamic_pptr_cast<GameObject>(CloneObject(*original, &h, false));
    ASSERT_NE(nullptr, first);
    const TransformHierarchy* storage = h.GetTransformAccess().hierarchy;
    EXPECT_EQ(10u, storage->capacity);
    // The first growth gave 2 * (2 + 3) = 10 slots. Holder, Existing and two clones of three nodes
    // need 2 + 3 + 3 = 8, so this clone must fit without the storage being replaced.
    GameObject* second = dynamic_pptr_cast<GameObject>(CloneObject(*original, &h, false));
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(storage, h.GetTransformAccess().hierarchy);
    EXPECT_EQ(10u, storage->capacity);
    EXPECT_EQ(8u, storage->deepChildCounts[h.GetTransformAccess().index]);

    // The chain from the parent is the pre-order of the links: each clone after what was there.
    std::vector<std::string> chain;
    int32_t n = static_cast<int32_t>(h.GetTransformAccess().index);
    // The count includes the holder, so the walk starts there and takes eight names. It also ends
    // the walk with the subtree, even where a chain goes on.
    for (uint32_t left = storage->deepChildCounts[n]; left > 0 && n >= 0; --left, n = storage->nextIndices[n])
        chain.push_back(storage->transforms[n]->GetGameObject().GetName());
    EXPECT_EQ((std::vector<std::string>{ "Holder", "Existing", "Thing(Clone)", "Part", "Tip", "Thing(Clone)", "Part", "Tip" }), chain);
    EXPECT_EQ((std::vector<std::string>{ "Holder", "Existing", "Thing(Clone)", "Part", "Tip", "Thing(Clone)", "Part", "Tip" }), Names(&h));
    for (GameObject* copy : { first, second })
    {
        Transform& t = *copy->FindTransform();
        EXPECT_EQ(&h, t.GetParent());
        EXPECT_EQ(storage, t.GetTransformAccess().hierarchy);
        // Within one storage the parent is also given by slot, so the index is checked as well as
        // the parent pointer.
        EXPECT_EQ(static_cast<int32_t>(h.GetTransformAccess().index), storage->parentIndices[t.GetTransformAccess().index]);
        Transform& copiedPart = t.GetChild(0);
        EXPECT_EQ(&t, copiedPart.GetParent());
        EXPECT_EQ(Vector3f(0, 4, 0), copiedPart.GetLocalPosition());
        EXPECT_EQ(3u, storage->deepChildCounts[t.GetTransformAccess().index]);
        EXPECT_EQ(&copiedPart, copiedPart.GetChild(0).GetParent());
    }
    // The original keeps its own storage and links.
    EXPECT_NE(storage, original->FindTransform()->GetTransformAccess().hierarchy);
    EXPECT_EQ(1u, original->FindTransform()->GetChildrenCount());
}

// A component whose type the registry cannot produce has no copy: the clone's list holds the
// others, in their order, with no empty entry where it stood, and the clone works as a whole.
TEST_F(CloneTest, AComponentThatCannotBeProducedIsLeftOutOfTheClonesList)
{
    GameObject* original = Make("Thing");
    // Made directly from the class and given an ID by hand, because Produce returns null for this
    // type; the assertion below confirms that, as the test depends on it.
    Object* made = ProduceObjectOfClass<CloneTestsUnproducible>(kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, made);
    Object::AssignNewInstanceID(made);
    ASSERT_EQ(nullptr, Object::Produce(made->GetRuntimeType()));
    // Transform, CloneTestsLink, then the one that cannot be produced, then another link.
    original->AppendComponentNoAwake(static_cast<Component*>(made));
    // A link after the gap shows that later components move up: index 3 in the original becomes
    // index 2 in the copy.
    original->AppendComponentNoAwake(static_cast<Component*>(Object::Produce<CloneTestsLink>()));
    Link(original)->value = 7;
    ASSERT_EQ(4u, original->GetComponentCount());

    GameObject* copy = Keep(CloneObject(*original));
    ASSERT_EQ(3u, copy->GetComponentCount());
    EXPECT_TRUE(copy->GetComponentAtIndex(0).Is<Transform>());
    EXPECT_TRUE(copy->GetComponentAtIndex(1).Is<CloneTestsLink>());
    EXPECT_TRUE(copy->GetComponentAtIndex(2).Is<CloneTestsLink>());
    EXPECT_NE(&copy->GetComponentAtIndex(2), &copy->GetComponentAtIndex(1));
    for (size_t i = 0; i < copy->GetComponentCount(); ++i)
        EXPECT_EQ(copy, copy->GetComponentAtIndex(i).GetGameObjectPtr());
    EXPECT_EQ(nullptr, copy->QueryComponent<CloneTestsUnproducible>());
    EXPECT_EQ(7, Link(copy)->value);
    EXPECT_TRUE(copy->IsActive());
    EXPECT_EQ(4u, original->GetComponentCount()); // the original keeps its own
    EXPECT_EQ(made, &original->GetComponentAtIndex(2));
}
