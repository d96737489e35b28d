/*
 * Checks the transform code from pure scale and rotation maths up to reparenting, path lookup and
 * the change dispatch. Most tests build small trees through the fixture, which remembers instance
 * ids and destroys the remaining roots afterwards. A listener component turns transform messages
 * into strings in one shared list, so a test clears that list, makes a change, then compares text
 * and order. Tests that edit the tree call a helper that compares the storage arrays with the
 * parent and child links. The dispatch tests first drain the global queue, because it outlives a
 * single test.
 */
#include "Runtime/Transform/Transform.h"

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformTreeEditing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace transform_tests
{
// Records every "OnTransformChanged" it hears as "name:bits".
std::vector<std::string> s_Heard;

// Component whose static callbacks write to the shared list instead of to the instance, so the
// order of messages across several objects can be compared. Its class is registered by name, which
// lets the fixture add it to a game object by that name.
class TransformTestsListener : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(TransformTestsListener, Component)
public:
    explicit TransformTestsListener(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    static void OnChanged(void* receiver, int32_t, MessageData& data)
    {
        char text[64];
        // The `#` flag adds the 0x prefix, so bits 0x01, 0x02 and 0x08 on "root" read "root:0xb".
        // Text beyond 63 characters is cut off, so names in these tests have to stay short.
        std::snprintf(text, sizeof(text), "%s:%#x", static_cast<Component*>(receiver)->GetGameObject().GetName(), static_cast<unsigned>(data.data));
        s_Heard.push_back(text);
    }
    static void OnChildren(void* receiver, int32_t, MessageData&)
    {
        s_Heard.push_back(std::string(static_cast<Component*>(receiver)->GetGameObject().GetName()) + ":children");
    }
    static void InitializeClass()
    {
        // The change message is registered with an int payload, which carries the change bits; the
        // children message is registered with no payload type, and its callback ignores the data.
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &OnChanged, &BuiltinTypes::Int);
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChildrenChanged, &OnChildren, nullptr);
    }
};
ORVEX_DEFINE_OBJECT_CLASS(TransformTestsListener)

void RegisterTransformTestsClasses()
{
    // The class initialiser is handed over as an option here; it is what hooks both callbacks to
    // the message handler. Without it the component would exist but record nothing.
    RegisterObjectClass<TransformTestsListener>("TransformTestsListener", 94101,
                                                ObjectClassOptions{ .initializeClass = &TransformTestsListener::InitializeClass });
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterTransformTestsClasses);

class TransformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        // The list is global, so messages left by an earlier test would otherwise show up in this
        // one.
        s_Heard.clear();
    }
    void TearDown() override
    {
        // Objects are looked up again by id because a test may have destroyed some of them itself;
        // a stored pointer would then dangle, while the looked-up result is tested for null.
        for (int32_t id : m_Made)
        {
            GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
            // An object that still has a parent is skipped and left to go with its root. The
            // parent is read now and not at creation, since a test may have moved the object to
            // another tree.
            if (go != nullptr && (go->FindTransform() == nullptr || go->FindTransform()->GetParent() == nullptr))
                DestroyObjectHighLevel(go);
        }
    }
    // Creates a game object with a transform, optionally with the listener, and attaches it with
    // its local values kept. Attaching sends messages of its own, so tests that compare the shared
    // list clear it after building their tree.
    Transform* Make(const char* name, Transform* parent = nullptr, bool listen = false)
    {
        GameObject* go = listen ? CreateGameObject(name, "Transform", "TransformTestsListener", nullptr) : CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        Transform* t = go->FindTransform();
        if (parent != nullptr)
        {
            EXPECT_TRUE(t->SetParent(parent, kSetParentKeepLocal));
        }
        return t;
    }
    std::vector<int32_t> m_Made;
};

