// Fixtures of the shading tests: a null device whose GPU programs are fake (a program whose code
// holds "unsupported" refuses itself, one holding "refuse" is not made; the names after "reads:"
// are reported as the names the program reads), parsed shaders built in code, shader and material objects
// that are destroyed with their scope, and an error shader served as the built-in resource.
#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Serialized/SerializedShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/Shading.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace shadertest
{
inline void EnsureShading()
{
    static bool registered = (AddClassRegistrationFunction(&RegisterShadingClasses), true);
    (void)registered;
    EnsureObjectModel();
}

class ProgramDevice : public gfxtest::NullGfxDeviceBase
{
public:
    explicit ProgramDevice(RendererKind kind) { m_Renderer = kind; }
    GpuProgram* CreateGpuProgram(int, const GpuProgramSource& source, CreateGpuProgramOutput& output) override
    {
        ++created;
        sources.push_back(source.text);
        handed.push_back(Handed{ output.parameters, {}, output.usedNames.empty() });
        std::copy(std::begin(output.channelMap), std::end(output.channelMap), handed.back().channelMap);
        const size_t reads = source.text.find("reads:");
        if (reads != std::string::npos)
        {
            std::istringstream names(source.text.substr(reads + 6));
            std::string name;
            while (names >> name)
                output.usedNames.push_back(FastPropertyName::IndexOf(name.c_str()).index);
        }
        // "refuse": the device makes no program at all (each choice asks again).
        if (source.text.find("refuse") != std::string::npos)
            return nullptr;
        GpuProgram* program = new GpuProgram();
        program->m_ProgramKind = programKind;
        program->m_NotSupported = source.text.find("unsupported") != std::string::npos ? 1 : 0;
        made.push_back(program);
        return program;
    }
    void DestroyGpuProgram(GpuProgram* program) override
    {
        ++destroyed;
        made.erase(std::remove(made.begin(), made.end(), program), made.end());
        delete program;
    }
    // Whether the program is one this device made and still holds.
    bool Holds(const GpuProgram* program) const { return program != nullptr && std::find(made.begin(), made.end(), program) != made.end(); }
    void SetShadersMainThread(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void*) override
    {
        Count("SetShadersMainThread");
        lastPass = pass;
        lastSheet = sheet;
    }
    // What each creation was handed besides the code.
    struct Handed
    {
        ProgramParamLayout parameters;
        int32_t channelMap[8];
        bool noNamesYet;
    };
    int created = 0, destroyed = 0;
    std::vector<std::string> sources;
    std::vector<Handed> handed;
    std::vector<const GpuProgram*> made;
    int32_t programKind = 0;
    ShaderPass lastPass;
    const ShaderPropertySheet* lastSheet = nullptr;
};

// The device installed as the main device for the scope, the capabilities saved and restored.
class ShaderDeviceScope
{
public:
    explicit ShaderDeviceScope(RendererKind kind = kRendererNone) : device(kind), m_Previous(GetMainGfxDevice()), m_Caps(GetGraphicsCapabilities())
    {
        SetMainGfxDevice(&device);
    }
    ~ShaderDeviceScope()
    {
        gfxtest::GiveBackMainDevice(&device, m_Previous);
        GetGraphicsCapabilities() = m_Caps;
    }
    ProgramDevice device;

private:
    GfxDevice* m_Previous;
    GraphicsCaps m_Caps;
};

// The keyword set of a text of names, registering names not seen before.
inline ShaderKeywordSet Keywords(const char* text)
{
    ShaderKeywordSet set;
    ParseKeywordText(core::string(text), set);
    return set;
}

inline SerializedSubProgram Variant(const char* keywords, const char* code = "", int32_t type = 0)
{
    SerializedSubProgram sub;
    ParseKeywordText(core::string(keywords), sub.m_KeywordSet);
    sub.m_Code.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + std::strlen(code));
    sub.m_GpuProgramType = type;
    return sub;
}

inline SerializedPass NormalPass(const char* name, const std::vector<SerializedSubProgram>& vertex, const std::vector<SerializedSubProgram>& fragment,
                                 const char* lightMode = nullptr)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassNormal;
    pass.m_State.m_Name = name;
    if (lightMode != nullptr)
        pass.m_State.m_Tags.tags[kShaderTagLightMode] = GetShaderTagID(lightMode);
    pass.m_ProgramMask = (vertex.empty() ? 0u : 2u) | (fragment.empty() ? 0u : 4u);
    for (const SerializedSubProgram& v : vertex)
        pass.programs[1].m_SubPrograms.push_back(v);
    for (const SerializedSubProgram& f : fragment)
        pass.programs[2].m_SubPrograms.push_back(f);
    return pass;
}

// A pass with one variant of each stage for no keywords.
inline SerializedPass SimplePass(const char* name, const char* lightMode = nullptr)
{
    return NormalPass(name, { Variant("") }, { Variant("") }, lightMode);
}

