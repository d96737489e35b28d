// The table browser's scene, built headless against the local web service and game server on
// 127.0.0.1: a request button lists its category's tables, the order switches, the hide-full
// switch and the search field re-filter them, and pressing the first row joins its table and
// loads the table scene.
#include "Game/Tables/PokerScreen/TableBrowserScene.h"

#include "Game/Helpers/SmallHelpers.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/WebListClient.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Network/ConnectionHandOver.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/Tables/PokerScreen/TableBrowser.h"
#include "Game/Tables/PokerScreen/TableListView.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/UIFramework/Components/Testing/WebServiceRelay.h"
#include "ScriptApi/Core/GameObject.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameWebService/TableListAnswers.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace tablebrowserscenetests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TableBrowserTexts;
using namespace Game::TableViews;

// The stages build on one another: each switch stays as the stage before left it, so the expected
// lists narrow from three tables to the single one that the last press joins.
TEST(Table2BrowserScene, ACategoryListsItsTablesTheFiltersNarrowThemAndTheFirstRowLeadsToTheTable)
{
    gametest::GameScope scope;
    tablescreentest::SceneLoadRecorder scenes;
    auto server = clienttest::StartServer();
    ASSERT_TRUE(server);
    componenttest::WebServiceRelay web;
    // Requests left over from an earlier test would otherwise still be alive in the shared client
    // when this scene sends its own.
    Game::WebLists::WebListClient::CancelAll();
    // Every listed table carries the address of the server started above, so the join at the end
    // reaches a real room.
    const std::string at = "127.0.0.1:" + std::to_string(server->Port());
    // Records are split by a hash sign and their fields by commas; the sixth field is players over
    // seats. Zed has 8 of 9, Table 1 has 2 of 9 and Alpha is full with 9 of 9, which gives each
    // filter below a different answer.
    gamewebservice::AddTableListAnswerPaths(web.service, { { "TablesA", "1,Zed,10,20,100/500,8/9," + at + "#2,Table 1,5,10,50/200,2/9," + at +
                                                                             "#3,Alpha,10,20,100/500,9/9," + at } });
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "gus";
    // Chosen before the scene is built, since the header's title and the request both depend on
    // the kind.
    Game::GameSelection::Instance().SetGameKind(Game::WebLists::kKindTablesA);
    // The join needs a login flow in the scene; without one a pick only logs a warning.
    scope.AddScript<Game::LoginFlow>(gametest::GameClass("LoginFlow"));
    ::GameObject* sceneObject = nullptr;
    TableBrowserScene* built = scope.AddScript<TableBrowserScene>(gametest::GameClass("Table2BrowserScene"), true, &sceneObject);
    scope.Frame(0.02);
    TableBrowser* browser = built->browser;
    ASSERT_NE(browser, nullptr);
    ScriptRef<api::Transform> root = browser->get_transform();
    // Paths start at the browser's own object, because without the scene's canvas the whole screen
    // is built under it.
    auto find = [&](const char* path) { return root->Find(ScriptStringNew(path).Get()); };
    ScriptRef<api::Transform> rows = find((std::string("List/") + kTableBrowserRowsName).c_str());
    ASSERT_NE(rows.Get(), nullptr);
    // Reads the drawn name labels of the active rows in child order; rows that hold no table are
    // inactive and so left out.
    auto shown = [&] {
        std::vector<std::string> names;
        for (int32_t i = 0; i < rows->get_childCount(); ++i)
            if (rows->GetChild(i)->get_gameObject()->get_activeSelf())
                names.push_back(gametest::Utf8(rows->GetChild(i)->GetComponent<TableListRow>()->nameText->get_text()));
        return names;
    };
    EXPECT_EQ(gametest::Utf8(find("KindHeader/Title")->GetComponent<ui::Text>()->get_text()),
              Game::UpperCaseRoot(Game::Localization::Get(lit::kKindTitleKeys[0])));
    EXPECT_TRUE(shown().empty());

    // Going through the button's click event also tests the wiring: the press hands the button's
    // own object to the browser, and that object's name is the category.
    find((std::string(kTableBrowserRequestsName) + "/" + lit::kRequestCategories[0]).c_str())->GetComponent<ui::Button>()->get_onClick()->Invoke();
    ASSERT_TRUE(gametest::WebFramesUntil(scope, [&] { return !shown().empty(); }));
    // The default order is by players, falling: 9, 8, 2.
    EXPECT_EQ(shown(), (std::vector<std::string>{ "Alpha", "Zed", "Table 1" })) << "most players first";

    // No frame runs between a switch and its check, so the filter must be applied within the call
    // that changes the control.
    find((std::string("Filters/") + lit::kCategoryName).c_str())->GetComponent<ui::Toggle>()->set_isOn(true);
    EXPECT_EQ(shown(), (std::vector<std::string>{ "Alpha", "Table 1", "Zed" })) << "by name";
    // Alpha goes with 9 of 9 seats taken; the name order is still on for the two that stay.
    find("Filters/HideFull")->GetComponent<ui::Toggle>()->set_isOn(true);
    EXPECT_EQ(shown(), (std::vector<std::string>{ "Table 1", "Zed" }));
    find("Filters/Search")->GetComponent<ui::InputField>()->set_text(ScriptStringNew("TAB").Get());
    EXPECT_EQ(shown(), (std::vector<std::string>{ "Table 1" }));

    // The filter has put Table 1 into the first row, so this press picks the one table left.
    rows->GetChild(0)->GetComponent<ui::Button>()->get_onClick()->Invoke();
    ASSERT_TRUE(gametest::FramesUntil(scope, [&] { return !tablescreentest::LoadedScenes().empty(); }));
    EXPECT_EQ(tablescreentest::LoadedScenes(), std::vector<std::string>{ lit::kTableSceneName });
    ASSERT_NE(Game::GameSelection::Instance().GetSelectedTable(), nullptr);
    EXPECT_EQ(Game::GameSelection::Instance().GetSelectedTable()->name, "Table 1");
    ASSERT_NE(Game::ConnectionHandOver::Waiting(), nullptr) << "signed in and in the table's room";
    // The waiting connection and the selected table live in shared objects that outlast this
    // scene, so both are cleared for the tests that follow.
    Game::ConnectionHandOver::Drop();
    Game::GameSelection::Instance().SetSelectedTable(nullptr);
    Game::WebLists::WebListClient::CancelAll();
}
} // namespace tablebrowserscenetests
