// Resources.Load and the built-in resources through their internal calls.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Bindings/ResourcePaths.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/SceneManager/AsyncOperation.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/Settings/ResourceManager.h"
#include "Runtime/Testing/LogCapture.h"

#include <map>

using namespace bindingstest;

namespace resourcesbindingstests
{
typedef ScriptObject* LoadCall(ScriptString*, ScriptObject*);
typedef ScriptObject* BuiltinCall(ScriptObject*, ScriptString*);

// The resource manager at its slot for one test, with what was there before put back.
struct ResourceManagerScope
{
    ResourceManager* manager = Object::Produce<ResourceManager>();
    Object* previous = GetGameManager(kResourceManagerSlot);
    ResourceManagerScope() { SetGameManager(kResourceManagerSlot, manager); }
    ~ResourceManagerScope()
    {
        SetGameManager(kResourceManagerSlot, previous);
        Object::DestroyAndFree(manager);
    }
};

// Stored objects that are loadable but never load here: what a load by path asks for, in order.
class LoadablePersistentManager : public RecordingPersistentManager
{
public:
    std::map<int64_t, int32_t> builtins; // local identifier in the resource file -> object
    bool IsObjectLoadable(int32_t instanceID) override { return instanceID >= 900000; }
    int32_t GetPersistentInstanceID(const char*, int64_t localID) override
    {
        const auto found = builtins.find(localID);
        return found == builtins.end() ? 0 : found->second;
    }
};

TEST(ResourcesBindings, LoadFindsAPathInAnyLetterCaseAndComponentsOfGameObjects)
{
    BindingsScope host;
    ResourceManagerScope resources;
    LoadablePersistentManager persistent;
    ScopedPersistentManager persistentScope(&persistent);
    GameObject* prefab = host.Make("Prefab");
    GameObject* second = host.Make("Second");
    resources.manager->AddResource("Prefabs/Table", PPtr<Object>(prefab));
    // Two objects under one key: the first of the requested type wins.
    resources.manager->AddResource("Shared", PPtr<Object>(900001)); // loadable, but fails to load
    resources.manager->AddResource("Shared", PPtr<Object>(prefab));
    resources.manager->AddResource("Shared", PPtr<Object>(second));
    auto load = Resolve<LoadCall>("OrvexEngine.Resources::Load(System.String,System.Type)");

    struct Case { const char* path; const char* type; Object* expected; };
    const Case cases[] = {
        { "prefabs/table", "GameObject", prefab },
        { "PREFABS\\TABLE", "GameObject", prefab },
        { "Prefabs/Table", "Transform", prefab->FindTransform() }, // a component of the game object
        { "Prefabs/Table", "RectTransform", nullptr },
        { "Prefabs/Chair", "GameObject", nullptr },
        { "shared", "GameObject", prefab },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " " + c.type);
        ScriptRef<ScriptObject> found = Adopt(load(ScriptStringNew(c.path).Get(), TypeOf(EngineClass(c.type))));
        EXPECT_EQ(c.expected, OptionalNative(found.Get()));
    }
    const Raised r = Catch([&] { Adopt(load(ScriptStringNew("x").Get(), nullptr)); });
    EXPECT_EQ("System.NullReferenceException", r.className);
    EXPECT_EQ("(null)", r.message);
}

TEST(ResourcesBindings, LoadPreloadsWhatTheObjectDependsOnAndSkipsUnresolvableEntries)
{
    BindingsScope host;
    ResourceManagerScope resources;
    LoadablePersistentManager persistent;
    ScopedPersistentManager persistentScope(&persistent);
    GameObject* prefab = host.Make("Prefab");
    resources.manager->AddResource("Level/Boss", PPtr<Object>(12345)); // neither in memory nor stored
    resources.manager->AddResource("Level/Boss", PPtr<Object>(prefab));
    resources.manager->SetDependencies(PPtr<Object>(12345), dynamic_array<PPtr<Object>>({ PPtr<Object>(900007) }, kMemTempAlloc));
    resources.manager->SetDependencies(PPtr<Object>(prefab),
                                       dynamic_array<PPtr<Object>>({ PPtr<Object>(900002), PPtr<Object>(900003) }, kMemTempAlloc));
    auto load = Resolve<LoadCall>("OrvexEngine.Resources::Load(System.String,System.Type)");

    ScriptRef<ScriptObject> found = Adopt(load(ScriptStringNew("level/boss").Get(), TypeOf(EngineClass("GameObject"))));
    EXPECT_EQ(prefab, OptionalNative(found.Get()));
    // The entry that resolves to nothing is passed over without touching its dependencies;
    // the prefab's are loaded before it is returned (pass 2; none of them is a script).
    EXPECT_EQ((std::vector<int32_t>{ 900002, 900003 }), persistent.loadRequests);

    // Without a resource manager nothing is found.
    SetGameManager(kResourceManagerSlot, nullptr);
    EXPECT_EQ(nullptr, Adopt(load(ScriptStringNew("level/boss").Get(), TypeOf(EngineClass("GameObject")))).Get());
}

