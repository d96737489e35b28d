// Sections: object and life cycle; per-frame calls; calls by name and with a value; engine
// messages; binding to a script class; coroutines; invoke; execution order; registration.
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

ORVEX_DEFINE_OBJECT_CLASS(MonoBehaviour)

namespace monobehaviour_detail
{
// The camera type is looked up by name on the first call and kept for the process. Whatever that
// first call finds is kept, null included, so it must not run before the types are registered.
const RuntimeTypeInfo* CameraType()
{
    static const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName("Camera");
    return type;
}

const uint32_t kExecutionOrderTableMissing = 0;
// One entry per runtime type, indexed by runtimeTypeIndex. It is null before
// CreateExecutionOrderTable and after DestroyExecutionOrderTable, so readers go through
// GetExecutionOrderEntry, which checks for that.
std::vector<ExecutionOrderEntry>* s_ExecutionOrder = nullptr;
MonoBehaviourPropertyBinding* s_PropertyBinding = nullptr;
// Run whenever the animation module is published: the binding of the enabled flag.
void RegisterPropertyBinding()
{
    VudaravAnimation* animation = GetVudaravAnimation();
    if (animation == nullptr)
        return;
    // Made once and reused when the module is published again. CleanupMonoBehaviourMessages owns
    // the deletion and must use the same memory label.
    if (s_PropertyBinding == nullptr)
        s_PropertyBinding = ORVEX_NEW(MonoBehaviourPropertyBinding, kMemAnimation)();
    animation->RegisterCustomBinding(MonoBehaviour::GetTypeStatic(), MonoBehaviourPropertyBinding::kBindingType, s_PropertyBinding);
}

// Runs one due Invoke: userData is the name copied by InvokeDelayed, and the schedule frees it
// through FreeInvokeName, so it is not freed here. A behaviour without a managed instance skips
// the call.
int32_t DelayedInvokeCallback(Object* object, void* userData)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->IsInstanceAlive())
        behaviour->CallScriptMethodByName(static_cast<const char*>(userData));
    return 1;
}

// Pairs with the malloc in CopyName; the two must keep using the same allocator.
void FreeInvokeName(void* userData)
{
    std::free(userData);
}

// Matcher handed to the delayed call manager: userData is the stored name of a pending Invoke,
// argument the name being searched for.
bool InvokeNameIs(void* userData, void* argument)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(argument)) == 0;
}

// Gives a heap copy the caller must release with std::free. The copy takes the terminator along,
// so "Jump" has length 4 and takes 5 bytes; a null name becomes an empty string, which keeps
// strcmp in InvokeNameIs valid.
char* CopyName(const char* name)
{
    const char* text = name ? name : "";
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

bool IsMonoScriptType(const Object* object)
{
    return object != nullptr && object->Is<MonoScript>();
}

// A MonoScript already in memory, looked up without loading.
MonoScript* FindLoadedScript(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // IDToPointer reads the shared object map, so the lock is held for the lookup and the type
    // test. Nothing is loaded: an ID with no object in memory gives null.
    AutoLockObjectMap lock;
    Object* object = Object::IDToPointer(instanceID);
    return IsMonoScriptType(object) ? static_cast<MonoScript*>(object) : nullptr;
}
} // namespace monobehaviour_detail

// ---- Object and life cycle ----------------------------------------------------------------------------

MonoBehaviour::MonoBehaviour(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this),
      m_RenderObjectNode(this)
{
    // The list head is a sentinel linked to itself. An empty list is therefore next ==
    // &m_ActiveCoroutines, the test that each loop over the records uses, and no node pointer is
    // ever null.
    m_ActiveCoroutines.previous = &m_ActiveCoroutines;
    m_ActiveCoroutines.next = &m_ActiveCoroutines;
}

MonoBehaviour::~MonoBehaviour()
{
    // The GUI state is released here in both cases, since CleanupBeforeDestroy does not touch it.
    // It was built by placement new in GetOrCreateGUIState, so the destructor is called by hand
    // and the memory goes back under the same label.
    if (m_GUIState != nullptr)
    {
        static_cast<BehaviourGUIState*>(m_GUIState)->~BehaviourGUIState();
        FreeMemory(m_GUIState, kMemScriptManager);
    }
    // CleanupBeforeDestroy has already dropped the coroutine records and released the cache. The
    // rest is for a behaviour destroyed without that step.
    if (HasRunCleanupBeforeDestroy())
        return;
    DropCoroutineRecords();
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
}

void MonoBehaviour::DropCoroutineRecords()
{
    // Records still linked (a behaviour destroyed without deactivation) lose their behaviour.
    while (m_ActiveCoroutines.next != &m_ActiveCoroutines)
        StopCoroutineRecord(reinterpret_cast<Coroutine*>(m_ActiveCoroutines.next));
}

ScriptObject* MonoBehaviour::GetInstanceThroughRuntime() const
{
    return ManagedHandle::Resolve(GetCachedScriptObjectHandle());
}

// Tells whether the native object still exists after script code has run. It asks the managed
// wrapper and not the behaviour's members, because the call may have destroyed the behaviour;
// callers therefore hold the wrapper in a ScriptRef across the call and touch no member once this
// gives false.
bool MonoBehaviour::Survived(ScriptObject* instance)
{
    return GetNativeObjectOfWrapper(instance) != nullptr;
}

bool MonoBehaviour::IsGameObjectActive() const
{
    return GetGameObjectPtr() != nullptr && GetGameObjectPtr()->IsActive();
}

// A behaviour on a game object shares that object's name; m_Name only serves objects without one,
// such as those of a ScriptableObject class. SetName makes the same choice, so setting the name of
// an attached behaviour renames its game object.
const char* MonoBehaviour::GetName() const
{
    return GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
        GetGameObjectPtr()->SetName(name);
    else
        m_Name = name ? name : "";
}

void MonoBehaviour::ResetFromContext()
{
    // The script's Reset runs only outside play, and only when there is a managed instance to call
    // it on.
    if (IsInstanceAlive() && !IsWorldPlaying())
        CallScriptMethodByName("Reset");
}

// Takes the behaviour out of everything that could still call it before the base cleanup runs: the
// per-frame lists first, then the coroutines, the audio filter and the script cache. The
// destructor skips its own copy of this work once this has run.
void MonoBehaviour::CleanupBeforeDestroy()
{
    RemoveFromBehaviourLists();
    DropCoroutineRecords();
    if (const AudioModuleInterface* audio = GetAudioServices())
        if (m_AudioCustomFilter != nullptr && audio->releaseFilter != nullptr)
            audio->releaseFilter(m_AudioCustomFilter);
    // Cleared even when no audio module was there to release the filter, so that no later call
    // uses the old pointer.
    m_AudioCustomFilter = nullptr;
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
    Behaviour::CleanupBeforeDestroy();
}

// Decides which life-cycle calls a freshly loaded or rebound behaviour gets here and which are
// left to AddToManager. Script code can destroy the object in any of these calls, so each is
// followed by a Survived test, and the base is not called once that fails.
void MonoBehaviour::AwakeAfterLoad(int32_t mode)
{
    // Loading or rebinding may have changed which messages the script handles.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->RefreshMessageMask();
    ScriptRef<ScriptObject> instance(GetInstance());
    if (!instance)
    {
        Behaviour::AwakeAfterLoad(mode);
        return;
    }
    const bool stateMachine = m_ScriptCache && m_ScriptCache->isStateMachineBehaviour;
    const bool active = IsGameObjectActive();
    if ((mode & 0x10) && active && !stateMachine && GetMethod(kSlotOnDidApplyAnimationProperties))
    {
        CallScriptMethodNoArgs(kSlotOnDidApplyAnimationProperties);
        if (!Survived(instance.Get()))
            return;
    }
    // An enabled behaviour on an active game object gets no Awake here; AddToManager makes that
    // call while m_DidAwake is still false, followed by OnEnable.
    if (!stateMachine && GetEnabled() && active)
    {
        Behaviour::AwakeAfterLoad(mode);
        return;
    }
    // Case a is a disabled behaviour on an active game object: it gets Awake alone. Case b is a
    // ScriptableObject class and case c an enabled state machine behaviour that is shared between
    // animators or not persistent: neither goes through AddToManager's calls, so both get Awake
    // and OnEnable here. With m_DidAwake already set all three stay false, so a second load
    // repeats nothing.
    bool a = false, b = false, c = false;
    if (!m_DidAwake)
    {
        a = !stateMachine && active;
        b = m_ScriptCache && !stateMachine && m_ScriptCache->GetScriptType() == kScriptTypeScriptableObjectDerived;
        c = stateMachine && (m_ScriptCache->sharedBetweenAnimators || !IsPersistent()) && GetEnabled();
    }
    if (a || b || c)
    {
        CallAwake();
        if (!Survived(instance.Get()))
            return;
    }
    if (b || c)
    {
        if (GetMethod(kSlotOnEnable))
            CallScriptMethodNoArgs(kSlotOnEnable);
        if (!Survived(instance.Get()))
            return;
    }
    Behaviour::AwakeAfterLoad(mode);
}

