/*
 * Keeps the scenes of the running engine: it creates them, makes one active, merges them and takes
 * them down, and maintains each scene's linked list of root transforms. Transforms reach those
 * lists through hooks the manager installs in its constructor, while scripts hear of changes
 * through global callbacks that end in one shared table of function pointers. A created scene gets
 * its level managers, is marked loaded and can then be activated, which puts those managers into
 * the engine's game manager table. Unloading runs the other way: another scene is activated, then
 * roots, level managers and finally the manager's reference go.
 */
#include "Runtime/SceneManager/SceneManager.h"

#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

namespace scenemanager_detail
{
// Null before the first use and again while the manager is being destroyed, so the hook functions
// below test it and do not call GetRuntimeSceneManager, which would create a manager.
RuntimeSceneManager* s_SceneManager = nullptr;
SceneScriptCallbacks s_ScriptCallbacks;

// The directory is cut off before the extension, so a dot in a folder name does no harm:
// "Assets/v1.2/Next.scene" becomes "Next.scene" and then "Next". Only the last dot counts, so
// "Level.1.scene" gives "Level.1". A null path gives an empty name.
core::string NameFromPath(const char* path)
{
    std::string text(path != nullptr ? path : "");
    const size_t slash = text.find_last_of('/');
    if (slash != std::string::npos)
        text = text.substr(slash + 1);
    const size_t dot = text.find_last_of('.');
    if (dot != std::string::npos)
        text = text.substr(0, dot);
    return core::string(text.c_str(), kMemString);
}

// Runs on willUnloadScene. In UnloadSceneInternal that comes after the scene's roots are
// destroyed, but in UnloadAllLoadedScenes it comes before anything is taken down.
void OnSceneUnloaded(SceneHandle handle)
{
    if (s_ScriptCallbacks.sceneUnloaded != nullptr)
        s_ScriptCallbacks.sceneUnloaded(handle);
}
void OnActiveSceneChanged(SceneHandle previous, SceneHandle next)
{
    if (s_ScriptCallbacks.activeSceneChanged != nullptr)
        s_ScriptCallbacks.activeSceneChanged(previous, next);
}
// Roots a transform links or unlinks itself (re-parenting, waking, destruction) go through the
// scene's own list.
void JoinRoots(OrvexScene* scene, Transform& transform) { scene->AddRootTransform(transform); }
void LeaveRoots(OrvexScene* scene, Transform& transform) { scene->RemoveRootTransform(transform); }
void ReplaceRoot(OrvexScene* scene, Transform& old, Transform& replacement) { scene->ReplaceRootTransform(old, replacement); }
// A root that wakes up joins the scene being integrated, else the active one.
OrvexScene* SceneForLoadedRoot()
{
    if (s_SceneManager == nullptr)
        return nullptr;
    OrvexScene* integrating = s_SceneManager->GetIntegratingScene();
    return integrating != nullptr ? integrating : s_SceneManager->GetActiveScene();
}
// While no scene is active this gives the scene being integrated, because GetActiveScene falls
// back to it.
OrvexScene* ActiveScene() { return s_SceneManager != nullptr ? s_SceneManager->GetActiveScene() : nullptr; }

// Nothing refers to a scene's level managers, yet the scene renders and lights with them: the
// unused-asset collection must not take them.
void MarkLevelManagersUsed(GenericSlowGarbageCollector& collector)
{
    if (s_SceneManager == nullptr)
        return;
    for (OrvexScene* scene : s_SceneManager->GetScenes())
        for (int i = 0; i < OrvexScene::kLevelManagerCount; ++i)
            MarkInstanceID(scene->GetLevelManagerID(i), collector);
}
} // namespace scenemanager_detail

using namespace scenemanager_detail;

// Replaces the whole table, so a member left null in the argument switches that notification off;
// a default-constructed table silences them all.
void SetSceneScriptCallbacks(const SceneScriptCallbacks& callbacks) { s_ScriptCallbacks = callbacks; }
const SceneScriptCallbacks& GetSceneScriptCallbacks() { return s_ScriptCallbacks; }

// --- OrvexScene ---------------------------------------------------------------------------

