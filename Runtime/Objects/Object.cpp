#include "Runtime/Objects/Object.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Memory/PoolAllocator.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Threads/Mutex.h"

#include <algorithm>
#include <atomic>

RuntimeTypeInfo Object::s_Type;
ORVEX_DEFINE_OBJECT_CLASS(EditorExtension)

namespace object_detail
{
Mutex s_ObjectMapLock;
std::atomic<int64_t> s_InstanceIDCounter{ -10 };
std::atomic<uint32_t> s_ImmediateDestroyForbidden{ 0 };
TypeRegistry* s_TypeRegistry = nullptr;
InstanceIDMap* s_InstanceIDMap = nullptr;
PoolAllocator* s_EventPool = nullptr;
PersistentManagerInterface* s_PersistentManager = nullptr;
ScriptObjectInterface s_ScriptObjects;

int32_t AtomicAdd(int32_t& value, int32_t delta)
{
    return std::atomic_ref<int32_t>(value).fetch_add(delta, std::memory_order_acq_rel) + delta;
}

void ReleaseEventNode(ObjectEvent* node)
{
    if (AtomicAdd(node->refCount, -1) == 0)
        s_EventPool->Deallocate(node);
}

StaticInitCleanupRegistration s_ObjectStaticsRegistration([](void*) { InitializeObjectStatics(); }, [](void*) { CleanupObjectStatics(); }, 0);
} // namespace object_detail

using namespace object_detail;

void InitializeObjectStatics()
{
    if (s_TypeRegistry != nullptr)
        return;
    s_TypeRegistry = ORVEX_NEW(TypeRegistry, kMemBaseObject)(&GetRuntimeTypes());
    TypeRegistration registration;
    registration.type.className = "Object";
    registration.type.persistentTypeID = 0;
    registration.type.size = static_cast<int32_t>(sizeof(Object));
    registration.type.isAbstract = true;
    registration.destination = &Object::s_Type;
    s_TypeRegistry->AddType(registration);

    CreateBaseObjectManager();

    s_EventPool = ORVEX_NEW(PoolAllocator, kMemManager)(kMemManager, false, "EventManager", 32, 4096, 16);
}

void CleanupObjectStatics()
{
    if (s_TypeRegistry == nullptr)
        return;
    ORVEX_DELETE(s_EventPool, kMemManager);
    if (s_InstanceIDMap != nullptr)
        ORVEX_DELETE(s_InstanceIDMap, kMemBaseObject);
    ORVEX_DELETE(s_TypeRegistry, kMemBaseObject);
    s_EventPool = nullptr;
    s_InstanceIDMap = nullptr;
    s_TypeRegistry = nullptr;
}

void CreateBaseObjectManager()
{
    if (s_InstanceIDMap != nullptr)
        return;
    s_InstanceIDMap = ORVEX_NEW(InstanceIDMap, kMemBaseObject)(0x20000);
    s_InstanceIDMap->set_empty_key(-1);
    s_InstanceIDMap->set_deleted_key(-2);
}

bool DestroyBaseObjectManager()
{
    AutoLockObjectMap lock;
    if (s_InstanceIDMap == nullptr)
        return true;
    // An object still in the table keeps it: freeing the table would lose the object.
    if (!s_InstanceIDMap->empty())
        return false;
    ORVEX_DELETE(s_InstanceIDMap, kMemBaseObject);
    s_InstanceIDMap = nullptr;
    return true;
}

bool BaseObjectManagerExists() { return s_InstanceIDMap != nullptr; }

TypeRegistry& GetTypeRegistry()
{
    if (s_TypeRegistry == nullptr)
        InitializeObjectStatics();
    return *s_TypeRegistry;
}

InstanceIDMap& GetInstanceIDMap()
{
    if (s_InstanceIDMap == nullptr)
    {
        InitializeObjectStatics();
        // The statics may exist with the table freed by the engine's clean-up: a use after it
        // (a later engine start, a program without one) makes the table again.
        CreateBaseObjectManager();
    }
    return *s_InstanceIDMap;
}

