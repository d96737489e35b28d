/*
 * Turns a pass's serialized render state into device state objects and keeps them in a small list
 * searched by key. Values that follow a property are resolved through two sheets, clamped to what
 * the device descriptions hold, and made into states, either ahead of time by PrepareRenderStates
 * or at the draw by ChooseRenderState; ApplyRenderState then binds the chosen set.
 * CollectPassPropertyReferences must run before keys are computed, as it gathers the names that
 * ComputeRenderStateKey hashes and decides whether cached sets may be used at all. Stage programs
 * are reference counted here, and their unsupported keyword sets are gathered under one lock.
 */
#include "Runtime/Shading/Passes/PassState.h"

#include "Runtime/Geometry/Hash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Serialized/SerializedShader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace ShaderLab
{
namespace passstate_detail
{
// How many main devices went since the start; render states belong to the device they were made on.
std::atomic<uint32_t> s_DevicesGone{ 0 };
void NoteDeviceGone() { s_DevicesGone.fetch_add(1, std::memory_order_relaxed); }
// The callback is registered by the first call, through the static's one-time initialisation, so
// devices destroyed before that are not counted. Only equality with an earlier result matters,
// which is why relaxed ordering is enough.
uint32_t CurrentDevice()
{
    static const bool registered = [] {
        g_GfxDeviceDestroyingCallbacks.Register(&NoteDeviceGone);
        return true;
    }();
    (void)registered;
    return s_DevicesGone.load(std::memory_order_relaxed);
}

StateValue Convert(const SerializedShaderFloatValue& v)
{
    StateValue s;
    s.property = v.name;
    // The serialized number is dropped when a name is present, so a value is either a constant or
    // a property, never a mix of both.
    s.value = v.name.IsValid() ? 0.0f : v.val;
    return s;
}

// Truncation toward zero, with values no integer holds taken to its bounds (NaN to 0).
int32_t ToInt(float f)
{
    if (std::isnan(f))
        return 0;
    // INT32_MAX has no exact float: the literal is 2147483648.0f, and the next float below it,
    // 2147483520, still fits. Comparing with >= therefore keeps every out-of-range value away from
    // the cast, where it would be undefined.
    if (f >= 2147483647.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

// Clamps before narrowing, so 256 with a high of 10 gives 10 and not the 0 a plain cast would
// give; -1 gives 0.
uint8_t ClampByte(int32_t v, int32_t high) { return static_cast<uint8_t>(std::clamp(v, 0, high)); }
} // namespace passstate_detail

using namespace passstate_detail;

PassState::PassState() : m_StateSets(kMemShader), m_ReferencedNames(kMemShader), m_UnsupportedKeywords(kMemShader) {}

// Gives back the one reference per stage that SetStageProgram took.
PassState::~PassState()
{
    for (Program*& program : m_Programs)
        if (program != nullptr)
        {
            program->Release(kMemShader);
            program = nullptr;
        }
}

// ---- Programs

void PassState::SetStageProgram(int32_t stage, Program* program)
{
    if (program == nullptr || stage < 0 || stage >= kStageCount)
        return;
    if (!program->HasVariants() || program->GetSubProgramCount() == 0)
    {
        // The stage keeps whatever program it had; only the flag changes, and no reference is
        // taken. Nothing in this class sets the flag back to false.
        m_Unsupported = true;
        return;
    }
    MergeUnsupported(*program);
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release(kMemShader);
    m_Programs[stage] = program;
    program->Retain();
    // One variant with any of the three shadow keywords is enough to mark the whole program.
    for (int32_t i = 0; i < program->GetSubProgramCount(); ++i)
    {
        const ShaderKeywordSet& keywords = program->GetSubProgram(i)->GetKeywords();
        if (keywords.IsEnabled(kKeywordShadowsDepth) || keywords.IsEnabled(kKeywordShadowsScreen) || keywords.IsEnabled(kKeywordShadowsCube))
            program->SetHasShadowKeywords(true);
    }
}

void PassState::MergeUnsupported(const Program& program)
{
    // Lock order: the pass before the program.
    WriteSpinLockScope write(m_UnsupportedLock);
    program.CopyUnsupportedKeywords(m_UnsupportedKeywords);
}

// Appends to the list without clearing it, so entries the caller already had stay in front.
void PassState::CopyUnsupportedKeywords(dynamic_array<ShaderKeywordSet>& out) const
{
    ReadSpinLockScope read(m_UnsupportedLock);
    for (const ShaderKeywordSet& set : m_UnsupportedKeywords)
        out.push_back(set);
}

bool PassState::HasUnsupportedVariants() const
{
    // The read lock is held while the programs are asked as well, so the list cannot change
    // between two stages.
    ReadSpinLockScope read(m_UnsupportedLock);
    if (m_UnsupportedKeywords.empty())
        return false;
    for (const Program* program : m_Programs)
        if (program != nullptr && program->HasVariantIn(m_UnsupportedKeywords))
            return true;
    return false;
}

void PassState::RemoveUnsupportedVariants()
{
    if (!HasUnsupportedVariants())
        return;
    // Works on a copy so that the pass's lock is free again while the programs drop their
    // variants.
    dynamic_array<ShaderKeywordSet> list(kMemTempAlloc);
    CopyUnsupportedKeywords(list);
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveVariantsIn(list);
        // A stage left without variants cannot be drawn, so losing the last one in any single
        // stage makes the whole pass unsupported.
        if (!program->HasVariants() || program->GetSubProgramCount() == 0)
            m_Unsupported = true;
    }
}

// ---- Render state

void PassState::ConvertSerializedRenderState(const SerializedShaderState& state, dynamic_array<int32_t>& usedNames)
{
    separateBlend = state.rtSeparateBlend;
    // Without separate blending only entry 0 is filled. The other loops over the targets use the
    // same 8-or-1 bound, so entries 1 to 7 are not read then.
    for (int i = 0; i < (separateBlend ? 8 : 1); ++i)
    {
        const SerializedShaderRTBlendState& rt = state.rtBlend[i];
        RenderTargetBlendValues& b = blend[i];
        b.srcBlend = Convert(rt.srcBlend);
        b.destBlend = Convert(rt.destBlend);
        b.srcBlendAlpha = Convert(rt.srcBlendAlpha);
        b.destBlendAlpha = Convert(rt.destBlendAlpha);
        b.blendOp = Convert(rt.blendOp);
        b.blendOpAlpha = Convert(rt.blendOpAlpha);
        b.colorMask = Convert(rt.colMask);
    }
    alphaToMask = Convert(state.alphaToMask);
    depthWrite = Convert(state.zWrite);
    depthTest = Convert(state.zTest);
    cullMode = Convert(state.culling);
    offsetUnits = Convert(state.offsetUnits);
    offsetFactor = Convert(state.offsetFactor);
    stencilReadMask = Convert(state.stencilReadMask);
    stencilWriteMask = Convert(state.stencilWriteMask);
    stencilRef = Convert(state.stencilRef);
    const SerializedStencilOp* ops[3] = { &state.stencilOp, &state.stencilOpFront, &state.stencilOpBack };
    for (int i = 0; i < 3; ++i)
    {
        stencilOps[i].comparison = Convert(ops[i]->comp);
        stencilOps[i].pass = Convert(ops[i]->pass);
        stencilOps[i].fail = Convert(ops[i]->fail);
        stencilOps[i].zFail = Convert(ops[i]->zFail);
    }
    // Shadow casters take their bias from the light, not from the pass.
    if (offsetUnits.IsConstant(1.0f) && offsetFactor.IsConstant(1.0f) &&
        FindTagValue(state.m_Tags.tags, kShaderTagLightMode) == kShaderTagShadowCaster)
        offsetUnits = offsetFactor = StateValue(0.0f);
    // The reference needs its own entry here because VisitCheckedValues leaves it out. Built-in
    // names are skipped, as they are for the other values.
    if (stencilRef.property.IsValid() && !stencilRef.property.IsBuiltin())
        InsertSortedName(usedNames, stencilRef.property.index);
    ShaderPropertySheet* global = &GetGlobalShaderContext().properties;
    // No material exists yet, so the global sheet stands in for it. Key 0 is also what
    // ComputeRenderStateKey returns for an empty name list, so passes that follow no property find
    // this set.
    PrepareRenderStates(0, global, global);
}

// Visits each value that goes into a state object. The stencil reference is left out on purpose:
// it is handed over at each draw, so a change of it needs neither a new key nor a new set.
template<class Visit>
void PassState::VisitCheckedValues(Visit&& visit) const
{
    for (int i = 0; i < (separateBlend ? 8 : 1); ++i)
    {
        const RenderTargetBlendValues& b = blend[i];
        for (const StateValue* v : { &b.srcBlend, &b.destBlend, &b.srcBlendAlpha, &b.destBlendAlpha, &b.colorMask, &b.blendOp, &b.blendOpAlpha })
            visit(*v);
    }
    for (const StateValue* v : { &alphaToMask, &depthWrite, &depthTest, &cullMode, &offsetUnits, &offsetFactor, &stencilReadMask, &stencilWriteMask })
        visit(*v);
    for (const StencilOperationValues& ops : stencilOps)
        for (const StateValue* v : { &ops.comparison, &ops.pass, &ops.fail, &ops.zFail })
            visit(*v);
}

void PassState::CollectPassPropertyReferences(const ShaderPropertySheet& defaults, dynamic_array<int32_t>& shaderNames)
{
    // Both results are rebuilt from nothing, so the method can run again after the values change.
    m_ReferencedNames.clear();
    m_Dynamic = false;
    VisitCheckedValues([&](const StateValue& v) {
        if (!v.property.IsValid() || v.property.IsBuiltin())
            return;
        if (std::find(m_ReferencedNames.begin(), m_ReferencedNames.end(), v.property.index) == m_ReferencedNames.end())
            m_ReferencedNames.push_back(v.property.index);
        // A name the shader does not declare can only come from the global properties.
        if (defaults.FindPropertyIndex(v.property, kShaderPropFloat) < 0)
            m_Dynamic = true;
    });
    // The caller's list gathers names over several calls without duplicates. New names go to the
    // end, and the order matters because the key hashes the values in list order.
    for (int32_t name : m_ReferencedNames)
        if (std::find(shaderNames.begin(), shaderNames.end(), name) == shaderNames.end())
            shaderNames.push_back(name);
}

// Integer values are truncated before they are clamped: a blend factor of 12.7 becomes 12 and then
// 10, and a depth write of 0.5 becomes 0, which is off.
ResolvedRenderState PassState::ResolveDescriptions(const ShaderPropertySheet* first, const ShaderPropertySheet* second) const
{
    auto resolve = [first, second](const StateValue& v) {
        return ToInt(v.property.IsValid() ? LookupFloatProperty(first, second, v.property).AsFloat() : v.value);
    };
    auto resolveFloat = [first, second](const StateValue& v) { return v.property.IsValid() ? LookupFloatProperty(first, second, v.property).AsFloat() : v.value; };
    ResolvedRenderState r;
    std::memset(static_cast<void*>(&r), 0, sizeof(r));
    r.blend = BlendStateDesc();
    r.depth = DepthStateDesc();
    r.raster = RasterStateDesc();
    r.stencil = StencilStateDesc();
    // With separate blending off, targets 1 to 7 keep the defaults of the description.
    for (int i = 0; i < (separateBlend ? 8 : 1); ++i)
    {
        const RenderTargetBlendValues& b = blend[i];
        RenderTargetBlendState& out = r.blend.renderTarget[i];
        out.srcBlend = ClampByte(resolve(b.srcBlend), 10);
        out.dstBlend = ClampByte(resolve(b.destBlend), 10);
        out.srcBlendAlpha = ClampByte(resolve(b.srcBlendAlpha), 10);
        out.dstBlendAlpha = ClampByte(resolve(b.destBlendAlpha), 10);
        out.blendOp = ClampByte(resolve(b.blendOp), 35);
        out.blendOpAlpha = ClampByte(resolve(b.blendOpAlpha), 35);
        out.writeMask = ClampByte(resolve(b.colorMask), 15);
    }
    // The device's flag word: bit 1 separate blending per target, bit 2 alpha to coverage.
    r.blend.flags = (separateBlend ? 2u : 0u) | (resolve(alphaToMask) != 0 ? 4u : 0u);
    r.depth.depthWrite = resolve(depthWrite) != 0 ? 1 : 0;
    r.depth.depthFunc = ClampByte(resolve(depthTest), 8);
    r.raster.cullMode = std::clamp(resolve(cullMode), 0, 2);
    // The constant bias is truncated while the slope factor keeps its fraction: 1.5 for both gives
    // 1 and 1.5.
    r.raster.depthBias = resolve(offsetUnits);
    r.raster.slopeScaledDepthBias = resolveFloat(offsetFactor);
    // The masks take the low eight bits instead of clamping, so -1 gives 255 and 256 gives 0.
    r.stencil.readMask = static_cast<uint8_t>(resolve(stencilReadMask) & 0xFF);
    r.stencil.writeMask = static_cast<uint8_t>(resolve(stencilWriteMask) & 0xFF);
    const StencilOperationValues* front = &stencilOps[1];
    const StencilOperationValues* back = &stencilOps[2];
    // Common operations that differ from the default replace those of both faces, with one
    // exception: cull mode 1 leaves the front its own, and cull mode 2 leaves the back its own.
    // With cull mode 0 both faces use the common ones.
    if (!stencilOps[0].IsDefault())
    {
        const int32_t cull = r.raster.cullMode;
        front = cull == 1 ? &stencilOps[1] : &stencilOps[0];
        back = cull == 2 ? &stencilOps[2] : &stencilOps[0];
    }
    // A face at its defaults keeps the description's default fields, and the stencil test is
    // enabled as soon as one face differs. A value that follows a property counts as different
    // even if it resolves to the default number.
    if (!front->IsDefault())
    {
        r.stencil.stencilEnable = 1;
        r.stencil.stencilFuncFront = ClampByte(resolve(front->comparison), 8);
        r.stencil.stencilPassOpFront = ClampByte(resolve(front->pass), 7);
        r.stencil.stencilFailOpFront = ClampByte(resolve(front->fail), 7);
        r.stencil.stencilZFailOpFront = ClampByte(resolve(front->zFail), 7);
    }
    if (!back->IsDefault())
    {
        r.stencil.stencilEnable = 1;
        r.stencil.stencilFuncBack = ClampByte(resolve(back->comparison), 8);
        r.stencil.stencilPassOpBack = ClampByte(resolve(back->pass), 7);
        r.stencil.stencilFailOpBack = ClampByte(resolve(back->fail), 7);
        r.stencil.stencilZFailOpBack = ClampByte(resolve(back->zFail), 7);
    }
    return r;
}

// Leaves the key of the set at 0; PrepareRenderStates fills it in before storing the set.
RenderStateSet PassState::ResolveRenderState(GfxDevice& device, const ShaderPropertySheet* first, const ShaderPropertySheet* second) const
{
    const ResolvedRenderState r = ResolveDescriptions(first, second);
    RenderStateSet set;
    set.blend = device.CreateBlendState(r.blend);
    set.depth = device.CreateDepthState(r.depth);
    set.raster = device.CreateRasterState(r.raster);
    set.stencil = device.CreateStencilState(r.stencil);
    return set;
}

void PassState::PrepareRenderStates(uint32_t key, const ShaderPropertySheet* materialSheet, const ShaderPropertySheet* globalSheet)
{
    const uint32_t current = passstate_detail::CurrentDevice();
    // The stored pointers belong to a device that is gone, so the sets are dropped before the
    // search; otherwise an old set with the same key would be taken as present.
    if (m_StateSetsDevice != current)
        m_StateSets.clear();
    m_StateSetsDevice = current;
    // The first set stored under a key stays: a later call with the same key returns here without
    // looking at its sheets.
    for (const RenderStateSet& set : m_StateSets)
        if (set.key == key)
            return;
    RenderStateSet set;
    if (GfxDevice* device = GetMainGfxDevice())
        set = ResolveRenderState(*device, materialSheet, globalSheet);
    set.key = key;
    m_StateSets.push_back(set);
}

RenderStateSet PassState::ChooseRenderState(GfxDevice& device, uint32_t key, const ShaderPropertySheet* materialSheet,
                                            const ShaderPropertySheet* globalSheet) const
{
    // A dynamic pass follows names outside the shader's declared ones, so its values can change
    // while the key stays the same. It is therefore resolved at each draw, as is a pass whose list
    // is empty or was made on an earlier device.
    if (m_Dynamic || m_StateSets.empty() || m_StateSetsDevice != passstate_detail::CurrentDevice())
        return ResolveRenderState(device, materialSheet, globalSheet);
    for (const RenderStateSet& set : m_StateSets)
        if (set.key == key)
            return set;
    // A key that was not prepared draws with the oldest set in the list instead of resolving a new
    // one.
    return m_StateSets[0];
}

void PassState::ApplyRenderState(GfxDevice& device, const GlobalShaderContext& context, const ShaderPropertySheet* materialSheet,
                                 const RenderStateSet& set) const
{
    device.SetBlendState(set.blend);
    device.SetDepthState(set.depth);
    device.SetRasterState(set.raster);
    // Looked up at each call, so materials that differ only in the reference can share one state
    // set.
    const float reference = stencilRef.property.IsValid() ? LookupFloatProperty(materialSheet, &context.properties, stencilRef.property).AsFloat()
                                                          : stencilRef.value;
    // With the stencil flag clear the stencil state in force stays (whoever set it owns it); the
    // pass hands over only its reference.
    if (context.stencilEnabled)
        device.SetStencilState(set.stencil, ToInt(reference));
    else
        device.SetStencilReference(ToInt(reference));
}

bool PassState::AreBlendStatesSupported() const
{
    if (m_Unsupported)
        return false;
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    if (separateBlend && !caps.hasSeparateMRTBlend)
        return false;
    const ShaderPropertySheet* global = &GetGlobalShaderContext().properties;
    // Both sheets are the global one, so a blend value that follows a property is judged by what
    // the global lookup gives, not by any material's value.
    const ResolvedRenderState r = ResolveDescriptions(global, global);
    for (int i = 0; i < (separateBlend ? 8 : 1); ++i)
    {
        const RenderTargetBlendState& b = r.blend.renderTarget[i];
        // Without separate alpha blending the alpha factors and operation must repeat the colour
        // ones exactly.
        if (!caps.hasSeparateAlphaBlend && (b.srcBlendAlpha != b.srcBlend || b.dstBlendAlpha != b.dstBlend || b.blendOpAlpha != b.blendOp))
            return false;
        for (int op : { static_cast<int>(b.blendOp), static_cast<int>(b.blendOpAlpha) })
        {
            if ((op == 1 || op == 2) && !caps.hasBlendSubtract)
                return false;
            if ((op == 3 || op == 4) && !caps.hasBlendMinMax)
                return false;
        }
        if (b.blendOp >= 5 && b.blendOp <= 20 && !caps.hasBlendLogicOps)
            return false;
        const bool advancedColour = b.blendOp >= 21 && b.blendOp <= 35;
        const bool advancedAlpha = b.blendOpAlpha >= 21 && b.blendOpAlpha <= 35;
        // An advanced operation must be the same for colour and alpha: 21 for colour with 0 for
        // alpha fails even where advanced blending exists.
        if (advancedColour && (!caps.hasBlendAdvanced || b.blendOpAlpha != b.blendOp))
            return false;
        // Catches the reverse, such as alpha 21 with colour 0. An equal pair has already passed
        // the capability test above.
        if (advancedAlpha && b.blendOpAlpha != b.blendOp)
            return false;
    }
    return true;
}

uint32_t ComputeRenderStateKey(const dynamic_array<int32_t>& shaderNames, const ShaderPropertySheet* materialSheet, const ShaderPropertySheet* globalSheet)
{
    if (shaderNames.empty())
        return 0;
    dynamic_array<uint32_t> values(kMemTempAlloc);
    values.reserve(shaderNames.size());
    for (int32_t name : shaderNames)
    {
        // Hashes the raw bits, not the number, so 0.0 and -0.0 give different keys although they
        // resolve to the same state.
        uint32_t bits;
        std::memcpy(&bits, LookupFloatProperty(materialSheet, globalSheet, FastPropertyName(name)).value, 4);
        values.push_back(bits);
    }
    // The length is in bytes: three names hash 12 bytes.
    return XxHash32(values.data(), values.size() * 4, kXxHash32EngineSeed);
}
} // namespace ShaderLab