OrvexScene::OrvexScene(MemLabelIdentifier objectLabel, const char* path, const char* sharedAssetsPath, int32_t buildIndex)
    : m_Handle(NewInstanceID()), m_ObjectMemoryLabel(objectLabel), m_Path(path != nullptr ? path : ""), m_Name(NameFromPath(path)),
      m_SharedAssetsPath(sharedAssetsPath != nullptr ? sharedAssetsPath : ""), m_BuildIndex(buildIndex), m_LoadingState(kUnloaded)
{
    // The head links to itself when the list is empty, and walks over the roots stop when they
    // come back to it. It belongs to no transform, so its owner must not be used.
    m_Roots.MakeHead();
}

// Transforms can outlive the scene; without this they would keep a pointer to it and stay linked
// to its freed list head.
OrvexScene::~OrvexScene() { ClearRoots(); }

void OrvexScene::Release()
{
    ThreadSharedObject::Release(kMemSceneManager);
}

void OrvexScene::AddRootTransform(Transform& transform)
{
    // The back pointer decides membership, so a root of another scene is not moved by this call.
    // To move one, remove it from its present scene first, as DontDestroyOnLoad does.
    if (transform.GetSceneInternal() != nullptr)
        return;
    transform.GetSceneRootLink().Unlink();
    transform.GetSceneRootLink().InsertAfter(m_Roots);
    transform.SetSceneInternal(this);
}

void OrvexScene::RemoveRootTransform(Transform& transform)
{
    // A transform that belongs to another scene is left untouched, so a caller with the wrong
    // scene cannot break that scene's list.
    if (transform.GetSceneInternal() != this)
        return;
    transform.SetSceneInternal(nullptr);
    transform.GetSceneRootLink().Unlink();
}

void OrvexScene::ReplaceRootTransform(Transform& old, Transform& replacement)
{
    // The replacement must belong to no scene yet, otherwise its old list would lose it without
    // being told.
    if (old.GetSceneInternal() != this || replacement.GetSceneInternal() != nullptr)
        return;
    old.SetSceneInternal(nullptr);
    replacement.SetSceneInternal(this);
    TransformRootLink& place = old.GetSceneRootLink();
    TransformRootLink& link = replacement.GetSceneRootLink();
    link.Unlink();
    // Inserting after old's predecessor puts the replacement right in front of old, which then
    // drops out. With the list A, old, B this gives A, replacement, old, B and then A,
    // replacement, B. If old's link is not in a list, the replacement goes to the front.
    link.InsertAfter(place.IsLinked() ? *place.previous : m_Roots);
    place.Unlink();
}

// Reads the back pointer and does not walk the list, so each change to the list has to update that
// pointer as well.
bool OrvexScene::HasRootTransform(const Transform& transform) const { return transform.GetSceneInternal() == this; }

// Detaches the roots without destroying them. The first link is read anew on each pass because
// unlinking changes what follows the head.
void OrvexScene::ClearRoots()
{
    while (!m_Roots.IsEmptyHead())
    {
        TransformRootLink* link = m_Roots.next;
        link->Unlink();
        if (link->owner->GetSceneInternal() == this)
            link->owner->SetSceneInternal(nullptr);
    }
}

// Appends to the array without emptying it first. The pointers are a snapshot, so destroying one
// root may leave others in the array dangling.
void OrvexScene::GetRoots(dynamic_array<Transform*>& out) const
{
    for (const TransformRootLink* link = m_Roots.next; link != &m_Roots; link = link->next)
        out.push_back(link->owner);
}

size_t OrvexScene::GetRootCount() const
{
    size_t count = 0;
    for (const TransformRootLink* link = m_Roots.next; link != &m_Roots; link = link->next)
        ++count;
    return count;
}

// --- RuntimeSceneManager ------------------------------------------------------------------

