// MonoScript: the serialized asset that names one script class (class name, namespace,
// assembly). Loading one resolves its class through the script manager and takes a reference
// on the class's shared script cache, which behaviours then use. Also made at run time for
// classes added from code. Main thread; its cache is also resolved on the loading thread.
#pragma once

#include "Runtime/Geometry/Hash128.h"
#include "Runtime/Mono/TextAsset.h"

class MonoScriptCache;
struct ScriptClass;

class MonoScript : public TextAsset
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
public:
    static constexpr int32_t kClassID = 115;
    explicit MonoScript(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MonoScript() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void AwakeOnLoadingThread() override;
    const core::string& GetScriptClassName() const override { return m_ClassName; }
    bool QueryClassTrait() const override { return true; } // skipped by the unused-asset scan

    void RebuildScriptCache();
    void ReleaseCache();
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptClass* GetScriptClass() const;
    int32_t GetScriptType() const;
    core::string GetScriptFullClassName() const;

    void Init(const core::string& className, const core::string& nameSpace, const core::string& assemblyName);
    const core::string& GetNameSpace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    // Version 4: "m_Name", "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName", "m_Namespace",
    // "m_AssemblyName", "m_IsEditorScript".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        core::string name(GetName());
        transfer.Transfer(name, "m_Name");
        if (transfer.IsReading())
            SetName(name.c_str());
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash");
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Transfer(m_Namespace, "m_Namespace");
        transfer.Transfer(m_AssemblyName, "m_AssemblyName");
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript");
        transfer.Align();
    }
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

private:
    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache = nullptr;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

// Version 1 data names its assembly by an identifier: the engine's and the editor's special
// identifiers map to their assembly and namespace, any other X to "Assembly - X.dll".
void ConvertAssemblyIdentifier(const core::string& identifier, core::string& assemblyName, core::string& nameSpace);

MonoScript* CreateMonoScriptForClass(ScriptClass* klass);
MonoScript* FindMonoScriptForClass(const dynamic_array<int32_t>& scripts, ScriptClass* klass);
MonoScript* FindMonoScriptByName(const dynamic_array<int32_t>& scripts, const char* name);
