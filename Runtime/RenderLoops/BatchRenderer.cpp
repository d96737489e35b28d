/*
 * Gathers (node, submesh) draws under the applied pass and sends them out as runs. ApplyShaderPass
 * fixes the keywords, the pass handle and the instancing layout. Add then queues draws and flushes
 * when the callbacks or batch key change, and Flush hands the run to DrawPending. Per-object
 * values wait in a property sheet that goes to the device on the next Add. The caller has to flush
 * before it applies another pass, and also when NeedsNewBatch refuses a node, because Add does not
 * ask that itself.
 */
#include "Runtime/RenderLoops/BatchRenderer.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Passes/ShaderProgram.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderKeywords.h"

#include <cstring>

namespace batchrenderer_detail
{
// Looked up on the first call and then kept. Initialisation of a local static is thread-safe, so
// render jobs on several threads may call this together.
int32_t ProceduralInstancingKeyword()
{
    static const int32_t keyword = ShaderKeywordRegistry::FindOrAdd("PROCEDURAL_INSTANCING_ON");
    return keyword;
}

// A mesh node's buffers and submesh range for an instanced draw (the channels ride in userData).
bool PrepareInstancedMeshNode(const RenderNode& node, int subMesh, InstancedMeshBuffers& out, void* userData)
{
    // Here userData points to the 32-bit channel mask that the draw range is looked up with.
    // Without it, a mesh record or a main device, the node is refused.
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(GetRenderNodeMeshRecord(node));
    GfxDevice* device = GetMainGfxDevice();
    if (data == nullptr || device == nullptr || userData == nullptr)
        return false;
    MeshBuffers buffers;
    if (!data->GetSubMeshDrawRange(*device, *static_cast<const uint32_t*>(userData), subMesh, buffers, out.range, false))
        return false;
    out.indices = buffers.indexBuffer;
    out.streamCount = buffers.streamCount;
    for (int i = 0; i < buffers.streamCount && i < 4; ++i)
        out.streams[i] = buffers.streams[i];
    out.declaration = buffers.vertexDeclaration;
    return true;
}
} // namespace batchrenderer_detail

using namespace batchrenderer_detail;

// The node array and the caller's context are kept as plain pointers, so both must outlive the
// batcher. The sheet is built over the same built-in values that m_Builtins refers to.
BatchRenderer::BatchRenderer(GfxDevice& device, const RenderNode* nodes, bool dynamicBatching, bool allowInstancing, bool combiningOff,
                             GlobalShaderContext* callerData)
    : m_Builtins(device.GetBuiltinParamValues()), m_Device(device), m_Properties(&device.GetBuiltinParamValues(), kMemTempJobAlloc),
      m_Pending(kMemTempJobAlloc), m_DynamicBatching(dynamicBatching), m_InstancingSupported(allowInstancing && GetGraphicsCapabilities().hasInstancing),
      m_CombiningOff(combiningOff), m_CallerData(callerData), m_Nodes(nodes)
{
    m_Pending.reserve(128);
}

// Draws still pending go out here, so the device and the nodes must still be alive at this point.
BatchRenderer::~BatchRenderer() { Flush(); }

BatchRunContext BatchRenderer::MakeRunContext() const
{
    BatchRunContext run;
    run.device = &m_Device;
    run.nodes = m_Nodes;
    run.prepareMeshDrawBuffers = &PrepareMeshNodeBuffers;
    run.prepareInstancedMesh = &PrepareInstancedMeshNode;
    run.defaultChannelMask = GetGraphicsCapabilities().defaultChannelMask;
    run.shaderContext = m_CallerData;
    return run;
}

// An empty layout makes IsInstancingActive false even while the instancing state bit is set.
// Forgetting the programs makes the next instanced pass build its layout again.
void BatchRenderer::ResetInstancing()
{
    m_InstancingLayout.Clear();
    m_InstancingPrograms[0] = m_InstancingPrograms[1] = nullptr;
    m_InstancingMaterial = nullptr;
}

