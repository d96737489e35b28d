/*
 * Serves script calls that search for components and objects, send messages by name, destroy
 * objects and create scriptable objects. A component query turns the script type into a class and
 * a match kind, walks game objects into a per-thread list and then converts the matches to managed
 * objects. Message sends and delayed destruction hold instance ids across calls that can run
 * scripts and look the object up again afterwards, because a pointer may have died meanwhile.
 * Scriptable objects are native MonoBehaviours here: the class or script is set first, and only
 * then is the object awakened.
 */
#include "Runtime/Bindings/ScriptObjectLookup.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/ReusedVector.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponentHelpers.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/ScriptObjectHelpers.h"
#include "Runtime/Transform/Transform.h"

#include <vector>

namespace scriptobjectlookup_detail
{
// All script behaviours share one native type, so their class has to come from the object itself;
// other components map from native type to class. The result can be null, and callers test for it.
ScriptClass* ScriptClassOfComponent(Component* component)
{
    if (component->GetRuntimeType() == MonoBehaviour::GetTypeStatic())
        return static_cast<MonoBehaviour*>(component)->GetClass();
    return ScriptingClassForNativeType(component->GetRuntimeType());
}

// Decides whether one component fits the query. The kind is the number ClassifyComponentType
// returns, and type is read for kind 0 only, as the other kinds have no native type.
struct Matcher
{
    int32_t kind;
    ScriptClass* klass;
    const RuntimeTypeInfo* type;

    bool operator()(Component* component) const
    {
        if (component == nullptr)
            return false;
        switch (kind)
        {
        // Kind 0, a class with a native type: the runtime type answers without touching script
        // classes.
        case 0:
            return component->IsDerivedFrom(type);
        case 1:
        {
            // Kind 1, a script class: only script behaviours can match, so built-in components
            // drop out before any class comparison.
            if (component->GetRuntimeType() != MonoBehaviour::GetTypeStatic())
                return false;
            ScriptClass* own = static_cast<MonoBehaviour*>(component)->GetClass();
            return own != nullptr && ScriptClassIsSubclassOf(own, klass, false);
        }
        // Kind 2, an interface: built-in components are candidates too, so the class is looked up
        // for every component. The last argument is true here and false for kind 1.
        default:
        {
            ScriptClass* own = ScriptClassOfComponent(component);
            return own != nullptr && ScriptClassIsSubclassOf(own, klass, true);
        }
        }
    }
};

// Examines one game object; false once a single-result search is satisfied.
bool Examine(GameObject& gameObject, const Matcher& match, bool single, std::vector<Component*>& found)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (!match(component))
            continue;
        found.push_back(component);
        // A single-result search stops at the first match in component order; false tells the
        // walks above to unwind.
        if (single)
            return false;
    }
    return true;
}

// Depth first: a child's own components come before those of its subtree, and the subtree before
// the next sibling. False from any depth ends the whole walk.
bool WalkChildren(Transform& transform, const Matcher& match, const ComponentQuery& query, std::vector<Component*>& found)
{
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        GameObject* go = child.GetGameObjectPtr();
        // Only the child's own flag is asked, since every level between it and the start has
        // already passed this test. A child without a game object is skipped with its subtree as
        // well.
        if (go == nullptr || (!go->IsSelfActive() && !query.includeInactive))
            continue; // an inactive child keeps its whole subtree out
        if (!Examine(*go, match, query.singleResult, found))
            return false;
        if (!WalkChildren(child, match, query, found))
            return false;
    }
    return true;
}