void SetPersistentManagerInterface(PersistentManagerInterface* manager) { s_PersistentManager = manager; }
PersistentManagerInterface* GetPersistentManagerInterface() { return s_PersistentManager; }
void SetScriptObjectInterface(const ScriptObjectInterface& functions) { s_ScriptObjects = functions; }
const ScriptObjectInterface& GetScriptObjectInterface() { return s_ScriptObjects; }

void LockObjectMap() { s_ObjectMapLock.Lock(); }
void UnlockObjectMap() { s_ObjectMapLock.Unlock(); }

int32_t NewInstanceID()
{
    return static_cast<int32_t>(s_InstanceIDCounter.fetch_sub(2, std::memory_order_relaxed) - 2);
}

bool IsWorldPlaying() { return true; }

uint32_t SetImmediateDestroyForbidden(uint32_t value) { return s_ImmediateDestroyForbidden.exchange(value); }
uint32_t IsImmediateDestroyForbidden() { return s_ImmediateDestroyForbidden.load(); }

int32_t GetOffsetOfInstanceIDInCPlusPlusObject()
{
    // The ID is the first member after the virtual-table pointer.
    return static_cast<int32_t>(sizeof(void*));
}

Object::Object(MemLabelIdentifier label, ObjectCreationMode)
    : m_InstanceID(0), m_Flags((static_cast<uint32_t>(label) & kMemLabelMask) | kTypeIndexMask), m_EventIndex(nullptr)
{
}

Object::~Object()
{
    // Objects freed without PrepareForDelete (never registered) still give their nodes back.
    for (ObjectEvent* node = m_EventIndex; node != nullptr;)
    {
        ObjectEvent* next = node->next;
        ReleaseEventNode(node);
        node = next;
    }
    m_EventIndex = nullptr;
}

const char* Object::GetTypeName() const
{
    const RuntimeTypeInfo* type = GetTypeRegistry().GetRuntimeTypeByIndex(GetRuntimeTypeIndex());
    if (type == nullptr)
        type = GetRuntimeType();
    return type->className;
}

void Object::SetHideFlags(uint32_t flags) { StoreHideFlags(flags); }

void Object::SetCachedScriptObject(void* scriptObject)
{
    ManagedObjectHandle& handle = m_CachedScriptObject;
    if (scriptObject != nullptr)
    {
        // A handle already held is let go first, so that a second binding does not leak it.
        if (handle.HasTarget() && s_ScriptObjects.release != nullptr)
            s_ScriptObjects.release(handle);
        if (s_ScriptObjects.acquire != nullptr)
            s_ScriptObjects.acquire(handle, scriptObject);
        else
            handle.handle = 0;
        handle.kind = 2;
        handle.object = scriptObject;
        return;
    }
    if (!handle.HasTarget())
        return;
    void* target = handle.kind == 2 ? handle.object : (s_ScriptObjects.resolve != nullptr ? s_ScriptObjects.resolve(handle) : nullptr);
    if (target != nullptr && s_ScriptObjects.clearNativePointer != nullptr)
        s_ScriptObjects.clearNativePointer(target);
    if (s_ScriptObjects.release != nullptr)
        s_ScriptObjects.release(handle);
    handle = ManagedObjectHandle();
}

void Object::RegisterInstanceID(Object* object)
{
    GetInstanceIDMap().insert(object->m_InstanceID, object);
}

void Object::RegisterInstanceIDLocked(Object* object)
{
    AutoLockObjectMap lock;
    RegisterInstanceID(object);
}

void Object::RegisterInstanceIDWithType(Object* object)
{
    object->SetRuntimeTypeIndex(object->GetRuntimeType()->runtimeTypeIndex);
    RegisterInstanceID(object);
}

void Object::AssignNewInstanceIDNoLock(Object* object)
{
    // An object that already has an ID leaves the map under it: the map would otherwise keep
    // that entry after the object is freed (only its current ID goes then), and every walk of
    // the objects would meet freed memory.
    if (object->m_InstanceID != 0)
    {
        InstanceIDMap& map = GetInstanceIDMap();
        auto it = map.find(object->m_InstanceID);
        if (it != map.end() && it->second == object)
            map.erase(object->m_InstanceID);
    }
    object->m_InstanceID = NewInstanceID();
    RegisterInstanceIDWithType(object);
}

