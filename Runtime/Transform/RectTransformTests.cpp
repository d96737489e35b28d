/*
 * Tests the rectangle layout, its coupling to the local position, its stored form and its
 * animation binding. The fixture builds small trees of game objects, each carrying a listener that
 * appends to one shared event list, so a test can check both whether and in which order size
 * notifications were sent. Tests clear that list after their setup so that only the step under
 * test is recorded. The binding tests work without the fixture; the last one swaps the global
 * animation module for a recording one and puts the previous module back at the end.
 */
#include "Runtime/Transform/RectTransform.h"

#include "Runtime/Objects/AnimationModuleInterface.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Transform/TransformTransfer.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/TransformTreeEditing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace recttransform_tests
{
// Shared by all listeners and filled in the order the messages arrive; SetUp empties it for each
// fixture test.
std::vector<std::string> s_Events;

// Logs the rectangle notifications of its game object.
class RectTransformTestsListener : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(RectTransformTestsListener, Component)
public:
    explicit RectTransformTestsListener(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    static void OnDimensions(void* receiver, int32_t, MessageData&)
    {
        s_Events.push_back(std::string(static_cast<Component*>(receiver)->GetGameObject().GetName()) + ":dimensions");
    }
    static void InitializeClass()
    {
        // The null last argument registers the message without a parameter type; the handler
        // ignores its data.
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kRectTransformDimensionsChange, &OnDimensions, nullptr);
    }
};
ORVEX_DEFINE_OBJECT_CLASS(RectTransformTestsListener)

void RegisterRectTransformTestsClasses()
{
    // Without the initialiser passed here the callback would not be registered and the event list
    // would stay empty.
    RegisterObjectClass<RectTransformTestsListener>("RectTransformTestsListener", 94201,
                                                    ObjectClassOptions{ .initializeClass = &RectTransformTestsListener::InitializeClass });
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterRectTransformTestsClasses);

class RectTransformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        InstallTransformTransfers();
        s_Events.clear();
    }
    void TearDown() override
    {
        // Instance ids are kept instead of pointers, so a root that a test has already destroyed
        // resolves to null and is skipped.
        for (int32_t id : m_Roots)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
                DestroyObjectHighLevel(go);
    }
    RectTransform* Make(const char* name, RectTransform* parent = nullptr)
    {
        GameObject* go = CreateGameObject(name, "RectTransform", "RectTransformTestsListener", nullptr);
        RectTransform* rect = static_cast<RectTransform*>(go->FindTransform());
        // Only elements without a parent are recorded for TearDown; a child is left to the
        // destruction of its root.
        if (parent != nullptr)
            rect->SetParent(parent, kSetParentKeepLocal);
        else
            m_Roots.push_back(go->GetInstanceID());
        return rect;
    }
    // A root with the rectangle (-50, -50, 100, 100): size 100 around a centred pivot.
    RectTransform* MakeFather()
    {
        RectTransform* father = Make("father");
        // States the size outright, so the numbers in the tests do not lean on the constructor's
        // default.
        father->SetSizeDelta(Vector2f(100, 100));
        return father;
    }
    std::vector<int32_t> m_Roots;
};

void ExpectRect(const RectTransformRect& expected, const RectTransformRect& actual)
{
    // EXPECT_FLOAT_EQ tolerates four units in the last place, enough for the rounding in the
    // layout sums.
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}

// Moves a float by whole representable steps by adding to its bit pattern. For positive values
// that is upwards: ten steps from 1 give 1 + 10 * 2^-23. For negative values positive steps lead
// away from zero.
float NextFloats(float f, int steps)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    bits += steps;
    std::memcpy(&f, &bits, 4);
    return f;
}
} // namespace recttransform_tests

using namespace recttransform_tests;

