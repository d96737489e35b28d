#include "Runtime/Lighting/RenderNodeQueue.h"

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shading/Material.h"

#include <algorithm>

namespace rendernodequeue_detail
{
constexpr uint32_t kMinPageSize = 32768;
}

RenderNodeQueue::RenderNodeQueue(MemLabelIdentifier label)
    : m_Nodes(label), m_PageAllocator(label, "RenderNodeQueue"), m_Pages(m_PageAllocator)
{
}

RenderNodeQueue::~RenderNodeQueue() { Clear(); }

void RenderNodeQueue::AddVisibleRenderers(BaseRenderer* const* renderers, const float* lodFades, size_t count)
{
    size_t filled = m_Nodes.size();
    m_Nodes.resize_uninitialized(filled + count);
    for (size_t i = 0; i < count; ++i)
    {
        VisibleRendererRecord record;
        record.renderer = renderers[i];
        record.lodFade = lodFades != nullptr ? lodFades[i] : 0.0f;
        record.nodeIndex = static_cast<uint32_t>(filled);
        record.queue = this;
        if (renderers[i]->AddAsRenderNode(m_Nodes.data(), record) >= 0)
            ++filled;
    }
    m_Nodes.resize_uninitialized(filled);
}

void* RenderNodeQueue::AllocateRenderNodeData(size_t size)
{
    const uint32_t rounded = static_cast<uint32_t>((size + 7) & ~size_t(7));
    if (m_Pages.data == nullptr || m_Pages.used + rounded > m_Pages.pageSize)
        m_Pages.AcquirePage(std::max(rounded, rendernodequeue_detail::kMinPageSize));
    if (m_Pages.data == nullptr)
        return nullptr;
    void* block = m_Pages.data + m_Pages.used;
    m_Pages.used += rounded;
    return block;
}

void RenderNodeQueue::ReleaseNode(uint32_t index)
{
    RenderNode& node = m_Nodes[index];
    if (node.cleanupCallback != nullptr)
        node.cleanupCallback(*this, index);
    if (ShaderPropertySheet* sheet = node.data.customProperties)
        sheet->Release(sheet->GetMemLabel());
    for (int32_t i = 0; node.materials != nullptr && i < node.materialCount; ++i)
        if (node.materials[i].shared != nullptr)
            node.materials[i].shared->Release(kMemMaterial);
}

void RenderNodeQueue::Clear()
{
    for (uint32_t i = 0; i < m_Nodes.size(); ++i)
        ReleaseNode(i);
    m_Nodes.clear();
    m_PageAllocator.FreeAll();
    m_Pages.data = nullptr;
    m_Pages.used = 0;
    m_Pages.pageSize = 0;
}

namespace rendernodequeue_detail
{
RenderNodePrepareCallbacks s_PrepareCallbacks[kRendererTypeCount];
}

void SetRenderNodePrepareCallbacks(uint32_t rendererType, const RenderNodePrepareCallbacks& callbacks)
{
    if (rendererType < kRendererTypeCount)
        rendernodequeue_detail::s_PrepareCallbacks[rendererType] = callbacks;
}

const RenderNodePrepareCallbacks& GetRenderNodePrepareCallbacks(uint32_t rendererType)
{
    static const RenderNodePrepareCallbacks kNone;
    return rendererType < kRendererTypeCount ? rendernodequeue_detail::s_PrepareCallbacks[rendererType] : kNone;
}
