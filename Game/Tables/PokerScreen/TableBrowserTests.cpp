// The table browser: the filter's ordering, hiding, search and de-duplication; the results of the
// list request (pop-ups, the overlay, the search text); selecting a table; the request itself
// against the local web service; the filter panel's controls, header and visibility; and the
// road's join through the picked row to the table scene, against the local game server.
#include "Game/Tables/PokerScreen/TableBrowser.h"

#include "Game/Helpers/SmallHelpers.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/WebListClient.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Network/ConnectionHandOver.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/Tables/PokerScreen/TableListView.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Components/Testing/WebServiceRelay.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameWebService/LobbyAnswers.h"
#include "Tools/GameWebService/TableListAnswers.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace tablebrowsertests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TableBrowserTexts;
using namespace Game::TableViews;

// Filled by position, so the order of the fields matters: { "p", 1, 9, 20, 500 } is one player of
// nine seats, first amount 20 and third amount 500. Fields left out keep their defaults.
struct Listing
{
    std::string name;
    int32_t players = 0;
    int32_t seats = 9;
    double first = 0.0;
    double third = 0.0;
    bool marked = false;
};

// Builds a record of the given type; the first and third amounts land in amountA and rangeLow.
// Without an endpoint the table can be listed but not picked.
template<class Record = SingleAmountTableInfo>
TableInfoPtr Make(const Listing& s, bool joinable = true)
{
    auto record = std::make_shared<Record>();
    record->name = s.name;
    record->players = s.players;
    record->maxPlayers = s.seats;
    record->amountA = s.first;
    record->rangeLow = s.third;
    record->marked = s.marked;
    if (joinable)
    {
        record->endpoint = std::make_shared<Game::WebLists::ServerEndpoint>();
        record->endpoint->host = "127.0.0.1";
        // Only a placeholder port for listing and selecting; the test that really joins replaces
        // it with its server's port.
        record->endpoint->port = 9400;
    }
    return record;
}

// A browser with its filter panel and list wired by hand, without the built scene. The rows carry
// no labels, so the tests read the records the rows hold instead of drawn text.
struct BrowserFixture
{
    gametest::GameScope scope;
    Game::UIManager* ui = Game::UIManager::GetInstance();
    ::GameObject* browserObject = nullptr;
    TableBrowser* browser = nullptr;
    TableBrowserFilters* filters = nullptr;
    TableListView* list = nullptr;
    ScriptRef<api::GameObject> content;

    explicit BrowserFixture(int32_t kind = Game::WebLists::kKindTablesA)
    {
        // The UI manager and the game selection are shared by all tests, so whatever an earlier
        // one left there is cleared before the browser wakes.
        ui->messages.clear();
        ui->titles.clear();
        ui->HideLoading(true);
        Game::GameSelection::Instance().SetGameKind(kind);
        Game::GameSelection::Instance().SetSelectedTable(nullptr);
        // Created inactive, so that the filters, the list and the rows are in place before the
        // browser and its panel wake.
        browser = scope.AddScript<TableBrowser>(TableBrowserClass(), false, &browserObject);
        filters = browser->get_gameObject()->AddComponent<TableBrowserFilters>().Get();
        ScriptRef<api::GameObject> listObject = scope.MakeObject("List");
        list = listObject->AddComponent<TableListView>().Get();
        content = scope.MakeObject("Content", nullptr);
        content->get_transform()->SetParent(listObject->get_transform().Get(), false);
        list->content = content->get_transform();
        // Eight ready rows are more than any list in these tests needs; no row prefab is set here
        // for further ones.
        for (int i = 0; i < 8; ++i)
        {
            ScriptRef<api::GameObject> row = scope.MakeObject("Row");
            row->get_transform()->SetParent(content->get_transform().Get(), false);
            row->AddComponent<TableListRow>()->browser = ScriptRef<TableBrowser>(browser);
        }
        filters->listView = ScriptRef<TableListView>(list);
        filters->browser = ScriptRef<TableBrowser>(browser);
        // Waking comes last, after all references are set; the frame then lets the components
        // start before a test uses them.
        browserObject->SetActive(true);
        scope.Frame(0.02);
    }
    // The selection outlives the fixture and would otherwise hand its table to the next test.
    ~BrowserFixture() { Game::GameSelection::Instance().SetSelectedTable(nullptr); }