RuntimeSceneManager::RuntimeSceneManager() : m_DontDestroyOnLoadScene(kMemSceneManager, "DontDestroyOnLoad", "", -1)
{
    // This scene is a member and is not in m_Scenes, so UnloadScene refuses it and GetLoadedScenes
    // leaves it out. GetSceneByHandle has to check for it separately.
    m_DontDestroyOnLoadScene.m_LoadingState = OrvexScene::kLoaded;
    GetGlobalCallbacks().willUnloadScene.Register(&OnSceneUnloaded);
    GetGlobalCallbacks().activeSceneChanged.Register(&OnActiveSceneChanged);
    GetGlobalCallbacks().didUnloadUnusedAssets.Register(&MarkLevelManagersUsed);
    TransformSceneHooks hooks;
    hooks.joinRoots = &JoinRoots;
    hooks.leaveRoots = &LeaveRoots;
    hooks.replaceRoot = &ReplaceRoot;
    hooks.sceneForLoadedRoot = &SceneForLoadedRoot;
    hooks.activeScene = &ActiveScene;
    SetTransformSceneHooks(hooks);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    GetGlobalCallbacks().willUnloadScene.Unregister(&OnSceneUnloaded);
    GetGlobalCallbacks().activeSceneChanged.Unregister(&OnActiveSceneChanged);
    GetGlobalCallbacks().didUnloadUnusedAssets.Unregister(&MarkLevelManagersUsed);
    // Hooks that someone else has installed in the meantime are left in place.
    if (GetTransformSceneHooks().joinRoots == &JoinRoots)
        SetTransformSceneHooks(TransformSceneHooks{});
    // Every scene's roots let go of it, held scenes included: a load operation may keep its
    // scene alive past the manager.
    m_DontDestroyOnLoadScene.ClearRoots();
    for (OrvexScene* scene : m_LoadingScenes)
        scene->ClearRoots();
    for (OrvexScene* scene : m_Scenes)
        scene->ClearRoots();
    for (OrvexScene* scene : m_LoadingScenes)
        scene->Release();
    for (OrvexScene* scene : m_Scenes)
        scene->Release();
}

OrvexScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle)
{
    for (OrvexScene* scene : m_Scenes)
        if (scene->m_Handle == handle)
            return scene;
    return handle == m_DontDestroyOnLoadScene.m_Handle ? &m_DontDestroyOnLoadScene : nullptr;
}

OrvexScene* RuntimeSceneManager::FindSceneOfRoot(const Transform& transform) { return transform.GetSceneInternal(); }

OrvexScene* RuntimeSceneManager::CreateScene()
{
    // Nothing is loaded from a file here, so the queue passed on is empty and the level managers
    // are made with default values. The state becomes kLoaded only afterwards, since
    // SetActiveScene accepts no other state and installs those managers.
    OrvexScene* scene = ORVEX_NEW(OrvexScene, kMemSceneManager)(kMemSceneManager, "", "", -1);
    m_Scenes.push_back(scene);
    AwakeFromLoadQueue empty(kMemTempAlloc);
    FindOrCreateLevelManagers(scene, empty);
    scene->m_LoadingState = OrvexScene::kLoaded;
    return scene;
}

OrvexScene* RuntimeSceneManager::CreateAndActivateEmptyScene()
{
    OrvexScene* scene = CreateScene();
    SetActiveScene(scene);
    return scene;
}

OrvexScene* RuntimeSceneManager::CreateSceneForLoading(const char* path, const char* sharedAssetsPath, const SceneGUID& guid, int32_t buildIndex)
{
    // The state stays kUnloaded, so the scene can be found by its handle but not activated, and
    // UnloadScene may still drop it.
    OrvexScene* scene = ORVEX_NEW(OrvexScene, kMemSceneManager)(kMemSceneLoad, path, sharedAssetsPath, buildIndex);
    scene->m_Guid = guid;
    m_Scenes.push_back(scene);
    return scene;
}

bool RuntimeSceneManager::SetActiveScene(OrvexScene* scene)
{
    if (scene == nullptr || scene->m_LoadingState != OrvexScene::kLoaded || scene == m_ActiveScene)
        return false;
    OrvexScene* previous = m_ActiveScene;
    // The new scene and its level managers are in place before the callback runs, so listeners
    // that ask for the active scene get the new one. They receive 0 as the previous handle when
    // there was none, as with the first scene activated.
    m_ActiveScene = scene;
    InstallLevelManagers(scene);
    GetGlobalCallbacks().activeSceneChanged.Invoke(previous != nullptr ? previous->m_Handle : 0, scene->m_Handle);
    return true;
}

OrvexScene* RuntimeSceneManager::GetActiveScene()
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetIntegratingScene();
}

