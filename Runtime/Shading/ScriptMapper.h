// ScriptMapper: the project-wide manager (slot 4) that maps shader names to the shaders included
// in the build, read at start-up with the other global managers and not changed afterwards; and
// the table of legacy built-in shader names with their current names. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shading/Serialized/SerializedShader.h"

#include <map>

class Shader;

struct NameToObjectMap
{
    struct Entry
    {
        PPtr<Shader> first;
        core::string second;
        static const char* GetTypeString() { return "pair"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(first, "first");
            transfer.Transfer(second, "second");
        }
    };
    // Ordered by instance ID, one entry per shader.
    dynamic_array<Entry> m_ObjectToName{ kMemResource };

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class ScriptMapper : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 94;

    explicit ScriptMapper(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ScriptMapper() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // The shader of that name, else of its current name when it is a legacy built-in name.
    Shader* FindShader(const core::string& name) const;
    Shader* FindShaderInMap(const core::string& name) const;

    // Content tools build the map before writing it.
    void AddShader(Shader* shader, const core::string& name);
    const NameToObjectMap& GetShaders() const { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

private:
    void Rebuild();

    NameToObjectMap m_Shaders;
    std::multimap<core::string, int32_t, serializedshader_detail::TextLess> m_NameToShader;
    bool m_PreloadShaders = false;
};

ScriptMapper* GetScriptMapper();
// The current name of a legacy built-in shader name (exact match), or null.
const char* GetReplacementShaderName(const char* name);
void RegisterScriptMapperClass();