void Object::AssignNewInstanceID(Object* object)
{
    AutoLockObjectMap lock;
    AssignNewInstanceIDNoLock(object);
}

Object* Object::CreateOfType(const RuntimeTypeInfo* type, int32_t instanceID, MemLabelIdentifier label, ObjectCreationMode mode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        object->SetRuntimeTypeIndex(object->GetRuntimeType()->runtimeTypeIndex);
        if (mode == kCreateObjectDefaultNoLock)
            RegisterInstanceID(object);
        else if (mode == kCreateObjectDefault)
            RegisterInstanceIDLocked(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        AssignNewInstanceIDNoLock(object);
    else
        AssignNewInstanceID(object);
    return object;
}

void Object::PrepareForDelete(Object* object)
{
    if (object->m_EventIndex != nullptr)
    {
        InvokeEvent(object, kObjectEventDestroy);
        for (ObjectEvent* node = object->m_EventIndex; node != nullptr;)
        {
            ObjectEvent* next = node->next;
            ReleaseEventNode(node);
            node = next;
        }
        object->m_EventIndex = nullptr;
    }
    if (s_InstanceIDMap != nullptr)
        s_InstanceIDMap->erase(object->m_InstanceID);
    object->CleanupBeforeDestroy();
    // Marked after the clean-up: threads that still read the object's flag word (its type) are
    // shut out by the clean-up's own locks, which this write must follow.
    object->m_Flags |= kCleanedUpBit;
    object->m_InstanceID = 0;
    if (object->m_CachedScriptObject.HasTarget())
        object->SetCachedScriptObject(nullptr);
}

namespace object_detail
{
void DestroyAndFreeLocked(Object* object)
{
    Object::PrepareForDelete(object);
    const MemLabelIdentifier label = object->GetMemoryLabel();
    object->~Object();
    FreeMemory(object, label);
}
} // namespace object_detail

void Object::DestroyAndFree(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent() && s_PersistentManager != nullptr)
        s_PersistentManager->ObjectGoingAway(object->m_InstanceID, true);
    AutoLockObjectMap lock;
    DestroyAndFreeLocked(object);
}

void Object::DestroyByInstanceID(int32_t instanceID)
{
    if (s_PersistentManager != nullptr)
        s_PersistentManager->ObjectGoingAway(instanceID, false);
    if (Object* object = IDToPointer(instanceID))
        DeleteRegistered(object);
}

void Object::DeleteRegistered(Object* object)
{
    if (object == nullptr)
        return;
    AutoLockObjectMap lock;
    DestroyAndFreeLocked(object);
}

void Object::DeleteRegisteredNoLock(Object* object)
{
    if (object != nullptr)
        DestroyAndFreeLocked(object);
}

void Object::DeleteUnregistered(Object* object)
{
    if (object == nullptr)
        return;
    const MemLabelIdentifier label = object->GetMemoryLabel();
    object->~Object();
    FreeMemory(object, label);
}

Object* Object::IDToPointer(int32_t instanceID)
{
    // No table (freed by the engine's clean-up): no object has an ID to be found by.
    if (instanceID == 0 || instanceID == -1 || instanceID == -2 || s_InstanceIDMap == nullptr)
        return nullptr;
    InstanceIDMap& map = *s_InstanceIDMap;
    auto it = map.find(instanceID);
    return it == map.end() ? nullptr : it->second;
}

