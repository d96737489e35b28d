// MonoBehaviour: the engine component that hosts one script instance (and, without a game
// object, the instances of ScriptableObject classes). It owns the link to the instance, the
// class's method table (called by fixed slot, never by C++ virtual calls into script code),
// its membership in the update managers and its running coroutines; it calls the script's event
// methods in the engine's order and conditions, delivers engine messages, starts coroutines and
// schedules invokes. Main thread only.
#pragma once

#include "Runtime/Objects/AnimationBinding.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/PlayerLoop/Behaviour.h"

class MonoScript;
class MonoScriptCache;
struct Coroutine;

// The intrusive list of a behaviour's running coroutines (head linked to itself when empty).
struct CoroutineListNode
{
    CoroutineListNode* previous;
    CoroutineListNode* next;
};

class MonoBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
public:
    static constexpr int32_t kClassID = 114;
    explicit MonoBehaviour(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MonoBehaviour() override;

    // Object / Component / Behaviour operations.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetFromContext() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    uint32_t ComputeMessageMask() const override;
    void BeforeComponentDestroyed() override;
    void Deactivate(int32_t operation) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    virtual bool IsScriptBehaviour() const { return true; }
    // The IMGUI module calls it for each behaviour in its OnGUI list.
    virtual int32_t RunOnGUI(int32_t first, int32_t second, int32_t third);
    // The camera manager calls it for each behaviour in its OnRenderObject list.
    void CallOnRenderObject();
    // Registers its "OnRenderImage" with the camera of its game object (nothing without either);
    // a camera made after the behaviour was enabled asks for it again.
    void AddImageEffect();

    // The script instance.
    // The instance is held by a strong handle, whose target is read without the runtime.
    ScriptObject* GetInstance() const
    {
        const ManagedObjectHandle& handle = GetCachedScriptObjectHandle();
        return handle.kind == 2 ? static_cast<ScriptObject*>(handle.object) : GetInstanceThroughRuntime();
    }
    bool IsInstanceAlive() const { return GetInstance() != nullptr; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptClass* GetClass() const { return m_ScriptCache ? m_ScriptCache->GetClass() : nullptr; }
    ScriptMethod* GetMethod(int32_t slot) const { return m_MethodTable ? (*m_MethodTable)[size_t(slot)].method : nullptr; }
    int32_t GetScriptReference() const { return m_Script; }
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    void* GetOrCreateGUIState();
    // The displays (bit d: display d) whose GUI events reach this behaviour's OnGUI.
    int32_t GetGUITargetDisplays() const { return m_GUITargetDisplays; }
    BehaviourListNode& GetGUINode() { return m_GUINode; }
    void* GetAudioCustomFilter();
    void* GetAudioCustomFilterIfCreated();
    CoroutineListNode& GetActiveCoroutines() { return m_ActiveCoroutines; }

    // Calls of script methods.
    bool CallScriptMethodNoArgs(int32_t slot);
    bool CallMethodNoArgs(ScriptMethod* method);
    bool CallScriptMethodByName(const char* name);
    ScriptMethod* FindScriptMethod(const char* name) const;
    ScriptRef<ScriptObject> InvokeScriptMethodWithValue(ScriptMethod* method, ScriptObject* value, ScriptRef<ScriptException>* exception);
    Coroutine* InvokeMethodOrCoroutine(ScriptMethod* method, ScriptObject* value);
    core::string GetScriptClassNameForMessage() const;
    core::string GetScriptFullClassName() const;

    // Engine messages (the handler pair registered for the type).
    static void HandleEngineMessage(void* receiver, int32_t messageIndex, MessageData& data);
    static bool CanHandleEngineMessage(void* receiver, int32_t messageIndex, MessageData& data);

    // Binding to a script class.
    void SetScript(int32_t scriptInstanceID, ScriptObject* instance = nullptr);
    void SetScriptClass(ScriptClass* klass, ScriptObject* instance = nullptr);
    // The loader's set-script step for a freshly produced behaviour, before its fields are read:
    // it records the script and, when the script (live or still queued) has its class, binds
    // the class; otherwise the read binds it once the script is there.
    void SetScriptFromLoader(int32_t scriptInstanceID, MonoScript* script);
    void CopyScriptFrom(const MonoBehaviour& source);
    void ChangeScriptClass(ScriptClass* klass, ScriptObject* instance);
    void RebuildScriptInstance(ScriptClass* klass, ScriptObject* instance, MonoScript* script);
    void ReleaseScriptInstance();
    bool IsScriptAcceptable(int32_t scriptInstanceID) const;
    void WarnIfScriptMissing() const;
    bool WillUnloadScriptObject();

    // Coroutines.
    ScriptRef<ScriptObject> StartCoroutineFromEnumerator(ScriptObject* enumerator);
    ScriptRef<ScriptObject> StartCoroutineByName(const char* name, ScriptObject* value);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptObject* enumerator);
    void StopCoroutineByHandle(Coroutine* coroutine);
    void StopAllCoroutines();

    // Invoke.
    void InvokeDelayed(const char* name, float time, float repeatRate);
    void CancelInvokeByName(const char* name);
    void CancelInvokeAll();
    bool IsInvokingByName(const char* name) const;
    bool IsInvokingAll() const;

    // Serialized form: the Behaviour fields, "m_Script", "m_Name", then the script
    // instance's fields through the script-object serializer (only with a live instance).
    // Reads bind the script before the script fields are read.
    void TransferStreamedWrite(transfer::StreamedWrite& transfer) override;
    void TransferStreamedRead(transfer::StreamedRead& transfer) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& transfer) override;
    void TransferRemapPPtr(transfer::RemapPPtr& transfer) override;
    void TransferTypeTree(transfer::TypeTree& transfer) override;
    void TransferSafeRead(transfer::SafeRead& transfer) override;
    bool HasVariableTypeTree() const override { return true; }

    static void RegisterMonoBehaviourMessages();
    static void CleanupMonoBehaviourMessages();

