// The localisation table the content ships (Content/Text/Localization.csv) against the keys the
// game's code names: every key resolves in English and in Portuguese (Brazil), the second language
// the table is written in, and every row fills all eight cells. The keys are read from the sources
// (Game/ and the content's scripts): the arguments of the calls that look a key up, resolved
// through the text constants the sources declare, and the keys the code builds from parts.
#include "Game/Literals/GameLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace localizationkeystests
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<fs::path> Sources()
{
    std::vector<fs::path> files;
    for (const char* folder : { "Game", "Content/Scripts" })
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(ORVEX_SOURCE_ROOT) / folder))
        {
            const std::string name = entry.path().filename().string();
            const std::string extension = entry.path().extension().string();
            if ((extension == ".h" || extension == ".cpp") && name.find("Tests.cpp") == std::string::npos && name.find("Fuzz.cpp") == std::string::npos &&
                entry.path().string().find("/Testing/") == std::string::npos)
                files.push_back(entry.path());
        }
    return files;
}

// The texts of a literal or of a braced list of literals, from `at` to its end.
std::vector<std::string> Texts(const std::string& source, size_t at)
{
    std::vector<std::string> texts;
    const bool list = at < source.size() && source[at] == '{';
    for (size_t i = at; i < source.size(); ++i)
    {
        if (source[i] == '"')
        {
            std::string text;
            for (++i; i < source.size() && source[i] != '"'; ++i)
            {
                if (source[i] == '\\' && i + 1 < source.size())
                    text += source[i++];
                text += source[i];
            }
            texts.push_back(text);
            if (!list)
                break;
        }
        else if (source[i] == '}' || (!list && source[i] != ' '))
            break;
    }
    return texts;
}

// Every text constant the sources declare (constexpr char arrays and arrays of texts), by name;
// a name declared in several namespaces keeps all its texts.
std::map<std::string, std::set<std::string>> TextConstants(const std::vector<fs::path>& files)
{
    std::map<std::string, std::set<std::string>> constants;
    for (const fs::path& file : files)
    {
        const std::string source = ReadFile(file);
        for (size_t at = source.find("constexpr "); at != std::string::npos; at = source.find("constexpr ", at + 1))
        {
            // constexpr [const] char [const] [*] kName[[n]]... = "text" | { "text", ... }
            size_t i = at + 10;
            const auto word = [&](const char* w) {
                const size_t n = std::strlen(w);
                if (source.compare(i, n, w) != 0)
                    return false;
                i += n;
                while (i < source.size() && (source[i] == ' ' || source[i] == '*'))
                    ++i;
                return true;
            };
            word("const ");
            if (!word("char"))
                continue;
            word("const");
            if (i >= source.size() || source[i] != 'k')
                continue;
            const size_t nameStart = i;
            while (i < source.size() && (std::isalnum(static_cast<unsigned char>(source[i])) || source[i] == '_'))
                ++i;
            const std::string name = source.substr(nameStart, i - nameStart);
            while (i < source.size() && source[i] != '=' && source[i] != ';')
                ++i;
            if (i >= source.size() || source[i] != '=')
                continue;
            ++i;
            while (i < source.size() && (source[i] == ' ' || source[i] == '\n'))
                ++i;
            for (const std::string& text : Texts(source, i))
                constants[name].insert(text);
        }
    }
    return constants;
}

// The calls whose argument (by position) is a localisation key.
struct Lookup
{
    const char* call;
    size_t argument;
};
constexpr Lookup kLookups[] = {
    { "Localization::Get(", 0 }, // the lookup itself
    { "UpperLocalised(", 0 },    // the fifth room's upper-cased labels
    { "AddLabel(", 1 },          // the art kit's localised labels
    { "AddButton(", 4 },         // the kit's buttons: their label's key
    { "AddField(", 3 },          // the kit's fields: their placeholder's key
    { "RowButton(", 2 },         // the home screen's tab and switch buttons
    { "BuildSwitch(", 4 },       // the home screen's switches: their caption's key
};