void RuntimeSceneManager::GetLoadedScenes(dynamic_array<OrvexScene*>& out) const
{
    // Scenes that are loading or unloading are listed too; only those in state kUnloaded are
    // skipped.
    for (OrvexScene* scene : m_Scenes)
        if (scene->m_LoadingState != OrvexScene::kUnloaded)
            out.push_back(scene);
}

Object* RuntimeSceneManager::GetLevelManager(OrvexScene* scene, int index)
{
    if (scene == nullptr || index < 0 || index >= OrvexScene::kLevelManagerCount)
        return nullptr;
    return DereferenceInstanceID(scene->m_LevelManagers[index]);
}

// Works in two passes: the first adopts managers that were loaded with the scene, the second makes
// a default one for each slot that is still without a living object. Index i of the scene's array
// corresponds to game manager slot kOcclusionCullingSettingsSlot + i throughout.
void RuntimeSceneManager::FindOrCreateLevelManagers(OrvexScene* scene, AwakeFromLoadQueue& queue)
{
    const RuntimeTypeInfo* levelManager = LevelGameManager::GetTypeStatic();
    for (int i = 0; i < OrvexScene::kLevelManagerCount; ++i)
    {
        const RuntimeTypeInfo* type = GetGameManagerType(kOcclusionCullingSettingsSlot + i);
        if (type == nullptr)
            continue;
        for (const AwakeFromLoadQueue::Item& item : queue.GetBucket(0))
        {
            if (item.type != type)
                continue;
            // The first manager of a type wins, and a further one is reported and ignored. A
            // stored ID whose object no longer exists does not count as taken and is overwritten.
            if (scene->m_LevelManagers[i] != 0 && DereferenceInstanceID(scene->m_LevelManagers[i]) != nullptr)
                ErrorString(FormatString("Multiple managers are loaded of type: %s", type->className).c_str());
            else if (item.object->IsDerivedFrom(levelManager))
                scene->m_LevelManagers[i] = item.instanceID;
        }
    }
    for (int i = 0; i < OrvexScene::kLevelManagerCount; ++i)
    {
        const RuntimeTypeInfo* type = GetGameManagerType(kOcclusionCullingSettingsSlot + i);
        if (type == nullptr || (scene->m_LevelManagers[i] != 0 && DereferenceInstanceID(scene->m_LevelManagers[i]) != nullptr))
            continue;
        Object* manager = Object::Produce(type);
        if (manager == nullptr)
            continue;
        manager->ResetToDefaults();
        manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
        manager->SetName(type->className);
        scene->m_LevelManagers[i] = manager->GetInstanceID();
    }
}

void RuntimeSceneManager::InstallLevelManagers(OrvexScene* scene)
{
    // A slot whose ID gives no object is skipped, so the table keeps the entry it already had
    // there.
    for (int i = 0; i < OrvexScene::kLevelManagerCount; ++i)
        if (Object* manager = DereferenceInstanceID(scene->m_LevelManagers[i]))
            SetGameManager(kOcclusionCullingSettingsSlot + i, manager);
}

void RuntimeSceneManager::DestroyLevelManagers(OrvexScene* scene)
{
    for (int i = 0; i < OrvexScene::kLevelManagerCount; ++i)
    {
        Object* manager = Object::IDToPointer(scene->m_LevelManagers[i]);
        if (manager != nullptr)
        {
            // The table is cleared only where it still points to this scene's manager, so that it
            // does not keep a freed object. If another scene was activated first, the slot already
            // holds that scene's manager and must stay.
            if (GetGameManagerTable()[kOcclusionCullingSettingsSlot + i] == manager)
                SetGameManager(kOcclusionCullingSettingsSlot + i, nullptr);
            Object::DestroyAndFree(manager);
        }
        scene->m_LevelManagers[i] = 0;
    }
}

void RuntimeSceneManager::DestroyRoots(OrvexScene* scene)
{
    // The first root is taken anew each time: destroying one may destroy others (their
    // destruction takes them out of the list).
    while (!scene->m_Roots.IsEmptyHead())
    {
        Transform* root = scene->m_Roots.next->owner;
        // Taking the root out before destroying it guarantees that the loop moves on, whatever the
        // destruction itself does with the link.
        root->GetSceneRootLink().Unlink();
        root->SetSceneInternal(nullptr);
        if (GameObject* owner = root->GetGameObjectPtr())
            DestroyObjectHighLevel(owner, true);
        else
            Object::DestroyAndFree(root);
    }
}

