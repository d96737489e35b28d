#include "Runtime/Objects/GameObjectTransfer.h"

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <gtest/gtest.h>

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

// A stored component reference that names nothing loadable is dropped from the list.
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
    GameObject* loaded = PPtr<GameObject>(scope.Manager().GetInstanceIDFromPathAndLocalID(path.c_str(), 1));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetComponentCount(), 0u);
    DestroyObjectHighLevel(loaded, true);
}
