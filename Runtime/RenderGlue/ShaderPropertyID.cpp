/*
 * Turns a script string into a shader property index by converting it to UTF-8 and handing it to
 * an installed resolver, and binds that function for scripts. The resolver sits in an atomic
 * pointer and may be replaced or removed at any time.
 */
#include "Runtime/RenderGlue/ShaderPropertyID.h"

#include "Platform/ScriptRuntime/ScriptInternalCallKinds.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/CoreString.h"

#include <atomic>
#include <string>

namespace renderglue
{
namespace shaderpropertyid_detail
{
std::atomic<PropertyNameResolver> s_Resolver{ nullptr };
} // namespace shaderpropertyid_detail

void SetShaderPropertyNameResolver(PropertyNameResolver resolver)
{
    shaderpropertyid_detail::s_Resolver.store(resolver);
}

int32_t ShaderPropertyToID(const ScriptString* name)
{
    if (name == nullptr)
        return -1;
    // Loaded once, so the null check and the call below use the same pointer even if another
    // thread swaps the resolver.
    const PropertyNameResolver resolver = shaderpropertyid_detail::s_Resolver.load();
    if (resolver == nullptr)
        return -1;
    // The name as an engine string under the String label, released when this returns.
    const std::string utf8 = ScriptStringToUtf8(name);
    const core::string text(utf8.c_str(), utf8.size(), kMemString);
    return resolver(text.c_str());
}

void RegisterShaderPropertyBindings()
{
    ScriptAddInternalCall("OrvexEngine.Shader::PropertyToID", reinterpret_cast<ScriptInternalCall>(&ShaderPropertyToID),
                          ScriptInternalCallKindsOf(&ShaderPropertyToID));
}
} // namespace renderglue