TEST_F(RectTransformTest, RectangleFollowsAnchorsSizeAndPivot)
{
    RectTransform* father = MakeFather();
    ExpectRect(RectTransformRect{ -50, -50, 100, 100 }, father->GetRect());
    struct Case
    {
        Vector2f anchorMin, anchorMax, sizeDelta, pivot, anchored;
        RectTransformRect rect;
        Vector2f local;
    };
    // In the last case both anchors sit on the father's corner (-50, -50); adding (10, 20) gives
    // the local position (-40, -30). The pivot is the element's own corner, so its rectangle
    // starts at (0, 0). In the stretched case the anchor span supplies the whole width of 100 and
    // the size delta adds nothing.
    const Case cases[] = {
        // The default element fills nothing but its own 100 x 100 around the father's centre.
        { Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f), Vector2f(100, 100), Vector2f(0.5f, 0.5f), Vector2f(0, 0), { -50, -50, 100, 100 }, Vector2f(0, 0) },
        // Stretched over the whole father.
        { Vector2f(0, 0), Vector2f(1, 1), Vector2f(0, 0), Vector2f(0.5f, 0.5f), Vector2f(0, 0), { -50, -50, 100, 100 }, Vector2f(0, 0) },
        // Bottom-left anchored, pivot at its corner, moved by (10, 20).
        { Vector2f(0, 0), Vector2f(0, 0), Vector2f(30, 40), Vector2f(0, 0), Vector2f(10, 20), { 0, 0, 30, 40 }, Vector2f(-40, -30) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.local.x << "," << c.local.y);
        // Each case gets a child of its own, so no values carry over from the case before. The
        // setters lay out one by one, and only the final state is checked.
        RectTransform* child = Make("child", father);
        child->SetAnchorMin(c.anchorMin);
        child->SetAnchorMax(c.anchorMax);
        child->SetSizeDelta(c.sizeDelta);
        child->SetPivot(c.pivot);
        child->SetAnchoredPosition(c.anchored);
        ExpectRect(c.rect, child->GetRect());
        EXPECT_FLOAT_EQ(c.local.x, child->GetLocalPosition().x);
        EXPECT_FLOAT_EQ(c.local.y, child->GetLocalPosition().y);
    }
}

TEST_F(RectTransformTest, WithoutARectFatherTheLocalPositionIsTheAnchoredPosition)
{
    RectTransform* lone = Make("lone");
    // The father's rectangle counts as all zeros here: x is 0 + 7 - 100 * 0.5 for the left edge,
    // and adding 100 * 0.5 for the pivot gives 7 again.
    lone->SetAnchoredPosition(Vector2f(7, -3));
    EXPECT_FLOAT_EQ(7, lone->GetLocalPosition().x);
    EXPECT_FLOAT_EQ(-3, lone->GetLocalPosition().y);
}

TEST_F(RectTransformTest, MovingTheLocalPositionMovesTheAnchoredPosition)
{
    RectTransform* father = MakeFather();
    RectTransform* child = Make("child", father);
    child->SetAnchoredPosition(Vector2f(1, 1));
    const Vector3f p = child->GetLocalPosition();
    // With centred anchors and pivot the child starts at the local position (1, 1). The move by
    // (3, 4) reaches OnTransformChanged, which adds the same offset to the anchored position.
    child->SetLocalPosition(Vector3f(p.x + 3, p.y + 4, p.z));
    EXPECT_FLOAT_EQ(4, child->GetAnchoredPosition().x);
    EXPECT_FLOAT_EQ(5, child->GetAnchoredPosition().y);
    // Layout's own notification and a sibling reorder change nothing.
    child->OnTransformChanged(0x101);
    // Both calls carry the position bit together with 0x100 or 0x200, and the handler returns
    // early unless the position bit stands alone among the three.
    child->OnTransformChanged(0x200 | 0x01);
    EXPECT_FLOAT_EQ(4, child->GetAnchoredPosition().x);
}