// Makes the last script calls before destruction. A behaviour that never had its Awake gets none
// of them, so OnDestroy is always preceded by Awake.
void MonoBehaviour::BeforeComponentDestroyed()
{
    if (HasDestroyStarted())
    {
        LogMessage("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", 0, "", 0, kLogModeError);
        return;
    }
    // Set before any script code runs: if OnDisable or OnDestroy destroys this same behaviour
    // again, the nested call ends in the error above instead of running the callbacks twice.
    MarkDestroyStarted();
    ScriptRef<ScriptObject> instance(GetInstance());
    if (!instance || !m_DidAwake)
        return;
    // ScriptableObject instances are not disabled through RemoveFromManager, so their OnDisable
    // pair is called here, ahead of OnDestroy.
    if (m_ScriptCache && m_ScriptCache->GetScriptType() == kScriptTypeScriptableObjectDerived)
    {
        if (GetMethod(kSlotOnDisable))
            CallScriptMethodNoArgs(kSlotOnDisable);
        if (Survived(instance.Get()) && GetMethod(kSlotOnDisableInternal))
            CallScriptMethodNoArgs(kSlotOnDisableInternal);
    }
    if (Survived(instance.Get()) && GetMethod(kSlotOnDestroy))
        CallScriptMethodNoArgs(kSlotOnDestroy);
}

// Gives the OnDisable pair to the objects that AwakeAfterLoad gave OnEnable to, namely plain
// ScriptableObject instances and state machine behaviours that are shared or not persistent. The
// result is false only when the native object is gone after those calls; without a script or an
// instance there is nothing to call and it is true.
bool MonoBehaviour::WillUnloadScriptObject()
{
    ScriptRef<ScriptObject> instance(GetInstance());
    if (PPtr<MonoScript>::Dereference(m_Script) == nullptr || !instance)
        return true;
    const bool stateMachine = m_ScriptCache && m_ScriptCache->isStateMachineBehaviour;
    const bool scriptable = m_ScriptCache && m_ScriptCache->GetScriptType() == kScriptTypeScriptableObjectDerived;
    if ((scriptable && !stateMachine) || (stateMachine && (m_ScriptCache->sharedBetweenAnimators || !IsPersistent())))
    {
        if (GetMethod(kSlotOnDisable))
            CallScriptMethodNoArgs(kSlotOnDisable);
        if (Survived(instance.Get()) && GetMethod(kSlotOnDisableInternal))
            CallScriptMethodNoArgs(kSlotOnDisableInternal);
    }
    return Survived(instance.Get());
}

void MonoBehaviour::Deactivate(int32_t operation)
{
    // Coroutines end before the base deactivation. StartCoroutine refuses an inactive game object,
    // so none should outlive its active state.
    StopAllCoroutines();
    Behaviour::Deactivate(operation);
}

// Runs when the behaviour becomes active and enabled. The order is: queue Start, join the
// per-frame lists, Awake if it is still due, OnEnable, then the image effect and the audio filter.
// State machine behaviours and behaviours without an instance take no part.
void MonoBehaviour::AddToManager()
{
    ScriptRef<ScriptObject> instance(GetInstance());
    if (!instance || (m_ScriptCache && m_ScriptCache->isStateMachineBehaviour))
        return;
    // Start is only queued here. If a per-frame, GUI or render call comes first, that call runs
    // Start itself and sets m_DidStart, and the queued call then finds nothing to do.
    if (GetMethod(kSlotStart) || GetMethod(kSlotMain))
        GetDelayedCallManager().CallDelayed(&MonoBehaviour::DelayedStartCall, GetInstanceID(), nullptr, nullptr, 7, -10.0f, 0.0f);
    AddToBehaviourLists();
    if (!m_DidAwake)
    {
        CallAwake();
        // Awake may have destroyed the behaviour or switched it off. In both cases OnEnable, the
        // image effect and the audio filter must not follow; the same test is made again after
        // OnEnable.
        if (!Survived(instance.Get()) || !GetEnabled())
            return;
    }
    if (GetMethod(kSlotOnEnable) && IsGameObjectActive())
    {
        CallScriptMethodNoArgs(kSlotOnEnable);
        if (!Survived(instance.Get()) || !GetEnabled())
            return;
    }
    AddImageEffect();
    SetAudioFilterBypass(false);
}

// Runs the internal awake and then the script's own. It does not test m_DidAwake itself, so
// callers must do that first.
void MonoBehaviour::CallAwake()
{
    // Set before the script runs, so that a path leading back here from inside Awake, for example
    // by enabling the behaviour, does not call it a second time.
    m_DidAwake = true;
    ScriptRef<ScriptObject> instance(GetInstance());
    if (GetMethod(kSlotInternalAwake))
    {
        CallScriptMethodNoArgs(kSlotInternalAwake);
        if (!Survived(instance.Get()))
            return;
    }
    if (GetMethod(kSlotAwake))
    {
        const bool ok = CallScriptMethodNoArgs(kSlotAwake);
        // An Awake that threw leaves the script half set up, so the behaviour is disabled and gets
        // no per-frame calls. After a destroying Awake there is no behaviour left to disable.
        if (!ok && Survived(instance.Get()))
            SetEnabled(false);
    }
}

// Undoes AddToManager. The lists are left first, so that no per-frame call can reach the behaviour
// while its OnDisable runs or after it; the steps that call script code come later and stop as
// soon as the object is gone.
void MonoBehaviour::RemoveFromManager()
{
    RemoveFromBehaviourLists();
    ScriptRef<ScriptObject> instance(GetInstance());
    if (instance)
        RemoveImageEffect();
    if ((m_ScriptCache && m_ScriptCache->isStateMachineBehaviour) || !instance)
        return;
    // OnDisable is called only after an Awake. A behaviour taken out before it was ever awake
    // leaves silently.
    if (m_DidAwake && GetMethod(kSlotOnDisable))
    {
        CallScriptMethodNoArgs(kSlotOnDisable);
        if (!Survived(instance.Get()))
            return;
    }
    if (m_DidAwake && GetMethod(kSlotOnDisableInternal))
    {
        CallScriptMethodNoArgs(kSlotOnDisableInternal);
        if (!Survived(instance.Get()))
            return;
    }
    // The test matches the one in AddToManager, so exactly the behaviours that queued a Start
    // cancel it. A Start that has not run yet is queued again at the next AddToManager.
    if (GetMethod(kSlotStart) || GetMethod(kSlotMain))
        GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), &MonoBehaviour::DelayedStartCall, nullptr, nullptr);
    SetAudioFilterBypass(true);
}

// Joins only the lists whose method the script defines, so a script without Update costs nothing
// per frame. The execution order is read at this moment and is 0 without a cache; a behaviour
// already in the lists keeps its old position until it is added again.
void MonoBehaviour::AddToBehaviourLists()
{
    const int32_t order = m_ScriptCache ? m_ScriptCache->GetExecutionOrder() : 0;
    if (GetMethod(kSlotUpdate) && GetBehaviourManager())
        GetBehaviourManager()->AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kSlotFixedUpdate) && GetFixedBehaviourManager())
        GetFixedBehaviourManager()->AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kSlotLateUpdate) && GetLateBehaviourManager())
        GetLateBehaviourManager()->AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kSlotOnRenderObject))
        if (const CameraModuleInterface* cameras = GetCameraServices())
            if (cameras->addToRenderObjectList != nullptr)
            {
                // Unlinked first, so that adding a behaviour that is still in a render list moves
                // the node instead of linking it twice.
                m_RenderObjectNode.Unlink();
                cameras->addToRenderObjectList(m_RenderObjectNode);
            }
    if (GetMethod(kSlotOnGUI))
    {
        if (IIMGUI* gui = GetIMGUIModule())
        {
            // The display mask is worked out from the script class before the node joins the GUI
            // list, so the value is in place when the module first visits the behaviour.
            m_GUITargetDisplays = gui->GetGUITargetDisplayMask(GetClass());
            gui->AddBehaviour(m_GUINode);
        }
        else
            PrintToConsole("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
    }
}

