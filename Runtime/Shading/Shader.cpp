/*
 * Turns a stored shader into one that can be drawn with. Loading marks the shader as pending,
 * ParseIfNeeded builds its runtime shader from the parsed form and then frees that form, and
 * UpdateShadowCasterPass finds the shadow pass. Shaders that fail to build share one static
 * default runtime shader, taken from the built-in error shader, so code that frees or swaps a
 * runtime shader has to compare against that shared pointer first. Shaders found unsupported later
 * are queued and handled together in ProcessPendingShaders.
 */
#include "Runtime/Shading/Shader.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Passes/ShaderProgramBlob.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Serialized/SerializedShader.h"

#include <algorithm>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(Shader)

namespace shader_detail
{
ShaderLab::RuntimeShader* s_DefaultRuntimeShader = nullptr;
Shader* s_ErrorShader = nullptr;
Shader* s_ClearShader = nullptr;
bool s_ShaderLabInitialized = false;
// Both lists hold instance ids, not pointers, so a shader destroyed while it waits is simply not
// found when the list is processed.
dynamic_array<int32_t>* s_PendingReset = nullptr;
dynamic_array<int32_t>* s_PendingReresolve = nullptr;

dynamic_array<int32_t>& PendingList(dynamic_array<int32_t>*& list)
{
    if (list == nullptr)
        list = ORVEX_NEW(dynamic_array<int32_t>, kMemShader)(kMemShader);
    return *list;
}

void FreePendingLists()
{
    ORVEX_DELETE(s_PendingReset, kMemShader);
    ORVEX_DELETE(s_PendingReresolve, kMemShader);
    s_PendingReset = s_PendingReresolve = nullptr;
}

StaticInitCleanupRegistration s_PendingListsRegistration(nullptr, [](void*) { FreePendingLists(); }, 0);

// The one-time set-up of the shader runtime, undone at graphics shutdown.
void InitializeShaderLab()
{
    if (s_ShaderLabInitialized)
        return;
    s_ShaderLabInitialized = true;
    ShaderLab::SetGlobalMaximumLOD(2147483647);
}

Shader* FetchBuiltinShader(const char* name)
{
    Object* object = FindBuiltinResource(GetBuiltinResources(), Shader::GetTypeStatic(), core::string(name));
    return dynamic_pptr_cast<Shader>(object);
}

bool IsLegacyNameOf(const char* name, const core::string& shaderName)
{
    const char* replacement = GetReplacementShaderName(name);
    return replacement != nullptr && shaderName == replacement;
}

// Frees the runtime shader unless it is the shared default, which other shaders may still point
// at, and nulls the caller's pointer in both cases so that it can't be freed again.
void DestroyOwnRuntimeShader(ShaderLab::RuntimeShader*& runtime)
{
    if (runtime != nullptr && runtime != s_DefaultRuntimeShader)
        ORVEX_DELETE(runtime, kMemShader);
    runtime = nullptr;
}
} // namespace shader_detail

using namespace shader_detail;

const char* GetShaderNameForMessages(const Shader* shader)
{
    if (shader == nullptr)
        return "<unknown shader>";
    const char* objectName = shader->GetObjectName();
    return objectName != nullptr && objectName[0] != '\0' ? objectName : shader->GetShaderName().c_str();
}

// ---- Lifetime