// Does not send out pending draws. They would be drawn with the new handle and flags, so the
// caller flushes first, as RenderSingle does.
int32_t BatchRenderer::ApplyShaderPass(GlobalShaderContext& passContext, const SharedMaterialData& material, Shader* shader, ShaderLab::Pass& pass,
                                       uint32_t nodeDrawFlags, bool noCombining)
{
    const bool instanced = m_InstancingSupported && (material.flags & SharedMaterialData::kInstancingEnabled) != 0 && pass.hasInstancingVariant;
    // Written as a whole, which also clears the bit about the last property block. Bits 1 and 2 of
    // the draw flags become the mode in bits 2 and 3: flags of 6 give mode 3, stored as 12.
    m_StateFlags = static_cast<uint8_t>((instanced ? uint32_t(kStateInstancing) : 0u) | (((nodeDrawFlags >> 1) & 3u) << kStateModeShift));
    ShaderKeywordSet& keywords = passContext.keywords;
    // At most one of the two instancing keywords is on, and the other is switched off explicitly
    // because the context may still carry it from an earlier pass. This comes before the pass is
    // applied, which is given these keywords.
    if ((nodeDrawFlags & kRenderNodeMayInstance) != 0 && instanced)
    {
        keywords.Enable(kKeywordInstancingOn);
        keywords.Disable(ProceduralInstancingKeyword());
    }
    else
    {
        keywords.Disable(kKeywordInstancingOn);
        if ((nodeDrawFlags & kRenderNodeProceduralInstancing) != 0)
            keywords.Enable(ProceduralInstancingKeyword());
        else
            keywords.Disable(ProceduralInstancingKeyword());
    }
    ShaderLab::SubProgram* chosen[ShaderLab::kStageCount] = {};
    m_PassHandle = renderjob_detail::ApplyMaterialPass(pass, material, shader, passContext, chosen);
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const uint32_t disableMode = runtime != nullptr ? static_cast<uint32_t>(runtime->disableBatching) & 3u : 0u;
    // The failed handle is tested apart because -1 has its low bit set and would read as allowing
    // batching. Handle 5 with no combining and disable mode 2 gives 1 | 2 | 8 = 11.
    m_PassFlags = static_cast<uint8_t>((m_PassHandle != -1 ? (m_PassHandle & 1) : 0) | (noCombining ? uint32_t(kPassNoCombining) : 0u) | (disableMode << kPassDisableModeShift));
    if (m_PassHandle != -1 && keywords.IsEnabled(kKeywordInstancingOn))
    {
        // The layout is the instanced variant's: built again only when other programs were chosen.
        if (chosen[1] != m_InstancingPrograms[0] || chosen[2] != m_InstancingPrograms[1] || m_InstancingLayout.IsEmpty())
        {
            const ProgramParamLayout* programs[kShaderTypeCount] = {};
            for (int stage = 0; stage < kShaderTypeCount && stage < ShaderLab::kStageCount; ++stage)
                if (chosen[stage] != nullptr)
                    programs[stage] = &chosen[stage]->GetParameters();
            m_InstancingLayout.Build(programs);
            m_InstancingPrograms[0] = chosen[1];
            m_InstancingPrograms[1] = chosen[2];
        }
        // Values an instance leaves out take the material's.
        m_InstancingLayout.defaults = &material.properties;
        // Both this and the defaults above point into the material, so it must stay alive until
        // the draws of this pass have gone out.
        m_InstancingMaterial = &material;
    }
    else
        ResetInstancing();
    return m_PassHandle;
}

// Changes state as well as answering: it remembers the node's block key and whether that block can
// be instanced. Ask once for each node, in draw order, right before adding it.
BatchBreakReason BatchRenderer::NeedsNewBatchComparingBlocks(const RenderNode& node, uint32_t nodeDrawFlags)
{
    if ((m_StateFlags & kStateInstancing) != 0 && ((nodeDrawFlags >> 1) & 3u) != ((m_StateFlags & kStateModeMask) >> kStateModeShift))
        return kBatchInstancingModeDiffers;
    // The hash is that of the run's first draw, since Add stores it only when it starts a run or
    // draws a node alone.
    if (node.propertySheetHash == m_PreviousSheetHash)
        return kBatchJoins;
    if (!IsInstancingActive())
        return kBatchPropertySheetDiffers;
    // Read before the update below overwrites the bit, because the answer needs both the old and
    // the new value.
    const bool previousInstanceable = (m_StateFlags & kStateBlockInstanceable) != 0;
    const uint32_t key = node.propertySheetSecondWord;
    // The layout is only consulted when the key changes, so a row of nodes with the same block
    // costs one check. A key of 0 counts as instanceable without looking at the block.
    if (key != m_BlockKey)
    {
        m_BlockKey = key;
        const bool instanceable = key == 0 || m_InstancingLayout.IsPropertyBlockCompatible(node.data.customProperties);
        m_StateFlags = static_cast<uint8_t>(instanceable ? (m_StateFlags | kStateBlockInstanceable) : (m_StateFlags & ~kStateBlockInstanceable));
    }
    const bool currentInstanceable = (m_StateFlags & kStateBlockInstanceable) != 0;
    // Both sides must be instanceable. If the run is and the node's block is not, the node is
    // refused and the bit is left cleared; once the caller has flushed, Add works it out afresh
    // for the new run.
    return previousInstanceable && (key == 0 || currentInstanceable) ? kBatchJoins : kBatchPropertyBlockNotInstanceable;
}