    // Delivers the records as a successful answer, without any web traffic. The browser shows them
    // at once through its default filter, so a test that calls ApplyFilter afterwards runs a
    // second pass.
    void Store(std::vector<TableInfoPtr> records)
    {
        Game::WebLists::TableListResponse result;
        result.MarkSuccess();
        result.items = std::move(records);
        browser->OnTablesReceived(&result);
    }
    // The names of the rows shown, in order.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> names;
        ScriptRef<api::Transform> parent = content->get_transform();
        for (int32_t i = 0; i < parent->get_childCount(); ++i)
        {
            ScriptRef<api::Transform> row = parent->GetChild(i);
            if (row->get_gameObject()->get_activeSelf())
            {
                // An active row without a record shows up as "(none)", so a wrongly shown row
                // fails the comparison and is not skipped.
                const TableInfoPtr& table = row->GetComponent<TableListRow>()->GetTable();
                names.push_back(table ? table->name : "(none)");
            }
        }
        return names;
    }
    ScriptRef<TableListRow> Row(int32_t i) { return content->get_transform()->GetChild(i)->GetComponent<TableListRow>(); }
};

TEST(Table2Browser, TheFilterOrdersHidesSearchesAndDropsDuplicates)
{
    struct Case
    {
        const char* name;
        std::vector<TableInfoPtr> records;
        std::vector<std::string> categories;
        bool hideFull;
        std::string search;
        std::vector<std::string> expected;
    };
    // The case with identical records stores this one beside a separately made record of equal
    // contents, so duplicates must be recognised by value and not by pointer.
    const TableInfoPtr twin = Make({ "twin", 4 });
    // In the case ordered by third amount, s comes first with 100 against 500 for the rest; q and
    // r then beat p with a first amount of 10 against 20, and r beats q with 6 players against 2.
    // The third amount leads although its category is listed last.
    const Case cases[] = {
        { "players descending, equal counts keep their order", { Make({ "three", 3 }), Make({ "fiveA", 5 }), Make({ "fiveB", 5 }) }, { "" }, false, "",
          { "fiveA", "fiveB", "three" } },
        { "by name, a marked table after the plain one of its name",
          { Make({ "b", 1 }), Make({ "a", 2, 9, 0, 0, true }), Make({ "a", 1 }) },
          { lit::kCategoryName },
          false,
          "",
          { "a", "a", "b" } },
        { "third amount first, ties by first amount, then players",
          { Make({ "p", 1, 9, 20, 500 }), Make({ "q", 2, 9, 10, 500 }), Make({ "r", 6, 9, 10, 500 }), Make({ "s", 9, 9, 99, 100 }) },
          { lit::kCategoryFirst, lit::kCategoryThird },
          false,
          "",
          { "s", "r", "q", "p" } },
        { "hide full drops a table at or over its seats",
          { Make({ "open", 8, 9 }), Make({ "full", 9, 9 }), Make({ "over", 10, 9 }) }, { "" }, true, "", { "open" } },
        { "search ignores letter case and needs the letters together",
          { Make({ "xxABxx", 1 }), Make({ "a b", 2 }), Make({ "Cab", 3 }) }, { "" }, false, "ab", { "Cab", "xxABxx" } },
        { "identical records once, where the first stood", { twin, Make({ "other", 7 }), Make({ "twin", 4 }) }, { "" }, false, "", { "other", "twin" } },
        { "range records order by their own amounts",
          { Make<RangeAmountTableInfo>({ "wide", 1, 9, 5, 900 }), Make<RangeAmountTableInfo>({ "narrow", 2, 9, 7, 100 }) },
          { lit::kCategoryThird },
          false,
          "",
          { "narrow", "wide" } },
    };
    // One browser serves all cases, since each Store replaces the whole list of the case before.
    BrowserFixture f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        f.Store(c.records);
        // Runs over the stored records again with the case's own settings, replacing what the
        // default filter showed.
        f.browser->ApplyFilter(&c.categories, c.hideFull, c.search);
        EXPECT_EQ(f.Shown(), c.expected);
    }
}