void MonoBehaviour::RemoveFromBehaviourLists()
{
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_GUINode.Unlink();
    m_RenderObjectNode.Unlink();
}

// Registers OnRenderImage as a filter on the camera of the same game object. Without the method, a
// game object, a camera component or the camera module it does nothing. A camera added to the
// object later is not noticed until the behaviour is added to its managers again.
void MonoBehaviour::AddImageEffect()
{
    ScriptMethod* method = GetMethod(kSlotOnRenderImage);
    if (method == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const CameraModuleInterface* cameras = GetCameraServices();
    Component* camera = GetGameObjectPtr()->FindComponentOfType(monobehaviour_detail::CameraType());
    if (cameras == nullptr || cameras->addImageFilter == nullptr || camera == nullptr)
        return;
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    ImageFilter filter;
    filter.component = this;
    filter.callback = &MonoBehaviour::ImageEffectFilterCallback;
    // Attributes on the script's method choose where the filter runs. A class missing from the
    // table is null there, and the null test keeps it from matching anything.
    for (ScriptClass* attribute : method->attributes)
    {
        if (table.ImageEffectOpaque != nullptr && attribute == table.ImageEffectOpaque)
            filter.afterOpaque = true;
        if (table.ImageEffectTransformsToLDR != nullptr && attribute == table.ImageEffectTransformsToLDR)
            filter.transformsToLDR = true;
    }
    cameras->addImageFilter(*camera, filter);
}

void MonoBehaviour::RemoveImageEffect()
{
    if (GetMethod(kSlotOnRenderImage) == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const CameraModuleInterface* cameras = GetCameraServices();
    Component* camera = GetGameObjectPtr()->FindComponentOfType(monobehaviour_detail::CameraType());
    if (cameras == nullptr || cameras->removeImageFilter == nullptr || camera == nullptr)
        return;
    // The filter is described by the same component and callback that AddImageEffect used. The two
    // attribute flags are left at their defaults here, so the removal cannot depend on them.
    ImageFilter filter;
    filter.component = this;
    filter.callback = &MonoBehaviour::ImageEffectFilterCallback;
    cameras->removeImageFilter(*camera, filter);
}

// Called by the camera for each image pass. Rendering can come before the first Update, so Start
// is run here if it is still due, and OnRenderImage is skipped if Start destroyed the behaviour.
void MonoBehaviour::ImageEffectFilterCallback(Object* userData, Object* source, Object* destination)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(userData);
    if ((behaviour.m_ScriptCache && behaviour.m_ScriptCache->isStateMachineBehaviour) || !behaviour.IsInstanceAlive())
        return;
    ScriptRef<ScriptObject> instance(behaviour.GetInstance());
    behaviour.RunStartIfDue();
    if (!behaviour.Survived(instance.Get()))
        return;
    if (ScriptMethod* method = behaviour.GetMethod(kSlotOnRenderImage))
    {
        ScriptMethodCall call(method, instance.Get());
        // The behaviour's ID travels with the call, so that an error in the script can be tied to
        // this object.
        call.SetInstanceID(behaviour.GetInstanceID());
        call.AddObject(GetOrCreateScriptingWrapper(source));
        call.AddObject(GetOrCreateScriptingWrapper(destination));
        call.Invoke();
    }
}

// Made on the first GUI call, so behaviours without OnGUI carry only a null pointer. The
// destructor has to match this allocation: explicit destructor call, then FreeMemory with
// kMemScriptManager.
void* MonoBehaviour::GetOrCreateGUIState()
{
    if (m_GUIState == nullptr)
    {
        void* memory = AllocateMemory(sizeof(BehaviourGUIState), 16, kMemScriptManager, 0, __FILE__, __LINE__);
        m_GUIState = new (memory) BehaviourGUIState();
    }
    return m_GUIState;
}

// Returns the audio unit of the script's OnAudioFilterRead, making the filter on first request. A
// new one needs the method and an active game object; an existing filter is returned without
// asking for either again.
void* MonoBehaviour::GetAudioCustomFilter()
{
    const AudioModuleInterface* audio = GetAudioServices();
    if (audio == nullptr)
        return nullptr;
    if (m_AudioCustomFilter == nullptr)
    {
        if (!GetMethod(kSlotOnAudioFilterRead) || !IsGameObjectActive() || audio->createFilter == nullptr)
            return nullptr;
        m_AudioCustomFilter = audio->createFilter(*this);
        // A new filter's unit starts bypassed; an enabled behaviour has had its enable already,
        // so the unit takes the behaviour's state now.
        if (m_AudioCustomFilter != nullptr)
            SetAudioFilterBypass(!GetEnabled());
    }
    return m_AudioCustomFilter && audio->dspOfFilter ? audio->dspOfFilter(m_AudioCustomFilter) : nullptr;
}

// The variant that never creates. SetAudioFilterBypass goes through it, so enabling or disabling a
// behaviour does not bring a filter into being.
void* MonoBehaviour::GetAudioCustomFilterIfCreated()
{
    const AudioModuleInterface* audio = GetAudioServices();
    if (audio == nullptr || m_AudioCustomFilter == nullptr || audio->dspOfExistingFilter == nullptr)
        return nullptr;
    return audio->dspOfExistingFilter(m_AudioCustomFilter);
}

// Does nothing while no filter exists. AddToManager passes false and RemoveFromManager true, so
// the unit processes sound only while the behaviour is in its managers.
void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    const AudioModuleInterface* audio = GetAudioServices();
    if (audio == nullptr || audio->setBypass == nullptr)
        return;
    if (void* dsp = GetAudioCustomFilterIfCreated())
        audio->setBypass(dsp, bypass);
}

// ---- Per-frame calls -------------------------------------------------------------------------------------

void MonoBehaviour::RunMainThenStart()
{
    ScriptRef<ScriptObject> instance(GetInstance());
    if (ScriptMethod* main = GetMethod(kSlotMain))
    {
        InvokeMethodOrCoroutine(main, nullptr);
        if (!Survived(instance.Get()))
            return;
    }
    if (ScriptMethod* start = GetMethod(kSlotStart))
        InvokeMethodOrCoroutine(start, nullptr);
}

// Makes Start happen once and before the first per-frame, GUI or render call, whichever arrives
// first. DelayedStartCall shares the same flag.
void MonoBehaviour::RunStartIfDue()
{
    if (m_DidStart)
        return;
    // Set ahead of the call, so script code in Start that leads back here does not start the
    // behaviour again.
    m_DidStart = true;
    RunMainThenStart();
}

// The queued form of RunStartIfDue, for behaviours that no other call has reached yet.
int32_t MonoBehaviour::DelayedStartCall(Object* object, void*)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->m_DidStart)
        return 1;
    behaviour->m_DidStart = true;
    behaviour->RunMainThenStart();
    return 1;
}

// Out of the per-frame body: runs once per behaviour. False when the behaviour did not survive.
bool MonoBehaviour::RunStartBeforeUpdate(ScriptObject* target)
{
    // The per-frame path passes a bare pointer; this reference keeps the instance alive through
    // Start, so that Survived can still ask it afterwards.
    ScriptRef<ScriptObject> instance(target);
    RunStartIfDue();
    return Survived(target);
}

// Shared body of the three per-frame calls. The order of tests matters: no cache or a state
// machine behaviour ends it at once, then a missing instance, then Start is run if due, and only
// afterwards is the method looked up, because Start may have changed the script or the active
// state.
inline void MonoBehaviour::CallUpdateMethod(int32_t slot)
{
    if (m_ScriptCache == nullptr || m_ScriptCache->isStateMachineBehaviour)
        return;
    ScriptObject* target = GetInstance();
    if (target == nullptr)
        return;
    if (!m_DidStart && !RunStartBeforeUpdate(target))
        return;
    ScriptMethod* method = GetMethod(slot);
    // A behaviour added to its managers has an active game object (deactivation removes it
    // first), so the game object itself is only asked otherwise.
    if (method == nullptr || (!IsAddedToManager() && !IsGameObjectActive()))
        return;
    // The per-frame path: no argument, no record; the scope keeps the instance alive through
    // the call even when the script destroys its own behaviour.
    const int32_t instanceID = GetInstanceID();
    ScriptRef<ScriptException> exception;
    {
        ScriptCallScope scope;
        ScriptRuntimeInvokeForEffect(method, target, &exception);
    }
    // Uses the ID copied before the call, as the behaviour itself may no longer exist when its
    // exception is logged.
    if (exception)
        LogScriptException(exception.Get(), instanceID);
}

