#include "Runtime/Objects/GameObjectTransfer.h"

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Transform/TransformTransfer.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gameobjecttransfertests
{
struct StoredGameObject
{
    std::string name;
    uint32_t layer;
    uint16_t tag;
    bool active;
};
} // namespace gameobjecttransfertests

using namespace gameobjecttransfertests;

// A parent with a child, written as a scene file and read back: every field, the component
// list and both components' links to their game object.
TEST(GameObjectTransfer, RoundTripKeepsFieldsComponentsAndHierarchy)
{
    PersistentTestScope scope;
    InstallTransformTransfers();
    InstallGameObjectTransfers();
    ScopedTempFolder folder;

    const StoredGameObject stored[2] = { { "Parent", 5, 3, true }, { "Child", 31, 0, false } };
    GameObject* made[2];
    for (int i = 0; i < 2; ++i)
    {
        made[i] = CreateGameObject(stored[i].name.c_str(), "Transform", nullptr);
        made[i]->SetLayer(stored[i].layer);
        made[i]->SetTag(stored[i].tag);
    }
    made[1]->FindTransform()->SetParent(made[0]->FindTransform());
    made[1]->SetActive(false);
    ObjectFileWriter writer;
    for (int i = 0; i < 2; ++i)
    {
        writer.AddObject(*made[i], 2 * i + 1);
        writer.AddObject(*made[i]->FindTransform(), 2 * i + 2);
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    for (GameObject* go : { made[1], made[0] })
        DestroyObjectHighLevel(go, true);
    const std::string path = folder.Write("scene", bytes);

    PersistentManager& pm = scope.Manager();
    // The whole file at once, as a scene loads: every object exists before any wakes.
    ASSERT_EQ(pm.LoadFileCompletely(path.c_str()), 0);
    GameObject* loaded[2];
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(stored[i].name);
        loaded[i] = PPtr<GameObject>(pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 2 * i + 1));
        ASSERT_NE(loaded[i], nullptr);
        EXPECT_STREQ(loaded[i]->GetName(), stored[i].name.c_str());
        EXPECT_EQ(loaded[i]->GetLayer(), stored[i].layer);
        EXPECT_EQ(loaded[i]->GetTag(), stored[i].tag);
        EXPECT_EQ(loaded[i]->IsSelfActive(), stored[i].active);
        ASSERT_EQ(loaded[i]->GetComponentCount(), 1u);
        Transform* transform = loaded[i]->FindTransform();
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->GetGameObjectPtr(), loaded[i]) << "the component knows its game object";
    }
    EXPECT_EQ(loaded[1]->FindTransform()->GetParent(), loaded[0]->FindTransform());
    for (GameObject* go : { loaded[1], loaded[0] })
        DestroyObjectHighLevel(go, true);
}

// A stored component reference that names nothing loadable is dropped from the list, with the
// message a missing component gets, naming the game object.
TEST(GameObjectTransfer, MissingComponentIsDroppedFromTheList)
{
    PersistentTestScope scope;
    InstallTransformTransfers();
    InstallGameObjectTransfers();
    ScopedTempFolder folder;
    GameObject* go = CreateGameObject("Lonely", "Transform", nullptr);
    ObjectFileWriter writer;
    writer.AddObject(*go, 1); // its transform is not written
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        LogCapture quiet;
        writer.Write(bytes);
    }
    DestroyObjectHighLevel(go, true);
    const std::string path = folder.Write("scene", bytes);
    LogCapture log;
    GameObject* loaded = PPtr<GameObject>(scope.Manager().GetInstanceIDFromPathAndLocalID(path.c_str(), 1));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetComponentCount(), 0u);
    const char* const missing = "Component could not be loaded when loading game object. Cleaning up!";
    ASSERT_EQ(1u, log.Count(missing));
    for (const auto& entry : log.Entries())
    {
        if (entry.message.find(missing) != std::string::npos)
        {
            EXPECT_EQ(loaded->GetInstanceID(), entry.instanceID);
        }
    }
    DestroyObjectHighLevel(loaded, true);
}

