/*
 * Checks how loading, ensuring and unloading change Localization's registry and current table,
 * using text resources made up inside each test. The tests share process-wide state, so each one
 * opens with a RegistryState that empties it and fixes the language. Results are read back through
 * Localization::Get, the table pointers and the captured log.
 */
#include "Game/Shared/DataTableRegistry.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/TextResources.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Object.h"

#include <gtest/gtest.h>

namespace datatableregistrytests
{
using Game::DataTableRegistry;
using Game::Localization;

// Each test starts with no table and language 1, and leaves no table behind.
struct RegistryState
{
    // The tests read the second language's cells; the language the process had comes back after.
    const int32_t savedLanguage = Localization::CurrentLanguage;
    // The member initialiser has already saved the process's language when this body runs, so
    // setting it to 1 loses nothing.
    RegistryState()
    {
        Reset();
        Localization::CurrentLanguage = 1;
    }
    ~RegistryState()
    {
        Reset();
        Localization::CurrentLanguage = savedLanguage;
    }
    // Both holders are released: a table shared by CurrentTable would survive clearing the map
    // alone, and the next test would find it.
    static void Reset()
    {
        Localization::Registry().clear();
        Localization::CurrentTable.reset();
    }
};

TEST(DataTableRegistry, RepeatedLocalizationLoadsKeepTheLookupsWorking)
{
    // Declared first and so destroyed last: the tables are dropped and the language restored after
    // the resources and the scope have ended.
    RegistryState state;
    gametest::GameScope scope;
    gametest::TextResources resources;
    // The row is the key followed by one cell per language, counted from 0: language 0 reads "OK",
    // language 1 reads "Bien".
    resources.Add(GameLiterals::Services::kTableResourceName, "ok,OK,Bien\n");
    EXPECT_EQ(Localization::Get("ok"), GameLiterals::Services::kTextPlaceholder) << "the default before any load";

    // The second and third passes meet a name that is already registered. The size stays 1 because
    // the old entry is erased before the new table is registered.
    for (int load = 1; load <= 3; ++load)
    {
        SCOPED_TRACE(load);
        LogCapture logs;
        DataTableRegistry::GetInstance()->LoadLocalization();
        ASSERT_TRUE(Localization::CurrentTable);
        EXPECT_TRUE(Localization::CurrentTable->IsLoaded());
        EXPECT_EQ(Localization::Registry().size(), 1u);
        EXPECT_EQ(Localization::Registry().at(GameLiterals::Services::kTableResourceName), Localization::CurrentTable)
            << "the entry under the name is the table the lookups read";
        EXPECT_FALSE(logs.Contains(GameLiterals::UIFramework::kLoadTableFailedFirst));
        EXPECT_EQ(Localization::Get("ok"), "Bien");
    }
}

TEST(DataTableRegistry, EnsureLocalizationLoadsOnlyWhatIsMissing)
{
    RegistryState state;
    gametest::GameScope scope;
    gametest::TextResources resources;
    resources.Add(GameLiterals::DataTables::kEnsuredTableResource, "ok,OK,Bien\n");

    DataTableRegistry::EnsureLocalization();
    ASSERT_TRUE(Localization::CurrentTable);
    EXPECT_TRUE(Localization::CurrentTable->IsLoaded());
    EXPECT_EQ(Localization::Get("ok"), "Bien");
    // This second owner keeps the first table alive, so a replacement cannot be allocated at the
    // same address and the pointer comparisons below mean what they say.
    std::shared_ptr<Game::IndexedCollectionBase> first = Localization::CurrentTable;
    DataTableRegistry::EnsureLocalization();
    EXPECT_EQ(Localization::CurrentTable, first) << "a loaded table stays";

    // EnsureLocalization asks for IsLoaded and not for content, so lowering the flag is enough to
    // have a new table built.
    first->SetLoaded(false);
    DataTableRegistry::EnsureLocalization();
    EXPECT_NE(Localization::CurrentTable, first) << "a table that is not loaded is replaced";
}

TEST(DataTableRegistry, EnsureLocalizationWithoutItsResourceLeavesAnEmptyTable)
{
    RegistryState state;
    gametest::GameScope scope;
    gametest::TextResources resources;
    LogCapture logs;
    // No text was added, so the load finds nothing. The slot is filled before loading, which
    // leaves an empty table instead of null, and a lookup answers with the unknown prefix and the
    // key, not with the placeholder given when there is no table.
    DataTableRegistry::EnsureLocalization();
    ASSERT_TRUE(Localization::CurrentTable);
    EXPECT_TRUE(Localization::CurrentTable->IsEmpty());
    EXPECT_EQ(Localization::Get("ok"), std::string(GameLiterals::Services::kUnknownTextPrefix) + "ok");
}

TEST(DataTableRegistry, UnloadAllReleasesEveryTableAndKeepsTheLookupTable)
{
    RegistryState state;
    gametest::GameScope scope;
    gametest::TextResources resources;
    resources.Add("Text/First", "a,A\n");
    resources.Add("Text/Second", "b,B\n");
    std::shared_ptr<Game::IndexedCollectionBase> slot;
    // One row from each resource goes into a single table, hence a count of 2, and both names lead
    // to that table. UnloadAll therefore calls Clear on it twice, the second time when it is
    // already empty.
    DataTableRegistry::LoadTables<Game::LocalizationTable>(slot, { "Text/First", "Text/Second" });
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->Count(), 2);
    EXPECT_EQ(Localization::Registry().size(), 2u);
    Localization::CurrentTable = slot;