void RuntimeSceneManager::UnloadSceneInternal(OrvexScene* scene)
{
    // Set before any callback can run: a listener that calls UnloadScene on this scene again gets
    // false, and SetActiveScene will not accept it either.
    scene->m_LoadingState = OrvexScene::kUnloading;
    if (scene == m_ActiveScene)
    {
        // The change names the scene going away as the previous one, so its listeners (the
        // lightmap settings, the scripts) still reach it while it has its objects.
        bool switched = false;
        for (OrvexScene* other : m_Scenes)
            if (other != scene && other->m_LoadingState == OrvexScene::kLoaded)
            {
                switched = SetActiveScene(other);
                break;
            }
        // With no other loaded scene there is no active scene while it unloads.
        if (!switched)
            m_ActiveScene = nullptr;
    }
    DestroyRoots(scene);
    // At this point the roots are gone, but the level managers still exist and the handle still
    // resolves, because RemoveScene comes later.
    GetGlobalCallbacks().willUnloadScene.Invoke(scene->m_Handle);
    DestroyLevelManagers(scene);
    scene->m_LoadingState = OrvexScene::kUnloaded;
}

void RuntimeSceneManager::RemoveScene(OrvexScene* scene)
{
    // The reference is dropped only if the scene was in the list, so a second call for the same
    // scene does not release it twice. Afterwards the pointer is valid only for those who hold a
    // reference of their own.
    auto it = std::find(m_Scenes.begin(), m_Scenes.end(), scene);
    if (it == m_Scenes.end())
        return;
    m_Scenes.erase(it);
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
    scene->Release();
}

bool RuntimeSceneManager::UnloadScene(OrvexScene* scene)
{
    // The list is searched before the pointer is used, so null simply returns false.
    if (std::find(m_Scenes.begin(), m_Scenes.end(), scene) == m_Scenes.end())
        return false;
    if (scene->m_LoadingState == OrvexScene::kLoading || scene->m_LoadingState == OrvexScene::kUnloading)
        return false;
    if (scene->m_LoadingState == OrvexScene::kLoaded)
    {
        // The count includes the scene itself, so 1 means that no other loaded scene would remain.
        // With one loaded scene and one in state kUnloaded, the loaded one is refused, while the
        // other skips this check and can go.
        int loaded = 0;
        for (OrvexScene* s : m_Scenes)
            loaded += s->m_LoadingState == OrvexScene::kLoaded ? 1 : 0;
        if (loaded == 1)
        {
            WarningString(FormatString("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                                       "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                                       scene->m_Path.c_str(), scene->m_BuildIndex)
                              .c_str());
            return false;
        }
    }
    UnloadSceneInternal(scene);
    RemoveScene(scene);
    return true;
}

void RuntimeSceneManager::MergeScenes(OrvexScene* source, OrvexScene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    // The source's roots, in their order, go in front of the destination's.
    TransformRootLink& from = source->m_Roots;
    TransformRootLink& to = destination->m_Roots;
    if (!from.IsEmptyHead())
    {
        // The back pointers are changed while the source's chain is still closed; after the splice
        // the walk would no longer come back to the source's head.
        for (TransformRootLink* link = from.next; link != &from; link = link->next)
            link->owner->SetSceneInternal(destination);
        TransformRootLink* first = from.next;
        TransformRootLink* last = from.previous;
        // With source c, a and destination d, a is linked to d and the destination's head to c,
        // giving c, a, d. If the destination is empty, to.next is its own head and the same four
        // assignments still close the ring.
        last->next = to.next;
        to.next->previous = last;
        to.next = first;
        first->previous = &to;
        // The source must be empty before UnloadScene below, which would otherwise destroy the
        // roots that have just moved.
        from.MakeHead();
    }
    GetGlobalCallbacks().scenesMerged.Invoke(source->m_Handle, destination->m_Handle);
    UnloadScene(source);
}