// One object of a stored hierarchy loaded on its own (a reference dereferenced, not the whole
// file): whatever it reaches loads on demand, and the tree comes out whole whichever node is
// asked for first.
TEST(GameObjectTransfer, LoadingOneObjectOfAHierarchyLinksTheWholeTree)
{
    PersistentTestScope scope;
    InstallTransformTransfers();
    InstallGameObjectTransfers();
    ScopedTempFolder folder;

    // Root with two children, the first with a child of its own: locals 2i+1 (game object)
    // and 2i+2 (transform).
    const char* const names[4] = { "Root", "ChildA", "ChildB", "Grandchild" };
    const int parents[4] = { -1, 0, 0, 1 };
    GameObject* made[4];
    for (int i = 0; i < 4; ++i)
    {
        made[i] = CreateGameObject(names[i], "Transform", nullptr);
        made[i]->FindTransform()->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
        if (parents[i] >= 0)
            made[i]->FindTransform()->SetParent(made[parents[i]]->FindTransform(), kSetParentKeepLocal);
    }
    ObjectFileWriter writer;
    for (int i = 0; i < 4; ++i)
    {
        writer.AddObject(*made[i], 2 * i + 1);
        writer.AddObject(*made[i]->FindTransform(), 2 * i + 2);
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    DestroyObjectHighLevel(made[0], true);

    struct Case
    {
        const char* what;
        int64_t firstLocal;
    };
    const Case cases[] = {
        { "the root game object", 1 }, { "the root transform", 2 },     { "a middle game object", 3 },
        { "a middle transform", 4 },   { "a leaf transform", 8 },       { "a leaf game object", 7 },
    };
    PersistentManager& pm = scope.Manager();
    int fileNumber = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A file of its own per case: destroyed persistent objects are not read again.
        const std::string name = "scene" + std::to_string(fileNumber++);
        const std::string path = folder.Write(name.c_str(), bytes);
        Object* first = PPtr<Object>(pm.GetInstanceIDFromPathAndLocalID(path.c_str(), c.firstLocal));
        ASSERT_NE(first, nullptr);
        GameObject* loaded[4];
        for (int i = 0; i < 4; ++i)
        {
            loaded[i] = dynamic_pptr_cast<GameObject>(Object::IDToPointer(pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 2 * i + 1)));
            // Objects the first one does not reach stay unloaded until asked for.
            if (loaded[i] == nullptr)
                loaded[i] = PPtr<GameObject>(pm.GetInstanceIDFromPathAndLocalID(path.c_str(), 2 * i + 1));
            ASSERT_NE(loaded[i], nullptr) << names[i];
            ASSERT_NE(loaded[i]->FindTransform(), nullptr) << names[i];
            EXPECT_EQ(loaded[i]->FindTransform()->GetGameObjectPtr(), loaded[i]) << names[i];
        }
        for (int i = 0; i < 4; ++i)
        {
            Transform* t = loaded[i]->FindTransform();
            EXPECT_EQ(t->GetParent(), parents[i] >= 0 ? loaded[parents[i]]->FindTransform() : nullptr) << names[i];
        }
        Transform* root = loaded[0]->FindTransform();
        ASSERT_EQ(root->GetChildrenCount(), 2u);
        EXPECT_EQ(&root->GetChild(0), loaded[1]->FindTransform());
        EXPECT_EQ(&root->GetChild(1), loaded[2]->FindTransform());
        ASSERT_EQ(loaded[1]->FindTransform()->GetChildrenCount(), 1u);
        EXPECT_EQ(loaded[3]->FindTransform()->GetRoot(), root);
        // Each level adds one along x: the storage holds the whole tree.
        const Vector3f world = loaded[3]->FindTransform()->GetPosition();
        EXPECT_FLOAT_EQ(world.x, 3.0f);
        DestroyObjectHighLevel(loaded[0], true);
    }
}

namespace gameobjecttransfertests
{
// A component list entry as versions up to 4 stored it: an old class number and the reference.
using OldPair = gameobjecttransfer_detail::OldStoredComponentPair;

struct OldGameObject
{
    int16_t version = 4;
    dynamic_array<OldPair> components{ kMemTempAlloc };
    uint32_t layer = 7;
    core::string name{ "Old" };
    uint16_t tag = 2;
    bool active = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(components, "m_Component");
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(tag, "m_Tag");
        transfer.Transfer(active, "m_IsActive");
    }
};
} // namespace gameobjecttransfertests