void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. Expected values must therefore have the sign the code produces.
void ExpectNear(const Quaternionf& expected, const Quaternionf& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// The chain from node 0 as the names of the transforms' game objects.
std::vector<std::string> ChainNames(const TransformHierarchy& h)
{
    std::vector<std::string> names;
    int32_t n = 0;
    // The walk is bounded by the root's node count as well as by the -1 end mark, so a chain
    // damaged into a loop still ends.
    for (uint32_t left = h.deepChildCounts[0]; left > 0 && n >= 0; --left)
    {
        names.push_back(h.transforms[n]->GetGameObject().GetName());
        n = h.nextIndices[n];
    }
    return names;
}

std::vector<std::string> ChildNames(const Transform& t)
{
    std::vector<std::string> names;
    // Reads the children list of the transform and not the storage chain, so it shows the order of
    // the links alone.
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        names.push_back(t.GetChild(i).GetGameObject().GetName());
    return names;
}

// Storage agrees with the links: pre-order chain, counts, parents, access pairs.
void ExpectConsistent(Transform& root)
{
    const TransformHierarchy& h = *root.GetTransformAccess().hierarchy;
    std::vector<Transform*> preorder;
    // Builds the expected pre-order from the links only. The lambda has to be a std::function
    // captured by reference because it calls itself.
    std::function<void(Transform&)> walk = [&](Transform& t) {
        preorder.push_back(&t);
        for (size_t i = 0; i < t.GetChildrenCount(); ++i)
            walk(t.GetChild(i));
    };
    walk(root);
    // A root sits at node 0 of its storage. The ASSERT checks leave only this helper, so the
    // calling test goes on after a failure.
    ASSERT_EQ(0u, root.GetTransformAccess().index);
    ASSERT_EQ(preorder.size(), h.deepChildCounts[0]);
    int32_t n = 0;
    for (Transform* t : preorder)
    {
        // Stops before a negative index is used on the arrays, which happens when the chain is
        // shorter than the tree.
        ASSERT_GE(n, 0);
        EXPECT_EQ(t, h.transforms[n]);
        EXPECT_EQ(&h, t->GetTransformAccess().hierarchy);
        EXPECT_EQ(static_cast<uint32_t>(n), t->GetTransformAccess().index);
        // A node's count includes the node itself, so a leaf has 1 and a root with two leaves has
        // 3.
        EXPECT_EQ(CountSubtree(*t), h.deepChildCounts[n]);
        const int32_t parent = t->GetParent() != nullptr ? static_cast<int32_t>(t->GetParent()->GetTransformAccess().index) : -1;
        EXPECT_EQ(parent, h.parentIndices[n]);
        n = h.nextIndices[n];
    }
    // After the last expected node the chain must end; any other value means that extra nodes are
    // still linked in.
    EXPECT_EQ(-1, n);
}
} // namespace transform_tests

using namespace transform_tests;

TEST(TransformScaleKind, ComputedFromTheLocalScale)
{
    struct Case
    {
        Vector3f scale;
        uint32_t kind;
    };
    // The kinds are bits: (-1, 1, 1) is non-uniform 2 plus odd-negative 4, so 6. Three equal
    // negatives also give 6, not uniform, while two negatives are an even number and give 2.
    // 1.00005 is close enough to 1 to count as no scale. The last case shows that -0.0 counts as
    // negative, so the sign bit decides and not a comparison with zero.
    const Case cases[] = {
        { Vector3f(1, 1, 1), 0 },         { Vector3f(2, 2, 2), 1 },       { Vector3f(1, 2, 1), 2 },
        { Vector3f(-1, 1, 1), 6 },        { Vector3f(-2, -2, -2), 6 },    { Vector3f(-1, -1, 1), 2 },
        { Vector3f(1.00005f, 1.00005f, 1.00005f), 0 }, { Vector3f(-0.0f, 0.0f, 0.0f), 6 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.scale.y << " " << c.scale.z);
        EXPECT_EQ(c.kind, ComputeScaleKind(c.scale));
    }
}

TEST_F(TransformTest, WorldScaleKindCombinesTheParentChain)
{
    struct Case
    {
        Vector3f parent;
        Vector3f child;
        uint32_t world;
    };
    // In the first case both local kinds are 6: the two 4 bits cancel and the 2 stays. In the
    // second, parent 2 and child 1 give 2 and not 3, so uniform and non-uniform are not reported
    // together.
    const Case cases[] = {
        { Vector3f(-2, -2, -2), Vector3f(-1, 1, 1), 2 }, // the negative bits cancel
        { Vector3f(1, 2, 1), Vector3f(2, 2, 2), 2 },     // non-uniform wins over uniform
        { Vector3f(1, 1, 1), Vector3f(2, 2, 2), 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.world);
        Transform* parent = Make("parent");
        Transform* child = Make("child", parent);
        parent->SetLocalScale(c.parent);
        child->SetLocalScale(c.child);
        EXPECT_EQ(c.world, child->GetWorldScaleKind());
    }
}

