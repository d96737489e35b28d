// ResourceUtil, the shared resource helpers of the game's screens. Done here: the text-asset load
// the indexed collections read their tables with, and the prefab load and instantiation
// under a parent the panels and lists create their views and entries with. Also the child helpers
// the lists rebuild their rows with. Main thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/Transform.h"

#include <string>

namespace Game
{
struct ResourceUtil
{
    // The text asset stored under the path; null when nothing is there or the resource is no text
    // asset. A failure of the load is logged as one error line and gives null.
    static ScriptRef<OrvexEngine::TextAsset> LoadTextAsset(const std::string& path);
    // A new instance of the prefab stored under the path, parented under parent with a zero local
    // position, no local rotation and a local scale of one; null when no game object is stored
    // there.
    static ScriptRef<OrvexEngine::GameObject> LoadUnder(OrvexEngine::Transform* parent, const std::string& path);
    // A new instance of the prefab under parent at its origin with no local rotation (its scale
    // as the prefab's); null when the prefab is missing.
    static ScriptRef<OrvexEngine::GameObject> InstantiateUnder(OrvexEngine::Transform* parent, OrvexEngine::GameObject* prefab);
    // The same with no parent: at the world origin with no rotation.
    static ScriptRef<OrvexEngine::GameObject> InstantiateAtRoot(OrvexEngine::GameObject* prefab) { return InstantiateUnder(nullptr, prefab); }
    // A new instance of the prefab stored under the path, at the world origin with no rotation
    // and no parent; null when no game object is stored there.
    static ScriptRef<OrvexEngine::GameObject> InstantiateResource(const std::string& path);
    // Detaches the object's direct children and destroys each (at the end of the frame), then
    // asks the engine to unload unused assets.
    static void DestroyChildren(OrvexEngine::GameObject* object);
    // The active state of each direct child (not the object, not deeper descendants).
    static void SetChildrenActive(OrvexEngine::GameObject* object, bool active);
    // Logs a warning, then loads the localisation table from its resource into Localization's
    // current table and registry; a failure is logged as an error with the table's name.
    static void LoadLocalization();
};
} // namespace Game