TEST(Table2Browser, NoCategoriesOrARecordWithoutAmountsStillFilter)
{
    BrowserFixture f;
    f.Store({ Make({ "one", 1 }), Make({ "two", 2 }) });
    // A null category list is accepted and falls back to the order by players, so the table with
    // two comes before the one with one.
    f.browser->ApplyFilter(nullptr, false, "");
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{ "two", "one" }));

    // The base record type has no amounts to order by, unlike the types Make builds. With three
    // seats, the record called full is the one that hide-full must drop.
    auto plain = [](const char* name, int32_t players) {
        auto record = std::make_shared<TableInfo>();
        record->name = name;
        record->players = players;
        record->maxPlayers = 3;
        return TableInfoPtr(record);
    };
    // Opened before the Store, because the default filter it triggers logs the first of the two
    // messages.
    LogCapture log;
    f.Store({ plain("low", 1), plain("full", 3), plain("mid", 2) });
    const std::vector<std::string> byAmount{ lit::kCategoryFirst };
    f.browser->ApplyFilter(&byAmount, true, "");
    // Two passes over three records give two messages, so the unknown kind is reported once per
    // pass and not once per record.
    EXPECT_EQ(log.Count(lit::kUnknownKindMessage), 2u) << "once for the result's default filter, once here";
    // The amount order cannot be used, so the players decide: 2 before 1, with the full table
    // gone.
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{ "mid", "low" }));
}

