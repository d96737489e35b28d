// The localisation table the content ships (Content/Text/Localization.csv) against the keys the
// game's code looks up: every key resolves in English and in Portuguese (Brazil), the second
// language the table is written in, every row fills all eight cells, and the content builder
// refuses a table that lacks a key.
#include "Tools/ContentBuilder/ContentTextKeys.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

namespace localizationkeystests
{
namespace fs = std::filesystem;

// The source tree: the folder above the content's description's folder.
const std::string kSourceRoot = fs::path(ORVEX_CONTENT_DESCRIPTION).parent_path().parent_path().string();

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::shared_ptr<Game::LocalizationTable> ShippedTable()
{
    auto table = std::make_shared<Game::LocalizationTable>();
    table->LoadText(ReadFile(fs::path(kSourceRoot) / "Content/Text/Localization.csv"));
    return table;
}

// The current table and language for a test, given back at its end.
struct TableScope
{
    std::shared_ptr<Game::IndexedCollectionBase> before = Game::Localization::CurrentTable;
    int32_t language = Game::Localization::CurrentLanguage;
    explicit TableScope(std::shared_ptr<Game::IndexedCollectionBase> table) { Game::Localization::CurrentTable = std::move(table); }
    ~TableScope()
    {
        Game::Localization::CurrentTable = before;
        Game::Localization::CurrentLanguage = language;
    }
};

// English, and the second language the table is written in: Portuguese (Brazil), cell C3.
constexpr int32_t kLanguages[2] = { 0, 3 };
} // namespace localizationkeystests

TEST(LocalizationKeys, EveryKeyTheCodeNamesResolvesInBothLanguages)
{
    namespace lk = localizationkeystests;
    const ContentTextKeys named = ContentTextKeysTheCodeNames(lk::kSourceRoot);
    EXPECT_TRUE(named.unresolved.empty()) << "a lookup names a constant no source declares: " << named.unresolved.front();
    ASSERT_GT(named.keys.size(), 100u) << "the sources' lookups were not found";
    const std::shared_ptr<Game::LocalizationTable> table = lk::ShippedTable();
    const lk::TableScope scope(table);
    for (const auto& [key, where] : named.keys)
    {
        SCOPED_TRACE(key + " (" + where + ")");
        const Game::LocalizationRow* row = table->Find(key);
        EXPECT_NE(row, nullptr) << "no row for the key";
        if (row == nullptr)
            continue;
        for (int32_t language : lk::kLanguages)
        {
            Game::Localization::CurrentLanguage = language;
            const std::string text = Game::Localization::Get(key);
            EXPECT_FALSE(text.empty()) << "language " << language;
            EXPECT_NE(text, std::string(GameLiterals::Services::kUnknownTextPrefix) + key) << "language " << language;
        }
    }
}

// Every row fills its eight cells: the languages the table is not written in show the English.
TEST(LocalizationKeys, EveryRowFillsItsEightCellsAndOtherLanguagesShowTheEnglish)
{
    namespace lk = localizationkeystests;
    const std::shared_ptr<Game::LocalizationTable> table = lk::ShippedTable();
    ASSERT_TRUE(table->IsLoaded());
    std::set<std::string> keys;
    for (const auto& row : *table)
    {
        // The first row names the columns.
        if (row->key == "key")
            continue;
        SCOPED_TRACE(row->key);
        EXPECT_TRUE(keys.insert(row->key).second) << "a second row of the key";
        for (const std::string& cell : row->cells)
            EXPECT_FALSE(cell.empty());
        for (int32_t cell : { 1, 3, 4, 5, 6, 7 })
            EXPECT_EQ(row->cells[cell], row->cells[0]) << "cell C" << cell + 1;
    }
}

// The builder's check: the shipped table passes; one without a key the code looks up fails and
// names the key; content built away from the game's sources is not checked.
TEST(LocalizationKeys, TheBuilderRefusesATableWithoutAKeyTheGameLooksUp)
{
    namespace lk = localizationkeystests;
    const std::string shipped = lk::ReadFile(lk::fs::path(lk::kSourceRoot) / "Content/Text/Localization.csv");
    std::string error;
    EXPECT_TRUE(CheckContentTextKeys(lk::kSourceRoot, shipped, &error)) << error;
    std::string lacking;
    std::istringstream lines(shipped);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("best_hands,", 0) != 0)
            lacking += line + "\n";
    ASSERT_NE(lacking.size(), shipped.size()) << "the shipped table has the row";
    {
        const ConsoleCapture quiet;
        error.clear();
        EXPECT_FALSE(CheckContentTextKeys(lk::kSourceRoot, lacking, &error));
    }
    EXPECT_NE(error.find("best_hands"), std::string::npos) << error;
    EXPECT_TRUE(CheckContentTextKeys((lk::fs::temp_directory_path() / "no-game-sources-here").string(), lacking, &error));
}

