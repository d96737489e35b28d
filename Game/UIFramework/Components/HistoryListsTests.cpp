// The history lists against the local game web service on 127.0.0.1: the three queries' addresses,
// header and body as the service receives them, their answers as rows and totals, the result
// codes' words, and the list of records handed over by the game.
#include "Game/UIFramework/Components/HistoryLists.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Game/UIFramework/Components/Testing/WebServiceRelay.h"
#include "Game/UIFramework/Components/WebRecordLists.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "UI/Core/Button.h"

#include <gtest/gtest.h>

namespace historyliststests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

// The header and the credential below share one run of characters, so a single search for that run
// in a log line or an address finds either of them.
constexpr const char kHistoryTestSessionHeader[] = "session=7f3a9c; Path=/";
constexpr const char kHistoryTestCredential[] = "cred-7f3a9c";
// Unescaped, this name would end at its ampersand and add a parameter x with the value 1. The
// space and the equals sign need escaping as well.
constexpr const char kHistoryViewName[] = "Table 7&x=1";

// Gives the path under which the service records a request: the part of the query before its
// question mark, behind the common request path. Without a question mark find returns npos and the
// whole string is kept.
std::string HistoryListPath(const char* query)
{
    const std::string target = query;
    return std::string(GameLiterals::Services::kWebRequestPath) + target.substr(0, target.find('?'));
}

std::string HistoryTextOf(ui::Text* text) { return ScriptStringToUtf8(text->get_text().Get()); }

// Builds a view with both list holders and replaces the session values and the player's name in
// the global singletons for the length of one test. Both lists start hidden, so an active list
// afterwards proves that an answer was shown.
struct HistoryFixture
{
    // Declared first and therefore destroyed last: the relay and the references below go before
    // the scope in which their objects were made.
    componenttest::ComponentScope scope;
    componenttest::WebServiceRelay web;
    ScriptRef<WebHistoryView> view;
    ScriptRef<HistoryListHolderA> listA;
    ScriptRef<HistoryListHolderB> listB;
    // These initialisers run before the constructor's body, so they hold the values from before
    // the test overwrites them.
    std::string savedCredential = SessionManager::GetInstance()->loginCredential;
    std::string savedSessionHeader = SessionManager::GetInstance()->sessionHeader;
    std::string savedName = PlayerRegistry::GetInstance()->GetLocalPlayer()->Name;

    HistoryFixture()
    {
        SessionManager::GetInstance()->loginCredential = kHistoryTestCredential;
        SessionManager::GetInstance()->sessionHeader = kHistoryTestSessionHeader;
        PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "ann";
        // The root carries the view component, so its object name is the one query B sends.
        ScriptRef<api::GameObject> root = scope.MakeRectObject(kHistoryViewName);
        view = componenttest::ComponentScope::AddGameComponent<WebHistoryView>(root.Get(), "WebHistoryView");
        view->titleText = scope.MakeRectObject("Title", root.Get())->AddComponent<ui::Text>();
        // The space in the key makes query A's escaping visible: the service must read back the
        // key with its space.
        view->recordKey = ScriptStringNew("k 1");

        ScriptRef<api::GameObject> a = scope.MakeRectObject("ListA", root.Get());
        listA = componenttest::ComponentScope::AddGameComponent<HistoryListHolderA>(a.Get(), "HistoryListHolderA");
        listA->rowContainer = scope.MakeRectObject("Rows", a.Get());
        listA->rowPrefab = scope.MakeRectObject("RowPrefab", a.Get());
        // White is the prefab's own colour, which tells an even row that keeps it from an odd row
        // that gets the alternate one.
        listA->rowPrefab->AddComponent<ui::Image>()->set_color(api::Color(1, 1, 1, 1));
        for (const char* child : lit::kHistoryRowChildren)
            scope.MakeRectObject(child, listA->rowPrefab.Get())->AddComponent<ui::Text>();
        listA->totalsRow = scope.MakeRectObject("Totals", a.Get());
        // The depth of 9 is there to be changed: the three-record test expects 0 after the layout,
        // with 3 and -200 as they are here.
        listA->totalsRow->get_transform()->set_localPosition(api::Vector3(3.0f, -200.0f, 9.0f));
        scope.MakeRectObject(lit::kHistoryTotalChild, listA->totalsRow.Get())->AddComponent<ui::Text>();
        a->SetActive(false);

        ScriptRef<api::GameObject> b = scope.MakeRectObject("ListB", root.Get());
        listB = componenttest::ComponentScope::AddGameComponent<HistoryListHolderB>(b.Get(), "HistoryListHolderB");
        listB->rowContainer = scope.MakeRectObject("Rows", b.Get());
        listB->rowPrefab = MakeRow(9);
        // A height other than zero shows that query B's rows take the prefab's local position and
        // not the container's origin.
        listB->rowPrefab->get_transform()->set_localPosition(api::Vector3(0.0f, 40.0f, 0.0f));
        b->SetActive(false);
        view->listA = listA;
        view->listB = listB;
        scope.Frame(0.02);
    }
    // The body runs before any member is destroyed, so the singletons get their old values back
    // while the scope and the relay still exist.
    ~HistoryFixture()
    {
        SessionManager::GetInstance()->loginCredential = savedCredential;
        SessionManager::GetInstance()->sessionHeader = savedSessionHeader;
        PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = savedName;
    }

