// A normal pass's state record (ShaderLab::PassState): its render state, whose values are numbers
// or follow a material or global float property, resolved into the device's shared state objects
// and cached per material key; and its six stage programs with the keyword sets found
// unsupported. Built when a shader is parsed and applied when a pass is set up for a draw, both
// on the thread that records rendering; the unsupported list has its own ReadWriteSpinLock.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shading/Passes/ShaderProgram.h"
#include "Runtime/Shading/ShaderKeywords.h"

#include <cstdint>
#include <vector>

class GfxDevice;
class Shader;
class ShaderPropertySheet;
struct GlobalShaderContext;
struct SerializedShaderState;
struct SerializedShaderFloatValue;

namespace ShaderLab
{
class Pass;
class RuntimeShader;

// A number, or (property != -1) the value of that float property at resolution time.
struct StateValue
{
    float value = 0.0f;
    FastPropertyName property;

    StateValue() = default;
    explicit StateValue(float v) : value(v) {}
    bool IsConstant(float v) const { return !property.IsValid() && value == v; }
};

// The device state objects of one material key.
struct RenderStateSet
{
    uint32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// The descriptions handed to the device: the shading subsystem's meaning of each byte, every byte
// not covered by a field zero (the device compares descriptions whole).
struct ResolvedRenderState
{
    BlendStateDesc blend;
    DepthStateDesc depth;
    RasterStateDesc raster;
    StencilStateDesc stencil;
};

struct RenderTargetBlendValues
{
    StateValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colorMask;
};
struct StencilOperationValues
{
    StateValue comparison{ 8.0f }, pass, fail, zFail;
    bool IsDefault() const { return comparison.IsConstant(8.0f) && pass.IsConstant(0.0f) && fail.IsConstant(0.0f) && zFail.IsConstant(0.0f); }
};

enum
{
    kStageCount = 6, // 0 unused, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain
};

static_assert(static_cast<int>(kStageCount) == static_cast<int>(kShaderTypeCount), "a pass has one program per device stage");

// The parameter values of a pass's stages for a threadable device: one byte buffer holding every
// stage's values (each from a 16-byte boundary), and per stage its GPU program, its parameter
// record, the address of its values inside the buffer and their size (all null for a stage
// without a program).
typedef PreparedShaderStages StageParameterBuffers;
// Appends the values of each chosen stage in order (looked up in the sheet, then the global
// sheet, then the device's built-ins) and takes the addresses once the buffer has stopped growing.
void PrepareStageParameterBuffers(SubProgram* const selected[kStageCount], const ShaderPropertySheet* sheet, const ShaderPropertySheet* global,
                                  StageParameterBuffers& out);
// The same for a pass as the device receives it (extraData: the global sheet); what the threaded
// client calls through SetThreadableShaderPreparer.
void PrepareThreadableShadersOfPass(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void* extraData, PreparedShaderStages& out);

class PassState
{
public:
    PassState();
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // ---- Programs
    // Keeps a program with variants (taking a reference); one without marks the pass unsupported.
    void SetStageProgram(int32_t stage, Program* program);
    void MergeUnsupported(const Program& program);
    bool HasUnsupportedVariants() const;
    void RemoveUnsupportedVariants();
    Program* GetProgram(int32_t stage) const { return stage >= 0 && stage < kStageCount ? m_Programs[stage] : nullptr; }
    bool IsUnsupported() const { return m_Unsupported; }
    void SetUnsupported() { m_Unsupported = true; }
    void CopyUnsupportedKeywords(dynamic_array<ShaderKeywordSet>& out) const;

    // ---- Application (PassApplication.cpp)
    // Chooses the variants, hands them and their values to the device, sets the render states;
    // the vertex variant's channel mask, or -1.
    int32_t Apply(uint32_t stateKey, const ShaderPropertySheet* sheet, GlobalShaderContext& context, Shader* shader, SubProgram* chosen[kStageCount]);
    // The variant of every stage for the context's keywords, retrying while variants turn out
    // unsupported, else the error shader's programs (and the shader scheduled for repair).
    void SelectVariants(Shader* shader, SubProgram* chosen[kStageCount], const GlobalShaderContext& context);

    // ---- Render state
    // From the serialized state: values, the shadow-caster offset rule, the stencil reference's
    // name (added to the used names), the state set of key 0 with the global sheet as both sheets.
    void ConvertSerializedRenderState(const SerializedShaderState& state, dynamic_array<int32_t>& usedNames);
    // The plain names the values follow; dynamic when one of them the shader does not declare.
    void CollectPassPropertyReferences(const ShaderPropertySheet& defaults, dynamic_array<int32_t>& shaderNames);
    ResolvedRenderState ResolveDescriptions(const ShaderPropertySheet* first, const ShaderPropertySheet* second) const;
    RenderStateSet ResolveRenderState(GfxDevice& device, const ShaderPropertySheet* first, const ShaderPropertySheet* second) const;
    // Adds the set of the key unless present.
    void PrepareRenderStates(uint32_t key, const ShaderPropertySheet* materialSheet, const ShaderPropertySheet* globalSheet);
    // The set to draw with: resolved now for a dynamic pass, else the key's set or the first one.
    RenderStateSet ChooseRenderState(GfxDevice& device, uint32_t key, const ShaderPropertySheet* materialSheet, const ShaderPropertySheet* globalSheet) const;
    void ApplyRenderState(GfxDevice& device, const GlobalShaderContext& context, const ShaderPropertySheet* materialSheet, const RenderStateSet& set) const;
    // Whether the device can blend as the pass's first state set asks.
    bool AreBlendStatesSupported() const;

    bool IsDynamic() const { return m_Dynamic; }
    const dynamic_array<RenderStateSet>& GetStateSets() const { return m_StateSets; }
    const dynamic_array<int32_t>& GetReferencedNames() const { return m_ReferencedNames; }

    int32_t passType = 0;
    int32_t passProgramID = -1;

    // The render-state values, in the record's order.
    StateValue stencilRef;
    RenderTargetBlendValues blend[8];
    StateValue alphaToMask;
    bool separateBlend = false;
    StateValue depthWrite, depthTest, cullMode, offsetUnits, offsetFactor;
    StateValue stencilReadMask{ 255.0f }, stencilWriteMask{ 255.0f };
    StencilOperationValues stencilOps[3]; // common, front faces, back faces

private:
    template<class Visit>
    void VisitCheckedValues(Visit&& visit) const;

    dynamic_array<RenderStateSet> m_StateSets;
    // The device the sets were made on (its count of destroyed main devices): states of a device
    // that went are never applied on the next one.
    uint32_t m_StateSetsDevice = 0;
    Program* m_Programs[kStageCount] = {};
    bool m_Unsupported = false;
    dynamic_array<int32_t> m_ReferencedNames;
    bool m_Dynamic = false;
    dynamic_array<ShaderKeywordSet> m_UnsupportedKeywords;
    mutable ReadWriteSpinLock m_UnsupportedLock;
};

// The key of a material's state sets: xxHash32 of the found values of the names, in order.
uint32_t ComputeRenderStateKey(const dynamic_array<int32_t>& shaderNames, const ShaderPropertySheet* materialSheet, const ShaderPropertySheet* globalSheet);
// For every pass of every subshader, the state set of that key.
void PrepareRenderStates(RuntimeShader& shader, uint32_t key, const ShaderPropertySheet* materialSheet, const ShaderPropertySheet* globalSheet);
} // namespace ShaderLab