// A forward base pass drawn opaque and two-sided, one OpenGL ES 3 variant per keyword text and
// GLSL source, reading the given mesh channels (the position alone by default).
inline SerializedPass GLSLPass(const std::vector<std::pair<const char*, std::string>>& variants, bool instancing = false,
                               const std::vector<int32_t>& channels = { 0 })
{
    constexpr int32_t kGLSLES3 = 4; // the OpenGL ES 3 device's program kind
    SerializedPass pass;
    pass.m_Type = kSerializedPassNormal;
    pass.m_State.m_Name = "base";
    pass.m_State.m_Tags.tags[kShaderTagLightMode] = GetShaderTagID("FORWARDBASE");
    pass.m_State.rtBlend[0].colMask = SerializedShaderFloatValue(15);
    pass.m_State.rtBlend[0].srcBlend = pass.m_State.rtBlend[0].srcBlendAlpha = SerializedShaderFloatValue(1);
    pass.m_State.rtBlend[0].destBlend = pass.m_State.rtBlend[0].destBlendAlpha = SerializedShaderFloatValue(0);
    pass.m_State.zWrite = SerializedShaderFloatValue(1);
    pass.m_State.zTest = SerializedShaderFloatValue(4);
    pass.m_State.culling = SerializedShaderFloatValue(0);
    pass.m_State.stencilReadMask = pass.m_State.stencilWriteMask = SerializedShaderFloatValue(255);
    for (SerializedStencilOp* op : { &pass.m_State.stencilOp, &pass.m_State.stencilOpFront, &pass.m_State.stencilOpBack })
        op->comp = SerializedShaderFloatValue(8);
    pass.m_HasInstancingVariant = instancing;
    pass.m_ProgramMask = 2u | 4u;
    for (const auto& v : variants)
    {
        SerializedSubProgram sub = Variant(v.first, v.second.c_str(), kGLSLES3);
        // Targets from 12 on are the program's vertex inputs, in channel order.
        for (int32_t channel : channels)
            sub.m_Channels.AddBinding(channel, 12 + channel);
        pass.programs[1].m_SubPrograms.push_back(sub);
        pass.programs[2].m_SubPrograms.push_back(sub);
    }
    return pass;
}

inline SerializedShader ShaderWith(const char* name, const std::vector<std::vector<SerializedPass>>& subShaders)
{
    SerializedShader parsed;
    parsed.m_Name = name;
    for (const auto& passes : subShaders)
    {
        SerializedSubShader sub;
        for (const SerializedPass& pass : passes)
            sub.m_Passes.push_back(pass);
        parsed.m_SubShaders.push_back(sub);
    }
    return parsed;
}

inline void AddProperty(SerializedShader& parsed, const char* name, int32_t type, float x, float y = 0, float z = 0, float w = 0, uint32_t flags = 0)
{
    SerializedProperty property;
    property.m_Name = name;
    property.m_Type = type;
    property.m_Flags = flags;
    property.m_DefValue[0] = x;
    property.m_DefValue[1] = y;
    property.m_DefValue[2] = z;
    property.m_DefValue[3] = w;
    parsed.m_PropInfo.m_Props.push_back(property);
}

// Objects made by a test and destroyed with it, last made first.
class Objects
{
public:
    Objects() { EnsureShading(); }
    ~Objects()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }
    Shader* MakeShader(const SerializedShader& parsed)
    {
        Shader* shader = Object::Produce<Shader>();
        *shader->GetParsedForm() = parsed;
        shader->ParseIfNeeded();
        if (shader->GetRuntimeShader() == nullptr || shader->GetRuntimeShader() == Shader::GetDefaultRuntimeShader())
            shader->Parse();
        shader->UpdateShadowCasterPass();
        Keep(shader);
        return shader;
    }
    Material* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        Keep(material);
        return material;
    }
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

private:
    std::vector<int32_t> m_Objects;
};

// A script mapper holding the given shaders, installed for the scope.
class MapperScope
{
public:
    explicit MapperScope(Objects& objects) : m_Previous(GetGameManager(kScriptMapperSlot))
    {
        mapper = objects.Keep(Object::Produce<ScriptMapper>());
        SetGameManager(kScriptMapperSlot, mapper);
    }
    ~MapperScope() { SetGameManager(kScriptMapperSlot, m_Previous); }
    ScriptMapper* mapper;

private:
    Object* m_Previous;
};

// A persistent manager that serves one shader as the engine's error shader resource, and loads
// it again (under the same instance ID) when it was destroyed, as the resource file would.
class ErrorShaderManager : public RecordingPersistentManager
{
public:
    explicit ErrorShaderManager(Objects& objects) : m_Objects(objects) {}
    int32_t errorShaderID = 0;
    int32_t GetPersistentInstanceID(const char* path, int64_t localIdentifier) override
    {
        return std::string(path) == "Library/orvex default resources" && localIdentifier == 17 ? errorShaderID : 0;
    }
    Object* FindOrLoadObject(int32_t instanceID) override
    {
        RecordingPersistentManager::FindOrLoadObject(instanceID);
        return instanceID != 0 && instanceID == errorShaderID ? Load(instanceID) : nullptr;
    }
    Shader* Load(int32_t instanceID)
    {
        Shader* shader = m_Objects.Keep(Object::Produce<Shader>(instanceID));
        *shader->GetParsedForm() = ShaderWith("Hidden/InternalErrorShader", { { SimplePass("") } });
        shader->SetName("Internal-ErrorShader");
        errorShaderID = shader->GetInstanceID();
        return shader;
    }

private:
    Objects& m_Objects;
};

// An error shader (one pass whose programs draw) installed as the built-in resource for the scope.
class ErrorShaderScope
{
public:
    explicit ErrorShaderScope(Objects& objects) : m_Manager(objects), m_Scope(&m_Manager)
    {
        // Stored objects have positive instance IDs (only those are loaded on demand).
        static int32_t s_NextID = 0x3F000001;
        m_Manager.Load(s_NextID);
        s_NextID += 2;
        InitializeBuiltinResources();
        errorShader = Shader::GetErrorShader();
    }
    ~ErrorShaderScope()
    {
        Shader::ReleaseDefaultRuntimeShader();
        CleanupShaderStatics();
        GetBuiltinResources().UnloadAll();
    }
    Shader* errorShader = nullptr;

private:
    ErrorShaderManager m_Manager;
    ScopedPersistentManager m_Scope;
};
} // namespace shadertest
