// Localization, the game's text lookup: a key to the text of the current display language, read
// from the localisation table (LocalizationTable.h; one row per key, eight text cells), the
// current language number, the language code web requests carry, and the refresh of every
// localised label when the language changes. Class-wide state only. Main thread.
//
// The table the lookups read is CurrentTable (LoadTable fills it, ResourceUtil::LoadLocalization
// loads the game's own). While it is absent, not loaded or of another item type every lookup
// gives the placeholder; a key without a row gives the unknown-key form (prefix and key).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Game
{
class IndexedCollectionBase;

struct Localization
{
    // The text of the key in the current language: the language's cell of the key's row, each
    // escaped line break made a line break, double quotes taken off both ends.
    static std::string Get(const std::string& key);
    // Stores the number (no range check) and refreshes every active localised label.
    static void SetLanguage(int32_t language);
    static int32_t GetLanguage() { return CurrentLanguage; }
    // The current language's code; 0 and numbers outside 1 to 7 give the default code.
    static std::string GetLanguageCode();
    // Nothing to do: the start-up screens call it before their first lookup.
    static void Init() {}

    // The table the lookups read (set by LoadTable as soon as it creates the table).
    static inline std::shared_ptr<IndexedCollectionBase> CurrentTable;
    static inline int32_t CurrentLanguage = 0;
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