TEST(Table2Browser, EachResultShowsWhatItsKindAsksAndHidesTheOverlay)
{
    struct Case
    {
        const char* name;
        bool success;
        int32_t code;
        std::optional<std::string> errorKey;
        size_t records;
        std::vector<std::string> titles;
        std::vector<std::string> messages;
    };
    // The cancelled case carries an error key as well and still shows no pop-up, so the code
    // decides and not the presence of a message. A failure shows the text its key is localized to,
    // while an empty success has a text of its own.
    const Case cases[] = {
        { "a list", true, Game::WebLists::kSuccess, std::nullopt, 2, {}, {} },
        { "an empty list", true, Game::WebLists::kSuccess, std::nullopt, 0, { lit::kEmptyTitle }, { Game::Localization::Get(lit::kTablesEmptyKey) } },
        { "a cancelled request", false, Game::WebLists::kCancelled, std::string("net_cancelled"), 0, {}, {} },
        { "a failure", false, 3, std::string("net_error"), 0, { lit::kErrorTitle }, { Game::Localization::Get("net_error") } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so that neither the list nor the pop-ups of one can
        // satisfy the checks of the next.
        BrowserFixture f;
        // An old table is listed first, so that the row count at the end shows that every kind of
        // result replaces it, a failure included.
        f.Store({ Make({ "old", 1 }) });
        ScriptRef<api::GameObject> searchObject = f.scope.MakeObject("Search");
        f.filters->searchField = searchObject->AddComponent<ui::InputField>();
        // The text matches none of the new names, t0 and t1. Both can only be listed if the search
        // is cleared before the filter runs.
        f.filters->SetSearchText("zz");
        // Put up by hand, as no request is running here; each result has to take it down.
        f.ui->ShowLoading(true, false);
        f.ui->messages.clear();
        f.ui->titles.clear();
        Game::WebLists::TableListResponse result;
        // Success, code and message are set one by one, because the failing cases need
        // combinations that MarkSuccess does not give.
        result.success = c.success;
        result.code = c.code;
        result.message = c.errorKey;
        for (size_t i = 0; i < c.records; ++i)
            result.items.push_back(Make({ "t" + std::to_string(i), int32_t(i) }));
        f.browser->OnTablesReceived(&result);
        EXPECT_EQ(f.ui->titles, c.titles);
        EXPECT_EQ(f.ui->messages, c.messages);
        EXPECT_FALSE(f.ui->IsLoadingShown());
        EXPECT_EQ(f.filters->GetSearchText(), "");
        EXPECT_EQ(f.Shown().size(), c.records) << "the old list is gone";
    }
    BrowserFixture f;
    // A null result must be tolerated and raise no pop-up.
    f.browser->OnTablesReceived(nullptr);
    EXPECT_TRUE(f.ui->messages.empty());
}

TEST(Table2Browser, SelectingATableStoresItAndTellsTheListenersOnlyWhenItCanBeJoined)
{
    BrowserFixture f;
    std::vector<std::string> heard;
    f.browser->tableSelected.push_back([&](const TableInfoPtr& t) { heard.push_back(t->name); });
    std::string raised;
    // If nothing is thrown, raised stays empty and the check below fails, so the try block needs
    // no failure of its own. The message has to be read inside the handler, while the exception is
    // still current.
    try
    {
        f.browser->SelectTable(nullptr);
    }
    catch (...)
    {
        raised = Game::CurrentFailureMessage();
    }
    EXPECT_NE(raised.find(lit::kTableParameter), std::string::npos) << raised;
    // A table without an endpoint is refused quietly: no exception, no call to the listeners and
    // no stored selection.
    f.browser->SelectTable(Make({ "nowhere", 1 }, false));
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(Game::GameSelection::Instance().GetSelectedTable(), nullptr);
    const TableInfoPtr table = Make({ "here", 1 });
    // The row can only pass on a table it holds, so the list is filled before the click.
    f.Store({ table });
    f.Row(0)->OnClick();
    EXPECT_EQ(heard, std::vector<std::string>{ "here" });
    // Compares pointers: the selection is the listed record itself, not a copy.
    EXPECT_EQ(Game::GameSelection::Instance().GetSelectedTable(), table);
}

// Adds a local web service to the browser fixture. The base is built first, so the browser is
// already awake when the service gets its answers.
struct WebFixture : BrowserFixture
{
    componenttest::WebServiceRelay web;

    explicit WebFixture(const std::string& lists)
    {
        // Stops requests of earlier tests before this service can receive any of them.
        Game::WebLists::WebListClient::CancelAll();
        gamewebservice::AddTableListAnswerPaths(web.service, { { "TablesA", lists } });
    }
    // This body runs before the relay member is destroyed, so no request is left running against a
    // service that is gone.
    ~WebFixture() { Game::WebLists::WebListClient::CancelAll(); }
    // Keeps only the calls whose path contains "lists", so other traffic to the service does not
    // disturb the counts.
    std::vector<gamewebservice::WebRequest> ListRequests() const
    {
        std::vector<gamewebservice::WebRequest> out;
        for (const auto& request : web.service.Requests())
            if (request.path.find("lists") != std::string::npos)
                out.push_back(request);
        return out;
    }
};

TEST(Table2Browser, ARequestAsksForTheSendersCategoryAndShowsTheAnswer)
{
    WebFixture f("1,Quiet,10,20,100/500,2/9,127.0.0.1:9400#2,Busy,10,20,100/500,7/9,127.0.0.1:9400");
    // The object's name is the category asked for; the service receives it in lower case, as the
    // query check below shows.
    ScriptRef<api::GameObject> sender = f.scope.MakeObject("CashTables");
    // Both refusals are tried before the valid request, so that the log of requests must still be
    // empty after them.
    f.browser->RequestTables(nullptr);
    f.browser->set_enabled(false);
    f.browser->RequestTables(sender.Get());
    f.browser->set_enabled(true);
    EXPECT_TRUE(f.ListRequests().empty()) << "no sender, a disabled browser: nothing asked";
    // Gives the browser a list first; otherwise the null check after the request would hold
    // without the request having cleared anything.
    f.Store({ Make({ "old", 1 }) });
    // Holding the answer back keeps the request open long enough to look at the browser in
    // between.
    f.web.holdAnswers = true;
    f.browser->RequestTables(sender.Get());
    EXPECT_EQ(f.browser->GetTables(), nullptr) << "no list while the request is out";
    f.web.connection.Release();
    ASSERT_TRUE(gametest::WebFramesUntil(f.scope, [&] { return f.browser->GetTables() != nullptr; }));
    const auto requests = f.ListRequests();
    // One entry in all also proves that the two refused calls did not go out late. It is an
    // assertion because the next lines index the first entry.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].QueryValues().at("name"), "cashtables");
    EXPECT_EQ(requests[0].QueryValues().at("kind"), "TablesA");
    EXPECT_EQ(requests[0].QueryValues().at("count"), "-1");
    EXPECT_EQ(requests[0].QueryValues().at("extra"), "1");
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{ "Busy", "Quiet" }));
}

