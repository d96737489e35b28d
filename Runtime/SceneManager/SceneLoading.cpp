/*
 * Resolves a scene name or build index to file paths, queues the load and carries it through to an
 * awakened, announced scene. LoadScene creates the scene and hands an operation to the preload
 * manager. Its Perform reads the shared assets and then the level on the preload thread, keeping
 * the scene's objects apart in m_AwakeQueue; IntegrateMainThread later awakens them, after
 * unloading the old objects when the mode is not additive. The scene's loading state links the two
 * halves: if it is no longer kLoading at activation, the load is abandoned. Hooks are optional and
 * tested for null before each call.
 */
#include "Runtime/SceneManager/SceneLoading.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Objects/ApplicationInfo.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <set>

namespace sceneloading_detail
{
std::vector<core::string> s_BuildScenes;
SceneLoadingHooks s_Hooks;
CallbackList<const SceneLoadTimings*, const core::string*> s_TimingCallbacks;

const RuntimeTypeInfo* TypeNamed(const char* name) { return GetTypeRegistry().FindTypeByName(name); }

// Assets of these kinds are integrated with the other assets, not awakened with the scene.
bool IsSceneObjectType(const RuntimeTypeInfo* type)
{
    // Derived types count too, so a type deriving from Texture is an asset. A name the registry
    // does not know is skipped and excludes nothing.
    static const char* const kAssetKinds[] = { "Material", "Sprite", "AnimationClip", "Texture", "Mesh" };
    for (const char* name : kAssetKinds)
        if (const RuntimeTypeInfo* asset = TypeNamed(name))
            if (type->IsDerivedFrom(asset))
                return false;
    return true;
}

// Hide-flag value 4 (bit 15 of the flag word): the objects a single-mode unload spares.
constexpr uint32_t kKeptDuringUnload = kDontSaveInEditor;

void SendLevelWasLoaded(int32_t buildIndex)
{
    MessageData data(&BuiltinTypes::Int, buildIndex);
    SendMessageToAllActiveGameObjects(Messages::kLevelWasLoaded, data);
}
} // namespace sceneloading_detail

using namespace sceneloading_detail;

CallbackList<const SceneLoadTimings*, const core::string*>& GetSceneLoadTimingCallbacks() { return s_TimingCallbacks; }
void SetBuildSettingsScenes(const std::vector<core::string>& scenePaths) { s_BuildScenes = scenePaths; }
// Replaces the whole table. To change one hook, start from GetSceneLoadingHooks and pass the
// altered copy back.
void SetSceneLoadingHooks(const SceneLoadingHooks& hooks) { s_Hooks = hooks; }
const SceneLoadingHooks& GetSceneLoadingHooks() { return s_Hooks; }

void InstallSceneUnloadHooks()
{
    // Starts from the current table so that the other unload hooks stay installed.
    UnloadSceneObjectsHooks hooks = GetUnloadSceneObjectsHooks();
    hooks.dropUnloadedScenes = [] { GetRuntimeSceneManager().UnloadAllLoadedScenes(); };
    SetUnloadSceneObjectsHooks(hooks);
}

int32_t GetBuildSettingsSceneIndex(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return -1;
    return FindSceneBuildIndexIn(s_BuildScenes.data(), s_BuildScenes.size(), name);
}

// An index of -1 means search by name, first among bundle scenes and then in the build list; with
// another index the name is ignored. Index 2 gives level2 and sharedassets2.assets. An index of -2
// skips the name search and fails the range check. On failure out is left reset.
bool FindSceneToLoad(const char* name, int32_t buildIndex, SceneToLoad& out)
{
    out = SceneToLoad();
    if (buildIndex == -1)
    {
        core::string scenePath;
        core::string levelPath;
        // A bundle scene counts only while its level stream is loaded; otherwise the search goes
        // on to the build list.
        if (name != nullptr && name[0] != '\0' && s_Hooks.getBundleSceneFilePath != nullptr &&
            s_Hooks.getBundleSceneFilePath(name, scenePath, levelPath) && GetPersistentManager().IsStreamLoaded(levelPath.c_str()))
        {
            out.path = scenePath;
            out.levelPath = levelPath;
            out.sharedAssetsPath = levelPath;
            out.sharedAssetsPath += ".sharedAssets";
            out.buildIndex = -1;
            return true;
        }
        buildIndex = GetBuildSettingsSceneIndex(name);
        if (buildIndex < 0)
            return false;
    }
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= s_BuildScenes.size())
        return false;
    out.buildIndex = buildIndex;
    out.path = s_BuildScenes[buildIndex];
    out.levelPath = FormatString("level%d", buildIndex);
    if (out.path.empty() && out.levelPath.empty())
        return false;
    out.sharedAssetsPath = FormatString("sharedassets%d.assets", buildIndex);
    return true;
}

