// OrvexEngine.Resources::UnloadUnusedAssets: queues the unused-asset operation on the preload
// queue and hands it to the script as an AsyncOperation. Its own file, apart from the resource
// path calls: it reaches the preload queue, not the resource paths. The operation's collection
// step is installed with the resource calls (InstallUnusedAssetCollection).
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/SceneManager/AsyncOperation.h"

namespace resourcesunload_bindings
{
// The new AsyncOperation object keeps the reference the operation is created with.
ScriptObject* UnloadUnusedAssets()
{
    UnloadUnusedAssetsOperation* operation = CreateUnloadUnusedAssetsOperation(1);
    return ReturnAsyncOperation(operation);
}
} // namespace resourcesunload_bindings

void RegisterResourcesUnloadUnusedAssetsBindings()
{
    using namespace resourcesunload_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Resources::UnloadUnusedAssets", UnloadUnusedAssets),
    };
    RegisterBindingTable(entries);
}