    // Makes an inactive row prefab with the given number of texts, T0 onwards, and three buttons
    // as its selectables. Query B's rows need nine texts, HistoryListView's rows four; a lower
    // count would make the view reach past the array.
    ScriptRef<api::GameObject> MakeRow(size_t texts)
    {
        ScriptRef<api::GameObject> go = scope.MakeRectObject("HistoryRowPrefab");
        ScriptRef<HistoryRow> row = componenttest::ComponentScope::AddGameComponent<HistoryRow>(go.Get(), "HistoryRow");
        row->image = go->AddComponent<ui::Image>();
        row->texts = ScriptArrayNew(api::ScriptClassOf<ui::Text>(), texts);
        // The array's slots are raw object pointers. Detach gives up the temporary reference's
        // hold without dropping it, so the slot takes it over.
        for (size_t i = 0; i < texts; ++i)
            row->texts->At<ScriptObject*>(i) =
                ScriptRef<ScriptObject>(scope.MakeRectObject(("T" + std::to_string(i)).c_str(), go.Get())->AddComponent<ui::Text>().Get()).Detach();
        row->selectables = ScriptArrayNew(api::ScriptClassOf<ui::Selectable>(), 3);
        for (size_t i = 0; i < 3; ++i)
            row->selectables->At<ScriptObject*>(i) =
                ScriptRef<ScriptObject>(scope.MakeRectObject(("S" + std::to_string(i)).c_str(), go.Get())->AddComponent<ui::Button>().Get()).Detach();
        go->SetActive(false);
        return go;
    }

    // Stores the answer text for one query. The service keys its lists by the path without the
    // common prefix, so the prefix that HistoryListPath put on is taken off again here.
    void SetList(const char* query, const std::string& text)
    {
        const std::string path = HistoryListPath(query).substr(std::string(GameLiterals::Services::kWebRequestPath).size());
        web.service.WithState([&](gamewebservice::ServiceState& state) { state.options.recordLists[path] = text; });
    }

    // Alternates network work and frames until the loading indicator is gone. The check follows a
    // full round, so the query's coroutine has had at least one frame. It gives up after 200
    // rounds, which is 4 seconds of frame time at 0.02 each, with a failure that does not stop the
    // test.
    void Settle()
    {
        for (int i = 0; i < 200; ++i)
        {
            webrequesttest::PumpUntilSettled();
            scope.Frame(0.02);
            if (!UIManager::GetInstance()->IsLoadingShown())
                return;
        }
        ADD_FAILURE() << "the query did not finish";
    }

    api::Transform* RowsA() const { return listA->rowContainer->get_transform().Get(); }
    api::Transform* RowsB() const { return listB->rowContainer->get_transform().Get(); }
    // Reads the first child of the totals row, the only one the fixture puts there.
    std::string Total() const { return HistoryTextOf(listA->totalsRow->get_transform()->GetChild(0)->get_gameObject()->GetComponent<ui::Text>().Get()); }
    static std::string Cell(api::Transform* row, const char* child)
    {
        return HistoryTextOf(row->Find(ScriptStringNew(child).Get())->get_gameObject()->GetComponent<ui::Text>().Get());
    }
};
// A loaded localisation table without the keys these views ask for, so each shows as "#key"
// (without any table every key reads as the placeholder).
struct KeysShowAsThemselves
{
    KeysShowAsThemselves()
    {
        auto table = std::make_shared<LocalizationTable>();
        // One row is enough to make the table a loaded one: a key no view asks for, followed by a
        // word for each of eight languages.
        table->LoadText("unused,a,b,c,d,e,f,g,h\n");
        Localization::CurrentTable = table;
    }
    // Leaves no table at all, whatever was set before, so this helper does not nest inside another
    // table.
    ~KeysShowAsThemselves() { Localization::CurrentTable.reset(); }
};
} // namespace historyliststests

