/*
 * Runs listed static script methods at two points of a scene load. A global callback, registered
 * by the class's initialise hook, triggers the run before loaded objects wake;
 * RuntimeInitializeAfterSceneLoad triggers the one after. Both filter on the load mode, take the
 * manager from its slot and hand it a phase, which picks two lists of method indices. Each index
 * is resolved through the manager's tables into the four names passed to the installed
 * callStaticMethod service.
 */
#include "Runtime/Settings/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Core/GlobalCallbacks.h"

ORVEX_DEFINE_OBJECT_CLASS(RuntimeInitializeOnLoadManager)

namespace runtimeinitialize_detail
{
RuntimeInitializeOnLoadServices s_Services;

// Shared by both triggers, so a load mode that skips the before-awake run also skips the
// after-load one.
bool RunsForLoadMode(int32_t loadMode) { return loadMode == 2 || loadMode == 4; }

void BeforeLoadedObjectsAwake(SceneHandle, AwakeFromLoadQueue&, int32_t loadMode)
{
    if (!RunsForLoadMode(loadMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::kBeforeSceneAwake);
}

template<class T>
const T* At(const dynamic_array<T>& list, int32_t index)
{
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. With four elements, 3 yields the last one, while 4 and -1 yield null.
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}
} // namespace runtimeinitialize_detail

void SetRuntimeInitializeOnLoadServices(const RuntimeInitializeOnLoadServices& services) { runtimeinitialize_detail::s_Services = services; }
const RuntimeInitializeOnLoadServices& GetRuntimeInitializeOnLoadServices() { return runtimeinitialize_detail::s_Services; }

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AssemblyNames(kMemManager), m_NamespaceNames(kMemManager), m_ClassInfos(kMemManager),
      m_ClassMethodInfos(kMemManager), m_BeforeOrvexMethodExecutionOrders(kMemManager), m_AfterOrvexMethodExecutionOrders(kMemManager),
      m_BeforeMethodExecutionOrders(kMemManager), m_AfterMethodExecutionOrders(kMemManager)
{
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(int32_t phase)
{
    // Each list is copied before it runs: a called method may cause the manager to change.
    const bool before = phase == kBeforeSceneAwake;
    // A phase other than kBeforeSceneAwake selects the after lists.
    dynamic_array<int32_t> engine(before ? m_BeforeOrvexMethodExecutionOrders : m_AfterOrvexMethodExecutionOrders);
    ExecuteMethods(engine);
    // Copied only after the engine methods have run, so a change they make to this list takes
    // effect in the same phase.
    dynamic_array<int32_t> game(before ? m_BeforeMethodExecutionOrders : m_AfterMethodExecutionOrders);
    ExecuteMethods(game);
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const dynamic_array<int32_t>& order)
{
    using runtimeinitialize_detail::At;
    const RuntimeInitializeOnLoadServices& services = runtimeinitialize_detail::s_Services;
    if (services.callStaticMethod == nullptr)
        return;
    for (int32_t index : order)
    {
        const ClassMethodInfo* method = At(m_ClassMethodInfos, index);
        const ClassInfo* klass = method != nullptr ? At(m_ClassInfos, method->m_ClassIndex) : nullptr;
        const core::string* assembly = klass != nullptr ? At(m_AssemblyNames, klass->m_AssemblyNameIndex) : nullptr;
        const core::string* nameSpace = klass != nullptr ? At(m_NamespaceNames, klass->m_NamespaceIndex) : nullptr;
        // Both are non-null only if the method and its class were found too, so this one test
        // covers all four lookups.
        if (assembly == nullptr || nameSpace == nullptr)
            continue;
        // The result is ignored, so a method the host cannot find does not stop the ones after it.
        services.callStaticMethod(assembly->c_str(), nameSpace->c_str(), klass->m_ClassName.c_str(), method->m_MethodName.c_str());
    }
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    GetGlobalCallbacks().beforeLoadedObjectsAwake.Register(&runtimeinitialize_detail::BeforeLoadedObjectsAwake);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    // Must name the same function that InitializeClass registers, or the callback would stay
    // registered after class cleanup.
    GetGlobalCallbacks().beforeLoadedObjectsAwake.Unregister(&runtimeinitialize_detail::BeforeLoadedObjectsAwake);
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    // Callers must check for null: with no manager in the slot, both scene load triggers do
    // nothing.
    return dynamic_pptr_cast<RuntimeInitializeOnLoadManager>(GetGameManager(kRuntimeInitializeOnLoadManagerSlot));
}

void RuntimeInitializeAfterSceneLoad(int32_t loadMode)
{
    if (!runtimeinitialize_detail::RunsForLoadMode(loadMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::kAfterSceneLoaded);
}

void RegisterRuntimeInitializeOnLoadManagerClass()
{
    RegisterObjectClass<RuntimeInitializeOnLoadManager>("RuntimeInitializeOnLoadManager", RuntimeInitializeOnLoadManager::kClassID,
                                                        ObjectClassOptions{ .isSealed = true,
                                                                            .initializeClass = &RuntimeInitializeOnLoadManager::InitializeClass,
                                                                            .cleanupClass = &RuntimeInitializeOnLoadManager::CleanupClass });
}
