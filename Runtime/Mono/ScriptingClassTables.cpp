/*
 * Links native and script code in both directions: named native functions go to the script
 * runtime, and managed classes and methods are looked up by name and cached in heap-allocated
 * tables. Registration thunks collect in one vector until RegisterAllInternalCalls runs them; from
 * then on an added thunk also runs straight away. Each table getter builds its table on first use
 * and then enters the build and clear functions in the shared callback lists, through which the
 * table can later be rebuilt or dropped. A build fills a new table completely before it frees the
 * old one and swaps the pointer.
 */
#include "Runtime/Mono/ScriptingClassTables.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/Object.h"

#include <cstring>
#include <string>
#include <vector>

// The header's extern declaration, seen first, gives this constant external linkage. On its own a
// namespace-scope const would be local to this file, and other users of the name would fail to
// link.
const char* const kEngineAssemblyName = "OrvexEngine.dll";

namespace scriptingclasstables_detail
{
// A function-local static is constructed on the first call, so a thunk added during another
// translation unit's static initialisation already finds a live vector.
std::vector<InternalCallRegistrationThunk>& Thunks()
{
    static std::vector<InternalCallRegistrationThunk> thunks;
    return thunks;
}
// Whether the runtime's start has entered the calls of the thunks: one added later (a class
// initialised after the runtime started, as the player's object model is) enters its own at once.
bool s_CallsEntered = false;

// Null means not built yet or cleared, and that is what the getters test. The tables are owned
// here: NewZeroedTable allocates them and FreeTable releases them.
EngineScriptClassTable* s_EngineTable = nullptr;
AudioScriptClassTable* s_AudioTable = nullptr;
AnimationScriptClassTable* s_AnimationTable = nullptr;

// No constructor runs, so T has to be a plain struct of handles. The zero fill makes a field that
// a build does not set read as null.
template<class T>
T* NewZeroedTable()
{
    void* memory = AllocateMemory(sizeof(T), 16, kMemScriptManager, 0, __FILE__, __LINE__);
    std::memset(memory, 0, sizeof(T));
    return static_cast<T*>(memory);
}

// Takes the pointer by reference so that the owner's variable becomes null along with the release;
// a second call then does nothing. No destructor runs, which matches NewZeroedTable.
template<class T>
void FreeTable(T*& table)
{
    if (table != nullptr)
        FreeMemory(table, kMemScriptManager);
    table = nullptr;
}

// Keeps a function from being called twice per pass over the list. Getters register again after
// every clear, so repeats are normal here. A null function is skipped, which lets a caller
// register only one half of a pair.
void AddUnique(ScriptingClassCallbackList& list, void (*function)())
{
    if (function == nullptr)
        return;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
    {
        const CallbackListBase::Entry& entry = list.GetEntry(i);
        // The list stores functions under a generic pointer type, so the argument is cast the same
        // way before comparing. An entry that takes user data does not count as a duplicate, even
        // with the same address.
        if (!entry.takesUserData && entry.function == reinterpret_cast<CallbackListBase::GenericFunction>(function))
            return;
    }
    list.Register(function);
}
} // namespace scriptingclasstables_detail

// ---- Internal calls ------------------------------------------------------------------------------

void RegisterInternalCall(const char* fullName, const void* function)
{
    ScriptAddInternalCall(fullName, function);
}

void RegisterInternalCall(const char* fullName, const void* function, const char* kinds)
{
    ScriptAddInternalCall(fullName, function, kinds);
}

// Rows are entered in order, so when a name occurs twice the later row replaces the earlier one. A
// count of 0 enters nothing.
void RegisterInternalCalls(const InternalCallEntry* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        RegisterInternalCall(entries[i].name, entries[i].function, entries[i].kinds);
}


const void* ResolveInternalCall(const char* fullName)
{
    return ScriptResolveInternalCall(fullName);
}

// The thunk stays in the vector even when it runs at once, so a later RegisterAllInternalCalls
// runs it again. Nulls are dropped here because that loop calls each element without a test.
// Duplicates are kept.
void AddInternalCallRegistrationThunk(InternalCallRegistrationThunk thunk)
{
    if (thunk == nullptr)
        return;
    scriptingclasstables_detail::Thunks().push_back(thunk);
    if (scriptingclasstables_detail::s_CallsEntered)
        thunk();
}

void RegisterAllInternalCalls()
{
    // Set before the loop, so a thunk added by a running thunk runs inside
    // AddInternalCallRegistrationThunk and again when the loop reaches it. With three thunks, one
    // added by the second runs at once and then as i = 3. Thunks therefore have to tolerate being
    // run more than once.
    scriptingclasstables_detail::s_CallsEntered = true;
    // By index: a thunk may add another while it runs.
    std::vector<InternalCallRegistrationThunk>& thunks = scriptingclasstables_detail::Thunks();
    // The size is read afresh on each pass to take in additions. An index stays valid when
    // push_back reallocates the storage, where an iterator would not.
    for (size_t i = 0; i < thunks.size(); ++i)
        thunks[i]();
}

size_t GetInternalCallRegistrationThunkCount()
{
    return scriptingclasstables_detail::Thunks().size();
}