// Game objects stored by older versions: the component list as pairs of a class number (not
// used) and the reference; at version 3 or older a persistent game object loads active.
TEST(GameObjectTransfer, OldVersionsReadTheirComponentPairsAndActiveFlag)
{
    PersistentTestScope scope; // the object model, as the player starts it
    InstallTransformTransfers();
    InstallGameObjectTransfers();
    struct Case
    {
        int16_t version;
        bool persistent;
        bool expectedActive;
    };
    const Case cases[] = {
        { 4, false, false }, { 4, true, false }, { 3, false, false }, { 3, true, true }, { 2, true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << (c.persistent ? " persistent" : ""));
        Transform* transform = Object::Produce<Transform>();
        ASSERT_NE(transform, nullptr);
        OldGameObject stored;
        stored.version = c.version;
        stored.components.push_back(OldPair{ 999, PPtr<Component>(transform) });
        GameObject* go = Object::Produce<GameObject>();
        go->SetPersistent(c.persistent);
        {
            LogCapture log;
            transfertest::ReadStoredInto(*go, stored);
            EXPECT_TRUE(log.Entries().empty());
        }
        ASSERT_EQ(go->GetComponentCount(), 1u);
        EXPECT_EQ(go->FindTransform(), transform) << "the type index comes from the component";
        EXPECT_EQ(transform->GetGameObjectPtr(), go);
        EXPECT_STREQ(go->GetName(), "Old");
        EXPECT_EQ(go->GetLayer(), 7u);
        EXPECT_EQ(go->GetTag(), 2u);
        EXPECT_EQ(go->IsSelfActive(), c.expectedActive);
        go->SetPersistent(false);
        const auto transformID = transform->GetInstanceID();
        DestroyObjectHighLevel(go, true);
        EXPECT_EQ(Object::IDToPointer(transformID), nullptr) << "it went with its game object";
    }
}

// A transfer that skips references leaves the component list out of the stored form and, read
// back, leaves the list the game object has.
TEST(GameObjectTransfer, SkippingReferencesLeavesTheComponentListOut)
{
    PersistentTestScope scope; // the object model, as the player starts it
    InstallTransformTransfers();
    InstallGameObjectTransfers();
    GameObject* source = CreateGameObject("Renamed", "Transform", nullptr);
    TypeTree tree;
    GenerateTypeTree(*source, tree, kSkipOwnerReference);
    EXPECT_TRUE(tree.Root().FindByPath("m_Component").IsNull());
    EXPECT_FALSE(tree.Root().FindByPath("m_Name").IsNull());
    TypeTree full;
    GenerateTypeTree(*source, full, 0);
    EXPECT_FALSE(full.Root().FindByPath("m_Component").IsNull());
    EXPECT_EQ(full.Root().GetNode().m_Version, 5);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, bytes, kSkipOwnerReference));
    GameObject* target = CreateGameObject("Target", "Transform", nullptr);
    Transform* kept = target->FindTransform();
    ASSERT_TRUE(ReadObjectFromVector(*target, bytes, kSkipOwnerReference));
    EXPECT_STREQ(target->GetName(), "Renamed");
    ASSERT_EQ(target->GetComponentCount(), 1u);
    EXPECT_EQ(target->FindTransform(), kept);
    EXPECT_EQ(kept->GetGameObjectPtr(), target);
    EXPECT_EQ(source->FindTransform()->GetGameObjectPtr(), source);
    DestroyObjectHighLevel(source, true);
    DestroyObjectHighLevel(target, true);
}

namespace gameobjecttransfertests
{
// Answers a reference to one missing ID with a different component per route: the loading
// queue's (threaded) or an on-demand load's.
class TwoRoutePersistentManager : public RecordingPersistentManager
{
public:
    int32_t missingID = 0;
    Object* threadedAnswer = nullptr;
    Object* loadAnswer = nullptr;
    Object* FindOrLoadObject(int32_t instanceID) override { return instanceID == missingID ? loadAnswer : nullptr; }
    Object* FindObjectThreaded(int32_t instanceID) override
    {
        return instanceID == missingID ? threadedAnswer : Object::IDToPointer(instanceID);
    }
};
} // namespace gameobjecttransfertests