TEST_F(TransformTest, WorldValuesWalkTheParentChain)
{
    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    parent->SetLocalPosition(Vector3f(0, 0, 5));
    parent->SetLocalRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    parent->SetLocalScale(Vector3f(2, 2, 2));
    child->SetLocalPosition(Vector3f(1, 0, 0));
    // Scale, then rotation, then position: (1, 0, 0) doubles to (2, 0, 0), a quarter turn about y
    // makes it (0, 0, -2), and adding (0, 0, 5) gives (0, 0, 3).
    ExpectNear(Vector3f(0, 0, 3), child->GetPosition());
    ExpectNear(Vector3f(0, 0, 3), child->GetLocalToWorldMatrix().GetPosition());
    ExpectNear(Vector3f(0, 0, 0), child->GetWorldToLocalMatrix().MultiplyPoint3(Vector3f(0, 0, 3)));
    // The same steps undone: (0, 0, 3) minus (0, 0, 5) is (0, 0, -2), turned back it is (2, 0, 0),
    // and halved it is (1, 0, 0).
    ExpectNear(Vector3f(1, 0, 0), parent->InverseTransformPoint(Vector3f(0, 0, 3)));
    ExpectNear(Vector3f(2, 2, 2), child->GetLossyScale());

    // A mirrored parent mirrors the child's rotation.
    Transform* mirror = Make("mirror");
    Transform* rotated = Make("rotated", mirror);
    mirror->SetLocalScale(Vector3f(-1, 1, 1));
    rotated->SetLocalRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    // The mirror on x turns the quarter turn about z into one the other way, hence the negated z
    // component.
    ExpectNear(Quaternionf(0, 0, -std::sqrt(0.5f), std::sqrt(0.5f)), rotated->GetRotation());

    // A zero scale component: the difference passes unscaled.
    Transform* flat = Make("flat");
    flat->SetLocalScale(Vector3f(0, 1, 1));
    flat->SetLocalPosition(Vector3f(1, 0, 0));
    // On x, 3 - 1 = 2 is returned as it is; dividing by the zero scale would give infinity.
    ExpectNear(Vector3f(2, 0, 0), flat->InverseTransformPoint(Vector3f(3, 0, 0)));
}

// The world position walk and the point conversion apply the same steps (one through four
// lanes where the machine has them), so a node's world position is its father's conversion of
// its local position, bit for bit; and it agrees with the product of the local matrices.
TEST_F(TransformTest, WorldPositionMatchesThePointConversionAndTheMatrices)
{
    struct Case
    {
        Vector3f position;
        Vector3f eulerDegrees;
        Vector3f scale;
    };
    const Case cases[] = {
        { Vector3f(1, 0.5f, 0), Vector3f(0, 20, 0), Vector3f(1, 1, 1) },
        { Vector3f(-3, 2, 7), Vector3f(35, -80, 120), Vector3f(2, 2, 2) },
        { Vector3f(0.25f, -1, 4), Vector3f(-170, 10, 45), Vector3f(1, 3, 0.5f) },
        { Vector3f(5, 5, -5), Vector3f(90, 0, 90), Vector3f(-1, 1, 1) },
        { Vector3f(0, 0, 0), Vector3f(12, 34, 56), Vector3f(-2, -0.5f, 1.5f) },
        { Vector3f(-0.5f, 8, 1), Vector3f(0, 0, 0), Vector3f(1, -1, -1) },
    };
    std::vector<Transform*> chain;
    for (const Case& c : cases)
    {
        // Each case becomes the child of the one before, giving a chain six deep, so rotation,
        // non-uniform scale and mirroring pile up towards the end.
        Transform* t = Make("node", chain.empty() ? nullptr : chain.back());
        t->SetLocalPositionRotationScale(c.position, EulerDegreesToTransformRotation(c.eulerDegrees, kOrderXYZ), c.scale);
        chain.push_back(t);
    }
    for (size_t i = 0; i < chain.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Vector3f world = chain[i]->GetPosition();
        if (i > 0)
        {
            const Vector3f viaFather = chain[i - 1]->TransformPoint(chain[i]->GetLocalPosition());
            // Exact equality is meant here: a tolerance would hide the two paths drifting apart in
            // the order or form of their arithmetic. The matrix product rounds differently and is
            // compared loosely below.
            EXPECT_EQ(viaFather.x, world.x);
            EXPECT_EQ(viaFather.y, world.y);
            EXPECT_EQ(viaFather.z, world.z);
        }
        ExpectNear(chain[i]->GetLocalToWorldMatrix().GetPosition(), world, 1e-3f);
        Vector3f p;
        Quaternionf r;
        chain[i]->GetPositionAndRotation(p, r);
        ExpectNear(world, p, 1e-4f);
    }
}

