// DataTableRegistry, the game's data tables loaded from text resources: every table by the
// resource name it was loaded from, and the localisation table the text lookups read. The
// registry is Localization's (its Registry and CurrentTable); this class loads into it and
// releases it. Reached as a lazy singleton without fields. Main thread.
#pragma once

#include "Game/UIFramework/Core/DataHelpers.h"
#include "Game/UIFramework/Core/Singletons.h"

#include <memory>
#include <string>
#include <vector>

namespace Game
{
class DataTableRegistry : public LazySingleton<DataTableRegistry>
{
public:
    // A new T in the slot, filled from each resource in order and registered under each name,
    // then completed. A failure is logged with the table's name and leaves the table in the slot
    // as far as it was loaded, not completed.
    template<class T, class Slot>
    static void LoadTables(std::shared_ptr<Slot>& slot, const std::vector<std::string>& names)
    {
        LoadTable<T>(slot, names);
    }
    // Logs a warning, then loads the localisation table into the lookups' slot. Several screens
    // call it: a later load replaces the table under its name and completes.
    void LoadLocalization();
    // A loaded localisation table stays; otherwise a fresh one is loaded from its own resource (a
    // missing resource is logged by the table, which stays empty). A failure is logged.
    static void EnsureLocalization();
    // Releases every registered table, then empties the registry (the lookups' table stays). A
    // failure while releasing ends the walk and reaches the caller with the registry kept.
    static void UnloadAll();
};
} // namespace Game
