// The record board against the local game web service on 127.0.0.1: a tab's list read into its
// sections, a refused list that changes nothing, the tab marks and switches, and the ranked
// panel's numbered rows. Also the shared record readers, by table.
#include "Game/UIFramework/Components/RecordBoard.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Components/TabMarks.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Game/UIFramework/Components/Testing/WebServiceRelay.h"
#include "Game/UIFramework/Components/WebRecordLists.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace recordboardtests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

// Joins prefix and path just as ShowTab does, so a list stored under this path is the one the
// board asks for.
std::string BoardListPath(int tab) { return std::string(lit::kBoardPathPrefix) + lit::kBoardPaths[tab]; }

std::string BoardTextOf(ui::Text* text) { return ScriptStringToUtf8(text->get_text().Get()); }

// A complete board in a scratch scene: a bar with the tabs, and three lists that each have the
// sections S1 and S6. Each test builds its own. The remembered tab and the game switches are
// global, so the constructor and destructor put them back to known values.
struct BoardFixture
{
    // Members are destroyed in reverse order of declaration, so the scope goes last, after the web
    // relay and the references to its objects.
    componenttest::ComponentScope scope;
    componenttest::WebServiceRelay web;
    ScriptRef<TabbedRecordBoard> board;
    ScriptRef<api::GameObject> bar;
    ScriptRef<api::GameObject> itemPrefab;
    // Index 0, 1 and 2 stand for listA, listB and listC, the same numbering as the tab names.
    ScriptRef<RecordBoardList> lists[3];
    ScriptRef<api::Sprite> selected, normal;
    // Copied when the fixture is built and written back by the destructor. A test must therefore
    // change the switches after creating its fixture, or the changed values would be the ones
    // restored.
    std::array<int32_t, 10> switches = GlobalSettings::featureSwitches;

    BoardFixture()
    {
        // The name is static and would otherwise carry over from an earlier test into the start
        // message of this board.
        TabbedRecordBoard::CurrentTab() = lit::kBoardTabNames[0];
        ScriptRef<api::GameObject> root = scope.MakeRectObject("Board");
        board = componenttest::ComponentScope::AddGameComponent<TabbedRecordBoard>(root.Get(), "TabbedRecordBoard");
        bar = scope.MakeRectObject("Tabs", root.Get());
        // Tabs are created in table order, so a tab's child index in the bar equals its tab index.
        // The switch test relies on that.
        for (const char* name : lit::kBoardTabNames)
        {
            ScriptRef<api::GameObject> tab = scope.MakeRectObject(name, bar.Get());
            // Marking a tab changes the sprite of this image and the colour of the label text
            // below it, so both are needed.
            tab->AddComponent<ui::Image>();
            scope.MakeRectObject("Label", tab.Get())->AddComponent<ui::Text>();
        }
        itemPrefab = MakeRow("Row");
        // A position other than zero, so that a test can tell whether a new row really took it
        // from the prefab.
        itemPrefab->get_transform()->set_localPosition(api::Vector3(5.0f, 6.0f, 0.0f));
        // The prefab is inactive, so a row that turns out active must have been switched on by the
        // code under test.
        itemPrefab->SetActive(false);
        for (int i = 0; i < 3; ++i)
        {
            ScriptRef<api::GameObject> listObject = scope.MakeRectObject(("List" + std::to_string(i)).c_str(), root.Get());
            // Switched off before the component is added. The list thus does not fill while being
            // set up, and the download's SetActive(true) is a real activation.
            listObject->SetActive(false);
            lists[i] = componenttest::ComponentScope::AddGameComponent<RecordBoardList>(listObject.Get(), "RecordBoardList");
            lists[i]->sectionsRoot = scope.MakeRectObject("Sections", listObject.Get());
            lists[i]->itemPrefab = itemPrefab;
            // These codes cover both ways of finding a title: S1 has a key of its own, and S6 is
            // its own key.
            for (const char* code : { "S1", "S6" })
            {
                ScriptRef<api::GameObject> section = scope.MakeRectObject(code, lists[i]->sectionsRoot.Get());
                ScriptRef<BoardSection> holder = componenttest::ComponentScope::AddGameComponent<BoardSection>(section.Get(), "BoardSection");
                // The container is the section's only child, which is why Rows can reach it as
                // child 0.
                holder->container = ScriptRef<api::Component>(scope.MakeRectObject("Rows", section.Get())->get_transform().Get());
            }
        }
        ScriptRef<api::Texture2D> texture = api::Texture2D::New(4, 4);
        selected = api::Sprite::Create(texture.Get(), api::Rect(0, 0, 4, 4), api::Vector2(0.5f, 0.5f), 100.0f);
        normal = api::Sprite::Create(texture.Get(), api::Rect(0, 0, 2, 2), api::Vector2(0.5f, 0.5f), 100.0f);
        board->tabBar = bar;
        board->selectedSprite = selected;
        board->normalSprite = normal;
        board->listA = lists[0];
        board->listB = lists[1];
        board->listC = lists[2];
        // The board's start message opens tab A (no list there yet); the tests begin after it.
        Settle();
        // Drops the request made by the start message, so request counts in the tests begin at
        // zero.
        web.service.ClearRequests();
    }
    ~BoardFixture()
    {
        GlobalSettings::featureSwitches = switches;
        TabbedRecordBoard::CurrentTab() = lit::kBoardTabNames[0];
    }

