/*
 * Checks on real game objects that adding, replacing, removing and destroying components gives the
 * expected lists, messages and object lifetimes. Small test classes take part in the rule tables;
 * their hooks write to shared globals: the announcements received, the destructor count and the
 * committed deletion batches. These globals outlive a test, so each test clears the ones it reads
 * just before the step it measures. Most objects come from the fixture, which remembers their
 * instance IDs and destroys the survivors afterwards. Refusals are compared as whole strings,
 * either from the optional error text or from captured log output.
 */
#include "Runtime/Objects/AddComponent.h"

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// Stand-ins for classes of later subsystems, registered under their names and class IDs
// so that the rule tables apply to them. They do nothing else. The audio and 3D physics
// classes, the mesh filter and renderer and the text mesh are the real ones (their own tests
// register them in this program).
namespace addcomponent_tests
{
std::vector<std::string> s_Added; // "<receiver type>:<added type>"
// Atomic because destructors can run on the deletion thread while the count belongs to the test's
// thread.
std::atomic<int> s_Destroyed{ 0 };

// Reports its life to the tests. RuleTestLight derives from it, so destroying a light also runs
// this destructor and counts exactly once, and a light carries the same deactivation hook.
class RuleTestComponent : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(RuleTestComponent, Component)
public:
    explicit RuleTestComponent(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    ~RuleTestComponent() override { s_Destroyed.fetch_add(1); }
    void Deactivate(int32_t) override
    {
        // The hook is empty unless a test sets it, and calling an empty std::function would throw.
        if (onDeactivate)
            onDeactivate();
    }
    // Runs on the component that hears the message, not on the one added: the receiver gives the
    // part before the colon, the message's pointer the part after it. A Rigidbody2D added beside a
    // RuleTestComponent yields "RuleTestComponent:Rigidbody2D".
    static void OnDidAdd(void* receiver, int32_t, MessageData& data)
    {
        s_Added.push_back(std::string(static_cast<Object*>(receiver)->GetTypeName()) + ":" + data.GetPointer<Object>()->GetTypeName());
    }
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kDidAddComponent, &OnDidAdd, Component::GetTypeStatic());
    }
    std::function<void()> onDeactivate;
};
ORVEX_DEFINE_OBJECT_CLASS(RuleTestComponent)

#define RULE_TEST_CLASS(Name, Base)                                                                                      \
    class Name : public Base                                                                                             \
    {                                                                                                                    \
        ORVEX_DECLARE_OBJECT_CLASS(Name, Base)                                                                           \
    public:                                                                                                              \
        explicit Name(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Base(label, mode) {} \
    };                                                                                                                   \
    ORVEX_DEFINE_OBJECT_CLASS(Name)

RULE_TEST_CLASS(RuleTestLight, RuleTestComponent)
RULE_TEST_CLASS(RuleTestAsset, NamedObject)

void RegisterAddComponentTestsClasses()
{
    // The initializer is handed over for the base class alone, so OnDidAdd is registered under
    // RuleTestComponent's type.
    RegisterObjectClass<RuleTestComponent>("RuleTestComponent", 93000,
                                           ObjectClassOptions{ .initializeClass = &RuleTestComponent::InitializeClass });
    RegisterObjectClass<RuleTestLight>("RuleTestLight", 93002);
    RegisterObjectClass<RuleTestAsset>("RuleTestAsset", 93001);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterAddComponentTestsClasses);

// Lookup by name lets the tests use classes whose headers are not included here, such as
// HingeJoint2D.
const RuntimeTypeInfo* Type(const char* name) { return GetTypeRegistry().FindTypeByName(name); }

class AddComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        s_Added.clear();
    }
    void TearDown() override
    {
        // IDs are kept instead of pointers because a test may already have destroyed the object:
        // its ID then resolves to null and is skipped, where a stored pointer would dangle.
        for (int32_t id : m_Made)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
                DestroyObjectHighLevel(go);
    }
    // The default name is part of the expected texts ("Can't add component 'TextMesh' to go
    // because..."), so changing it breaks those comparisons.
    GameObject* Make(const char* name = "go")
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        return go;
    }
    // The type names on the game object, in list order.
    static std::vector<std::string> Types(const GameObject& go)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
            names.push_back(go.GetComponentAtIndex(i).GetTypeName());
        return names;
    }
    std::vector<int32_t> m_Made;
};
} // namespace addcomponent_tests

