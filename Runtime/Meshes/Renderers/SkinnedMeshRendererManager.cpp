#include "Runtime/Meshes/Renderers/SkinnedMeshRendererManager.h"

#include <cstddef>

namespace skinnedmanager_detail
{
SkinnedMeshRendererManager* g_Manager = nullptr;
}

int32_t SkinnedMeshRendererManager::AddRenderer(SkinnedMeshRenderer& renderer)
{
    int32_t index;
    if (!m_FreeSlots.empty())
    {
        index = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    }
    else
    {
        index = static_cast<int32_t>(m_Slots.size());
        m_Slots.emplace_back();
    }
    m_Slots[size_t(index)] = Slot{ &renderer, false, false };
    ++m_Count;
    return index;
}

void SkinnedMeshRendererManager::RemoveRenderer(int32_t index)
{
    if (index < 0 || size_t(index) >= m_Slots.size() || m_Slots[size_t(index)].renderer == nullptr)
        return;
    m_Slots[size_t(index)] = Slot{};
    m_FreeSlots.push_back(index);
    --m_Count;
}

void SkinnedMeshRendererManager::SetVisible(int32_t index, bool visible)
{
    if (index >= 0 && size_t(index) < m_Slots.size())
        m_Slots[size_t(index)].visible = visible;
}

void SkinnedMeshRendererManager::SetUpdateWhenOffscreen(int32_t index, bool update)
{
    if (index >= 0 && size_t(index) < m_Slots.size())
        m_Slots[size_t(index)].updateOffscreen = update;
}

void SkinnedMeshRendererManager::CollectRenderersToSkin(std::vector<SkinnedMeshRenderer*>& out) const
{
    out.clear();
    for (const Slot& s : m_Slots)
        if (s.renderer != nullptr && (s.visible || s.updateOffscreen))
            out.push_back(s.renderer);
}

void SkinnedMeshRendererManager::CollectRenderers(std::vector<SkinnedMeshRenderer*>& out) const
{
    out.clear();
    for (const Slot& s : m_Slots)
        if (s.renderer != nullptr)
            out.push_back(s.renderer);
}

SkinnedMeshRendererManager* GetSkinnedMeshRendererManager() { return skinnedmanager_detail::g_Manager; }

void CreateSkinnedMeshRendererManager()
{
    if (skinnedmanager_detail::g_Manager == nullptr)
        skinnedmanager_detail::g_Manager = new SkinnedMeshRendererManager();
}

void DestroySkinnedMeshRendererManager()
{
    delete skinnedmanager_detail::g_Manager;
    skinnedmanager_detail::g_Manager = nullptr;
}
