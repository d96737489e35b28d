// The draw batcher every render loop and the shadow casters draw through: a loop applies a shader
// pass, then adds (node, submesh) draws; consecutive draws that share the pass, the node's draw
// callbacks and its batch key go out together through the first node's batch draw callback
// (dynamic and static batching, or instancing where the device, the material and the pass allow
// it), a group of one through the node's draw callback. Per-object values the loops change
// between draws go into the batch's property sheet, applied to the program before the next draw:
// a value read when the pass was applied would otherwise stay the first object's for the whole
// run. One per render job, on the thread that runs the job; the node array is read-only then.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GpuInstancing.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include <cstdint>

struct BuiltinShaderParamValues;
class GfxDevice;
class Shader;
class SharedMaterialData;
struct GlobalShaderContext;
namespace ShaderLab
{
class Pass;
class SubProgram;
}

// Bit 32 of RenderSingle's submesh word: draw through the node's special draw callback when it has
// one (renderers that keep last frame's positions draw their own motion).
constexpr uint64_t kRenderSingleSpecialDraw = 1ull << 32;

// Why NeedsNewBatch refuses a node into the current batch (0: it joins).
enum BatchBreakReason : int32_t
{
    kBatchJoins = 0,
    kBatchInstancingModeDiffers = 1,
    kBatchPropertySheetDiffers = 13,
    kBatchPropertyBlockNotInstanceable = 14,
};

class BatchRenderer
{
public:
    // Instancing is used only when allowed here and the device reports it.
    BatchRenderer(GfxDevice& device, const RenderNode* nodes, bool dynamicBatching, bool allowInstancing, bool combiningOff = false,
                  GlobalShaderContext* callerData = nullptr);
    ~BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Applies a pass for the draws that follow (the material's keywords join the context's for the
    // call); the pass handle, -1 when the pass cannot draw (nothing is drawn until the next pass).
    int32_t ApplyShaderPass(GlobalShaderContext& passContext, const SharedMaterialData& material, Shader* shader, ShaderLab::Pass& pass,
                            uint32_t nodeDrawFlags, bool noCombining);
    void Add(uint32_t nodeIndex, uint32_t subMesh);
    // Asked before Add: non-zero when the node cannot join the pending draws under the applied pass.
    BatchBreakReason NeedsNewBatch(const RenderNode& node, uint32_t nodeDrawFlags)
    {
        // Without instancing only the property sheet tells draws apart: asked for every draw.
        if ((m_StateFlags & kStateInstancing) == 0 && node.propertySheetHash == m_PreviousSheetHash)
            return kBatchJoins;
        return NeedsNewBatchComparingBlocks(node, nodeDrawFlags);
    }
    void Flush();
    // Sends out the pending draws and forgets the pass: nothing draws until the next pass applies.
    void ResetPass()
    {
        Flush();
        m_PassHandle = -1;
    }
    // One node drawn alone with the pass (no batching, no instancing); subMesh may carry
    // kRenderSingleSpecialDraw.
    void RenderSingle(GlobalShaderContext& passContext, const SharedMaterialData& material, Shader* shader, ShaderLab::Pass& pass, uint32_t nodeIndex,
                      uint64_t subMesh);

    // A per-object value: in the batch's sheet (the program gets it before the next draw) and in
    // the device's built-in values (a pass applied later reads it there).
    void SetBuiltinVector(int builtinIndex, const float value[4]);
    void SetBuiltinMatrix(int builtinIndex, const Matrix4x4f& value);
    // The batch's own values (applied before the next draw, then cleared).
    DynamicPropertySheet& GetProperties() { return m_Properties; }
    void ApplyPendingProperties();

    GfxDevice& GetDevice() const { return m_Device; }
    BuiltinShaderParamValues& GetBuiltinValues() const { return m_Builtins; }
    int32_t GetPassHandle() const { return m_PassHandle; }
    bool IsInstancingActive() const { return (m_StateFlags & kStateInstancing) != 0 && !m_InstancingLayout.IsEmpty(); }
    // Whether the instanced pass reads the level-of-detail fade per instance ("orvex_LODFadeArray").
    bool InstancesTakeLodFade() const { return IsInstancingActive() && m_InstancingLayout.useLODFade; }

private:
    enum : uint8_t
    {
        kPassAllowsBatching = 1u << 0,
        kPassNoCombining = 1u << 1,
        kPassDisableModeShift = 2,
        kStateInstancing = 1u << 0,
        kStateModeShift = 2,
        kStateModeMask = 3u << 2,
        kStateBlockInstanceable = 1u << 4,
    };
    BatchBreakReason NeedsNewBatchComparingBlocks(const RenderNode& node, uint32_t nodeDrawFlags);
    void ResetInstancing();
    void DrawPending();
    BatchRunContext MakeRunContext() const;

    BuiltinShaderParamValues& m_Builtins;
    GfxDevice& m_Device;
    DynamicPropertySheet m_Properties;
    dynamic_array<BatchPair> m_Pending;
    bool m_DynamicBatching;
    bool m_InstancingSupported;
    bool m_CombiningOff;
    GlobalShaderContext* m_CallerData;
    const RenderNode* m_Nodes;
    RenderNodeDrawCallback m_DrawCallback = nullptr;
    RenderNodeBatchDrawCallback m_BatchDrawCallback = nullptr;
    uint32_t m_BatchKey[2] = { 0, 0 };
    int32_t m_PassHandle = -1;
    uint8_t m_PassFlags = 0;
    uint32_t m_PreviousSheetHash = 0;
    InstancingLayout m_InstancingLayout;
    const ShaderLab::SubProgram* m_InstancingPrograms[2] = { nullptr, nullptr };
    const SharedMaterialData* m_InstancingMaterial = nullptr;
    uint32_t m_BlockKey = 0;
    uint8_t m_StateFlags = 0;
};
