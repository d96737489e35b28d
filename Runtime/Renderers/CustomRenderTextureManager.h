// CustomRenderTextureManager: keeps every live CustomRenderTexture and, once per rendered frame
// (player-loop slot 80), initialises and updates them in dependency order: zones rebuilt into
// shader arrays and batches of at most 16, second buffers kept in step, initialisation by clear,
// texture copy or material blit, updates as procedural quads over the zones. One process-wide
// instance, made and destroyed with the CustomRenderTexture class. Main thread; the drawing goes
// through the main graphics device.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

class CustomRenderTexture;
class GfxDevice;
class Material;
class RenderTexture;
struct DeviceDepthState;

class CustomRenderTextureManager
{
public:
    enum { kMaxZonesPerBatch = 16 };
    enum List
    {
        kListAll,
        kListPendingInitialization,
        kListInitializeEveryFrame,
        kListUpdateEveryFrame,
        kListPendingUpdate,
        kListPendingRefresh,
        kListCount
    };

    CustomRenderTextureManager();
    ~CustomRenderTextureManager();

    // From the texture's after-load step; a texture whose material's shader is unsupported stays
    // unregistered.
    void Register(CustomRenderTexture& texture);
    // From the texture's clean-up: off every list, dependency sets cleared.
    void Unregister(CustomRenderTexture& texture);
    // Puts the texture on the lists its initialization and update modes call for.
    void Schedule(CustomRenderTexture& texture);
    // The per-frame step; runs once per frame unless forced.
    void Update(bool force);
    // Everything initialises and updates again (the graphics layer lost or rebuilt its resources):
    // run from the device's creation list, which also runs after a lost device is recovered.
    void ReinitializeAll();

    const dynamic_array<CustomRenderTexture*>& GetList(List list) const { return m_Lists[list]; }

    // The shader arrays and batches of the texture's zones.
    static void RebuildZones(CustomRenderTexture& texture);
    // The element indices an update draws, [begin, end); false when there are none.
    static bool GetUpdateIndexRange(const CustomRenderTexture& texture, int32_t& begin, int32_t& end);
    // Every texture after the custom render textures it samples, directly or through others;
    // those sampling none first.
    static void SortByDependencies(dynamic_array<CustomRenderTexture*>& textures);

private:
    void MakeResources();
    void PresetMaterialArrays(CustomRenderTexture& texture);
    void StepTexture(CustomRenderTexture& texture, float deltaTime);
    void InitializeList(const dynamic_array<CustomRenderTexture*>& textures);
    void DrawInitialization(CustomRenderTexture& texture, int32_t index);
    void UpdateList(const dynamic_array<CustomRenderTexture*>& textures);
    void DrawUpdate(CustomRenderTexture& texture, int32_t index);

    dynamic_array<CustomRenderTexture*> m_Lists[kListCount];
    PPtr<Material> m_BlitMaterial; // by ID: the objects may go before the manager does
    const DeviceDepthState* m_DepthState = nullptr;
    GfxDevice* m_ResourcesDevice = nullptr;
    bool m_ResourcesMade = false;
    bool m_ResortUpdateList = false;
    // The frame last updated, counted by the time manager of that instance ID: a time manager
    // made anew counts from the start again, and its first frame is a new one.
    int32_t m_LastFrame = -1;
    int32_t m_LastTimeManagerID = 0;
};

CustomRenderTextureManager* GetCustomRenderTextureManagerPtr();
void CreateCustomRenderTextureManager();
void DestroyCustomRenderTextureManager();
// Player-loop slot 80: the frame's update when a manager exists and the device may draw.
void UpdateCustomRenderTexturesForFrame();
