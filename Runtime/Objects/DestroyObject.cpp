/*
 * Destroys objects on request and frees groups of them through a background thread.
 * DestroyObjectHighLevel checks whether the request is allowed, then removes a single component,
 * frees another kind of object directly, or hands a game object to DestroyGameObjectHierarchy.
 * That function deactivates the tree, counts it, unlinks its transforms and collects the objects
 * into a BatchDelete. Committing a batch prepares the objects under the object map lock, then
 * writes their pointers to the stream the thread reads, or frees them at once when there is no
 * stream. InitBatchDeleteThread creates the shared thread and stream; ShutdownBatchDeleteThread
 * drains and clears them.
 */
#include "Runtime/Objects/DestroyObject.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTreeEditing.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <algorithm>

namespace destroyobject_detail
{
Thread* s_Thread = nullptr;
// Null means there is no deletion thread, and CommitBatchDelete then frees objects itself. Set and
// cleared together with s_Thread.
ThreadedStreamBuffer* s_Stream = nullptr;
BatchDeleteCommitObserver s_Observer = nullptr;

const char* const kMultipleTimes = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectActivating = "Cannot destroy GameObject while it is being activated or deactivated.";

void LogError(const char* text, int32_t instanceID) { LogMessage(text, 0, "", __LINE__, kLogModeError, instanceID); }

// Must run while the object still has its instance ID and persistent state, which is why
// AddToBatchDelete calls it before the batch can be committed.
void ReportGoingAway(Object* object)
{
    if (object->IsPersistent())
        if (PersistentManagerInterface* pm = GetPersistentManagerInterface())
            pm->ObjectGoingAway(object->GetInstanceID(), true);
}

// Reads exactly what CommitBatchDelete writes: a uint32 count, a uint32 of padding, then that many
// pointers. Changing either side alone would make the reader take the wrong bytes as pointers.
void* BatchDeleteThreadMain(void*)
{
    while (true)
    {
        const uint32_t count = s_Stream->ReadValueType<uint32_t>();
        // Zero is the quit signal from ShutdownBatchDeleteThread. No batch can be mistaken for it,
        // because CommitBatchDelete returns early when the capacity is 0.
        if (count == 0)
        {
            s_Stream->ReadReleaseData();
            break;
        }
        s_Stream->ReadValueType<uint32_t>(); // padding to 8 bytes
        for (uint32_t i = 0; i < count; ++i)
            Object::DeleteUnregistered(s_Stream->ReadValueType<Object*>());
        s_Stream->ReadReleaseData();
    }
    return nullptr;
}

// Notifies each game object it accepts that it will be destroyed and returns how many objects the
// batch needs. A root with 3 components and one child with 2 gives (3 + 1) + (2 + 1) = 7. A game
// object that is being activated adds 0, and its children are not visited.
int32_t CountHierarchy(GameObject& go)
{
    if (go.IsActivating())
    {
        LogError(kGameObjectActivating, go.GetInstanceID());
        return 0;
    }
    go.WillDestroyGameObject();
    int32_t count = static_cast<int32_t>(go.GetComponentCount()) + 1;
    if (Transform* t = go.FindTransform())
    {
        // Iterates over a copy, so the loop does not depend on the live child list while the
        // nested calls send their notifications.
        dynamic_array<Transform*> children(kMemTempAlloc);
        children.assign(t->GetChildrenInternal().begin(), t->GetChildrenInternal().end());
        for (Transform* child : children)
            if (GameObject* c = child->GetGameObjectPtr())
                count += CountHierarchy(*c);
    }
    return count;
}

// Walks depth first: the children's objects enter the batch before this game object's components,
// and the game object itself comes last.
void CollectHierarchyForDeletion(GameObject& go, BatchDelete& batch)
{
    if (Transform* t = go.FindTransform())
    {
        // The links are cut here, on the main thread: the deletion thread may free a child
        // while this walk still runs, and no destructor there may reach into another
        // transform of the hierarchy.
        dynamic_array<Transform*> children(kMemTempAlloc);
        children.assign(t->GetChildrenInternal().begin(), t->GetChildrenInternal().end());
        // Clearing the list and nulling each child's parent cut the link from both ends. The local
        // copy taken just before is what still leads to the children.
        t->GetChildrenInternal().clear();
        for (Transform* child : children)
        {
            child->SetParentInternal(nullptr);
            if (GameObject* c = child->GetGameObjectPtr())
                CollectHierarchyForDeletion(*c, batch);
        }
    }
    if (go.IsActivating())
    {
        LogError(kGameObjectActivating, go.GetInstanceID());
        return;
    }
    CheckDestroyAllowed(&go);
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* c = go.GetComponentPtrAtIndex(i);
        CheckDestroyAllowed(c);
        AddToBatchDelete(c, batch);
    }
    AddToBatchDelete(&go, batch);
}
} // namespace destroyobject_detail