TEST_F(TransformTest, WorldSettersLandWhereAsked)
{
    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    // The setters have to undo a parent with rotation and non-uniform scale, so a step left out or
    // taken in the wrong order moves the result visibly.
    parent->SetLocalPositionRotationScale(Vector3f(1, 2, 3), EulerDegreesToTransformRotation(Vector3f(10, 20, 30), kOrderXYZ), Vector3f(2, 3, 4));
    child->SetPosition(Vector3f(-4, 5, 6));
    ExpectNear(Vector3f(-4, 5, 6), child->GetPosition(), 1e-4f);
    // The input has a squared length of 0.95, so it is normalised first; otherwise the unit
    // rotation read back would not match it.
    const Quaternionf target = NormalizeTransformRotation(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    Transform* lone = Make("lone", parent);
    // The parent's scale is reset before the rotation is set, so that check depends only on
    // cancelling the parent's rotation.
    parent->SetLocalScale(Vector3f(1, 1, 1));
    lone->SetRotation(target);
    ExpectNear(target, lone->GetRotation());
}

TEST(TransformRotation, EulerAndStorageRule)
{
    // A rotation of 90 degrees uses the half angle, and the sine and cosine of 45 degrees are both
    // sqrt(0.5).
    ExpectNear(Quaternionf(std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)), EulerDegreesToTransformRotation(Vector3f(90, 0, 0), kOrderXYZ), 1e-4f);
    // A zero quaternion has no direction to normalise, so the rule yields the identity.
    ExpectNear(Quaternionf(0, 0, 0, 1), NormalizeTransformRotation(Quaternionf(0, 0, 0, 0)));
    // Every order agrees with composing the three axis rotations in its order.
    const Vector3f d(30, 50, 70);
    // With a single non-zero angle the order makes no difference, so one order serves for all
    // three axis rotations.
    const Quaternionf qx = EulerDegreesToTransformRotation(Vector3f(d.x, 0, 0), kOrderXYZ);
    const Quaternionf qy = EulerDegreesToTransformRotation(Vector3f(0, d.y, 0), kOrderXYZ);
    const Quaternionf qz = EulerDegreesToTransformRotation(Vector3f(0, 0, d.z), kOrderXYZ);
    struct Case
    {
        RotationOrder order;
        Quaternionf expected;
    };
    // Each product lists the axes of its order's name backwards, because the rightmost factor is
    // applied first: kOrderXYZ is qz * qy * qx.
    const Case cases[] = {
        { kOrderXYZ, qz * qy * qx }, { kOrderXZY, qy * qz * qx }, { kOrderYZX, qx * qz * qy },
        { kOrderYXZ, qz * qx * qy }, { kOrderZXY, qy * qx * qz }, { kOrderZYX, qx * qy * qz },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.order);
        ExpectNear(c.expected, EulerDegreesToTransformRotation(d, c.order), 2e-4f);
    }
}

// The storage rule is applied as many times as each setter says: twice by the one that sets
// position, rotation and scale together, once to the polynomial rotation of the Euler setter.
// Each value was picked where one more pass moves a last bit, so the count shows.
TEST_F(TransformTest, RotationSettersNormaliseAsManyTimesAsTheirRuleSays)
{
    // Compares without tolerance, since the passes being counted differ only in the last bits.
    auto same = [](const Quaternionf& a, const Quaternionf& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; };
    Transform* t = Make("t");
    t->EnsureHierarchy();

    // Hexadecimal float literals fix the exact bits, which a rounded decimal might miss.
    const Quaternionf given(-0x1.69b8d4p-1f, -0x1.0e3ebp-1f, -0x1.a171fep-1f, -0x1.a79af8p-3f);
    const Quaternionf twice = NormalizeTransformRotation(NormalizeTransformRotation(given));
    // Guards the test itself: if a further pass changed nothing, the check below could not tell
    // two passes from three.
    ASSERT_FALSE(same(twice, NormalizeTransformRotation(twice)));
    t->SetLocalPositionRotationScale(Vector3f(1, 2, 3), given, Vector3f(1, 1, 1));
    EXPECT_TRUE(same(twice, t->GetLocalRotation()));

    const Vector3f degrees(3, 6, 9);
    const Quaternionf once = EulerDegreesToTransformRotation(degrees, kOrderXYZ);
    ASSERT_FALSE(same(once, NormalizeTransformRotation(once)));
    t->SetLocalEulerAngles(degrees, kOrderXYZ);
    EXPECT_TRUE(same(once, t->GetLocalRotation()));
}