    // Builds a row whose background is off and whose labels read "prefab". A background that is
    // on, or a label with other text, was therefore changed by the code under test.
    ScriptRef<api::GameObject> MakeRow(const char* name)
    {
        ScriptRef<api::GameObject> row = scope.MakeRectObject(name);
        ScriptRef<BoardItemView> view = componenttest::ComponentScope::AddGameComponent<BoardItemView>(row.Get(), "BoardItemView");
        ScriptRef<ui::Image> background = row->AddComponent<ui::Image>();
        background->set_enabled(false);
        ScriptRef<ui::Text>* texts[5] = { &view->rankText, &view->firstText, &view->secondText, &view->sectionTitle, &view->amountText };
        const char* names[5] = { "Rank", "First", "Second", "Title", "Amount" };
        for (int i = 0; i < 5; ++i)
        {
            *texts[i] = scope.MakeRectObject(names[i], row.Get())->AddComponent<ui::Text>();
            (*texts[i])->set_text(ScriptStringNew("prefab").Get());
        }
        return row;
    }

    // Stores the answer for one tab on the local service. A tab that was given no list is answered
    // with a 404, which the failure test uses.
    void SetList(int tab, const std::string& text)
    {
        web.service.WithState([&](gamewebservice::ServiceState& state) { state.options.recordLists[BoardListPath(tab)] = text; });
    }

    // Frames until the download is over (its overlay is down), bounded.
    void Settle()
    {
        // At most 200 frames of 0.02 seconds, that is 4 seconds of game time, so a stuck download
        // fails the test instead of hanging it.
        for (int i = 0; i < 200; ++i)
        {
            // The request is settled before the frame runs, so the waiting routine can find it
            // done and go on in that frame.
            webrequesttest::PumpUntilSettled();
            scope.Frame(0.02);
            // The overlay comes down before the answer is read, but Download does not yield again
            // after that. Once the overlay is seen down here, the lists have already been changed
            // or refused.
            if (!UIManager::GetInstance()->IsLoadingShown())
                return;
        }
        ADD_FAILURE() << "the download did not finish";
    }

    api::Transform* Section(int list, const char* code) const
    {
        return lists[list]->sectionsRoot->get_transform()->Find(ScriptStringNew(code).Get()).Get();
    }
    // Takes for granted that the section exists; with these lists that means S1 or S6.
    api::Transform* Rows(int list, const char* code) const { return Section(list, code)->GetChild(0).Get(); }
    BoardItemView* Row(int list, const char* code, int32_t i) const
    {
        return Rows(list, code)->GetChild(i)->get_gameObject()->GetComponent<BoardItemView>().Get();
    }
    // A list that was never given an array counts as zero records, which lets tests check that a
    // list was left untouched.
    size_t Records(int list) const { return lists[list]->records ? ScriptArrayLength(lists[list]->records.Get()) : 0; }
    // Reads the object's own switch, the one Download sets, not whether its parents are active.
    bool ListShown(int list) const { return lists[list]->get_gameObject()->get_activeSelf(); }
};

// One answer text and what the reader should make of it. For a refused answer the records stay
// empty and are not compared.
struct BoardReaderCase
{
    const char* name;
    const char* answer;
    bool read;
    std::vector<BoardRecordFields> records;
};
} // namespace recordboardtests

using namespace recordboardtests;

