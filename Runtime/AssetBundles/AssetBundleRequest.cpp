/*
 * Both accessors let a pending load finish, then turn the stored instance IDs into script objects
 * in order.
 */
#include "Runtime/AssetBundles/AssetBundleRequest.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/SceneManager/PreloadManager.h"

void AssetBundleRequest::WaitUntilLoaded()
{
    // Waits for every queued operation, not for this request alone.
    if (!IsDone())
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
}

void* AssetBundleRequest::GetFirstAsset(ScriptObjectOfType ofType)
{
    WaitUntilLoaded();
    // Tested after the wait, so a call without a function still blocks until loading ends.
    if (ofType == nullptr)
        return nullptr;
    for (int32_t id : m_InstanceIDs)
        if (Object* object = DereferenceInstanceID(id)) // loaded when needed; gone objects are skipped
            if (void* scriptObject = ofType(*object, m_RequestedType))
                return scriptObject;
    return nullptr;
}

void AssetBundleRequest::GetAllAssets(ScriptObjectOfType ofType, dynamic_array<void*>& out)
{
    // Cleared first, so out is empty when no function is given.
    out.clear();
    WaitUntilLoaded();
    if (ofType == nullptr)
        return;
    for (int32_t id : m_InstanceIDs)
        if (Object* object = DereferenceInstanceID(id))
            if (void* scriptObject = ofType(*object, m_RequestedType))
                out.push_back(scriptObject);
}