void MonoBehaviour::Update() { CallUpdateMethod(kSlotUpdate); }
void MonoBehaviour::FixedUpdate() { CallUpdateMethod(kSlotFixedUpdate); }
void MonoBehaviour::LateUpdate() { CallUpdateMethod(kSlotLateUpdate); }

// Hands the script's OnGUI to the GUI module, which makes the actual call. The result is 0 when
// there is no instance, no method or no module, or when Start destroyed the behaviour; otherwise
// it is the module's answer as 0 or 1.
int32_t MonoBehaviour::RunOnGUI(int32_t first, int32_t second, int32_t third)
{
    ScriptRef<ScriptObject> instance(GetInstance());
    ScriptMethod* method = GetMethod(kSlotOnGUI);
    if (!instance || method == nullptr)
        return 0;
    RunStartIfDue();
    if (!Survived(instance.Get()))
        return 0;
    IIMGUI* gui = GetIMGUIModule();
    if (gui == nullptr)
        return 0;
    return gui->DoOnGUI(third, *static_cast<BehaviourGUIState*>(GetOrCreateGUIState()), first, second, method, nullptr, GetInstanceID()) ? 1 : 0;
}

void MonoBehaviour::CallOnRenderObject()
{
    ScriptRef<ScriptObject> instance(GetInstance());
    if (!instance)
        return;
    RunStartIfDue();
    if (!Survived(instance.Get()))
        return;
    // Asked after Start, which may have deactivated the game object.
    if (GetMethod(kSlotOnRenderObject) && IsGameObjectActive())
        CallScriptMethodNoArgs(kSlotOnRenderObject);
}

// ---- Calls by name and with a value --------------------------------------------------------------------------

bool MonoBehaviour::CallMethodNoArgs(ScriptMethod* method)
{
    ScriptObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return false;
    ScriptMethodCall call(method, instance);
    call.SetInstanceID(GetInstanceID());
    call.TrimArgumentsToParameterCount();
    ScriptRef<ScriptException> exception;
    call.InvokeChecked(&exception);
    return !exception;
}

bool MonoBehaviour::CallScriptMethodNoArgs(int32_t slot)
{
    return CallMethodNoArgs(GetMethod(slot));
}

// True means the method was found, not that it succeeded: an exception inside it does not change
// the result. Only methods without parameters are considered, so a method of that name that takes
// a value counts as missing.
bool MonoBehaviour::CallScriptMethodByName(const char* name)
{
    ScriptMethod* method = FindScriptingMethodByName(GetClass(), name, kSearchParameterless);
    if (method == nullptr)
        return false;
    CallMethodNoArgs(method);
    return true;
}

// Unlike CallScriptMethodByName this search is not limited to methods without parameters, since
// StartCoroutineByName may pass a value. Without a managed instance nothing is found.
ScriptMethod* MonoBehaviour::FindScriptMethod(const char* name) const
{
    if (!IsInstanceAlive())
        return nullptr;
    return FindScriptingMethodByName(GetClass(), name, kSearchInstanceOnly);
}

core::string MonoBehaviour::GetScriptClassNameForMessage() const
{
    // Only a script already in memory is asked, so building an error message never starts a load.
    // The bound class is the fallback, then an empty string.
    if (MonoScript* script = monobehaviour_detail::FindLoadedScript(m_Script))
        return script->GetScriptClassName();
    if (ScriptClass* klass = GetClass())
        return core::string(klass->name.c_str());
    return core::string();
}

core::string MonoBehaviour::GetScriptFullClassName() const
{
    if (MonoScript* script = monobehaviour_detail::FindLoadedScript(m_Script))
        return script->GetScriptFullClassName();
    if (ScriptClass* klass = GetClass())
    {
        // A class Player in namespace Game gives "Game.Player"; without a namespace the result is
        // "Player", with no leading dot.
        if (klass->nameSpace.empty())
            return core::string(klass->name.c_str());
        return FormatString("%s.%s", klass->nameSpace.c_str(), klass->name.c_str());
    }
    return core::string();
}

// Calls a method with at most one value, fitting the value to the parameter type. Values that fit
// directly or by a simple number conversion go straight to the method, and others go through the
// engine's reflection helper. Exceptions are handed back and not logged, so the caller must deal
// with them. A null result can mean a void method, a refused call or an exception.
ScriptRef<ScriptObject> MonoBehaviour::InvokeScriptMethodWithValue(ScriptMethod* method, ScriptObject* value,
                                                                   ScriptRef<ScriptException>* exception)
{
    if (exception)
        exception->Reset();
    ScriptObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return nullptr;
    const size_t n = method->params.size();
    ScriptMethodCall call(method, instance);
    call.SetInstanceID(GetInstanceID());
    call.SetLogException(false);
    // A null value counts as no argument, so null cannot be passed on purpose to a method with a
    // parameter. The other way round, a value given to a method without parameters is dropped and
    // the call goes ahead.
    if (n > 0 && value == nullptr)
    {
        ErrorStringObject(FormatString("Failed to call function %s of class %s\nCalling function %s with no parameters but the function requires %d.",
                                       method->name.c_str(), GetScriptClassNameForMessage().c_str(), method->name.c_str(), int(n))
                              .c_str(),
                          GetInstanceID());
        return nullptr;
    }
    if (n > 1)
    {
        ErrorStringObject(FormatString("Failed to call function %s of class %s\nCalling function %s with 1 parameter but the function requires %d.",
                                       method->name.c_str(), GetScriptClassNameForMessage().c_str(), method->name.c_str(), int(n))
                              .c_str(),
                          GetInstanceID());
        return nullptr;
    }
    ScriptRef<ScriptObject> converted; // a box made for a converted number lives through the call
    if (n == 1)
    {
        const ScriptType& parameter = method->params[0];
        const int32_t kind = GetScriptingTypeKind(parameter);
        const int32_t valueKind = value->m_Class->typeCode;
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        bool added = false;
        if (kind >= kScriptTypeBoolean && kind <= kScriptTypeR8)
        {
            // The box already holds the parameter's own primitive type, so its contents are passed
            // without a conversion.
            if (valueKind == kind && value->m_Class->isValueType)
            {
                call.AddStructPointer(ScriptObjectUnbox(value));
                added = true;
            }
            else
            {
                const void* contents = ScriptObjectUnbox(value);
                double number = 0.0;
                bool numeric = true;
                if (valueKind == kScriptTypeR4)
                    number = *static_cast<const float*>(contents);
                else if (valueKind == kScriptTypeR8)
                    number = *static_cast<const double*>(contents);
                else if (valueKind == kScriptTypeI4)
                    number = *static_cast<const int32_t*>(contents);
                else
                    numeric = false;
                // Conversions run only between int, float and double. For example int 3 reaches a
                // float parameter as 3.0, double -7.8 reaches an int parameter as -7, and 3e10
                // becomes 2147483647. Other pairs, such as a long for an int, leave converted
                // empty and fall to the reflection helper.
                if (numeric && kind == kScriptTypeR8 && (valueKind == kScriptTypeR4 || valueKind == kScriptTypeI4))
                {
                    converted = ScriptValueBox(c.doubleClass, &number);
                }
                else if (numeric && kind == kScriptTypeR4 && (valueKind == kScriptTypeR8 || valueKind == kScriptTypeI4))
                {
                    const float f = float(number);
                    converted = ScriptValueBox(c.single, &f);
                }
                else if (numeric && kind == kScriptTypeI4 && (valueKind == kScriptTypeR8 || valueKind == kScriptTypeR4))
                {
                    // Truncated toward zero; a value past the integer's range stops at its end and NaN
                    // gives 0, where a plain conversion would be undefined.
                    const double t = std::trunc(number);
                    const int32_t i = std::isnan(t) ? 0
                                      : t >= 2147483647.0 ? std::numeric_limits<int32_t>::max()
                                      : t <= -2147483648.0 ? std::numeric_limits<int32_t>::min()
                                                            : int32_t(t);
                    converted = ScriptValueBox(c.int32, &i);
                }
                if (converted)
                {
                    call.AddStructPointer(ScriptObjectUnbox(converted.Get()));
                    added = true;
                }
            }
        }
        else if (kind == kScriptTypeString)
        {
            if (valueKind == kScriptTypeString)
            {
                call.AddObject(value);
                added = true;
            }
        }
        else if (kind == kScriptTypeObject)
        {
            call.AddObject(value);
            added = true;
        }
        else if (kind == kScriptTypeValueType)
        {
            // Structures must match exactly: they are passed as a pointer to raw contents, which
            // the method reads in its own parameter's layout.
            if (value->m_Class == parameter.klass)
            {
                call.AddStructPointer(ScriptObjectUnbox(value));
                added = true;
            }
        }
        else if (kind == kScriptTypeClass)
        {
            if (ScriptClassIsSubclassOf(value->m_Class, parameter.klass, true))
            {
                call.AddObject(value);
                added = true;
            }
        }
        if (!added)
        {
            // The engine's reflection helper performs the call with its own conversions.
            ScriptMethod* member = HasEngineScriptClassTable() ? GetEngineScriptClassTable().SetupCoroutine_InvokeMember : nullptr;
            ScriptMethodCall reflective(member);
            reflective.SetInstanceID(GetInstanceID());
            reflective.SetLogException(false);
            reflective.AddObject(instance);
            reflective.AddString(method->name.c_str());
            reflective.AddObject(value);
            return reflective.Invoke(exception);
        }
    }
    return call.Invoke(exception);
}

