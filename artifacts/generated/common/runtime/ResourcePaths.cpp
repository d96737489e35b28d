/*
 * Keeps one table from normalised paths to instance IDs, plus the wait function that
 * Resources.Load calls. Adding and finding both normalise the path, so the two sides agree on the
 * key.
 */
#include "artifacts/generated/common/runtime/ResourcePaths.h"

#include <map>
#include <string>

namespace resourcepaths_detail
{
// Built on the first call, so it is ready even for a caller that runs during static
// initialisation.
std::multimap<std::string, int32_t>& Paths()
{
    static std::multimap<std::string, int32_t> paths;
    return paths;
}
ProceduralGenerationWait s_Wait = nullptr;
} // namespace resourcepaths_detail

core::string NormalizeResourcePath(const core::string& path)
{
    core::string result(path);
    for (size_t i = 0; i < result.size(); ++i)
    {
        // Edited in place: "Prefabs\Table" becomes "prefabs/table", and bytes outside A to Z stay
        // as they are.
        char& c = result[i];
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return result;
}

void AddResourcePath(const core::string& path, int32_t instanceID)
{
    resourcepaths_detail::Paths().emplace(NormalizeResourcePath(path).c_str(), instanceID);
}

void ClearResourcePaths()
{
    resourcepaths_detail::Paths().clear();
}

void FindResourcePath(const core::string& path, dynamic_array<int32_t>& instanceIDs)
{
    // Matches are appended; what the caller's array already holds stays.
    auto range = resourcepaths_detail::Paths().equal_range(NormalizeResourcePath(path).c_str());
    for (auto it = range.first; it != range.second; ++it)
        instanceIDs.push_back(it->second);
}

void SetProceduralGenerationWait(ProceduralGenerationWait wait) { resourcepaths_detail::s_Wait = wait; }
ProceduralGenerationWait GetProceduralGenerationWait() { return resourcepaths_detail::s_Wait; }
