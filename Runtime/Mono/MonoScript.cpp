/*
 * Ties a script asset's stored names to a live script class: assembly, namespace and class name
 * are looked up, and the shared cache found for them is held by reference until it is released.
 * Loading runs Transfer first and an awake step after it, which rebuilds the cache; from then on
 * the class and type getters can answer from it. The free functions start from the other end,
 * making an asset for a known class or searching a list of instance IDs.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(MonoScript)

MonoScript::MonoScript(MemLabelIdentifier label, ObjectCreationMode mode) : TextAsset(label, mode) {}

// Covers a script that is destroyed without CleanupBeforeDestroy. After a cleanup the cache
// pointer is null and the release does nothing.
MonoScript::~MonoScript()
{
    ReleaseCache();
}

void MonoScript::CleanupBeforeDestroy()
{
    ReleaseCache();
    TextAsset::CleanupBeforeDestroy();
}

void MonoScript::AwakeAfterLoad(int32_t mode)
{
    TextAsset::AwakeAfterLoad(mode);
    if ((mode & 2) == 0)
        RebuildScriptCache();
}

void MonoScript::AwakeOnLoadingThread()
{
    RebuildScriptCache();
}

void MonoScript::RebuildScriptCache()
{
    ScriptClass* klass = FindScriptingClassInAssemblies(m_AssemblyName.c_str(), m_Namespace.c_str(), GetScriptClassName().c_str());
    ReleaseCache();
    MonoScriptCache* cache = AcquireMonoScriptCache(klass, this, m_ExecutionOrder);
    m_ScriptCache = cache;
    // This is the script's own reference, which ReleaseCache gives back.
    cache->Retain();
}

void MonoScript::ReleaseCache()
{
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* cache = m_ScriptCache;
        // Cleared before the release, so neither a repeated call nor code reached from Release
        // finds the old pointer.
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

ScriptClass* MonoScript::GetScriptClass() const
{
    return m_ScriptCache ? m_ScriptCache->GetClass() : nullptr;
}

int32_t MonoScript::GetScriptType() const
{
    return m_ScriptCache ? m_ScriptCache->GetScriptType() : kScriptTypeNotInitialized;
}

// Namespace "Game" and class "Player" give "Game.Player"; without a namespace there is no leading
// dot.
core::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

// Sets the names only. A cache resolved earlier keeps its class until RebuildScriptCache runs.
void MonoScript::Init(const core::string& className, const core::string& nameSpace, const core::string& assemblyName)
{
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
}

void MonoScript::TransferSafeRead(transfer::SafeRead& t)
{
    Transfer(t);
    // Version 1 data names its assembly by an identifier instead.
    if (t.StoredVersionAtMost(1))
    {
        // Read after the common fields, so the converted name replaces whatever they left in
        // m_AssemblyName.
        core::string identifier;
        t.Transfer(identifier, "m_AssemblyIdentifier");
        if (t.DidReadLastProperty())
            ConvertAssemblyIdentifier(identifier, m_AssemblyName, m_Namespace);
    }
}
void MonoScript::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void MonoScript::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void MonoScript::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void MonoScript::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void MonoScript::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }

// An ordinary identifier leaves nameSpace untouched: "Tools" gives "Assembly - Tools.dll" and
// keeps the namespace already read.
void ConvertAssemblyIdentifier(const core::string& identifier, core::string& assemblyName, core::string& nameSpace)
{
    if (identifier == "Orvex Engine Special")
    {
        assemblyName = "OrvexEngine.dll";
        nameSpace = "OrvexEngine";
    }
    else if (identifier == "Orvex Editor Special")
    {
        assemblyName = "OrvexEditor.dll";
        nameSpace = "OrvexEditor";
    }
    else
        assemblyName = "Assembly - " + identifier + ".dll";
}

MonoScript* CreateMonoScriptForClass(ScriptClass* klass)
{
    MonoScript* script = Object::Produce<MonoScript>(0, kMemBaseObject); // with a new instance ID
    if (script == nullptr)
        return nullptr;
    script->ResetToDefaults();
    script->SetScriptText(core::string(), false);
    script->SetPathName(core::string());
    const char* assembly = ScriptClassGetAssemblyName(klass);
    // The class name of a nested class is its outer class, "/" and its own name.
    core::string className = GetScriptingClassName(klass);
    // Walks outwards and puts each outer name in front: C in B in A becomes "B/C", then "A/B/C".
    for (ScriptClass* outer = klass ? klass->declaringClass : nullptr; outer != nullptr; outer = outer->declaringClass)
        className = core::string(outer->name.c_str()) + "/" + className;
    script->Init(className, GetScriptingClassNamespace(klass),
                 assembly ? core::string(assembly) + ".dll" : core::string());
    if (MonoManager* manager = FindMonoManager())
        manager->AddScriptID(script->GetInstanceID());
    // Comes after Init, because the cache is looked up by the names set there.
    script->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

// Compares resolved classes, so a script without a cache is not found for a real class. The first
// match in list order wins.
MonoScript* FindMonoScriptForClass(const dynamic_array<int32_t>& scripts, ScriptClass* klass)
{
    for (int32_t id : scripts)
        if (MonoScript* script = PPtr<MonoScript>::Dereference(id))
            if (script->GetScriptClass() == klass)
                return script;
    return nullptr;
}

MonoScript* FindMonoScriptByName(const dynamic_array<int32_t>& scripts, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The last dot splits the name: "Game.UI.Menu" means class "Menu" in namespace "Game.UI".
    // Without a dot the class name alone decides, whatever the namespace.
    const char* dot = std::strrchr(name, '.');
    for (int32_t id : scripts)
    {
        MonoScript* script = PPtr<MonoScript>::Dereference(id);
        if (script == nullptr)
            continue;
        if (dot == nullptr)
        {
            if (script->GetScriptClassName() == name)
                return script;
        }
        else if (script->GetScriptClassName() == dot + 1 && script->GetNameSpace() == core::string(name, size_t(dot - name)))
            return script;
    }
    return nullptr;
}
