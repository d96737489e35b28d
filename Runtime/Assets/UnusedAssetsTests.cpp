/*
 * Builds small object graphs, runs CollectUnusedAssets over them and checks by instance ID what is
 * left. The tests follow one order: make the objects, note their IDs, set up any extra roots or
 * hooks, collect, wait for the batch deletes, then look the IDs up with Object::IDToPointer. The
 * IDs matter because a pointer to a collected object dangles. The object map and the global
 * callbacks outlive a test, so callbacks are unregistered and survivors destroyed by hand before
 * it ends.
 */
#include "Runtime/Assets/UnusedAssets.h"

#include "Runtime/Assets/AssetReferenceStorage.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace unusedassets_tests
{
// An asset holding one reference (as a material holds its texture).
class UnusedAssetsTestsAsset : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(UnusedAssetsTestsAsset, Object)
public:
    explicit UnusedAssetsTestsAsset(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}
    PPtr<Object> reference;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The class exposes its reference through this call alone, so a field left out of Transfer
        // would not be seen by anything that walks the transferred data.
        transfer.Transfer(reference, "reference");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
};
ORVEX_DEFINE_OBJECT_CLASS(UnusedAssetsTestsAsset)

// A scene component referring to an asset.
class UnusedAssetsTestsComponent : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(UnusedAssetsTestsComponent, Component)
public:
    explicit UnusedAssetsTestsComponent(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    PPtr<Object> reference;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(reference, "reference");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
};
ORVEX_DEFINE_OBJECT_CLASS(UnusedAssetsTestsComponent)

void RegisterUnusedAssetsTestsClasses()
{
    RegisterObjectClass<UnusedAssetsTestsAsset>("UnusedAssetsTestsAsset", 94701);
    RegisterObjectClass<UnusedAssetsTestsComponent>("UnusedAssetsTestsComponent", 94702);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterUnusedAssetsTestsClasses);

// The callback receives nothing but the collector, so the ID to mark travels through this static;
// set it before registering MarkExtraRoot.
int32_t s_ExtraRoot = 0;
void MarkExtraRoot(GenericSlowGarbageCollector& collector)
{
    MarkInstanceID(s_ExtraRoot, collector);
}

// With the defaults the asset has no reference and no hide flag, so nothing keeps it unless
// another object or a root callback reaches it.
UnusedAssetsTestsAsset* MakeAsset(Object* reference = nullptr, uint32_t hideFlags = 0)
{
    UnusedAssetsTestsAsset* asset = Object::Produce<UnusedAssetsTestsAsset>();
    asset->reference = PPtr<Object>(reference);
    asset->SetHideFlags(hideFlags);
    return asset;
}
} // namespace unusedassets_tests

using namespace unusedassets_tests;

// Ten objects, of which six must survive: the pinned pair, the component with its chain of two,
// and the extra root. The other four are the material with its texture and the cycle.
TEST(UnusedAssets, UnreferencedAssetsGoAndReachableOnesStay)
{
    EnsureObjectModel();
    ConsoleCapture console;

    // material -> texture, nothing refers to the material: both go.
    UnusedAssetsTestsAsset* texture = MakeAsset();
    UnusedAssetsTestsAsset* material = MakeAsset(texture);
    // kept by its hide flag, and what it refers to with it
    UnusedAssetsTestsAsset* keptTexture = MakeAsset();
    UnusedAssetsTestsAsset* pinned = MakeAsset(keptTexture, kDontUnloadUnusedAsset);
    // a chain from a scene component, a component being a root
    UnusedAssetsTestsAsset* deep = MakeAsset();
    UnusedAssetsTestsAsset* middle = MakeAsset(deep);
    UnusedAssetsTestsComponent* component = Object::Produce<UnusedAssetsTestsComponent>();
    component->reference = PPtr<Object>(middle);
    // kept by a didUnloadUnusedAssets registrant
    UnusedAssetsTestsAsset* extra = MakeAsset();
    s_ExtraRoot = extra->GetInstanceID();
    GetGlobalCallbacks().didUnloadUnusedAssets.Register(&MarkExtraRoot);
    // a cycle with nothing pointing in
    UnusedAssetsTestsAsset* cycleA = MakeAsset();
    UnusedAssetsTestsAsset* cycleB = MakeAsset(cycleA);
    // Set last because neither object can name the other before both exist. Each is referred to,
    // yet no root reaches them, so a collection that merely counted references would keep the
    // pair.
    cycleA->reference = PPtr<Object>(cycleB);

    struct Case
    {
        const char* name;
        int32_t id;
        bool survives;
    };
    const Case cases[] = {
        { "texture", texture->GetInstanceID(), false },       { "material", material->GetInstanceID(), false },
        { "keptTexture", keptTexture->GetInstanceID(), true }, { "pinned", pinned->GetInstanceID(), true },
        { "deep", deep->GetInstanceID(), true },               { "middle", middle->GetInstanceID(), true },
        { "component", component->GetInstanceID(), true },     { "extra", extra->GetInstanceID(), true },
        { "cycleA", cycleA->GetInstanceID(), false },          { "cycleB", cycleB->GetInstanceID(), false },
    };
    const size_t before = GetInstanceIDMap().size();
    CollectUnusedAssets(false);
    // Deletes may still be running when CollectUnusedAssets returns; the lookups and the second
    // count need them finished.
    WaitForBatchDeletesToComplete();
    GetGlobalCallbacks().didUnloadUnusedAssets.Unregister(&MarkExtraRoot);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.survives, Object::IDToPointer(c.id) != nullptr);
    }
    // With 110 objects before and 106 after, four went, and the log must say "Unloading 4 unused
    // Assets" and give 106 as the loaded count. Building the text from the measured counts keeps
    // the check exact when stray objects go as well.
    const size_t after = GetInstanceIDMap().size();
    // Objects other tests of this process left unreferenced may go too.
    EXPECT_GE(before - after, 4u);
    EXPECT_NE(std::string::npos, console.Text().find("Unloading " + std::to_string(before - after) +
                                                     " unused Assets to reduce memory usage. Loaded Objects now: " +
                                                     std::to_string(after) + "."));
    EXPECT_NE(std::string::npos, console.Text().find("FindLiveObjects: "));

    // The four collected objects are left out, since they are already freed.
    for (Object* object : std::initializer_list<Object*>{ keptTexture, pinned, deep, middle, component, extra })
        Object::DestroyAndFree(object);
}

