/*
 * Registers the shading classes, gives other layers the callbacks they need from shading, and sets
 * up and tears down the shared shader state. Start-up creates the global shader context first and
 * clean-up destroys it last, so the steps between can rely on it.
 */
#include "Runtime/Shading/Shading.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/RenderGlue/ShaderPropertyID.h"
#include "Runtime/Shading/CGProgram.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/GrabPass.h"
#include "Runtime/Shading/Passes/PassState.h"
#include "Runtime/Shading/Passes/ShaderProgram.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderVariantCollection.h"

namespace shading_detail
{
// Reduces the property name object to the plain index that the resolver hook returns.
int32_t ResolvePropertyName(const char* name) { return FastPropertyName::IndexOf(name).index; }
} // namespace shading_detail

void RegisterShadingClasses()
{
    RegisterShaderClass();
    RegisterMaterialClass();
    RegisterScriptMapperClass();
    RegisterShaderVariantCollectionClass();
    RegisterCGProgramClass();
    RegisterComputeShaderClass();
    SetSubProgramDestroyer(&ShaderLab::DestroySubProgram);
    SetThreadableShaderPreparer(&ShaderLab::PrepareThreadableShadersOfPass);
    renderglue::SetShaderPropertyNameResolver(&shading_detail::ResolvePropertyName);
}

void InitializeShadingGraphics()
{
    CreateGlobalShaderContext();
    // The result is dropped: the call is there to fetch the error shader during start-up.
    Shader::GetErrorShader();
    SetBuiltinTimeValues(0.0f);
}

void CleanupShadingGraphics()
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(Material::GetTypeStatic(), materials);
    // The material objects themselves live on; only their built properties are invalidated, before
    // the default runtime shader and the context go.
    for (Object* material : materials)
        static_cast<Material*>(material)->InvalidateProperties();
    Shader::ReleaseDefaultRuntimeShader();
    // The grab textures belong to the temporary pool, which is torn down on its own.
    GrabPass::ForgetTextures();
    CleanupShaderStatics();
    DestroyGlobalShaderContext();
}

void ProcessShadersAfterRendering() { Shader::ProcessPendingShaders(); }
