// The transform and rect transform calls as script code makes them.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Transform/RectTransform.h"

using namespace bindingstest;

namespace transformbindingstests
{
// Signatures of the native entries as script code calls them. Vectors go by pointer because the
// script side declares them by reference (Vector3&), and System.Boolean arrives as an int32_t.
typedef ScriptObject* ChildCall(ScriptObject*, int32_t);
typedef void SetParentCall(ScriptObject*, ScriptObject*, int32_t);
typedef void VectorOut(ScriptObject*, Vector3f*);
typedef void VectorIn(ScriptObject*, const Vector3f*);

// Reads the order straight from the native hierarchy, so a check on a sibling call doesn't lean on
// another binding.
std::vector<std::string> ChildNames(GameObject* go)
{
    std::vector<std::string> names;
    Transform* t = go->FindTransform();
    for (size_t i = 0; i < t->GetChildrenCount(); ++i)
        names.push_back(t->GetChild(i).GetGameObject().GetName());
    return names;
}

// Compares each component with an absolute tolerance, not one scaled to the size of the values; a
// NaN in either vector makes the result false.
bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
} // namespace transformbindingstests

using namespace transformbindingstests;

TEST(TransformBindings, GetChildRaisesOutsideTheChildList)
{
    BindingsScope host;
    GameObject* root = host.Make("Root");
    GameObject* a = host.Make("A", root);
    GameObject* b = host.Make("B", root);
    auto getChild = Resolve<ChildCall>("OrvexEngine.Transform::GetChild(System.Int32)");
    auto childCount = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Transform::get_childCount()");
    ScriptObject* self = Managed(root->FindTransform());
    ASSERT_EQ(2, childCount(self));

    // A null expected object marks an index that must raise. With two children, 0 and 1 are valid
    // and 2 is the first index past the end; the negative rows check that the lower bound is
    // tested too.
    struct Case { int32_t index; GameObject* expected; };
    const Case cases[] = { { 0, a }, { 1, b }, { 2, nullptr }, { -1, nullptr }, { INT32_MIN, nullptr } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // Stays empty when the call raises, because the assignment inside the lambda is then never
        // reached.
        ScriptRef<ScriptObject> child;
        const Raised r = Catch([&] { child = Adopt(getChild(self, c.index)); });
        if (c.expected == nullptr)
        {
            EXPECT_EQ("OrvexEngine.OrvexException", r.className);
            EXPECT_EQ("Transform child out of bounds", r.message);
        }
        else
        {
            EXPECT_FALSE(r.raised);
            EXPECT_EQ(c.expected->FindTransform(), OptionalNative(child.Get()));
        }
    }
}

TEST(TransformBindings, ANullOrDestroyedParentMakesARoot)
{
    BindingsScope host;
    auto setParent = Resolve<SetParentCall>("OrvexEngine.Transform::SetParent(OrvexEngine.Transform,System.Boolean)");
    auto setParentInternal = Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.Transform::set_parentInternal(OrvexEngine.Transform)");
    auto getParent = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Transform::get_parentInternal()");
    auto getRoot = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Transform::get_root()");
    auto setPosition = Resolve<VectorIn>("OrvexEngine.Transform::INTERNAL_set_position(OrvexEngine.Vector3&)");
    auto getPosition = Resolve<VectorOut>("OrvexEngine.Transform::INTERNAL_get_position(OrvexEngine.Vector3&)");
    auto getLocal = Resolve<VectorOut>("OrvexEngine.Transform::INTERNAL_get_localPosition(OrvexEngine.Vector3&)");

    GameObject* parent = host.Make("Parent");
    GameObject* child = host.Make("Child", parent);
    ScriptObject* self = Managed(child->FindTransform());
    // The parent at (1,2,3) and the child at world (5,0,0) give the child a local position of
    // (4,-2,-3). World and local values differ, so the checks below can tell which of the two a
    // reparenting kept.
    const Vector3f offset(1.0f, 2.0f, 3.0f);
    const Vector3f place(5.0f, 0.0f, 0.0f);
    setPosition(Managed(parent->FindTransform()), &offset);
    setPosition(self, &place);

    // Had the local values been kept instead, the new root would stand at (4,-2,-3).
    setParent(self, nullptr, 1); // world placement kept
    EXPECT_EQ(nullptr, Adopt(getParent(self)).Get());
    EXPECT_EQ(self, Adopt(getRoot(self)).Get());
    Vector3f v;
    getPosition(self, &v);
    EXPECT_TRUE(Near(place, v));

    // The child is a root at this point, so its local position is (5,0,0). Keeping it under the
    // parent moves the child to world (6,2,3); keeping the world place would make the local
    // position (4,-2,-3) again.
    setParent(self, Managed(parent->FindTransform()), 0); // local values kept
    getLocal(self, &v);
    EXPECT_TRUE(Near(place, v));
    EXPECT_EQ(Managed(parent->FindTransform()), Adopt(getRoot(self)).Get());

    GameObject* doomed = host.Make("Doomed");
    // Holds the script object across the destruction of its native transform, so that a wrapper
    // without a native object can be passed as the parent.
    ScriptRef<ScriptObject> doomedTransform(Managed(doomed->FindTransform()));
    DestroyObjectHighLevel(doomed, true);
    // The child still hangs under Parent here, so a null parent afterwards shows that the call
    // detached it and did not just ignore the destroyed argument.
    setParentInternal(self, doomedTransform.Get());
    EXPECT_EQ(nullptr, child->FindTransform()->GetParent());
}