// A registrant that destroys objects while the roots are marked, as the text module empties its
// mesh cache then: the collection must not read them afterwards.
std::vector<Object*> s_DestroyedByRegistrant;
void DestroyWhileMarking(GenericSlowGarbageCollector&)
{
    for (Object* object : s_DestroyedByRegistrant)
        Object::DestroyAndFree(object);
    // A second call must not free the same pointers again.
    s_DestroyedByRegistrant.clear();
}

// Three objects vanish while the collection is already marking: a root, an unreferenced asset and
// the target of a survivor's reference. The survivor must stay though its target is gone, and
// keptTexture must go because the object leading to it was destroyed.
TEST(UnusedAssets, ObjectsARegistrantDestroysAreNotReadAgain)
{
    EnsureObjectModel();
    ConsoleCapture console;
    UnusedAssetsTestsAsset* keptTexture = MakeAsset();
    // Saved now because keptTexture itself is collected and cannot be asked for its ID later.
    const int32_t keptTextureID = keptTexture->GetInstanceID();
    struct Case
    {
        const char* name;
        Object* object;
    };
    // a root (kept by its hide flag, and what it refers to with it), an unreferenced asset, and
    // one that a survivor refers to
    UnusedAssetsTestsAsset* referenced = MakeAsset();
    UnusedAssetsTestsAsset* survivor = MakeAsset(referenced, kDontUnloadUnusedAsset);
    const Case destroyed[] = {
        { "root", MakeAsset(keptTexture, kDontUnloadUnusedAsset) },
        { "unreferenced", MakeAsset() },
        { "referenced by a survivor", referenced },
    };
    std::vector<int32_t> ids;
    for (const Case& c : destroyed)
    {
        s_DestroyedByRegistrant.push_back(c.object);
        ids.push_back(c.object->GetInstanceID());
    }
    GetGlobalCallbacks().didUnloadUnusedAssets.Register(&DestroyWhileMarking);
    CollectUnusedAssets(false);
    WaitForBatchDeletesToComplete();
    GetGlobalCallbacks().didUnloadUnusedAssets.Unregister(&DestroyWhileMarking);
    // The object pointers in destroyed dangle by now, so the loop uses only the names and the IDs
    // saved earlier.
    for (size_t i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE(destroyed[i].name);
        EXPECT_EQ(nullptr, Object::IDToPointer(ids[i]));
    }
    EXPECT_NE(nullptr, Object::IDToPointer(survivor->GetInstanceID()));
    EXPECT_EQ(nullptr, Object::IDToPointer(keptTextureID)) << "only the destroyed root held it";
    Object::DestroyAndFree(survivor);
}