// Returns null after logging an error when nothing matches. Otherwise the caller owns a reference
// to the operation, as with LoadScene.
LoadSceneOperation* LoadSceneAsyncByNameOrIndex(const char* name, int32_t buildIndex, int32_t mode, bool mustCompleteNextFrame)
{
    SceneToLoad scene;
    if (FindSceneToLoad(name, buildIndex, scene)) // scenes found by name or index come with no GUID
        return LoadScene(scene.path.c_str(), scene.levelPath.c_str(), scene.sharedAssetsPath.c_str(), SceneGUID(), scene.buildIndex, mode,
                         mustCompleteNextFrame);
    // The message follows what the caller asked by: an index of 0 or more is named first, then a
    // non-empty name, and only with neither is the request itself called invalid.
    if (buildIndex >= 0)
        ErrorString(FormatString("Scene with build index: %d couldn't be loaded because it has not been added to the build "
                                 "settings.\nTo add a scene to the build settings use the menu File->Build Settings...",
                                 buildIndex)
                        .c_str());
    else if (name != nullptr && name[0] != '\0')
        ErrorString(FormatString("Scene '%s' couldn't be loaded because it has not been added to the build settings or the "
                                 "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build "
                                 "Settings...",
                                 name)
                        .c_str());
    else
        ErrorString(FormatString("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex).c_str());
    return nullptr;
}

// The caller receives the operation's creation reference and must release it; the queue holds one
// of its own. The scene handed out through outScene carries no extra reference.
LoadSceneOperation* LoadScene(const char* path, const char* levelPath, const char* sharedAssetsPath, const SceneGUID& guid, int32_t buildIndex,
                              int32_t mode, bool mustCompleteNextFrame, OrvexScene** outScene)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* scene = scenes.CreateSceneForLoading(path, sharedAssetsPath, guid, buildIndex);
    LoadSceneOperation* operation = new LoadSceneOperation(scene, levelPath, mode, mustCompleteNextFrame);
    // Must be set before the operation is queued: activation takes any state other than kLoading
    // to mean that the scene was unloaded, and drops what was read.
    scene->SetLoadingState(OrvexScene::kLoading);
    scenes.AddLoadingScene(scene, operation);
    GetPreloadManager().AddToQueue(operation);
    // Only single mode asks for this; additive and first-scene loads do not. The returned
    // reference is not needed here and is given up at once.
    if (mode == kSceneLoadSingle)
        CreateUnloadUnusedAssetsOperation(1)->Release();
    if (outScene != nullptr)
        *outScene = scene;
    return operation;
}

OrvexScene* LoadSceneSynchronous(const char* path, const char* levelPath, const char* sharedAssetsPath, const SceneGUID& guid, int32_t buildIndex,
                                 int32_t mode)
{
    OrvexScene* scene = nullptr;
    LoadSceneOperation* operation = LoadScene(path, levelPath, sharedAssetsPath, guid, buildIndex, mode, true, &scene);
    // Keeps the scene readable after the wait even if it is unloaded meanwhile, since the
    // operation's own reference goes with the operation.
    scene->Retain();
    // Completes everything in the queue, not just this load.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
    const bool loaded = scene->GetLoadingState() == OrvexScene::kLoaded;
    scene->Release();
    // The pointer is returned without a reference for the caller. Null means that the scene did
    // not end up loaded.
    return loaded ? scene : nullptr;
}

// --- LoadSceneOperation ---------------------------------------------------------------------

LoadSceneOperation::LoadSceneOperation(OrvexScene* scene, const char* levelPath, int32_t mode, bool mustCompleteNextFrame)
    : m_Scene(scene), m_LevelPath(levelPath != nullptr ? levelPath : ""), m_AwakeQueue(kMemSerialization), m_LoadMode(mode),
      m_MustCompleteNextFrame(mustCompleteNextFrame)
{
    // Held until the destructor, because both Perform and the activation use the scene even if it
    // is unloaded in between.
    m_Scene->Retain();
}

LoadSceneOperation::~LoadSceneOperation() { m_Scene->Release(); }

void LoadSceneOperation::ReportTimings(float performMs, float mainThreadMs, float timeSlicedMs, float totalMs)
{
    // The timings live on the stack and the name belongs to the scene, so a listener must copy
    // what it wants to keep after the callback.
    const SceneLoadTimings timings{ m_Scene->GetHandle(), performMs, mainThreadMs, timeSlicedMs, totalMs };
    s_TimingCallbacks.Invoke(&timings, &m_Scene->GetName());
}

// Reads in a fixed order: preload list, listed assets, the rest of the shared file, then the
// level. Nothing is awakened here; objects end up either in the integration queues or in
// m_AwakeQueue.
void LoadSceneOperation::Perform()
{
    CountLoadForProceduralGeneration();
    PersistentManager& pm = GetPersistentManager();
    const char* shared = m_Scene->GetSharedAssetsPath().c_str();
    const char* level = m_LevelPath.c_str();

    // The preload list of the shared-assets file.
    dynamic_array<int32_t> preload(kMemTempAlloc);
    if (shared[0] != '\0')
    {
        // Local ID 1 is where the preload list is looked for. If the object there is not a
        // PreloadData, the list stays empty and the load goes on.
        const int32_t id = pm.GetInstanceIDFromPathAndLocalID(shared, 1);
        Object* object;
        {
            AutoLockObjectMap lock;
            object = Object::IDToPointer(id);
        }
        if (object == nullptr)
        {
            // Read here but left in the activation queue: integrated with the other assets
            // on the main thread, never awakened on this one.
            LoadProgress none;
            pm.LoadObjectsThreaded(&id, 1, none, false);
            object = pm.FindInActivationQueue(id, true);
        }
        if (PreloadData* data = dynamic_pptr_cast<PreloadData>(object))
        {
            for (const PPtr<Object>& asset : data->m_Assets)
                preload.push_back(asset.GetInstanceID());
            // The hook receives the names of the bundles depended on and may add their objects to
            // the same list, so those are loaded and counted with the others.
            if (s_Hooks.collectBundlePreloadObjects != nullptr)
            {
                std::vector<core::string> names(data->m_Dependencies.begin(), data->m_Dependencies.end());
                s_Hooks.collectBundlePreloadObjects(names, preload);
            }
        }
    }

    // A level file that cannot be opened still ends in a loaded (empty) scene. A file that is
    // not there at all has no open error to report: it is named here, or the load would fail
    // without a word.
    pm.Lock();
    const core::string error = pm.GetLoadErrorMessage(level);
    const bool levelOpened = pm.GetSerializedFile(level) != nullptr;
    pm.Unlock();
    if (!error.empty())
        ErrorString(error.c_str());
    else if (!levelOpened)
        ErrorString(FormatString("Cannot load scene '%s': its level file '%s' could not be opened.", m_Scene->GetPath().c_str(), level).c_str());

    dynamic_array<int64_t> levelIDs(kMemTempAlloc);
    dynamic_array<size_t> scenePositions(kMemTempAlloc);
    {
        pm.Lock();
        dynamic_array<int64_t> ids(kMemTempAlloc);
        dynamic_array<const RuntimeTypeInfo*> types(kMemTempAlloc);
        pm.GetAllFileIDsAndTypes(level, ids, types);
        for (size_t i = 0; i < ids.size(); ++i)
        {
            // Global managers and types that cannot be resolved are left out of the level's load
            // altogether.
            if (types[i] == nullptr || types[i]->IsDerivedFrom(GlobalGameManager::GetTypeStatic()))
                continue;
            // Must come before the push below, because the current size is the index the ID is
            // about to get. For a GameObject, a Material and a Transform, levelIDs has three
            // entries and scenePositions holds 0 and 2.
            if (IsSceneObjectType(types[i]))
                scenePositions.push_back(levelIDs.size());
            levelIDs.push_back(ids[i]);
        }
        pm.Unlock();
    }

    LoadProgress progress;
    progress.progress = GetProgressPointer();
    // Reading fills the first 0.9 of the progress; the rest comes with activation. With 30 preload
    // entries and 70 level objects, one object is worth 0.009.
    progress.progressScale = 0.9f;
    progress.totalItems = static_cast<float>(preload.size() + levelIDs.size());
    progress.objectLoadedCallbacks.push_back({ &QueueLoadedObjectForIntegration, this });

    pm.LoadObjectsThreaded(preload.data(), static_cast<int32_t>(preload.size()), progress, false);
    preload.clear_dealloc();
    if (shared[0] != '\0')
        pm.LoadFileCompletelyThreaded(shared, nullptr, nullptr, -1, false, progress);
    // Moves the assets out before the level's objects arrive, so that they are integrated ahead of
    // them.
    QueueRemainingInAwakeOrder();

    // Held until both streams are dealt with, so no other thread that takes this lock can load or
    // extract objects between these steps.
    pm.Lock();
    // Has to precede the read, so that the level's objects are created under the scene's memory
    // label.
    pm.SetObjectMemoryLabel(level, m_Scene->GetObjectMemoryLabel());
    // Runs parallel to levelIDs: entry i receives the instance ID of levelIDs[i], which is what
    // makes scenePositions usable afterwards.
    dynamic_array<int32_t> instanceIDs(levelIDs.size(), kMemTempAlloc);
    if (!levelIDs.empty())
        pm.LoadFileCompletelyThreaded(level, levelIDs.data(), instanceIDs.data(), static_cast<int32_t>(levelIDs.size()), true, progress);
    dynamic_array<int32_t> sceneIDs(kMemTempAlloc);
    for (size_t position : scenePositions)
        sceneIDs.push_back(instanceIDs[position]);
    // Scene objects are set aside for activation. What remains, such as a material stored in the
    // level file, goes with the assets in the next step.
    pm.ExtractAwakeQueue(sceneIDs.data(), static_cast<int32_t>(sceneIDs.size()), m_AwakeQueue);
    QueueRemainingInAwakeOrder();
    // A stream registered as loaded stays open, as the level stream of a bundle scene does; a file
    // opened just for this load is closed.
    if (!pm.IsStreamLoaded(level))
        pm.UnloadStream(level, true);
    if (shared[0] != '\0' && !pm.IsStreamLoaded(shared))
        pm.UnloadStream(shared, true);
    pm.Unlock();
    // Set outright, so a level without objects reaches 0.9 as well.
    SetProgress(0.9f);
}

bool LoadSceneOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    // The base class spends the budget and answers false while queued objects remain.
    if (!LoadOperation::IntegrateTimeSliced(budgetMs))
        return false;
    // The activation comes one frame after the last queued object was integrated.
    if (GetState() == kPerformed && !m_IntegrationDeferred)
    {
        m_IntegrationDeferred = true;
        return false;
    }
    return true;
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    // Checked before the scene is pushed, so the early return leaves the stack of integrating
    // scenes balanced.
    if (m_Scene->GetLoadingState() != OrvexScene::kLoading)
    {
        // Its scene was unloaded while it loaded (the loading scenes go first at shutdown): the
        // objects read join the others unawakened, to go with them, and nothing is activated.
        FreeIntegrationQueues();
        m_AwakeQueue.RegisterObjectInstanceIDs();
        m_AwakeQueue.Clear();
        SetProgress(1.0f);
        return;
    }
    // Makes this the integrating scene for all code that runs during the awakening; the matching
    // pop comes after the scene is marked loaded.
    scenes.PushIntegratingScene(m_Scene);
    FreeIntegrationQueues();

    if (m_LoadMode == kSceneLoadAdditive)
    {
        // AwakeScene looks objects up by instance ID, so they have to be registered first.
        m_AwakeQueue.RegisterObjectInstanceIDs();
        AwakeScene();
        GetGlobalCallbacks().didIntegrateScene.Invoke();
    }
    else
    {
        SingleModeActivation();
        if (m_LoadMode == kSceneLoadFirstScene)
            if (Object* physics = GetGameManager(kPhysicsManagerSlot))
                physics->AwakeAfterLoad(kDefaultAwakeFromLoad);
    }

    OrvexScene* scene = scenes.GetIntegratingScene();
    // The state changes and the scene leaves the loading list before scripts are told, so a
    // sceneLoaded listener sees a finished scene.
    scene->SetLoadingState(OrvexScene::kLoaded);
    scenes.RemoveLoadingScene(scene);
    scenes.PopIntegratingScene();
    // An additive load leaves the current active scene alone; only when there is none does the new
    // scene take its place.
    if (scenes.GetActiveScene() == nullptr)
        scenes.SetActiveScene(scene);
    if (auto loaded = GetSceneScriptCallbacks().sceneLoaded)
        loaded(scene->GetHandle(), m_LoadMode);
    if (m_LoadMode == kSceneLoadFirstScene && s_Hooks.runAfterSceneLoadMethods != nullptr)
        s_Hooks.runAfterSceneLoadMethods();

    // A message logged once per scene is logged again in the next one.
    ClearLogMessageOnceSet();
    m_AwakeQueue.Clear();
    SetProgress(1.0f);
}