// The top-level arguments of the call starting after `open`, nested brackets taken out of each.
std::vector<std::string> Arguments(const std::string& source, size_t open)
{
    std::vector<std::string> arguments(1);
    int depth = 0;
    bool quoted = false;
    for (size_t i = open; i < source.size(); ++i)
    {
        const char c = source[i];
        if (quoted)
        {
            if (depth == 0)
                arguments.back() += c;
            if (c == '\\')
            {
                if (depth == 0 && i + 1 < source.size())
                    arguments.back() += source[i + 1];
                ++i;
            }
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        if (c == '(' || c == '{')
            ++depth;
        else if (c == ')' || c == '}')
        {
            if (depth == 0)
                break;
            --depth;
            continue;
        }
        else if (c == ',' && depth == 0)
        {
            arguments.emplace_back();
            continue;
        }
        if (depth == 0)
            arguments.back() += c;
    }
    return arguments;
}

struct NamedKeys
{
    std::map<std::string, std::string> keys; // key -> where the code names it
    std::vector<std::string> unresolved;     // constants the sources do not declare
};

NamedKeys KeysTheCodeNames()
{
    const std::vector<fs::path> files = Sources();
    const std::map<std::string, std::set<std::string>> constants = TextConstants(files);
    NamedKeys named;
    const std::regex identifier(R"(\b(k[A-Z]\w*)\b)");
    const std::regex literal(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*$)re");
    for (const fs::path& file : files)
    {
        const std::string source = ReadFile(file);
        for (const Lookup& lookup : kLookups)
            for (size_t at = source.find(lookup.call); at != std::string::npos; at = source.find(lookup.call, at + 1))
            {
                // Only the call of that name ("AddField(" is not "ScriptAddField(").
                if (at > 0 && (std::isalnum(static_cast<unsigned char>(source[at - 1])) || source[at - 1] == '_'))
                    continue;
                // Declarations and definitions of the call's own function are no lookups: a type
                // right before the name, nothing assigned, passed or returned.
                const size_t lineStart = source.rfind('\n', at) + 1;
                std::string before = source.substr(lineStart, at - lineStart);
                before.erase(0, before.find_first_not_of(" \t"));
                const bool typed = !before.empty() && (before.back() == ' ' || before.back() == '*' || before.back() == '&');
                if (typed && before.find_first_of("=(,") == std::string::npos && before != "return " && before != "else ")
                    continue;
                const std::vector<std::string> arguments = Arguments(source, at + std::string(lookup.call).size());
                if (lookup.argument >= arguments.size())
                    continue;
                const std::string& argument = arguments[lookup.argument];
                const std::string where = file.filename().string() + ": " + lookup.call + argument + ")";
                std::smatch text;
                if (std::regex_match(argument, text, literal))
                {
                    if (text[1].length() > 0) // an empty key asks for no text (a label filled later)
                        named.keys.emplace(text[1], where);
                    continue;
                }
                // A key put together from parts is among the keys listed below.
                if (argument.find('+') != std::string::npos)
                    continue;
                for (auto it = std::sregex_iterator(argument.begin(), argument.end(), identifier); it != std::sregex_iterator(); ++it)
                {
                    const auto found = constants.find((*it)[1]);
                    if (found == constants.end())
                        named.unresolved.push_back(where);
                    else
                        for (const std::string& key : found->second)
                            named.keys.emplace(key, where);
                }
            }
    }
    // Keys the code puts together or passes on through a variable: the failure messages of the
    // session's web requests (chosen by the error), the languages' names of the language list,
    // the game kinds' tiles and the home screen's tab buttons.
    namespace S = GameLiterals::Services;
    namespace H = GameLiterals::Home;
    for (const char* key : { S::kWebFailureKeyA, S::kWebFailureKeyB, S::kWebFailureKeyC })
        named.keys.emplace(key, "SessionVersion.cpp: the web failure's key");
    for (int language = 0; language < S::kLanguageCount; ++language)
        named.keys.emplace("language_" + std::to_string(language), "ContentLoginStage.cpp: the language list");
    for (int kind = 0; kind < 8; ++kind)
        named.keys.emplace("game_kind_" + std::to_string(kind), "HomeScreenScene.cpp: the game tiles");
    for (const char* tab : { H::kTabK1, H::kTabK2, H::kTabK3, H::kTabK4, H::kTabK5, H::kTabT6, H::kTabT7, H::kTabT8 })
        named.keys.emplace(std::string("home_tab_") + tab, "HomeScreenScene.cpp: the tab rows");
    return named;
}

std::shared_ptr<Game::LocalizationTable> ShippedTable()
{
    auto table = std::make_shared<Game::LocalizationTable>();
    table->LoadText(ReadFile(fs::path(ORVEX_SOURCE_ROOT) / "Content/Text/Localization.csv"));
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
    const lk::NamedKeys named = lk::KeysTheCodeNames();
    EXPECT_TRUE(named.unresolved.empty()) << "a lookup names a constant no source declares: " << named.unresolved.front();
    ASSERT_GT(named.keys.size(), 100u) << "the sources' lookups were not found";
    const std::shared_ptr<Game::LocalizationTable> table = lk::ShippedTable();
    const lk::TableScope scope(table);
    for (const auto& [key, where] : named.keys)
    {
        SCOPED_TRACE(key + " (" + where + ")");
        const Game::LocalizationRow* row = table->Find(key);
        ASSERT_NE(row, nullptr) << "no row for the key";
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