Shader::Shader(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_ProgramBlob(kMemShader), m_Dependencies(kMemShader)
{
    if (s_DefaultRuntimeShader == nullptr)
        InitializeShaderLab();
    m_RuntimeShader = s_DefaultRuntimeShader;
    m_ParsedForm = ORVEX_NEW(SerializedShader, kMemShader)();
    if (mode != kCreateObjectFromNonMainThread)
        UpdateShadowCasterPass();
}

Shader::~Shader()
{
    // CleanupBeforeDestroy clears the slots itself and nulls the runtime shader and the parsed
    // form, so the deletes below don't free those twice. The blobs to write are freed only here.
    if (!HasRunCleanupBeforeDestroy())
        ForgetBuiltinShaderSlots();
    DestroyOwnRuntimeShader(m_RuntimeShader);
    ORVEX_DELETE(m_ParsedForm, kMemShader);
    ORVEX_DELETE(m_BlobsToWrite, kMemShader);
}

void Shader::ForgetBuiltinShaderSlots()
{
    // Without this the static caches would point at a destroyed shader. Once they are null, the
    // next GetErrorShader or GetClearShader fetches the built-in again.
    if (s_ErrorShader == this)
        s_ErrorShader = nullptr;
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
}

void Shader::CleanupBeforeDestroy()
{
    ForgetBuiltinShaderSlots();
    // If this is the error shader, its runtime shader is normally the shared default and survives
    // here; ReplaceDefaultRuntimeShader frees it when the default changes.
    DestroyOwnRuntimeShader(m_RuntimeShader);
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    ORVEX_DELETE(m_ParsedForm, kMemShader);
    m_ParsedForm = nullptr;
    Material::ResetShaderPointers(this);
    NamedObject::CleanupBeforeDestroy();
}

void Shader::AwakeAfterLoad(int32_t /*mode*/) { ParseIfNeeded(); }

void Shader::AwakeOnLoadingThread()
{
    // A freshly read shader still has the default from its constructor. Clearing it and marking
    // the parse as pending leaves the build, which may look up and parse other shaders, to
    // ParseIfNeeded. A shader with its own runtime shader is left alone.
    if (m_RuntimeShader == s_DefaultRuntimeShader)
    {
        m_RuntimeShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_ParsePending = true;
    }
}

// ---- Serialized form

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    // Remapping only concerns object references, so that pass handles the name and the dependency
    // list and skips the parsed form, the blobs and the baked flag.
    constexpr bool kRemap = std::is_same_v<TransferFunction, transfer::RemapPPtr>;
    core::string objectName(NamedObject::GetName());
    transfer.Transfer(objectName, "m_Name");
    if (transfer.IsReading())
        NamedObject::SetName(objectName.c_str());
    if constexpr (!kRemap)
    {
        // The parsed form lives until the shader is parsed; a write after that stores an empty one.
        if (transfer.IsReading() && m_ParsedForm == nullptr)
            m_ParsedForm = ORVEX_NEW(SerializedShader, kMemShader)();
        if (m_ParsedForm != nullptr)
            transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
        else
        {
            SerializedShader empty;
            transfer.Transfer(empty, "m_ParsedForm");
        }
        ShaderLab::CompressedProgramBlobs blobs;
        if (transfer.IsWriting() && m_BlobsToWrite != nullptr)
            blobs = *m_BlobsToWrite;
        transfer.Transfer(blobs.platforms, "platforms");
        transfer.Transfer(blobs.offsets, "offsets");
        transfer.Transfer(blobs.compressedLengths, "compressedLengths");
        transfer.Transfer(blobs.decompressedLengths, "decompressedLengths");
        transfer.Transfer(blobs.compressedBlob, "compressedBlob");
        transfer.Align();
        if (transfer.IsReading())
        {
            m_ProgramBlob.clear();
            ShaderLab::DecompressProgramBlob(blobs, m_ProgramBlob);
        }
    }
    dynamic_array<PPtr<Shader>> dependencies(kMemTempAlloc);
    for (int32_t id : m_Dependencies)
        dependencies.push_back(PPtr<Shader>(id));
    transfer.Transfer(dependencies, "m_Dependencies");
    // The id list is rebuilt on a read, and on a remap only when the remapper reports that it
    // writes back; a plain write leaves the member as it was.
    bool writeBack = transfer.IsReading();
    if constexpr (kRemap)
        writeBack = transfer.WritesBack();
    if (writeBack)
    {
        m_Dependencies.clear();
        for (const PPtr<Shader>& dependency : dependencies)
            m_Dependencies.push_back(dependency.GetInstanceID());
    }
    if constexpr (!kRemap)
    {
        // A stored shader is marked as baked whatever the member says, so after loading
        // FindShaderForReference searches the stored dependencies rather than the shader name map.
        bool baked = transfer.IsWriting() ? true : m_ShaderIsBaked;
        transfer.Transfer(baked, "m_ShaderIsBaked");
        if (transfer.IsReading())
            m_ShaderIsBaked = baked;
        transfer.Align();
    }
}

void Shader::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
void Shader::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void Shader::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void Shader::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void Shader::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void Shader::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }

void Shader::SetCompressedProgramBlobs(const ShaderLab::CompressedProgramBlobs& blobs)
{
    if (m_BlobsToWrite == nullptr)
        m_BlobsToWrite = ORVEX_NEW(ShaderLab::CompressedProgramBlobs, kMemShader)();
    *m_BlobsToWrite = blobs;
}

// ---- Parsing

void Shader::ParseIfNeeded()
{
    // The runtime shader is null while it is being built, which would ask for another parse if
    // m_Parsing were not tested as well.
    if (m_Parsing || (!m_ParsePending && m_RuntimeShader != nullptr))
        return;
    Parse();
    UpdateShadowCasterPass();
}