    // The slot and CurrentTable still share the table afterwards: the object outlives the emptied
    // map, but its rows are gone.
    DataTableRegistry::UnloadAll();
    EXPECT_TRUE(Localization::Registry().empty());
    EXPECT_EQ(Localization::CurrentTable, slot);
    EXPECT_TRUE(slot->IsEmpty()) << "released";
}

// The table names itself after its resource whoever makes it, so a failed load names that.
TEST(DataTableRegistry, AFailedLoadNamesTheTableByItsResource)
{
    RegistryState state;
    gametest::GameScope scope;
    gametest::TextResources resources;
    resources.Add("Text/First", "a,A\n");
    std::shared_ptr<Game::IndexedCollectionBase> slot;
    LogCapture log;
    // The repeated name makes the second registration collide with the first. The failure is
    // logged inside LoadTables and does not reach the test, and the slot keeps its table.
    DataTableRegistry::LoadTables<Game::LocalizationTable>(slot, { "Text/First", "Text/First" });
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->GetName(), GameLiterals::Services::kTableResourceName);
    const std::string named = std::string(GameLiterals::UIFramework::kLoadTableFailedFirst) + GameLiterals::Services::kTableResourceName + GameLiterals::UIFramework::kLoadTableFailedSecond;
    EXPECT_EQ(log.Count(named), 1u) << "the second registration of the name fails";
    EXPECT_EQ(log.Count("LocalizationTable"), 0u);
}

// The table reads the text asset it is handed as it reads one found by path.
TEST(DataTableRegistry, TheTableReadsTheAssetItIsHanded)
{
    RegistryState state;
    gametest::GameScope scope;
    gametest::TextResources resources;
    ScriptRef<OrvexEngine::TextAsset> asset(static_cast<OrvexEngine::TextAsset*>(
        GetOrCreateScriptingWrapper(resources.Add("Text/Handed", "k,v1,v2,v3,v4,v5,v6,v7,v8\nhello,Hi,Hallo,x,x,x,x,x,x\n"))));
    auto table = std::make_shared<Game::LocalizationTable>();
    // No LoadTables call surrounds this one, so LoadAsset alone has to leave the table loaded.
    table->LoadAsset(asset.Get());
    Localization::CurrentTable = table;
    EXPECT_TRUE(table->IsLoaded());
    EXPECT_EQ(Localization::Get("hello"), "Hallo") << "language 1 reads the second cell";
}
} // namespace datatableregistrytests
