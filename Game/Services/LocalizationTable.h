// The localisation table: rows of a key and eight text cells (C1 to C8, in that order), read as
// delimited text, with the collection's index over the key column ("key") built again after every
// completed load; lookups go through it. The first row of a key wins. Its loads (from a text, from
// a text asset, the source it was handed, or from a resource path) are the collection's own for
// its row type. Main thread.
#pragma once

#include "Game/UIFramework/Core/IndexedCollection.h"

#include <string>
#include <vector>

namespace Game
{
struct LocalizationRow
{
    std::string key;
    std::string cells[8];

    static std::vector<GameKits::DelimitedColumn<LocalizationRow>> DelimitedColumns();
    // The cell a language reads: 0 C1, 1 C2, 2 C5, 3 C3, 4 C4, 5 C6, 6 C7, 7 C8; any other C1.
    const std::string& CellFor(int32_t language) const;
};

class LocalizationTable : public IndexedCollection<LocalizationRow>
{
public:
    // Named after the resource it is read from (kTableResourceName), whoever makes it.
    LocalizationTable();

    // The index the lookups go through, over the rows' key field ("key").
    static const std::string& KeyIndex();

    void OnLoaded() override;
    // Whether a key without a row is reported as an error, or left to the caller to handle.
    enum class MissingKey
    {
        Logged,
        Quiet,
    };
    // The key's row, null when none (or before the first completed load). A key without a row
    // is logged as an error (kMissingKeyPrefix and the key, or kMissingEmptyKey for an empty
    // key) unless the caller asks for quiet: the localisation lookup shows such a key in its
    // unknown form instead, and the content builder reports the keys it checks itself. A table
    // loaded without its key index says so whichever the caller asks.
    const LocalizationRow* Find(const std::string& key, MissingKey missing = MissingKey::Logged) const;
};
} // namespace Game