// Walking to the parents examines every level, the start included, with the query's
// include-inactive setting. Kept apart from Collect: the walk to the children is the common
// search, and a small Collect lets the compiler take the walk's first level into it.
[[gnu::noinline]] void CollectFromParents(GameObject& start, const ComponentQuery& query, const Matcher& match, std::vector<Component*>& found)
{
    // Unlike the walk to the children, an inactive start is passed over here unless the query
    // includes inactive objects; its parents are still visited.
    if ((query.includeInactive || start.IsActive()) && !Examine(start, match, query.singleResult, found))
        return;
    Transform* transform = start.FindTransform();
    if (transform == nullptr)
        return;
    for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        GameObject* go = parent->GetGameObjectPtr();
        if (go == nullptr || (!query.includeInactive && !go->IsActive()))
            continue; // the walk goes on past an inactive level
        if (!Examine(*go, match, query.singleResult, found))
            return;
    }
}

void Collect(const ComponentQuery& query, const Matcher& match, std::vector<Component*>& found)
{
    GameObject& start = *query.gameObject;
    // searchParents counts only together with recursive; a query that is not recursive looks at
    // the one object.
    if (query.recursive && query.searchParents != 0)
    {
        CollectFromParents(start, query, match, found);
        return;
    }
    // A single object and the start of a walk to the children are examined whatever their
    // activity.
    if (!Examine(start, match, query.singleResult, found) || !query.recursive)
        return;
    // Without a transform there is no hierarchy to walk, and the start's own matches are the
    // result.
    if (Transform* transform = start.FindTransform())
        WalkChildren(*transform, match, query, found);
}

ScriptClass* ComponentClass()
{
    return GetEngineScriptClassTable().Component;
}
} // namespace scriptobjectlookup_detail

// The numbers are the cases of Matcher's switch, so both must change together. The native test
// comes first: a class with a native type is always kind 0, and only the rest are divided into
// interfaces (2) and script classes (1).
int32_t ClassifyComponentType(ScriptClass* klass)
{
    if (NativeTypeForScriptingClass(klass) != nullptr)
        return 0;
    return ScriptClassIsInterface(klass) ? 2 : 1;
}

ScriptObject* FindComponents(const ComponentQuery& query)
{
    using namespace scriptobjectlookup_detail;
    ScriptClass* klass = ScriptTypeObjectGetClass(query.systemType);
    // The raise has to leave the function, because everything below relies on klass.
    if (query.systemType == nullptr || klass == nullptr)
        RaiseArgumentException("Type cannot be null.");
    Matcher match{ ClassifyComponentType(klass), klass, NativeTypeForScriptingClass(klass) };
    // Scripts ask for components every frame (a graphic's mesh rebuild asks for its mesh
    // modifiers): both lists are the thread's, kept for their room.
    ReusedVector<std::vector<Component*>> foundList;
    std::vector<Component*>& found = foundList.Items();
    // Room for ten matches up front spares small searches the repeated growth; a list that already
    // has the room is left as it is.
    found.reserve(10);
    // A null game object is not an error: a single query then answers null, and the other forms
    // give an empty result.
    if (query.gameObject != nullptr)
        Collect(query, match, found);

    // Only the first match gets a managed object in this form; the array and list code below is
    // not reached.
    if (query.singleResult)
        return found.empty() ? nullptr : ReturnObject(found.front());

    ReusedVector<std::vector<ScriptObject*>> objectList;
    std::vector<ScriptObject*>& objects = objectList.Items();
    objects.reserve(found.size());
    // A match without a managed object (a script behaviour whose script is missing) keeps its
    // slot, null: the result holds exactly the matches, in walk order, and callers that cannot
    // use a null skip it themselves.
    for (Component* component : found)
        objects.push_back(GetOrCreateScriptingWrapper(component));
    // The element class is the requested type or plain Component. A query for a script class Foo
    // gives Foo[] with typedArray set and Component[] without it.
    ScriptClass* elementClass = query.typedArray ? klass : ComponentClass();
    // With a list supplied the matches go into it and the return value is null, so null does not
    // mean "nothing found" here.
    if (query.list != nullptr)
    {
        FillScriptingListWithObjects(query.list, elementClass, objects.data(), objects.size());
        return nullptr;
    }
    return ReturnRef(NewScriptingObjectArray(elementClass, objects.data(), objects.size()));
}

