/*
 * Holds the parts of IndexedCollection that need no item type: logging, naming, the search for an
 * index by name, and the loads from assets and resources. A resource load finds the asset, hands
 * it to LoadAsset, and that passes the text to the virtual LoadText, where the typed class reads
 * the items.
 */
#include "Game/UIFramework/Core/IndexedCollection.h"

#include "Game/Shared/ResourceUtil.h"
#include "Game/UIFramework/Core/DataHelpers.h"
#include "ScriptApi/Core/Logging.h"

namespace Game
{
namespace IndexedCollectionDetail
{
void LogError(const std::string& line)
{
    OrvexEngine::Debug::LogError(ScriptStringNew(line.c_str()).Get());
}

std::string ClassName(const std::type_info& type)
{
    std::string name = DataHelpersDetail::TypeDisplayName(type);
    // The class's own name, without its namespaces or template arguments.
    const size_t angle = name.find('<');
    // Cut before the search for "::", since the arguments may hold one too:
    // "Game::Table<Game::Row>" becomes "Game::Table", then "Table".
    if (angle != std::string::npos)
        name.erase(angle);
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void RaiseDuplicateKey(const std::string& key)
{
    RaiseArgumentError("An item with the same key has already been added. Key: " + key);
}
} // namespace IndexedCollectionDetail

const std::any* IndexedCollectionBase::SearchIndexNamed(const std::string& name) const
{
    if (!m_Indexes)
        return nullptr;
    const auto found = m_Indexes->byName.find(name);
    // A miss leaves m_Kept alone; IndexNamed compares the name before using it.
    if (found == m_Indexes->byName.end())
        return nullptr;
    m_Kept.name = name;
    m_Kept.index = &found->second;
    m_Kept.drops = m_Indexes->drops;
    // The checked table belonged to the index kept before. Left in place, FindFirstHeld would read
    // that old table for the new name.
    m_Kept.table = nullptr;
    m_Kept.keyType = nullptr;
    return m_Kept.index;
}

void IndexedCollectionBase::LoadAsset(OrvexEngine::TextAsset* asset)
{
    if (asset == nullptr || !asset->IsNativeObjectAlive())
        RaiseArgumentNullError(GameLiterals::UIFramework::kCollectionAssetParameter);
    ScriptRef<ScriptString> text = asset->get_text();
    // An asset without text passes on nullopt, which LoadText answers with its argument error.
    LoadText(text ? std::optional<std::string>(ScriptStringToUtf8(text.Get())) : std::nullopt);
}

void IndexedCollectionBase::LoadResource(const std::optional<std::string>& path)
{
    if (!path || path->empty())
        RaiseArgumentError(GameLiterals::UIFramework::kCollectionNoPath);
    ScriptRef<OrvexEngine::TextAsset> asset = ResourceUtil::LoadTextAsset(*path);
    if (!asset)
    {
        IndexedCollectionDetail::LogError(GameLiterals::UIFramework::kCollectionNoResource + *path);
        return;
    }
    LoadAsset(asset.Get());
}
} // namespace Game