void BatchRenderer::ApplyPendingProperties()
{
    if (m_Properties.IsEmpty() && !m_Properties.HasPendingProperties())
        return;
    // Committed first so that raw pending values travel with the sheet, then cleared so that the
    // same values are not sent again with the next draw.
    m_Properties.CommitPendingProperties();
    m_Device.SetPerDrawProperties(m_Properties);
    m_Properties.Clear(true);
}

void BatchRenderer::SetBuiltinVector(int builtinIndex, const float value[4])
{
    if (builtinIndex < 0)
        return;
    std::memcpy(m_Builtins.GetVector(builtinIndex), value, 16);
    // The tag joined with the index forms a name that refers to a built-in slot, so no name lookup
    // is needed.
    m_Properties.SetVector(FastPropertyName(static_cast<int32_t>(FastPropertyName::kBuiltinVectorTag | static_cast<uint32_t>(builtinIndex))), value);
}

void BatchRenderer::SetBuiltinMatrix(int builtinIndex, const Matrix4x4f& value)
{
    if (builtinIndex < 0)
        return;
    m_Builtins.GetMatrix(builtinIndex) = value;
    m_Properties.SetMatrix(FastPropertyName(static_cast<int32_t>(FastPropertyName::kBuiltinMatrixTag | static_cast<uint32_t>(builtinIndex))), value);
}

// Compares callbacks and batch key but not property sheets; those are the business of
// NeedsNewBatch, which the caller asks first.
void BatchRenderer::Add(uint32_t nodeIndex, uint32_t subMesh)
{
    if (m_PassHandle == -1)
    {
        // Nothing draws under a pass that failed. The raw values still pending were meant for
        // this draw and go; what the sheet holds reaches the device all the same, so that the
        // per-object values set before it are not lost to the draws of the next pass.
        m_Properties.DropPendingProperties();
        ApplyPendingProperties();
        return;
    }
    ApplyPendingProperties();
    const RenderNode& node = m_Nodes[nodeIndex];
    if (node.drawCallback != m_DrawCallback || node.batchDrawCallback != m_BatchDrawCallback || node.drawFlags != m_BatchKey[0] ||
        node.batchKeyWord != m_BatchKey[1])
    {
        // The pending draws belong to the old callbacks and key, so they go out before this node
        // is queued.
        Flush();
        m_DrawCallback = node.drawCallback;
        m_BatchDrawCallback = node.batchDrawCallback;
        m_BatchKey[0] = node.drawFlags;
        m_BatchKey[1] = node.batchKeyWord;
    }
    const BatchPair item{ static_cast<int32_t>(nodeIndex), static_cast<int32_t>(subMesh) };
    if (!IsInstancingActive())
    {
        const uint32_t disableMode = (m_PassFlags >> kPassDisableModeShift) & 3u;
        // Such a node cannot share a run: the pass or the node does not allow batching, disable
        // mode 1 rules it out for all nodes, and mode 2 only for nodes in the middle of a fade
        // (lodFade not 0).
        if ((m_PassFlags & kPassAllowsBatching) == 0 || (node.drawFlags & kRenderNodeMayBatch) == 0 || disableMode == 1 ||
            (disableMode == 2 && node.lodFade != 0.0f))
        {
            // The first flush keeps the draw order, and the second sends this node as a run of
            // one.
            Flush();
            m_Pending.push_back(item);
            Flush();
            m_PreviousSheetHash = node.propertySheetHash;
            return;
        }
    }
    if (m_Pending.empty())
    {
        // The first draw of a run sets the hash and block key that later nodes are compared with.
        m_PreviousSheetHash = node.propertySheetHash;
        if (IsInstancingActive())
        {
            m_BlockKey = node.propertySheetSecondWord;
            const bool instanceable = m_BlockKey == 0 || m_InstancingLayout.IsPropertyBlockCompatible(node.data.customProperties);
            m_StateFlags = static_cast<uint8_t>(instanceable ? (m_StateFlags | kStateBlockInstanceable) : (m_StateFlags & ~kStateBlockInstanceable));
            // A block that cannot be split per instance is set once for the whole run. Later nodes
            // then join only if their sheet hash is the same, since the cleared bit refuses
            // others.
            if (!instanceable && node.data.customProperties != nullptr)
                m_Device.SetPerDrawProperties(*node.data.customProperties);
        }
    }
    m_Pending.push_back(item);
}

