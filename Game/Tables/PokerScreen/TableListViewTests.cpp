// The table browser's list: reusing, spawning and hiding rows; one row's texts, marks, colours and
// status for each record class; the compact amounts.
#include "Game/Tables/PokerScreen/TableListView.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tablelistviewtests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TableBrowserTexts;
using namespace Game::TableViews;

// For tests that care only about a record's name or identity; the amounts keep their defaults.
TableInfoPtr Named(const std::string& name)
{
    auto record = std::make_shared<SingleAmountTableInfo>();
    record->name = name;
    return record;
}

// A list view wired to a content object, a pool and a row prefab, with the given number of rows
// already in place.
struct ListFixture
{
    // Declared first because the constructor makes its objects through it; it is also destroyed
    // last, after the references below.
    gametest::GameScope scope;
    ScriptRef<api::GameObject> content;
    ScriptRef<TableListView> list;
    ScriptRef<api::GameObject> prefab;

    explicit ListFixture(int32_t rows)
    {
        ScriptRef<api::GameObject> listObject = scope.MakeObject("List");
        list = listObject->AddComponent<TableListView>();
        content = scope.MakeObject("Content");
        list->content = content->get_transform();
        ScriptRef<api::GameObject> poolObject = scope.MakeObject("Pool");
        GameKits::PoolRegistry::Create(poolObject.Get(), "table2rows");
        // Must equal the name the pool was created with, since GetPool finds it by this text.
        list->poolName = "table2rows";
        prefab = scope.MakeObject("RowPrefab");
        // Spawned rows need the component too, or FillRows would have nothing to hand their
        // records to.
        prefab->AddComponent<TableListRow>();
        // The template stays switched off and outside the content, so Count does not include it.
        prefab->SetActive(false);
        list->rowPrefab = prefab->get_transform();
        for (int32_t i = 0; i < rows; ++i)
        {
            ScriptRef<api::GameObject> row = scope.MakeObject("Row");
            row->get_transform()->SetParent(content->get_transform().Get(), false);
            row->AddComponent<TableListRow>();
        }
    }
    ScriptRef<api::Transform> Child(int32_t i) { return content->get_transform()->GetChild(i); }
    // Counts hidden rows as well, which is what lets a test tell hiding from destroying.
    int32_t Count() { return content->get_transform()->get_childCount(); }
};

