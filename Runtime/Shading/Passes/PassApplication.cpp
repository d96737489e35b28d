// Pass application: the variants of every stage for the keywords in force, their GPU programs and
// parameter values handed to the device, the render states; the retries when variants turn out
// unsupported and the fall back to the error shader; and the hash of the values a pass's variants
// read.
#include "Runtime/Shading/Passes/RuntimeShader.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Passes/GrabPass.h"
#include "Runtime/Shading/Shader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ShaderLab
{
namespace passapplication_detail
{
// Parameter values for a draw: the draw's sheet, the global sheet, the device's built-ins.
class PassValueSource : public ParamValueSource
{
public:
    PassValueSource(const ShaderPropertySheet* sheet, const ShaderPropertySheet* global) : m_Sheet(sheet), m_Global(global) {}

    int GetValue(int nameID, const ValueParameter& param, const uint8_t** data) override
    {
        const FastPropertyName name(nameID);
        const PropertyValueRef found = (param.flags & 1)      ? LookupMatrixProperty(m_Sheet, m_Global, name)
                                       : param.columns > 1    ? LookupVectorProperty(m_Sheet, m_Global, name)
                                                              : LookupFloatProperty(m_Sheet, m_Global, name);
        if (found.source == kPropertyDefault || found.source == kPropertyNameNone)
            return 0;
        *data = static_cast<const uint8_t*>(found.value);
        return std::min(found.arraySize, std::max(param.arraySize, 1));
    }
    bool GetTextureSlot(const TextureParameter& param, GfxTextureBinding& out) override
    {
        const PropertyValueRef found = LookupTextureProperty(m_Sheet, m_Global, FastPropertyName(param.nameID), param.dim);
        MakeDeviceTextureSlot(*static_cast<const TextureBinding*>(found.value), param.index, param.samplerIndex, out);
        return true;
    }
    ComputeBufferID GetBuffer(int nameID) override
    {
        return static_cast<ComputeBufferID>(*static_cast<const uint32_t*>(LookupBufferProperty(m_Sheet, m_Global, FastPropertyName(nameID)).value));
    }
    // A call of a recorded list finds again a value of the draw's sheet (at its offset) or of the
    // device's built-ins, and looks up by name one that no sheet held; the global sheet it cannot see.
    ParamValueOrigin GetValueOrigin(int nameID, ParamValueNoteKind kind, int32_t dimension, ParamValueNote& note) override
    {
        const FastPropertyName name(nameID);
        PropertyValueRef found;
        switch (kind)
        {
        case kParamNoteFloat: found = LookupFloatProperty(m_Sheet, m_Global, name); break;
        case kParamNoteVector: found = LookupVectorProperty(m_Sheet, m_Global, name); break;
        case kParamNoteMatrix: found = LookupMatrixProperty(m_Sheet, m_Global, name); break;
        case kParamNoteTexture: found = LookupTextureProperty(m_Sheet, m_Global, name, dimension); break;
        case kParamNoteBuffer: found = LookupBufferProperty(m_Sheet, m_Global, name); break;
        }
        note.property = nameID;
        note.sheetOffset = -1;
        note.sheetArraySize = 0;
        switch (found.source)
        {
        case kPropertyFromFirstSheet:
            note.sheetOffset = static_cast<int32_t>(found.offset);
            note.sheetArraySize = static_cast<uint32_t>(std::max(found.arraySize, 0));
            return kParamValueNoted;
        case kPropertyFromBuiltin:
            // A built-in name carries its tag; a texture found through its sheet entry's default
            // name is that built-in texture.
            if (!name.IsBuiltin())
                note.property = static_cast<int32_t>(FastPropertyName::kBuiltinTextureTag | (found.offset & FastPropertyName::kIndexMask));
            return kParamValueNoted;
        case kPropertyDefault:
            // The default texture stays bound: a call gives a texture only from the sheet's offset.
            return kind == kParamNoteTexture ? kParamValueFixed : kParamValueNoted;
        case kPropertyNameNone: return kParamValueFixed;
        default: return kParamValueUnpatchable;
        }
    }

private:
    const ShaderPropertySheet* m_Sheet;
    const ShaderPropertySheet* m_Global;
};

constexpr int kMaxAttempts = 10;
// The program kind the OpenGL ES device makes (both stages in one program).
constexpr int32_t kCombinedProgramKind = kGpuProgramGLSLCombined;
} // namespace passapplication_detail

using namespace passapplication_detail;

void PassState::SelectVariants(Shader* shader, SubProgram* chosen[kStageCount], const GlobalShaderContext& context)
{
    const ShaderKeywordSet requested = context.keywords;
    ShaderKeywordSet refusedSet;
    int retries = 0;
    bool refused = false, fallback = false, giveUp = false, done = false;
    // Bounded: every restart follows a refusal (at most ten) or a removal of variants.
    for (int loop = 0; loop < 4 * kMaxAttempts && !done; ++loop)
    {
        bool restart = false;
        for (int32_t stage = 0; stage < kStageCount; ++stage)
        {
            Program* program = m_Programs[stage];
            chosen[stage] = nullptr;
            if (program == nullptr)
                continue;
            int32_t status = kVariantUsable;
            chosen[stage] = program->FindSubProgram(requested, &refusedSet, &status);
            if (status != kVariantUnsupported)
                continue;
            for (Program* other : m_Programs)
                if (other != nullptr)
                {
                    other->AddUnsupportedKeywords(requested);
                    other->AddUnsupportedKeywords(refusedSet);
                }
            for (int32_t s = 0; s < kStageCount; ++s)
                chosen[s] = nullptr;
            refused = true;
            ++retries;
            if (retries < kMaxAttempts)
            {
                restart = true;
                break;
            }
            fallback = true;
        }
        if (restart)
            continue;
        if (!refused)
        {
            done = true;
            break;
        }
        for (Program* program : m_Programs)
            if (program != nullptr)
                MergeUnsupported(*program);
        dynamic_array<ShaderKeywordSet> listed(kMemTempAlloc);
        CopyUnsupportedKeywords(listed);
        bool stillHeld = false;
        for (Program* program : m_Programs)
            stillHeld = stillHeld || (program != nullptr && program->HasVariantIn(listed));
        if (!stillHeld)
        {
            giveUp = true;
            done = true;
            break;
        }
        if (context.jobifiedRendering)
        {
            WarningString("ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can not be removed.");
            giveUp = true;
            done = true;
            break;
        }
        RemoveUnsupportedVariants();
        if (m_Unsupported)
            fallback = true;
        if (retries >= kMaxAttempts)
        {
            giveUp = true;
            fallback = true;
            done = true;
        }
    }
    // A pass left unsupported by a removal falls back only in the application that removed its
    // variants; later ones (until the shader is re-resolved) draw without the emptied stage.
    bool useErrorShader = fallback || (refused && m_Unsupported);
    if (!useErrorShader && chosen[1] == nullptr && chosen[2] != nullptr)
    {
        const GpuProgram* fragment = chosen[2]->GetGpuProgram();
        useErrorShader = fragment != nullptr && fragment->m_ProgramKind == kCombinedProgramKind;
    }
    if (!useErrorShader)
        return;
    for (int32_t s = 0; s < kStageCount; ++s)
        chosen[s] = nullptr;
    Shader* error = Shader::GetErrorShader();
    const RuntimeShader* runtime = error != nullptr ? error->GetRuntimeShader() : nullptr;
    const SubShader* active = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (active != nullptr && active->GetPassCount() > 0)
    {
        const PassState& errorState = active->GetPass(0)->state;
        for (int32_t s = 0; s < kStageCount; ++s)
        {
            Program* program = errorState.GetProgram(s);
            if (program == nullptr || program->GetSubProgramCount() == 0)
                continue;
            chosen[s] = program->GetSubProgram(0);
            chosen[s]->CreateGpuProgram();
        }
    }
    if (giveUp)
        Shader::ScheduleReresolve(shader);
    else
        Shader::ScheduleReset(shader);
}

void PrepareStageParameterBuffers(SubProgram* const selected[kStageCount], const ShaderPropertySheet* sheet, const ShaderPropertySheet* global,
                                  StageParameterBuffers& out)
{
    out.buffer.clear();
    size_t offsets[kStageCount] = {};
    size_t total = 0;
    for (int32_t s = 0; s < kStageCount; ++s)
        if (selected[s] != nullptr)
            total += selected[s]->GetParameters().m_ValueBufferSize + 16;
    out.buffer.reserve(total);
    if (out.notes != nullptr)
        out.notes->Clear();
    PassValueSource source(sheet, global);
    for (int32_t s = 0; s < kStageCount; ++s)
    {
        out.programs[s] = nullptr;
        out.parameters[s] = nullptr;
        out.values[s] = nullptr;
        out.sizes[s] = 0;
        if (selected[s] == nullptr)
            continue;
        out.buffer.resize((out.buffer.size() + 15) & ~size_t(15)); // each stage's values from a 16-byte boundary
        offsets[s] = out.buffer.size();
        out.programs[s] = selected[s]->GetGpuProgram();
        out.parameters[s] = &selected[s]->GetParameters();
        WriteParamValues(selected[s]->GetParameters(), source, out.buffer, out.notes);
        out.sizes[s] = out.buffer.size() - offsets[s];
    }
    // The buffer may have moved while it grew: the addresses are taken now.
    for (int32_t s = 0; s < kStageCount; ++s)
        if (out.parameters[s] != nullptr)
            out.values[s] = out.buffer.data() + offsets[s];
}

void PrepareThreadableShadersOfPass(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void* extraData, PreparedShaderStages& out)
{
    PrepareStageParameterBuffers(pass.subPrograms, sheet, static_cast<const ShaderPropertySheet*>(extraData), out);
}

int32_t PassState::Apply(uint32_t stateKey, const ShaderPropertySheet* sheet, GlobalShaderContext& context, Shader* shader, SubProgram* chosen[kStageCount])
{
    GfxDevice* device = GetMainGfxDevice();
    SubProgram* selected[kStageCount] = {};
    SelectVariants(shader, selected, context);
    if (chosen != nullptr)
        std::copy(selected, selected + kStageCount, chosen);
    if (device == nullptr)
        return selected[1] != nullptr ? static_cast<int32_t>(selected[1]->GetVertexChannelMask()) : -1;
    const ShaderPropertySheet* global = &context.properties;
    if (device->IsThreadable())
    {
        // The stages' values gathered into one prepared buffer, kept by the thread between
        // passes for its room: the device reads the values before it returns.
        thread_local StageParameterBuffers prepared;
        PrepareStageParameterBuffers(selected, sheet, global, prepared);
        GpuProgram** programs = prepared.programs;
        const GpuProgramParameters** parameters = prepared.parameters;
        const uint8_t** buffers = prepared.values;
        static_cast<GfxThreadableDevice*>(device)->SetShadersThreadable(programs, parameters, buffers);
    }
    else
    {
        ShaderPass pass;
        std::copy(selected, selected + kStageCount, pass.subPrograms);
        device->SetShadersMainThread(pass, sheet, global);
    }
    const RenderStateSet set = ChooseRenderState(*device, stateKey, sheet, global);
    ApplyRenderState(*device, context, sheet, set);
    return selected[1] != nullptr ? static_cast<int32_t>(selected[1]->GetVertexChannelMask()) : -1;
}

int32_t Pass::ApplyPass(uint32_t stateKey, const ShaderPropertySheet* sheet, GlobalShaderContext& context, Shader* shader, GrabTextureCache* grabCache,
                        SubProgram* chosen[kStageCount])
{
    if (GfxDevice* device = GetMainGfxDevice())
        device->CountShaderPass();
    if (kind == kPassKindNormal)
        return state.Apply(stateKey, sheet, context, shader, chosen);
    // A grab pass draws nothing: it copies the screen for the passes after it.
    if (kind == kPassKindGrab)
    {
        if (grabCache != nullptr)
            GrabPass::GrabCached(grabTextureName, context, *grabCache);
        else if (!context.jobifiedRendering)
            GrabPass::GrabImmediate(grabTextureName, context); // reads the cameras: never from a render job
    }
    if (chosen != nullptr)
        std::fill(chosen, chosen + kStageCount, nullptr);
    return -1;
}

uint32_t Pass::ComputeVariantParameterHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* sheet, const GlobalShaderContext& context)
{
    std::vector<uint8_t> buffer(8 + sizeof(ShaderKeywordSet));
    const uint64_t identity = reinterpret_cast<uintptr_t>(this);
    std::memcpy(buffer.data(), &identity, 8);
    std::memcpy(buffer.data() + 8, &keywords, sizeof(keywords));
    PassValueSource source(sheet, &context.properties);
    for (int32_t s = 0; s < kStageCount; ++s)
    {
        Program* program = state.GetProgram(s);
        if (program == nullptr)
            continue;
        int32_t status = kVariantUsable;
        if (SubProgram* variant = program->FindSubProgram(keywords, nullptr, &status))
            WriteParamValues(variant->GetParameters(), source, buffer);
    }
    return XxHash32(buffer.data(), buffer.size(), kXxHash32EngineSeed);
}
} // namespace ShaderLab