TEST_F(TransformTest, SettersNotifyOnlyOnChangeWithTheirBits)
{
    Transform* root = Make("root", nullptr, true);
    Transform* child = Make("child", root, true);
    TransformHierarchy& h = *root->GetTransformAccess().hierarchy;
    // A hierarchy can be waiting for several change systems, so each round offers the queue to all
    // 32 system numbers, and rounds repeat until it is empty. Otherwise the check on
    // dispatchListIndex would see leftovers from building the tree.
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    // Settle the queue first.
    while (dispatch.GetChangedHierarchyCount() > 0)
        for (int32_t s = 0; s < 32; ++s)
            dispatch.DispatchChanges(s, [](void*, unsigned, const TransformAccess*, unsigned) {}, nullptr, nullptr);
    s_Heard.clear();
    root->SetLocalPosition(root->GetLocalPosition());
    EXPECT_TRUE(s_Heard.empty());
    // An index of -1 means the hierarchy is not in the dispatch queue, so writing an equal value
    // neither sends a message nor queues anything.
    EXPECT_EQ(-1, h.dispatchListIndex);

    struct Case
    {
        std::function<void()> change;
        std::vector<std::string> heard;
    };
    // Scaling the root reports 0xb, that is position 0x1, rotation 0x2 and scale 0x8, and the
    // child hears the same with the through-ancestor bit 0x10 added: 0x1b. A change to the child
    // does not reach the root. The cases run in order on one tree, and the last relies on the
    // rotation stored by the one before it: (0, 0, 2, 0) normalises to that same (0, 0, 1, 0).
    const Case cases[] = {
        { [&] { root->SetLocalScale(Vector3f(2, 2, 2)); }, { "root:0xb", "child:0x1b" } },
        { [&] { root->SetLocalPosition(Vector3f(1, 0, 0)); }, { "root:0x1", "child:0x11" } },
        { [&] { child->SetLocalRotation(Quaternionf(0, 0, 1, 0)); }, { "child:0x2" } },
        { [&] { child->SetLocalRotation(Quaternionf(0, 0, 2, 0)); }, {} }, // the same after normalising
    };
    for (const Case& c : cases)
    {
        s_Heard.clear();
        c.change();
        EXPECT_EQ(c.heard, s_Heard);
    }
}

TEST_F(TransformTest, DeferredChangesFlushOncePerChangedSubtree)
{
    Transform* root = Make("root", nullptr, true);
    Transform* a = Make("a", root, true);
    Transform* b = Make("b", root, true);
    s_Heard.clear();
    a->SetLocalPositionDeferred(Vector3f(1, 0, 0));
    b->SetLocalScaleDeferred(Vector3f(3, 3, 3));
    EXPECT_TRUE(s_Heard.empty());
    // The argument is added to each node's pending bits: position 0x01 becomes 0x41 and scale 0x08
    // becomes 0x48. The root has no pending change of its own, so it hears nothing.
    root->FlushDeferredChanges(0x40);
    EXPECT_EQ((std::vector<std::string>{ "a:0x41", "b:0x48" }), s_Heard);
    s_Heard.clear();
    // The first flush used up the pending bits, so a second one has nothing to report.
    root->FlushDeferredChanges(0);
    EXPECT_TRUE(s_Heard.empty());
}

TEST_F(TransformTest, ReparentingKeepsStorageInStep)
{
    Transform* a = Make("A");
    Transform* b = Make("B", a);
    Transform* c = Make("C", b);
    Transform* d = Make("D", a);
    Transform* e = Make("E");

    // A refused move returns false and must leave both the links and the storage untouched, since
    // accepting it would close a loop in the tree.
    EXPECT_FALSE(a->SetParent(c)); // into its own subtree
    EXPECT_EQ(nullptr, a->GetParent());
    ExpectConsistent(*a);

    // Within one hierarchy, between hierarchies, detaching, attaching a root.
    EXPECT_TRUE(c->SetParent(d, kSetParentKeepLocal));
    ExpectConsistent(*a);
    // C now follows D, its new parent, while B's run has shrunk to B alone; before the move the
    // order was A, B, C, D.
    EXPECT_EQ((std::vector<std::string>{ "A", "B", "D", "C" }), ChainNames(*a->GetTransformAccess().hierarchy));
    // D takes its child C along into E's storage, so the storage left behind and the one that
    // receives them are both checked.
    EXPECT_TRUE(d->SetParent(e, kSetParentKeepLocal));
    ExpectConsistent(*a);
    ExpectConsistent(*e);
    EXPECT_TRUE(d->SetParent(nullptr, kSetParentKeepLocal));
    ExpectConsistent(*d);
    // The detached tree gets storage for exactly its two nodes, D and C.
    EXPECT_EQ(2u, d->GetTransformAccess().hierarchy->capacity);
    // E is a root with storage of its own, so this merges a whole hierarchy into a node in the
    // middle of another.
    EXPECT_TRUE(e->SetParent(b, kSetParentKeepLocal));
    ExpectConsistent(*a);
    EXPECT_TRUE(d->SetParent(a, kSetParentKeepLocal));
    ExpectConsistent(*a);
    EXPECT_EQ(a, d->GetParent());
}