using namespace addcomponent_tests;

// Starts with a RuleTestComponent so that somebody is listening when the joint arrives. One
// request for HingeJoint2D then adds two components, and both the component list and the
// announcements must show the required Rigidbody2D first.
TEST_F(AddComponentTest, RequiredComponentIsCreatedFirstAndBothAreAnnounced)
{
    GameObject* go = Make();
    core::string error;
    ASSERT_NE(nullptr, AddComponent(*go, Type("RuleTestComponent"), nullptr, &error));
    // Drops whatever adding the listener itself recorded, leaving just the joint's two
    // announcements to compare.
    s_Added.clear();
    Component* joint = AddComponent(*go, Type("HingeJoint2D"), nullptr, &error);
    ASSERT_NE(nullptr, joint);
    EXPECT_STREQ("HingeJoint2D", joint->GetTypeName());
    EXPECT_TRUE(error.empty());
    EXPECT_EQ((std::vector<std::string>{ "Transform", "RuleTestComponent", "Rigidbody2D", "HingeJoint2D" }), Types(*go));
    // The game object hears of the Rigidbody2D before it hears of the joint.
    EXPECT_EQ((std::vector<std::string>{ "RuleTestComponent:Rigidbody2D", "RuleTestComponent:HingeJoint2D" }), s_Added);
}

