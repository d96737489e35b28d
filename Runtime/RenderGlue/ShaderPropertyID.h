// Shader property identifiers for scripts: the native side of "OrvexEngine.Shader::PropertyToID",
// which turns a property name into the 32-bit index that materials and property sheets compare.
// The index comes from the shader library's property-name table (FastPropertyName::Init), which
// that library installs as the resolver. Main thread (the script thread).
#pragma once

#include <cstdint>

struct ScriptString;

namespace renderglue
{
// Name (UTF-8) to property index; "<noninit>" gives -1.
using PropertyNameResolver = int32_t (*)(const char* name);
void SetShaderPropertyNameResolver(PropertyNameResolver resolver);

// -1 for a null string (or while no resolver is installed); otherwise the resolver's index.
int32_t ShaderPropertyToID(const ScriptString* name);

// Binds ShaderPropertyToID in the script runtime's internal-call registry.
void RegisterShaderPropertyBindings();
} // namespace renderglue