TEST_F(RectTransformTest, ValuesWithinTenUnitsInTheLastPlaceChangeNothing)
{
    struct Case
    {
        Vector2f a, b;
        bool equal;
    };
    // The pair 1e-45f and -1e-45f are the smallest floats on either side of zero. Their signs
    // differ, so the step count is not used and they are unequal, while +0 and -0 are equal by
    // ordinary comparison.
    const Case cases[] = {
        { Vector2f(1, 1), Vector2f(NextFloats(1, 10), 1), true },
        { Vector2f(1, 1), Vector2f(NextFloats(1, 11), 1), false },
        { Vector2f(0.0f, 1), Vector2f(-0.0f, 1), true },
        { Vector2f(1e-45f, 1), Vector2f(-1e-45f, 1), false }, // opposite signs compare as floats
        { Vector2f(-2, 3), Vector2f(-2, NextFloats(3, 10)), true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.b.x << " " << c.b.y);
        EXPECT_EQ(c.equal, CompareVector2ULP(c.a, c.b, 10));
    }
    RectTransform* rect = Make("r");
    rect->SetAnchoredPosition(Vector2f(5, 5));
    // Drops whatever the creation and the first setter reported.
    s_Events.clear();
    rect->SetAnchoredPosition(Vector2f(NextFloats(5, 10), 5));
    // An exact comparison: the field must still hold the old value, not one ten steps away.
    EXPECT_EQ(5.0f, rect->GetAnchoredPosition().x);
    // Three steps are within the tolerance, so even a size setter must return before the layout
    // that would send the message.
    rect->SetSizeDelta(Vector2f(NextFloats(100, 3), 100));
    EXPECT_TRUE(s_Events.empty());
}

TEST_F(RectTransformTest, ASizeChangeReachesChildrenBeforeTheFather)
{
    RectTransform* father = MakeFather();
    RectTransform* child = Make("child", father);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    child->SetSizeDelta(Vector2f(0, 0));
    // The setters above changed the child's size and logged events of their own.
    s_Events.clear();
    father->SetSizeDelta(Vector2f(200, 100));
    // UpdateRectTransform recurses into the children before it sends its own message, hence the
    // child comes first.
    EXPECT_EQ((std::vector<std::string>{ "child:dimensions", "father:dimensions" }), s_Events);
    // The child spans the father from anchor 0 to anchor 1, so it takes over the width of 200;
    // half of that lies left of the centred pivot, giving x = -100.
    ExpectRect(RectTransformRect{ -100, -50, 200, 100 }, child->GetRect());
    // Moving the father does not lay its children out again.
    s_Events.clear();
    // A move changes the father's local position but not its pivot-relative rectangle, so the
    // update stops before it reaches the child.
    father->SetAnchoredPosition(Vector2f(9, 9));
    EXPECT_TRUE(s_Events.empty());
}

TEST_F(RectTransformTest, StreamedRoundTripAndTheOldAnchoredPositionName)
{
    // Every vector gets values unlike the defaults, so a field that was not read back would show.
    RectTransform* source = Make("source");
    source->SetAnchorMin(Vector2f(0.1f, 0.2f));
    source->SetAnchorMax(Vector2f(0.3f, 0.4f));
    source->SetAnchoredPosition(Vector2f(5, 6));
    source->SetSizeDelta(Vector2f(7, 8));
    source->SetPivot(Vector2f(0.25f, 0.75f));
    source->SetLocalScale(Vector3f(2, 3, 4));
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
    // Ten floats of the placement, then five vectors.
    EXPECT_EQ((10u + 10u) * 4u, data.size());

    // Produced directly, without a game object, so TearDown does not know of it and it is freed at
    // the end of the test.
    RectTransform* copy = static_cast<RectTransform*>(Object::Produce(RectTransform::GetTypeStatic()));
    ASSERT_TRUE(ReadObjectFromVector(*copy, data, kSkipOwnerReference));
    // Reading fills the fields without laying out; the rectangle is computed when it is next asked
    // for.
    EXPECT_TRUE(copy->IsRectDirty());
    EXPECT_EQ(Vector2f(5, 6), copy->GetAnchoredPosition());
    EXPECT_EQ(Vector2f(0.25f, 0.75f), copy->GetPivot());
    EXPECT_EQ(Vector3f(2, 3, 4), copy->GetLocalScale());

    // The same bytes described with the old field name fill the anchored position.
    TypeTree tree;
    GenerateTypeTree(*source, tree, kSkipOwnerReference);
    // Guards the part below: if no node had the current name, the old name would never be
    // exercised.
    bool renamed = false;
    for (TypeTreeNode& node : tree.Nodes())
        if (std::strcmp(tree.GetString(node.m_NameStrOffset), "m_AnchoredPosition") == 0)
        {
            tree.SetNodeString(node.m_NameStrOffset, "m_Position");
            renamed = true;
        }
    ASSERT_TRUE(renamed);
    RectTransform* old = static_cast<RectTransform*>(Object::Produce(RectTransform::GetTypeStatic()));
    MemoryCacheReader reader(data);
    // This read matches fields by the names in the tree, unlike the streamed read above, which
    // relies on their order.
    ReadObjectSafe(*old, tree, reader, 0, data.size(), kSkipOwnerReference);
    EXPECT_EQ(Vector2f(5, 6), old->GetAnchoredPosition());
    // The size delta follows the renamed field in the data, so its value shows that the reader
    // stayed aligned.
    EXPECT_EQ(Vector2f(7, 8), old->GetSizeDelta());
    Object::DestroyAndFree(copy);
    Object::DestroyAndFree(old);
}