void RuntimeSceneManager::UnloadAllLoadedScenes()
{
    // Every loaded scene is announced before the first one is taken down, so listeners still find
    // all of them intact.
    for (OrvexScene* scene : m_Scenes)
        if (scene->m_LoadingState == OrvexScene::kLoaded)
            GetGlobalCallbacks().willUnloadScene.Invoke(scene->m_Handle);
    dynamic_array<OrvexScene*> kept(kMemSceneManager);
    for (OrvexScene* scene : m_Scenes)
    {
        if (scene->m_LoadingState == OrvexScene::kLoading)
        {
            kept.push_back(scene);
            continue;
        }
        // Unlike UnloadSceneInternal, this only detaches the root objects and does not destroy
        // them.
        if (scene->m_LoadingState == OrvexScene::kLoaded)
        {
            DestroyLevelManagers(scene);
            scene->ClearRoots();
        }
        scene->Release();
    }
    m_Scenes.swap(kept);
    // Only loading scenes remain, and none of them can be active yet. No activeSceneChanged is
    // sent for this.
    m_ActiveScene = nullptr;
}

void RuntimeSceneManager::AddLoadingScene(OrvexScene* scene, LoadSceneOperation* operation)
{
    // This reference is separate from the one that goes with m_Scenes, so the scene outlives
    // RemoveScene until RemoveLoadingScene or UnloadAllLoadingScenes gives it back.
    scene->Retain();
    m_LoadingScenes.push_back(scene);
    m_LoadingOperations[scene] = operation;
}

void RuntimeSceneManager::RemoveLoadingScene(OrvexScene* scene)
{
    auto it = std::find(m_LoadingScenes.begin(), m_LoadingScenes.end(), scene);
    if (it == m_LoadingScenes.end())
        return;
    m_LoadingScenes.erase(it);
    m_LoadingOperations.erase(scene);
    scene->Release();
}

void RuntimeSceneManager::UnloadAllLoadingScenes()
{
    // The operations are not the list's to release: their creators and the load queue hold
    // them (the queue's reference goes when the preload manager stops). The list's own
    // reference to each scene goes last.
    for (OrvexScene* scene : m_LoadingScenes)
    {
        // Called directly because UnloadScene refuses a scene in state kLoading.
        UnloadSceneInternal(scene);
        RemoveScene(scene);
        scene->Release();
    }
    m_LoadingScenes.clear();
    m_LoadingOperations.clear();
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = dynamic_pptr_cast<GameObject>(object);
    if (gameObject == nullptr)
        if (Component* component = dynamic_pptr_cast<Component>(object))
            gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    Transform* transform = gameObject->FindTransform();
    if (transform == nullptr || transform->GetParent() != nullptr)
    {
        WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    // It has to leave its present scene first, because AddRootTransform ignores a transform that
    // already has one. A root that is already kept just moves to the front of the list.
    if (OrvexScene* current = FindSceneOfRoot(*transform))
        current->RemoveRootTransform(*transform);
    m_DontDestroyOnLoadScene.AddRootTransform(*transform);
    return true;
}

namespace scenemanager_detail
{
// Made by the static initialisation pass and destroyed by the static clean-ups, after the
// engine's clean-up has unloaded every scene; a use before the pass or after the clean-up
// makes a fresh one.
void CreateAtStaticInitialization(void*) { GetRuntimeSceneManager(); }
void DestroyAtStaticCleanup(void*) { CleanupRuntimeSceneManager(); }
StaticInitCleanupRegistration s_SceneManagerLifetime(&CreateAtStaticInitialization, &DestroyAtStaticCleanup, 0);
} // namespace scenemanager_detail

RuntimeSceneManager& GetRuntimeSceneManager()
{
    // Creation is not guarded by a lock, so the first call must not race with another thread.
    if (s_SceneManager == nullptr)
        s_SceneManager = ORVEX_NEW(RuntimeSceneManager, kMemSceneManager)();
    return *s_SceneManager;
}

void CleanupRuntimeSceneManager()
{
    if (s_SceneManager == nullptr)
        return;
    // The global is cleared before the destructor runs, so a hook or callback that fires during
    // destruction finds no manager instead of one that is half destroyed.
    RuntimeSceneManager* manager = s_SceneManager;
    s_SceneManager = nullptr;
    ORVEX_DELETE(manager, kMemSceneManager);
}
