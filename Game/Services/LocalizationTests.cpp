/*
 * Checks the text lookup from both ends: the string Localization::Get gives for a key, and the
 * table's own rows, index and log lines behind it. The lookup works on static state (current
 * table, current language, registry), so each test makes a LocalizationState before touching it,
 * which clears the three and clears them again when it goes. A test then loads rows from literal
 * text, sets a language where it matters and compares what comes back. Tests that expect an error
 * line or work on labels also open a component scope.
 */
#include "Game/Services/Localization.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Testing/TextResources.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Game/UIFramework/Core/IndexedCollection.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace localizationtests
{
using namespace Game;
namespace L = GameLiterals::Services;

// Each test starts with no table, language 0, and leaves it that way.
struct LocalizationState
{
    LocalizationState() { Reset(); }
    ~LocalizationState() { Reset(); }
    static void Reset()
    {
        // A registry entry left by an earlier test would satisfy the count in the resource load
        // test by itself, so the registry is emptied along with the table.
        Localization::Registry().clear();
        Localization::CurrentTable.reset();
        Localization::CurrentLanguage = 0;
    }
    // A loaded table from delimited text, made current.
    static std::shared_ptr<LocalizationTable> Load(const std::string& text)
    {
        auto table = std::make_shared<LocalizationTable>();
        table->LoadText(text);
        Localization::CurrentTable = table;
        return table;
    }
};

TEST(Localization, EachLanguageReadsItsCell)
{
    LocalizationState state;
    // Each cell's text names its own position, so a wrong mapping shows which cell was read:
    // language 2 reads C5, which is cells[4], and must give "five".
    LocalizationState::Load("hello,one,two,three,four,five,six,seven,eight\n");
    struct Case
    {
        int32_t language;
        const char* text;
    };
    // Languages 2, 3 and 4 take the fifth, third and fourth cells; unknown numbers the first.
    const Case cases[] = {{0, "one"}, {1, "two"},   {2, "five"}, {3, "three"}, {4, "four"},
                          {5, "six"}, {6, "seven"}, {7, "eight"}, {8, "one"},  {-1, "one"}};
    for (const Case& c : cases)
    {
        Localization::CurrentLanguage = c.language;
        EXPECT_EQ(Localization::Get("hello"), c.text) << "language " << c.language;
    }
}

TEST(Localization, CellsLoseOuterQuotesAndGainLineBreaks)
{
    LocalizationState state;
    // Two layers of quotes are at work. The delimited reader takes off the field's enclosing pair
    // and halves the doubled ones, so """Welcome""" is read as "Welcome" with one quote at each
    // end, and those are then dropped too. In a raw string \n stays two characters, a backslash
    // and an n.
    LocalizationState::Load(R"(quoted,"""Welcome""",
only quotes,"""""""",
inner,"say ""hi"" now",
lines,first\nsecond\nthird,
both,"""a\nb""",
at ends,\nmiddle\n,
)");
    struct Case
    {
        const char* key;
        const char* text;
    };
    // Quotes inside the text stay, while a cell of quotes alone ends up empty. For "both" the
    // outer quotes go and the \n between a and b becomes one line break. The breaks at either end
    // of the last case must survive, so the text may not be trimmed.
    const Case cases[] = {
        {"quoted", "Welcome"},         {"only quotes", ""},        {"inner", "say \"hi\" now"},
        {"lines", "first\nsecond\nthird"}, {"both", "a\nb"}, {"at ends", "\nmiddle\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Localization::Get(c.key), c.text) << c.key;
}

TEST(Localization, WithoutAUsableTableEveryLookupGivesThePlaceholder)
{
    LocalizationState state;
    EXPECT_EQ(Localization::Get("hello"), L::kTextPlaceholder) << "no table";
    auto table = std::make_shared<LocalizationTable>();
    Localization::CurrentTable = table;
    EXPECT_EQ(Localization::Get("hello"), L::kTextPlaceholder) << "not loaded";
    table->LoadText(std::string("hello,Hi\n"));
    EXPECT_EQ(Localization::Get("hello"), "Hi");
    EXPECT_EQ(Localization::Get("Hello"), std::string(L::kUnknownTextPrefix) + "Hello") << "keys are case-sensitive";
    EXPECT_EQ(Localization::Get(""), L::kUnknownTextPrefix);
    // Clear takes the table back to the not loaded state, so even the key found a moment ago gives
    // the placeholder rather than its unknown form.
    table->Clear();
    EXPECT_EQ(Localization::Get("hello"), L::kTextPlaceholder) << "cleared";
}

// A table of the localisation table's own class and one of a class derived from it are read;
// a loaded collection of another item type is not.
TEST(Localization, TheCurrentTableIsReadWhenItIsALocalisationTable)
{
    struct NamedTable : LocalizationTable
    {
    };
    struct Word
    {
        // The same column name and, below, the same key "hello" as the other two tables, so only
        // the row type can be the reason the lookup turns this collection down.
        std::string key;
        static std::vector<GameKits::DelimitedColumn<Word>> DelimitedColumns() { return {GameKits::Column("key", &Word::key)}; }
    };
    LocalizationState state;
    auto own = std::make_shared<LocalizationTable>();
    own->LoadText(std::string("hello,Own\n"));
    auto derived = std::make_shared<NamedTable>();
    derived->LoadText(std::string("hello,Derived\n"));
    auto other = std::make_shared<IndexedCollection<Word>>("Words");
    other->LoadText(std::string("hello\n"));
    struct Case
    {
        const char* name;
        std::shared_ptr<IndexedCollectionBase> table;
        std::string text;
    };
    const Case cases[] = {
        {"the table's own class", own, "Own"},
        {"a class derived from it", derived, "Derived"},
        {"another item type", other, L::kTextPlaceholder},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Localization::CurrentTable = c.table;
        EXPECT_EQ(Localization::Get("hello"), c.text);
    }
}

TEST(Localization, AKeyWithoutARowAnswersItsUnknownFormAndLogsNothing)
{
    LocalizationState state;
    LocalizationState::Load("hello,Hi\n");
    struct Case
    {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"hello", "Hi"},
        {"missing", "#missing"},
        {"", "#"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        LogCapture log;
        EXPECT_EQ(Localization::Get(c.key), c.text);
        // The streamed part is evaluated only when the check fails, and then there is at least one
        // entry, so front() is not called on an empty list.
        EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().message;
    }
}

TEST(Localization, TheTablesLookUpLogsAKeyWithoutARowAndTheLocalisationLookupDoesNot)
{
    LocalizationState state;
    componenttest::ComponentScope scope; // the error line goes through the script side's log
    auto table = LocalizationState::Load("hello,Hi\n");
    struct Case
    {
        const char* key;
        bool found;
        std::string logged; // empty: nothing
    };
    const Case cases[] = {
        {"hello", true, ""},
        {"missing", false, std::string(L::kMissingKeyPrefix) + "missing"},
        {"", false, L::kMissingEmptyKey},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        {
            // This capture ends with its block, before the quiet one starts, so the line logged
            // here cannot be taken for one from the lookups below.
            LogCapture log;
            EXPECT_EQ(table->Find(c.key) != nullptr, c.found);
            if (c.logged.empty())
                EXPECT_TRUE(log.Entries().empty());
            else
            {
                ASSERT_EQ(log.Entries().size(), 1u);
                EXPECT_EQ(log.Entries().front().message, c.logged);
            }
        }
        LogCapture quiet;
        EXPECT_EQ(table->Find(c.key, LocalizationTable::MissingKey::Quiet) != nullptr, c.found);
        Localization::Get(c.key);
        EXPECT_TRUE(quiet.Entries().empty()) << "asked quiet, and the localisation lookup shows the key's unknown form instead";
    }
}

TEST(Localization, ALoadedTableWithoutItsKeyIndexSaysSoAtEachLookUp)
{
    LocalizationState state;
    componenttest::ComponentScope scope; // the error line goes through the script side's log
    LocalizationState::Load("\n"); // loaded, with no row
    LogCapture log;
    // The load completed, so the answer is the key's unknown form and not the placeholder. With no
    // row there is no key index, and that is reported even though this lookup logs nothing for an
    // unknown key.
    EXPECT_EQ(Localization::Get("hello"), std::string(L::kUnknownTextPrefix) + "hello");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries().front().message, std::string(GameLiterals::UIFramework::kCollectionFindFirstUnknown) + LocalizationTable::KeyIndex());
}

TEST(Localization, ReloadedTableIsLookedUpInItsNewRows)
{
    LocalizationState state;
    auto table = LocalizationState::Load("a,old a\nb,old b\n");
    EXPECT_EQ(Localization::Get("a"), "old a");
    table->LoadText(std::string("b,new b\nc,new c\n"));
    EXPECT_EQ(Localization::Get("a"), "#a") << "a row of the replaced load stays out";
    EXPECT_EQ(Localization::Get("b"), "new b");
    EXPECT_EQ(Localization::Get("c"), "new c");
    // A batch appends and the index covers every load once the batch ends; the first row of a
    // key wins.
    table->BeginLoad();
    table->LoadText(std::string("d,batch d\nb,second b\n"));
    table->EndLoad();
    EXPECT_EQ(Localization::Get("d"), "batch d");
    EXPECT_EQ(Localization::Get("b"), "new b");
    // The lookups are the collection's own index over the key field, rebuilt with each load.
    ASSERT_TRUE(table->HasIndex(LocalizationTable::KeyIndex()));
    // The first load's rows were replaced and the batch was appended to the second's, so the rows
    // are now b, c, d, b. The index lists both b rows in load order, and Get answers with the
    // first.
    const auto rows = table->FindAll<std::string>(LocalizationTable::KeyIndex(), "b");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0]->cells[0], "new b");
    EXPECT_EQ((*rows)[1]->cells[0], "second b");
    EXPECT_EQ(table->FindFirst<std::string>(LocalizationTable::KeyIndex(), "a"), nullptr);
}

TEST(Localization, LanguageCodes)
{
    LocalizationState state;
    std::vector<std::string> codes;
    for (int32_t language = -1; language <= 8; ++language)
    {
        // The loop starts at -1, so codes[i] belongs to language i - 1: codes[4] and codes[5] are
        // languages 3 and 4, and codes[9] is language 8.
        Localization::CurrentLanguage = language;
        codes.push_back(Localization::GetLanguageCode());
    }
    // -1, 0 and 8 give the default; 3 and 4 share a code; the seven texts differ otherwise.
    EXPECT_EQ(codes[0], L::kLanguageCodeDefault);
    EXPECT_EQ(codes[1], L::kLanguageCodeDefault);
    EXPECT_EQ(codes[9], L::kLanguageCodeDefault);
    EXPECT_EQ(codes[4], codes[5]);
    std::set<std::string> distinct(codes.begin(), codes.end());
    // Languages 0 to 7 make eight codes, less the one that 3 and 4 share: seven. Languages -1 and
    // 8 repeat the default and add none.
    EXPECT_EQ(distinct.size(), 7u);
}

TEST(Localization, SetLanguageRefreshesActiveLabels)
{
    LocalizationState state;
    componenttest::ComponentScope scope;
    LocalizationState::Load("title,Poker,Pôquer\n");
    namespace api = OrvexEngine;
    ScriptRef<api::GameObject> shown = scope.MakeRectObject("Title");
    ScriptRef<OrvexEngine::UI::Text> shownText = shown->AddComponent<OrvexEngine::UI::Text>();
    shownText->set_text(ScriptStringNew("title").Get());
    ScriptRef<LocalizedText> label = componenttest::ComponentScope::AddGameComponent<LocalizedText>(shown.Get(), "LocalizedText");
    label->Start();
    EXPECT_EQ(scriptapitest::Utf8(shownText->get_text()), "Poker");

    ScriptRef<api::GameObject> hidden = scope.MakeRectObject("Hidden");
    ScriptRef<OrvexEngine::UI::Text> hiddenText = hidden->AddComponent<OrvexEngine::UI::Text>();
    hiddenText->set_text(ScriptStringNew("title").Get());
    componenttest::ComponentScope::AddGameComponent<LocalizedText>(hidden.Get(), "LocalizedText");
    // Start has not been called for this label, so its text is still the key. If the refresh
    // reached inactive labels, the text would turn into "Pôquer" and the last check would catch
    // it.
    hidden->SetActive(false);

    Localization::SetLanguage(1);
    EXPECT_EQ(Localization::GetLanguage(), 1);
    EXPECT_EQ(scriptapitest::Utf8(shownText->get_text()), "Pôquer");
    EXPECT_EQ(scriptapitest::Utf8(hiddenText->get_text()), "title") << "an inactive label waits for its enable";
}

TEST(Localization, LoadLocalizationFillsTheCurrentTableFromItsResource)
{
    LocalizationState state;
    gametest::GameScope scope;
    gametest::TextResources resources;
    // Puts the text under the table's resource name, where LoadLocalization looks for it, so the
    // test depends on no real content.
    resources.Add(L::kTableResourceName, "ok,OK,Bien\n");
    ResourceUtil::LoadLocalization();
    ASSERT_NE(dynamic_cast<LocalizationTable*>(Localization::CurrentTable.get()), nullptr);
    EXPECT_EQ(Localization::Registry().count(L::kTableResourceName), 1u);
    Localization::SetLanguage(1);
    EXPECT_EQ(Localization::Get("ok"), "Bien");
}
} // namespace localizationtests
