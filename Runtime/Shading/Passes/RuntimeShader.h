// The runtime form of a shader (ShaderLab::RuntimeShader): subshaders of passes built from the
// parsed form and the program blob, with the shader's default properties; the post-load
// resolution that gives passes their types, drops what the device cannot run, appends the
// fallback's subshaders, checks dependencies and picks the active subshader and queue; and the
// application of a pass for a draw. Built and resolved on the main thread; passes are applied on
// the thread that records rendering.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shading/Passes/PassState.h"
#include "Runtime/Shading/ShaderTags.h"

#include <cstdint>
#include <utility>

class Shader;
class ShaderPropertySheet;
struct GlobalShaderContext;
struct SerializedShader;
struct SerializedSubShader;
struct SerializedPass;

namespace ShaderLab
{
class SubProgram;
class GrabTextureCache;
}

// The chosen variants of a pass, as a device that runs no render thread receives them.
struct ShaderPass
{
    ShaderLab::SubProgram* subPrograms[ShaderLab::kStageCount] = {};
};

namespace ShaderLab
{
enum PassKind : int32_t
{
    kPassKindNormal = 0,
    kPassKindGrab = 2,
};

enum : uint32_t
{
    kPassFlagSoftVegetation = 1u << 0,
    kPassFlagOnlyDirectional = 1u << 1,
};

class Pass
{
public:
    explicit Pass(int32_t kind);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // Plain counts: passes are shared and released only while shaders are parsed and destroyed.
    void Retain() { ++m_RefCount; }
    void Release();
    int32_t GetRefCount() const { return m_RefCount; }

    void ComputeTypeAndFlags();
    // Grab passes need non-power-of-two render textures; normal passes a vertex and a fragment
    // program and blending the device can do. Prints why not.
    bool IsSupported(const char* shaderName) const;
    int32_t GetRenderPathSlot() const;

    // Sets the pass up for a draw; the chosen vertex variant's channel mask, or -1.
    int32_t ApplyPass(uint32_t stateKey, const ShaderPropertySheet* sheet, GlobalShaderContext& context, Shader* shader, GrabTextureCache* grabCache,
                      SubProgram* chosen[kStageCount]);
    // xxHash32 of the pass, the keywords and the parameter values its variants for those keywords
    // would read.
    uint32_t ComputeVariantParameterHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* sheet, const GlobalShaderContext& context);

    PassState state;
    core::string name;
    int32_t kind;
    uint32_t flags = 0;
    ShaderTagMap tags;
    FastPropertyName grabTextureName;
    dynamic_array<int32_t> usedNames; // sorted
    bool hasInstancingVariant = false;

private:
    int32_t m_RefCount = 1;
};

class SubShader
{
public:
    SubShader();
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // The caller has given the pass its reference.
    void AddPass(Pass* pass);
    // Room for the passes a build will add, taken once before them.
    void ReservePasses(size_t count) { m_Passes.reserve(count); }
    size_t GetPassCapacity() const { return m_Passes.capacity(); }
    // Appends (with a reference each) the passes of that name, in order.
    void FindPassesByName(const char* name, dynamic_array<Pass*>& out) const;
    int32_t GetPassCount() const { return static_cast<int32_t>(m_Passes.size()); }
    Pass* GetPass(int32_t index) const { return m_Passes[static_cast<size_t>(index)]; }
    // Drops passes the device cannot run (and the passes of their types or render paths); false
    // when the whole subshader must go.
    bool RemoveUnsupportedPasses(const char* shaderName);
    void ComputeSummary(const Shader* shader);
    int32_t FindShadowCasterPass() const;
    // Shares the passes, tags, LOD and shadow fields; the summary starts over.
    SubShader* Copy() const;

    ShaderTagMap tags;
    int32_t lod = 0;
    uint32_t renderPathMask = 0;
    bool hasForwardAdd = false, forwardBaseOnlyDirectional = false, forwardAddShadows = false, usesLighting = false;
    bool castsShadows = true;
    int32_t shadowCasterPassIndex = -1;
    int32_t queue = -1;

private:
    dynamic_array<Pass*> m_Passes;
};

class RuntimeShader
{
public:
    RuntimeShader();
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    int32_t GetSubShaderCount() const { return static_cast<int32_t>(m_SubShaders.size()); }
    SubShader* GetSubShader(int32_t index) const { return m_SubShaders[static_cast<size_t>(index)]; }
    void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
    void ReserveSubShaders(size_t count) { m_SubShaders.reserve(count); }
    size_t GetSubShaderCapacity() const { return m_SubShaders.capacity(); }
    SubShader* GetActiveSubShader() const { return m_SubShaders.empty() ? nullptr : m_SubShaders[static_cast<size_t>(activeSubShader)]; }

    void RemoveUnsupportedSubShaders();
    void DiscardUnsupportedSubShaders();
    void ApplyFallback(Shader* shader);
    void ResolveDependencies(Shader* shader);
    void ResolveSubShaders(const Shader* shader);
    Pass* FindShadowCasterPass(int32_t* index) const;
    ShaderTagID GetTag(ShaderTagID tag, bool activeOnly) const;
    int32_t GetSubShaderQueue(int32_t index) const;
    const core::string* FindDependency(const char* dependencyName) const;
    ShaderPropertySheet* CopyDefaultProperties(MemLabelIdentifier label) const;

    ShaderPropertySheet& GetDefaultProperties() { return *m_DefaultProperties; }
    const ShaderPropertySheet& GetDefaultProperties() const { return *m_DefaultProperties; }

    int32_t pathSubShaders[6] = { -1, -1, -1, -1, -1, -1 };
    int32_t activeSubShader = 0;
    int32_t queue = 2000;
    int32_t maximumLOD = -1;
    bool ignoreProjector = false;
    int32_t disableBatching = 0;
    bool usesLighting = false;
    dynamic_array<int32_t> stateProperties; // the names pass render states follow
    core::string name, customEditorName, fallbackName;
    dynamic_array<std::pair<core::string, core::string>> dependencies;

private:
    dynamic_array<SubShader*> m_SubShaders;
    dynamic_array<SubShader*> m_SetAside;
    ShaderPropertySheet* m_DefaultProperties;
};

// The global maximum LOD (2147483647 unless set) and the pipeline name subshaders may ask for.
int32_t GetGlobalMaximumLOD();
void SetGlobalMaximumLOD(int32_t lod);

// "BACKGROUND" 1000, "GEOMETRY" 2000, "ALPHATEST" 2450, "TRANSPARENT" 3000, "OVERLAY" 4000, each
// optionally followed by a signed offset; false (out untouched) otherwise.
bool ParseQueueName(const char* text, int32_t& out);

RuntimeShader* CreateShaderFromParsedForm(const SerializedShader& parsed, dynamic_array<int32_t>& dependencies, bool baked, Shader* shader);
RuntimeShader* BuildRuntimeShader(const SerializedShader& parsed, dynamic_array<int32_t>& dependencies, bool baked, Shader* shader);
SubShader* BuildSubShader(const SerializedSubShader& parsed, dynamic_array<int32_t>& dependencies, bool baked, Shader* shader);
Pass* BuildPass(const SerializedPass& parsed, Shader* shader);
Pass* BuildGrabPass(const SerializedPass& parsed);
} // namespace ShaderLab