using namespace historyliststests;

TEST(WebHistoryView, QueryBEscapesTheObjectNameAndSendsTheSessionHeaderOnlyInItsHeader)
{
    HistoryFixture f;
    ASSERT_TRUE(f.web.started);
    // An empty text still registers the path, so the service answers with success and no records.
    // A path that was never registered gives an error answer instead.
    f.SetList(lit::kHistoryPathBFirst, "");
    LogCapture log;
    f.view->StartQueryB();
    f.Settle();
    const std::vector<gamewebservice::WebRequest> received = f.web.service.RequestsFor(HistoryListPath(lit::kHistoryPathBFirst));
    ASSERT_EQ(received.size(), 1u);
    const gamewebservice::WebRequest& request = received[0];
    EXPECT_EQ(request.method, "POST");
    // The address is checked raw first: space, ampersand and equals sign must travel as %20, %26
    // and %3D. The decoded values below then show that the service gets the name back whole.
    EXPECT_NE(request.target.find("name=Table%207%26x%3D1&rows=all"), std::string::npos) << request.target;
    const std::map<std::string, std::string> values = request.QueryValues();
    EXPECT_EQ(values.at("name"), kHistoryViewName) << "the whole name arrives as one value";
    EXPECT_EQ(values.at("rows"), "all");
    EXPECT_EQ(values.count("x"), 0u) << "the name adds no parameter";
    EXPECT_EQ(request.Header(GameLiterals::Services::kSessionHeaderName), kHistoryTestSessionHeader);
    // The body is one zero byte, not an empty one, so the expected string is built with an
    // explicit length; a plain literal would end at the zero.
    EXPECT_EQ(request.body, std::string(1, '\0'));
    EXPECT_EQ(request.target.find("7f3a9c"), std::string::npos);
    for (const auto& header : request.headers)
        EXPECT_EQ(header.second.find(kHistoryTestCredential), std::string::npos) << "the sign-in credential is not sent: " << header.first;
    // An empty answer: no rows, the list shown.
    EXPECT_EQ(f.RowsB()->get_childCount(), 0);
    // Query B shows its own list even when there is nothing in it and leaves the other list alone.
    EXPECT_TRUE(f.listB->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(f.listA->get_gameObject()->get_activeSelf());
    for (const CapturedLog& entry : log.Entries())
        EXPECT_EQ(entry.message.find("7f3a9c"), std::string::npos) << entry.message;
}

TEST(WebHistoryView, NoLogLineHoldsTheSessionHeaderWhenAQueryFails)
{
    HistoryFixture f;
    LogCapture log;
    f.view->StartQueryA(); // no list at the path: an error answer, logged
    f.Settle();
    f.view->StartQueryB(); // fails silently
    f.Settle();
    EXPECT_EQ(log.Count("status"), 1u) << "query A logs its failure, query B does not";
    for (const CapturedLog& entry : log.Entries())
        EXPECT_EQ(entry.message.find("7f3a9c"), std::string::npos) << entry.message;
    // A failed query reveals neither list and still takes the loading indicator down, so the
    // player is not left waiting.
    EXPECT_FALSE(f.listA->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(f.listB->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
}

TEST(WebHistoryView, QueryAWithOneRecordShowsOnlyTheTotals)
{
    KeysShowAsThemselves keys;
    HistoryFixture f;
    // The last record of the answer is the totals line. With a single record that is the only one,
    // so no rows remain and the row container is hidden.
    f.SetList(lit::kHistoryPathA, "g1,W,1500#");
    f.view->StartQueryA();
    f.Settle();
    const auto requests = f.web.service.RequestsFor(HistoryListPath(lit::kHistoryPathA));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].QueryValues().at("key"), "k 1");
    EXPECT_FALSE(f.listA->rowContainer->get_activeSelf());
    EXPECT_EQ(f.Total(), "1,500");
    EXPECT_TRUE(f.listA->get_gameObject()->get_activeSelf());
    // The title joins the player's name, the upper-cased localised word and the record key. The
    // missing word reads as its key behind a number sign, here in capitals.
    EXPECT_EQ(HistoryTextOf(f.view->titleText.Get()), "ann - " + std::string("#HISTORY_TITLE_GAMES") + " - k 1");
}

// The title's localised word is upper-cased by the full case rules, not letter by letter in
// ASCII: "ß" becomes "SS", "é" "É".
TEST(WebHistoryView, TheTitlesWordIsUpperCasedBeyondAscii)
{
    auto table = std::make_shared<LocalizationTable>();
    // The row is a key and eight language columns: the word stands in the first, and the seven
    // commas after it leave the others empty.
    table->LoadText(std::string(lit::kHistoryTitleKeyA) + ",Spielstraße é,,,,,,,\n");
    Localization::CurrentTable = table;
    const int32_t language = Localization::CurrentLanguage;
    // Language 0 reads the first column, the only one with a word in it.
    Localization::CurrentLanguage = 0;
    HistoryFixture f;
    f.SetList(lit::kHistoryPathA, "g1,W,1500#");
    f.view->StartQueryA();
    f.Settle();
    EXPECT_EQ(HistoryTextOf(f.view->titleText.Get()), "ann - SPIELSTRASSE \u00C9 - k 1");
    // The checks above do not end the test when they fail, so this restoring is reached in either
    // case.
    Localization::CurrentLanguage = language;
    Localization::CurrentTable.reset();
}

TEST(WebHistoryView, QueryAWithThreeRecordsLaysOutTwoRowsAndTheTotals)
{
    HistoryFixture f;
    // The spaces around the answer must be trimmed, and the last separator must not count as a
    // fourth, empty record. Three records then give two rows and the total 3500.5.
    f.SetList(lit::kHistoryPathA, "  g1,W,1000#g2,L,2500.5#sum,X,3500.5#  ");
    f.view->StartQueryA();
    f.Settle();
    ASSERT_TRUE(f.listA->rowContainer->get_activeSelf());
    ASSERT_EQ(f.RowsA()->get_childCount(), 2);
    api::Transform* first = f.RowsA()->GetChild(0).Get();
    api::Transform* second = f.RowsA()->GetChild(1).Get();
    // The first row stands at 100 and the next 80 lower, at 20.
    EXPECT_EQ(first->get_localPosition(), api::Vector3(0.0f, 100.0f, 0.0f));
    EXPECT_EQ(second->get_localPosition(), api::Vector3(0.0f, 20.0f, 0.0f));
    EXPECT_EQ(first->get_gameObject()->GetComponent<ui::Image>()->get_color(), api::Color(1, 1, 1, 1)) << "even rows keep the prefab's colour";
    EXPECT_EQ(second->get_gameObject()->GetComponent<ui::Image>()->get_color(), api::Color(4.0f / 255.0f, 77.0f / 255.0f, 85.0f / 255.0f, 1.0f));
    EXPECT_EQ(HistoryFixture::Cell(second, "Game"), "g2");
    EXPECT_EQ(HistoryFixture::Cell(second, "Result"), Localization::Get("result_loss"));
    EXPECT_EQ(HistoryFixture::Cell(second, "Amount"), GameUtility::FormatNumber(2500.5));
    EXPECT_EQ(f.Total(), GameUtility::FormatNumber(3500.5));
    // The prefab sits in the list beside the container, so it has to be hidden or it would show as
    // a row of its own.
    EXPECT_FALSE(f.listA->rowPrefab->get_activeSelf());
    EXPECT_EQ(f.listA->totalsRow->get_transform()->get_localPosition(), api::Vector3(3.0f, -200.0f, 0.0f));
}

// Four records give three rows, because a record whose second field is the hidden marker is left
// out but still counted. The names are therefore 1, 3 and 4, and the background follows that count
// too: 1 and 3 are coloured, 4 is transparent.
TEST(WebHistoryView, QueryBRowsSkipHiddenRecordsAndColourTheResult)
{
    HistoryFixture f;
    // The sixth field is the rounded amount, the seventh the result code, and the last two are
    // whole numbers that may hold spaces as separators.
    f.SetList(lit::kHistoryPathBFirst, "a,b,c,d,e,2.5,W,1200,1 000#x,[hidden],c,d,e,1,W,1,1#a2,b,c,d,e,3.5,L,7,12 000#a3,b,c,d,e,-0.5,F,0,0#");
    f.view->StartQueryB();
    f.Settle();
    ASSERT_EQ(f.RowsB()->get_childCount(), 3);
    // Amounts are rounded half to even: 2.5 gives 2, 3.5 gives 4 and -0.5 gives negative zero, for
    // which the expected text comes from FormatNumber. The result is green for W and red for both
    // L and F.
    const struct
    {
        const char* name;
        api::Color background;
        std::string amount;
        api::Color result;
    } rows[] = { { "1", { 4.0f / 255.0f, 77.0f / 255.0f, 85.0f / 255.0f, 1.0f }, "2", { 0, 1, 0, 1 } },
                 { "3", { 4.0f / 255.0f, 77.0f / 255.0f, 85.0f / 255.0f, 1.0f }, "4", { 1, 0, 0, 1 } },
                 { "4", { 0, 0, 0, 0 }, GameUtility::FormatNumber(-0.0), { 1, 0, 0, 1 } } };
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        HistoryRow* row = f.RowsB()->GetChild(i)->get_gameObject()->GetComponent<HistoryRow>().Get();
        EXPECT_EQ(ScriptStringToUtf8(row->get_gameObject()->get_name().Get()), rows[i].name) << "named by the index among all records";
        EXPECT_EQ(row->image->get_color(), rows[i].background);
        EXPECT_EQ(HistoryTextOf(row->TextAt(5)), rows[i].amount) << "rounded half to even";
        EXPECT_EQ(row->TextAt(6)->get_color(), rows[i].result);
        EXPECT_EQ(row->get_transform()->get_localPosition(), api::Vector3(0.0f, 40.0f, 0.0f));
    }
    HistoryRow* first = f.RowsB()->GetChild(0)->get_gameObject()->GetComponent<HistoryRow>().Get();
    // The first five fields appear as they came; the numbers after them are formatted.
    EXPECT_EQ(HistoryTextOf(first->TextAt(0)), "a");
    EXPECT_EQ(HistoryTextOf(first->TextAt(4)), "e");
    EXPECT_EQ(HistoryTextOf(first->TextAt(7)), "1,200");
    HistoryRow* second = f.RowsB()->GetChild(1)->get_gameObject()->GetComponent<HistoryRow>().Get();
    // The space inside "12 000" is dropped before the number is read, and the output groups it
    // with a comma.
    EXPECT_EQ(HistoryTextOf(second->TextAt(8)), "12,000");
    EXPECT_TRUE(f.listB->get_gameObject()->get_activeSelf());
}

