// OrvexEngine.Resources: loading by path (any letter case, either slash) and the built-in
// resources. The work is in ResourcePaths.cpp; these are the internal calls over it.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/ResourcePaths.h"

namespace resources_bindings
{
ScriptObject* Load(ScriptString* path, ScriptObject* systemType)
{
    CheckNullReference(systemType);
    return LoadResourceForScript(ScriptingStringToCore(path), systemType);
}

ScriptObject* GetBuiltinResource(ScriptObject* systemType, ScriptString* path)
{
    CheckNullReference(systemType);
    return GetBuiltinResourceForScript(systemType, ScriptingStringToCore(path));
}
} // namespace resources_bindings

void RegisterResourcesBindings()
{
    using namespace resources_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Resources::Load", Load),
        BINDING("OrvexEngine.Resources::GetBuiltinResource", GetBuiltinResource),
    };
    RegisterBindingTable(entries);
    InstallUnusedAssetCollection();
}
