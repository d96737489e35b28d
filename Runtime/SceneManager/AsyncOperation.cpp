/*
 * Loads listed objects on the preload thread and hands them to the main thread in frame-sized
 * shares, and unloads unused assets in two steps. During a read, textures with a pending upload go
 * to one queue and kinds wanted early to another; after it, the activation order is appended to
 * the object queue. The main thread drains both under a time budget and frees them when the
 * operation completes. The graphics, procedural and collector functions are installed from
 * outside, and a null one is skipped.
 */
#include "Runtime/SceneManager/AsyncOperation.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace asyncoperation_detail
{
PreloadGraphicsHooks s_GraphicsHooks;
ProceduralGenerationHooks s_ProceduralHooks;
UnusedAssetCollector s_UnusedAssetCollector = nullptr;

// Objects of these kinds are handed to the main thread as soon as they are read.
bool IsIntegratedEarly(const Object& object)
{
    // Looked up once, on the first call; a type not registered by then stays null and never
    // matches afterwards.
    static const RuntimeTypeInfo* const types[3] = { GetTypeRegistry().FindTypeByName("AnimationClip"),
                                                     GetTypeRegistry().FindTypeByName("Texture"),
                                                     GetTypeRegistry().FindTypeByName("Mesh") };
    for (const RuntimeTypeInfo* type : types)
        if (type != nullptr && object.IsDerivedFrom(type))
            return true;
    return false;
}
} // namespace asyncoperation_detail

using namespace asyncoperation_detail;

void SetPreloadGraphicsHooks(const PreloadGraphicsHooks& hooks) { s_GraphicsHooks = hooks; }
const PreloadGraphicsHooks& GetPreloadGraphicsHooks() { return s_GraphicsHooks; }
void SetProceduralGenerationHooks(const ProceduralGenerationHooks& hooks) { s_ProceduralHooks = hooks; }
const ProceduralGenerationHooks& GetProceduralGenerationHooks() { return s_ProceduralHooks; }

void CountLoadForProceduralGeneration()
{
    if (s_ProceduralHooks.incrementLoadingCounter != nullptr)
        s_ProceduralHooks.incrementLoadingCounter();
}

// --- LoadOperation ------------------------------------------------------------------------

LoadOperation::LoadOperation() = default;

LoadOperation::~LoadOperation()
{
    m_TextureQueue.FreeAll();
    m_ObjectQueue.FreeAll();
}

void LoadOperation::QueueLoadedObjectForIntegration(Object* object, void* userData)
{
    LoadOperation* operation = static_cast<LoadOperation*>(userData);
    // The loaders count into the private fraction; publishing it with each object read lets
    // scripts watch the progress move during the read, not only once it is over.
    operation->PublishProgressPointer();
    PendingTextureUpload upload{ 0, 0, object->GetInstanceID() };
    if (s_GraphicsHooks.getPendingUpload != nullptr && s_GraphicsHooks.getPendingUpload(object, &upload.uploadHandle, &upload.fence))
        operation->m_TextureQueue.Push(upload);
    else if (IsIntegratedEarly(*object))
        operation->m_ObjectQueue.Push(object->GetInstanceID());
}

void LoadOperation::QueueRemainingInAwakeOrder()
{
    dynamic_array<int32_t> order(kMemTempAlloc);
    GetPersistentManager().ExportActivationOrder(order);
    for (int32_t id : order)
        m_ObjectQueue.Push(id);
}

void LoadOperation::Perform()
{
    CountLoadForProceduralGeneration();
    LoadProgress progress;
    progress.progress = GetProgressPointer();
    // The read is scaled to leave the last tenth for the jump to 1.0 below, made once the object
    // queue is filled.
    progress.progressScale = 0.9f;
    progress.totalItems = static_cast<float>(m_InstanceIDs.size());
    progress.objectLoadedCallbacks.push_back({ &QueueLoadedObjectForIntegration, this });
    GetPersistentManager().LoadObjectsThreaded(m_InstanceIDs.data(), static_cast<int32_t>(m_InstanceIDs.size()), progress, !m_KeepOrder);
    PublishProgressPointer();
    QueueRemainingInAwakeOrder();
    m_InstanceIDs.clear_dealloc();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateQueues(int32_t budgetMs)
{
    if (m_TextureQueue.Empty() && m_ObjectQueue.Empty())
        return true;
    PersistentManager& manager = GetPersistentManager();
    const uint64_t start = GetPreloadTicks();
    // Elapsed time is cut to whole milliseconds: with a budget of 2, 1.9 ms counts as 1 and
    // another item starts, while 2.0 ms stops. The check falls between items, so one slow item can
    // overrun the budget.
    auto withinBudget = [&] { return static_cast<int64_t>(PreloadTicksToMilliseconds(GetPreloadTicks() - start)) < budgetMs; };
    while (withinBudget())
    {
        PendingTextureUpload upload;
        if (!m_TextureQueue.Front(upload))
            break;
        // An unchanged fence means the upload is still pending. Returning here also holds back the
        // later textures and the whole object queue.
        if (s_GraphicsHooks.getUploadFence != nullptr && s_GraphicsHooks.getUploadFence(upload.uploadHandle) == upload.fence)
            return false;
        // Never wait for the loading thread here: try again next frame.
        if (!manager.TryLockIntegration())
            return false;
        manager.GetFromActivationQueue(upload.instanceID);
        // Popped only after the fetch, so an entry whose lock attempt failed is still in front on
        // the next call.
        m_TextureQueue.Pop();
    }
    while (withinBudget())
    {
        int32_t id;
        if (!m_ObjectQueue.Front(id))
            break;
        if (!manager.TryLockIntegration())
            return false;
        manager.GetFromActivationQueue(id);
        m_ObjectQueue.Pop();
    }
    // Both queues can be empty while the preload thread is still reading, so the manager also
    // checks the operation's state before completing it.
    return m_TextureQueue.Empty() && m_ObjectQueue.Empty();
}

// Not finished while procedural generation is busy: what was loaded may still be generating
// its textures, and the operation's main-thread step (a scene's activation) waits for them.
bool LoadOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    if (!IntegrateQueues(budgetMs))
        return false;
    return !(s_ProceduralHooks.hasPendingWork != nullptr && s_ProceduralHooks.hasPendingWork());
}

void LoadOperation::FreeIntegrationQueues()
{
    // Freeing resets the producer's side as well as the consumer's, so it must not run before
    // Perform has ended.
    m_TextureQueue.FreeAll();
    m_ObjectQueue.FreeAll();
}

void LoadOperation::IntegrateMainThread() { FreeIntegrationQueues(); }

// --- UnloadUnusedAssetsOperation ------------------------------------------------------------

void SetUnusedAssetCollector(UnusedAssetCollector collector) { s_UnusedAssetCollector = collector; }

void UnloadUnusedAssetsOperation::Perform() { GetPersistentManager().UnloadNonDirtyStreams(); }

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // The preload thread is held until this step is over, because the operation does not let the
    // next one perform meanwhile; no queued load runs during the collection.
    if (s_UnusedAssetCollector != nullptr)
        s_UnusedAssetCollector(m_Flag);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(int32_t flag)
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation(flag);
    // The queue takes its own reference, so the operation outlives its completion until the caller
    // releases the one from new.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