// A helper that passes its parameter on to the lookup (the tables' action words) looks its
// callers' keys up, through a helper of its own too; a helper of the same name in another folder
// takes texts of its own.
TEST(LocalizationKeys, TheKeysAHelperPassesOnAreLookedUp)
{
    namespace lk = localizationkeystests;
    const lk::fs::path root = lk::fs::temp_directory_path() / ("text-keys-helpers-" + std::to_string(::getpid()));
    lk::fs::remove_all(root);
    lk::fs::create_directories(root / "Game/Tables/Seats");
    lk::fs::create_directories(root / "Game/Other");
    lk::fs::create_directories(root / "Content/Scripts");
    std::ofstream(root / "Game/Tables/Seats/SeatWords.cpp") << "namespace seatwords\n{\n"
                                                               "constexpr const char kBetWord[] = \"seat_bet\";\n"
                                                               "constexpr const char kFoldWord[] = \"seat_fold\";\n"
                                                               "std::string Word(const char* key) { return Upper(Localization::Get(key)); }\n"
                                                               "void ShowActionWord(SeatView* seat, const char* mark,\n"
                                                               "                    const char* wordKey)\n"
                                                               "{\n"
                                                               "    Write(seat, std::string(mark) + Word(wordKey));\n"
                                                               "}\n"
                                                               "} // namespace seatwords\n"
                                                               "void Seat::OnBet() { seatwords::ShowActionWord(this, kMark, seatwords::kBetWord); }\n"
                                                               "void Seat::OnFold() { Write(this, seatwords::Word(seatwords::kFoldWord)); }\n";
    std::ofstream(root / "Game/Other/Other.cpp") << "constexpr const char kShown[] = \"Shown as it stands\";\n"
                                                     "std::string Word(const std::string& text) { return text; }\n"
                                                     "void Show() { Write(Word(kShown)); }\n";
    const ContentTextKeys named = ContentTextKeysTheCodeNames(root.string());
    lk::fs::remove_all(root);
    EXPECT_EQ(named.keys.count("seat_bet"), 1u);
    EXPECT_EQ(named.keys.count("seat_fold"), 1u);
    EXPECT_EQ(named.keys.count("Shown as it stands"), 0u);
    EXPECT_TRUE(named.unresolved.empty()) << named.unresolved.front();
}

// A key the table lacks shows as the fixed format of the key, as it did without the table.
TEST(LocalizationKeys, AKeyMissingFromTheTableShowsAsTheKeysFormat)
{
    namespace lk = localizationkeystests;
    const lk::TableScope scope(lk::ShippedTable());
    for (int32_t language : lk::kLanguages)
    {
        Game::Localization::CurrentLanguage = language;
        EXPECT_EQ(Game::Localization::Get("no_such_key"), std::string(GameLiterals::Services::kUnknownTextPrefix) + "no_such_key");
    }
    Game::Localization::CurrentLanguage = 3;
    EXPECT_EQ(Game::Localization::Get("signin_button"), "Entrar");
    Game::Localization::CurrentLanguage = 0;
    EXPECT_EQ(Game::Localization::Get("signin_button"), "Sign in");
}

// The history list's title is a format: every language places the player's name and the list's
// fixed text in it.
TEST(LocalizationKeys, TheHistoryListTitleHoldsTheNameAndTheFixedTextInEveryLanguage)
{
    namespace lk = localizationkeystests;
    namespace lit = GameLiterals::UIFramework;
    const lk::TableScope scope(lk::ShippedTable());
    for (int32_t language = 0; language < 8; ++language)
    {
        SCOPED_TRACE(language);
        Game::Localization::CurrentLanguage = language;
        const std::string title = Game::FormatComposite(Game::Localization::Get(lit::kHistoryListTitleKey), { "Ann", lit::kHistoryListTitleText });
        EXPECT_EQ(title.find("Ann"), 0u) << title;
        EXPECT_NE(title.find(lit::kHistoryListTitleText), std::string::npos) << title;
        EXPECT_EQ(title.find('{'), std::string::npos) << title;
    }
}