TEST(WebRecordLists, BoardAnswersAreReadWholeOrRefused)
{
    // The expected fields are in struct order, with the section before the amount, while the
    // answer has the amount third. So "a,b,1234,S1#" is expected as a, b, S1 and "1,234". An
    // amount of 2.5 comes out as "3", rounded to a whole number. One # at the end closes the last
    // record; a second one leaves an empty record, and the whole answer is refused.
    const BoardReaderCase cases[] = {
        { "one record", "a,b,1234,S1#", true, { { "a", "b", "S1", "1,234" } } },
        { "blanks around, no last #", "  a,b,2.5,S2#c,d,1000000,S3 \n", true, { { "a", "b", "S2", "3" }, { "c", "d", "S3", "1,000,000" } } },
        { "more fields than four", "a,b,7,S1,extra#", true, { { "a", "b", "S1", "7" } } },
        { "two # at the end: an empty record", "a,b,1,S1##", false, {} },
        { "empty answer", "   ", false, {} },
        { "three fields", "a,b,1#", false, {} },
        { "amount no number", "a,b,12x,S1#", false, {} },
        { "amount infinity", "a,b,inf,S1#", false, {} },
    };
    for (const BoardReaderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::optional<std::vector<BoardRecordFields>> read = ReadBoardRecords(c.answer, &error);
        // An assertion that ends the test, because the code below reads through the optional on
        // the strength of this result.
        ASSERT_EQ(read.has_value(), c.read) << error;
        if (!read)
        {
            // A refusal must also give its reason, since Download raises the format error with
            // that text.
            EXPECT_FALSE(error.empty());
            continue;
        }
        // The sizes have to agree before the loop, which indexes both vectors with the same
        // counter.
        ASSERT_EQ(read->size(), c.records.size());
        for (size_t i = 0; i < read->size(); ++i)
        {
            EXPECT_EQ((*read)[i].first, c.records[i].first);
            EXPECT_EQ((*read)[i].second, c.records[i].second);
            EXPECT_EQ((*read)[i].sectionCode, c.records[i].sectionCode);
            EXPECT_EQ((*read)[i].amountText, c.records[i].amountText);
        }
    }
}