void Shader::Parse()
{
    if (m_Parsing)
        return;
    m_ParsePending = false;
    DestroyOwnRuntimeShader(m_RuntimeShader);
    SerializedShader empty;
    const SerializedShader& parsed = m_ParsedForm != nullptr ? *m_ParsedForm : empty;
    // The name is set before the build so that a shader parsed in the meantime, which refers back
    // to this one, can find it by name in its dependency list. An empty stored name keeps the
    // current one.
    if (!parsed.m_Name.empty())
        m_ShaderName = parsed.m_Name;
    m_Parsing = true;
    m_RuntimeShader = ShaderLab::CreateShaderFromParsedForm(parsed, m_Dependencies, m_ShaderIsBaked, this);
    m_Parsing = false;
    // The reference named parsed may point at this object, so it must not be used from here on.
    // Calling Parse again without a new read would build from an empty form.
    ORVEX_DELETE(m_ParsedForm, kMemShader);
    m_ParsedForm = nullptr;
    m_ProgramBlob = dynamic_array<uint8_t>(kMemShader);
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (m_RuntimeShader == nullptr)
    {
        PrintToConsole("WARNING: Shader ");
        PrintToConsole("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        // The shader keeps its name but uses the shared default, which is null as long as no error
        // shader has been loaded. IsSupported recognises this state by comparing the pointers.
        m_RuntimeShader = s_DefaultRuntimeShader;
    }
}

void Shader::UpdateShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (m_RuntimeShader == nullptr)
        return;
    m_RuntimeShader->ResolveSubShaders(this);
    m_ShadowCasterPass = m_RuntimeShader->FindShadowCasterPass(&m_ShadowCasterPassIndex);
}

// ---- Queries

bool Shader::IsSupported() const { return m_RuntimeShader != s_DefaultRuntimeShader; }

int32_t Shader::GetActiveSubShaderIndex() const { return m_RuntimeShader != nullptr ? m_RuntimeShader->activeSubShader : 0; }

// Finds the shadow pass for one subshader. With shadowCasterPassIndex 2 it writes 2 to passIndex
// and returns that subshader's pass 2; with -1 it hands out the shader-wide pass and index found
// by UpdateShadowCasterPass. A subshader number out of range, or a subshader that casts no
// shadows, gives null and leaves passIndex unwritten.
ShaderLab::Pass* Shader::GetShadowCasterPassToUse(int32_t subShader, int32_t* passIndex) const
{
    if (m_RuntimeShader == nullptr || subShader < 0 || subShader >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    const ShaderLab::SubShader* sub = m_RuntimeShader->GetSubShader(subShader);
    if (!sub->castsShadows)
        return nullptr;
    if (sub->shadowCasterPassIndex == -1)
    {
        if (passIndex != nullptr)
            *passIndex = m_ShadowCasterPassIndex;
        return m_ShadowCasterPass;
    }
    if (passIndex != nullptr)
        *passIndex = sub->shadowCasterPassIndex;
    return sub->GetPass(sub->shadowCasterPassIndex);
}

int32_t Shader::FindSubShaderWithTagValue(ShaderTagID name, ShaderTagID value) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (int32_t i = 0; i < m_RuntimeShader->GetSubShaderCount(); ++i)
    {
        const ShaderTagMap& tags = m_RuntimeShader->GetSubShader(i)->tags;
        const auto found = tags.find(name);
        if (found != tags.end() && found->second == value)
            return i;
    }
    return -1;
}

Shader* Shader::GetDependency(const char* name)
{
    if (m_RuntimeShader == nullptr)
        return nullptr;
    const core::string* shaderName = m_RuntimeShader->FindDependency(name);
    if (shaderName == nullptr || shaderName->empty())
        return nullptr;
    return FindShaderForReference(shaderName->c_str(), m_Dependencies, m_ShaderIsBaked);
}

ShaderPropertySheet* Shader::CreatePropertySheetFromDefaults(MemLabelIdentifier label) const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->CopyDefaultProperties(label) : nullptr;
}

Shader* Shader::FindShaderForReference(const char* name, dynamic_array<int32_t>& dependencies, bool baked)
{
    Shader* result = nullptr;
    // A baked shader is limited to its stored list: a name not found there gives null, and the
    // shader name map isn't asked.
    if (baked)
    {
        for (int32_t id : dependencies)
        {
            Shader* candidate = PPtr<Shader>::Dereference(id);
            if (candidate == nullptr)
                continue;
            // The shader name is taken from the parsed form during the parse, so a candidate has
            // to be parsed before its name can be compared.
            candidate->ParseIfNeeded();
            if (candidate->GetShaderName() == name || IsLegacyNameOf(name, candidate->GetShaderName()))
            {
                result = candidate;
                break;
            }
        }
        if (result == nullptr)
            return nullptr;
    }
    else
    {
        ScriptMapper* mapper = GetScriptMapper();
        result = mapper != nullptr ? mapper->FindShader(core::string(name)) : nullptr;
        if (result == nullptr)
            return nullptr;
    }
    result->ParseIfNeeded();
    // The search keeps the same shader from being recorded twice when it is named again. A baked
    // list is not extended.
    if (!baked && std::find(dependencies.begin(), dependencies.end(), result->GetInstanceID()) == dependencies.end())
        dependencies.push_back(result->GetInstanceID());
    return result;
}