// The order matters: mark what survives, unload, take the marks off, and only then register and
// awaken the new objects and announce the scene. Used for single and first-scene loads.
void LoadSceneOperation::SingleModeActivation()
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    if (s_Hooks.hideOnScreenKeyboard != nullptr)
        s_Hooks.hideOnScreenKeyboard();

    // Everything the surviving scene reaches is marked with hide-flag value 4 for the unload,
    // which spares marked objects; the marks of objects that had none before come off after.
    std::set<int32_t> reachable;
    dynamic_array<Transform*> survivors(kMemTempAlloc);
    scenes.GetDontDestroyOnLoadScene().GetRoots(survivors);
    for (Transform* root : survivors)
    {
        // Collection starts from the game object where there is one; a root transform without it
        // stands for itself.
        Object* owner = root->GetGameObjectPtr();
        CollectReferencedInstanceIDs(owner != nullptr ? *owner : static_cast<Object&>(*root), reachable);
    }
    // Keeps IDs and not pointers, because the unload in between may destroy objects; each one is
    // looked up again before its flag is cleared.
    std::vector<int32_t> marked;
    for (int32_t id : reachable)
    {
        Object* object = Object::IDToPointer(id);
        // An object that already carries the flag is not listed, so it keeps the flag afterwards.
        if (object == nullptr || object->TestHideFlag(kKeptDuringUnload))
            continue;
        // Only the object's own flag: a game object's override would hand its flags to its
        // components, which carry marks of their own.
        object->Object::SetHideFlags(object->GetHideFlags() | kKeptDuringUnload);
        marked.push_back(id);
    }
    if (s_Hooks.levelChangedForAudio != nullptr)
        s_Hooks.levelChangedForAudio();

    UnloadAllSceneObjects();

    for (int32_t id : marked)
        if (Object* object = Object::IDToPointer(id))
            object->Object::SetHideFlags(object->GetHideFlags() & ~kKeptDuringUnload);

    // Waits until the unload is over, so that the new scene's objects do not join the registered
    // ones while the old are being removed.
    m_AwakeQueue.RegisterObjectInstanceIDs();
    AwakeScene();
    // The integration ends here, before the scene's load is announced.
    GetGlobalCallbacks().didIntegrateScene.Invoke();
    if (s_Hooks.playerAfterSceneLoad != nullptr)
        s_Hooks.playerAfterSceneLoad();
    // The first scene sends no such message. A scene from a bundle sends -1, its build index.
    if (m_LoadMode != kSceneLoadFirstScene)
        SendLevelWasLoaded(m_Scene->GetBuildIndex());
    GetGlobalCallbacks().didLoadScene.Invoke();
    if (s_Hooks.sceneLoadFinished != nullptr)
        s_Hooks.sceneLoadFinished();
    if (s_Hooks.timeManagerLevelLoaded != nullptr)
        s_Hooks.timeManagerLevelLoaded();
}