// The expected child count is the larger of old rows and records: 5 and 3 give 5, 2 and 5 give 5,
// 4 and 0 give 4, 0 and 2 give 2.
TEST(Table2ListView, RowsAreReusedSpawnedWithCleanPlacementsAndHiddenNeverDestroyed)
{
    struct Case
    {
        const char* name;
        int32_t existing;
        size_t records;
        int32_t children;
    };
    const Case cases[] = {
        { "3 records over 5 rows", 5, 3, 5 },
        { "5 records over 2 rows", 2, 5, 5 },
        { "an empty list", 4, 0, 4 },
        { "no rows yet", 0, 2, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ListFixture f(c.existing);
        // Remembers the old rows themselves, because a row replaced by a new one would still pass
        // the count check.
        std::vector<ScriptRef<api::Transform>> before;
        for (int32_t i = 0; i < c.existing; ++i)
            before.push_back(f.Child(i));
        std::vector<TableInfoPtr> records;
        for (size_t i = 0; i < c.records; ++i)
            records.push_back(Named("t" + std::to_string(i)));
        // The checks follow without advancing a frame. A suspension point added to FillRows before
        // its end would make them run too early.
        f.list->Show(records);
        // Asserted rather than expected, as the loop below reads rows by index; a failure leaves
        // the whole test, later cases included.
        ASSERT_EQ(f.Count(), c.children);
        for (int32_t i = 0; i < f.Count(); ++i)
        {
            SCOPED_TRACE(i);
            ScriptRef<api::Transform> row = f.Child(i);
            // Records fill the rows from the front, so the index alone decides which rows must be
            // active.
            const bool filled = size_t(i) < c.records;
            EXPECT_EQ(row->get_gameObject()->get_activeSelf(), filled);
            if (i < c.existing)
            {
                EXPECT_EQ(row.Get(), before[size_t(i)].Get()) << "the row that stood there";
            }
            if (!filled)
                continue;
            // Compares shared pointers: the row must hold the very record from the list, not an
            // equal copy.
            EXPECT_EQ(row->GetComponent<TableListRow>()->GetTable(), records[size_t(i)]);
            if (i >= c.existing)
            {
                // The pool must hand out a copy, never the template itself.
                EXPECT_NE(row.Get(), f.prefab->get_transform().Get());
                const api::Vector3 position = row->get_localPosition();
                const api::Vector3 scale = row->get_localScale();
                // Folds three axes into one check: 0 + 0 + 0 and 1 * 1 * 1. Exact comparison is
                // fine because the values are assigned, not computed.
                EXPECT_EQ(position.x + position.y + position.z, 0.0f);
                EXPECT_EQ(scale.x * scale.y * scale.z, 1.0f);
            }
        }
    }
}

// Three records against two rows, so a spawn would show in the count. The fixture keeps its own
// reference to the content object, which is why the rows can still be read after the list has lost
// its field.
TEST(Table2ListView, AListWithoutContentChangesNothing)
{
    ListFixture f(2);
    f.list->content = nullptr;
    f.list->Show({ Named("a"), Named("b"), Named("c") });
    EXPECT_EQ(f.Count(), 2);
    EXPECT_EQ(f.Child(0)->GetComponent<TableListRow>()->GetTable(), nullptr);
}

// One row with its widgets attached, for testing SetTable and OnClick without a list. The browser
// is left unset.
struct RowFixture
{
    gametest::GameScope scope;
    ScriptRef<TableListRow> row;
    ScriptRef<api::GameObject> markA;
    ScriptRef<api::GameObject> markB;
    ScriptRef<ui::Image> status;

    RowFixture()
    {
        ScriptRef<api::GameObject> object = scope.MakeObject("Row");
        row = object->AddComponent<TableListRow>();
        // Pointers to the row's own fields, so the loop below fills them in place and starts each
        // label at "-". A label that still reads "-" after SetTable was not written.
        ScriptRef<ui::Text>* labels[] = { &row->nameText, &row->firstAmountsText, &row->secondAmountsText, &row->playersText, &row->statusText };
        for (ScriptRef<ui::Text>* label : labels)
        {
            *label = scope.MakeObject("Label")->AddComponent<ui::Text>();
            (*label)->set_text(ScriptStringNew("-").Get());
        }
        row->markA = markA = scope.MakeObject("MarkA");
        row->markB = markB = scope.MakeObject("MarkB");
        row->rowGraphic = scope.MakeObject("Back")->AddComponent<ui::Image>();
        // The two colours differ in red, so a test can tell them apart by that channel alone.
        row->evenColor = api::Color(0.1f, 0.2f, 0.3f, 1.0f);
        row->oddColor = api::Color(0.9f, 0.8f, 0.7f, 1.0f);
        status = scope.MakeObject("Status")->AddComponent<ui::Image>();
        row->statusImage = status;
        // Two separate sprites, so that comparing pointers shows which one was chosen.
        row->fullSprite = api::NewScriptObject<api::Sprite>();
        row->openSprite = api::NewScriptObject<api::Sprite>();
    }
    static std::string Of(const ScriptRef<ui::Text>& label) { return gametest::Utf8(label->get_text()); }
};

// One record for each class, at positions 0, 1 and 2 to alternate the colours. Between them they
// reach all three status texts and both sprites.
TEST(Table2ListRow, EachRecordClassShowsItsAmountsAndEveryRecordItsNamePlayersMarksAndStatus)
{
    struct Case
    {
        const char* name;
        TableInfoPtr record;
        int32_t position;
        std::string firstAmounts, secondAmounts, players, statusKey;
        bool full, markA, markB, even;
    };
    auto single = std::make_shared<SingleAmountTableInfo>();
    single->name = "Single";
    single->amountA = 10;
    single->amountB = 20;
    // Above a thousand, so the second label also proves that the amount goes through the compact
    // format: "1.5K".
    single->rangeLow = 1500;
    single->players = 3;
    single->maxPlayers = 9;
    single->marked = true;
    auto range = std::make_shared<RangeAmountTableInfo>();
    range->name = "Range";
    range->amountA = 1000;
    range->amountB = 2000000;
    range->rangeLow = 100;
    range->rangeHigh = 500;
    range->players = 6;
    range->maxPlayers = 6;
    // Flagged and full at once (6 of 6), which pins the order: the flag's text is expected, but
    // the full sprite.
    range->statusFlag = true;
    // The base class matches neither amount branch, so both labels must keep their "-". Its 7
    // players of 6 check that a table above its limit still counts as full.
    auto plain = std::make_shared<TableInfo>();
    plain->name = "Plain";
    plain->players = 7;
    plain->maxPlayers = 6;
    const Case cases[] = {
        { "single amounts", single, 0, "10/20", "1.5K", "3/9", lit::kTablesOpenKey, false, true, false, true },
        { "range amounts, the status flag before full", range, 1, "1K/2M", "100/500", "6/6", lit::kTablesStatusKey, true, false, true, false },
        { "no amounts: they stay", plain, 2, "-", "-", "7/6", lit::kTablesFullKey, true, false, false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new row for each case; texts left by the previous record would hide whether the amount
        // labels were touched.
        RowFixture f;
        f.row->SetTable(c.position, c.record);
        EXPECT_EQ(f.row->GetTable(), c.record);
        EXPECT_EQ(RowFixture::Of(f.row->nameText), c.record->name);
        EXPECT_EQ(RowFixture::Of(f.row->firstAmountsText), c.firstAmounts);
        EXPECT_EQ(RowFixture::Of(f.row->secondAmountsText), c.secondAmounts);
        EXPECT_EQ(RowFixture::Of(f.row->playersText), c.players);
        // Both sides go through the localization lookup, so the test does not depend on the
        // wording of a language.
        EXPECT_EQ(RowFixture::Of(f.row->statusText), Game::Localization::Get(c.statusKey));
        EXPECT_EQ(f.status->get_sprite().Get(), (c.full ? f.row->fullSprite : f.row->openSprite).Get());
        EXPECT_EQ(f.markA->get_activeSelf(), c.markA);
        EXPECT_EQ(f.markB->get_activeSelf(), c.markB);
        const api::Color shown = f.row->rowGraphic->get_color();
        EXPECT_EQ(shown.r, (c.even ? f.row->evenColor : f.row->oddColor).r);
    }
}

// Covers three states in turn on one row: a null record after a real one, a missing status image,
// and a press with no record.
TEST(Table2ListRow, ANullRecordKeepsTheTextsAndItsPressIsRefused)
{
    RowFixture f;
    f.row->SetTable(0, Named("Kept"));
    f.row->SetTable(1, nullptr);
    EXPECT_EQ(f.row->GetTable(), nullptr);
    EXPECT_EQ(RowFixture::Of(f.row->nameText), "Kept");
    f.row->statusImage = nullptr;
    f.row->SetTable(1, Named("NoImage"));
    EXPECT_EQ(RowFixture::Of(f.row->nameText), "NoImage") << "a missing status image skips only its step";

    // Without a browser OnClick does nothing, so one is needed for the press to reach SelectTable,
    // where the refusal is raised.
    f.row->browser = f.scope.MakeObject("Browser")->AddComponent<TableBrowser>();
    // Clears the record set just above without touching the widgets.
    f.row->SetTableField(nullptr);
    EXPECT_ANY_THROW(f.row->OnClick());
}

// Values on both sides of each limit: 999 and 1500 around a thousand, 999999 and 2000000 around a
// million. The negative amount is large enough that a test on its absolute value would have
// shortened it.
TEST(Table2ListRow, CompactAmountsByTheirSize)
{
    struct Case
    {
        double x;
        const char* expected;
    };
    const Case cases[] = {
        { 999, "999" },          { 1500, "1.5K" },        { 999999, "999.999K" }, { 2000000, "2M" },
        { -5000, "-5000" },      { 0.5, "0.5" },          { std::nan(""), "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(TableListRow::FormatCompact(c.x), c.expected);
    }
}
} // namespace tablelistviewtests