using namespace destroyobject_detail;

// Saves the value that was in force and puts it back at scope end, so nested scopes unwind
// correctly when they are destroyed in reverse order.
RestoreDisallowDestroyFlags::RestoreDisallowDestroyFlags(uint32_t value) : m_Previous(SetImmediateDestroyForbidden(value)) {}
RestoreDisallowDestroyFlags::~RestoreDisallowDestroyFlags() { SetImmediateDestroyForbidden(m_Previous); }

// Holds a single observer: a new one replaces the last, and null turns the notification off.
void SetBatchDeleteCommitObserver(BatchDeleteCommitObserver observer) { s_Observer = observer; }

bool CheckDestroyAllowed(Object* object)
{
    // A null object counts as allowed, so callers need no null test of their own before asking.
    if (object == nullptr || !object->TestHideFlag(kDontAllowDestruction))
        return true;
    core::string text = FormatString("Destroying object \"%s\" is not allowed at this time.", object->GetName());
    LogError(text.c_str(), object->GetInstanceID());
    return false;
}

namespace destroyobject_detail
{
// A script behaviour's script class; null for native components and without the script host.
bool IsScriptBehaviourComponent(const Component& component)
{
    // Compares for the exact type, so a class derived from it would not count. When the type is
    // not registered, no component is treated as a script behaviour.
    const RuntimeTypeInfo* behaviourType = GetTypeRegistry().FindTypeByName("MonoBehaviour");
    return behaviourType != nullptr && component.GetRuntimeType() == behaviourType;
}

ScriptingClassPtr ScriptClassOfBehaviour(const Component& component)
{
    if (!IsScriptBehaviourComponent(component))
        return nullptr;
    const ScriptBehaviourRules& rules = GetScriptBehaviourRules();
    return rules.classOfComponent != nullptr ? rules.classOfComponent(component) : nullptr;
}
} // namespace destroyobject_detail

// The count includes the component itself, so 1 means it is the only one of its kind. Native
// components match on runtime type; script behaviours share one runtime type and are told apart by
// script class. Returns 0 when unattached or when a script's class is unknown.
int32_t CountComponentsOfSameKind(const Component& component)
{
    using namespace destroyobject_detail;
    const GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr)
        return 0;
    const bool script = IsScriptBehaviourComponent(component);
    const ScriptingClassPtr klass = script ? ScriptClassOfBehaviour(component) : nullptr;
    int32_t count = 0;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        const Component& other = *go->GetComponentPtrAtIndex(i);
        if (script)
            count += klass != nullptr && IsScriptBehaviourComponent(other) && ScriptClassOfBehaviour(other) == klass ? 1 : 0;
        else
            count += other.GetRuntimeType() == component.GetRuntimeType() ? 1 : 0;
    }
    return count;
}

core::string ComponentNameForRemoval(const Component& component)
{
    using namespace destroyobject_detail;
    if (IsScriptBehaviourComponent(component))
    {
        const ScriptBehaviourRules& rules = GetScriptBehaviourRules();
        const ScriptingClassPtr klass = ScriptClassOfBehaviour(component);
        const char* name = klass != nullptr && rules.className != nullptr ? rules.className(klass) : nullptr;
        // A class named Mover gives "Mover (Script)"; if the class or its name is unavailable,
        // only the " (Script)" suffix remains.
        return FormatString("%s (Script)", name != nullptr ? name : "");
    }
    return core::string(component.GetRuntimeType()->className);
}