// Follows one record the whole way from the service to the labels of its row.
TEST(TabbedRecordBoard, ATabsListIsReadIntoItsSections)
{
    BoardFixture f;
    ASSERT_TRUE(f.web.started);
    f.SetList(0, "a,b,1234,S1#");
    // Holding the answer back keeps the download open, so the overlay can be seen while it waits.
    // Without this the answer might arrive before the check.
    f.web.holdAnswers = true;
    f.board->SelectTab(ScriptStringNew(lit::kBoardTabNames[0]).Get());
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
    f.web.connection.Release();
    f.Settle();
    // Exactly one, as the request from the board's start was cleared by the fixture.
    EXPECT_EQ(f.web.service.RequestCount(std::string(GameLiterals::Services::kWebRequestPath) + BoardListPath(0)), 1u);
    ASSERT_EQ(f.Records(0), 1u);
    EXPECT_TRUE(f.ListShown(0));
    EXPECT_FALSE(f.ListShown(1));
    EXPECT_FALSE(f.ListShown(2));
    EXPECT_TRUE(f.Section(0, "S1")->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(f.Section(0, "S6")->get_gameObject()->get_activeSelf()) << "a section without records stays hidden";
    // Checked with ASSERT because the next line fetches row 0 and would otherwise use a child that
    // does not exist.
    ASSERT_EQ(f.Rows(0, "S1")->get_childCount(), 1);
    BoardItemView* row = f.Row(0, "S1", 0);
    EXPECT_EQ(BoardTextOf(row->firstText.Get()), "a");
    EXPECT_EQ(BoardTextOf(row->secondText.Get()), "b");
    EXPECT_EQ(BoardTextOf(row->amountText.Get()), "1,234");
    // S1 is the first code in the table, so its title comes from the first section key and not
    // from the code itself.
    EXPECT_EQ(BoardTextOf(row->sectionTitle.Get()), Localization::Get(lit::kBoardSectionKeys[0]));
    EXPECT_EQ(BoardTextOf(row->rankText.Get()), "prefab") << "the list leaves the rank alone";
    EXPECT_EQ(row->get_transform()->get_localPosition(), api::Vector3(5.0f, 6.0f, 0.0f));
    EXPECT_EQ(f.board->CurrentTab(), lit::kBoardTabNames[0]);
}

TEST(TabbedRecordBoard, SectionsGetTheirRecordsWithAlternateBackgrounds)
{
    BoardFixture f;
    // Three of the five records belong to S6. S9 is a known code that has no section object in
    // this fixture, and NONE is no known code; neither gets a row.
    f.SetList(1, "a,b,1,S6#c,d,2,S9#e,f,3,S6#g,h,4,S6#i,j,5,NONE#");
    f.board->SelectTab(ScriptStringNew(lit::kBoardTabNames[1]).Get());
    f.Settle();
    ASSERT_TRUE(f.ListShown(1));
    EXPECT_FALSE(f.ListShown(0));
    EXPECT_FALSE(f.Section(1, "S1")->get_gameObject()->get_activeSelf());
    ASSERT_EQ(f.Rows(1, "S6")->get_childCount(), 3) << "records of codes no section has are not shown";
    for (int32_t i = 0; i < 3; ++i)
    {
        // Rows 0, 1 and 2 are expected off, on and off. The numbering is by row within the
        // section, not by position in the answer, where these records stand at 0, 2 and 3.
        EXPECT_EQ(f.Row(1, "S6", i)->GetComponent<ui::Image>()->get_enabled(), i % 2 == 1) << i;
        EXPECT_EQ(BoardTextOf(f.Row(1, "S6", i)->sectionTitle.Get()), Localization::Get("S6")) << "sections 5 to 8 are keyed by their code";
    }
    // The third S6 record is the one starting with g, so the rows keep the order of the answer.
    EXPECT_EQ(BoardTextOf(f.Row(1, "S6", 2)->firstText.Get()), "g");
}

// Two ways to fail are covered: an answer that cannot be parsed, which ends in an exception, and a
// web error, which is just logged. Both must leave the lists as they were.
TEST(TabbedRecordBoard, ARefusedOrFailedListChangesNoList)
{
    const struct Case
    {
        const char* name;
        const char* answer; // null: no list at the path (404)
        const char* logged;
        bool raised; // the routine ends with the format error, logged as its exception
    } cases[] = {
        { "two # at the end", "x,y,9,S1##", lit::kRecordTooFewFields, true },
        { "amount no number", "x,y,nine,S1#", lit::kRecordAmountNotANumber, true },
        { "web error", nullptr, "status", false }, // the stand-in connection's text of an error status
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BoardFixture f;
        // List A is loaded and shown first, so there is something the failed download could
        // wrongly change.
        f.SetList(0, "a,b,1,S1#");
        f.board->SelectTab(ScriptStringNew(lit::kBoardTabNames[0]).Get());
        f.Settle();
        ASSERT_EQ(f.Records(0), 1u);
        // With no answer set, the path stays unknown to the service and the request ends with an
        // error status.
        if (c.answer != nullptr)
            f.SetList(2, c.answer);
        // Capturing starts after the good download, so what is found in the log comes from the
        // failing one.
        LogCapture log;
        f.board->SelectTab(ScriptStringNew(lit::kBoardTabNames[2]).Get());
        f.Settle();
        EXPECT_TRUE(log.Contains(c.logged));
        bool exception = false;
        // Looks for an entry that is both of the exception type and names FormatException. The
        // plain error line of a failed request does not count.
        for (const CapturedLog& entry : log.Entries())
            exception = exception || (entry.type == kLogTypeException && entry.message.find("FormatException") != std::string::npos);
        EXPECT_EQ(exception, c.raised);
        EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
        EXPECT_EQ(f.Records(0), 1u) << "list A keeps its records";
        // Tab C's own list gets nothing either: there is no partial array, even where the first
        // record of the answer is readable.
        EXPECT_EQ(f.Records(2), 0u);
        EXPECT_TRUE(f.ListShown(0)) << "and the lists their visibility";
        EXPECT_FALSE(f.ListShown(2));
    }
}

// Pins down that setting records alone does not redraw. The second download activates an object
// that is already active, which sends no new enable message.
TEST(TabbedRecordBoard, TheActiveListIsNotRebuiltByASecondDownload)
{
    BoardFixture f;
    f.SetList(1, "a,b,1,S1#");
    f.board->SelectTab(ScriptStringNew(lit::kBoardTabNames[1]).Get());
    f.Settle();
    f.SetList(1, "a,b,1,S1#c,d,2,S1#");
    f.board->SelectTab(ScriptStringNew(lit::kBoardTabNames[1]).Get());
    f.Settle();
    EXPECT_EQ(f.web.service.RequestCount(std::string(GameLiterals::Services::kWebRequestPath) + BoardListPath(1)), 2u);
    // The array is already the new one with two records, while the section still shows the one row
    // from the first fill.
    EXPECT_EQ(f.Records(1), 2u);
    EXPECT_EQ(f.Rows(1, "S1")->get_childCount(), 1) << "the list fills only when it becomes active";
    // Off and on again is a real activation, so the list fills from the array it already holds.
    f.lists[1]->get_gameObject()->SetActive(false);
    f.lists[1]->get_gameObject()->SetActive(true);
    EXPECT_EQ(f.Rows(1, "S1")->get_childCount(), 2);
}

TEST(TabbedRecordBoard, SelectingMarksOneTabAndAnUnknownNameFailsAfterTheReset)
{
    BoardFixture f;
    // The blanks around the name check that the tab is looked up by its trimmed name.
    f.board->SelectTab(ScriptStringNew(" Monthly ").Get());
    auto spriteOf = [&](const char* name) { return f.bar->get_transform()->Find(ScriptStringNew(name).Get())->get_gameObject()->GetComponent<ui::Image>()->get_sprite().Get(); };
    EXPECT_EQ(spriteOf("Monthly"), f.selected.Get());
    EXPECT_EQ(spriteOf("Weekly"), f.normal.Get());
    ScriptRef<ui::Text> label = f.bar->get_transform()->Find(ScriptStringNew("Monthly").Get())->GetChild(0)->get_gameObject()->GetComponent<ui::Text>();
    EXPECT_EQ(label->get_color(), kTabSelectedLabel);
    // No tab has this name. The error comes after the marks are cleared and before ShowTab, so no
    // second download starts.
    const bindingstest::Raised raised = bindingstest::Catch([&] { f.board->SelectTab(ScriptStringNew("Yearly").Get()); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(spriteOf("Monthly"), f.normal.Get()) << "the buttons were reset first";
    // Waits for the download begun by the first selection, so that it does not outlast the
    // fixture.
    f.Settle();
}

TEST(TabbedRecordBoard, StartShowsSwitchedTabsAndOpensOnTheTabSelectedLast)
{
    // The switches are given in game order and the expected tabs in bar order. In the second case
    // the first and fourth switches are 1, so Monthly and Weekly are shown and AllTime stays
    // hidden.
    const struct Case
    {
        std::array<int32_t, 10> switches;
        std::array<bool, 3> shown; // Weekly (fourth switch), Monthly (first), AllTime (second)
    } cases[] = {
        { { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { false, false, false } },
        { { 1, 0, 0, 1, 0, 0, 0, 0, 0, 0 }, { true, true, false } },
        { { 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 }, { false, false, true } },
    };
    for (const Case& c : cases)
    {
        BoardFixture f;
        GlobalSettings::featureSwitches = c.switches;
        // The tabs are hidden by hand first, because applying the switches shows tabs but does not
        // hide them.
        for (int i = 0; i < 3; ++i)
            f.bar->get_transform()->GetChild(i)->get_gameObject()->SetActive(false);
        // Stands for a selection made earlier on some board. It is set after the fixture is built,
        // since the constructor resets the name.
        TabbedRecordBoard::CurrentTab() = lit::kBoardTabNames[2];
        f.SetList(2, "a,b,1,S1#");
        // Called directly to run the start a second time, now with the switches and the remembered
        // tab of this case.
        f.board->Start();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.bar->get_transform()->GetChild(i)->get_gameObject()->get_activeSelf(), c.shown[size_t(i)]) << i;
        f.Settle();
        EXPECT_TRUE(f.ListShown(2)) << "the tab selected last";
    }
}

TEST(TabbedRecordBoard, CommandsOpenAndCloseTheBoard)
{
    // The board hides the header's avatar holder while open and sets the manager's flag; the
    // shared header part follows only a board that shares it. Closing refreshes the header,
    // which shows the holder again.
    for (const bool shares : {false, true})
    {
        SCOPED_TRACE(shares ? "sharing board" : "board of its own");
        BoardFixture f;
        UIManager* ui = UIManager::GetInstance();
        ScriptRef<api::GameObject> avatar = f.scope.MakeObject("Avatar");
        ScriptRef<api::GameObject> shared = f.scope.MakeObject("HeaderPart");
        // The manager is a shared instance, so the test lends it these two objects and takes them
        // back at the end of each pass.
        ui->secondaryObject = avatar;
        ui->headerObject1 = shared;
        ui->screenFlag = false;
        f.board->toggleSharedObject = shares;
        // The board starts hidden, so that its being active afterwards is the work of the open
        // command.
        f.board->get_gameObject()->SetActive(false);
        f.board->OnCommand(ScriptStringNew(lit::kBoardOpenCommand).Get());
        EXPECT_TRUE(f.board->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(avatar->get_activeSelf());
        // Opening hides the part for a sharing board and leaves it showing for the other.
        EXPECT_EQ(shared->get_activeSelf(), !shares);
        EXPECT_TRUE(ui->screenFlag);
        // Null and unknown commands must do nothing; the two checks after them would fail if
        // either had closed the board.
        f.board->OnCommand(nullptr);
        f.board->OnCommand(ScriptStringNew("other").Get());
        EXPECT_TRUE(f.board->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(ui->screenFlag);

        if (!shares)
            shared->SetActive(false); // a board of its own leaves the part as others set it
        // No player signed in: the header asks for the picture of the empty address, whose request
        // fails; the test waits for its end, as a connection left open holds up the relay's end.
        const gametest::PlayersState players;
        PlayerRegistry::GetInstance()->hasLocalPlayer = false;
        f.board->OnCommand(ScriptStringNew(lit::kBoardCloseCommand).Get());
        EXPECT_FALSE(f.board->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(avatar->get_activeSelf()) << "the header refresh shows the holder";
        EXPECT_TRUE(f.web.FramesUntilAllEnded(f.scope)) << "the picture's download ends";
        EXPECT_TRUE(f.web.Asked("")) << "the refresh asked for the picture of the empty address";
        players.Restore();
        // The part was hidden before closing in both passes, by the open command or by the line
        // above. So it is active now just when the sharing board switched it back on.
        EXPECT_EQ(shared->get_activeSelf(), shares);
        EXPECT_FALSE(ui->screenFlag);
        // The objects belong to this pass's scope and the manager outlives it, so its references
        // are cleared before the scope ends.
        ui->secondaryObject = nullptr;
        ui->headerObject1 = nullptr;
    }
}

TEST(RankedRecordPanel, ShowsTheRecordsNumberedFromOne)
{
    BoardFixture f;
    ScriptRef<api::GameObject> panelObject = f.scope.MakeRectObject("Ranked");
    ScriptRef<RankedRecordPanel> panel = componenttest::ComponentScope::AddGameComponent<RankedRecordPanel>(panelObject.Get(), "RankedRecordPanel");
    panel->content = ScriptRef<api::Component>(f.scope.MakeRectObject("Content", panelObject.Get())->get_transform().Get());
    panel->itemPrefab = f.itemPrefab;
    // The array is made with the registered BoardRecord class, because OnShow compares the class
    // of the array itself and raises for any other.
    ScriptRef<ScriptArray> records = ScriptArrayNew(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "BoardRecord"), 2);
    // The amount is given with its thousands separator, as the record reader produces it, so the
    // panel has to read grouped text back into a number.
    records->At<ScriptObject*>(0) = ScriptRef<ScriptObject>(BoardRecord::New("p1", "x", "S1", "1,500").Get()).Detach();
    records->At<ScriptObject*>(1) = ScriptRef<ScriptObject>(BoardRecord::New("p2", "y", "S2", "20").Get()).Detach();
    panel->OnShow(records.Get());
    ScriptRef<api::Transform> content = panel->content->get_transform();
    ASSERT_EQ(content->get_childCount(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        BoardItemView* row = content->GetChild(i)->get_gameObject()->GetComponent<BoardItemView>().Get();
        EXPECT_EQ(BoardTextOf(row->rankText.Get()), std::to_string(i + 1));
        EXPECT_EQ(ScriptStringToUtf8(row->get_gameObject()->get_name().Get()), std::to_string(i + 1));
        // The prefab is inactive, so this shows that the panel switches its rows on.
        EXPECT_TRUE(row->get_gameObject()->get_activeSelf());
    }
    BoardItemView* first = content->GetChild(0)->get_gameObject()->GetComponent<BoardItemView>().Get();
    EXPECT_EQ(BoardTextOf(first->amountText.Get()), "1,500");
    // The ranked panel puts the bare code in the title label, where the tabbed list would show a
    // localised title.
    EXPECT_EQ(BoardTextOf(first->sectionTitle.Get()), "S1");
    // Shown again: the old rows go first.
    panel->OnShow(nullptr);
    EXPECT_EQ(content->get_childCount(), 0);
    // A script string is an object but not an array of records, so it passes the null check and is
    // stopped by the class check.
    const bindingstest::Raised raised = bindingstest::Catch([&] { panel->OnShow(ScriptStringNew("no records").Get()); });
    EXPECT_EQ(raised.className, "System.InvalidCastException");
}