TEST_F(AddComponentTest, RefusalsCarryTheirFixedMessagesAndChangeNothing)
{
    // One row of the table: the components put on a fresh object, the type then requested, and the
    // exact refusal expected.
    struct Case
    {
        const char* name;
        std::vector<const char*> existing;
        const char* added;
        const char* message; // null: accepted
    };
    // The accepted rows mark where the rules end: a second BoxCollider passes while a second
    // MeshRenderer does not, and a CharacterController may join a BoxCollider although it may not
    // join another CharacterController.
    const Case cases[] = {
        { "3D collider beside a 2D body", { "Rigidbody2D" }, "BoxCollider",
          "Can't add component 'BoxCollider' to go because it conflicts with the existing 'Rigidbody2D' derived component!" },
        { "second mesh renderer", { "MeshRenderer" }, "MeshRenderer",
          "Can't add component 'MeshRenderer' to go because such a component is already added to the game object!" },
        { "second box collider", { "BoxCollider" }, "BoxCollider", nullptr },
        { "second character controller", { "CharacterController" }, "CharacterController",
          "Can't add component 'CharacterController' to go because such a component is already added to the game object!" },
        { "character controller beside a box collider", { "BoxCollider" }, "CharacterController", nullptr },
        { "text mesh beside a mesh filter", { "MeshFilter" }, "TextMesh",
          "Can't add component 'TextMesh' to go because it conflicts with the existing 'MeshFilter' derived component!" },
        { "abstract type", {}, "Collider",
          "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead." },
        { "abstract requirement", {}, "AudioLowPassFilter",
          "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game object 'go' first." },
        { "not a component", {}, "RuleTestAsset", "Can't add component because 'RuleTestAsset' is not derived from Component." },
        { "second transform", {}, "Transform", "Can't add a Transform component because one is already added." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = Make();
        for (const char* existing : c.existing)
            ASSERT_NE(nullptr, AddComponent(*go, Type(existing)));
        // Taken after the setup components are in place, so a refusal that left even a required
        // component behind would show up as a longer list.
        const std::vector<std::string> before = Types(*go);
        core::string error;
        Component* added = AddComponent(*go, Type(c.added), nullptr, &error);
        if (c.message == nullptr)
        {
            EXPECT_NE(nullptr, added);
            EXPECT_STREQ("", error.c_str());
        }
        else
        {
            EXPECT_EQ(nullptr, added);
            EXPECT_STREQ(c.message, error.c_str());
            EXPECT_EQ(before, Types(*go));
        }
    }
}

// Places the object in the middle of a chain, parent to go to child, because the replacement has
// to take over links in both directions: its own parent, the parent's child slot and the child's
// parent.
TEST_F(AddComponentTest, RectTransformReplacesThePlainTransform)
{
    GameObject* parent = Make("parent");
    GameObject* go = Make();
    GameObject* child = Make("child");
    go->FindTransform()->SetParent(parent->FindTransform());
    child->FindTransform()->SetParent(go->FindTransform());
    go->FindTransform()->SetLocalPosition(Vector3f(4, 5, 6));
    // The plain transform is gone after this call, so the checks below use the returned component
    // and look the others up afresh.
    Component* rect = AddComponent(*go, RectTransform::GetTypeStatic());
    ASSERT_NE(nullptr, rect);
    EXPECT_EQ((std::vector<std::string>{ "RectTransform" }), Types(*go));
    RectTransform* r = static_cast<RectTransform*>(rect);
    EXPECT_EQ(parent->FindTransform(), r->GetParent());
    EXPECT_EQ(r, &parent->FindTransform()->GetChild(0));
    ASSERT_EQ(1u, r->GetChildrenCount());
    EXPECT_EQ(r, child->FindTransform()->GetParent());
    // The local x of 4 set on the old transform must come back as the anchored x. Nothing here
    // sets a size, so the 100 below is what the replacement brings by itself.
    EXPECT_EQ(4.0f, r->m_AnchoredPosition[0]);
    EXPECT_EQ(100.0f, r->m_SizeDelta[0]);
}

// Three names take three paths: a qualified name is found by its last part, GameObject exists but
// is no component, and NoSuchThing is no class at all. The same error string serves all calls, so
// each refusal must replace the previous text, not append to it.
TEST_F(AddComponentTest, ByNameStripsTheNamespaceAndNamesWhatIsWrong)
{
    GameObject* go = Make();
    core::string error;
    Component* light = AddComponentByName(*go, "OrvexEngine.RuleTestLight", &error);
    ASSERT_NE(nullptr, light);
    EXPECT_STREQ("RuleTestLight", light->GetTypeName());
    EXPECT_EQ(nullptr, AddComponentByName(*go, "GameObject", &error));
    EXPECT_STREQ("Can't add component because 'GameObject' is not derived from Component.", error.c_str());
    EXPECT_EQ(nullptr, AddComponentByName(*go, "NoSuchThing", &error));
    EXPECT_STREQ("Can't add component because class 'NoSuchThing' doesn't exist!", error.c_str());

    LogCapture log;
    // A bad name in the creation list costs only that component: the object is still made with the
    // others, and the refusal goes to the log since there is no error text to fill.
    GameObject* made = CreateGameObject("made", "Transform", "RuleTestLight", "NoSuchThing", nullptr);
    // Not built by Make, so it is recorded by hand for TearDown to destroy.
    m_Made.push_back(made->GetInstanceID());
    EXPECT_EQ((std::vector<std::string>{ "Transform", "RuleTestLight" }), Types(*made));
    EXPECT_EQ(1u, log.Count("Can't add component because class 'NoSuchThing' doesn't exist!"));
}

TEST_F(AddComponentTest, RemovalRespectsRequirementsByExactType)
{
    GameObject* go = Make();
    Component* body = AddComponent(*go, Type("Rigidbody"));
    ASSERT_NE(nullptr, AddComponent(*go, Type("HingeJoint")));
    core::string error;
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_STREQ("Can't remove Rigidbody because HingeJoint depends on it", error.c_str());
    LogCapture log;
    // Destroying takes the same refusal as the query above, but reports it in the log and leaves
    // the body attached.
    DestroyObjectHighLevel(body);
    EXPECT_EQ(1u, log.Count("Can't remove Rigidbody because HingeJoint depends on it"));
    EXPECT_EQ(body, go->FindComponentOfType(Type("Rigidbody")));

    GameObject* audio = Make("audio");
    Component* source = AddComponent(*audio, Type("AudioSource"));
    ASSERT_NE(nullptr, AddComponent(*audio, Type("AudioLowPassFilter")));
    // The filter needed a source or a listener to be admitted, yet the source may go: the
    // requirement names their abstract base, and removal matches the exact type only. The
    // Rigidbody above is named exactly and is therefore held.
    EXPECT_TRUE(CanRemoveComponent(*source, &error));
    DestroyObjectHighLevel(source);
    EXPECT_EQ(nullptr, audio->FindComponentOfType(Type("AudioSource")));

    EXPECT_FALSE(CanRemoveComponent(*go->FindTransform(), &error));
    EXPECT_STREQ("Can't destroy Transform component of 'go'. If you want to destroy the game object, please call 'Destroy' on the game object "
                 "instead. Destroying the transform component is not allowed.",
                 error.c_str());
    GameObject* ui = Make("ui");
    AddComponent(*ui, RectTransform::GetTypeStatic());
    // Forgets the Rigidbody refusal, so what follows counts only the RectTransform message.
    log.Clear();
    DestroyObjectHighLevel(ui->FindTransform());
    EXPECT_EQ(1u, log.Count("Can't destroy RectTransform component of 'ui'. If you want to destroy the game object, please call 'Destroy' on the "
                            "game object instead. Destroying the RectTransform component is not allowed."));
}

TEST_F(AddComponentTest, ForbiddenAndReentrantDestructionIsRefused)
{
    GameObject* go = Make();
    Component* light = AddComponent(*go, Type("RuleTestLight"));
    LogCapture log;
    {
        // The prohibition lasts as long as this object. The inner braces end it before the check
        // that the flag is back to 0, and both destroy calls must stay inside them.
        RestoreDisallowDestroyFlags forbid(1);
        DestroyObjectHighLevel(light);
        DestroyObjectHighLevel(go);
    }
    EXPECT_EQ(0u, IsImmediateDestroyForbidden());
    EXPECT_EQ(1u, log.Count("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or "
                            "OnValidate. You must use Destroy instead."));
    EXPECT_EQ(1u, log.Count("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or "
                            "OnValidate. You must use Destroy instead."));
    EXPECT_EQ(light, go->FindComponentOfType(Type("RuleTestLight")));

    // root -> child -> { g1, g2 }: g1's deactivation destroys g2, whose parent is mid-pass;
    // the root's own deactivation destroys the root, which is mid-pass itself.
    GameObject* root = Make("root");
    GameObject* child = Make("child");
    GameObject* g1 = Make("g1");
    GameObject* g2 = Make("g2");
    child->FindTransform()->SetParent(root->FindTransform());
    g1->FindTransform()->SetParent(child->FindTransform());
    g2->FindTransform()->SetParent(child->FindTransform());
    // The cast holds because RuleTestLight derives from RuleTestComponent, where the hook lives.
    static_cast<RuleTestComponent*>(AddComponent(*g1, Type("RuleTestLight")))->onDeactivate = [&] { DestroyObjectHighLevel(g2); };
    static_cast<RuleTestComponent*>(AddComponent(*root, Type("RuleTestLight")))->onDeactivate = [&] { DestroyObjectHighLevel(root); };
    log.Clear();
    // One pass triggers both hooks. Each destroy call must be refused with its own message, and g2
    // and root must still resolve by ID afterwards.
    root->Deactivate();
    EXPECT_EQ(1u, log.Count("Cannot destroy GameObject while it's parent is being activated or deactivated."));
    EXPECT_EQ(1u, log.Count("Cannot destroy GameObject while it is being activated or deactivated."));
    EXPECT_EQ(g2, Object::IDToPointer(g2->GetInstanceID()));
    EXPECT_EQ(root, Object::IDToPointer(root->GetInstanceID()));
}

namespace addcomponent_tests
{
// Pairs of slots used and capacity, one for each committed batch. The observers capture nothing,
// so they need a place outside the test body to write to.
std::vector<std::pair<uint32_t, uint32_t>> s_Batches;
}

// Of the 300 objects, 256 fill the first batch and the remaining 44 go out in a second one that is
// only partly used.
TEST_F(AddComponentTest, HierarchyGoesToTheDeletionThreadInBatches)
{
    s_Batches.clear();
    SetBatchDeleteCommitObserver([](uint32_t used, uint32_t capacity) { s_Batches.emplace_back(used, capacity); });
    InitBatchDeleteThread();
    // 100 game objects, each with a transform and one more component: 300 objects.
    GameObject* root = CreateGameObject("root", "Transform", "RuleTestLight", nullptr);
    std::vector<int32_t> ids{ root->GetInstanceID() };
    GameObject* parent = root;
    for (int i = 1; i < 100; ++i)
    {
        GameObject* go = CreateGameObject("node", "Transform", "RuleTestLight", nullptr);
        // Every third node hangs from the root and the others from the node before, which gives
        // both breadth and depth: 3 under root, 4 under 3, 5 under 4, then 6 under root again.
        go->FindTransform()->SetParent((i % 3 == 0 ? root : parent)->FindTransform());
        parent = go;
        ids.push_back(go->GetInstanceID());
    }
    s_Destroyed = 0;
    DestroyObjectHighLevel(root);
    // Checked before the thread is shut down: the IDs must stop resolving as soon as the destroy
    // call returns, whether or not the memory has been freed yet.
    for (int32_t id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
    ShutdownBatchDeleteThread(); // returns after the thread freed every batch
    // Removed only after the shutdown, so that the last, partly filled batch is still observed.
    // The destructor count is likewise final only then: 100, one for each light, as transforms are
    // not counted.
    SetBatchDeleteCommitObserver(nullptr);
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{ { 256, 256 }, { 44, 256 } }), s_Batches);
    EXPECT_EQ(100, s_Destroyed.load());
}

