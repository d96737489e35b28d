// The wallet history's rows: old rows cleared, alternate backgrounds, localised status and type
// texts (unknown ones as their own text), the formatted amount, and a missing list logged.
#include "Game/UIFramework/Components/HistoryLists.h"

#include "Game/Helpers/GameUtilityLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace historyentryrowstests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::HistoryEntries;

// A HistoryListView ready for BuildRows: a localisation table with the four texts the rows can
// look up, a container, and a row prefab with an image and four text cells. Tests only supply the
// entries.
struct RowsFixture
{
    componenttest::ComponentScope scope;
    HistoryListView* view = nullptr;
    ScriptRef<api::GameObject> container;

    RowsFixture()
    {
        auto table = std::make_shared<LocalizationTable>();
        // The table is comma-separated text, a heading line and then one line per key. Language 0
        // below selects its first text column, English, so the expected cells read Done, Pending,
        // Received and Sent.
        table->LoadText(std::string("key,English\n") + lit::kStatusTextKeyA + ",Done\n" + lit::kStatusTextKeyB + ",Pending\n" + lit::kTypeTextKeyAB
                        + ",Received\n" + lit::kTypeTextKeyC + ",Sent\n");
        Localization::CurrentTable = table;
        Localization::CurrentLanguage = 0;
        ScriptRef<api::GameObject> holder = scope.MakeRectObject("History");
        view = componenttest::ComponentScope::AddGameComponent<HistoryListView>(holder.Get(), "HistoryListView").Get();
        container = scope.MakeRectObject("Rows", holder.Get());
        view->rowContainer = container->get_transform();
        ScriptRef<api::GameObject> prefab = scope.MakeRectObject("RowPrefab");
        ScriptRef<HistoryRow> row = componenttest::ComponentScope::AddGameComponent<HistoryRow>(prefab.Get(), "HistoryRow");
        row->image = prefab->AddComponent<ui::Image>();
        row->texts = ScriptArrayNew(api::ScriptClassOf<ui::Text>(), 4);
        // The array slot holds a bare pointer, so Detach hands the reference over to it; without
        // that the temporary ScriptRef would release the text at the end of the statement.
        for (size_t i = 0; i < 4; ++i)
            row->texts->At<ScriptObject*>(i) =
                ScriptRef<ScriptObject>(scope.MakeRectObject(("T" + std::to_string(i)).c_str(), prefab.Get())->AddComponent<ui::Text>().Get()).Detach();
        // A position other than zero, so the rows can show that they took it from the prefab.
        prefab->get_transform()->set_localPosition(api::Vector3(3.0f, -4.0f, 0.0f));
        // Inactive like a hidden template, so an active row proves that BuildRows switched it on.
        prefab->SetActive(false);
        view->rowPrefab = prefab;
    }
    // The current table is shared static state and would otherwise outlive the fixture and reach
    // later tests.
    ~RowsFixture() { Localization::CurrentTable.reset(); }

    HistoryRow* Row(int32_t i) const { return container->get_transform()->GetChild(i)->get_gameObject()->GetComponent<HistoryRow>().Get(); }
    static std::string Cell(HistoryRow* row, size_t i) { return ScriptStringToUtf8(row->TextAt(i)->get_text().Get()); }
};