TEST(ResourcesBindings, BuiltinResourceIsReturnedOnlyForItsScriptType)
{
    BindingsScope host;
    LoadablePersistentManager persistent;
    ScopedPersistentManager persistentScope(&persistent);
    GameObject* cube = CreateGameObject("Cube", nullptr); // no components: unloading frees it whole
    persistent.builtins[10202] = cube->GetInstanceID();
    // The rows name classes this program lacks; "Cube.fbx" is given the game object's class.
    BuiltinResourceTable& table = GetBuiltinResources();
    table.Build([](int32_t classID) -> const RuntimeTypeInfo* { return classID == 43 ? GameObject::GetTypeStatic() : nullptr; });
    auto builtin = Resolve<BuiltinCall>("OrvexEngine.Resources::GetBuiltinResource(System.Type,System.String)");

    ScriptRef<ScriptObject> found = Adopt(builtin(TypeOf(EngineClass("GameObject")), ScriptStringNew("Cube.fbx").Get()));
    EXPECT_EQ(cube, OptionalNative(found.Get()));
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, Adopt(builtin(TypeOf(EngineClass("Transform")), ScriptStringNew("Cube.fbx").Get())).Get());
        EXPECT_EQ(1u, capture.Count("The resource Cube.fbx could not be loaded from the resource file!"));
    }
    EXPECT_EQ("Invalid path", Catch([&] { Adopt(builtin(TypeOf(EngineClass("GameObject")), ScriptStringNew("").Get())); }).message);
    const Raised noType = Catch([&] { Adopt(builtin(nullptr, ScriptStringNew("Cube.fbx").Get())); });
    EXPECT_EQ("System.NullReferenceException", noType.className);
    EXPECT_EQ("(null)", noType.message);

    // Unloading destroys the loaded built-in object with the rows.
    table.UnloadAll();
    EXPECT_EQ(nullptr, Object::IDToPointer(persistent.builtins[10202]));
}
TEST(ResourcesBindings, TheUnloadOperationKeepsAssetsScriptsStillHold)
{
    // The binding registration installs the collection as the preload queue's unload step.
    BindingsScope host;
    GameObject* held = CreateGameObject("HeldAsset", nullptr);
    GameObject* dropped = CreateGameObject("DroppedAsset", nullptr);
    held->SetPersistent(true); // stored assets: candidates of the collection
    dropped->SetPersistent(true);
    const int32_t heldID = held->GetInstanceID();
    const int32_t droppedID = dropped->GetInstanceID();
    ScriptRef<ScriptObject> scriptField(Managed(held));          // a script keeps this one
    ScriptRef<ScriptObject>(Managed(dropped)).Reset();           // this one had a wrapper once
    {
        ConsoleCapture quiet;
        UnloadUnusedAssetsOperation operation(1);
        operation.IntegrateMainThread();
        EXPECT_EQ(1.0f, operation.GetProgress());
    }
    WaitForBatchDeletesToComplete();
    EXPECT_EQ(held, Object::IDToPointer(heldID));
    EXPECT_EQ(nullptr, Object::IDToPointer(droppedID));

    // Once the script lets go, the next collection frees it.
    scriptField.Reset();
    {
        ConsoleCapture quiet;
        UnloadUnusedAssetsOperation operation(1);
        operation.IntegrateMainThread();
    }
    WaitForBatchDeletesToComplete();
    EXPECT_EQ(nullptr, Object::IDToPointer(heldID));
}

TEST(ResourcesBindings, TheUnloadOperationDisablesAScriptableObjectBeforeDeletingIt)
{
    BindingsScope host;
    static ScriptClass* asset = [] {
        ScriptClass* k = ScriptRegisterClass(scripthosttest::Classes().image, "Game", "UnloadedAsset", EngineClass("ScriptableObject"),
                                             int32_t(sizeof(scripthosttest::Recorder)));
        scripthosttest::AddRecordingMethod(k, "OnDisable");
        CreateMonoScriptForClass(k);
        return k;
    }();
    auto create = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.ScriptableObject::CreateInstanceFromType(System.Type)");
    ScriptRef<ScriptObject> made = Adopt(create(TypeOf(asset)));
    ASSERT_TRUE(made);
    const int32_t id = OptionalNative(made.Get())->GetInstanceID();
    made.Reset(); // no script holds it any more
    scripthosttest::Events().clear();
    {
        ConsoleCapture quiet;
        UnloadUnusedAssetsOperation operation(1);
        operation.IntegrateMainThread();
    }
    WaitForBatchDeletesToComplete();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(std::vector<std::string>{ "UnloadedAsset.OnDisable" }, scripthosttest::Events());
}