// ---- The error, clear and default shaders

Shader* Shader::GetErrorShader()
{
    if (s_ErrorShader == nullptr)
    {
        s_ErrorShader = FetchBuiltinShader("Internal-ErrorShader.shader");
        if (s_ErrorShader != nullptr)
        {
            s_ErrorShader->ParseIfNeeded();
            // From here on, failed shaders share the error shader's runtime shader. If the error
            // shader itself could not be built, it already holds the current default and the call
            // changes nothing.
            ReplaceDefaultRuntimeShader(s_ErrorShader->GetRuntimeShader());
        }
    }
    return s_ErrorShader;
}

Shader* Shader::GetLoadedErrorShader() { return s_ErrorShader; }

Shader* Shader::GetClearShader()
{
    if (s_ClearShader == nullptr)
        s_ClearShader = FetchBuiltinShader("Internal-Clear.shader");
    return s_ClearShader;
}

ShaderLab::RuntimeShader* Shader::GetDefaultRuntimeShader() { return s_DefaultRuntimeShader; }

void Shader::ReplaceDefaultRuntimeShader(ShaderLab::RuntimeShader* next)
{
    ShaderLab::RuntimeShader* previous = s_DefaultRuntimeShader;
    if (previous == next)
        return;
    s_DefaultRuntimeShader = next;
    if (previous == nullptr)
        return;
    // Every shader on the old default moves to the new one (its owner, the old error shader, is
    // gone), so none of them later frees it as its own.
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(Shader::GetTypeStatic(), shaders);
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        if (shader->m_RuntimeShader == previous)
        {
            shader->m_RuntimeShader = next;
            // The old shadow pass may belong to the runtime shader deleted below, so keeping it
            // could leave a dangling pointer.
            shader->m_ShadowCasterPass = nullptr;
            shader->m_ShadowCasterPassIndex = 0;
        }
    }
    ORVEX_DELETE(previous, kMemShader);
}

void Shader::ReleaseDefaultRuntimeShader()
{
    // Shaders on the default end up with a null runtime shader. Clearing the flag lets the next
    // shader constructed run InitializeShaderLab again.
    ReplaceDefaultRuntimeShader(nullptr);
    s_ShaderLabInitialized = false;
}

// A null shader is queued as id 0, which still makes the list non-empty, so ProcessPendingShaders
// goes on to Material::ResetShaderPointers.
void Shader::ScheduleReset(Shader* shader) { PendingList(s_PendingReset).push_back(shader != nullptr ? shader->GetInstanceID() : 0); }

void Shader::ScheduleReresolve(Shader* shader) { PendingList(s_PendingReresolve).push_back(shader != nullptr ? shader->GetInstanceID() : 0); }

void Shader::ProcessPendingShaders()
{
    const bool noReset = s_PendingReset == nullptr || s_PendingReset->empty();
    const bool noReresolve = s_PendingReresolve == nullptr || s_PendingReresolve->empty();
    if (noReset && noReresolve)
        return;
    dynamic_array<int32_t>& reset = PendingList(s_PendingReset);
    dynamic_array<int32_t>& reresolve = PendingList(s_PendingReresolve);
    // This loop runs before the reset loop because it can add to the reset list: a shader with two
    // subshaders that loses both has a count of 0 and is moved to the default in the same call.
    for (int32_t id : reresolve)
    {
        Shader* shader = PPtr<Shader>::Dereference(id);
        if (shader == nullptr || shader->m_RuntimeShader == nullptr || shader->m_RuntimeShader == s_DefaultRuntimeShader)
            continue;
        shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
        if (shader->m_RuntimeShader->GetSubShaderCount() == 0)
        {
            reset.push_back(id);
            continue;
        }
        // The active subshader and the shadow caster are chosen again among what is left.
        shader->UpdateShadowCasterPass();
    }
    reresolve.clear();
    for (int32_t id : reset)
    {
        Shader* shader = PPtr<Shader>::Dereference(id);
        // An id queued twice is passed over the second time, since the first reset already left
        // the shader on the default.
        if (shader == nullptr || shader->m_RuntimeShader == s_DefaultRuntimeShader)
            continue;
        DestroyOwnRuntimeShader(shader->m_RuntimeShader);
        shader->m_RuntimeShader = s_DefaultRuntimeShader;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCasterPassIndex = 0;
    }
    reset.clear();
    Material::ResetShaderPointers(nullptr);
}

void RegisterShaderClass() { RegisterObjectClass<Shader>("Shader", Shader::kClassID); }

void CleanupShaderStatics()
{
    // Only the cached pointers are dropped; the shaders themselves aren't destroyed here.
    s_ErrorShader = nullptr;
    s_ClearShader = nullptr;
    FreePendingLists();
}

void ClearShaderPendingLists() { FreePendingLists(); }
