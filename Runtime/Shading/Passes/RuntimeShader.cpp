/*
 * Turns a parsed shader into passes, subshaders and a runtime shader, then works out which
 * subshader serves the device. Building goes bottom up: passes with their programs, subshaders
 * that may borrow passes from other shaders, then copies of the fallback's subshaders, and last
 * the removal of what the device can't run. That removal also gives passes their type, which the
 * later summary and the selection by LOD, pipeline and render path read. Passes are reference
 * counted and may sit in several subshaders, while a subshader belongs to one runtime shader.
 */
#include "Runtime/Shading/Passes/RuntimeShader.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Passes/ShaderProgramBlob.h"
#include "Runtime/Shading/Serialized/SerializedShader.h"
#include "Runtime/Shading/Shader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ShaderLab
{
namespace runtimeshader_detail
{
// The largest int32_t, so until a limit is set no subshader is ruled out by its LOD.
int32_t s_GlobalMaximumLOD = 2147483647;
// The current render pipeline name; nothing in this program sets one.
const core::string s_RenderPipelineName;

// Changes ASCII letters only, so the result doesn't depend on the locale and other bytes pass
// through untouched.
core::string UpperCase(const core::string& text)
{
    core::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Substring match on the upper-cased tag value, so several options can share one tag. The text
// searched for must itself be upper case, or it can never match.
bool TagContains(const ShaderTagMap& tags, ShaderTagID name, const char* what)
{
    const ShaderTagID value = FindTagValue(tags, name);
    if (value == kShaderTagInvalid)
        return false;
    return std::strstr(UpperCase(GetShaderTagName(value)).c_str(), what) != nullptr;
}

// The count test keeps an absent tag from matching, even if the value asked for is the one a
// failed lookup yields.
bool TagIs(const ShaderTagMap& tags, ShaderTagID name, ShaderTagID value) { return tags.count(name) != 0 && FindTagValue(tags, name) == value; }

void PrintAllPassesRemoved(const char* shaderName)
{
    PrintToConsole("WARNING: Shader ");
    PrintToConsole("Unsupported: '%s' - All passes removed\n", shaderName);
}

const char* MessageName(const Shader* shader) { return GetShaderNameForMessages(shader); }

// Writes the queue only when the tag is present and parses. Callers must therefore store their
// default first: -1 for a subshader's own queue, 2000 for the shader's.
void ParseQueueTag(const ShaderTagMap& tags, const Shader* shader, int32_t& queue)
{
    const ShaderTagID value = FindTagValue(tags, kShaderTagQueue);
    if (value == kShaderTagInvalid)
        return;
    const core::string text = GetShaderTagName(value);
    if (!ParseQueueName(text.c_str(), queue))
    {
        const char* name = shader != nullptr && !shader->GetShaderName().empty() ? shader->GetShaderName().c_str() : "Unknown";
        const core::string message = FormatString("Shader %s uses undefined Queue: '%s'", name, text.c_str());
        ErrorStringObject(message.c_str(), shader != nullptr ? shader->GetInstanceID() : 0);
    }
}
} // namespace runtimeshader_detail

using namespace runtimeshader_detail;

int32_t GetGlobalMaximumLOD() { return s_GlobalMaximumLOD; }
// Does not reselect anything by itself: the limit is read in ResolveSubShaders, so a shader
// resolved earlier keeps its active subshader until that runs again.
void SetGlobalMaximumLOD(int32_t lod) { s_GlobalMaximumLOD = lod; }

// Accepts a queue name in any case, alone or followed by a decimal offset: "Geometry+100" matches
// GEOMETRY, leaves "+100" and gives 2100, and "Transparent-1" gives 2999. On failure the output is
// left as it was.
bool ParseQueueName(const char* text, int32_t& out)
{
    struct Queue
    {
        const char* name;
        int32_t value;
    };
    static const Queue kQueues[] = { { "BACKGROUND", 1000 }, { "GEOMETRY", 2000 }, { "ALPHATEST", 2450 }, { "TRANSPARENT", 3000 }, { "OVERLAY", 4000 } };
    const core::string upper = UpperCase(core::string(text));
    for (const Queue& q : kQueues)
    {
        const size_t length = std::strlen(q.name);
        if (std::strncmp(upper.c_str(), q.name, length) != 0)
            continue;
        const char* rest = upper.c_str() + length;
        if (*rest == '\0')
        {
            out = q.value;
            return true;
        }
        char* end = nullptr;
        // strtol reports overflow only through errno and doesn't reset it on success, so a stale
        // ERANGE would reject a good offset.
        errno = 0;
        const long offset = std::strtol(rest, &end, 10);
        // No digits, an overflow or an offset beyond 100000000 either way is refused. The bound
        // keeps both the narrowing to int32_t and the sum with the base value in range.
        if (end == rest || errno == ERANGE || offset > 100000000 || offset < -100000000)
            continue;
        out = q.value + static_cast<int32_t>(offset);
        return true;
    }
    return false;
}

// ---- Pass

Pass::Pass(int32_t passKind) : name(kMemShader), kind(passKind), usedNames(kMemShader) {}

Pass::~Pass() = default;

// The last release deletes the pass, so a caller must not touch it afterwards. Subshader copies
// and borrowed passes share one Pass object and each holds its own reference.
void Pass::Release()
{
    if (--m_RefCount == 0)
        ORVEX_DELETE(this, kMemShader);
}

// Derives everything from the tags, so repeating it on a pass shared by several shaders gives the
// same result. It has to run before the type, the flags or the render path slot are read.
void Pass::ComputeTypeAndFlags()
{
    const auto lightMode = tags.find(kShaderTagLightMode);
    // A pass without a light mode counts as kPassAlways, which has no render path slot of its own.
    state.passType = lightMode == tags.end() ? kPassAlways : FindPassTypeForLightMode(lightMode->second);
    flags = 0;
    if (TagContains(tags, kShaderTagRequireOptions, "SOFTVEGETATION"))
        flags |= kPassFlagSoftVegetation;
    if (TagContains(tags, kShaderTagPassFlags, "ONLYDIRECTIONAL"))
        flags |= kPassFlagOnlyDirectional;
}

// The slot is both a bit number in renderPathMask and an index into pathSubShaders. It is -1 for
// types outside those paths, so callers must test it before shifting by it.
int32_t Pass::GetRenderPathSlot() const
{
    switch (state.passType)
    {
    case kPassVertex: return 0;
    case kPassVertexLM:
    case kPassVertexLMRGBM: return 1;
    case kPassForwardBase:
    case kPassForwardAdd: return 2;
    case kPassPrePassBase:
    case kPassPrePassFinal: return 3;
    case kPassDeferred: return 4;
    case kPassMotionVectors: return 5;
    default: return -1;
    }
}

// A grab pass has no programs and depends only on the device's texture support. A normal pass
// needs programs for stages 1 and 2, and these are looked up after BuildPass has dropped the
// variants the device can't use.
bool Pass::IsSupported(const char* shaderName) const
{
    if (kind == kPassKindGrab)
        return GetGraphicsCapabilities().gl.npotSupport > 0;
    if (state.GetProgram(1) == nullptr)
    {
        PrintToConsole("WARNING: Shader ");
        PrintToConsole("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, name.c_str());
        return false;
    }
    if (state.GetProgram(2) == nullptr)
    {
        PrintToConsole("WARNING: Shader ");
        PrintToConsole("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, name.c_str());
        return false;
    }
    return state.AreBlendStatesSupported();
}

// ---- SubShader

SubShader::SubShader() : m_Passes(kMemShader) {}

// Gives back one reference per entry; a pass still held by another subshader lives on.
SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// Takes over the caller's reference without adding one. Capacity doubles when full, from 0 to 1,
// 2, 4 and so on, so a borrowed name that yields several passes can exceed the reserved count.
void SubShader::AddPass(Pass* pass)
{
    if (m_Passes.size() == m_Passes.capacity())
        m_Passes.reserve(std::max<size_t>(m_Passes.capacity() * 2, 1));
    m_Passes.push_back(pass);
}

// Appends every pass of that name, each with a reference added for the caller, who must release it
// or hand it to AddPass.
void SubShader::FindPassesByName(const char* passName, dynamic_array<Pass*>& out) const
{
    for (Pass* pass : m_Passes)
        if (pass->name == passName)
        {
            pass->Retain();
            out.push_back(pass);
        }
}

int32_t SubShader::FindShadowCasterPass() const
{
    for (size_t i = 0; i < m_Passes.size(); ++i)
        if (TagIs(m_Passes[i]->tags, kShaderTagLightMode, kShaderTagShadowCaster))
            return static_cast<int32_t>(i);
    return -1;
}

// Returns whether the subshader can still be used. False may come in the middle of the first
// sweep, with some passes already erased and later ones not yet typed, so the caller must then
// take the subshader out of use.
bool SubShader::RemoveUnsupportedPasses(const char* shaderName)
{
    if (m_Passes.empty())
    {
        PrintAllPassesRemoved(shaderName);
        return false;
    }
    // Bit sets of the pass types and render path slots that lost a pass in the first sweep; the
    // second sweep reads them.
    uint32_t removedTypes = 0, removedPaths = 0;
    bool removed = false;
    size_t i = 0;
    while (i < m_Passes.size())
    {
        Pass* pass = m_Passes[i];
        pass->ComputeTypeAndFlags();
        if (pass->IsSupported(shaderName))
        {
            ++i;
            continue;
        }
        const int32_t type = pass->state.passType;
        // A pass without a light mode, or a legacy vertex-lit one, takes its subshader with it.
        if (pass->tags.count(kShaderTagLightMode) == 0 || (type >= kPassVertex && type <= kPassVertexLMRGBM))
            return false;
        removedTypes |= 1u << type;
        if (pass->GetRenderPathSlot() >= 0)
            removedPaths |= 1u << pass->GetRenderPathSlot();
        pass->Release();
        // The next pass moves into position i, so i stays put after an erase.
        m_Passes.erase(m_Passes.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
    }
    // A path with some of its passes gone would draw incomplete results, so the remaining passes
    // of the same type or slot go too. If a forward add pass is dropped, bit 2 is set in
    // removedPaths and the forward base pass, also slot 2, is removed with it.
    if (removed)
    {
        i = 0;
        while (i < m_Passes.size())
        {
            Pass* pass = m_Passes[i];
            const int32_t slot = pass->GetRenderPathSlot();
            if ((removedTypes & (1u << pass->state.passType)) != 0 || (slot >= 0 && (removedPaths & (1u << slot)) != 0))
            {
                pass->Release();
                m_Passes.erase(m_Passes.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
        // Erasing shifts the later passes down, so a stored index may now name a different pass or
        // none.
        if (shadowCasterPassIndex != -1)
            shadowCasterPassIndex = FindShadowCasterPass();
    }
    if (m_Passes.empty())
    {
        PrintAllPassesRemoved(shaderName);
        return false;
    }
    return true;
}

// Recomputes the summary from the passes and tags. The pass types must be in place, which
// RemoveUnsupportedPasses sees to.
void SubShader::ComputeSummary(const Shader* shader)
{
    renderPathMask = 0;
    hasForwardAdd = forwardBaseOnlyDirectional = forwardAddShadows = usesLighting = false;
    bool hasAlways = false;
    for (const Pass* pass : m_Passes)
    {
        const int32_t slot = pass->GetRenderPathSlot();
        if (slot >= 0)
            renderPathMask |= 1u << slot;
        // Slots 0, 2 and 3 count as lit. The mask accumulates over the passes, so one such pass is
        // enough to mark the whole subshader.
        if ((renderPathMask & ((1u << 0) | (1u << 2) | (1u << 3))) != 0)
            usesLighting = true;
        if (pass->state.passType == kPassAlways)
            hasAlways = true;
        if (pass->state.passType == kPassForwardBase && (pass->flags & kPassFlagOnlyDirectional) != 0)
            forwardBaseOnlyDirectional = true;
        if (pass->state.passType == kPassForwardAdd)
        {
            hasForwardAdd = true;
            // Shadows in the additive pass are announced either by the pass's tag or by shadow
            // keywords in the program of any stage.
            bool shadows = pass->tags.count(kShaderTagShadowSupport) != 0;
            for (int32_t stage = 0; stage < kStageCount; ++stage)
                if (const Program* program = pass->state.GetProgram(stage))
                    shadows = shadows || program->HasShadowKeywords();
            forwardAddShadows = forwardAddShadows || shadows;
        }
    }
    // A subshader with only untyped passes and no path of its own is offered to slots 0 and 2, a
    // mask of 5. This comes after the loop so that it doesn't set usesLighting.
    if (renderPathMask == 0 && hasAlways)
        renderPathMask = (1u << 0) | (1u << 2);
    shadowCasterPassIndex = FindShadowCasterPass();
    // The tag can only turn shadow casting off; without it the value already stored stands.
    if (TagIs(tags, kShaderTagForceNoShadowCasting, kShaderTagTrue))
        castsShadows = false;
    // -1 records that the subshader names no valid queue, and GetSubShaderQueue then answers with
    // the shader's queue.
    queue = -1;
    ParseQueueTag(tags, shader, queue);
}

// The copy shares the passes and adds a reference to each, so either subshader may be destroyed
// first. The queue, path mask and lighting fields are not carried over; ComputeSummary fills them
// in for the copy.
SubShader* SubShader::Copy() const
{
    SubShader* copy = ORVEX_NEW(SubShader, kMemShader)();
    copy->m_Passes.reserve(m_Passes.size());
    for (Pass* pass : m_Passes)
    {
        pass->Retain();
        copy->m_Passes.push_back(pass);
    }
    copy->tags = tags;
    copy->lod = lod;
    copy->castsShadows = castsShadows;
    copy->shadowCasterPassIndex = shadowCasterPassIndex;
    return copy;
}

// ---- RuntimeShader

RuntimeShader::RuntimeShader()
    : stateProperties(kMemShader), name(kMemShader), customEditorName(kMemShader), fallbackName(kMemShader), dependencies(kMemShader),
      m_SubShaders(kMemShader), m_SetAside(kMemShader)
{
    m_DefaultProperties = ShaderPropertySheet::Create(kMemShader);
}

RuntimeShader::~RuntimeShader()
{
    m_DefaultProperties->Release(kMemShader);
    DiscardUnsupportedSubShaders();
    for (SubShader* sub : m_SubShaders)
        ORVEX_DELETE(sub, kMemShader);
    for (SubShader* sub : m_SetAside)
        ORVEX_DELETE(sub, kMemShader);
}

// Moves the subshaders that fail to m_SetAside, which still owns them, and keeps the order of the
// rest.
void RuntimeShader::RemoveUnsupportedSubShaders()
{
    const char* shaderName = name.c_str();
    // Walks from the back so that an erase shifts only entries already checked; with three
    // subshaders i takes the values 2, 1 and 0.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (m_SubShaders[i]->RemoveUnsupportedPasses(shaderName))
            continue;
        m_SetAside.push_back(m_SubShaders[i]);
        m_SubShaders.erase(m_SubShaders.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Erasing may leave the index past the end. It becomes 0 for an empty list as well, so it
    // names a subshader only while there is one.
    if (activeSubShader >= static_cast<int32_t>(m_SubShaders.size()))
        activeSubShader = 0;
}

void RuntimeShader::DiscardUnsupportedSubShaders()
{
    RemoveUnsupportedSubShaders();
    for (SubShader* sub : m_SetAside)
        ORVEX_DELETE(sub, kMemShader);
    m_SetAside.clear();
}

// Appends copies of the fallback's subshaders after the shader's own. Selection takes the first
// eligible entry, so the fallback is used only where the shader's own subshaders don't fit. A
// fallback that can't be found or has no runtime shader is logged and leaves the list unchanged.
void RuntimeShader::ApplyFallback(Shader* shader)
{
    if (fallbackName.empty())
        return;
    dynamic_array<int32_t> none(kMemTempAlloc);
    // Without a Shader object the lookup still needs a dependency list, so an empty temporary one
    // stands in.
    dynamic_array<int32_t>& deps = shader != nullptr ? shader->GetDependencies() : none;
    Shader* fallback = Shader::FindShaderForReference(fallbackName.c_str(), deps, shader != nullptr && shader->IsBaked());
    if (fallback == nullptr)
    {
        PrintToConsole("Shader '%s': fallback shader '%s' not found\n", MessageName(shader), fallbackName.c_str());
        return;
    }
    const RuntimeShader* runtime = fallback->GetRuntimeShader();
    if (runtime == nullptr)
    {
        PrintToConsole("Shader '%s': failed to set fallback shader '%s'\n", MessageName(shader), fallbackName.c_str());
        return;
    }
    m_SubShaders.reserve(m_SubShaders.size() + runtime->m_SubShaders.size());
    for (const SubShader* sub : runtime->m_SubShaders)
        m_SubShaders.push_back(sub->Copy());
}

// A dependency that isn't found is only logged and doesn't stop the build.
void RuntimeShader::ResolveDependencies(Shader* shader)
{
    for (const auto& dependency : dependencies)
    {
        dynamic_array<int32_t> none(kMemTempAlloc);
        dynamic_array<int32_t>& deps = shader != nullptr ? shader->GetDependencies() : none;
        if (Shader::FindShaderForReference(dependency.second.c_str(), deps, shader != nullptr && shader->IsBaked()) == nullptr)
            PrintToConsole("Shader '%s': dependency '%s' shader '%s' not found\n", MessageName(shader), dependency.first.c_str(), dependency.second.c_str());
    }
    // Unsupported subshaders go before the property references are collected, so passes that will
    // never be drawn add none. Grab passes are skipped below.
    DiscardUnsupportedSubShaders();
    for (SubShader* sub : m_SubShaders)
        for (int32_t p = 0; p < sub->GetPassCount(); ++p)
        {
            Pass* pass = sub->GetPass(p);
            if (pass->kind == kPassKindNormal)
                pass->state.CollectPassPropertyReferences(*m_DefaultProperties, stateProperties);
        }
}

// Picks the active subshader and one subshader per render path. It must be run again after a
// change to the LOD limits, the subshader list or their tags for the choice to follow.
void RuntimeShader::ResolveSubShaders(const Shader* shader)
{
    usesLighting = false;
    for (SubShader* sub : m_SubShaders)
    {
        sub->ComputeSummary(shader);
        usesLighting = usesLighting || sub->usesLighting;
    }
    // A maximumLOD of -1 means the shader sets no limit of its own and the global one applies.
    const int32_t limit = maximumLOD == -1 ? GetGlobalMaximumLOD() : maximumLOD;
    auto eligible = [&](const SubShader* sub) {
        if (sub->GetPassCount() < 1 || sub->lod > limit)
            return false;
        const ShaderTagID pipeline = FindTagValue(sub->tags, kShaderTagRenderPipeline);
        return sub->tags.count(kShaderTagRenderPipeline) == 0 || GetShaderTagName(pipeline) == s_RenderPipelineName;
    };
    // Subshader 0 stays active when none is eligible, so an active subshader isn't proof that the
    // LOD or pipeline test passed.
    activeSubShader = 0;
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
        if (eligible(m_SubShaders[i]))
        {
            activeSubShader = static_cast<int32_t>(i);
            break;
        }
    for (int32_t slot = 0; slot < 6; ++slot)
    {
        pathSubShaders[slot] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
            if (eligible(m_SubShaders[i]) && (m_SubShaders[i]->renderPathMask & (1u << slot)) != 0)
            {
                pathSubShaders[slot] = static_cast<int32_t>(i);
                break;
            }
        // From slot 2 up, a path is dropped when a lower slot is served by an earlier subshader,
        // because list order ranks above the path. With slot 0 at subshader 0 and slot 2 at
        // subshader 1, slot 2 becomes -1; if both are at subshader 0, it stays. Slots are handled
        // in rising order, so a slot already dropped no longer blocks higher ones.
        if (slot >= 2 && pathSubShaders[slot] != -1)
            for (int32_t lower = 0; lower < slot; ++lower)
                if (pathSubShaders[lower] != -1 && pathSubShaders[lower] < pathSubShaders[slot])
                {
                    pathSubShaders[slot] = -1;
                    break;
                }
    }
    // The GEOMETRY value, stored before the early return so that a shader without subshaders still
    // has a queue.
    queue = 2000;
    const SubShader* active = GetActiveSubShader();
    if (active == nullptr)
        return;
    ParseQueueTag(active->tags, shader, queue);
    ignoreProjector = TagIs(active->tags, kShaderTagIgnoreProjector, kShaderTagTrue);
    disableBatching = 0;
    if (TagIs(active->tags, kShaderTagDisableBatching, kShaderTagTrue))
        disableBatching = 1;
    else if (TagIs(active->tags, kShaderTagDisableBatching, kShaderTagLodFading))
        disableBatching = 2;
}

// Searches all subshaders in order, not just the active one. The index counts within the subshader
// where the pass was found. On failure it is set to 0, also a valid position, so callers must test
// the returned pointer.
Pass* RuntimeShader::FindShadowCasterPass(int32_t* index) const
{
    for (const SubShader* sub : m_SubShaders)
    {
        const int32_t found = sub->FindShadowCasterPass();
        if (found >= 0)
        {
            if (index != nullptr)
                *index = found;
            return sub->GetPass(found);
        }
    }
    if (index != nullptr)
        *index = 0;
    return nullptr;
}

// With activeOnly false the first subshader that carries the tag answers, even if another one is
// active.
ShaderTagID RuntimeShader::GetTag(ShaderTagID tag, bool activeOnly) const
{
    if (activeOnly)
    {
        const SubShader* active = GetActiveSubShader();
        return active != nullptr ? FindTagValue(active->tags, tag) : kShaderTagInvalid;
    }
    for (const SubShader* sub : m_SubShaders)
        if (sub->tags.count(tag) != 0)
            return FindTagValue(sub->tags, tag);
    return kShaderTagInvalid;
}

int32_t RuntimeShader::GetSubShaderQueue(int32_t index) const
{
    if (index < 0 || index >= GetSubShaderCount())
        return queue;
    const int32_t own = m_SubShaders[static_cast<size_t>(index)]->queue;
    return own != -1 ? own : queue;
}

// Returns the first match as a pointer into the dependency list, good only while that list is
// unchanged, or null if there is none.
const core::string* RuntimeShader::FindDependency(const char* dependencyName) const
{
    for (const auto& dependency : dependencies)
        if (dependency.first == dependencyName)
            return &dependency.second;
    return nullptr;
}

// The caller owns the new sheet, and later changes to it are kept apart from the shader's
// defaults.
ShaderPropertySheet* RuntimeShader::CopyDefaultProperties(MemLabelIdentifier label) const
{
    ShaderPropertySheet* copy = ShaderPropertySheet::Create(label);
    copy->CopyFrom(*m_DefaultProperties);
    return copy;
}

// ---- Building

Pass* BuildGrabPass(const SerializedPass& parsed)
{
    Pass* pass = ORVEX_NEW(Pass, kMemShader)(kPassKindGrab);
    pass->name = parsed.m_Name;
    pass->tags = parsed.m_Tags.tags;
    pass->grabTextureName = parsed.m_TextureName.empty() ? FastPropertyName() : FastPropertyName::IndexOf(parsed.m_TextureName.c_str());
    return pass;
}

// Returns null for a deferred pass on a device without that path; BuildSubShader then leaves out
// just this pass and keeps the subshader.
Pass* BuildPass(const SerializedPass& parsed, Shader* shader)
{
    const SerializedShaderState& state = parsed.m_State;
    // Deferred passes only where the device has the deferred path.
    if (!GetGraphicsCapabilities().hasRenderingPath3 && FindTagValue(state.m_Tags.tags, kShaderTagLightMode) == GetPassTypeTag(kPassDeferred))
        return nullptr;
    Pass* pass = ORVEX_NEW(Pass, kMemShader)(kPassKindNormal);
    pass->state.ConvertSerializedRenderState(state, pass->usedNames);
    pass->state.passProgramID = state.gpuProgramID;
    pass->tags = state.m_Tags.tags;
    // A lit pass without a light mode is tagged as vertex-lit, so ComputeTypeAndFlags looks its
    // type up from that tag instead of making it kPassAlways.
    if (state.lighting && pass->tags.count(kShaderTagLightMode) == 0)
        pass->tags[kShaderTagLightMode] = kShaderTagVertex;
    pass->hasInstancingVariant = parsed.m_HasInstancingVariant;
    pass->name = state.m_Name;
    for (int32_t stage = 0; stage < kStageCount; ++stage)
    {
        if ((parsed.m_ProgramMask & (1u << stage)) == 0)
            continue;
        Program* program = BuildProgram(parsed.programs[stage], stage, state.gpuProgramID, pass->usedNames, shader);
        pass->state.SetStageProgram(stage, program);
        // Gives up the builder's own reference once the pass state has the program.
        program->Release(kMemShader);
    }
    // Must come after all stages are set, since IsSupported later judges the pass by the programs
    // that remain.
    pass->state.RemoveUnsupportedVariants();
    return pass;
}

// Returns null when a borrowed pass can't be found: the whole subshader is given up rather than
// drawn with a pass missing.
SubShader* BuildSubShader(const SerializedSubShader& parsed, dynamic_array<int32_t>& dependencies, bool baked, Shader* shader)
{
    SubShader* sub = ORVEX_NEW(SubShader, kMemShader)();
    sub->ReservePasses(parsed.m_Passes.size());
    for (const SerializedPass& serializedPass : parsed.m_Passes)
    {
        switch (serializedPass.m_Type)
        {
        case kSerializedPassNormal:
            if (Pass* pass = BuildPass(serializedPass, shader))
                sub->AddPass(pass);
            break;
        case kSerializedPassGrab: sub->AddPass(BuildGrabPass(serializedPass)); break;
        case kSerializedPassUse:
        {
            const core::string& useName = serializedPass.m_UseName;
            const char* text = useName.c_str();
            // Shader names may contain slashes, so the last one splits off the pass:
            // "Legacy/Diffuse/FORWARD" gives the 14-character shader name "Legacy/Diffuse" and the
            // pass "FORWARD".
            const char* slash = std::strrchr(text, '/');
            dynamic_array<Pass*> found(kMemTempAlloc);
            // The shader name before the last "/" fits a 255-byte buffer; a longer one names no
            // shader.
            const size_t shaderNameLength = slash != nullptr ? static_cast<size_t>(slash - text) : 0;
            if (slash != nullptr && slash != text && shaderNameLength <= 255)
            {
                const core::string shaderName(text, shaderNameLength, kMemTempAlloc);
                Shader* referenced = Shader::FindShaderForReference(shaderName.c_str(), dependencies, baked);
                const RuntimeShader* runtime = referenced != nullptr ? referenced->GetRuntimeShader() : nullptr;
                // Borrowing looks only in the referenced shader's first subshader, as it stands
                // after that shader dropped its unsupported ones.
                if (runtime != nullptr && runtime->GetSubShaderCount() > 0)
                    runtime->GetSubShader(0)->FindPassesByName(slash + 1, found);
            }
            if (found.empty())
            {
                // The destructor releases the passes added so far, borrowed ones included.
                ORVEX_DELETE(sub, kMemShader);
                return nullptr;
            }
            // The references added by FindPassesByName pass to the subshader here, so nothing is
            // released in this function.
            for (Pass* pass : found)
                sub->AddPass(pass);
            break;
        }
        default: break;
        }
    }
    sub->tags = parsed.m_Tags.tags;
    sub->lod = parsed.m_LOD;
    return sub;
}

RuntimeShader* BuildRuntimeShader(const SerializedShader& parsed, dynamic_array<int32_t>& dependencies, bool baked, Shader* shader)
{
    // A baked shader keeps the dependency list it came with, and the lookups below are given it;
    // otherwise the list starts empty.
    if (!baked)
        dependencies.clear();
    RuntimeShader* runtime = ORVEX_NEW(RuntimeShader, kMemShader)();
    // A shader that names itself as fallback gets none, as it could only append its own subshaders
    // again.
    if (parsed.m_FallbackName.empty() || parsed.m_FallbackName != parsed.m_Name)
        runtime->fallbackName = parsed.m_FallbackName;
    runtime->name = parsed.m_Name;
    runtime->customEditorName = parsed.m_CustomEditorName;
    for (const SerializedShaderDependency& dependency : parsed.m_Dependencies)
        runtime->dependencies.push_back(std::make_pair(dependency.from, dependency.to));
    ShaderPropertySheet& defaults = runtime->GetDefaultProperties();
    for (const SerializedProperty& property : parsed.m_PropInfo.m_Props)
    {
        const FastPropertyName name = FastPropertyName::IndexOf(property.m_Name.c_str());
        // Vectors, floats and ranges are marked for gamma only when the property has the flag;
        // colours are marked in every case.
        const uint32_t gamma = (property.m_Flags & kSerializedPropertyGammaFlag) ? kSheetGammaColor : 0u;
        switch (property.m_Type)
        {
        case kSerializedPropertyColor: defaults.SetVector(name, property.m_DefValue, kSheetGammaColor); break;
        case kSerializedPropertyVector: defaults.SetVector(name, property.m_DefValue, gamma); break;
        case kSerializedPropertyFloat:
        case kSerializedPropertyRange: defaults.SetFloat(name, property.m_DefValue[0], gamma); break;
        case kSerializedPropertyTexture:
            defaults.AddTextureFromDefault(name, property.m_DefTexture.m_TexDim, FastPropertyName::IndexOf(property.m_DefTexture.m_DefaultName.c_str()));
            break;
        default: break;
        }
    }
    runtime->ReserveSubShaders(parsed.m_SubShaders.size());
    for (const SerializedSubShader& parsedSub : parsed.m_SubShaders)
        if (SubShader* sub = BuildSubShader(parsedSub, dependencies, baked, shader))
            runtime->AddSubShader(sub);
    // The fallback comes first so that its copied subshaders also go through the support check and
    // property collection in ResolveDependencies.
    runtime->ApplyFallback(shader);
    runtime->ResolveDependencies(shader);
    return runtime;
}

// Returns a runtime shader owned by the caller, or null when neither the shader nor its fallback
// left a usable subshader. The console message can be switched off by the parsed shader, but the
// result is null either way.
RuntimeShader* CreateShaderFromParsedForm(const SerializedShader& parsed, dynamic_array<int32_t>& dependencies, bool baked, Shader* shader)
{
    RuntimeShader* runtime = BuildRuntimeShader(parsed, dependencies, baked, shader);
    if (runtime->GetSubShaderCount() > 0)
        return runtime;
    if (!parsed.m_DisableNoSubshadersMessage)
    {
        PrintToConsole("ERROR: Shader ");
        PrintToConsole("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
    }
    ORVEX_DELETE(runtime, kMemShader);
    return nullptr;
}

// Covers every subshader, not just the active one, so a later change of selection finds its passes
// prepared for this key. Grab passes are skipped, as they have no render state converted from
// parsed data.
void PrepareRenderStates(RuntimeShader& shader, uint32_t key, const ShaderPropertySheet* materialSheet, const ShaderPropertySheet* globalSheet)
{
    for (int32_t s = 0; s < shader.GetSubShaderCount(); ++s)
    {
        SubShader* sub = shader.GetSubShader(s);
        for (int32_t p = 0; p < sub->GetPassCount(); ++p)
            if (sub->GetPass(p)->kind == kPassKindNormal)
                sub->GetPass(p)->state.PrepareRenderStates(key, materialSheet, globalSheet);
    }
}
} // namespace ShaderLab