TEST(UnusedAssets, AssetReferenceStorageKeepsCountedObjects)
{
    EnsureObjectModel();
    ConsoleCapture console;
    AssetReferenceStorage storage;
    UnusedAssetsTestsAsset* held = MakeAsset();
    UnusedAssetsTestsAsset* released = MakeAsset();
    const int32_t heldID = held->GetInstanceID();
    const int32_t releasedID = released->GetInstanceID();
    storage.Retain(heldID);
    storage.Retain(heldID);
    storage.Release(heldID); // raised twice, lowered once: still a root
    storage.Retain(releasedID);
    storage.Release(releasedID); // released as often as raised: no longer a root
    storage.Release(12345);      // never stored: nothing happens
    storage.Release(0);
    // Two retains less one release leave 1, so held is a root; one of each leaves 0. The releases
    // of unknown IDs must not disturb either count.
    EXPECT_EQ(1, storage.GetCount(heldID));
    EXPECT_EQ(0, storage.GetCount(releasedID));

    CollectUnusedAssets(false);
    WaitForBatchDeletesToComplete();
    EXPECT_EQ(held, Object::IDToPointer(heldID));
    EXPECT_EQ(nullptr, Object::IDToPointer(releasedID));
    Object::DestroyAndFree(held);
}

namespace unusedassets_tests
{
ORVEX_TEST_CLASS_REGISTRATION(RegisterAssetBundleClasses);

// Makes a GameObject with a Transform and the test component, optionally under a parent. The
// persistent flag is set on the object and on each of its components: a component left
// non-persistent would count as part of a scene and, as a root, keep the prefab alive.
GameObject* MakeHierarchy(const char* name, bool persistent, GameObject* parent = nullptr)
{
    GameObject* go = CreateGameObject(name, "Transform", "UnusedAssetsTestsComponent", nullptr);
    if (parent != nullptr)
        go->FindTransform()->SetParent(parent->FindTransform(), kSetParentLocalValues);
    go->SetPersistent(persistent);
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        go->GetComponentPtrAtIndex(i)->SetPersistent(persistent);
    return go;
}

int32_t s_HeapHeld = 0;
void ScanHeap(GenericSlowGarbageCollector& collector) { MarkInstanceID(s_HeapHeld, collector); }

TEST(UnusedAssets, ScenesStayPrefabsGoWholeAndBundlesNeitherGoNorKeep)
{
    EnsureObjectModel();
    ConsoleCapture console;
    // A scene object: its components are roots, so it stays.
    GameObject* scene = MakeHierarchy("Scene", false);
    // A prefab asset nobody refers to: it goes with its components and its child.
    GameObject* prefab = MakeHierarchy("Prefab", true);
    GameObject* prefabChild = MakeHierarchy("PrefabChild", true, prefab);
    // A prefab held by a pinned asset: the child is reached through the transforms.
    GameObject* held = MakeHierarchy("Held", true);
    GameObject* heldChild = MakeHierarchy("HeldChild", true, held);
    UnusedAssetsTestsAsset* pin = MakeAsset(held, kDontUnloadUnusedAsset);
    // Kept by a script object on the script heap.
    UnusedAssetsTestsAsset* scripted = MakeAsset();
    // The hook marks whatever ID is here when the collection scans the heap, so it is set before
    // the hooks go in.
    s_HeapHeld = scripted->GetInstanceID();
    UnusedAssetScriptHooks hooks;
    hooks.beginHeapScan = &ScanHeap;
    SetUnusedAssetScriptHooks(hooks);
    // A bundle and an asset only it lists.
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    UnusedAssetsTestsAsset* bundled = MakeAsset();
    // The bundle lists the asset in its preload table, and the expected result is that the bundle
    // stays while the asset goes: this entry does not count as a reference that keeps.
    bundle->m_PreloadTable.push_back(PPtr<Object>(bundled));

    struct Case
    {
        const char* name;
        int32_t id;
        bool survives;
    };
    // Adds one case for the GameObject and one for each component, so a GameObject with two
    // components gives three. A prefab that lost only some of its parts would therefore fail under
    // its own name.
    auto all = [](const char* name, GameObject* go, bool survives, std::vector<Case>& out) {
        out.push_back({ name, go->GetInstanceID(), survives });
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            out.push_back({ name, go->GetComponentPtrAtIndex(i)->GetInstanceID(), survives });
    };
    std::vector<Case> cases;
    all("scene", scene, true, cases);
    all("prefab", prefab, false, cases);
    all("prefab child", prefabChild, false, cases);
    all("held", held, true, cases);
    all("held child", heldChild, true, cases);
    cases.push_back({ "scripted", scripted->GetInstanceID(), true });
    cases.push_back({ "bundle", bundle->GetInstanceID(), true });
    cases.push_back({ "bundled", bundled->GetInstanceID(), false });

    CollectUnusedAssets(false);
    WaitForBatchDeletesToComplete();
    // Default-constructed hooks replace the test's, so later collections no longer mark
    // s_HeapHeld.
    SetUnusedAssetScriptHooks(UnusedAssetScriptHooks());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.survives, Object::IDToPointer(c.id) != nullptr);
    }
    DestroyObjectHighLevel(scene, true);
    DestroyObjectHighLevel(held, true);
    for (Object* object : std::initializer_list<Object*>{ pin, scripted, bundle })
        Object::DestroyAndFree(object);
}
} // namespace unusedassets_tests
