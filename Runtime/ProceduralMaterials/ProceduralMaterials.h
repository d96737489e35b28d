// Procedural materials: materials whose textures are generated from procedural graphs in
// packages by the procedural-texture kit (Platform/SubstanceKit) on the generation thread, with a
// disk cache in the asset cache. Offers the three classes (SubstanceArchive, ProceduralMaterial,
// ProceduralTexture, from SubstanceArchive.h, ProceduralMaterial.h, ProceduralTexture.h), the
// generation system (SubstanceSystem.h) and what the player installs at start-up. Stands on
// the shading, textures, assets and serialization libraries. Main thread, except the generation
// thread's own work.
#pragma once

// The classes, for the object model's class registration. ProceduralMaterial's class
// initialise hook makes the generation system and its thread; its clean-up hook ends them.
void RegisterProceduralMaterialClasses();

// The per-frame step (player-loop slot 79): the system's update, animation included.
void UpdateProceduralMaterials();
// Waits until no generation work is pending (script resource loads).
void WaitForProceduralGeneration();
// Whether generation work is pending, and one step of it (the loading manager's).
bool HasPendingProceduralWork();
void StepProceduralGeneration(bool skipAnimation);
// The system's loading counter, counted by each load the preload thread performs.
void CountProceduralLoad();

// The copy a renderer makes of a shared procedural material (the material library's cloner).
class Material;
Material* CloneProceduralMaterialForRenderer(Material& source);

// What the layers below reach through their seams: the renderers' material clone, the global
// texture reload and the load operations' wait for generation.
void InstallProceduralMaterialHooks();