TEST_F(TransformTest, SetParentKeepsTheWorldPlacementWhenAsked)
{
    Transform* father = Make("father");
    father->SetLocalPositionRotationScale(Vector3f(3, 0, 0), EulerDegreesToTransformRotation(Vector3f(0, 90, 0), kOrderXYZ), Vector3f(2, 2, 2));
    Transform* t = Make("t");
    t->SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_TRUE(t->SetParent(father, kSetParentWorldPositionStays));
    ExpectNear(Vector3f(1, 2, 3), t->GetPosition(), 1e-4f);
    ExpectNear(Vector3f(1, 1, 1), t->GetLossyScale(), 1e-4f);
    const Vector3f local = t->GetLocalPosition();
    // World (1, 2, 3) minus (3, 0, 0) is (-2, 2, 3); turned back by 90 degrees about y it is (-3,
    // 2, -2), and halved it is (-1.5, 1, -1).
    ExpectNear(Vector3f(-1.5f, 1, -1), local, 1e-4f);
    // Keeping the local values: detached, the transform sits at its old local position.
    EXPECT_TRUE(t->SetParent(nullptr, kSetParentKeepLocal));
    ExpectNear(local, t->GetPosition());
}

TEST_F(TransformTest, AttachingGrowsTheTargetToTwiceTheNeed)
{
    Transform* root = Make("root");
    Transform* last = root;
    for (int i = 0; i < 5; ++i)
        last = Make("n", root);
    // Cuts the storage to its six nodes, so there is no free slot and the attach below is forced
    // to grow it.
    ReallocateHierarchy(*root, 6);
    Transform* other = Make("other");
    Make("o1", other);
    Make("o2", other);
    TransformHierarchy* otherStorage = other->GetTransformAccess().hierarchy;
    (void)otherStorage;
    EXPECT_TRUE(other->SetParent(last, kSetParentKeepLocal));
    // Six nodes plus the three that arrive make 9, and twice that is 18.
    EXPECT_EQ(18u, root->GetTransformAccess().hierarchy->capacity);
    EXPECT_EQ(root->GetTransformAccess().hierarchy, other->GetTransformAccess().hierarchy);
    ExpectConsistent(*root);
}

