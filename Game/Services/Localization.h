// Localization, the game's text lookup. Done here: Get as the network layer's messages use it,
// answering the fixed unknown-key form (prefix and key) while no table is loaded, and the table
// registry and current-table slot LoadTable fills. Not done here: the localisation table's item
// type and its lookup (the application flow's work).
#pragma once

#include "Game/Literals/GameLiterals.h"

#include <map>
#include <memory>
#include <string>

namespace Game
{
class IndexedCollectionBase;

struct Localization
{
    static std::string Get(const std::string& key) { return std::string(GameLiterals::Services::kUnknownTextPrefix) + key; }

    // The table the lookups read (set by LoadTable as soon as it creates the table).
    static inline std::shared_ptr<IndexedCollectionBase> CurrentTable;
    // The loaded tables by resource name.
    static std::map<std::string, std::shared_ptr<IndexedCollectionBase>>& Registry()
    {
        static std::map<std::string, std::shared_ptr<IndexedCollectionBase>> registry;
        return registry;
    }
    // Adds the table under the name; a name registered before raises the duplicate-key error.
    static void RegisterTable(const std::string& name, std::shared_ptr<IndexedCollectionBase> table);
};
} // namespace Game
