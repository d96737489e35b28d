// OrvexEngine.AssetBundleCreateRequest: the loading of an asset bundle as a script waits on it.
// The bundle load operation lies in the first field (AsyncOperation's).
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/AssetBundles/AssetBundleLoad.h"
#include "Runtime/SceneManager/PreloadManager.h"

namespace assetbundlecreaterequest_bindings
{
AssetBundleLoadFromAsyncOperation* Load(ScriptObject* self)
{
    AssetBundleLoadFromAsyncOperation* load = dynamic_cast<AssetBundleLoadFromAsyncOperation*>(RequireNativePointer<AsyncOperation>(self));
    if (load == nullptr)
        RaiseNullReferenceException("%s", "GetRef");
    return load;
}

// Blocks: the preload queue is worked on this thread until the load is done. A load that no
// one queued never finishes, so the wait ends once the queue has nothing left to run (the
// answer is then null, as for a failed load).
ScriptObject* get_assetBundle(ScriptObject* self)
{
    AssetBundleLoadFromAsyncOperation* load = Load(self);
    PreloadManager& preload = GetPreloadManager();
    while (!load->IsDone() && preload.IsLoadingOrQueued())
        preload.UpdatePreloading();
    return load->IsDone() ? ReturnInstanceID(load->GetAssetBundleInstanceID()) : nullptr;
}

void DisableCompatibilityChecks(ScriptObject* self)
{
    Load(self)->m_PerformCompatibilityChecks = false;
}
} // namespace assetbundlecreaterequest_bindings

void RegisterAssetBundleCreateRequestBindings()
{
    using namespace assetbundlecreaterequest_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.AssetBundleCreateRequest::get_assetBundle", get_assetBundle),
        BINDING("OrvexEngine.AssetBundleCreateRequest::DisableCompatibilityChecks", DisableCompatibilityChecks),
    };
    RegisterBindingTable(entries);
}