// Runs a method that may or may not be a coroutine. The returned object is offered to
// StartCoroutineFromReturnValue, and the result is null after an exception, which is logged here,
// or when the method returned nothing.
Coroutine* MonoBehaviour::InvokeMethodOrCoroutine(ScriptMethod* method, ScriptObject* value)
{
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> result = InvokeScriptMethodWithValue(method, value, &exception);
    if (exception)
    {
        LogScriptException(exception.Get(), GetInstanceID());
        return nullptr;
    }
    if (!result)
        return nullptr;
    return StartCoroutineFromReturnValue(*this, method, result.Get());
}

// ---- Engine messages ------------------------------------------------------------------------------------------

uint32_t MonoBehaviour::ComputeMessageMask() const
{
    if (!IsInstanceAlive() || m_MethodTable == nullptr)
        return 0;
    uint32_t mask = 0;
    const int32_t count = GetMessageCount();
    for (int32_t k = 0; k < count; ++k)
    {
        const MessageIdentifier* message = GetMessageByIndex(k);
        if (message && (message->options & kMessageSendToScripts) && (message->options & kMessageMasked) &&
            size_t(kFixedMethodSlotCount + k) < m_MethodTable->size() && (*m_MethodTable)[size_t(kFixedMethodSlotCount + k)].method)
            mask |= 1u << (message->messageID % 32);
    }
    return mask;
}

bool MonoBehaviour::CanHandleEngineMessage(void* receiver, int32_t messageIndex, MessageData&)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    return behaviour->IsInstanceAlive() && behaviour->GetMethod(kFixedMethodSlotCount + messageIndex) != nullptr;
}

// Delivers an engine message to the script method of the same index. The payload is turned into a
// managed argument by the name of its type, surplus arguments are dropped, and a returned
// enumerator may become a coroutine. State machine behaviours get no messages this way.
void MonoBehaviour::HandleEngineMessage(void* receiver, int32_t messageIndex, MessageData& data)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    ScriptRef<ScriptObject> instance(behaviour->GetInstance());
    if (!instance || (behaviour->m_ScriptCache && behaviour->m_ScriptCache->isStateMachineBehaviour))
        return;
    if (behaviour->m_MethodTable == nullptr || size_t(kFixedMethodSlotCount + messageIndex) >= behaviour->m_MethodTable->size())
        return;
    ScriptMethod* method = behaviour->GetMethod(kFixedMethodSlotCount + messageIndex);
    const MessageIdentifier* message = GetMessageByIndex(messageIndex);
    if (method == nullptr || message == nullptr)
        return;
    // A disabled behaviour still gets messages, except those that carry this option.
    if (!behaviour->GetEnabled() && (message->options & kMessageOption4))
        return;
    ScriptMethodCall call(method, instance.Get());
    call.SetInstanceID(behaviour->GetInstanceID());
    const RuntimeTypeInfo* type = data.type;
    if (type != nullptr)
    {
        const char* typeName = type->className;
        if (std::strcmp(typeName, "int") == 0)
            call.AddInt(int32_t(data.data));
        else if (std::strcmp(typeName, "float") == 0)
        {
            // The float's bits travel in the integer field, so they are copied and not converted:
            // 1.0 arrives as 0x3F800000, which a numeric cast would turn into 1065353216.0.
            float value;
            const int32_t bits = int32_t(data.data);
            std::memcpy(&value, &bits, sizeof(value));
            call.AddFloat(value);
        }
        else if (std::strcmp(typeName, "bool") == 0)
            call.AddBool(int32_t(data.data) != 0);
        else if (std::strcmp(typeName, "Collision") == 0)
        {
            // Collision data is a native record, not an Object, so the physics module builds the
            // managed form. Without the module the script gets null.
            const PhysicsModuleInterface* physics = GetPhysicsServices();
            call.AddObject(physics && physics->collisionToScriptObject ? physics->collisionToScriptObject(data.GetPointer<void>()) : nullptr);
        }
        else if (std::strcmp(typeName, "Collision2D") == 0)
        {
            const PhysicsModuleInterface* physics = GetPhysics2DServices();
            call.AddObject(physics && physics->collisionToScriptObject ? physics->collisionToScriptObject(data.GetPointer<void>()) : nullptr);
        }
        else if (std::strcmp(typeName, "MonoObject") == 0)
        {
            ScriptObject* object = data.GetPointer<ScriptObject>();
            // This payload is already a managed object of arbitrary class, so it is checked
            // against the first parameter before the call. Null passes the check, as does a method
            // without parameters.
            if (object != nullptr && !method->params.empty() && !ScriptClassIsSubclassOf(object->m_Class, method->params[0].klass, true))
            {
                ErrorStringObject(FormatString("%s couldn't be called because the expected parameter %s doesn't match %s.", method->name.c_str(),
                                               method->params[0].klass ? method->params[0].klass->name.c_str() : "",
                                               object->m_Class->name.c_str())
                                      .c_str(),
                                  behaviour->GetInstanceID());
                return;
            }
            call.AddObject(object);
        }
        else
            call.AddObject(GetOrCreateScriptingWrapper(data.GetPointer<Object>()));
    }
    // A script may leave out the parameter: a collision handler declared without arguments is
    // still called, with the collision dropped.
    call.TrimArgumentsToParameterCount();
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> result = call.Invoke(&exception);
    if (result && !exception && behaviour->Survived(instance.Get()))
        StartCoroutineFromReturnValue(*behaviour, method, result.Get());
}

// ---- Binding to a script class ----------------------------------------------------------------------------------

namespace
{
// A behaviour's script while its fields are read: on the main thread as any reference is followed;
// on the loading thread (a scene's behaviours are read there) the object map only under its lock,
// with the objects that load is reading, since the main thread registers objects meanwhile.
MonoScript* ScriptWhileReading(int32_t scriptInstanceID)
{
    if (CurrentThreadIsMainThread())
        return PPtr<MonoScript>::Dereference(scriptInstanceID);
    return dynamic_pptr_cast<MonoScript>(InstanceIDToObjectThreadSafe(scriptInstanceID, 1));
}
} // namespace

// Decides whether a script may be bound to this object. An unknown script is accepted, so that the
// reference to it is kept. On a game object a ScriptableObject class is refused. Without one, the
// first script may be of either kind, and a later one must not switch between ScriptableObject and
// MonoBehaviour.
bool MonoBehaviour::IsScriptAcceptable(int32_t scriptInstanceID) const
{
    MonoScript* script = ScriptWhileReading(scriptInstanceID);
    if (script == nullptr)
        return true;
    const int32_t t = script->GetScriptType();
    if (GetGameObjectPtr() != nullptr)
        return t != kScriptTypeScriptableObjectDerived;
    if (m_Script == 0)
        return true;
    if (m_ScriptCache && m_ScriptCache->GetScriptType() == kScriptTypeScriptableObjectDerived)
        return t != kScriptTypeMonoBehaviourDerived;
    return t != kScriptTypeScriptableObjectDerived;
}