// The local web service's lobby answers list a table for each of the two table kinds: the
// second kind's browser shows its table (joinable, on the newer server's port) as the first
// kind's does.
TEST(Table2Browser, TheLocalServicesListsShowATableForEachTableKind)
{
    // The kind is handed to the fixture, which sets it before the browser wakes, so each round
    // asks for the list of its own kind.
    for (const int32_t kind : { Game::WebLists::kKindTablesA, Game::WebLists::kKindTablesB })
    {
        SCOPED_TRACE(kind);
        BrowserFixture f(kind);
        gamewebservice::GameWebServiceOptions options;
        // The listed table must carry this port, which shows that the service's option reaches the
        // endpoint the browser parses.
        options.newerRoomPort = 9933;
        componenttest::WebServiceRelay web(options);
        Game::WebLists::WebListClient::CancelAll();
        gamewebservice::AddLobbyAnswerPaths(web.service);
        ScriptRef<api::GameObject> sender = f.scope.MakeObject("CashTables");
        f.browser->RequestTables(sender.Get());
        ASSERT_TRUE(gametest::WebFramesUntil(f.scope, [&] { return f.browser->GetTables() != nullptr; }));
        EXPECT_EQ(f.Shown(), std::vector<std::string>{ "Second table" });
        // Stops the test before front is called on an empty list.
        ASSERT_EQ(f.browser->GetTables()->size(), 1u);
        const TableInfoPtr& table = f.browser->GetTables()->front();
        EXPECT_TRUE(table->HasEndpoint());
        EXPECT_EQ(table->endpoint->port, 9933);
        // Has to happen here, while the relay of this round still exists.
        Game::WebLists::WebListClient::CancelAll();
    }
}

// A category selector over a toggle group, its toggles named as categories.
struct Selector
{
    ScriptRef<Game::ToggleGroupEvents> events;
    std::vector<ScriptRef<ui::Toggle>> toggles;

    // Builds the group on the owner and one object per toggle. The group's Toggles array stays
    // unset, unlike in the built screen, so a test that wants the change announced calls Notify
    // itself.
    Selector(gametest::GameScope& scope, api::GameObject* owner, std::vector<const char*> names)
    {
        events = owner->AddComponent<Game::ToggleGroupEvents>();
        events->Group = owner->AddComponent<ui::ToggleGroup>();
        // Lets the group stand with no toggle on, the state in which the filters report the empty
        // category.
        events->Group->set_allowSwitchOff(true);
        // The event has to exist before the panel subscribes to it.
        events->ActiveChanged = Game::ActiveTogglesEvent::New();
        for (const char* name : names)
        {
            // A toggle's object name is the category it stands for.
            ScriptRef<api::GameObject> go = scope.MakeObject(name);
            toggles.push_back(go->AddComponent<ui::Toggle>());
            // Switched off before it joins the group, so that every selector starts with none on.
            toggles.back()->set_isOn(false);
            toggles.back()->set_group(events->Group.Get());
        }
    }
};