// A script behaviour's own cache: a field the serializer never writes, so only the script heap
// sees what it holds.
struct AssetHolder : ScriptingEngineObject
{
    ScriptRef<ScriptObject> cache;
};
static_assert(sizeof(AssetHolder) == sizeof(ScriptingEngineObject) + sizeof(ScriptRef<ScriptObject>), "the cache follows the native pointer");

// A holder class deriving from the engine's "ScriptableObject" or "MonoBehaviour", with the
// cache as an unserialized field.
ScriptClass* AssetHolderClass(const char* base)
{
    static std::map<std::string, ScriptClass*> made;
    ScriptClass*& k = made[base];
    if (k == nullptr)
    {
        k = ScriptRegisterClass(scripthosttest::Classes().image, "Game", (std::string(base) + "AssetHolder").c_str(), EngineClass(base),
                                int32_t(sizeof(AssetHolder)));
        ScriptAddField(k, "m_Cache", ScriptTypeOf(EngineClass("Object")), kScriptFieldPrivate | kScriptFieldNotSerialized,
                       int32_t(sizeof(ScriptingEngineObject)));
        CreateMonoScriptForClass(k);
    }
    return k;
}

TEST(ResourcesBindings, AnAssetOnlyABehavioursUnserializedFieldHoldsSurvivesTheUnloadOperation)
{
    BindingsScope host;
    ScriptClass* holderClass = AssetHolderClass("ScriptableObject");
    auto create = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.ScriptableObject::CreateInstanceFromType(System.Type)");
    ScriptRef<ScriptObject> holder = Adopt(create(TypeOf(holderClass)));
    ASSERT_TRUE(holder);
    GameObject* asset = CreateGameObject("CachedAsset", nullptr);
    asset->SetPersistent(true); // a stored asset: a candidate of the collection
    const int32_t assetID = asset->GetInstanceID();
    static_cast<AssetHolder*>(holder.Get())->cache = ScriptRef<ScriptObject>(Managed(asset));
    {
        ConsoleCapture quiet;
        UnloadUnusedAssetsOperation operation(1);
        operation.IntegrateMainThread();
    }
    WaitForBatchDeletesToComplete();
    EXPECT_EQ(asset, Object::IDToPointer(assetID));
    EXPECT_NE(nullptr, OptionalNative(holder.Get()));

    // Once the behaviour drops it, the next collection frees it.
    static_cast<AssetHolder*>(holder.Get())->cache.Reset();
    {
        ConsoleCapture quiet;
        UnloadUnusedAssetsOperation operation(1);
        operation.IntegrateMainThread();
    }
    WaitForBatchDeletesToComplete();
    EXPECT_EQ(nullptr, Object::IDToPointer(assetID));
    EXPECT_NE(nullptr, OptionalNative(holder.Get()));
}

// The script heap keeps what live script objects hold, not what any script object holds: an
// asset only an unused asset's field names goes with it, and one a scene behaviour's field names
// stays.
TEST(ResourcesBindings, AnAssetHeldOnlyByAnUnusedAssetGoesWithIt)
{
    BindingsScope host;
    auto create = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.ScriptableObject::CreateInstanceFromType(System.Type)");
    GameObject* scene = host.Make("SceneHolder");
    struct Case { const char* holder; bool assetStays; bool holderStays; };
    const Case cases[] = {
        { "an unused scriptable object", false, false },
        { "a scene behaviour", true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.holder);
        ScriptRef<ScriptObject> holder;
        if (c.assetStays)
            holder = ScriptRef<ScriptObject>(Managed(AddScript(*scene, AssetHolderClass("MonoBehaviour"))));
        else
            holder = Adopt(create(TypeOf(AssetHolderClass("ScriptableObject"))));
        ASSERT_TRUE(holder);
        const int32_t holderID = OptionalNative(holder.Get())->GetInstanceID();
        GameObject* asset = CreateGameObject("AssetOfAHolder", nullptr);
        asset->SetPersistent(true); // a stored asset: a candidate of the collection
        const int32_t assetID = asset->GetInstanceID();
        static_cast<AssetHolder*>(holder.Get())->cache = ScriptRef<ScriptObject>(Managed(asset));
        holder.Reset(); // no script holds the holder itself
        {
            ConsoleCapture quiet;
            UnloadUnusedAssetsOperation operation(1);
            operation.IntegrateMainThread();
        }
        WaitForBatchDeletesToComplete();
        EXPECT_EQ(c.holderStays, Object::IDToPointer(holderID) != nullptr);
        EXPECT_EQ(c.assetStays, Object::IDToPointer(assetID) != nullptr);
        if (Object* left = Object::IDToPointer(holderID))
            static_cast<AssetHolder*>(GetCachedScriptingObject(left))->cache.Reset();
        if (Object* left = Object::IDToPointer(assetID))
            DestroyObjectHighLevel(left, true);
    }
}
} // namespace resourcesbindingstests