TEST(TransformBindings, SiblingOrder)
{
    BindingsScope host;
    auto setIndex = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.Transform::SetSiblingIndex(System.Int32)");
    auto getIndex = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Transform::GetSiblingIndex()");
    auto first = Resolve<void(ScriptObject*)>("OrvexEngine.Transform::SetAsFirstSibling()");
    struct Case { int32_t index; std::vector<std::string> order; };
    // The index is the place A has after the move, counted with A already taken out of its old
    // place: from A, B, C, index 1 gives B, A, C.
    const Case cases[] = {
        { -1, { "B", "C", "A" } },  // negative: last
        { 9, { "B", "C", "A" } },   // past the end: last
        { 1, { "B", "A", "C" } },
        { 0, { "A", "B", "C" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // A fresh hierarchy for each case, so A starts at index 0 whatever the case before did.
        // The repeated names do no harm, as the objects are reached by pointer.
        GameObject* root = host.Make("Root");
        GameObject* a = host.Make("A", root);
        host.Make("B", root);
        host.Make("C", root);
        setIndex(Managed(a->FindTransform()), c.index);
        EXPECT_EQ(c.order, ChildNames(root));
    }
    GameObject* lone = host.Make("Lone");
    setIndex(Managed(lone->FindTransform()), 3); // a root is left alone
    EXPECT_EQ(0, getIndex(Managed(lone->FindTransform())));
    GameObject* root = host.Make("Root");
    host.Make("A", root);
    GameObject* b = host.Make("B", root);
    // B starts at index 1, so the move has a visible effect.
    first(Managed(b->FindTransform()));
    EXPECT_EQ((std::vector<std::string>{ "B", "A" }), ChildNames(root));
}

TEST(TransformBindings, LookAtItsOwnPositionKeepsTheRotation)
{
    BindingsScope host;
    auto lookAt = Resolve<void(ScriptObject*, const Vector3f*, const Vector3f*)>(
        "OrvexEngine.Transform::INTERNAL_CALL_LookAt(OrvexEngine.Transform,OrvexEngine.Vector3&,OrvexEngine.Vector3&)");
    auto getRotation = Resolve<void(ScriptObject*, Quaternionf*)>("OrvexEngine.Transform::INTERNAL_get_rotation(OrvexEngine.Quaternion&)");
    auto setRotation = Resolve<void(ScriptObject*, const Quaternionf*)>("OrvexEngine.Transform::INTERNAL_set_rotation(OrvexEngine.Quaternion&)");
    GameObject* go = host.Make("Looker");
    ScriptObject* self = Managed(go->FindTransform());
    // A turn of 45 degrees about y (sine and cosine of 22.5 degrees). It is not the identity, so a
    // call that reset the rotation would show as y = 0.
    const Quaternionf turned = Normalize(Quaternionf(0.0f, 0.3826834f, 0.0f, 0.9238795f));
    setRotation(self, &turned);
    // The target equals the position, which makes the direction a zero vector: there is nothing to
    // look along, and the rotation has to stay as it was.
    const Vector3f here = go->FindTransform()->GetPosition();
    const Vector3f up(0.0f, 1.0f, 0.0f);
    Quaternionf q;
    lookAt(self, &here, &up);
    getRotation(self, &q);
    EXPECT_NEAR(turned.y, q.y, 1e-5f);
    EXPECT_NEAR(turned.w, q.w, 1e-5f);

    // Looking straight up with up as the up vector: the fallback turns +z onto the direction.
    const Vector3f above(0.0f, 4.0f, 0.0f);
    lookAt(self, &above, &up);
    // The forward axis is +z carried through the rotation. The roll about that axis isn't checked,
    // since an up vector parallel to the direction doesn't determine it.
    const Vector3f forward = RotateVectorByQuat(go->FindTransform()->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(Near(Vector3f(0.0f, 1.0f, 0.0f), forward));
}

TEST(TransformBindings, DetachChildrenAndIsChildOf)
{
    BindingsScope host;
    auto detach = Resolve<void(ScriptObject*)>("OrvexEngine.Transform::DetachChildren()");
    auto isChildOf = Resolve<int32_t(ScriptObject*, ScriptObject*)>("OrvexEngine.Transform::IsChildOf(OrvexEngine.Transform)");
    auto find = Resolve<ScriptObject*(ScriptObject*, ScriptString*)>("OrvexEngine.Transform::Find(System.String)");
    GameObject* root = host.Make("Root");
    GameObject* a = host.Make("A", root);
    GameObject* b = host.Make("B", a);
    // Deactivated before the path lookup below, so that finding it shows inactive objects are
    // reached.
    b->SetActive(false);
    ScriptObject* rootT = Managed(root->FindTransform());
    // A grandchild counts as a child, and so does the transform itself; the relation does not hold
    // in the other direction. A null argument raises instead of answering false.
    EXPECT_EQ(1, isChildOf(Managed(b->FindTransform()), rootT));
    EXPECT_EQ(1, isChildOf(rootT, rootT));
    EXPECT_EQ(0, isChildOf(rootT, Managed(b->FindTransform())));
    EXPECT_EQ("System.NullReferenceException", Catch([&] { isChildOf(rootT, nullptr); }).className);
    // No activity test, unlike GameObject.Find.
    EXPECT_EQ(Managed(b->FindTransform()), Adopt(find(rootT, ScriptStringNew("A/B").Get())).Get());

    // Gives the root a second direct child, so detaching has to empty a list of more than one
    // entry.
    host.Make("C", root);
    detach(rootT);
    EXPECT_EQ(0u, root->FindTransform()->GetChildrenCount());
    EXPECT_EQ(nullptr, a->FindTransform()->GetParent());
    // Detaching goes one level deep: A becomes a root and keeps B.
    EXPECT_EQ(a->FindTransform(), b->FindTransform()->GetParent());
}

TEST(TransformBindings, RectTransformValuesGoThroughTheSetters)
{
    BindingsScope host;
    // The object is created with a RectTransform as its transform, which is what makes the
    // static_cast below valid. It isn't made through the host, so the test destroys it itself at
    // the end.
    GameObject* go = CreateGameObject("Rect", "RectTransform", nullptr);
    auto setSize = Resolve<void(ScriptObject*, const Vector2f*)>("OrvexEngine.RectTransform::INTERNAL_set_sizeDelta(OrvexEngine.Vector2&)");
    auto getSize = Resolve<void(ScriptObject*, Vector2f*)>("OrvexEngine.RectTransform::INTERNAL_get_sizeDelta(OrvexEngine.Vector2&)");
    auto getRect = Resolve<void(ScriptObject*, ScriptRect*)>("OrvexEngine.RectTransform::INTERNAL_get_rect(OrvexEngine.Rect&)");
    auto setPivot = Resolve<void(ScriptObject*, const Vector2f*)>("OrvexEngine.RectTransform::INTERNAL_set_pivot(OrvexEngine.Vector2&)");
    RectTransform* rect = static_cast<RectTransform*>(go->FindTransform());
    ScriptObject* self = Managed(rect);
    ASSERT_NE(nullptr, self);
    const Vector2f size(100.0f, 50.0f);
    // The pivot is the rect's local origin, so x is -pivot.x * width: 0 for this pivot, where a
    // centred pivot of 0.5 would give -50.
    const Vector2f pivot(0.0f, 0.0f);
    setSize(self, &size);
    setPivot(self, &pivot);
    Vector2f read;
    getSize(self, &read);
    EXPECT_EQ(100.0f, read.x);
    ScriptRect r;
    getRect(self, &r);
    EXPECT_EQ(0.0f, r.x);
    EXPECT_EQ(100.0f, r.width);
    EXPECT_EQ(50.0f, r.height);
    DestroyObjectHighLevel(go, true);
}
