#include "Game/Services/Localization.h"

#include "Game/UIFramework/Core/IndexedCollection.h"

namespace Game
{
void Localization::RegisterTable(const std::string& name, std::shared_ptr<IndexedCollectionBase> table)
{
    if (!Registry().emplace(name, std::move(table)).second)
        IndexedCollectionDetail::RaiseDuplicateKey(name);
}
} // namespace Game
