#include "Runtime/Objects/GameObjectUtility.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace gameobjectutility_detail
{
ScriptClassNameFunction s_ScriptClassName = nullptr;

GameObject* CreateGameObjectImpl(const char* name, bool activate, bool setHideFlags, uint32_t hideFlags, const char* first, va_list rest)
{
    void* memory = AllocateMemory(sizeof(GameObject), 16, kMemBaseObject, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    GameObject* go = new (memory) GameObject(kMemBaseObject);
    Object::AssignNewInstanceID(go);
    if (setHideFlags)
        go->SetHideFlags(hideFlags);
    go->ResetToDefaults();
    go->SetName(name);
    go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (activate)
        go->Activate();
    std::vector<const char*> names;
    for (const char* n = first; n != nullptr; n = va_arg(rest, const char*))
        names.push_back(n);
    names.push_back(nullptr);
    AddComponentsByName(*go, names.data());
    return go;
}

// Whether the game object's transform chain, read from the object upward, ends in the
// path's names (and, for a rooted path, has no parent above the first name).
bool MatchesHierarchyPath(const GameObject& go, const char* path, bool rootOnly)
{
    std::vector<std::string> parts;
    for (const char* p = path; *p != 0;)
    {
        const char* slash = std::strchr(p, '/');
        const size_t length = slash != nullptr ? static_cast<size_t>(slash - p) : std::strlen(p);
        parts.emplace_back(p, length);
        p += length;
        if (*p == '/')
            ++p;
    }
    const Transform* t = go.FindTransform();
    for (size_t i = parts.size(); i-- > 0;)
    {
        if (t == nullptr || t->GetGameObjectPtr() == nullptr || parts[i] != t->GetGameObjectPtr()->GetName())
            return false;
        t = t->GetParent();
    }
    return !rootOnly || t == nullptr;
}
} // namespace gameobjectutility_detail

using namespace gameobjectutility_detail;

GameObject* CreateGameObject(const char* name, const char* firstComponent, ...)
{
    va_list rest;
    va_start(rest, firstComponent);
    GameObject* go = CreateGameObjectImpl(name, true, false, 0, firstComponent, rest);
    va_end(rest);
    return go;
}

GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags, const char* firstComponent, ...)
{
    va_list rest;
    va_start(rest, firstComponent);
    GameObject* go = CreateGameObjectImpl(name, activate, true, hideFlags, firstComponent, rest);
    va_end(rest);
    return go;
}

GameObject* CreateGameObjectFromCode(const char* nameOrNull)
{
    return CreateGameObject(nameOrNull != nullptr ? nameOrNull : "New Game Object", "Transform", nullptr);
}

void SetScriptBehaviourClassNameFunction(ScriptClassNameFunction function) { s_ScriptClassName = function; }

core::string ObjectToString(const Object* object)
{
    if (object == nullptr)
        return core::string("null");
    core::string type;
    const RuntimeTypeInfo* behaviour = GetTypeRegistry().FindTypeByName("MonoBehaviour");
    if (behaviour != nullptr && object->GetRuntimeType() == behaviour && s_ScriptClassName != nullptr)
        type = s_ScriptClassName(object);
    else
        type = FormatString("OrvexEngine.%s", object->GetTypeName());
    return FormatString("%s (%s)", object->GetName(), type.c_str());
}

core::string GetHierarchyPath(const Object* object)
{
    const GameObject* go = dynamic_pptr_cast<GameObject>(object);
    if (go == nullptr)
        if (const Component* component = dynamic_pptr_cast<Component>(object))
            go = component->GetGameObjectPtr();
    if (go == nullptr)
        return core::string();
    core::string path;
    for (const Transform* t = go->FindTransform(); t != nullptr; t = t->GetParent())
    {
        const char* name = t->GetGameObjectPtr() != nullptr ? t->GetGameObjectPtr()->GetName() : "";
        core::string joined(name);
        if (!path.empty())
        {
            joined += "/";
            joined += path;
        }
        path = joined;
    }
    if (go->FindTransform() == nullptr)
        path = go->GetName();
    return path;
}

core::string GetHierarchyPathMessage(const Object* object)
{
    const core::string path = GetHierarchyPath(object);
    if (path.empty())
        return path;
    return FormatString("Scene hierarchy path \"%s\"", path.c_str());
}

void CollectComponentsInChildren(const GameObject& gameObject, bool includeInactive, const RuntimeTypeInfo* type,
                                 dynamic_array<Component*>& output)
{
    if (includeInactive || gameObject.IsActive())
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
            if (IsDerivedFromIndex(gameObject.GetComponentTypeIndexAtIndex(i), type))
                output.push_back(gameObject.GetComponentPtrAtIndex(i));
    if (Transform* t = gameObject.FindTransform())
        for (size_t c = 0; c < t->GetChildrenCount(); ++c)
            if (GameObject* child = t->GetChild(c).GetGameObjectPtr())
                CollectComponentsInChildren(*child, includeInactive, type, output);
}

void CollectAllComponentsInChildren(const GameObject& gameObject, const RuntimeTypeInfo* type, dynamic_array<Component*>& output)
{
    CollectComponentsInChildren(gameObject, true, type, output);
}

Component* FindComponentInSelfOrParents(const GameObject& gameObject, const RuntimeTypeInfo* type)
{
    for (const Transform* t = gameObject.FindTransform(); t != nullptr; t = t->GetParent())
        if (GameObject* go = t->GetGameObjectPtr())
            if (Component* c = go->FindComponentOfType(type))
                return c;
    return nullptr;
}

Transform* GetTransformOf(Object* object)
{
    if (GameObject* go = dynamic_pptr_cast<GameObject>(object))
        return go->FindTransform();
    if (Component* c = dynamic_pptr_cast<Component>(object))
        return c->GetGameObjectPtr() != nullptr ? c->GetGameObjectPtr()->FindTransform() : nullptr;
    return nullptr;
}

GameObject* FindMainCamera()
{
    const RuntimeTypeInfo* camera = GetTypeRegistry().FindTypeByName("Camera");
    if (camera == nullptr)
        return nullptr;
    GameObject* found = nullptr;
    GetActiveTaggedGameObjects().ForEach([&](GameObject* go) {
        if (found != nullptr || go->GetTag() != 5)
            return;
        Component* c = go->FindComponentOfType(camera);
        if (c != nullptr && c->GetEnabled())
            found = go;
    });
    return found;
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(GameObject::GetTypeStatic(), ids, false);
    for (int32_t id : ids)
        if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
            if (go->IsActive())
                go->SendMessage(message, data);
}

GameObject* FindGameObject(const char* path)
{
    bool rootOnly = false;
    if (*path == '/')
    {
        rootOnly = true;
        ++path;
    }
    if (*path == 0)
        return nullptr;
    GameObject* found = nullptr;
    auto visit = [&](GameObject* go) {
        if (found == nullptr && MatchesHierarchyPath(*go, path, rootOnly))
            found = go;
    };
    GetActiveTaggedGameObjects().ForEach(visit);
    if (found == nullptr)
        GetActiveUntaggedGameObjects().ForEach(visit);
    return found;
}
