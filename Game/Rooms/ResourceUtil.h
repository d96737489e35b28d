// ResourceUtil, the shared resource helpers of the game's screens. Done here: the text-asset load
// the indexed collections read their tables with. Not done here: the prefab and child helpers
// (the game rooms' work). Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"

#include <string>

namespace Game
{
struct ResourceUtil
{
    // The text asset stored under the path; null when nothing is there or the resource is no text
    // asset. A failure of the load is logged as one error line and gives null.
    static ScriptRef<OrvexEngine::TextAsset> LoadTextAsset(const std::string& path);
};
} // namespace Game
