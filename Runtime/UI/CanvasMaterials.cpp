/*
 * Makes the two default materials on demand and hands back the same object on later requests. Both
 * getters share GetOrMake, which remembers a material by instance ID;
 * ReleaseDefaultCanvasMaterials destroys what is still alive and resets the IDs.
 */
#include "Runtime/UI/CanvasMaterials.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"

namespace UI
{
namespace canvasmaterials_detail
{
// Kept by instance ID: a material destroyed under the module is made again on the next request.
int32_t s_DefaultMaterial = 0;
int32_t s_ETC1Material = 0;

Material* GetOrMake(int32_t& id, const char* shaderName, const char* materialName)
{
    if (Object* existing = Object::IDToPointer(id))
        return static_cast<Material*>(existing);
    const ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(shaderName)) : nullptr;
    // Reached both without a script mapper and when the mapper finds no such shader; the resulting
    // material is remembered like a regular one.
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = Material::CreateMaterial(shader, kHideAndDontSave);
    // The stored ID is left alone here, so the next request tries again.
    if (material == nullptr)
        return nullptr;
    material->SetName(materialName);
    id = material->GetInstanceID();
    return material;
}

void Release(int32_t& id)
{
    if (Object* existing = Object::IDToPointer(id))
        Object::DestroyAndFree(existing);
    id = 0;
}
} // namespace canvasmaterials_detail

using namespace canvasmaterials_detail;

Material* GetDefaultCanvasMaterial() { return GetOrMake(s_DefaultMaterial, "UI/Default", "Default UI Material"); }
Material* GetETC1SupportedCanvasMaterial() { return GetOrMake(s_ETC1Material, "UI/DefaultETC1", "ETC1 Supported UI Material"); }

void ReleaseDefaultCanvasMaterials()
{
    Release(s_DefaultMaterial);
    Release(s_ETC1Material);
}
} // namespace UI