// ---- Lookups --------------------------------------------------------------------------------------

ScriptClass* FindScriptingClass(const char* assembly, const char* nameSpace, const char* className)
{
    // Tested first because strchr must not be given null.
    if (className == nullptr)
        return nullptr;
    const char* slash = std::strchr(className, '/');
    if (slash == nullptr)
        return FindScriptingClassInAssemblies(assembly, nameSpace, className);
    // Only the outermost part is looked up in the namespace. For "Outer/Inner/Leaf" this finds
    // "Outer"; the loop then asks that class for "Inner" and the result for "Leaf". The temporary
    // string lives until the call has returned.
    ScriptClass* klass = FindScriptingClassInAssemblies(assembly, nameSpace, std::string(className, size_t(slash - className)).c_str());
    // Ends after the last part, when no further slash was found, or at the first part that is
    // missing, in which case null is returned.
    while (klass != nullptr && slash != nullptr)
    {
        const char* part = slash + 1;
        slash = std::strchr(part, '/');
        const std::string name = slash ? std::string(part, size_t(slash - part)) : std::string(part);
        klass = ScriptClassGetNested(klass, name.c_str());
    }
    return klass;
}

// Required affects only the log: a missing class still comes back as null, so callers have to
// handle that.
ScriptClass* FindRequiredScriptingClass(const char* assembly, const char* nameSpace, const char* className)
{
    ScriptClass* klass = FindScriptingClass(assembly, nameSpace, className);
    if (klass == nullptr)
        ErrorString(FormatString("Unable to find type [%s]%s.%s", assembly, nameSpace, className).c_str());
    return klass;
}

// A missing class and a missing method both give null, so the result does not tell which of them
// failed.
ScriptMethod* FindScriptingMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    ScriptClass* klass = FindScriptingClass(assembly, nameSpace, className);
    return klass ? FindScriptingMethodInClass(klass, methodName, -1, 0) : nullptr;
}

// One message covers both failures, the class or the method, and therefore names both.
ScriptMethod* FindRequiredScriptingMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    ScriptMethod* method = FindScriptingMethod(assembly, nameSpace, className, methodName);
    if (method == nullptr)
        ErrorString(FormatString("Unable to find method %s in [%s]%s.%s", methodName, assembly, nameSpace, className).c_str());
    return method;
}

// ---- Callback lists ---------------------------------------------------------------------------------

ScriptingClassCallbackLists& GetScriptingClassCallbackLists()
{
    // One pair of lists for the whole process. Clearing a table does not remove its entries, so a
    // later pass over the build list can build it again.
    static ScriptingClassCallbackLists lists;
    return lists;
}

void RegisterScriptingClassCallbacks(void (*build)(), void (*clear)())
{
    ScriptingClassCallbackLists& lists = GetScriptingClassCallbackLists();
    scriptingclasstables_detail::AddUnique(lists.build, build);
    scriptingclasstables_detail::AddUnique(lists.clear, clear);
}

// ---- The engine's table -------------------------------------------------------------------------------

void BuildEngineScriptClassTable()
{
    using namespace scriptingclasstables_detail;
    // The .def rows are expanded here into lookups and in the header into fields, so one row adds
    // both. The Optional argument chooses the silent or the logging lookup; either way a missing
    // item leaves its field null.
    EngineScriptClassTable* table = NewZeroedTable<EngineScriptClassTable>();
#define ORVEX_ENGINE_CLASS(Field, NameSpace, Name, Optional)                                          \
    table->Field = (Optional) ? FindScriptingClass(kEngineAssemblyName, NameSpace, Name)              \
                              : FindRequiredScriptingClass(kEngineAssemblyName, NameSpace, Name);
#define ORVEX_ENGINE_METHOD(Field, NameSpace, Name, Method, Optional)                                 \
    table->Field = (Optional) ? FindScriptingMethod(kEngineAssemblyName, NameSpace, Name, Method)     \
                              : FindRequiredScriptingMethod(kEngineAssemblyName, NameSpace, Name, Method);
#include "Runtime/Mono/EngineScriptClassTable.def"
#undef ORVEX_ENGINE_CLASS
#undef ORVEX_ENGINE_METHOD
    // A rebuild replaces the table with a fresh one.
    FreeTable(s_EngineTable);
    // The new table becomes visible only now, with every row filled in.
    s_EngineTable = table;
}

void ClearEngineScriptClassTable()
{
    scriptingclasstables_detail::FreeTable(scriptingclasstables_detail::s_EngineTable);
}

// Asks without building anything, unlike the getter.
bool HasEngineScriptClassTable()
{
    return scriptingclasstables_detail::s_EngineTable != nullptr;
}

// The reference is valid until the next build or clear, which frees the table behind it; fetch it
// again after a script domain load.
const EngineScriptClassTable& GetEngineScriptClassTable()
{
    if (scriptingclasstables_detail::s_EngineTable == nullptr)
    {
        BuildEngineScriptClassTable();
        // Repeated after each clear that is followed by a use; AddUnique keeps the lists from
        // growing.
        RegisterScriptingClassCallbacks(&BuildEngineScriptClassTable, &ClearEngineScriptClassTable);
    }
    return *scriptingclasstables_detail::s_EngineTable;
}