TEST_F(RectTransformTest, TransformFieldsInStoredOrder)
{
    RectTransform* rect = Make("r");
    TypeTree tree;
    GenerateTypeTree(*rect, tree, 0);
    std::vector<std::string> topLevel;
    for (TypeTreeIterator i = tree.Root().FirstChild(); !i.IsNull(); i = i.NextSibling())
        topLevel.push_back(std::string(i.Name()) + ":" + i.Type());
    // Streamed data carries no names, so this order is the stored format itself: a field moved or
    // inserted would make existing data read wrongly. Flags of 0 keep the game object, children
    // and father in the tree.
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject:PPtr<GameObject>", "m_LocalRotation:Quaternionf", "m_LocalPosition:Vector3f",
                                         "m_LocalScale:Vector3f", "m_Children:vector", "m_Father:PPtr<Transform>", "m_AnchorMin:Vector2f",
                                         "m_AnchorMax:Vector2f", "m_AnchoredPosition:Vector2f", "m_SizeDelta:Vector2f", "m_Pivot:Vector2f" }),
              topLevel);
}

TEST_F(RectTransformTest, StreamedLinksResolveWhenConsistencyIsChecked)
{
    Transform* root = static_cast<Transform*>(Make("root"));
    Transform* child = static_cast<Transform*>(Make("child", static_cast<RectTransform*>(root)));
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*root, data, 0));
    // Empties the list, so the child found later can only come from the data.
    root->GetChildrenInternal().clear();
    ASSERT_TRUE(ReadObjectFromVector(*root, data, 0));
    EXPECT_EQ(0u, root->GetChildrenCount()); // references until every object of the load exists
    // Turns the references that were read into real child entries.
    root->CheckConsistency();
    ASSERT_EQ(1u, root->GetChildrenCount());
    EXPECT_EQ(child, &root->GetChild(0));
}

TEST(RectTransformPropertyBindingTest, BindsOnlyTheLocalZ)
{
    EnsureObjectModel();
    RectTransformPropertyBinding binding;
    GenericBinding generic;
    // The attribute is the right one, but an object reference curve is refused whatever its name.
    EXPECT_FALSE(binding.GenerateBinding(core::string("m_LocalPosition.z"), true, generic));
    EXPECT_FALSE(binding.GenerateBinding(core::string("m_LocalPosition.x"), false, generic));
    ASSERT_TRUE(binding.GenerateBinding(core::string("m_LocalPosition.z"), false, generic));
    EXPECT_EQ(RectTransformPropertyBinding::HashAttributePath("m_LocalPosition.z"), generic.attribute);
    BoundCurve bound;
    RectTransform* rect = static_cast<RectTransform*>(Object::Produce(RectTransform::GetTypeStatic()));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(&BuiltinTypes::Float, binding.BindValue(*rect, generic, bound));
    // A valid hash of another property must not bind, since the stored hash is all that BindValue
    // has to go by.
    generic.attribute = RectTransformPropertyBinding::HashAttributePath("m_AnchorMin");
    EXPECT_EQ(nullptr, binding.BindValue(*rect, generic, bound));
    EXPECT_STREQ("", binding.SerializedPropertyPathToCurveAttribute(*rect, "m_AnchorMin").c_str());
    // The binding does not look at the curve's attribute when it names the property, so a hash of
    // 0 gives the same path.
    for (uint32_t attribute : { RectTransformPropertyBinding::HashAttributePath("m_LocalPosition.z"), uint32_t(0) })
    {
        SCOPED_TRACE(attribute);
        BoundCurve named;
        named.attribute = attribute;
        EXPECT_STREQ("m_LocalPosition.z", binding.CurveAttributeToSerializedPropertyPath(named).c_str());
    }
    Object::DestroyAndFree(rect);
}