TEST(HistoryEntryRows, EachEntryGetsARowWithItsTextsAndAlternateBackgrounds)
{
    RowsFixture f;
    struct Case
    {
        HistoryEntry entry;
        const char* status;
        const char* amount;
        const char* type;
    };
    // The status codes cover both known ones, an unknown "7" and a missing one; the last two leave
    // the cell blank. The amounts cover rounding with a thousands separator, a minus sign, zero
    // and an exponent: "1e3" is read as 1000 and shown as "1,000".
    const Case cases[] = {
        { { "first", "1", "in", "1234.6" }, "Done", "1,235", "Received" },
        { { "second", "0", "bonus", "-50" }, "Pending", "-50", "Received" },
        { { "third", "7", "out", "0" }, "", "0", "Sent" },
        { { "fourth", std::nullopt, "swap", "1e3" }, "", "1,000", "swap" }, // unknown type: the code itself
        { { "fifth", "1", std::nullopt, "5" }, "Done", "5", "" },
    };
    std::vector<HistoryEntry> entries;
    for (const Case& c : cases)
        entries.push_back(c.entry);
    f.view->SetEntries(entries);
    f.view->BuildRows();
    f.view->BuildRows(); // built again: the old rows go first
    // A frame passes before the children are counted, so any destruction put off until the end of
    // a frame is done by then. Five entries built twice must still leave five rows, not ten.
    f.scope.Frame(0.02);
    ASSERT_EQ(f.container->get_transform()->get_childCount(), int32_t(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].entry.entryText);
        HistoryRow* row = f.Row(int32_t(i));
        // Rows are named by their index, counted from 0.
        EXPECT_EQ(ScriptStringToUtf8(row->get_gameObject()->get_name().Get()), std::to_string(i));
        EXPECT_TRUE(row->get_gameObject()->get_activeSelf());
        EXPECT_EQ(row->image->get_enabled(), i % 2 == 0) << "odd rows lose their background";
        EXPECT_EQ(row->get_transform()->get_localPosition(), api::Vector3(3.0f, -4.0f, 0.0f));
        EXPECT_EQ(RowsFixture::Cell(row, 0), cases[i].entry.entryText);
        EXPECT_EQ(RowsFixture::Cell(row, 1), cases[i].status);
        EXPECT_EQ(RowsFixture::Cell(row, 2), cases[i].amount);
        EXPECT_EQ(RowsFixture::Cell(row, 3), cases[i].type);
    }
}

// Each case starts with one row on show, so that an empty container afterwards means the row was
// removed and not that there was none to begin with.
TEST(HistoryEntryRows, NoListClearsTheRowsAndLogsAnEmptyListClearsThemSilently)
{
    RowsFixture f;
    f.view->SetEntries({ { "old", "1", "in", "1" } });
    f.view->BuildRows();
    struct Case
    {
        bool missing;
        size_t errors;
    };
    for (const Case& c : { Case{ false, 0u }, Case{ true, 1u } })
    {
        SCOPED_TRACE(c.missing);
        // Resetting entries makes the list missing, while setting an empty list keeps it present
        // with no items. BuildRows logs an error only for the first.
        if (c.missing)
            f.view->entries.reset();
        else
            f.view->SetEntries({});
        // Opened for each case anew, so the count holds only what the next BuildRows logs.
        LogCapture logs;
        f.view->BuildRows();
        f.scope.Frame(0.02);
        EXPECT_EQ(f.container->get_transform()->get_childCount(), 0);
        EXPECT_EQ(logs.Count(lit::kHistoryMissingError), c.errors);
        // Puts a row back for the next case to clear.
        f.view->SetEntries({ { "old", "1", "in", "1" } });
        f.view->BuildRows();
    }
}

TEST(HistoryEntryRows, StatusAndTypeTextsOfMissingAndUnknownCodes)
{
    // The two functions are static and need no view, but the known type code at the end is looked
    // up in the table the fixture installs.
    RowsFixture f;
    EXPECT_EQ(HistoryListView::StatusText(std::nullopt), "");
    EXPECT_EQ(HistoryListView::StatusText(std::string("x")), "");
    // None and an empty text are different results here: a missing code stays none, and it is
    // BuildRows that makes it an empty cell.
    EXPECT_EQ(HistoryListView::TypeText(std::nullopt), std::nullopt);
    EXPECT_EQ(HistoryListView::TypeText(std::string("x")), std::optional<std::string>("x"));
    EXPECT_EQ(HistoryListView::TypeText(std::string(lit::kTypeCodeC)), std::optional<std::string>("Sent"));
}
} // namespace historyentryrowstests
