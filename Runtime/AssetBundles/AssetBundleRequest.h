// AssetBundleRequest: the native side of a request for assets of a bundle, a load operation
// that holds the requested script type and the instance IDs it loaded. Its two accessors wait
// for loading when the request is not done and then answer the loaded objects of the requested
// type. The type test and the script objects belong to the script host above this library, so
// the caller hands them in as one function. Nothing in the engine queues such a request yet;
// the script API reads them. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/SceneManager/AsyncOperation.h"

class AssetBundleRequest : public LoadOperation
{
public:
    // The script object of the object when it is of the requested type (or derives from it);
    // null otherwise.
    typedef void* (*ScriptObjectOfType)(Object& object, const void* requestedType);

    // The script type the request was made for, as the script host knows it.
    const void* m_RequestedType = nullptr;

    void* GetFirstAsset(ScriptObjectOfType ofType);
    // Clears out, then appends every match in the order the request loaded them.
    void GetAllAssets(ScriptObjectOfType ofType, dynamic_array<void*>& out);

private:
    void WaitUntilLoaded();
};