namespace recttransform_tests
{
// The binding pointer is not owned. After the type's cleanup the first record points to a freed
// object, so from then on it must not be dereferenced or compared.
struct RegisteredBinding
{
    const RuntimeTypeInfo* type;
    int32_t kind;
    IAnimationBinding* binding;
};
class RecordingModule : public VudaravAnimation
{
public:
    // Only kind 28: the other modules' registrations run on publishing too.
    void RegisterCustomBinding(const RuntimeTypeInfo* type, int32_t kind, IAnimationBinding* binding) override
    {
        if (kind == 28)
            registered.push_back(RegisteredBinding{ type, kind, binding });
    }
    void UnregisterCustomBinding(int32_t kind) override
    {
        if (kind == 28)
            unregistered.push_back(kind);
    }
    std::vector<RegisteredBinding> registered;
    std::vector<int32_t> unregistered;
};
} // namespace recttransform_tests

// The registration with the animation module: kind 28 for the rect transform type, made when
// the module is published after the type's initialisation or already there at it, unregistered
// and freed by the type's cleanup; without a module nothing is made.
TEST(RectTransformPropertyBindingTest, RegistersOneBindingWithTheAnimationModule)
{
    using namespace recttransform_tests;
    {
        LogCapture quiet;
        EnsureObjectModel(); // the type is initialised from here on
    }
    VudaravAnimation* previous = GetVudaravAnimation();
    // The module is taken away first, so the initialisation below has nothing to register with and
    // only enters its function in the list.
    SetVudaravAnimation(nullptr);
    RectTransform::CleanupClass();
    RectTransform::InitializeClass();
    EXPECT_EQ(nullptr, GetRectTransformAnimationBinding()) << "no animation module, no binding";

    RecordingModule module;
    SetVudaravAnimation(&module); // a module starting after the type
    EXPECT_TRUE(module.registered.empty()) << "the setter only stores the pointer";
    // Runs the listed functions, the rect transform's among them, now that a module is present.
    RunAnimationBindingRegistrations();
    ASSERT_EQ(1u, module.registered.size());
    EXPECT_EQ(RectTransform::GetTypeStatic(), module.registered[0].type);
    EXPECT_EQ(28, module.registered[0].kind);
    ASSERT_NE(nullptr, module.registered[0].binding);
    EXPECT_EQ(module.registered[0].binding, GetRectTransformAnimationBinding());

    // The type's cleanup unregisters and frees it; its initialisation with the module present
    // registers a new one at once.
    RectTransform::CleanupClass();
    EXPECT_EQ(nullptr, GetRectTransformAnimationBinding());
    EXPECT_EQ(std::vector<int32_t>{ 28 }, module.unregistered);
    RectTransform::InitializeClass();
    // The list keeps earlier records, so the second entry is the one made by the new
    // initialisation.
    ASSERT_EQ(2u, module.registered.size());
    EXPECT_EQ(GetRectTransformAnimationBinding(), module.registered[1].binding);

    // Unregisters from the recording module while it still exists; it is a local and ends with
    // this test.
    RectTransform::CleanupClass();
    SetVudaravAnimation(previous);
    // The cleanup took the rect transform's function off the list, so this run serves the other
    // registrations. The initialisation below puts it back and registers at once if the previous
    // module is not null.
    RunAnimationBindingRegistrations();
    RectTransform::InitializeClass();
}