// The short way for built-in types: one native lookup, no lists. MonoBehaviour itself, script
// classes and interfaces take the full query, and so does a missing type, which makes
// FindComponents raise its exception.
ScriptObject* GetComponentFastPath(GameObject& gameObject, ScriptObject* systemType)
{
    ScriptClass* klass = ScriptTypeObjectGetClass(systemType);
    if (klass != nullptr)
        if (const RuntimeTypeInfo* type = NativeTypeForScriptingClass(klass))
            if (type != MonoBehaviour::GetTypeStatic())
                return ReturnObject(gameObject.FindComponentOfType(type));
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.systemType = systemType;
    query.singleResult = true;
    query.includeInactive = true;
    query.typedArray = true;
    return FindComponents(query);
}

namespace scriptobjectlookup_detail
{
// The class of the script asset with that name: "Ns.Class" compares both parts.
ScriptClass* ScriptClassByName(const core::string& name)
{
    MonoManager* manager = FindMonoManager();
    if (manager == nullptr)
        return nullptr;
    // Null covers three cases alike: no script host, no script of that name, and a script without
    // a class.
    MonoScript* script = FindMonoScriptByName(manager->GetScriptIDs(), name.c_str());
    return script ? script->GetScriptClass() : nullptr;
}
} // namespace scriptobjectlookup_detail

// Tries the name in three ways: as a native component type, as a script asset, and last as the
// class name of a script already on this object. A native type therefore wins over a script of the
// same name.
ScriptObject* GetComponentByName(GameObject& gameObject, const core::string& name)
{
    using namespace scriptobjectlookup_detail;
    const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName(name.c_str());
    // The registry also knows types that are not components; such a name goes on to the script
    // search.
    if (type != nullptr && type->IsDerivedFrom(Component::GetTypeStatic()))
        return ReturnObject(gameObject.FindComponentOfType(type));
    ScriptClass* klass = ScriptClassByName(name);
    // Reached when no script asset supplied a class. Only the bare class name is compared: with
    // A.Foo and then B.Foo on the object, "Foo" picks B.Foo, and the loop below then skips the
    // A.Foo component unless it derives from B.Foo.
    if (klass == nullptr && !name.empty())
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component->GetRuntimeType() != MonoBehaviour::GetTypeStatic())
                continue;
            ScriptClass* own = static_cast<MonoBehaviour*>(component)->GetClass();
            if (own != nullptr && own->name == name.c_str())
                klass = own; // the last one in component order
        }
    if (klass == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component->GetRuntimeType() != MonoBehaviour::GetTypeStatic())
            continue;
        // The live instance's class decides, so a behaviour without an instance cannot be
        // returned. A subclass of klass is accepted, and the first one in component order wins.
        ScriptObject* instance = static_cast<MonoBehaviour*>(component)->GetInstance();
        if (instance != nullptr && ScriptClassIsSubclassOf(instance->m_Class, klass, true))
            return ReturnObject(component);
    }
    return nullptr;
}

// Finds the closest native type for a managed class by trying its name and then each base's name,
// up to Object. A class that does not derive from Object gives null, as the loop never starts.
const RuntimeTypeInfo* NativeTypeForManagedObjectClass(ScriptClass* klass)
{
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    if (klass == nullptr || table.Object == nullptr)
        return nullptr;
    const RuntimeTypeInfo* monoBehaviour = MonoBehaviour::GetTypeStatic();
    // Keeps script classes and built-in ones apart, because types are found by bare name. For a
    // script named Light, a native Light type would be found first, but it does not derive from
    // MonoBehaviour, so the walk goes on to the base class.
    const bool isScript = (table.MonoBehaviour && ScriptClassIsSubclassOf(klass, table.MonoBehaviour, false)) ||
                          (table.ScriptableObject && ScriptClassIsSubclassOf(klass, table.ScriptableObject, false));
    for (ScriptClass* k = klass; k != nullptr && ScriptClassIsSubclassOf(k, table.Object, false); k = k->parent)
    {
        // Scriptable objects have MonoBehaviour as their native type, so the name is swapped
        // before the lookup.
        const char* name = k == table.ScriptableObject ? "MonoBehaviour" : k->name.c_str();
        const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName(name);
        if (type == nullptr)
            continue;
        if (type->IsDerivedFrom(monoBehaviour) == isScript)
            return type;
    }
    return nullptr;
}

