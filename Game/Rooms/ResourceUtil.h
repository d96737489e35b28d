// ResourceUtil, the shared resource helpers of the game's screens. Done here: the text-asset load
// the indexed collections read their tables with, and the prefab load under a parent the panels
// create their views with. Not done here: the child helpers (the game rooms' work). Main thread.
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
    // Logs a warning, then loads the localisation table from its resource into Localization's
    // current table and registry; a failure is logged as an error with the table's name.
    static void LoadLocalization();
};
} // namespace Game