// Expects the component to be listed by its game object; otherwise it returns false and leaves
// error unwritten. The other refusals fill error with a message, and success resets it to an empty
// string. Passing null for error asks only for the answer.
bool CanRemoveComponent(const Component& component, core::string* error)
{
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr || go->GetComponentIndex(&component) == -1)
        return false;
    const RuntimeTypeInfo* type = component.GetRuntimeType();
    if (type == Transform::GetTypeStatic())
    {
        if (error != nullptr)
            *error = FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the "
                                  "game object instead. Destroying the transform component is not allowed.",
                                  go->GetName());
        return false;
    }
    core::string dependents;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        const Component* other = go->GetComponentPtrAtIndex(i);
        const RuntimeTypeInfo* otherType = other->GetRuntimeType();
        // Requirements match on the exact runtime type, so a dependent that asks for a base class
        // of this component does not block the removal here.
        if (const auto* required = FindRequiredComponents(otherType))
            if (std::find(required->begin(), required->end(), type) != required->end())
            {
                if (!dependents.empty())
                    dependents += ", ";
                dependents += otherType->className;
            }
    }
    // Dependents block the removal only of the last component of its kind. With two of the same
    // kind attached the count is 2, so one may go and the other still meets the requirement.
    if (!dependents.empty() && CountComponentsOfSameKind(component) < 2)
    {
        if (error != nullptr)
            *error = FormatString("Can't remove %s because %s depends on it", ComponentNameForRemoval(component).c_str(), dependents.c_str());
        return false;
    }
    if (error != nullptr)
        *error = core::string();
    return true;
}

// The refusals come before any callback or change to the object, so a refused request leaves it as
// it was. forceDestroy skips only the dependency rules of CanRemoveComponent; the transform,
// activation and forbidden-state checks still apply.
void DestroyObjectHighLevel(Object* object, bool forceDestroy)
{
    if (object == nullptr)
        return;
    if (Component* component = dynamic_pptr_cast<Component>(object))
    {
        // A behaviour destroying itself from its own OnDisable or OnDestroy: the outer destroy
        // still runs and finishes the job.
        if (component->HasDestroyStarted())
        {
            LogError(kMultipleTimes, 0);
            return;
        }
        GameObject* go = component->GetGameObjectPtr();
        // Without a game object there is no component list to leave and nothing to deactivate, so
        // only the last callback runs before the object is freed.
        if (go == nullptr)
        {
            component->BeforeComponentDestroyed();
            Object::DestroyAndFree(component);
            return;
        }
        // Only bit 0 of the forbidden flags matters here; the other bits do not block the call.
        if (IsImmediateDestroyForbidden() & 1)
        {
            LogError("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You "
                     "must use Destroy instead.",
                     component->GetInstanceID());
            return;
        }
        // Once the game object is being destroyed, its components are freed with it, so destroying
        // one separately would free it twice.
        if (go->IsDestroying())
        {
            LogError(kMultipleTimes, 0);
            return;
        }
        if (go->IsActivating())
        {
            LogError("Cannot destroy Component while GameObject is being activated or deactivated.", go->GetInstanceID());
            return;
        }
        core::string error;
        if (!forceDestroy && !CanRemoveComponent(*component, &error))
        {
            LogError(error.c_str(), component->GetInstanceID());
            return;
        }
        // Still needed after CanRemoveComponent: forceDestroy skips that call, and its test
        // matches only the exact Transform type, whereas this one also covers derived types.
        if (component->Is<Transform>())
        {
            core::string text = FormatString("Can't destroy %s component of '%s'. If you want to destroy the game object, please call 'Destroy' on the "
                                             "game object instead. Destroying the %s component is not allowed.",
                                             component->GetTypeName(), go->GetName(), component->GetTypeName());
            LogError(text.c_str(), component->GetInstanceID());
            return;
        }
        // Taken before the callbacks run, because they may destroy the component and the pointer
        // could then no longer be read. Looking the ID up again shows whether the same object is
        // still alive.
        const int32_t id = component->GetInstanceID();
        if (go->IsActive())
        {
            component->Deactivate(kComponentRemovedDeactivate);
            if (Object::IDToPointer(id) != component)
                return;
        }
        component->BeforeComponentDestroyed();
        // The second callback gets the same test as Deactivate: if the component is already gone,
        // there is nothing left to remove or free.
        if (Object::IDToPointer(id) != component)
            return;
        // The component may have moved to (or away from) a game object meanwhile.
        GameObject* owner = component->GetGameObjectPtr();
        // The index is looked up only now, since the callbacks may have changed the list. If the
        // component is no longer listed, the error is logged and the component is still freed
        // below.
        const int32_t index = owner != nullptr ? owner->GetComponentIndex(component) : -1;
        if (index == -1)
            LogError("Component Removing internal failure", 0);
        else
            owner->RemoveComponentAtIndex(static_cast<size_t>(index));
        Object::DestroyAndFree(component);
        return;
    }
    GameObject* go = dynamic_pptr_cast<GameObject>(object);
    if (go == nullptr)
    {
        // Looked up by name, so this code needs no header for the type; when the type is not
        // registered the check is skipped. Derived types are refused too.
        const RuntimeTypeInfo* bundle = GetTypeRegistry().FindTypeByName("AssetBundle");
        if (bundle != nullptr && object->IsDerivedFrom(bundle))
        {
            LogError("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle.", object->GetInstanceID());
            return;
        }
        Object::DestroyAndFree(object);
        return;
    }
    if (IsImmediateDestroyForbidden() & 1)
    {
        LogError("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must "
                 "use Destroy instead.",
                 go->GetInstanceID());
        return;
    }
    if (go->IsDestroying())
    {
        LogError(kMultipleTimes, 0);
        return;
    }
    if (go->IsActivating())
    {
        LogError(kGameObjectActivating, go->GetInstanceID());
        return;
    }
    if (Transform* t = go->FindTransform())
        if (Transform* parent = t->GetParent())
            if (GameObject* parentGO = parent->GetGameObjectPtr())
                if ((parentGO->GetActivationState() & 5u) != 0)
                {
                    LogError("Cannot destroy GameObject while it's parent is being activated or deactivated.", go->GetInstanceID());
                    return;
                }
    DestroyGameObjectHierarchy(*go);
}