void BuildAudioScriptClassTable()
{
    using namespace scriptingclasstables_detail;
    AudioScriptClassTable* table = NewZeroedTable<AudioScriptClassTable>();
    table->AudioClip_InvokePCMReaderCallback_Internal =
        FindRequiredScriptingMethod(kEngineAssemblyName, "OrvexEngine", "AudioClip", "InvokePCMReaderCallback_Internal");
    table->AudioClip_InvokePCMSetPositionCallback_Internal =
        FindRequiredScriptingMethod(kEngineAssemblyName, "OrvexEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal");
    table->AudioSettings_InvokeOnAudioConfigurationChanged =
        FindRequiredScriptingMethod(kEngineAssemblyName, "OrvexEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged");
    // The one row here that uses the silent lookup: without the class the field is null and
    // nothing is logged.
    table->WebCamDevice = FindScriptingClass(kEngineAssemblyName, "OrvexEngine", "WebCamDevice");
    FreeTable(s_AudioTable);
    s_AudioTable = table;
}

void ClearAudioScriptClassTable()
{
    scriptingclasstables_detail::FreeTable(scriptingclasstables_detail::s_AudioTable);
}

const AudioScriptClassTable& GetAudioScriptClassTable()
{
    if (scriptingclasstables_detail::s_AudioTable == nullptr)
    {
        BuildAudioScriptClassTable();
        RegisterScriptingClassCallbacks(&BuildAudioScriptClassTable, &ClearAudioScriptClassTable);
    }
    return *scriptingclasstables_detail::s_AudioTable;
}

// ---- The animation table ---------------------------------------------------------------------------

void BuildAnimationScriptClassTable()
{
    using namespace scriptingclasstables_detail;
    // The two lambdas differ only in logging. Four rows go through optional and thirteen through
    // required; both store null for a missing class.
    auto optional = [](const char* nameSpace, const char* name) { return FindScriptingClass(kEngineAssemblyName, nameSpace, name); };
    auto required = [](const char* nameSpace, const char* name) { return FindRequiredScriptingClass(kEngineAssemblyName, nameSpace, name); };
    const char* const kEngine = "OrvexEngine";
    const char* const kPlayables = "OrvexEngine.Experimental.Director";
    AnimationScriptClassTable* table = NewZeroedTable<AnimationScriptClassTable>();
    table->AnimationEvent = required(kEngine, "AnimationEvent");
    table->AnimationState = optional(kEngine, "AnimationState");
    table->Animator = optional(kEngine, "Animator");
    table->AnimatorClipInfo = optional(kEngine, "AnimatorClipInfo");
    table->AnimatorControllerParameter = optional(kEngine, "AnimatorControllerParameter");
    table->AnimatorStateInfo = required(kEngine, "AnimatorStateInfo");
    table->AnimatorTransitionInfo = required(kEngine, "AnimatorTransitionInfo");
    table->AnimationClipPlayable = required(kPlayables, "AnimationClipPlayable");
    table->AnimationLayerMixerPlayable = required(kPlayables, "AnimationLayerMixerPlayable");
    table->AnimationMixerPlayable = required(kPlayables, "AnimationMixerPlayable");
    table->AnimationOffsetPlayable = required(kPlayables, "AnimationOffsetPlayable");
    table->AnimationPlayable = required(kPlayables, "AnimationPlayable");
    table->AnimatorControllerPlayable = required(kPlayables, "AnimatorControllerPlayable");
    table->HumanBone = required(kEngine, "HumanBone");
    table->SharedBetweenAnimatorsAttribute = required(kEngine, "SharedBetweenAnimatorsAttribute");
    table->SkeletonBone = required(kEngine, "SkeletonBone");
    table->StateMachineBehaviour = required(kEngine, "StateMachineBehaviour");
    FreeTable(s_AnimationTable);
    // FreeTable has just set the pointer to null, so this assignment makes the new table current.
    s_AnimationTable = table;
}

void ClearAnimationScriptClassTable()
{
    scriptingclasstables_detail::FreeTable(scriptingclasstables_detail::s_AnimationTable);
}

// Same lifetime rule as the engine's table: a rebuild or clear ends the validity of the returned
// reference.
const AnimationScriptClassTable& GetAnimationScriptClassTable()
{
    if (scriptingclasstables_detail::s_AnimationTable == nullptr)
    {
        BuildAnimationScriptClassTable();
        RegisterScriptingClassCallbacks(&BuildAnimationScriptClassTable, &ClearAnimationScriptClassTable);
    }
    return *scriptingclasstables_detail::s_AnimationTable;
}

// The ID is checked at conversion time, and the weight passes through whatever the outcome: a
// deleted clip with weight 0.5 becomes { 0, 0.5 }.
ScriptingAnimatorClipInfo AnimatorClipInfoToScripting(const NativeAnimatorClipInfo& info)
{
    return ScriptingAnimatorClipInfo{ IsObjectAvailable(info.clipInstanceID) ? info.clipInstanceID : 0, info.weight };
}
