/*
 * Loads and releases the localisation tables held in Localization's shared map and its
 * CurrentTable slot, with no state of its own.
 */
#include "Game/Shared/DataTableRegistry.h"

#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "ScriptApi/Core/Logging.h"

namespace Game
{
void DataTableRegistry::LoadLocalization()
{
    ResourceUtil::LoadLocalization();
}

void DataTableRegistry::EnsureLocalization()
{
    namespace L = GameLiterals::DataTables;
    if (Localization::CurrentTable && Localization::CurrentTable->IsLoaded())
        return;
    try
    {
        auto table = std::make_shared<LocalizationTable>();
        table->SetName(L::kEnsuredTableName);
        // Set before the load: if a step below throws, the lookups keep this table, and while its
        // IsLoaded is false the next call builds another.
        Localization::CurrentTable = table;
        table->BeginLoad();
        table->LoadResource(std::string(L::kEnsuredTableResource));
        table->EndLoad();
    }
    catch (...)
    {
        const std::string line = std::string(L::kEnsureFailedPrefix) + CurrentFailureMessage();
        OrvexEngine::Debug::LogError(ScriptStringNew(line.c_str()).Get());
    }
}

void DataTableRegistry::UnloadAll()
{
    auto& tables = Localization::Registry();
    for (auto& entry : tables)
    {
        if (entry.second)
            entry.second->Clear();
    }
    // Reached when every Clear has returned. A table still shared, for instance by CurrentTable,
    // outlives its entry.
    tables.clear();
}
} // namespace Game