// The order matters: deactivation and counting need the child links, which
// CollectHierarchyForDeletion cuts as it walks. The count sizes the first batch, and the last
// commit sends whatever is still waiting in it.
void DestroyGameObjectHierarchy(GameObject& go)
{
    go.Deactivate(kDestroyHierarchyDeactivate);
    const int32_t count = CountHierarchy(go);
    // The subtree leaves its father's storage here, on the main thread: the transforms may be
    // freed on the deletion thread.
    if (Transform* t = go.FindTransform())
        ReleaseSubtreeForDestroy(*t);
    if (count == 0)
        return;
    BatchDelete batch;
    CreateBatchDelete(batch, static_cast<uint32_t>(count));
    CollectHierarchyForDeletion(go, batch);
    CommitBatchDelete(batch);
}

// Capacity is clamped to the fixed size of the objects array. Slots are not cleared here;
// CommitBatchDelete nulls the unused ones.
void CreateBatchDelete(BatchDelete& batch, uint32_t objectCount)
{
    batch.capacity = std::min(objectCount, kMaxBatchDeleteObjects);
    batch.count = 0;
}

void AddToBatchDelete(Object* object, BatchDelete& batch)
{
    ReportGoingAway(object);
    // A full batch is sent off and a new one started at the maximum size, because the number of
    // objects still to come is not known here. A batch that was just committed has count and
    // capacity 0, so it also takes this path and can be reused.
    if (batch.count == batch.capacity)
    {
        CommitBatchDelete(batch);
        CreateBatchDelete(batch, kMaxBatchDeleteObjects);
    }
    batch.objects[batch.count++] = object;
}

