/*
 * Loads assets by path, places instances in the hierarchy and works on the children of an object.
 * The loaders turn a failure into a log line and a null result, and the placing methods pass that
 * null on, so a caller has one thing to test. LoadUnder and InstantiateResource both build on
 * LoadGameObject and end with a reset local transform. The localisation load goes through
 * DataTableRegistry and writes to Localization's shared registry and slot.
 */
#include "Game/Shared/ResourceUtil.h"

#include "Game/Literals/RoomsLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/DataTableRegistry.h"
#include "Game/Services/LocalizationTable.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Logging.h"

#include <vector>

namespace Game
{
namespace resourceutil
{
// A null message means that nothing failed but no fitting object was found: the line is then the
// prefix and the path alone. With a message, the separator and the message follow.
void LogLoadError(const char* prefix, const std::string& path, const std::string* message)
{
    std::string line = std::string(prefix) + path;
    if (message != nullptr)
        line += GameLiterals::Rooms::kTextAssetLoadFailedSecond + *message;
    OrvexEngine::Debug::LogError(ScriptStringNew(line.c_str()).Get());
}

// The object stored under the path when it is a T; null otherwise. A failure of the load is
// logged with the prefix and gives null.
template<class T>
ScriptRef<T> LoadOfType(const std::string& path, const char* failurePrefix)
{
    try
    {
        ScriptRef<OrvexEngine::Object> found =
            OrvexEngine::Resources::Load(ScriptStringNew(path.c_str()).Get(), ScriptClassGetTypeObject(OrvexEngine::ScriptClassOf<T>()));
        // The type is checked before the static_cast below, which checks nothing itself. A missing
        // object and one of another type both give null without a log line; only a thrown failure
        // is logged.
        if (!found || !ScriptClassIsSubclassOf(found->m_Class, OrvexEngine::ScriptClassOf<T>(), true))
            return nullptr;
        return ScriptRef<T>(static_cast<T*>(found.Get()));
    }
    catch (...)
    {
        const std::string message = CurrentFailureMessage();
        LogLoadError(failurePrefix, path, &message);
        return nullptr;
    }
}

// The destroy callbacks DestroyChildren hands to its walk, one per mode.
using DestroyCallback = void (*)(OrvexEngine::Object*);
// Both start null and are filled by DestroyChildren the first time it needs that mode.
DestroyCallback s_DestroyImmediately = nullptr;
DestroyCallback s_DestroyDeferred = nullptr;
} // namespace resourceutil

ScriptRef<OrvexEngine::GameObject> ResourceUtil::LoadGameObject(const std::string& path)
{
    // A failure is logged inside; only "nothing there" is logged here.
    bool failed = false;
    ScriptRef<OrvexEngine::GameObject> prefab;
    try
    {
        ScriptRef<OrvexEngine::Object> found = OrvexEngine::Resources::Load(ScriptStringNew(path.c_str()).Get(),
                                                                            ScriptClassGetTypeObject(OrvexEngine::ScriptClassOf<OrvexEngine::GameObject>()));
        if (found && ScriptClassIsSubclassOf(found->m_Class, OrvexEngine::ScriptClassOf<OrvexEngine::GameObject>(), true))
            prefab = ScriptRef<OrvexEngine::GameObject>(static_cast<OrvexEngine::GameObject*>(found.Get()));
    }
    catch (...)
    {
        failed = true;
        const std::string message = CurrentFailureMessage();
        resourceutil::LogLoadError(GameLiterals::Rooms::kGameObjectLoadFailed, path, &message);
    }
    // An object of another type also ends here, since prefab stayed empty. The flag keeps a thrown
    // failure from being logged a second time without its message.
    if (!prefab && !failed)
        resourceutil::LogLoadError(GameLiterals::Rooms::kGameObjectLoadFailed, path, nullptr);
    return prefab;
}

ScriptRef<OrvexEngine::Texture2D> ResourceUtil::LoadTypedAsset(const std::string& path)
{
    return resourceutil::LoadOfType<OrvexEngine::Texture2D>(path, GameLiterals::Rooms::kTypedAssetLoadFailed);
}

ScriptRef<OrvexEngine::TextAsset> ResourceUtil::LoadTextAsset(const std::string& path)
{
    return resourceutil::LoadOfType<OrvexEngine::TextAsset>(path, GameLiterals::Rooms::kTextAssetLoadFailedFirst);
}

ScriptRef<OrvexEngine::GameObject> ResourceUtil::LoadUnder(OrvexEngine::Transform* parent, const std::string& path)
{
    using OrvexEngine::GameObject;
    ScriptRef<GameObject> prefab = LoadGameObject(path);
    // LoadGameObject has already logged the reason, so the null goes back without another line.
    if (!OrvexEngine::Object::op_Implicit(prefab.Get()))
        return nullptr;
    ScriptRef<GameObject> made = OrvexEngine::Object::Instantiate<GameObject>(prefab.Get(), parent, false);
    if (!OrvexEngine::Object::op_Implicit(made.Get()))
        return nullptr;
    // The placement saved in the prefab's root is overwritten: one stored at (5, 0, 0) with scale
    // 2 ends at the parent's origin with local scale 1. Placement inside the prefab, below its
    // root, is not touched.
    ScriptRef<OrvexEngine::Transform> at = made->get_transform();
    at->set_localPosition(OrvexEngine::Vector3(0.0f, 0.0f, 0.0f));
    at->set_localRotation(OrvexEngine::Quaternion::get_identity());
    at->set_localScale(OrvexEngine::Vector3(1.0f, 1.0f, 1.0f));
    return made;
}

ScriptRef<OrvexEngine::GameObject> ResourceUtil::InstantiateUnder(OrvexEngine::Transform* parent, OrvexEngine::GameObject* prefab)
{
    using OrvexEngine::GameObject;
    // InstantiateResource hands over whatever LoadGameObject returned, so a null prefab is an
    // ordinary case here and is not logged.
    if (!OrvexEngine::Object::op_Implicit(prefab))
        return nullptr;
    ScriptRef<GameObject> made =
        OrvexEngine::Object::Instantiate<GameObject>(prefab, OrvexEngine::Vector3(0.0f, 0.0f, 0.0f), OrvexEngine::Quaternion::get_identity());
    if (!OrvexEngine::Object::op_Implicit(made.Get()))
        return nullptr;
    // Attached keeping the world placement, then given a clean local transform: a scaled parent
    // leaves the new object at its own size.
    ScriptRef<OrvexEngine::Transform> at = made->get_transform();
    at->SetParent(parent, true);
    at->set_localPosition(OrvexEngine::Vector3(0.0f, 0.0f, 0.0f));
    at->set_localRotation(OrvexEngine::Quaternion::get_identity());
    at->set_localScale(OrvexEngine::Vector3(1.0f, 1.0f, 1.0f));
    return made;
}

ScriptRef<OrvexEngine::GameObject> ResourceUtil::InstantiateResource(const std::string& path)
{
    // The prefab's instance at the root with a clean local transform, as under a parent.
    ScriptRef<OrvexEngine::GameObject> prefab = LoadGameObject(path);
    // A null parent leaves the instance at the root, where the local values are also its world
    // values.
    return InstantiateUnder(nullptr, prefab.Get());
}

void ResourceUtil::DestroyChildren(OrvexEngine::GameObject* object)
{
    if (!OrvexEngine::Object::op_Implicit(object))
        return;
    ScriptRef<OrvexEngine::Transform> parent = object->get_transform();
    // Collected before the detach, because afterwards the parent's indices no longer lead to them.
    // The list is then the one way to reach the children for destruction.
    std::vector<ScriptRef<OrvexEngine::GameObject>> children;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        children.push_back(parent->GetChild(i)->get_gameObject());
    // Detached first: the destruction waits for the end of the frame, and the rows built again
    // in this frame must be the only children a list counts.
    parent->DetachChildren();
    resourceutil::DestroyCallback destroy;
    // The mode is chosen once for the whole list: immediate destruction in the editor, deferred
    // destruction otherwise. Both callbacks share one signature, so the loop below does not need
    // to know which it has.
    if (OrvexEngine::Application::get_isEditor())
    {
        if (resourceutil::s_DestroyImmediately == nullptr)
            resourceutil::s_DestroyImmediately = &ResourceUtil::DestroyImmediately;
        destroy = resourceutil::s_DestroyImmediately;
    }
    else
    {
        if (resourceutil::s_DestroyDeferred == nullptr)
            resourceutil::s_DestroyDeferred = &ResourceUtil::DestroyDeferred;
        destroy = resourceutil::s_DestroyDeferred;
    }
    for (const ScriptRef<OrvexEngine::GameObject>& child : children)
        destroy(child.Get());
    // Also runs when the object had no children; only a missing object returns earlier.
    OrvexEngine::Resources::UnloadUnusedAssets();
}

// Switches the direct children only: the object itself and deeper descendants keep their own
// active flag, though descendants of an inactive child are inactive in the hierarchy.
void ResourceUtil::SetChildrenActive(OrvexEngine::GameObject* object, bool active)
{
    if (!OrvexEngine::Object::op_Implicit(object))
        return;
    ScriptRef<OrvexEngine::Transform> parent = object->get_transform();
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        parent->GetChild(i)->get_gameObject()->SetActive(active);
}

ScriptRef<OrvexEngine::GameObject> ResourceUtil::CreateChild(OrvexEngine::GameObject* parent, const std::string& name)
{
    ScriptRef<OrvexEngine::GameObject> child = OrvexEngine::GameObject::New(ScriptStringNew(name.c_str()).Get());
    if (parent == nullptr)
        RaiseNullReferenceError();
    ScriptRef<OrvexEngine::Transform> at = child->get_transform();
    // Attached before the local values are written, because setting the parent keeps the world
    // placement and recomputes them. Under a parent of scale 2 the new child would get local scale
    // 0.5, which the lines below set back to 1.
    at->set_parent(parent->get_transform().Get());
    at->set_localPosition(OrvexEngine::Vector3(0.0f, 0.0f, 0.0f));
    at->set_localScale(OrvexEngine::Vector3(1.0f, 1.0f, 1.0f));
    at->set_localEulerAngles(OrvexEngine::Vector3(0.0f, 0.0f, 0.0f));
    return child;
}

// Sets the object first, then goes down through each child, so the recursion is as deep as the
// hierarchy. A null object raises a failure here, where SetChildrenActive and DestroyChildren
// simply return.
void ResourceUtil::SetLayerRecursively(OrvexEngine::GameObject* object, int32_t layer)
{
    if (object == nullptr)
        RaiseNullReferenceError();
    object->set_layer(layer);
    ScriptRef<OrvexEngine::Transform> at = object->get_transform();
    for (int32_t i = 0; i < at->get_childCount(); ++i)
        SetLayerRecursively(at->GetChild(i)->get_gameObject().Get(), layer);
}

ScriptRef<OrvexEngine::Component> ResourceUtil::FindInParents(OrvexEngine::Transform* transform, ScriptTypeObject* type)
{
    if (!OrvexEngine::Object::op_Implicit(transform))
        return nullptr;
    // Starts at the parent, so a component on the given transform itself is not found. The nearest
    // ancestor wins: if both parent and grandparent carry the type, the parent's is returned. Past
    // the root the parent is null and the walk ends.
    for (ScriptRef<OrvexEngine::Transform> at = transform->get_parent(); OrvexEngine::Object::op_Implicit(at.Get()); at = at->get_parent())
    {
        ScriptRef<OrvexEngine::Component> found = at->GetComponent(type);
        if (OrvexEngine::Object::op_Implicit(found.Get()))
            return found;
    }
    return nullptr;
}

// DataTableRegistry's method of the same name forwards here, so this one must go on to LoadTables;
// calling that method instead would never end.
void ResourceUtil::LoadLocalization()
{
    OrvexEngine::Debug::LogWarning(ScriptStringNew(GameLiterals::Rooms::kLoadLocalizationLine).Get());
    // Several screens load the table as they start: a later load replaces the earlier table under
    // its name, so the registration cannot refuse it and leave the fresh table unloaded.
    Localization::Registry().erase(GameLiterals::Services::kTableResourceName);
    // On the first load the erase above finds nothing and changes nothing. On later ones the old
    // table may still be held by CurrentTable until LoadTables puts the new one in that slot.
    DataTableRegistry::LoadTables<LocalizationTable>(Localization::CurrentTable, {GameLiterals::Services::kTableResourceName});
}
} // namespace Game
