// OrvexEngine.AssetBundleRequest: the assets a request for assets of a bundle loaded, as
// script objects of the requested type. The request's native operation lies in the first
// field (AsyncOperation's); the accessors wait for loading when the request is not done.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/AssetBundles/AssetBundleRequest.h"
#include "Runtime/Mono/ScriptingClassTables.h"

namespace assetbundlerequest_bindings
{
AssetBundleRequest* Request(ScriptObject* self)
{
    AssetBundleRequest* request = dynamic_cast<AssetBundleRequest*>(RequireNativePointer<AsyncOperation>(self));
    if (request == nullptr)
        RaiseNullReferenceException("%s", "GetRef");
    return request;
}

// The object's script object when its class is the requested one or derives from it.
void* ScriptObjectOfRequestedType(Object& object, const void* requestedType)
{
    ScriptObject* managed = GetOrCreateScriptingWrapper(&object);
    const ScriptClass* wanted = static_cast<const ScriptClass*>(requestedType);
    return managed != nullptr && ScriptClassIsSubclassOf(managed->m_Class, wanted, true) ? managed : nullptr;
}

ScriptObject* get_asset(ScriptObject* self)
{
    ScriptObject* found = static_cast<ScriptObject*>(Request(self)->GetFirstAsset(&ScriptObjectOfRequestedType));
    return ReturnRef(ScriptRef<ScriptObject>(found));
}

ScriptObject* get_allAssets(ScriptObject* self)
{
    dynamic_array<void*> found(kMemTempAlloc);
    Request(self)->GetAllAssets(&ScriptObjectOfRequestedType, found);
    return ReturnRef(NewScriptingObjectArray(GetEngineScriptClassTable().Object, reinterpret_cast<ScriptObject* const*>(found.data()),
                                             found.size()));
}
} // namespace assetbundlerequest_bindings

void RegisterAssetBundleRequestBindings()
{
    using namespace assetbundlerequest_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.AssetBundleRequest::get_asset", get_asset),
        BINDING("OrvexEngine.AssetBundleRequest::get_allAssets", get_allAssets),
    };
    RegisterBindingTable(entries);
}