TEST(WebHistoryView, QueryBReadsTheAmountAsASinglePrecisionNumber)
{
    HistoryFixture f;
    // 16777217 has no single-precision value: it reads as 16777216. 2.5 rounds to even either way.
    f.SetList(lit::kHistoryPathBFirst, "a,b,c,d,e,16777217,W,1,1#a,b,c,d,e,33554435.0,W,1,1#");
    f.view->StartQueryB();
    f.Settle();
    ASSERT_EQ(f.RowsB()->get_childCount(), 2);
    // From 33554432 on, single precision moves in steps of 4, so 33554435 takes its nearer
    // neighbour 33554436. Reading the amounts as double would show both numbers unchanged and fail
    // here.
    const double shown[] = { 16777216.0, 33554436.0 };
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(HistoryTextOf(f.RowsB()->GetChild(i)->get_gameObject()->GetComponent<HistoryRow>()->TextAt(5)), GameUtility::FormatNumber(shown[i])) << i;
}

TEST(WebHistoryView, ARecordTheRowCannotShowEndsTheListThere)
{
    HistoryFixture f;
    // The middle record has two fields where a row needs nine. The whole third record is there to
    // show that nothing after the bad one is read.
    f.SetList(lit::kHistoryPathBFirst, "a,b,c,d,e,1,W,1,1#short,record#a,b,c,d,e,1,W,1,1#");
    LogCapture log;
    f.view->StartQueryB();
    // Settle also proves that the error ends the loading state: an indicator left up would be
    // reported as an unfinished query.
    f.Settle();
    EXPECT_EQ(f.RowsB()->get_childCount(), 2) << "the row of the short record was made before its fields ran out";
    // The error comes before the step that shows the list, so the two rows already made stay out
    // of sight.
    EXPECT_FALSE(f.listB->get_gameObject()->get_activeSelf());
    EXPECT_EQ(log.Count("Index was outside"), 1u);
}