private:
    friend struct Coroutine;
    template<class TransferFunction>
    int32_t TransferBehaviourFields(TransferFunction& transfer);
    // The body of the three per-frame calls, expanded in each of them.
    [[gnu::always_inline]] inline void CallUpdateMethod(int32_t slot);
    [[gnu::noinline]] bool RunStartBeforeUpdate(ScriptObject* target);
    void CallAwake();
    void RunStartIfDue();
    void RunMainThenStart();
    void AddToBehaviourLists();
    void RemoveFromBehaviourLists();
    void DropCoroutineRecords();
    void RemoveImageEffect();
    void SetAudioFilterBypass(bool bypass);
    // Whether the script instance still has its native behaviour after script code ran: static,
    // since that code may have destroyed this behaviour and no member may be reached then.
    static bool Survived(ScriptObject* instance);
    ScriptObject* GetInstanceThroughRuntime() const;
    bool IsGameObjectActive() const;
    static int32_t DelayedStartCall(Object* object, void* userData);
    // The image effect's callback: "OnRenderImage" with the two textures' script objects.
    static void ImageEffectFilterCallback(Object* userData, Object* source, Object* destination);

public:
    int32_t m_Script = 0; // PPtr<MonoScript>

private:
    // What one manager pass reads of a behaviour, packed right after the base classes' fields
    // (the handle of the script instance and the manager flag among them): the flags, the cache
    // and the method table, within the first two cache lines the managers fetch ahead. Ten
    // thousand behaviours a frame make the cache lines they span the main cost of the pass.
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    MonoScriptCache* m_ScriptCache = nullptr;
    const ScriptMethodTable* m_MethodTable = nullptr;
    BehaviourManagerNode m_UpdateNode;
    BehaviourManagerNode m_FixedUpdateNode;
    BehaviourManagerNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    CoroutineListNode m_ActiveCoroutines;

public:
    core::string m_Name;

private:
    void* m_GUIState = nullptr;
    int32_t m_GUITargetDisplays = 1;
    void* m_AudioCustomFilter = nullptr;
};

// Per-type load-order class (default 16) and execution order (default 0), by runtime type index.
struct ExecutionOrderEntry
{
    int32_t loadOrderClass = 16;
    int32_t executionOrder = 0;
};
void CreateExecutionOrderTable();
void DestroyExecutionOrderTable();
ExecutionOrderEntry* GetExecutionOrderEntry(const RuntimeTypeInfo* type);
int32_t GetExecutionOrderOfObject(int32_t instanceID);
// A script behaviour: its script's order; another object: its type's entry; 0 without one.
int32_t GetScriptExecutionOrder(Object* object);
bool CompareExecutionOrder(int32_t a, int32_t b);

// The animation module's binding of a script behaviour's enabled flag ("m_Enabled", binding
// kind 24): float curves read as booleans (outside -0.001 to 0.001 is on).
class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    static constexpr int32_t kBindingType = 24;
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const override;
};
