// The script manager (game manager 5, "MonoManager", class ID 116): starts and stops the script
// runtime, loads the assemblies named in m_AssemblyNames, and keeps the tables through which
// native code meets script code: the core-library classes the engine needs, the managed class
// of every native engine type and back, and the shared script caches. Main thread; the
// script-cache registry is also used from loading threads and is locked.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/GameManager.h"

#include <map>
#include <mutex>
#include <vector>

class MonoScriptCache;
class MonoScript;

struct CommonScriptingClasses
{
    ScriptImage* engineImage;
    ScriptClass* enumClass;
    ScriptClass* ienumerator;
    ScriptClass* object;
    ScriptClass* valueType;
    ScriptClass* attribute;
    ScriptClass* intPtr;
    ScriptClass* uInt16;
    ScriptClass* uInt32;
    ScriptClass* uInt64;
    ScriptClass* int16;
    ScriptClass* int32;
    ScriptClass* int64;
    ScriptClass* boolean;
    ScriptClass* multicastDelegate;
    ScriptClass* attributeUsageAttribute;
    ScriptClass* hashtable;
    ScriptClass* arrayList;
    ScriptClass* dateTime;
    ScriptClass* idictionary;
    ScriptClass* ilist;
    ScriptClass* sByte;
    ScriptClass* byte;
    ScriptClass* charClass;
    ScriptClass* string;
    ScriptClass* single;
    ScriptClass* floatArray;
    ScriptClass* doubleClass;
    ScriptMethod* ienumeratorMoveNext;
    ScriptMethod* ienumeratorCurrent;
    ScriptMethod* idisposableDispose;
};

// Not a registered type of its own: MonoManager is registered with GlobalGameManager as base.
class ScriptingManager : public GlobalGameManager
{
public:
    explicit ScriptingManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ScriptingManager() override;
    virtual int32_t ScriptingManagerExtra() const { return 0; }

    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }
    ScriptClass* ClassForNativeType(const RuntimeTypeInfo* type) const;
    const RuntimeTypeInfo* NativeTypeForClass(const ScriptClass* klass) const;
    void RebuildClassTables();

    // Script caches, keyed by the bitwise complement of the class pointer.
    MonoScriptCache* FindScriptCache(uint64_t key);
    void RegisterScriptCache(MonoScriptCache* cache);
    void ReleaseScriptCacheEntry(uint64_t key);
    size_t GetScriptCacheCount();

    dynamic_array<int32_t>& GetScriptIDs() { return m_Scripts; }
    void AddScriptID(int32_t instanceID); // sorted, no duplicate

protected:
    dynamic_array<int32_t> m_Scripts; // instance IDs of MonoScript assets
    CommonScriptingClasses m_CommonClasses = {};
    std::vector<ScriptClass*> m_NativeTypeClasses;
    std::mutex m_CacheMutex;
    std::map<uint64_t, MonoScriptCache*> m_ScriptCaches;
    std::vector<std::pair<ScriptClass*, const RuntimeTypeInfo*>> m_ClassToNativeType;

    friend void FillCommonScriptingClasses(ScriptingManager& manager);
};

class MonoManager : public ScriptingManager
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 116;
    explicit MonoManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MonoManager() override;

    void AwakeAfterLoad(int32_t mode) override;
    void LoadAssemblies();

    dynamic_array<core::string>& GetAssemblyNames() { return m_AssemblyNames; }
    ScriptImage* GetAssemblyImage(size_t index) const { return index < m_Images.size() ? m_Images[index] : nullptr; }
    size_t GetAssemblyCount() const { return m_Images.size(); }
    int32_t FindAssemblyImageIndex(const ScriptImage* image) const;

    // Serialized form, version 2: "m_Scripts" (references to script assets), "m_AssemblyNames"
    // (vector of string).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

private:
    dynamic_array<core::string> m_AssemblyNames;
    std::vector<ScriptImage*> m_Images;
};

MonoManager& GetMonoManager();
MonoManager* FindMonoManager();
const CommonScriptingClasses& GetCommonScriptingClasses();

// The class in the loaded assemblies: "mscorlib.dll" is the core library; else every image
// whose assembly name matches (equal, or equal without folder and extension), in list order.
ScriptClass* FindScriptingClassInAssemblies(const char* assembly, const char* nameSpace, const char* name);
bool AssemblyNameMatches(const char* imageName, const char* wanted);
// The managed class of a native engine type name, tried in the engine namespaces in order.
ScriptClass* FindEngineScriptingClass(const char* name);
ScriptClass* ScriptingClassForNativeType(const RuntimeTypeInfo* type);
const RuntimeTypeInfo* NativeTypeForScriptingClass(const ScriptClass* klass);

// Runtime start and stop.
bool StartScriptRuntime(const char* configDirectory, const char* dataDirectory, int argc, const char* const* argv);
void StopScriptRuntime();
// What the loader asks of the host: a produced behaviour's script before its fields are read,
// the per-thread script context its after-load calls clear, awake buckets and execution
// orders, a behaviour's script type; and clones waking through the awake queue. Run by
// StartScriptRuntime; cleared by StopScriptRuntime.
void InstallScriptLoadingHooks();
// The log pipeline's stack-trace provider for entries that ask for script stack traces.
void ScriptStackTraceForLog(const core::string& message, core::string& stackTrace, core::string& consoleStackTrace,
                            int32_t errorNumber, core::string& file, int32_t* line, uint32_t mode, int32_t instanceID);

// The player loop's script hook (slot 51): SendMouseEvents.DoSendMouseEvents(1) while the build
// settings' "usesOnMouseEvents" is set (the caller passes the flag); nothing without the row.
void RunScriptFrameHook(bool usesOnMouseEvents);

// Attribute queries through AttributeHelperEngine (exceptions logged by the call).
ScriptClass* GetParentTypeDisallowingMultipleInclusion(ScriptClass* klass);
ScriptRef<ScriptArray> GetRequiredComponents(ScriptClass* klass);
int32_t GetDefaultExecutionOrderFor(ScriptClass* klass);

// The owner of the three attribute queries: a stateless object the player start-up creates and
// the player shutdown frees.
class ManagedAttributeManager
{
public:
    ScriptClass* GetParentTypeDisallowingMultipleInclusion(ScriptClass* klass) const
    {
        return ::GetParentTypeDisallowingMultipleInclusion(klass);
    }
    ScriptRef<ScriptArray> GetRequiredComponents(ScriptClass* klass) const { return ::GetRequiredComponents(klass); }
    int32_t GetDefaultExecutionOrderFor(ScriptClass* klass) const { return ::GetDefaultExecutionOrderFor(klass); }
};
void CreateManagedAttributeManager();
void DestroyManagedAttributeManager();
ManagedAttributeManager* GetManagedAttributeManager(); // null before creation and after shutdown
// What the engine's callers ask the attribute queries through: the player's manager while it
// exists; before the player's start-up and after its shutdown (tools, tests) one kept for the
// process, which answers the same, the object carrying no state.
const ManagedAttributeManager& GetAttributeQueries();