// A component reference of a read from a serialized file is resolved through the loading
// queue; any other read (a clone, a copy) dereferences it, which loads it on demand.
TEST(GameObjectTransfer, ComponentReferencesResolveThroughTheLoaderOnlyForFileReads)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    InstallTransformTransfers();
    InstallGameObjectTransfers();
    struct Case
    {
        const char* what;
        uint32_t flags;
        bool threaded;
    };
    const Case cases[] = {
        { "a read from a serialized file", kSerializedFileReadMode, true },
        { "a read of bytes in memory", 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* source = CreateGameObject("Source", "Transform", nullptr);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*source, bytes, 0));
        // The stored reference is made to name a persistent ID (positive) nothing holds: only
        // those are loaded on demand.
        const int32_t written = source->FindTransform()->GetInstanceID();
        const int32_t missing = 0x7654321;
        ASSERT_EQ(Object::IDToPointer(missing), nullptr);
        size_t found = 0;
        for (size_t at = 0; at + sizeof(written) <= bytes.size(); ++at)
            if (std::memcmp(bytes.data() + at, &written, sizeof(written)) == 0)
            {
                std::memcpy(bytes.data() + at, &missing, sizeof(missing));
                ++found;
            }
        ASSERT_EQ(found, 1u);
        DestroyObjectHighLevel(source, true);

        TwoRoutePersistentManager pm;
        pm.missingID = missing;
        pm.threadedAnswer = Object::Produce<Transform>();
        pm.loadAnswer = Object::Produce<Transform>();
        ScopedPersistentManager installed(&pm);
        GameObject* target = CreateGameObject("Target", nullptr);
        ASSERT_TRUE(ReadObjectFromVector(*target, bytes, c.flags));
        ASSERT_EQ(target->GetComponentCount(), 1u);
        Object* expected = c.threaded ? pm.threadedAnswer : pm.loadAnswer;
        Object* other = c.threaded ? pm.loadAnswer : pm.threadedAnswer;
        EXPECT_EQ(target->GetComponentPtrAtIndex(0), expected);
        EXPECT_EQ(static_cast<Component*>(expected)->GetGameObjectPtr(), target);
        DestroyObjectHighLevel(target, true);
        DestroyObjectHighLevel(other, true);
    }
}

// A stored component list naming a component that another game object owns leaves it with its
// owner: a file read keeps the pair until the consistency check removes it, any other read
// drops it at once. Either way the component is listed by one game object only.
TEST(GameObjectTransfer, AComponentOfAnotherGameObjectStaysWithItsOwner)
{
    PersistentTestScope scope; // the object model, as the player starts it
    InstallTransformTransfers();
    InstallGameObjectTransfers();
    struct Case
    {
        uint32_t flags;
        size_t listedAfterRead;
    };
    const Case cases[] = { { 0, 0 }, { kSerializedFileReadMode, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        GameObject* owner = CreateGameObject("Owner", "Transform", nullptr);
        Transform* owned = owner->FindTransform();
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*owner, bytes, 0));
        GameObject* reader = Object::Produce<GameObject>();
        LogCapture log;
        ASSERT_TRUE(ReadObjectFromVector(*reader, bytes, c.flags));
        EXPECT_EQ(c.listedAfterRead, reader->GetComponentCount());
        EXPECT_EQ(owner, owned->GetGameObjectPtr());
        reader->CheckConsistency();
        for (size_t i = 0; i < reader->GetComponentCount(); ++i)
            EXPECT_NE(static_cast<Component*>(owned), &reader->GetComponentAtIndex(i));
        EXPECT_TRUE(log.Contains("Failed to load component (Transform)! Removing it!"));
        EXPECT_EQ(owner, owned->GetGameObjectPtr());
        ASSERT_EQ(1u, owner->GetComponentCount());
        EXPECT_EQ(owned, owner->FindTransform());
        DestroyObjectHighLevel(reader, true);
        owned->SetHideFlags(0);
        DestroyObjectHighLevel(owner, true);
    }
}