void MonoBehaviour::SetScript(int32_t scriptInstanceID, ScriptObject* instance)
{
    // Same script and already bound: nothing is rebuilt, and an instance passed in is not bound
    // either.
    if (scriptInstanceID == m_Script && m_ScriptCache != nullptr)
    {
        WarnIfScriptMissing();
        return;
    }
    if (IsScriptAcceptable(scriptInstanceID))
        m_Script = scriptInstanceID;
    else
    {
        // A refused script leaves the reference at 0. The script is then looked up again from
        // m_Script below, which gives null, so the behaviour ends up without a class.
        m_Script = 0;
        if (MonoScript* script = ScriptWhileReading(scriptInstanceID))
            script->ReleaseCache();
    }
    MonoScript* script = ScriptWhileReading(m_Script);
    ChangeScriptClass(script ? script->GetScriptClass() : nullptr, instance);
}

// Binds by class. When the manager knows a usable script for the class, the work goes through
// SetScript so that m_Script refers to it and will be serialized; otherwise the class is bound
// directly. A null class changes nothing and at most warns.
void MonoBehaviour::SetScriptClass(ScriptClass* klass, ScriptObject* instance)
{
    if (klass == nullptr)
    {
        WarnIfScriptMissing();
        return;
    }
    MonoManager* manager = FindMonoManager();
    MonoScript* script = manager ? FindMonoScriptForClass(manager->GetScriptIDs(), klass) : nullptr;
    if (script != nullptr)
    {
        if (!IsValidScriptType(script->GetScriptType()))
            ErrorString(FormatString("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                                     klass->name.c_str())
                            .c_str());
        else if (script->GetScriptClass() != nullptr)
        {
            SetScript(script->GetInstanceID(), instance);
            return;
        }
        else
            ErrorString(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!", klass->name.c_str())
                            .c_str());
    }
    ChangeScriptClass(klass, instance);
}

// Used while loading, so it neither leaves nor joins the managers as ChangeScriptClass does. The
// ID is stored even when the script or its class is missing, which keeps the reference; a
// behaviour that already has a cache is not rebuilt.
void MonoBehaviour::SetScriptFromLoader(int32_t scriptInstanceID, MonoScript* script)
{
    m_Script = scriptInstanceID;
    ScriptClass* klass = script != nullptr ? script->GetScriptClass() : nullptr;
    if (klass == nullptr || m_ScriptCache != nullptr)
        return;
    // The script may still be queued (not reachable by its ID): it is handed in directly, so
    // the cache gets its execution order.
    RebuildScriptInstance(klass, nullptr, script);
}

void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& source)
{
    // When the source's script object cannot be reached, its class is copied instead, so a
    // behaviour bound directly to a class can be cloned too.
    if (PPtr<MonoScript>::Dereference(source.m_Script) == nullptr)
        SetScriptClass(source.GetClass(), nullptr);
    else
        SetScript(source.m_Script, nullptr);
}

// The behaviour leaves its managers under the old script and joins them under the new one. The
// order matters: OnDisable and the list nodes belong to the old method table, which
// RebuildScriptInstance throws away.
void MonoBehaviour::ChangeScriptClass(ScriptClass* klass, ScriptObject* instance)
{
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        RemoveFromManager();
    RebuildScriptInstance(klass, instance, ScriptWhileReading(m_Script));
    if (wasAdded)
        AddToManager();
}

// Lets go of the managed object, the method table and the cache. The table points into the cache,
// so it is cleared before the cache is released, and the member is emptied before Release so that
// nothing can reach the old cache through it.
void MonoBehaviour::ReleaseScriptInstance()
{
    if (IsInstanceAlive())
        SetCachedScriptObject(nullptr);
    m_MethodTable = nullptr;
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

// Binds the behaviour to a class from scratch. With a script, the class and the execution order
// come from the script and klass is not used; klass counts only when script is null, and the order
// is then 0.
void MonoBehaviour::RebuildScriptInstance(ScriptClass* klass, ScriptObject* instance, MonoScript* script)
{
    ReleaseScriptInstance();
    MonoScriptCache* cache = script ? AcquireMonoScriptCache(script->GetScriptClass(), script, script->GetExecutionOrder())
                                    : AcquireMonoScriptCache(klass, nullptr, 0);
    m_ScriptCache = cache;
    // The reference held by m_ScriptCache; ReleaseScriptInstance, CleanupBeforeDestroy or the
    // destructor gives it back.
    cache->Retain();
    const int32_t t = cache->GetScriptType();
    if (IsWorldPlaying() && !IsValidScriptType(t))
        WarningStringObject(GetScriptTypeErrorMessage(t, GetScriptFullClassName().c_str()).c_str(), GetInstanceID());
    // For an unusable class, or a ScriptableObject class on a game object, the cache stays but
    // there is no method table and no instance. The class can still be named in messages, while no
    // script code runs.
    if (!IsValidScriptType(t) || (t == kScriptTypeScriptableObjectDerived && GetGameObjectPtr() != nullptr))
        return;
    m_MethodTable = &cache->GetMethods();
    // An instance made by managed code is only tied to this object; its constructor has already
    // run.
    if (instance != nullptr)
    {
        BindScriptingWrapper(instance, this);
        return;
    }
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> created = NewBoundInitializedScriptingObject(cache->GetClass(), this, &exception);
    // A constructor that threw still leaves an instance, which is kept, and the exception is
    // logged. No instance at all is reported only in play.
    if (created && exception)
        LogScriptException(exception.Get(), GetInstanceID());
    else if (!created && IsWorldPlaying())
        WarningStringObject(FormatString("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()).c_str(),
                            GetInstanceID());
}

void MonoBehaviour::WarnIfScriptMissing() const
{
    // Warns only in play. A cache without a class counts as missing just like no cache.
    if ((m_ScriptCache == nullptr || m_ScriptCache->GetClass() == nullptr) && IsWorldPlaying())
    {
        const char* name = GetGameObjectPtr() != nullptr && GetGameObjectPtr()->GetName() != nullptr ? GetGameObjectPtr()->GetName() : "<null>";
        WarningStringObject(FormatString("The referenced script on this Behaviour (Game Object '%s') is missing!", name).c_str(), GetInstanceID());
    }
}

// ---- Coroutines ------------------------------------------------------------------------------------------------

ScriptRef<ScriptObject> MonoBehaviour::StartCoroutineFromEnumerator(ScriptObject* enumerator)
{
    // Deactivate stops all coroutines, so one started on an inactive object would never be stopped
    // by it; the start is refused with an error instead.
    if (!IsGameObjectActive())
    {
        ErrorStringObject(FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()).c_str(),
                          GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = nullptr;
    // No method is passed, so the record has a null method. Such a coroutine cannot be stopped by
    // name, only through its enumerator or its handle.
    CreateCoroutine(*this, enumerator, nullptr, &coroutine);
    return WrapCoroutine(coroutine);
}

ScriptRef<ScriptObject> MonoBehaviour::StartCoroutineByName(const char* name, ScriptObject* value)
{
    if (!IsGameObjectActive())
    {
        ErrorStringObject(
            FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name, GetName()).c_str(),
            GetInstanceID());
        return nullptr;
    }
    ScriptMethod* method = FindScriptMethod(name);
    if (method == nullptr)
    {
        ErrorStringObject(FormatString("Coroutine '%s' couldn't be started!", name).c_str(), GetInstanceID());
        return nullptr;
    }
    // The method runs at once. If it does not return an enumerator there is no coroutine to wrap,
    // but its effects have taken place.
    return WrapCoroutine(InvokeMethodOrCoroutine(method, value));
}

namespace monobehaviour_detail
{
// Matcher for scheduled continuations by method name. The null test skips coroutines started from
// an enumerator, which carry no method.
bool CoroutineMethodNameIs(void* userData, void* argument)
{
    const Coroutine* c = static_cast<const Coroutine*>(userData);
    return c->method != nullptr && std::strcmp(c->method->name.c_str(), static_cast<const char*>(argument)) == 0;
}
// Matches the coroutine itself and also one that a paired coroutine is waiting for: stopping the
// waiter must cancel the continuation scheduled by the inner coroutine that would resume it.
bool CoroutineEnumeratorIs(void* userData, void* argument)
{
    const Coroutine* c = static_cast<const Coroutine*>(userData);
    return c->GetEnumerator() == argument || (c->paired && c->waiter != nullptr && c->waiter->GetEnumerator() == argument);
}
// The same rule as CoroutineEnumeratorIs, comparing records instead of enumerators.
bool CoroutineIs(void* userData, void* argument)
{
    const Coroutine* c = static_cast<const Coroutine*>(userData);
    return c == argument || (c->paired && c->waiter == argument);
}
} // namespace monobehaviour_detail

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    if (name == nullptr)
        return;
    // Scheduled continuations are cancelled before the record is stopped, so that the schedule
    // holds no pointer to a record that may be freed.
    GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &monobehaviour_detail::CoroutineMethodNameIs,
                                              const_cast<char*>(name));
    for (CoroutineListNode* node = m_ActiveCoroutines.next; node != &m_ActiveCoroutines; node = node->next)
    {
        // The cast needs the list node to stay at the very start of Coroutine; a member placed
        // before it would break each loop over these records.
        Coroutine* coroutine = reinterpret_cast<Coroutine*>(node);
        if (coroutine->method != nullptr && coroutine->method->name == name)
        {
            StopCoroutineRecord(coroutine);
            // Leaves at once, because node belongs to the record just stopped and must not be used
            // to step on.
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineByEnumerator(ScriptObject* enumerator)
{
    if (enumerator == nullptr)
        return;
    GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &monobehaviour_detail::CoroutineEnumeratorIs,
                                              enumerator);
    for (CoroutineListNode* node = m_ActiveCoroutines.next; node != &m_ActiveCoroutines; node = node->next)
    {
        Coroutine* coroutine = reinterpret_cast<Coroutine*>(node);
        if (coroutine->GetEnumerator() == enumerator)
        {
            StopCoroutineRecord(coroutine);
            return;
        }
    }
}

// No search is needed, as the handle is the record itself. The caller must pass one that is still
// valid, because it is used without a check against the list.
void MonoBehaviour::StopCoroutineByHandle(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &monobehaviour_detail::CoroutineIs, coroutine);
    StopCoroutineRecord(coroutine);
}

// Cancels every continuation of this behaviour and then stops each record. An empty list returns
// first, so deactivating a behaviour without coroutines does not touch the schedule.
void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.next == &m_ActiveCoroutines)
        return;
    const WebRequestModuleInterface* web = GetWebRequestServices();
    // Asked in the form that may give null, so stopping coroutines does not require the delayed
    // call manager to exist.
    DelayedCallManager* calls = GetDelayedCallManagerIfExists();
    // Coroutines waiting for a web request are scheduled under the module's own callback, so both
    // callbacks are cancelled. Without the module the same callback is passed twice.
    if (calls != nullptr)
        calls->CancelCallDelayed2(GetInstanceID(), &Coroutine::ContinueCoroutine,
                                  web && web->waitCallback ? web->waitCallback : &Coroutine::ContinueCoroutine);
    // Ends only because StopCoroutineRecord unlinks the record it is given; the first node is
    // taken afresh each time, so records removed along the way do no harm.
    while (m_ActiveCoroutines.next != &m_ActiveCoroutines)
        StopCoroutineRecord(reinterpret_cast<Coroutine*>(m_ActiveCoroutines.next));
}