// Mode 1 narrows the search to scene objects; with any other value persistent objects are returned
// as well. A bad type is logged and answered with null, not raised as in FindComponents.
ScriptObject* FindAllObjectsOfType(ScriptObject* systemType, int32_t mode)
{
    ScriptClass* klass = ScriptTypeObjectGetClass(systemType);
    if (systemType == nullptr || klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const RuntimeTypeInfo* type = NativeTypeForManagedObjectClass(klass);
    if (type == nullptr)
    {
        ErrorString(("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is " + klass->name + ".").c_str());
        return nullptr;
    }
    // The candidates lie on the stack while they are fewer than 250 (under 2000 bytes); a
    // longer list moves to the temporary allocator as it grows.
    Object* scratch[249];
    dynamic_array<Object*> candidates(kMemTempAlloc);
    candidates.assign_external(scratch, scratch + 249);
    // The scratch slots are uninitialized, so the array must be emptied before the search appends;
    // only their room is wanted.
    candidates.resize_uninitialized(0);
    Object::FindObjectsOfType(type, candidates);
    // The kept objects are packed in place; each holds its managed object from here on.
    size_t kept = 0;
    // Packing in place works because kept never passes the read position: a write only lands on a
    // slot that has already been read.
    for (Object* object : candidates)
    {
        if ((object->GetHideFlags() & kDontSaveInEditor) != 0)
            continue;
        if (mode == 1)
        {
            if (object->IsPersistent())
                continue;
            // Scene objects by the loader's rule: a behaviour without a game object is listed
            // only when its script makes it a scriptable object.
            const bool sceneKind = dynamic_pptr_cast<GameObject>(object) != nullptr || dynamic_pptr_cast<Component>(object) != nullptr;
            // Objects that are neither game objects nor components skip the listing rule and need
            // only be non-persistent.
            if (sceneKind && !IsListedInSceneObjectSearch(*object))
                continue;
        }
        // The native search is too wide for scripts, which all share the MonoBehaviour type. The
        // managed class makes the real choice, and an object without a managed side is dropped.
        ScriptObject* managed = GetOrCreateScriptingWrapper(object);
        if (managed != nullptr && ScriptClassIsSubclassOf(managed->m_Class, klass, true))
            candidates[kept++] = object;
    }
    ScriptRef<ScriptArray> result = ScriptArrayNew(klass, kept);
    // The result is tested in the loop condition, so a failed array allocation stores nothing and
    // gives null.
    for (size_t i = 0; i < kept && result; ++i)
        SetScriptingArrayElement(result.Get(), i, GetOrCreateScriptingWrapper(candidates[i]));
    return ReturnRef(result);
}

// True when at least one behaviour on this object has the method. An inactive object receives
// nothing.
bool SendMessageToGameObject(GameObject& gameObject, const char* method, ScriptObject* argument)
{
    if (!gameObject.IsActive())
        return false;
    // Bit 4 of the guard word is set while objects awake from a load (and check or validate).
    if ((IsImmediateDestroyForbidden() & 4u) != 0)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    // Taken before any script runs: after a call the reference may be dead, and the id is the one
    // way left to ask.
    const int32_t id = gameObject.GetInstanceID();
    bool received = false;
    // The count is read again on every turn, since a called method may add or remove components.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component->GetRuntimeType() != MonoBehaviour::GetTypeStatic())
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        if (behaviour->GetInstance() == nullptr)
            continue;
        // Messages go out by name every frame: the class's by-name cache answers repeats.
        ScriptMethod* found = FindScriptMethodCached(behaviour->GetClass(), method);
        if (found == nullptr)
            continue;
        received = true;
        behaviour->InvokeMethodOrCoroutine(found, argument);
        // Nothing may touch gameObject once this finds it gone, not even the loop condition.
        if (Object::IDToPointer(id) == nullptr)
            return true; // the script destroyed its game object
    }
    return received;
}

