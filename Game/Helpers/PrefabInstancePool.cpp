/*
 * Keeps lists of inactive prefab copies, keyed by the prefab's instance ID, and hands them out in
 * rotation. Awake registers the behaviour, and the static operations then reach it through
 * Require, which raises when no live pool is registered. Start fills the lists from the scene's
 * settings by way of Preload, Take walks a list with a stored index, and Unload destroys the
 * copies. The two maps gain and lose their keys together, which Take relies on when it looks up
 * only the index.
 */
#include "Game/Helpers/PrefabInstancePool.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/MotionBehaviours.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <string>

namespace Game
{
namespace prefabinstancepool
{
namespace api = OrvexEngine;

// A copy waits in the pool: its flags say so (set), and a light fade must not destroy it when
// its fade ends, as the pool hands it out again.
void PrepareCopy(api::GameObject* copy)
{
    // The true argument takes in inactive children, which matters because the copy has already
    // been deactivated when this runs.
    ScriptRef<ScriptArray> flags = copy->GetComponentsInChildren<ResettableFlag>(true);
    for (uint32_t i = 0; flags && i < ScriptArrayLength(flags.Get()); ++i)
        if (auto* flag = static_cast<ResettableFlag*>(flags->At<ScriptObject*>(i)))
            flag->Flag = true;
    ScriptRef<ScriptArray> fades = copy->GetComponentsInChildren<LightFade>(true);
    for (uint32_t i = 0; fades && i < ScriptArrayLength(fades.Get()); ++i)
        if (auto* fade = static_cast<LightFade*>(fades->At<ScriptObject*>(i)))
            fade->DestroyWhenDone = false;
}

ScriptRef<PrefabInstancePool>& Registered()
{
    static ScriptRef<PrefabInstancePool> instance;
    return instance;
}

PrefabInstancePool& Require()
{
    PrefabInstancePool* pool = PrefabInstancePool::Instance();
    if (pool == nullptr)
        RaiseNullReferenceError();
    return *pool;
}

std::string Described(const char* prefix, api::GameObject* prefab, int32_t id)
{
    namespace lit = GameLiterals::PrefabPool;
    return std::string(prefix) + ScriptStringToUtf8(prefab->get_name().Get()) + lit::kPoolIdPrefix + std::to_string(id) + lit::kPoolMissingSuffix;
}
} // namespace prefabinstancepool

PrefabInstancePool* PrefabInstancePool::Instance()
{
    PrefabInstancePool* pool = prefabinstancepool::Registered().Get();
    // A destroyed behaviour can still sit in the reference, so the engine's own liveness test
    // decides, not the pointer alone.
    return OrvexEngine::Object::op_Implicit(pool) ? pool : nullptr;
}

void PrefabInstancePool::Awake()
{
    // The warning does not stop the takeover: the last pool to wake is the one the static
    // operations use.
    if (Instance() != nullptr)
        OrvexEngine::Debug::LogWarning(ScriptStringNew(GameLiterals::PrefabPool::kPoolDuplicateWarning).Get());
    prefabinstancepool::Registered() = ScriptRef<PrefabInstancePool>(this);
}

void PrefabInstancePool::OnDestroy()
{
    // A pool that was replaced by a later one must not clear its successor's registration.
    if (prefabinstancepool::Registered().Get() == this)
        prefabinstancepool::Registered() = nullptr;
}

void PrefabInstancePool::Start()
{
    ready = false;
    const size_t counts = preloadCounts ? ScriptArrayLength(preloadCounts.Get()) : 0;
    // A short count array is allowed: three prefabs with counts { 2, 5 } preload 2, 5 and 0
    // copies. The third still gets its map entries, with an empty list. Preload works on the
    // registered pool, so Awake has to come first.
    for (size_t i = 0; i < prefabs.size(); ++i)
        Preload(prefabs[i].Get(), i < counts ? preloadCounts->At<int32_t>(i) : 0);
    // Reached only when every preload went through; a null prefab in the list raises and leaves
    // ready false.
    ready = true;
}

bool PrefabInstancePool::IsReady()
{
    return prefabinstancepool::Require().ready;
}

void PrefabInstancePool::Preload(OrvexEngine::GameObject* prefab, int32_t count)
{
    namespace api = OrvexEngine;
    PrefabInstancePool& pool = prefabinstancepool::Require();
    if (prefab == nullptr)
        RaiseNullReferenceError();
    const int32_t id = prefab->GetInstanceID();
    // Entries are made once, even for a count of zero or less. A later preload appends to the same
    // list and leaves the rotation where it was.
    if (pool.pools.count(id) == 0)
    {
        pool.pools[id];
        pool.nextIndex[id] = 0;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptRef<api::GameObject> copy = api::CastResult<api::GameObject>(api::Object::Instantiate(prefab));
        if (!copy)
            RaiseNullReferenceError();
        copy->SetActive(false);
        prefabinstancepool::PrepareCopy(copy.Get());
        if (pool.hideInstances)
            copy->set_hideFlags(1);
        pool.pools[id].push_back(copy);
    }
}

OrvexEngine::GameObject* PrefabInstancePool::Take(OrvexEngine::GameObject* prefab, bool activate)
{
    PrefabInstancePool& pool = prefabinstancepool::Require();
    if (prefab == nullptr)
        RaiseNullReferenceError();
    const int32_t id = prefab->GetInstanceID();
    // Looked up with find, since operator[] would create an entry and make an unknown prefab look
    // preloaded.
    const auto found = pool.nextIndex.find(id);
    if (found == pool.nextIndex.end())
    {
        OrvexEngine::Debug::LogError(ScriptStringNew(prefabinstancepool::Described(GameLiterals::PrefabPool::kPoolMissingPrefix, prefab, id).c_str()).Get());
        return nullptr;
    }
    std::vector<ScriptRef<OrvexEngine::GameObject>>& copies = pool.pools[id];
    // A prefab preloaded with no copies is known but has nothing to give, so it raises instead of
    // logging and returning null.
    if (copies.empty())
        RaiseIndexError();
    const int32_t i = found->second;
    // The index moves on before the copy is handed out and wraps at the list's end: with three
    // copies the takes use 0, 1, 2, then 0 again. A list that has grown since is picked up, as the
    // size is read on each take.
    found->second = i + 1 >= int32_t(copies.size()) ? 0 : i + 1;
    OrvexEngine::GameObject* copy = copies[size_t(i)].Get();
    // Without activate the copy keeps the state its last user left; nothing here deactivates it.
    if (activate && OrvexEngine::Object::op_Implicit(copy))
        copy->SetActive(true);
    return copy;
}

void PrefabInstancePool::Unload(OrvexEngine::GameObject* prefab)
{
    PrefabInstancePool& pool = prefabinstancepool::Require();
    if (prefab == nullptr)
        RaiseNullReferenceError();
    const int32_t id = prefab->GetInstanceID();
    const auto found = pool.pools.find(id);
    if (found == pool.pools.end())
    {
        OrvexEngine::Debug::LogWarning(
            ScriptStringNew(prefabinstancepool::Described(GameLiterals::PrefabPool::kPoolUnloadMissingPrefix, prefab, id).c_str()).Get());
        return;
    }
    // Copies still in use are destroyed too, as the pool keeps no record of who holds one. Those
    // already destroyed elsewhere are just dropped from the list.
    while (!found->second.empty())
    {
        if (OrvexEngine::Object::op_Implicit(found->second.back().Get()))
            OrvexEngine::Object::Destroy(found->second.back().Get());
        found->second.pop_back();
    }
    // Both entries go, so a later Take reports the prefab as missing and a new Preload starts
    // again at index 0.
    pool.pools.erase(found);
    pool.nextIndex.erase(id);
}

void RegisterPrefabInstancePoolClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call finds the class and leaves it as it is.
    if (ScriptClassFromName(image, "", "PrefabInstancePool") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<PrefabInstancePool>(image, "", "PrefabInstancePool", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The scene's data finds these fields by name and writes at the given offset, so each name and
    // declared type has to stay in step with the member behind it.
    ScriptAddField(klass, "Prefabs", ScriptTypeOf(SceneArray<OrvexEngine::GameObject>::ArrayClass()), kScriptFieldPublic,
                   GameKits::ScriptFieldOffset(&PrefabInstancePool::prefabs));
    ScriptAddField(klass, "PreloadCounts", ScriptTypeOf(ScriptArrayClassOf(c.int32)), kScriptFieldPublic,
                   GameKits::ScriptFieldOffset(&PrefabInstancePool::preloadCounts));
    ScriptAddField(klass, "HideInstances", ScriptTypeOf(c.boolean), kScriptFieldPublic, GameKits::ScriptFieldOffset(&PrefabInstancePool::hideInstances));
    ScriptAddVoidMethod<PrefabInstancePool, &PrefabInstancePool::Awake>(klass, "Awake");
    ScriptAddVoidMethod<PrefabInstancePool, &PrefabInstancePool::Start>(klass, "Start");
    ScriptAddVoidMethod<PrefabInstancePool, &PrefabInstancePool::OnDestroy>(klass, "OnDestroy");
}
} // namespace Game