TEST(Table2BrowserFilters, MissingControlsGiveTheirDefaultsAndTheCategoriesOnComeInGroupOrder)
{
    BrowserFixture f;
    // With no selector the answer is one empty category, not an empty list; the same comes back
    // below when a selector exists but no toggle is on.
    EXPECT_EQ(f.filters->GetSelectedCategories(), std::vector<std::string>{ "" });
    EXPECT_FALSE(f.filters->IsHideFullOn());
    EXPECT_EQ(f.filters->GetSearchText(), "");
    // Without a search field the call must simply do nothing.
    f.filters->SetSearchText("ignored");

    ScriptRef<api::GameObject> owner = f.scope.MakeObject("Categories");
    Selector selector(f.scope, owner.Get(), { "first", "second", "third" });
    f.filters->categorySelector = selector.events;
    EXPECT_EQ(f.filters->GetSelectedCategories(), std::vector<std::string>{ "" }) << "none on";
    // Loaded that way: a group's stored states may hold two toggles on.
    selector.toggles[2]->m_IsOn = true;
    // Written straight to the field, since set_isOn would let the group switch the other toggle
    // off. The third is set before the first, yet the result lists the first one first: the
    // group's order counts, not the order of switching.
    selector.toggles[0]->m_IsOn = true;
    EXPECT_EQ(f.filters->GetSelectedCategories(), (std::vector<std::string>{ "first", "third" }));

    ScriptRef<api::GameObject> searchObject = f.scope.MakeObject("Search");
    f.filters->searchField = searchObject->AddComponent<ui::InputField>();
    f.filters->SetSearchText("abc");
    EXPECT_EQ(f.filters->GetSearchText(), "abc");
    f.filters->SetSearchText("");
    EXPECT_EQ(f.filters->GetSearchText(), "");
}

TEST(Table2BrowserFilters, EveryControlChangeReappliesTheFilterAtOnceWhileSubscribed)
{
    BrowserFixture f;
    ScriptRef<api::GameObject> owner = f.scope.MakeObject("Categories");
    Selector selector(f.scope, owner.Get(), { lit::kCategoryName });
    ScriptRef<api::GameObject> hideObject = f.scope.MakeObject("HideFull");
    ScriptRef<api::GameObject> searchObject = f.scope.MakeObject("Search");
    // The panel was subscribed when the fixture woke, before these controls existed. It is taken
    // off, given the controls and subscribed again, since Subscribe attaches to the controls
    // present at that moment.
    f.filters->Unsubscribe();
    f.filters->categorySelector = selector.events;
    f.filters->hideFullToggle = hideObject->AddComponent<ui::Toggle>();
    // Starts from off, so that switching it on later is a real change.
    f.filters->hideFullToggle->set_isOn(false);
    f.filters->searchField = searchObject->AddComponent<ui::InputField>();
    f.filters->Subscribe();
    // Zeta is full with 9 of 9, beta has 5 players and alpha has 1, so the default order is
    // exactly the reverse of the name order tested next.
    f.Store({ Make({ "zeta", 9, 9 }), Make({ "beta", 5 }), Make({ "alpha", 1 }) });
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{ "zeta", "beta", "alpha" }));

    selector.toggles[0]->set_isOn(true);
    // The selector made here does not hear its toggles by itself, so the change is raised by hand.
    selector.events->Notify(true);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{ "alpha", "beta", "zeta" })) << "the name category";
    f.filters->hideFullToggle->set_isOn(true);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{ "alpha", "beta" })) << "hide full";
    // Both beta and zeta contain "et". Only beta is shown because hide-full still applies, so a
    // keystroke runs the whole filter and not just the search.
    f.filters->searchField->set_text(ScriptStringNew("ET").Get());
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{ "beta" })) << "a keystroke";

    f.filters->Unsubscribe();
    // If the filter ran again, zeta would return, as it matches the search and is no longer hidden
    // for being full. The unchanged list shows that the listener is gone.
    f.filters->hideFullToggle->set_isOn(false);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{ "beta" })) << "unsubscribed: nothing re-runs";
}

