// The process-wide registry of skinned mesh renderers in the scene: one slot each, with the
// visible and update-when-offscreen bits that decide which renderers the frame's batch skins.
// Main thread.
//
// Done here: slots, the two bits, the list of renderers a batch skins, the lists the per-frame
// transform refresh walks. Not done here: the cached bone hierarchies, their dirty marks and the
// parallel bounds updates.
#pragma once

#include <cstdint>
#include <vector>

class SkinnedMeshRenderer;

class SkinnedMeshRendererManager
{
public:
    // A free slot for the renderer (freed slots are reused).
    int32_t AddRenderer(SkinnedMeshRenderer& renderer);
    void RemoveRenderer(int32_t index);
    void SetVisible(int32_t index, bool visible);
    void SetUpdateWhenOffscreen(int32_t index, bool update);
    // Renderers that are visible or updated off screen, in slot order.
    void CollectRenderersToSkin(std::vector<SkinnedMeshRenderer*>& out) const;
    // Every registered renderer, in slot order.
    void CollectRenderers(std::vector<SkinnedMeshRenderer*>& out) const;
    int32_t GetRendererCount() const { return m_Count; }

private:
    struct Slot
    {
        SkinnedMeshRenderer* renderer = nullptr;
        bool visible = false;
        bool updateOffscreen = false;
    };
    std::vector<Slot> m_Slots;
    std::vector<int32_t> m_FreeSlots;
    int32_t m_Count = 0;
};

// Made by the skinned renderer's class initialiser, destroyed by its clean-up; null outside.
SkinnedMeshRendererManager* GetSkinnedMeshRendererManager();
void CreateSkinnedMeshRendererManager();
void DestroySkinnedMeshRendererManager();