// Needs at least one pending draw and a valid pass; Flush checks both. The first node stands for
// the run, as Add lets in only nodes with the same callbacks and batch key.
void BatchRenderer::DrawPending()
{
    const BatchRunContext run = MakeRunContext();
    const uint32_t channels = static_cast<uint32_t>(m_PassHandle);
    const RenderNode& head = m_Nodes[m_Pending[0].nodeIndex];
    const bool instanced = IsInstancingActive();
    // A single instanced draw does not come this way, because the instanced program takes its
    // values through the layout passed to the batch callback.
    if (m_Pending.size() == 1 && !instanced)
    {
        // Its own values go with it: the draw callback draws the mesh only.
        if (head.data.customProperties != nullptr)
            m_Device.SetShaderValuesShared(*head.data.customProperties);
        m_Device.SetWorldMatrixAndType(head.worldMatrix, head.transformType);
        if (head.drawCallback != nullptr)
            head.drawCallback(run, m_Pending[0].nodeIndex, channels, m_Pending[0].subMeshIndex);
        return;
    }
    // With no batch callback the run is drawn node by node, each with its own matrix.
    if (head.batchDrawCallback == nullptr)
    {
        for (const BatchPair& pair : m_Pending)
        {
            const RenderNode& node = m_Nodes[pair.nodeIndex];
            m_Device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            if (node.drawCallback != nullptr)
                node.drawCallback(run, pair.nodeIndex, channels, pair.subMeshIndex);
        }
        return;
    }
    const bool noCombining = (m_PassFlags & kPassNoCombining) != 0;
    BatchRun batch;
    // Points into the pending array, which Flush clears only after the callback has returned.
    batch.pairs = m_Pending.data();
    batch.count = static_cast<int>(m_Pending.size());
    // Combining off (the built-in state's or the caller's) keeps every draw of the run its own.
    batch.allowDynamicBatching = m_DynamicBatching && !noCombining;
    batch.reserved = false;
    batch.allowCombining = !m_CombiningOff && !noCombining;
    batch.instancingContext = instanced ? &m_InstancingLayout : nullptr;
    head.batchDrawCallback(run, batch, channels);
}

void BatchRenderer::Flush()
{
    if (m_Pending.empty())
        return;
    // After a failed pass the pending draws are dropped, not kept for the next pass.
    if (m_PassHandle != -1)
        DrawPending();
    m_Pending.clear();
}

void BatchRenderer::RenderSingle(GlobalShaderContext& passContext, const SharedMaterialData& material, Shader* shader, ShaderLab::Pass& pass, uint32_t nodeIndex,
                                 uint64_t subMesh)
{
    // Earlier draws belong to the pass applied before, so they must leave before the new one
    // replaces its handle.
    Flush();
    passContext.keywords.Disable(kKeywordInstancingOn);
    ResetInstancing();
    // Draw flags of 0 never ask for instancing, so both instancing keywords end up off and the
    // layout stays empty.
    ApplyShaderPass(passContext, material, shader, pass, 0, true);
    ApplyPendingProperties();
    if (m_PassHandle == -1)
        return;
    const RenderNode& node = m_Nodes[nodeIndex];
    // The low 32 bits are the submesh and bit 32 is the special-draw flag: 0x100000002 means
    // submesh 2 through the special callback. A node without that callback falls through to the
    // normal draw.
    const int32_t drawnSubMesh = static_cast<int32_t>(subMesh & 0xFFFFFFFFu);
    if ((subMesh & kRenderSingleSpecialDraw) != 0 && node.specialDrawCallback != nullptr)
    {
        m_Device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        node.specialDrawCallback(MakeRunContext(), static_cast<int>(nodeIndex), static_cast<uint32_t>(m_PassHandle), drawnSubMesh);
        return;
    }
    // Queued alone with no layout, so the flush takes the single-draw path, which also sets the
    // node's custom properties.
    m_Pending.push_back(BatchPair{ static_cast<int32_t>(nodeIndex), drawnSubMesh });
    Flush();
}