TEST_F(AddComponentTest, DetachedComponentIsFreedAtOnce)
{
    Component* loose = ProduceComponent(Type("RuleTestLight"), nullptr);
    // Read in advance, because the pointer is dead after the destroy call.
    const int32_t id = loose->GetInstanceID();
    s_Destroyed = 0;
    DestroyObjectHighLevel(loose);
    EXPECT_EQ(1, s_Destroyed.load());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

// The unknown ID in the middle must not stop the one after it. Two destructors run, yet the batch
// reports 3 of 3 used: it is sized by the number of IDs passed, and the unknown one still takes a
// slot.
TEST_F(AddComponentTest, BatchByInstanceIDSkipsUnknownIDs)
{
    s_Batches.clear();
    SetBatchDeleteCommitObserver([](uint32_t used, uint32_t capacity) { s_Batches.emplace_back(used, capacity); });
    Component* a = ProduceComponent(Type("RuleTestLight"), nullptr);
    Component* b = ProduceComponent(Type("RuleTestLight"), nullptr);
    const int32_t ids[] = { a->GetInstanceID(), -99999, b->GetInstanceID() };
    s_Destroyed = 0;
    BatchDeleteObjectsByInstanceID(ids, 3); // no thread: freed on this one
    SetBatchDeleteCommitObserver(nullptr);
    EXPECT_EQ(2, s_Destroyed.load());
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{ { 3, 3 } }), s_Batches);
}
