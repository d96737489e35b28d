/*
 * Loads text assets and prefabs by path, places new instances under a parent or at the world
 * origin, and clears or toggles an object's direct children. The prefab helpers share one pattern:
 * test the source, instantiate, test the result, and return null if either test fails, so callers
 * must expect null. Only the text-asset load catches exceptions here; what the engine raises in
 * the other helpers reaches the caller. No state is held in this code.
 */
#include "Game/Rooms/ResourceUtil.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/UIFramework/Core/DataHelpers.h"
#include "ScriptApi/Core/Logging.h"

#include <vector>

namespace Game
{
ScriptRef<OrvexEngine::TextAsset> ResourceUtil::LoadTextAsset(const std::string& path)
{
    using OrvexEngine::TextAsset;
    try
    {
        ScriptRef<OrvexEngine::Object> found = OrvexEngine::Resources::Load(ScriptStringNew(path.c_str()).Get(),
                                                                            ScriptClassGetTypeObject(OrvexEngine::ScriptClassOf<TextAsset>()));
        // The class is checked before the cast because static_cast does no run-time check; a
        // resource of another class becomes null and is not logged as an error.
        if (!found || !ScriptClassIsSubclassOf(found->m_Class, OrvexEngine::ScriptClassOf<TextAsset>(), true))
            return nullptr;
        return ScriptRef<TextAsset>(static_cast<TextAsset*>(found.Get()));
    }
    catch (...)
    {
        // The path is part of the line, so the log shows which resource failed; the caller sees
        // only null, the same as for a missing one.
        const std::string line = std::string(GameLiterals::Rooms::kTextAssetLoadFailedFirst) + path + GameLiterals::Rooms::kTextAssetLoadFailedSecond +
                                 CurrentFailureMessage();
        OrvexEngine::Debug::LogError(ScriptStringNew(line.c_str()).Get());
        return nullptr;
    }
}

ScriptRef<OrvexEngine::GameObject> ResourceUtil::LoadUnder(OrvexEngine::Transform* parent, const std::string& path)
{
    using OrvexEngine::GameObject;
    ScriptRef<GameObject> prefab = OrvexEngine::Resources::Load<GameObject>(ScriptStringNew(path.c_str()).Get());
    if (!OrvexEngine::Object::op_Implicit(prefab.Get()))
        return nullptr;
    ScriptRef<GameObject> made = OrvexEngine::Object::Instantiate<GameObject>(prefab.Get(), parent, false);
    if (!OrvexEngine::Object::op_Implicit(made.Get()))
        return nullptr;
    // Overwrites any offset, rotation and scale saved in the prefab, so the instance follows its
    // parent alone. InstantiateUnder differs in leaving the scale as it was.
    ScriptRef<OrvexEngine::Transform> at = made->get_transform();
    at->set_localPosition(OrvexEngine::Vector3(0.0f, 0.0f, 0.0f));
    at->set_localRotation(OrvexEngine::Quaternion::get_identity());
    at->set_localScale(OrvexEngine::Vector3(1.0f, 1.0f, 1.0f));
    return made;
}

// A null parent is allowed: InstantiateAtRoot passes one, and the local position set here is then
// the world position.
ScriptRef<OrvexEngine::GameObject> ResourceUtil::InstantiateUnder(OrvexEngine::Transform* parent, OrvexEngine::GameObject* prefab)
{
    using OrvexEngine::GameObject;
    if (!OrvexEngine::Object::op_Implicit(prefab))
        return nullptr;
    ScriptRef<GameObject> made = OrvexEngine::Object::Instantiate<GameObject>(prefab, parent, false);
    if (!OrvexEngine::Object::op_Implicit(made.Get()))
        return nullptr;
    ScriptRef<OrvexEngine::Transform> at = made->get_transform();
    at->set_localPosition(OrvexEngine::Vector3(0.0f, 0.0f, 0.0f));
    at->set_localRotation(OrvexEngine::Quaternion::get_identity());
    return made;
}

ScriptRef<OrvexEngine::GameObject> ResourceUtil::InstantiateResource(const std::string& path)
{
    using OrvexEngine::GameObject;
    ScriptRef<GameObject> prefab = OrvexEngine::Resources::Load<GameObject>(ScriptStringNew(path.c_str()).Get());
    if (!OrvexEngine::Object::op_Implicit(prefab.Get()))
        return nullptr;
    // Position and rotation go into the instantiation itself, so no transform is adjusted
    // afterwards and the prefab's scale stays.
    ScriptRef<GameObject> made =
        OrvexEngine::Object::Instantiate<GameObject>(prefab.Get(), OrvexEngine::Vector3(0.0f, 0.0f, 0.0f), OrvexEngine::Quaternion::get_identity());
    return OrvexEngine::Object::op_Implicit(made.Get()) ? made : nullptr;
}

void ResourceUtil::DestroyChildren(OrvexEngine::GameObject* object)
{
    if (!OrvexEngine::Object::op_Implicit(object))
        return;
    ScriptRef<OrvexEngine::Transform> parent = object->get_transform();
    // Filled before the detach, since afterwards the parent can no longer list them; these
    // references are the way left to reach the objects for destruction.
    std::vector<ScriptRef<OrvexEngine::GameObject>> children;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        children.push_back(parent->GetChild(i)->get_gameObject());
    // Detached first: the destruction waits for the end of the frame, and the rows built again
    // in this frame must be the only children a list counts.
    parent->DetachChildren();
    for (const ScriptRef<OrvexEngine::GameObject>& child : children)
        OrvexEngine::Object::Destroy(child.Get());
    OrvexEngine::Resources::UnloadUnusedAssets();
}

void ResourceUtil::SetChildrenActive(OrvexEngine::GameObject* object, bool active)
{
    // An object that is null or already gone is skipped silently, as in DestroyChildren, so
    // callers need no test of their own.
    if (!OrvexEngine::Object::op_Implicit(object))
        return;
    ScriptRef<OrvexEngine::Transform> parent = object->get_transform();
    // The count includes inactive children, so passing true also brings back those hidden earlier.
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        parent->GetChild(i)->get_gameObject()->SetActive(active);
}

void ResourceUtil::LoadLocalization()
{
    // Written before the load starts, so the line appears even when the load then fails.
    OrvexEngine::Debug::LogWarning(ScriptStringNew(GameLiterals::Rooms::kLoadLocalizationLine).Get());
    LoadTable<LocalizationTable>(Localization::CurrentTable, {GameLiterals::Services::kLocalizationResource});
}
} // namespace Game