void CommitBatchDelete(BatchDelete& batch)
{
    // Makes committing an empty or already committed batch harmless, and keeps a count of 0 off
    // the stream, where it would stop the thread.
    if (batch.capacity == 0)
        return;
    {
        // Objects are prepared under the lock on the calling thread before any pointer is handed
        // over, since the deletion step expects them to be unregistered already.
        AutoLockObjectMap lock;
        for (uint32_t i = 0; i < batch.count; ++i)
            if (batch.objects[i] != nullptr)
                Object::PrepareForDelete(batch.objects[i]);
        // The full capacity is sent, not just the filled part, so unused slots must be null. With
        // capacity 7 and count 5, slots 5 and 6 go out as null.
        for (uint32_t i = batch.count; i < batch.capacity; ++i)
            batch.objects[i] = nullptr;
    }
    // Runs after the objects are prepared but before they are handed over or freed.
    if (s_Observer != nullptr)
        s_Observer(batch.count, batch.capacity);
    if (s_Stream == nullptr)
    {
        // No deletion thread (tools, early start-up): free here instead of leaking.
        for (uint32_t i = 0; i < batch.capacity; ++i)
            Object::DeleteUnregistered(batch.objects[i]);
    }
    else
    {
        s_Stream->WriteValueType<uint32_t>(batch.capacity);
        // Pads the header to 4 + 4 = 8 bytes ahead of the pointers; the thread reads this value
        // and discards it.
        s_Stream->WriteValueType<uint32_t>(0);
        for (uint32_t i = 0; i < batch.capacity; ++i)
            s_Stream->WriteValueType<Object*>(batch.objects[i]);
        s_Stream->WriteSubmitData();
    }
    batch.capacity = 0;
    batch.count = 0;
}

// Works in chunks of at most kMaxBatchDeleteObjects; a count of zero or less does nothing. Each ID
// should appear once, because a chunk's pointers are all resolved before any of them is prepared.
// Unlike AddToBatchDelete, this path does not report persistent objects to the persistent manager.
void BatchDeleteObjectsByInstanceID(const int32_t* instanceIDs, int32_t count)
{
    int32_t done = 0;
    while (done < count)
    {
        BatchDelete batch;
        CreateBatchDelete(batch, static_cast<uint32_t>(count - done));
        for (uint32_t i = 0; i < batch.capacity; ++i)
            batch.objects[i] = Object::IDToPointer(instanceIDs[done + static_cast<int32_t>(i)]);
        // Slots whose ID gave no object stay null and still count as filled; CommitBatchDelete
        // skips them when preparing.
        batch.count = batch.capacity;
        done += static_cast<int32_t>(batch.capacity);
        CommitBatchDelete(batch);
    }
}

void InitBatchDeleteThread()
{
    if (s_Thread != nullptr)
        return;
    // The stream must exist before the thread runs, because the thread reads from it straight
    // away.
    s_Stream = ORVEX_NEW(ThreadedStreamBuffer, kMemBaseObject)();
    s_Stream->Create(ThreadedStreamBuffer::kModeThreaded, 0x100000, kMemBaseObject);
    s_Thread = ORVEX_NEW(Thread, kMemBaseObject)();
    s_Thread->SetName("BatchDeleteObjects");
    s_Thread->SetPriority(kBelowNormalPriority);
    s_Thread->Run(&BatchDeleteThreadMain, nullptr, 0, -1);
}

void ShutdownBatchDeleteThread()
{
    if (s_Thread == nullptr)
        return;
    // The quit signal is queued behind the batches already submitted, so the thread frees those
    // first. Only after it has exited may the stream it reads from be deleted.
    s_Stream->WriteValueType<uint32_t>(0);
    s_Stream->WriteSubmitData();
    s_Thread->WaitForExit(true);
    ORVEX_DELETE(s_Thread, kMemBaseObject);
    ORVEX_DELETE(s_Stream, kMemBaseObject);
    s_Thread = nullptr;
    // Back to null, so later commits free their objects directly on the calling thread.
    s_Stream = nullptr;
}

bool IsBatchDeleteThreadRunning() { return s_Thread != nullptr; }

void WaitForBatchDeletesToComplete()
{
    // Restarting the thread drains the stream: it exits only after the last batch.
    if (s_Thread == nullptr)
        return;
    // Without a thread there is nothing to wait for, since commits then free at once. Commits must
    // not run on another thread during the restart, because the shared stream is deleted and
    // created anew.
    ShutdownBatchDeleteThread();
    InitBatchDeleteThread();
}