// ---- Invoke -------------------------------------------------------------------------------------------------------

void MonoBehaviour::InvokeDelayed(const char* name, float time, float repeatRate)
{
    // Zero means a single call, as InvokeCall passes it. Negative rates, NaN and 0.00001 itself
    // are refused; written as a negated condition, the test catches NaN, for which both
    // comparisons are false.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        RaiseOrvexException("Invoke repeat rate has to be larger than 0.00001F)");
    char* copy = monobehaviour_detail::CopyName(name);
    // A NaN time never comes due; as an infinite one it does not disorder the schedule.
    if (std::isnan(time))
        time = std::numeric_limits<float>::infinity();
    // The copied name now belongs to the scheduled call, which releases it through FreeInvokeName.
    GetDelayedCallManager().CallDelayed(&monobehaviour_detail::DelayedInvokeCallback, GetInstanceID(), copy,
                                        &monobehaviour_detail::FreeInvokeName, 3, time, repeatRate);
}

void MonoBehaviour::CancelInvokeByName(const char* name)
{
    // This copy only serves the comparison and is freed below; the names stored with the pending
    // calls are separate copies.
    char* copy = monobehaviour_detail::CopyName(name);
    GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), &monobehaviour_detail::DelayedInvokeCallback,
                                              &monobehaviour_detail::InvokeNameIs, copy);
    std::free(copy);
}

void MonoBehaviour::CancelInvokeAll()
{
    // With no matcher every pending Invoke of this behaviour goes. Coroutines and a queued Start
    // stay, as they are scheduled under other callbacks.
    GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), &monobehaviour_detail::DelayedInvokeCallback, nullptr, nullptr);
}

bool MonoBehaviour::IsInvokingByName(const char* name) const
{
    char* copy = monobehaviour_detail::CopyName(name);
    const bool pending = GetDelayedCallManager().HasDelayedCall(GetInstanceID(), &monobehaviour_detail::DelayedInvokeCallback,
                                                                &monobehaviour_detail::InvokeNameIs, copy);
    std::free(copy);
    return pending;
}

bool MonoBehaviour::IsInvokingAll() const
{
    return GetDelayedCallManager().HasDelayedCall(GetInstanceID(), &monobehaviour_detail::DelayedInvokeCallback, nullptr, nullptr);
}

// ---- Execution order ---------------------------------------------------------------------------------------------------

void CreateExecutionOrderTable()
{
    if (monobehaviour_detail::s_ExecutionOrder == nullptr)
        monobehaviour_detail::s_ExecutionOrder = new std::vector<ExecutionOrderEntry>();
    // Sized by the number of registered types and reset to default entries, also on a repeated
    // call. Types must be registered first: one with an index past the end has no entry and counts
    // as order 0.
    monobehaviour_detail::s_ExecutionOrder->assign(GetTypeRegistry().GetRuntimeTypeCount(), ExecutionOrderEntry());
}

void DestroyExecutionOrderTable()
{
    delete monobehaviour_detail::s_ExecutionOrder;
    monobehaviour_detail::s_ExecutionOrder = nullptr;
}

// Null for a missing table, a null type or a type without a valid index within the table. The
// pointer goes into the vector, so it does not outlive the next create or destroy of the table.
ExecutionOrderEntry* GetExecutionOrderEntry(const RuntimeTypeInfo* type)
{
    auto* table = monobehaviour_detail::s_ExecutionOrder;
    if (table == nullptr || type == nullptr || !type->HasValidRuntimeTypeIndex() || type->runtimeTypeIndex >= table->size())
        return nullptr;
    return &(*table)[type->runtimeTypeIndex];
}

int32_t GetExecutionOrderOfObject(int32_t instanceID)
{
    return GetScriptExecutionOrder(DereferenceInstanceID(instanceID));
}

// Scripts take their order from the script cache, since all of them share one native type; other
// objects use the table entry of their type. Whatever has neither counts as 0.
int32_t GetScriptExecutionOrder(Object* object)
{
    if (object == nullptr)
        return 0;
    if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(object))
        return behaviour->GetScriptCache() ? behaviour->GetScriptCache()->GetExecutionOrder() : 0;
    ExecutionOrderEntry* entry = GetExecutionOrderEntry(object->GetRuntimeType());
    return entry ? entry->executionOrder : 0;
}

// A strict less-than, fit for sorting: equal orders give false both ways. IDs without an object
// sort as order 0.
bool CompareExecutionOrder(int32_t a, int32_t b)
{
    return GetExecutionOrderOfObject(a) < GetExecutionOrderOfObject(b);
}

// ---- The enabled-flag binding -----------------------------------------------------------------------------------------

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    const Behaviour* behaviour = dynamic_pptr_cast<Behaviour>(bound.targetObject);
    return behaviour != nullptr && behaviour->GetEnabled() ? 1.0f : 0.0f;
}

