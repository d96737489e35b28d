// Shader: the engine object through which materials, renderers and other shaders reach a shader.
// It owns its parsed form and the running platform's decompressed program blob until the first
// use, then its runtime shader; a shader that cannot run points at the default runtime shader (the
// error shader's). Also the error and clear shaders, the lookup of shaders named by other shaders
// and the deferred reset of shaders whose programs turn out unsupported at draw time.
// Main thread; AwakeOnLoadingThread may run on the loading thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Shading/ShaderTags.h"

#include <cstdint>

class ShaderPropertySheet;
struct SerializedShader;

namespace ShaderLab
{
class RuntimeShader;
class Pass;
struct CompressedProgramBlobs;
} // namespace ShaderLab

class Shader : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Shader, NamedObject)
public:
    static constexpr int32_t kClassID = 48;

    explicit Shader(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Shader() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void AwakeOnLoadingThread() override;
    // The shader's own name (the parsed form's), apart from the object name.
    const char* GetName() const override { return m_ShaderName.c_str(); }
    void SetName(const char* name) override { m_ShaderName = name; }
    const core::string& GetShaderName() const { return m_ShaderName; }
    const char* GetObjectName() const { return NamedObject::GetName(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    void ParseIfNeeded();
    void Parse();
    void UpdateShadowCasterPass();

    ShaderLab::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    bool IsSupported() const;
    int32_t GetActiveSubShaderIndex() const;
    ShaderLab::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    ShaderLab::Pass* GetShadowCasterPassToUse(int32_t subShader, int32_t* passIndex) const;
    int32_t FindSubShaderWithTagValue(ShaderTagID name, ShaderTagID value) const;
    Shader* GetDependency(const char* name);
    ShaderPropertySheet* CreatePropertySheetFromDefaults(MemLabelIdentifier label) const;

    SerializedShader* GetParsedForm() { return m_ParsedForm; }
    const dynamic_array<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }
    dynamic_array<int32_t>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }
    // The compressed program blobs a write stores (content tools); a shader at run time holds
    // none and writes empty arrays.
    void SetCompressedProgramBlobs(const ShaderLab::CompressedProgramBlobs& blobs);
    const ShaderLab::CompressedProgramBlobs* GetCompressedProgramBlobs() const { return m_BlobsToWrite; }

    // Finds a shader named by another shader: in a baked shader's dependency list, else through
    // the shader name map (then recorded in the list). Parsed before it is returned.
    static Shader* FindShaderForReference(const char* name, dynamic_array<int32_t>& dependencies, bool baked);
    static Shader* GetErrorShader();
    // The cached error shader, never loading it (null when it is not loaded).
    static Shader* GetLoadedErrorShader();
    static Shader* GetClearShader();
    static ShaderLab::RuntimeShader* GetDefaultRuntimeShader();
    static void ReleaseDefaultRuntimeShader();
    static void ScheduleReset(Shader* shader);
    static void ScheduleReresolve(Shader* shader);
    static void ProcessPendingShaders();

private:
    void ForgetBuiltinShaderSlots();
    static void ReplaceDefaultRuntimeShader(ShaderLab::RuntimeShader* next);

    ShaderLab::RuntimeShader* m_RuntimeShader = nullptr;
    ShaderLab::Pass* m_ShadowCasterPass = nullptr;
    int32_t m_ShadowCasterPassIndex = 0;
    core::string m_ShaderName;
    dynamic_array<uint8_t> m_ProgramBlob;
    dynamic_array<int32_t> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_ParsePending = false;
    // Set while the runtime shader is built: a use pass or fallback that names this shader (or a
    // shader naming it back) finds it without a runtime shader instead of parsing it again.
    bool m_Parsing = false;
    SerializedShader* m_ParsedForm = nullptr;
    ShaderLab::CompressedProgramBlobs* m_BlobsToWrite = nullptr;
};

// The shader's object name, else its shader name, else "<unknown shader>": the name messages use.
const char* GetShaderNameForMessages(const Shader* shader);

void RegisterShaderClass();
// Forgets the static state the shader module keeps (error and clear shader caches, pending lists).
void CleanupShaderStatics();
// Drops the shaders waiting to be reset or resolved again (the shutdown's objects go next).
void ClearShaderPendingLists();