// Sends to the object and then to each ancestor. The chain is recorded as ids before the first
// send, so a handler that reparents or destroys something cannot derail the walk: if a handler
// destroys the parent, its id no longer resolves and the grandparent still gets the message.
bool SendMessageUpwards(GameObject& gameObject, const char* method, ScriptObject* argument)
{
    std::vector<int32_t> chain;
    for (Transform* t = gameObject.FindTransform(); t != nullptr; t = t->GetParent())
        if (t->GetGameObjectPtr() != nullptr)
            chain.push_back(t->GetGameObjectInstanceID());
    // An object without a transform still gets the message itself.
    if (chain.empty())
        chain.push_back(gameObject.GetInstanceID());
    bool received = false;
    // The send stands left of the || on purpose: with received first, the first receiver would
    // short-circuit the rest and they would get no message.
    for (int32_t id : chain)
        if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
            received = SendMessageToGameObject(*go, method, argument) || received;
    return received;
}

// Sends to the object first, then to each child's subtree. An inactive object gets nothing itself,
// but its children are still visited.
bool BroadcastMessageToChildren(GameObject& gameObject, const char* method, ScriptObject* argument)
{
    const int32_t id = gameObject.GetInstanceID();
    bool received = SendMessageToGameObject(gameObject, method, argument);
    // The first send may have destroyed the object, so it is looked up again before its transform
    // is used.
    GameObject* self = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
    Transform* transform = self ? self->FindTransform() : nullptr;
    if (transform == nullptr)
        return received;
    // Child ids are copied first, as handlers may change the child list during the loop. Deeper
    // levels are read only when the recursion gets to them.
    std::vector<int32_t> children;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        children.push_back(transform->GetChild(i).GetGameObjectInstanceID());
    for (int32_t child : children)
        if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(child)))
            received = BroadcastMessageToChildren(*go, method, argument) || received;
    return received;
}

namespace scriptobjectlookup_detail
{
void DisableBehaviours(GameObject& gameObject)
{
    // Components that are not behaviours fail the cast and are left alone.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Behaviour* behaviour = dynamic_pptr_cast<Behaviour>(gameObject.GetComponentPtrAtIndex(i)))
            behaviour->SetEnabled(false);
}
} // namespace scriptobjectlookup_detail