// Any value more than 0.001 away from zero enables: 0.5 and -0.5 switch on, 0.0005 and NaN switch
// off. A target that is not a Behaviour is ignored.
void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    if (Behaviour* behaviour = dynamic_pptr_cast<Behaviour>(bound.targetObject))
        behaviour->SetEnabled(value < -0.001f || value > 0.001f);
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding&) const
{
    return !isPPtrCurve && std::strcmp(attribute.c_str(), "m_Enabled") == 0;
}

const RuntimeTypeInfo* MonoBehaviourPropertyBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& out) const
{
    // The curve stores its attribute as a checksum, so the name is hashed the same way, with 9
    // being the length of "m_Enabled". It must stay the name that GenerateBinding accepts.
    if (binding.isPPtrCurve != 0 || binding.attribute != CRC32End(CRC32Update(CRC32Begin(), "m_Enabled", 9)))
        return nullptr;
    out.attribute = binding.attribute;
    return Behaviour::GetTypeStatic();
}

// ---- Registration -------------------------------------------------------------------------------------------------------

namespace monobehaviour_detail
{
// Booleans cross as 32-bit integers, as every internal call takes and gives them.
int32_t GetUseGUILayoutCall(ScriptObject* self)
{
    return RequireNativeObjectOf<MonoBehaviour>(self)->GetUseGUILayout() ? 1 : 0;
}
void SetUseGUILayoutCall(ScriptObject* self, int32_t value)
{
    RequireNativeObjectOf<MonoBehaviour>(self)->SetUseGUILayout(value != 0);
}
void InvokeCall(ScriptObject* self, ScriptString* name, float time)
{
    RequireNativeObjectOf<MonoBehaviour>(self)->InvokeDelayed(ScriptingStringToCore(name).c_str(), time, 0.0f);
}
void InvokeRepeatingCall(ScriptObject* self, ScriptString* name, float time, float rate)
{
    RequireNativeObjectOf<MonoBehaviour>(self)->InvokeDelayed(ScriptingStringToCore(name).c_str(), time, rate);
}
void CancelInvokeCall(ScriptObject* self, ScriptString* name)
{
    RequireNativeObjectOf<MonoBehaviour>(self)->CancelInvokeByName(ScriptingStringToCore(name).c_str());
}
void CancelInvokeAllCall(ScriptObject* self)
{
    RequireNativeObjectOf<MonoBehaviour>(self)->CancelInvokeAll();
}
int32_t IsInvokingCall(ScriptObject* self, ScriptString* name)
{
    return RequireNativeObjectOf<MonoBehaviour>(self)->IsInvokingByName(ScriptingStringToCore(name).c_str()) ? 1 : 0;
}
int32_t IsInvokingAllCall(ScriptObject* self)
{
    return RequireNativeObjectOf<MonoBehaviour>(self)->IsInvokingAll() ? 1 : 0;
}
// Checks the target before a coroutine is started or stopped: an object with ID 0 or of another
// type raises an argument exception with the given text. That check is what permits the
// static_cast.
MonoBehaviour* RequireCoroutineReceiver(ScriptObject* self, const char* message)
{
    Object* object = RequireNativeObject(self);
    if (object->GetInstanceID() == 0 || !object->Is<MonoBehaviour>())
        RaiseArgumentException("%s", message);
    return static_cast<MonoBehaviour*>(object);
}
ScriptObject* StartCoroutineAutoCall(ScriptObject* self, ScriptObject* enumerator)
{
    CheckNullReference(enumerator);
    MonoBehaviour* behaviour = RequireCoroutineReceiver(self, "Coroutines can only be started from a MonoBehaviour");
    // Detach gives up the native reference, because the object now goes back to managed code as a
    // plain pointer.
    return behaviour->StartCoroutineFromEnumerator(enumerator).Detach();
}
ScriptObject* StartCoroutineCall(ScriptObject* self, ScriptString* name, ScriptObject* value)
{
    CheckNullReference(name);
    MonoBehaviour* behaviour = RequireCoroutineReceiver(self, "Coroutines can only be started from a MonoBehaviour");
    return behaviour->StartCoroutineByName(ScriptingStringToCore(name).c_str(), value).Detach();
}
// A null name names no coroutine: it stops nothing and raises nothing.
void StopCoroutineCall(ScriptObject* self, ScriptString* name)
{
    RequireNativeObjectOf<MonoBehaviour>(self)->StopCoroutineByName(ScriptingStringToCore(name).c_str());
}
void StopCoroutineViaEnumeratorCall(ScriptObject* self, ScriptObject* enumerator)
{
    CheckNullReference(enumerator);
    RequireCoroutineReceiver(self, "Coroutines can only be stopped on a MonoBehaviour")->StopCoroutineByEnumerator(enumerator);
}
void StopCoroutineAutoCall(ScriptObject* self, ScriptObject* handle)
{
    // The managed handle carries the native record. A null handle and a handle with an empty
    // pointer both end in the null reference check.
    Coroutine* record = handle ? static_cast<ScriptCoroutineHandle*>(handle)->m_Ptr : nullptr;
    CheckNullReference(record);
    RequireCoroutineReceiver(self, "Coroutines can only be stopped on a MonoBehaviour")->StopCoroutineByHandle(record);
}
void StopAllCoroutinesCall(ScriptObject* self)
{
    RequireNativeObjectOf<MonoBehaviour>(self)->StopAllCoroutines();
}

// Ties the managed method names to the functions above. A name here must match the managed
// declaration exactly, and the function must keep the argument order the managed side uses.
void RegisterMonoBehaviourInternalCalls()
{
    static const InternalCallEntry calls[] = {
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::get_useGUILayout", GetUseGUILayoutCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::set_useGUILayout", SetUseGUILayoutCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::Invoke", InvokeCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::InvokeRepeating", InvokeRepeatingCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::CancelInvoke", CancelInvokeCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::Internal_CancelInvokeAll", CancelInvokeAllCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::IsInvoking", IsInvokingCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::Internal_IsInvokingAll", IsInvokingAllCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::StartCoroutine_Auto_Internal", StartCoroutineAutoCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::StartCoroutine", StartCoroutineCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::StopCoroutine", StopCoroutineCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", StopCoroutineViaEnumeratorCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::StopCoroutine_Auto", StopCoroutineAutoCall),
        ORVEX_INTERNAL_CALL("OrvexEngine.MonoBehaviour::StopAllCoroutines", StopAllCoroutinesCall),
    };
    RegisterInternalCalls(calls);
}
} // namespace monobehaviour_detail

void MonoBehaviour::RegisterMonoBehaviourMessages()
{
    GetMessageHandler().SetGenericHandler(GetTypeStatic(), &MonoBehaviour::HandleEngineMessage, &MonoBehaviour::CanHandleEngineMessage);
    RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    RegisterFieldRename("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    // The animation module may be published later or more than once, so the binding is registered
    // by a callback and not directly.
    AddAnimationBindingRegistration(&monobehaviour_detail::RegisterPropertyBinding);
    static bool s_CallsAdded = false;
    // The thunk is added once per process: CleanupMonoBehaviourMessages does not remove it, and a
    // later registration must not add it again.
    if (!s_CallsAdded)
    {
        s_CallsAdded = true;
        AddInternalCallRegistrationThunk(&monobehaviour_detail::RegisterMonoBehaviourInternalCalls);
    }
    CreateExecutionOrderTable();
}

void MonoBehaviour::CleanupMonoBehaviourMessages()
{
    // Removed first, so that publishing the animation module later does not make a new binding
    // after this cleanup.
    RemoveAnimationBindingRegistration(&monobehaviour_detail::RegisterPropertyBinding);
    if (monobehaviour_detail::s_PropertyBinding != nullptr)
    {
        // The module was given a pointer to the binding, so it is unregistered before the object
        // is deleted. The pointer is then cleared, which lets RegisterPropertyBinding build a new
        // one if registration runs again.
        if (VudaravAnimation* animation = GetVudaravAnimation())
            animation->UnregisterCustomBinding(MonoBehaviourPropertyBinding::kBindingType);
        ORVEX_DELETE(monobehaviour_detail::s_PropertyBinding, kMemAnimation);
        monobehaviour_detail::s_PropertyBinding = nullptr;
    }
    DestroyExecutionOrderTable();
}
