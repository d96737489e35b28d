/*
 * Ties the life of the generation system to the registration of the ProceduralMaterial class and
 * passes outside calls on to it. The class hooks create and destroy the system; the frame step,
 * the waits and the loading counter reach it through GetSubstanceSystem and do nothing while there
 * is none. InstallProceduralMaterialHooks hands these functions to the lower layers as pointers,
 * so those need not know the classes here.
 */
#include "Runtime/ProceduralMaterials/ProceduralMaterials.h"

#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/SceneManager/AsyncOperation.h"
#include "Runtime/Textures/Texture.h"

namespace proceduralmaterials_detail
{
void CreateSubstanceSystem()
{
    // Keeps a system that is already set, so a second call does not replace one in use.
    if (GetSubstanceSystem() == nullptr)
        SetSubstanceSystem(ORVEX_NEW(SubstanceSystem, kMemSubstance)());
}

void DestroySubstanceSystem()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        // Pending jobs are finished before the delete, while the global pointer still leads to the
        // system; it is cleared only afterwards.
        system->WaitForAll();
        ORVEX_DELETE(system, kMemSubstance);
        SetSubstanceSystem(nullptr);
    }
}

} // namespace proceduralmaterials_detail

Material* CloneProceduralMaterialForRenderer(Material& source)
{
    // Null for any other kind of material, so the caller can tell that no procedural clone was
    // made.
    return source.Is<ProceduralMaterial>() ? ProceduralMaterial::Clone(static_cast<ProceduralMaterial&>(source)) : nullptr;
}

using namespace proceduralmaterials_detail;

void RegisterProceduralMaterialClasses()
{
    RegisterObjectClass<SubstanceArchive>("SubstanceArchive", SubstanceArchive::kClassID);
    ObjectClassOptions material;
    // Both hooks must be in the options before the registration below takes them.
    material.initializeClass = &CreateSubstanceSystem;
    material.cleanupClass = &DestroySubstanceSystem;
    RegisterObjectClass<ProceduralMaterial>("ProceduralMaterial", ProceduralMaterial::kClassID, material);
    RegisterObjectClass<ProceduralTexture>("ProceduralTexture", ProceduralTexture::kClassID);
}

void UpdateProceduralMaterials()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(false);
}

void WaitForProceduralGeneration()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitForAll();
}

bool HasPendingProceduralWork()
{
    SubstanceSystem* system = GetSubstanceSystem();
    return system != nullptr && system->HasPendingWork();
}

void StepProceduralGeneration(bool skipAnimation)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(skipAnimation);
}

// Called on the preload thread; the system is made and ended on the main thread while no load runs.
void CountProceduralLoad()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->IncrementLoadingCounter();
}

void InstallProceduralMaterialHooks()
{
    SetProceduralMaterialCloner(&CloneProceduralMaterialForRenderer);
    GetTextureReloadHooks().reloadProceduralMaterials = &ProceduralMaterial::ReloadAllProceduralMaterials;
    ProceduralGenerationHooks hooks;
    hooks.hasPendingWork = &HasPendingProceduralWork;
    hooks.update = &StepProceduralGeneration;
    hooks.incrementLoadingCounter = &CountProceduralLoad;
    SetProceduralGenerationHooks(hooks);
}