TEST(Table2BrowserFilters, ShowingHidesTheListedObjectsAndHidingBringsNoneBack)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> panelObject = scope.MakeObject("Panel");
    ScriptRef<TableBrowserFilters> panel = panelObject->AddComponent<TableBrowserFilters>();
    ScriptRef<api::GameObject> other = scope.MakeObject("Other");
    // The second entry is an empty reference, which Show has to skip.
    panel->hiddenWhileShown = { other->get_transform(), ScriptRef<api::Component>() };
    panel->Show(true);
    EXPECT_TRUE(panelObject->get_activeSelf());
    EXPECT_FALSE(other->get_activeSelf());
    // Hiding the panel is not the reverse of showing it: the objects it switched off stay off.
    panel->Show(false);
    EXPECT_FALSE(panelObject->get_activeSelf());
    EXPECT_FALSE(other->get_activeSelf());
}

TEST(Table2Browser, SetupAddsTheKindsNoteAndShowsItsHeaderAndOnlyKinds11And12ShowTheFilters)
{
    struct Case
    {
        int32_t kind;
        const char* note;
        bool filtersShown;
        const char* title;
    };
    // A title of nullptr stands for the localized, upper-cased text, and "-" for the label left
    // untouched. The second kind shows the filters but has no header entry, so the two do not
    // depend on each other; kind 3 gets neither.
    const Case cases[] = {
        { Game::WebLists::kKindTablesA, lit::kKind11Text, true, nullptr },
        { Game::WebLists::kKindTablesB, lit::kKind12Text, true, "-" },
        { 3, nullptr, false, "-" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Uses a bare scope instead of the browser fixture, because the panel needs an object of
        // its own: its active state is checked, and hiding it must not switch off the browser.
        gametest::GameScope scope;
        Game::GameSelection::Instance().SetGameKind(c.kind);
        ::GameObject* browserObject = nullptr;
        // Inactive until the panel, header and entries are set, since the setup reads them as the
        // browser starts.
        TableBrowser* browser = scope.AddScript<TableBrowser>(TableBrowserClass(), false, &browserObject);
        ScriptRef<api::GameObject> panelObject = scope.MakeObject("Filters");
        ScriptRef<TableBrowserFilters> panel = panelObject->AddComponent<TableBrowserFilters>();
        browser->filters = panel;
        ScriptRef<api::GameObject> header = scope.MakeObject("Header");
        // The two children bear the names they have in the built screen, Title and Icon.
        ScriptRef<api::GameObject> label = scope.MakeObject("Title");
        label->get_transform()->SetParent(header->get_transform().Get(), false);
        label->AddComponent<ui::Text>()->set_text(ScriptStringNew("-").Get());
        ScriptRef<api::GameObject> icon = scope.MakeObject("Icon");
        icon->get_transform()->SetParent(header->get_transform().Get(), false);
        ScriptRef<ui::Image> image = icon->AddComponent<ui::Image>();
        ScriptRef<api::Sprite> sprite = api::NewScriptObject<api::Sprite>();
        panel->kindHeader = header->get_transform();
        // Just one kind has an entry, so the other two cases test a header without a match.
        panel->kindEntries = { GameKindEntry{ Game::WebLists::kKindTablesA, lit::kTablesOpenKey, sprite } };
        browserObject->SetActive(true);
        scope.Frame(0.02);
        ScriptRef<TableKindNote> note = browser->GetComponent<TableKindNote>();
        // Asked for by the base type, which finds the note of either kind; the next two checks
        // tell the classes apart.
        EXPECT_EQ(Game::IsAlive(note.Get()) ? note->text : std::string("(none)"), c.note != nullptr ? c.note : "(none)");
        // Each kind has its own note class.
        EXPECT_EQ(Game::IsAlive(browser->GetComponent<TableKindNote11>().Get()), c.kind == Game::WebLists::kKindTablesA);
        EXPECT_EQ(Game::IsAlive(browser->GetComponent<TableKindNote12>().Get()), c.kind == Game::WebLists::kKindTablesB);
        EXPECT_EQ(panelObject->get_activeSelf(), c.filtersShown);
        const std::string title = c.title != nullptr ? c.title : Game::UpperCaseRoot(Game::Localization::Get(lit::kTablesOpenKey));
        EXPECT_EQ(gametest::Utf8(label->GetComponent<ui::Text>()->get_text()), title) << "the title upper-cased, only for a kind with an entry";
        // Without an entry the icon keeps the empty sprite it was created with.
        EXPECT_EQ(image->get_sprite().Get(), c.kind == Game::WebLists::kKindTablesA ? sprite.Get() : nullptr);
    }
}

TEST(Table2BrowserJoin, WithoutALoginFlowAPickLogsOneWarningAndJoinsNothing)
{
    BrowserFixture f;
    TableBrowserJoin* join = f.browser->get_gameObject()->AddComponent<TableBrowserJoin>().Get();
    // The fixture has already run its first frame, so the join added afterwards needs one of its
    // own to start listening for picks.
    f.scope.Frame(0.02);
    LogCapture log;
    // The record has an endpoint, so the pick itself is valid and it is the missing login flow
    // that stops the join.
    f.browser->SelectTable(Make({ "Table 1", 1 }));
    EXPECT_EQ(log.Count(lit::kJoinNoFlowLine), 1u);
    EXPECT_FALSE(join->joining) << "a later pick may still join";
}

// Follows the road from a pick to the loaded scene against a real local server, calling
// SelectTable directly and leaving rows and list out.
TEST(Table2BrowserJoin, APickedRowSignsInJoinsItsRoomAndLoadsTheTableScene)
{
    gametest::GameScope scope;
    tablescreentest::SceneLoadRecorder scenes;
    auto server = clienttest::StartServer();
    ASSERT_TRUE(server);
    // The flow signs in under the local player's name, which is checked against its user name
    // further down.
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "fern";
    Game::LoginFlow* flow = scope.AddScript<Game::LoginFlow>(gametest::GameClass("LoginFlow"));
    Game::GameSelection::Instance().SetGameKind(Game::WebLists::kKindTablesA);
    ::GameObject* browserObject = nullptr;
    TableBrowser* browser = scope.AddScript<TableBrowser>(TableBrowserClass(), false, &browserObject);
    TableBrowserJoin* join = browser->get_gameObject()->AddComponent<TableBrowserJoin>().Get();
    browserObject->SetActive(true);
    scope.Frame(0.02);
    TableInfoPtr table = Make({ "Table 1", 1 });
    // Points the record at the server started above. The port is chosen at run time, so Make
    // cannot know it.
    table->endpoint->port = server->Port();
    // Starts the join and returns before it is finished; the work goes on over the following
    // frames.
    browser->SelectTable(table);
    {
        LogCapture log;
        // No frame has run since the first pick, so the join is certainly still busy. The second
        // pick is logged and dropped; the single scene load checked below shows that it started
        // nothing.
        browser->SelectTable(table);
        EXPECT_EQ(log.Count(lit::kJoinBusyLine), 1u) << "a second pick while joining";
    }
    // Runs frames until the scene recorder has an entry, as signing in and joining the room need
    // several exchanges with the server.
    ASSERT_TRUE(gametest::FramesUntil(scope, [&] { return !tablescreentest::LoadedScenes().empty(); }));
    EXPECT_EQ(tablescreentest::LoadedScenes(), std::vector<std::string>{ lit::kTableSceneName });
    EXPECT_EQ(flow->userName, "fern");
    // Cleared again at the end, so a later pick would not be turned away as busy.
    EXPECT_FALSE(join->joining);
    ServerClientFacade* handed = Game::ConnectionHandOver::Waiting();
    // An assertion, because the checks after it use the pointer.
    ASSERT_NE(handed, nullptr);
    EXPECT_TRUE(handed->IsConnected());
    ASSERT_NE(handed->GetLastJoinedRoom(), nullptr);
    // The room bears the table's name, so the pick led to the right room and not just to a
    // connection.
    EXPECT_EQ(handed->GetLastJoinedRoom()->Name(), "Table 1");
    // The hand-over is shared and nothing here takes the connection from it, so it is dropped
    // before the server goes away.
    Game::ConnectionHandOver::Drop();
}
} // namespace tablebrowsertests