void DestroyObjectDelayedByID(int32_t instanceID, float delay)
{
    // Edit mode refuses every call, one of a missing object too.
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want to "
                    "destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    if (instanceID == 0)
        return;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    // Without a delay, behaviours are switched off now and do not stay enabled until the queued
    // destruction. For a game object this covers its own behaviours and those of its direct
    // children. A delay of 2 seconds skips the block, and the object stays enabled meanwhile.
    if (delay <= 0.0f)
    {
        if (Behaviour* behaviour = dynamic_pptr_cast<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (GameObject* go = dynamic_pptr_cast<GameObject>(object))
        {
            scriptobjectlookup_detail::DisableBehaviours(*go);
            if (Transform* t = go->FindTransform())
                for (size_t i = 0; i < t->GetChildrenCount(); ++i)
                    if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                        scriptobjectlookup_detail::DisableBehaviours(*child);
        }
    }
    // Disabling a behaviour can run script code, so the pointer from before is not reused; the id
    // tells whether the object still exists.
    object = Object::IDToPointer(instanceID);
    if (object != nullptr && CheckDestroyAllowed(object))
        DestroyObjectDelayed(object, delay);
}

// Takes the object down within the call, with no edit mode test and no queue; null is ignored.
void DestroyObjectImmediate(Object* object)
{
    if (object != nullptr && CheckDestroyAllowed(object))
        DestroyObjectHighLevel(object);
}

namespace scriptobjectlookup_detail
{
// The new behaviour has no class yet. Callers must give it a class or script before awakening it.
MonoBehaviour* NewScriptableBehaviour()
{
    return Object::Produce<MonoBehaviour>();
}
} // namespace scriptobjectlookup_detail

// The caller receives a reference of its own and has to release it. A missing type gives null
// without a message.
ScriptObject* CreateScriptableObjectFromClass(ScriptObject* systemType, bool awake)
{
    ScriptClass* klass = ScriptTypeObjectGetClass(systemType);
    if (systemType == nullptr || klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = scriptobjectlookup_detail::NewScriptableBehaviour();
    behaviour->SetScriptClass(klass);
    // The class has to be in place by now. With awake false this step is left to the caller.
    if (awake)
        ResetAndAwakeNewScriptObject(*behaviour, true);
    ScriptObject* managed = behaviour->GetInstance();
    // No instance may have come of it; null is then returned and there is nothing to retain.
    if (managed != nullptr)
        managed->Retain();
    return managed;
}

ScriptObject* CreateScriptableObjectByName(const core::string& name)
{
    MonoManager* manager = FindMonoManager();
    // A missing script host is reported like an unknown name.
    MonoScript* script = manager ? FindMonoScriptByName(manager->GetScriptIDs(), name.c_str()) : nullptr;
    if (script == nullptr)
    {
        ErrorString(FormatString("Instance of %s couldn't be created because there is no script with that name.", name.c_str()).c_str());
        return nullptr;
    }
    // The script's type, not the class's bases: an abstract or generic class derives from
    // ScriptableObject but no instance of it can be made, and a script whose class is missing has
    // no type of its own. Both are refused before a behaviour exists, so none is left unowned.
    if (script->GetScriptType() != kScriptTypeScriptableObjectDerived)
    {
        ErrorString(FormatString("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", name.c_str()).c_str());
        return nullptr;
    }
    if (script->GetScriptClass() == nullptr)
    {
        ErrorString(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!", name.c_str()).c_str());
        return nullptr;
    }
    MonoBehaviour* behaviour = scriptobjectlookup_detail::NewScriptableBehaviour();
    // The behaviour is tied to the script asset by id, where CreateScriptableObjectFromClass sets
    // the bare class.
    behaviour->SetScript(script->GetInstanceID());
    ResetAndAwakeNewScriptObject(*behaviour, true);
    ScriptObject* managed = behaviour->GetInstance();
    if (managed != nullptr)
        managed->Retain();
    return managed;
}

// Gives a native side to a scriptable object that a script made with new. The managed object
// exists already, so nothing is returned or retained.
void CreateNativeForScriptableObject(ScriptObject* managed)
{
    // An object that already has its native side is left alone, so a second call does nothing.
    if (managed == nullptr || GetNativeObjectOfWrapper(managed) != nullptr)
        return;
    ScriptClass* klass = managed->m_Class;
    const char* ns = klass->nameSpace.c_str();
    // The dot is added only for a class with a namespace: "Game" and "Item" read as Game.Item, an
    // empty namespace as just Item.
    WarningString(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.", ns,
                               *ns ? "." : "", klass->name.c_str(), klass->name.c_str())
                      .c_str());
    MonoBehaviour* behaviour = scriptobjectlookup_detail::NewScriptableBehaviour();
    // Passing managed ties the behaviour to the existing object, where the one-argument call in
    // CreateScriptableObjectFromClass names only the class.
    behaviour->SetScriptClass(klass, managed);
    ResetAndAwakeNewScriptObject(*behaviour, true);
}