TEST_F(TransformTest, SiblingIndexOutOfRangeMovesToTheEnd)
{
    struct Case
    {
        int32_t index;
        std::vector<std::string> order;
    };
    // The children start as a, b, c. Index 1 is the place after the move, so a lands between b and
    // c, and index 0 leaves the order as it was.
    const Case cases[] = {
        { -1, { "b", "c", "a" } }, { 99, { "b", "c", "a" } }, { 1, { "b", "a", "c" } }, { 0, { "a", "b", "c" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        Transform* root = Make("root");
        Transform* a = Make("a", root);
        // Gives the moved child a subtree, so the storage has to move a run of two nodes and not
        // just one.
        Make("a1", a);
        Make("b", root);
        Make("c", root);
        a->SetSiblingIndex(c.index, true);
        EXPECT_EQ(c.order, ChildNames(*root));
        ExpectConsistent(*root);
    }
}

TEST_F(TransformTest, DestroyingAMiddleNodeFreesItsSlotsForReuse)
{
    Transform* root = Make("root");
    Transform* mid = Make("mid", root);
    Make("leaf", mid);
    Make("other", root);
    TransformHierarchy* h = root->GetTransformAccess().hierarchy;
    // Read before the destruction, because the transform is gone afterwards.
    const int32_t midNode = static_cast<int32_t>(mid->GetTransformAccess().index);
    DestroyObjectHighLevel(mid->GetGameObjectPtr());
    EXPECT_EQ(h, root->GetTransformAccess().hierarchy);
    // The freed run goes on the front of the free chain with its first node leading, so the slot
    // of mid is the next one handed out and its leaf's slot comes after it.
    EXPECT_EQ(midNode, h->firstFreeNode);
    ExpectConsistent(*root);
    Transform* again = Make("again", root);
    EXPECT_EQ(static_cast<uint32_t>(midNode), again->GetTransformAccess().index);
    ExpectConsistent(*root);
}

// A path's first component names a whole game object: a name that is only a prefix of it does
// not match, whatever the active lists hold.
TEST_F(TransformTest, AGameObjectPathStartsWithAWholeName)
{
    Transform* root = Make("PathProbeRoot");
    Transform* kid = Make("Kid", root);
    Transform* deep = Make("Deep", kid);
    struct Case
    {
        const char* path;
        Transform* expected;
    };
    // A leading slash demands a root, so "/Kid" finds nothing although Kid exists below one.
    // "PathProbeRootKid" merely begins with the root's name and must not match it, nor be read as
    // root and child run together. An empty path finds nothing.
    const Case cases[] = {
        { "PathProbeRoot", root },          { "/PathProbeRoot", root },
        { "PathProbeRoot/Kid", kid },       { "/PathProbeRoot/Kid/Deep", deep },
        { "PathProbeRootKid", nullptr },    { "PathProbeRootKid/Deep", nullptr },
        { "/Kid", nullptr },                { "", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.expected, FindGameObjectByPath(c.path));
    }
}

TEST_F(TransformTest, PathLookupsAndNames)
{
    Transform* r = Make("R");
    Transform* a1 = Make("a", r);
    Transform* a2 = Make("a", r);
    Transform* b = Make("b", a2);
    Transform* x = Make("x", r);
    x->GetGameObject().SetActive(false);
    (void)a1;
    // The first child named "a" has no "b", so the search has to go on to the second one and not
    // give up at the first match.
    EXPECT_EQ(b, FindByPath(*r, "a/b", false));
    // With the last argument true, the inactive x is still reached through "..", yet it is not
    // found when looked up directly from its parent below. An empty path returns the starting
    // transform.
    EXPECT_EQ(x, FindByPath(*a1, "../x", true));
    EXPECT_EQ(nullptr, FindByPath(*r, "x", true));
    EXPECT_EQ(r, FindByPath(*r, "", true));
    EXPECT_EQ("R/a/b", std::string(GetPathName(*b, nullptr).c_str()));
    // The transform given as the base is left out of the path, so the path of b relative to itself
    // is empty.
    EXPECT_EQ("a/b", std::string(GetPathName(*b, r).c_str()));
    EXPECT_EQ("", std::string(GetPathName(*b, b).c_str()));
    EXPECT_EQ(2, GetDepth(*b));
    EXPECT_EQ(1, GetSiblingIndex(*a2));
}

TEST_F(TransformTest, CheckConsistencyRepairsTheChildrenList)
{
    // These are produced bare, outside the fixture's list of ids, so the test has to free them
    // itself.
    Transform* t = static_cast<Transform*>(Object::Produce(Transform::GetTypeStatic()));
    Transform* a = static_cast<Transform*>(Object::Produce(Transform::GetTypeStatic()));
    Transform* b = static_cast<Transform*>(Object::Produce(Transform::GetTypeStatic()));
    Transform* other = static_cast<Transform*>(Object::Produce(Transform::GetTypeStatic()));
    // The parent pointers and the children list are written separately and disagree on purpose:
    // the list holds a, null, a again and b, whose parent is another transform. Only the first a
    // may survive, and each of the three faults logs its own message once.
    a->SetParentInternal(t);
    b->SetParentInternal(other);
    t->GetChildrenInternal().push_back(a);
    t->GetChildrenInternal().push_back(nullptr);
    t->GetChildrenInternal().push_back(a);
    t->GetChildrenInternal().push_back(b);
    t->SerializedRotation() = Quaternionf(0, 0, 0, 0);
    // Only the component that is not a number is replaced by 0; the other two keep their values.
    t->SerializedScale() = Vector3f(NAN, 1, 1);
    LogCapture log;
    t->CheckConsistency();
    ASSERT_EQ(1u, t->GetChildrenCount());
    EXPECT_EQ(a, &t->GetChild(0));
    EXPECT_EQ(1u, log.Count("CheckConsistency: Transform child can't be loaded"));
    EXPECT_EQ(1u, log.Count("CheckConsistency: Transform child has another parent"));
    EXPECT_EQ(1u, log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent"));
    EXPECT_EQ(Quaternionf::Identity(), t->SerializedRotation());
    EXPECT_EQ(Vector3f(0, 1, 1), t->SerializedScale());
    // The hand-made links are undone first, so that no object is freed while another still refers
    // to it.
    t->GetChildrenInternal().clear();
    a->SetParentInternal(nullptr);
    b->SetParentInternal(nullptr);
    for (Transform* o : { t, a, b, other })
        Object::DestroyAndFree(o);
}

TEST_F(TransformTest, ALoneTransformHasACapacityOfOne)
{
    Transform* t = Make("lone");
    const TransformHierarchy& h = *t->GetTransformAccess().hierarchy;
    EXPECT_EQ(1u, h.capacity);
    // The single slot is in use, so the free chain is empty.
    EXPECT_EQ(-1, h.firstFreeNode);
    EXPECT_EQ(-1, h.parentIndices[0]);
    EXPECT_EQ(1u, h.deepChildCounts[0]);
    EXPECT_EQ(-1, h.nextIndices[0]);
}

TEST_F(TransformTest, APreviewOfTheDispatchNeverPromisesLessThanTheDispatchDoes)
{
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    auto settle = [&] {
        while (dispatch.GetChangedHierarchyCount() > 0)
            for (int32_t s = 0; s < 32; ++s)
                dispatch.DispatchChanges(s, [](void*, unsigned, const TransformAccess*, unsigned) {}, nullptr, nullptr);
    };
    // A change system that is not always there, for the case that only queues its hierarchy.
    int32_t system = -1;
    for (int32_t s = 0; s < 32 && system < 0; ++s)
        if ((dispatch.GetRegisteredSystems() & ~dispatch.GetPermanentSystems()) & (1u << s))
            system = s;
    if (system < 0)
        system = dispatch.RegisterChangeSystem(kTransformChangePositionBit);
    ASSERT_GE(system, 0);
    MessageHandler& messages = GetMessageHandler();

    struct Case
    {
        const char* name;
        std::function<Transform*()> make; // the transform whose change is dispatched
        // The preview is told which class to treat as silent; the real dispatch has to get the
        // same effect by switching that class's message off.
        const RuntimeTypeInfo* silenced;
        Transform::ChangeDispatchPreview preview;
    };
    const Case cases[] = {
        { "alone, nobody listens", [&] { return Make("lone"); }, nullptr, Transform::kChangeDispatchNothing },
        { "alone, a listener", [&] { return Make("heard", nullptr, true); }, nullptr, Transform::kChangeDispatchFull },
        { "alone, the listener's class silenced", [&] { return Make("silenced", nullptr, true); }, TransformTestsListener::GetTypeStatic(),
          Transform::kChangeDispatchNothing },
        { "alone, the listener's switch off",
          [&] {
              // This switch stays off through both preview and dispatch, and the end of each pass
              // turns it on again for the next case.
              messages.SetMessageEnabled(TransformTestsListener::GetTypeStatic(), Messages::kTransformChanged, false);
              return Make("off", nullptr, true);
          },
          nullptr, Transform::kChangeDispatchNothing },
        { "a root with a child", [&] {
              Transform* root = Make("root");
              Make("child", root, true);
              return root;
          },
          nullptr, Transform::kChangeDispatchFull },
        { "a child", [&] { return Make("leaf", Make("parent"), false); }, nullptr, Transform::kChangeDispatchFull },
        { "marked before", [&] {
              Transform* t = Make("marked");
              // Writes a pending bit straight into the node's flags. The dispatch would have to
              // deal with it too, so the preview may not promise less than the full work.
              t->GetTransformAccess().hierarchy->changeFlags[0] = kTransformRotationChanged;
              return t;
          },
          nullptr, Transform::kChangeDispatchFull },
        { "a change system's change", [&] {
              Transform* t = Make("system");
              TransformHierarchy& h = *t->GetTransformAccess().hierarchy;
              dispatch.SetChangeSystemInterested(h, 0, system, true);
              // Leaves a change for the system to collect while the hierarchy is not yet queued,
              // so queueing is all that remains for the dispatch.
              MarkTransformChanged(h, 0, kTransformChangePositionBit);
              return t;
          },
          nullptr, Transform::kChangeDispatchQueueOnly },
        { "a change system's change, already queued", [&] {
              Transform* t = Make("queued");
              TransformHierarchy& h = *t->GetTransformAccess().hierarchy;
              dispatch.SetChangeSystemInterested(h, 0, system, true);
              MarkTransformChanged(h, 0, kTransformChangePositionBit);
              // The same setup with the queueing already done, which leaves the dispatch nothing
              // to do.
              QueueChangedHierarchy(h);
              return t;
          },
          nullptr, Transform::kChangeDispatchNothing },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        settle();
        Transform* t = c.make();
        EXPECT_EQ(c.preview, t->PreviewChangeDispatch(c.silenced));
        // What the dispatch then does agrees: nothing heard and nothing marked, and the
        // hierarchy queued only where the preview says so.
        const size_t queued = dispatch.GetChangedHierarchyCount();
        const TransformHierarchy& h = *t->GetTransformAccess().hierarchy;
        // Building the tree may have sent messages already; only those of the dispatch below
        // count.
        s_Heard.clear();
        if (c.silenced != nullptr)
            messages.SetMessageEnabled(c.silenced, Messages::kTransformChanged, false);
        t->SetChangedAndDispatch(kTransformPositionChanged);
        if (c.silenced != nullptr)
            messages.SetMessageEnabled(c.silenced, Messages::kTransformChanged, true);
        // A full preview is the cautious answer and rules nothing out: a plain child gets it even
        // when nobody listens. Only the two weaker previews make a promise that can be checked.
        if (c.preview != Transform::kChangeDispatchFull)
        {
            EXPECT_TRUE(s_Heard.empty());
            EXPECT_EQ(0, h.changeFlags[0]);
            EXPECT_EQ(queued + (c.preview == Transform::kChangeDispatchQueueOnly ? 1 : 0), dispatch.GetChangedHierarchyCount());
        }
        messages.SetMessageEnabled(TransformTestsListener::GetTypeStatic(), Messages::kTransformChanged, true);
    }
    // Empties the global queue again, so the last case leaves nothing behind for later tests.
    settle();
}