// Shared by all modes. It expects m_AwakeQueue to be registered and the scene to be the
// integrating one.
void LoadSceneOperation::AwakeScene()
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    scenes.FindOrCreateLevelManagers(m_Scene, m_AwakeQueue);
    // An additive scene gets its level managers too, but they are not installed, so those in use
    // stay in place.
    if (m_LoadMode != kSceneLoadAdditive)
        scenes.InstallLevelManagers(m_Scene);
    if (s_Hooks.bindLoadedBehaviourScripts != nullptr)
        s_Hooks.bindLoadedBehaviourScripts();
    // Listeners run around the awakening with the same queue: here before any scene object has
    // been awakened, and again at the end, once stray roots have joined the scene.
    GetGlobalCallbacks().beforeLoadedObjectsAwake.Invoke(m_Scene->GetHandle(), m_AwakeQueue, m_LoadMode);
    m_AwakeQueue.PersistentManagerAwakeFromLoad();
    // Root transforms that woke up without joining a scene join this one.
    for (const AwakeFromLoadQueue::Item& item : m_AwakeQueue.GetBucket(2))
    {
        Transform* transform = dynamic_pptr_cast<Transform>(Object::IDToPointer(item.instanceID));
        // The null check covers objects destroyed while awakening. Children are passed over
        // because they belong to their root, and a root that already has a scene is not added a
        // second time.
        if (transform != nullptr && transform->GetParent() == nullptr && scenes.FindSceneOfRoot(*transform) == nullptr)
            m_Scene->AddRootTransform(*transform);
    }
    GetGlobalCallbacks().afterLoadedObjectsAwake.Invoke(m_Scene->GetHandle(), m_AwakeQueue, m_LoadMode);
}
