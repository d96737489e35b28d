// ResourceUtil, the shared resource helpers of the game's screens. Done here: the text-asset load
// the indexed collections read their tables with, and the prefab load and instantiation
// under a parent the panels and lists create their views and entries with. Also the child helpers
// the lists rebuild their rows with, the layer and ancestor walks, and the loads of prefabs and
// textures by path. Main thread.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Texture.h"

#include <string>

namespace Game
{
// A lazy singleton like the game's other plain services (its instance carries no state: every
// helper is static and loads through the engine's resources).
struct ResourceUtil : LazySingleton<ResourceUtil>
{
    // The text asset stored under the path; null when nothing is there or the resource is no text
    // asset. A failure of the load is logged as one error line and gives null.
    static ScriptRef<OrvexEngine::TextAsset> LoadTextAsset(const std::string& path);
    // The prefab stored under the path. Nothing there (or no game object there) is logged as one
    // error line with the path; a failure of the load as one line with its message. Both give null.
    static ScriptRef<OrvexEngine::GameObject> LoadGameObject(const std::string& path);
    // The texture stored under the path; null without a line when nothing is there, one error
    // line when the load fails.
    static ScriptRef<OrvexEngine::Texture2D> LoadTypedAsset(const std::string& path);
    // A new instance of the prefab stored under the path, parented under parent with a zero local
    // position, no local rotation and a local scale of one; null when no game object is stored
    // there.
    static ScriptRef<OrvexEngine::GameObject> LoadUnder(OrvexEngine::Transform* parent, const std::string& path);
    // A new instance of the prefab under parent at its origin with no local rotation (its scale
    // as the prefab's); null when the prefab is missing.
    static ScriptRef<OrvexEngine::GameObject> InstantiateUnder(OrvexEngine::Transform* parent, OrvexEngine::GameObject* prefab);
    // The same with no parent: at the world origin with no rotation.
    static ScriptRef<OrvexEngine::GameObject> InstantiateAtRoot(OrvexEngine::GameObject* prefab) { return InstantiateUnder(nullptr, prefab); }
    // A new instance of the prefab stored under the path, at the root with a zero position, no
    // rotation and a scale of one; null when no game object is stored there.
    static ScriptRef<OrvexEngine::GameObject> InstantiateResource(const std::string& path);
    // A new empty object of the name under the parent, at its origin with no rotation and a scale
    // of one. A null parent raises the null-reference error (the object exists by then).
    static ScriptRef<OrvexEngine::GameObject> CreateChild(OrvexEngine::GameObject* parent, const std::string& name);
    // Detaches the object's direct children and destroys each (at once in the editor, otherwise
    // at the end of the frame), then asks the engine to unload unused assets. A missing object
    // is passed over (the callers hand optional references).
    static void DestroyChildren(OrvexEngine::GameObject* object);
    static void DestroyImmediately(OrvexEngine::Object* object) { OrvexEngine::Object::DestroyImmediate(object); }
    static void DestroyDeferred(OrvexEngine::Object* object) { OrvexEngine::Object::Destroy(object); }
    // The layer of the object and of every descendant, depth first. A null object raises the
    // null-reference error.
    static void SetLayerRecursively(OrvexEngine::GameObject* object, int32_t layer);
    // The first component of the type on an ancestor of the transform (the transform itself is not
    // looked at); null when none has one.
    static ScriptRef<OrvexEngine::Component> FindInParents(OrvexEngine::Transform* transform, ScriptTypeObject* type);
    template<class T>
    static ScriptRef<T> FindInParents(OrvexEngine::Transform* transform)
    {
        ScriptRef<OrvexEngine::Component> found = FindInParents(transform, ScriptClassGetTypeObject(OrvexEngine::ScriptClassOf<T>()));
        return ScriptRef<T>(static_cast<T*>(found.Get()));
    }
    // The active state of each direct child (not the object, not deeper descendants). A missing
    // object is passed over.
    static void SetChildrenActive(OrvexEngine::GameObject* object, bool active);
    // Logs a warning, then loads the localisation table from its resource into Localization's
    // current table and registry; a failure is logged as an error with the table's name. A second
    // load replaces the first one's table and registry entry (several screens load it).
    static void LoadLocalization();
};
} // namespace Game