TEST(WebHistoryView, TranslateCodeGivesTheWordOfKnownCodesOnly)
{
    KeysShowAsThemselves keys;
    componenttest::ComponentScope scope;
    // D is the one code here whose word is also capitalised. An unknown code, an empty one and
    // none come back as they are, and comparing optionals keeps the empty code apart from none.
    const struct
    {
        std::optional<std::string> code;
        std::optional<std::string> word;
    } cases[] = {
        { "W", Localization::Get("result_win") },
        { "D", GameUtility::CapitalizeFirst("#result_draw") },
        { "ALLIN", Localization::Get("ALLIN") },
        { "unknown", "unknown" },
        { "", "" },
        { std::nullopt, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebHistoryView::TranslateCode(c.code), c.word) << c.code.value_or("<none>");
}

TEST(WebHistoryView, TheDrawWordIsLowerCasedByFullCaseRulesBeforeItsFirstLetterIsRaised)
{
    auto table = std::make_shared<LocalizationTable>();
    std::string row = "result_draw";
    // All eight columns hold the same word, so the result does not depend on the current language.
    for (int language = 0; language < 8; ++language)
        row += ",\xC3\x89GALIT\xC3\x89"; // "ÉGALITÉ"
    table->LoadText(row + "\n");
    Localization::CurrentTable = table;
    // Clears the global table on leaving the test. It is declared before the scope, so the scope's
    // objects go while the table is still set.
    struct Reset
    {
        ~Reset() { Localization::CurrentTable.reset(); }
    } reset;
    componenttest::ComponentScope scope;
    // The accented letter takes two bytes in UTF-8. Changing case byte by byte in ASCII would
    // leave both of them capital; the full rules lower the last and raise only the first.
    EXPECT_EQ(WebHistoryView::TranslateCode(std::string("D")), std::optional<std::string>("\xC3\x89galit\xC3\xA9")); // "Égalité"
}

TEST(HistoryListView, RowsForRecordsAndTheTotalsLine)
{
    HistoryFixture f;
    ScriptRef<api::GameObject> root = f.scope.MakeRectObject("History");
    ScriptRef<HistoryListView> list = componenttest::ComponentScope::AddGameComponent<HistoryListView>(root.Get(), "HistoryListView");
    list->rowContainer = ScriptRef<api::Component>(f.scope.MakeRectObject("Rows", root.Get())->get_transform().Get());
    list->rowPrefab = f.MakeRow(4);
    list->hiddenA = f.scope.MakeRectObject("A", root.Get());
    list->hiddenB = f.scope.MakeRectObject("B", root.Get());
    list->titleText = f.scope.MakeRectObject("Title", root.Get())->AddComponent<ui::Text>();
    list->totalA = f.scope.MakeRectObject("TA", root.Get())->AddComponent<ui::Text>();
    list->totalB = f.scope.MakeRectObject("TB", root.Get())->AddComponent<ui::Text>();
    list->totalC = f.scope.MakeRectObject("TC", root.Get())->AddComponent<ui::Text>();
    // A refresh before any records were set must hide the two objects and make no rows, and must
    // not fail on the missing list.
    list->Refresh();
    EXPECT_FALSE(list->hiddenA->get_activeSelf());
    EXPECT_EQ(list->rowContainer->get_transform()->get_childCount(), 0) << "no records yet";
    // The record whose kind is the totals marker makes no row; its three numbers go to the totals
    // instead, so three records give two rows.
    list->SetRecords({ { "Cash game", "1000", "2", "3" }, { "Tour final", "1", "2", "3" }, { lit::kHistoryTotalsMarker, "5000", "6", "7.5" } });
    list->Refresh();
    ScriptRef<api::Transform> rows = list->rowContainer->get_transform();
    ASSERT_EQ(rows->get_childCount(), 2);
    HistoryRow* first = rows->GetChild(0)->get_gameObject()->GetComponent<HistoryRow>().Get();
    HistoryRow* last = rows->GetChild(1)->get_gameObject()->GetComponent<HistoryRow>().Get();
    // Names count from 0 in this view, so the second row is "1"; query B's rows count from 1.
    EXPECT_EQ(ScriptStringToUtf8(last->get_gameObject()->get_name().Get()), "1") << "named by the record's index";
    // The tag keeps only "Cash" of the kind "Cash game".
    EXPECT_EQ(ScriptStringToUtf8(first->tag.Get()), "Cash");
    EXPECT_EQ(HistoryTextOf(first->TextAt(1)), "1,000");
    EXPECT_EQ(first->image->get_color(), api::Color(0, 0, 0, 0));
    const api::Color odd(60.0f / 255.0f, 46.0f / 255.0f, 106.0f / 255.0f, 1.0f);
    EXPECT_EQ(last->image->get_color(), odd);
    // The array holds plain object pointers, so the cast relies on MakeRow having put a Selectable
    // in each slot. Slot 2 is the last of the three, so the colouring must have run to the end.
    auto* button = static_cast<ui::Selectable*>(last->selectables->At<ScriptObject*>(2));
    EXPECT_EQ(button->get_colors().m_NormalColor, odd) << "the controls' normal colour too";
    EXPECT_EQ(HistoryTextOf(list->totalA.Get()), "5,000");
    EXPECT_EQ(HistoryTextOf(list->totalC.Get()), GameUtility::FormatNumber(7.5));
}

TEST(HistoryListView, TheTitleShowsThePlayersNameAndTheFixedTextAsTyped)
{
    HistoryFixture f;
    auto table = std::make_shared<LocalizationTable>();
    // The title's pattern stands in the first language column, which is read when the current
    // language is 0; the other columns hold a filler that would fail the checks.
    table->LoadText(std::string("key,a,b,c,d,e,f,g,h\n") + lit::kHistoryListTitleKey + ",{0} | {1},x,x,x,x,x,x,x\n");
    // Takes the old table in its initialiser, so it has to be created before the new table is set
    // below. Its destructor puts the old one back however the test ends.
    const struct ScopedTable
    {
        std::shared_ptr<IndexedCollectionBase> before = Localization::CurrentTable;
        ~ScopedTable() { Localization::CurrentTable = before; }
    } scopedTable;
    Localization::CurrentTable = table;
    ScriptRef<api::GameObject> root = f.scope.MakeRectObject("History");
    ScriptRef<HistoryListView> list = componenttest::ComponentScope::AddGameComponent<HistoryListView>(root.Get(), "HistoryListView");
    list->rowContainer = ScriptRef<api::Component>(f.scope.MakeRectObject("Rows", root.Get())->get_transform().Get());
    list->titleText = f.scope.MakeRectObject("Title", root.Get())->AddComponent<ui::Text>();
    // The second name holds placeholders of its own. They must reach the title as typed, which
    // fails if the text is formatted again after the name went in.
    const struct
    {
        const char* name;
        std::string title;
    } cases[] = {
        { "ann", std::string("ann | ") + lit::kHistoryListTitleText },
        { "a{0}b{1}c", std::string("a{0}b{1}c | ") + lit::kHistoryListTitleText },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = c.name;
        // Only the container and the title are set on this view, so the refresh also has to cope
        // without the objects to hide, the totals and the records.
        list->Refresh();
        EXPECT_EQ(HistoryTextOf(list->titleText.Get()), c.title);
    }
}

TEST(HistoryListView, CloseRefreshesTheHeaderAndHidesTheView)
{
    HistoryFixture f;
    ScriptRef<api::GameObject> root = f.scope.MakeRectObject("History");
    ScriptRef<HistoryListView> list = componenttest::ComponentScope::AddGameComponent<HistoryListView>(root.Get(), "HistoryListView");
    ScriptRef<api::GameObject> avatar = f.scope.MakeObject("Avatar");
    // Starts hidden, so finding it active after Close can only come from the header refresh.
    avatar->SetActive(false);
    UIManager::GetInstance()->secondaryObject = avatar;
    // No player signed in: the header asks for the picture of the empty address, whose request
    // fails; the test waits for its end, as a connection left open holds up the relay's end.
    const gametest::PlayersState players;
    PlayerRegistry::GetInstance()->hasLocalPlayer = false;
    list->Close();
    EXPECT_FALSE(root->get_activeSelf());
    EXPECT_TRUE(avatar->get_activeSelf()) << "the header refresh shows the avatar holder";
    EXPECT_TRUE(f.web.FramesUntilAllEnded(f.scope)) << "the picture's download ends";
    EXPECT_TRUE(f.web.Asked("")) << "the refresh asked for the picture of the empty address";
    // The player state has to be back before the fixture's destructor runs, as that writes the
    // saved name to the local player.
    players.Restore();
    // The manager outlives the test, and the avatar goes with the fixture's scope, so the manager
    // must not keep pointing at it.
    UIManager::GetInstance()->secondaryObject = nullptr;
}