void Object::FindObjectsOfType(const RuntimeTypeInfo* type, dynamic_array<Object*>& output, bool sort)
{
    if (type == nullptr || s_InstanceIDMap == nullptr)
        return;
    const size_t first = output.size();
    for (auto& entry : *s_InstanceIDMap)
        if (entry.second != nullptr && entry.second->IsDerivedFrom(type))
            output.push_back(entry.second);
    if (sort)
        std::sort(output.begin() + first, output.end(), [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindInstanceIDsOfType(const RuntimeTypeInfo* type, dynamic_array<int32_t>& output, bool sort)
{
    if (type == nullptr || s_InstanceIDMap == nullptr)
        return;
    const size_t first = output.size();
    for (auto& entry : *s_InstanceIDMap)
        if (entry.second != nullptr && entry.second->IsDerivedFrom(type))
            output.push_back(entry.first);
    if (sort)
        std::sort(output.begin() + first, output.end());
}

void Object::AddEvent(Object* object, ObjectEventCallback callback, void* userData)
{
    if (s_EventPool == nullptr)
        InitializeObjectStatics(); // the pool exists from here on
    ObjectEvent* node = static_cast<ObjectEvent*>(s_EventPool->Allocate());
    if (node == nullptr)
        return;
    node->userData = userData;
    node->callback = callback;
    node->refCount = 1;
    node->next = object->m_EventIndex;
    object->m_EventIndex = node;
}

void Object::RemoveEvent(Object* object, ObjectEventCallback callback, void* userData)
{
    for (ObjectEvent** link = &object->m_EventIndex; *link != nullptr; link = &(*link)->next)
    {
        ObjectEvent* node = *link;
        if (node->callback == callback && node->userData == userData)
        {
            *link = node->next;
            ReleaseEventNode(node);
            return;
        }
    }
}

bool Object::HasEvent(const Object* object, ObjectEventCallback callback, const void* userData)
{
    for (const ObjectEvent* node = object->m_EventIndex; node != nullptr; node = node->next)
        if (node->callback == callback && node->userData == userData)
            return true;
    return false;
}

void Object::InvokeEvent(Object* object, int32_t eventKind)
{
    // The walk runs over the nodes present when it starts; callbacks may remove nodes (their
    // count falls to 1, so they are skipped, and the walk's release frees them).
    dynamic_array<ObjectEvent*> nodes(kMemTempAlloc);
    for (ObjectEvent* node = object->m_EventIndex; node != nullptr; node = node->next)
    {
        AtomicAdd(node->refCount, 1);
        nodes.push_back(node);
    }
    for (ObjectEvent* node : nodes)
    {
        if (std::atomic_ref<int32_t>(node->refCount).load() >= 2)
            node->callback(node->userData, object, eventKind);
        ReleaseEventNode(node);
    }
}

bool IsObjectAvailable(int32_t instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    return s_PersistentManager != nullptr && instanceID != 0 && s_PersistentManager->IsObjectLoadable(instanceID);
}

void ZeroLiveInstanceIDs(int32_t* instanceIDs, int32_t count)
{
    if (s_InstanceIDMap == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        if (s_InstanceIDMap->contains(instanceIDs[i]))
            instanceIDs[i] = 0;
}

void InstanceIDToFileIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
    if (s_PersistentManager != nullptr)
        s_PersistentManager->InstanceIDToFileIdentifier(instanceID, fileID, pathID);
}

int32_t FileIdentifierToInstanceID(int32_t fileID, int64_t pathID)
{
    return s_PersistentManager != nullptr ? s_PersistentManager->FileIdentifierToInstanceID(fileID, pathID) : 0;
}

Object* DereferenceInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    if (instanceID <= 0 || s_PersistentManager == nullptr)
        return nullptr;
    return s_PersistentManager->FindOrLoadObject(instanceID);
}

Object* InstanceIDToObjectThreadSafe(int32_t instanceID, uint32_t flags)
{
    if ((flags & 1) == 0)
        return DereferenceInstanceID(instanceID);
    Object* object;
    {
        AutoLockObjectMap lock;
        object = Object::IDToPointer(instanceID);
    }
    if (object == nullptr && s_PersistentManager != nullptr && instanceID != 0)
        object = s_PersistentManager->FindObjectBeingLoaded(instanceID);
    return object;
}

Object* InstanceIDToObjectForRead(int32_t instanceID, bool threaded)
{
    if (instanceID == 0)
        return nullptr;
    // Without a persistent manager nothing is being loaded: the map is the only place to look.
    if (threaded && s_PersistentManager != nullptr)
        return s_PersistentManager->FindObjectThreaded(instanceID);
    return DereferenceInstanceID(instanceID);
}
