// The hold'em table B's scene built from the kit, with its controller at work: it starts on the
// room's texts, seats the local player at the bottom seat, shows the own cards and the flop from
// its card library, and every seat carries the parts the controller reaches.
#include "Game/Tables/OlderClient/TableControllerBScene.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/OlderClient/Testing/ServedTableSession.h"
#include "Game/Components/OrientationSwitcher.h"
#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Tables/OlderClient/OrientationSettingScene.h"
#include "Game/Services/Localization.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Tables/Shared/Testing/GameFontFixture.h"
#include "Game/Tables/Shared/Testing/PicturePanelCheck.h"
#include "Game/Tables/Shared/Testing/WorldBoxes.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "UI/Core/CanvasScaler.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/InputScope.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tablecontrollerbscenetests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;

std::string TextOf(ui::Text* text) { return Utf8(text->get_text().Get()); }

LegacyDataObjectPtr Command(const char* command)
{
    auto data = std::make_shared<LegacyDataObject>();
    data->Put(std::string(TCL::TextZeroAmount), std::string(command));
    return data;
}

// Table B's scene laid out on a canvas of the layout's size, its root inactive (no start-up), for
// the tests of where its parts lie.
struct LaidOutTableB
{
    GameScope scope;
    ScriptRef<api::GameObject> root = scope.MakeObject("Table B");
    ScriptRef<api::GameObject> canvas;
    TableControllerB* table = nullptr;

    LaidOutTableB()
    {
        root->SetActive(false);
        canvas = Kit::Node("Canvas", root.Get(), Kit::Centre(0.0f, 0.0f, Kit::kLayoutWidth, Kit::kLayoutHeight));
        table = BuildTableBScreen(root.Get(), canvas.Get());
    }
};

// The scene's root built inactive; the library's faces get pictures of their own (the unit tests
// have no content); the input module's object the start-up looks for.
struct BSceneFixture
{
    GameScope scope;
    std::vector<ScriptRef<api::Sprite>> faces;
    ScriptRef<api::GameObject> root = scope.MakeObject("Table1 Screen");
    TableControllerB* table = nullptr;
    ScriptRef<OrientationSwitcher> switcher;

    // withLayoutSwitcher: the interface layer's layout switcher placed first, on a canvas object
    // with its scaler (it follows no screen here: the tests have no camera).
    ScriptRef<api::GameObject> canvas; // the screen's canvas: the root, or one of the game's size
    // onGameCanvas: the screen built on a canvas of the game's size under the root, for the
    // tests of where its parts lie on the screen.
    explicit BSceneFixture(bool withLayoutSwitcher = false, bool onGameCanvas = false)
    {
        if (withLayoutSwitcher)
        {
            ScriptRef<api::GameObject> overlay = scope.MakeObject("Interface Overlay");
            overlay->AddComponent<ui::CanvasScaler>();
            switcher = PlaceLayoutSwitcher(overlay.Get());
            switcher->set_enabled(false);
        }
        PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
        PlayerRegistry::GetInstance()->GetLocalPlayer()->Number = -1;
        scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
        auto room = std::make_shared<RoomSettings>();
        room->Name = "Room";
        room->FirstLow = 10;
        room->FirstHigh = 20;
        NetworkEvents::GetInstance()->Settings = room;
        root->SetActive(false);
        canvas = onGameCanvas ? Kit::Node("Canvas", root.Get(), Kit::Centre(0.0f, 0.0f, Kit::kLayoutWidth, Kit::kLayoutHeight)) : root;
        table = BuildTableBScreen(root.Get(), canvas.Get());
        ScriptRef<api::Transform> library = table->cardLibrary->get_transform();
        for (int32_t i = 0; i < library->get_childCount(); ++i)
        {
            faces.push_back(api::NewScriptObject<api::Sprite>());
            library->GetChild(i)->GetComponent<ui::Image>()->set_sprite(faces.back().Get());
        }
    }
    ~BSceneFixture()
    {
        table->RemoveServerListeners();
        GameKits::KillAllTweens();
        for (const char* pool : { TCL::PoolChipsA, TCL::PoolTableCards })
            if (GameKits::SpawnPool* made = GameKits::PoolRegistry::TryGet(pool))
                GameKits::PoolRegistry::Remove(made);
        PlayerRegistry::GetInstance()->GetPlayers().clear();
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->seated = false;
        local->Number = -1;
        NetworkEvents::GetInstance()->Settings.reset();
        UIManager::GetInstance()->HideLoading(true);
        UIManager::GetInstance()->screenCounter = 0;
        UIManager::GetInstance()->layoutAdapter = nullptr;
    }
    api::Sprite* Face(int32_t rank, int32_t suit)
    {
        ScriptRef<api::Transform> face = table->cardLibrary->get_transform()->Find(ScriptStringNew(CardFaceName(rank, suit).c_str()).Get());
        return face ? face->GetComponent<ui::Image>()->get_sprite().Get() : nullptr;
    }
};

// The lines over the felt, built on a canvas of the game's size with every seat's parts shown
// (plate, cards, chips, results under the plate): each lies on the screen and clear of every
// seat. The "Waiting for the next hand" line lay over the lower seat's plate; the room's info
// lines (its best hands) over the upper left seat's plate and free-seat button.
TEST(TableBScene, TheLinesOverTheFeltLieClearOfEverySeat)
{
    for (const char* line : { "WaitNextHand", "Info" })
    {
        SCOPED_TRACE(line);
        LaidOutTableB laidOut;
        ASSERT_NE(laidOut.table, nullptr);
        ScriptRef<api::GameObject> canvas = laidOut.canvas;
        ScriptRef<api::Transform> placed = canvas->get_transform()->Find(ScriptStringNew(line).Get());
        ASSERT_TRUE(placed);
        const tabletest::Box box = tabletest::WorldBox(placed.Get());
        EXPECT_TRUE(tabletest::Inside(box, tabletest::WorldBox(canvas->get_transform().Get()))) << "the screen";
        size_t compared = 0;
        std::function<void(api::Transform*)> walk = [&](api::Transform* node) {
            if (node->GetComponent<ui::Image>() || node->GetComponent<ui::Text>() || node->GetComponent<ui::RawImage>())
            {
                ++compared;
                EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(node))) << Utf8(node->get_parent()->get_name()) << "/" << Utf8(node->get_name()) << " lies under it";
            }
            for (int32_t i = 0; i < node->get_childCount(); ++i)
                walk(node->GetChild(i).Get());
        };
        for (int32_t seat = 0; seat < kTableBSeatCount; ++seat)
        {
            SCOPED_TRACE(seat);
            ScriptRef<api::Transform> node = canvas->get_transform()->Find(ScriptStringNew(("Table/Seat" + std::to_string(seat)).c_str()).Get());
            ASSERT_TRUE(node);
            walk(node.Get());
        }
        EXPECT_GT(compared, 50u) << "the seats' graphics were read";
    }
}

// Every seat's trophy, plate and winner's frame lie on the screen, the trophy clear of the top-up
// panel at the upper right and of its seat's name and cards: over the plate's top right corner
// the upper right seat's lay under the panel and the right seat's ran past the screen's edge.
TEST(TableBScene, EverySeatsTrophyLiesOnTheScreenClearOfTheTopUpsAndItsNameAndCards)
{
    LaidOutTableB laidOut;
    ASSERT_NE(laidOut.table, nullptr);
    ScriptRef<api::GameObject> canvas = laidOut.canvas;
    api::Transform* screen = canvas->get_transform().Get();
    ScriptRef<api::Transform> topUps = screen->Find(ScriptStringNew("TopUps").Get());
    ASSERT_TRUE(topUps);
    for (int32_t seat = 0; seat < kTableBSeatCount; ++seat)
    {
        SCOPED_TRACE(seat);
        const std::string root = "Table/Seat" + std::to_string(seat) + "/";
        ScriptRef<api::Transform> trophy = screen->Find(ScriptStringNew((root + "Trophy").c_str()).Get());
        ASSERT_TRUE(trophy);
        const tabletest::Box box = tabletest::WorldBox(trophy.Get());
        EXPECT_TRUE(tabletest::Inside(box, tabletest::WorldBox(screen))) << "the screen";
        EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(topUps.Get()))) << "the top-up panel";
        // The plate and the winner's frame round it, with its lines under it, lie on the screen
        // too: the right seat's frame ran a pixel past the screen's edge.
        for (const char* part : { "Player", "Winner", "Winner/Win", "Winner/Gain" })
        {
            ScriptRef<api::Transform> node = screen->Find(ScriptStringNew((root + part).c_str()).Get());
            ASSERT_TRUE(node) << part;
            EXPECT_TRUE(tabletest::Inside(tabletest::WorldBox(node.Get()), tabletest::WorldBox(screen))) << part << " leaves the screen";
        }
        for (const char* part : { "Player/Name", "Card1", "Card2", "Card3", "Card4" })
        {
            ScriptRef<api::Transform> node = screen->Find(ScriptStringNew((root + part).c_str()).Get());
            ASSERT_TRUE(node) << part;
            EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(node.Get()))) << part;
        }
    }
}

// The folded top-up panel lies clear of every seat's plate (its name and figures), cards and bet,
// and the dealer's button, at any seat's place, lies on the screen beside its plate: clear of
// every seat's plate, name, cards and bet and of the panel. Two rows tall, the panel stood over
// the upper right seat's cards; the button over the plate's middle lay on the right seats' names.
TEST(TableBScene, TheTopUpsAndEverySeatsDealerButtonLieClearOfEverySeatsPlateAndCards)
{
    LaidOutTableB laidOut;
    ASSERT_NE(laidOut.table, nullptr);
    ScriptRef<api::GameObject> canvas = laidOut.canvas;
    api::Transform* screen = canvas->get_transform().Get();
    ScriptRef<api::Transform> topUps = screen->Find(ScriptStringNew("TopUps").Get());
    ASSERT_TRUE(topUps);
    const tabletest::Box panel = tabletest::WorldBox(topUps.Get());
    std::vector<std::pair<std::string, tabletest::Box>> seatParts;
    for (int32_t seat = 0; seat < kTableBSeatCount; ++seat)
        for (const char* part : { "Player", "Player/Name", "Player/Amount", "Card1", "Card2", "Card3", "Card4", "Backs", "Bet" })
        {
            const std::string path = "Table/Seat" + std::to_string(seat) + "/" + part;
            ScriptRef<api::Transform> node = screen->Find(ScriptStringNew(path.c_str()).Get());
            ASSERT_TRUE(node) << path;
            seatParts.emplace_back(path, tabletest::WorldBox(node.Get()));
        }
    for (const auto& [path, box] : seatParts)
        EXPECT_TRUE(tabletest::Apart(panel, box)) << "the top-up panel over " << path;
    for (int32_t seat = 0; seat < kTableBSeatCount; ++seat)
    {
        SCOPED_TRACE(seat);
        ScriptRef<api::Transform> anchor = screen->Find(ScriptStringNew(("Table/Seat" + std::to_string(seat) + "/DealerAnchor").c_str()).Get());
        ASSERT_TRUE(anchor);
        const tabletest::Box button = tabletest::WorldBox(anchor.Get());
        EXPECT_TRUE(tabletest::Inside(button, tabletest::WorldBox(screen))) << "the screen";
        EXPECT_TRUE(tabletest::Apart(button, panel)) << "the top-up panel";
        for (const auto& [path, box] : seatParts)
            EXPECT_TRUE(tabletest::Apart(button, box)) << path;
    }
}

// Open, the raise panel takes the turn's buttons' place: none of them shows beside it (they
// showed through its window, a ghost "Fold" under its presets, a second "Raise" by its own); its
// close brings them back for the turn, and the next turn shows them whatever the panel did.
TEST(TableBScene, TheOpenRaisePanelHidesTheTurnsButtonsUntilItCloses)
{
    LaidOutTableB laidOut;
    ASSERT_NE(laidOut.table, nullptr);
    auto room = std::make_shared<RoomSettings>();
    room->FirstHigh = 100;
    std::shared_ptr<RoomSettings> before = NetworkEvents::GetInstance()->Settings;
    NetworkEvents::GetInstance()->Settings = room;
    api::Transform* screen = laidOut.canvas->get_transform().Get();
    ScriptRef<api::Transform> actions = screen->Find(ScriptStringNew("Actions").Get());
    ScriptRef<api::Transform> window = screen->Find(ScriptStringNew("RaisePanel/Window").Get());
    ASSERT_TRUE(actions && window);
    auto buttonsShown = [&] {
        std::vector<bool> shown;
        for (const char* button : { "Fold", "Call", "Raise" })
            shown.push_back(actions->Find(ScriptStringNew(button).Get())->get_gameObject()->get_activeSelf());
        return shown;
    };
    const std::vector<bool> all(3, true), none(3, false);
    ASSERT_EQ(buttonsShown(), all);
    laidOut.table->OpenRaisePanel();
    EXPECT_TRUE(laidOut.table->raisePanel->get_gameObject()->get_activeSelf());
    EXPECT_EQ(buttonsShown(), none) << "a button shows beside the open panel";
    window->Find(ScriptStringNew("Close").Get())->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_FALSE(laidOut.table->raisePanel->get_gameObject()->get_activeSelf());
    EXPECT_EQ(buttonsShown(), all) << "the close left the turn without its buttons";
    // The confirm takes the panel down too: a raise the server refuses leaves the turn on, and
    // its buttons come back with it.
    laidOut.table->OpenRaisePanel();
    window->Find(ScriptStringNew("Confirm").Get())->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_FALSE(laidOut.table->raisePanel->get_gameObject()->get_activeSelf());
    EXPECT_EQ(buttonsShown(), all) << "the confirm left the turn without its buttons";
    NetworkEvents::GetInstance()->Settings = before;
}

// The raise panel lies in place of the turn's buttons, over all of them (its window hides them),
// on the screen, and clear of every seat's plate, cards, backs and bet: the kit's panel of its
// own size, over the buttons, lay over the lower seat's plate.
TEST(TableBScene, TheRaisePanelLiesInPlaceOfTheTurnsButtonsClearOfEverySeat)
{
    LaidOutTableB laidOut;
    ASSERT_NE(laidOut.table, nullptr);
    ScriptRef<api::GameObject> canvas = laidOut.canvas;
    api::Transform* screen = canvas->get_transform().Get();
    ScriptRef<api::Transform> panel = screen->Find(ScriptStringNew("RaisePanel").Get());
    ScriptRef<api::Transform> window = screen->Find(ScriptStringNew("RaisePanel/Window").Get());
    ScriptRef<api::Transform> actions = screen->Find(ScriptStringNew("Actions").Get());
    ASSERT_TRUE(panel && window && actions);
    const tabletest::Box box = tabletest::WorldBox(panel.Get());
    EXPECT_TRUE(tabletest::Inside(box, tabletest::WorldBox(screen))) << "the screen";
    EXPECT_TRUE(tabletest::Inside(tabletest::WorldBox(window.Get()), box)) << "the window";
    for (const char* button : { "Fold", "Call", "Raise" })
    {
        ScriptRef<api::Transform> under = actions->Find(ScriptStringNew(button).Get());
        ASSERT_TRUE(under) << button;
        EXPECT_TRUE(tabletest::Inside(tabletest::WorldBox(under.Get()), tabletest::WorldBox(window.Get()))) << button << " shows beside the panel";
    }
    for (int32_t seat = 0; seat < kTableBSeatCount; ++seat)
        for (const char* part : { "Player", "Card1", "Card2", "Backs", "Bet", "ChipAnchor" })
        {
            ScriptRef<api::Transform> node = screen->Find(ScriptStringNew(("Table/Seat" + std::to_string(seat) + "/" + part).c_str()).Get());
            ASSERT_TRUE(node) << seat << " " << part;
            EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(node.Get()))) << "seat " << seat << "'s " << part << " lies under it";
        }
    // The turn's prompt over the buttons and the seated controls beside them (the auto play
    // switch, whose caption runs long in some languages) stay in view while the strip shows.
    for (const char* beside : { "Actions/TurnPrompt", "Seated", "Seated/Away" })
    {
        ScriptRef<api::Transform> node = screen->Find(ScriptStringNew(beside).Get());
        ASSERT_TRUE(node) << beside;
        EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(node.Get()))) << beside << " lies under it";
    }
    // Its own controls lie on its window, none over another.
    std::vector<std::pair<std::string, tabletest::Box>> controls;
    for (const char* name : { "Pot", "HalfPot", "ThreeQuarters", "ThreeStakes", "Amount", "Slider", "Confirm", "Close" })
    {
        ScriptRef<api::Transform> node = window->Find(ScriptStringNew(name).Get());
        ASSERT_TRUE(node) << name;
        const tabletest::Box at = tabletest::WorldBox(node.Get());
        EXPECT_TRUE(tabletest::Inside(at, tabletest::WorldBox(window.Get()))) << name;
        for (const auto& [other, there] : controls)
            EXPECT_TRUE(tabletest::Apart(at, there)) << name << " over " << other;
        controls.emplace_back(name, at);
    }
}

// The stakes' figures carry a caption of their own, the lobby's word for its blinds column: it
// stands on the figures' row (the stakes' lower line, under the room's name), left of them and
// clear of every other line at the upper left.
TEST(TableBScene, TheStakesCaptionStandsLeftOfTheFiguresOnTheirRow)
{
    LaidOutTableB laidOut;
    ASSERT_NE(laidOut.table, nullptr);
    ScriptRef<api::GameObject> canvas = laidOut.canvas;
    const auto find = [&](const char* name) { return canvas->get_transform()->Find(ScriptStringNew(name).Get()); };
    ScriptRef<api::Transform> caption = find("StakesCaption"), stakes = find("Stakes");
    ASSERT_TRUE(caption);
    ASSERT_TRUE(stakes);
    EXPECT_EQ(TextOf(caption->GetComponent<ui::Text>().Get()), Localization::Get(TCL::LocStakesCaption));
    const tabletest::Box at = tabletest::WorldBox(caption.Get()), figures = tabletest::WorldBox(stakes.Get());
    EXPECT_TRUE(tabletest::Inside(at, tabletest::WorldBox(canvas->get_transform().Get()))) << "the screen";
    EXPECT_LE(at.right, figures.left) << "left of the figures";
    EXPECT_GE(at.bottom, figures.bottom) << "on the figures' row";
    EXPECT_LT((at.bottom + at.top) / 2.0f, (figures.bottom + figures.top) / 2.0f) << "under the room's name";
    for (const char* other : { "Title", "TableName", "Info", "Stakes" })
    {
        SCOPED_TRACE(other);
        ScriptRef<api::Transform> line = find(other);
        ASSERT_TRUE(line);
        EXPECT_TRUE(tabletest::Apart(at, tabletest::WorldBox(line.Get())));
    }
}

// Every seat of nine posts a blind (its chip laid at the chip anchor, where the seat's thrown
// chips fly to) and raises, once or again and again in the round (its chips thrown, their tweens
// run to their end on the driven clock): each seat's chips and bet figure lie on the felt's cloth,
// off every seat's plate, name, avatar, figure and cards, off the board, the pots and every
// seat's dealer's button place, and off every other seat's bet. On the line toward the centre the
// right seat's chips flew onto its own plate and its figure met the plate's edge; the lower
// seat's figure lay on its cards; and each raise grew the pile two chips taller, until after a
// second raise some seats' piles reached a neighbour's figure or plate.
TEST(TableBScene, EverySeatsBetLiesOnTheFeltClearOfThePlatesCardsBoardPotsAndOtherBets)
{
    struct Case
    {
        const char* what;
        std::vector<double> raises; // each seat's bet after each raise, the last one its bet
    };
    for (const Case& c : { Case{ "a blind and a raise", { 10000.0 } }, Case{ "a blind and two raises", { 1000.0, 10000.0 } },
                           Case{ "a blind and five raises", { 300.0, 900.0, 2700.0, 5400.0, 10000.0 } } })
    {
        SCOPED_TRACE(c.what);
        ActiveSceneNamed scene(TCL::SceneTableA);
        BSceneFixture f;
        f.root->SetActive(true);
        f.scope.Frames(1, 0.1);
        for (int32_t seat = 0; seat < kTableBSeatCount; ++seat)
        {
            auto blind = Command(TCL::CmdPlayerBet);
            blind->Put(std::string(TCL::CardRank2), std::to_string(seat));
            blind->Put(std::string(TCL::CardRank3), 100.0);
            blind->Put(std::string(TCL::CardRank4), 9900.0);
            f.table->OnExtensionResponse(std::any(blind), TCL::ExtMessageFormat);
        }
        // The raises come round the table one after the other, each seat's chips landed before
        // its next.
        for (double bet : c.raises)
        {
            for (int32_t seat = 0; seat < kTableBSeatCount; ++seat)
            {
                auto raise = Command(TCL::LocBet);
                raise->Put(std::string(TCL::CardRank2), std::to_string(seat));
                raise->Put(std::string(TCL::CardRank3), bet);
                raise->Put(std::string(TCL::CardRank4), 10000.0 - bet);
                f.table->OnExtensionResponse(std::any(raise), TCL::ExtMessageFormat);
            }
            f.scope.Frames(40, 0.05);
        }

        api::Transform* screen = f.root->get_transform().Get();
        const auto box = [&](const std::string& path) {
            ScriptRef<api::Transform> node = screen->Find(ScriptStringNew(path.c_str()).Get());
            EXPECT_TRUE(node) << path;
            return node ? tabletest::WorldBox(node.Get()) : tabletest::Box{ 0.0f, 0.0f, 0.0f, 0.0f };
        };
        const tabletest::Box felt = box("Felt");
        std::vector<std::pair<std::string, tabletest::Box>> table;
        for (int32_t seat = 0; seat < kTableBSeatCount; ++seat)
            for (const char* part : { "Player", "Player/Name", "Player/Avatar", "Player/Amount", "Card1", "Card2", "Card3", "Card4", "Backs", "DealerAnchor" })
            {
                const std::string path = "Table/Seat" + std::to_string(seat) + "/" + part;
                table.emplace_back(path, box(path));
            }
        for (int32_t j = 0; j < 5; ++j)
            table.emplace_back("Board" + std::to_string(j), box("Table/Board/Board" + std::to_string(j)));
        for (int32_t p = 0; p < 3; ++p)
            table.emplace_back("Pot" + std::to_string(p), box("Table/Pots/Pot" + std::to_string(p)));

        // Each seat's bet: its figure and its chips, the blind's and the raises'.
        std::vector<std::vector<std::pair<std::string, tabletest::Box>>> bets(kTableBSeatCount);
        for (int32_t seat = 0; seat < kTableBSeatCount; ++seat)
        {
            SeatView* view = f.table->seats[size_t(seat)].Get();
            ASSERT_TRUE(view->betLabel->get_activeSelf()) << seat;
            EXPECT_EQ(TextOf(FirstChildText(view->betLabel.Get()).Get()), "10,000") << seat;
            bets[size_t(seat)].emplace_back("figure", tabletest::WorldBox(view->betLabel->get_transform().Get()));
            ScriptRef<api::Transform> stack = view->chipStack->get_transform();
            for (int32_t k = 0; k < stack->get_childCount(); ++k)
                if (stack->GetChild(k)->get_gameObject()->get_activeSelf())
                    bets[size_t(seat)].emplace_back("chip " + std::to_string(k), tabletest::WorldBox(stack->GetChild(k).Get()));
            // A raise's chips show however many came before.
            EXPECT_GE(bets[size_t(seat)].size(), 4u) << "seat " << seat << ": no pile of the bet's chips";
        }
        for (int32_t seat = 0; seat < kTableBSeatCount; ++seat)
        {
            SCOPED_TRACE(seat);
            for (const auto& [name, at] : bets[size_t(seat)])
            {
                EXPECT_TRUE(Kit::OnTableCloth(at.left, at.bottom, at.right, at.top, felt.left, felt.bottom, felt.right, felt.top)) << name << " off the cloth";
                for (const auto& [path, there] : table)
                    EXPECT_TRUE(tabletest::Apart(at, there)) << name << " over " << path;
                for (int32_t other = seat + 1; other < kTableBSeatCount; ++other)
                    for (const auto& [otherName, otherAt] : bets[size_t(other)])
                        EXPECT_TRUE(tabletest::Apart(at, otherAt)) << name << " over seat " << other << "'s " << otherName;
            }
        }
    }
}

// Each seat of nine as a pot's winner at the showdown: its two shown cards, turned up, grown and
// lifted over its plate, lie on the screen, clear of every other seat's plate, of the board, the
// hand's name and the top bar (the balance, the top-up panel and the header's buttons). Lifted by
// its seat's row, the right seat's cards stood over the upper right seat's plate (its "FOLD"
// and stack) and that seat's over the balance and the top-up panel.
TEST(TableBScene, EveryWinnersShownCardsStandClearOfTheOtherSeatsTheBoardAndTheTopBar)
{
    for (int32_t winner = 0; winner < kTableBSeatCount; ++winner)
    {
        SCOPED_TRACE("winner at seat " + std::to_string(winner));
        ActiveSceneNamed scene(TCL::SceneTableA);
        BSceneFixture f(false, true);
        f.root->SetActive(true);
        f.scope.Frames(1, 0.1);
        // The figures the showdown counts from read as numbers, as a seated table shows them.
        f.table->balanceText->set_text(ScriptStringNew(TCL::TextZeroAmount).Get());
        for (const ScriptRef<SeatView>& seat : f.table->seats)
            seat->amountLabel->set_text(ScriptStringNew(TCL::TextZeroAmount).Get());
        for (const ScriptRef<PotView>& pot : f.table->potViews)
            pot->amountText->set_text(ScriptStringNew(TCL::TextZeroAmount).Get());
        auto result = std::make_shared<LegacyDataObject>();
        result->Put(std::string(TCL::CardRank2), LegacyValue(3.0));
        result->Put(std::string(TCL::CardRank3), LegacyValue(std::string("1")));
        result->Put(std::string(TCL::CardRank4), LegacyValue(double(winner)));
        result->Put(std::string(TCL::CardRank5), LegacyValue(1200.0));
        result->Put(std::string(TCL::CardRank6), LegacyValue(std::string("Ace")));
        result->Put(std::string(TCL::CardRank7), LegacyValue(std::string("Spades")));
        result->Put(std::string(TCL::CardRank8), LegacyValue(std::string("King")));
        result->Put(std::string(TCL::CardRank9), LegacyValue(std::string("Hearts")));
        result->Put(std::string(TCL::KeyHandText), LegacyValue(std::string("")));
        result->Put(std::string(TCL::KeyWonAmount), LegacyValue(200.0));
        result->Put(std::string(TCL::KeyBonusAmount), LegacyValue(0.0));
        auto showdown = Command(TCL::TextWinners);
        showdown->Put(std::string(TCL::CardRank2), LegacyValue(result));
        showdown->Put(std::string(TCL::CardRank4), LegacyValue(2000.0));
        f.table->OnExtensionResponse(std::any(showdown), TCL::ExtMessageFormat);
        f.scope.Frames(10, 0.1);

        api::Transform* screen = f.canvas->get_transform().Get();
        const auto box = [&](const std::string& path) {
            ScriptRef<api::Transform> node = screen->Find(ScriptStringNew(path.c_str()).Get());
            EXPECT_TRUE(node) << path;
            return node ? tabletest::WorldBox(node.Get()) : tabletest::Box{ 0.0f, 0.0f, 0.0f, 0.0f };
        };
        std::vector<std::pair<std::string, tabletest::Box>> around;
        for (int32_t seat = 0; seat < kTableBSeatCount; ++seat)
            if (seat != winner)
                around.emplace_back("seat " + std::to_string(seat) + "'s plate", box("Table/Seat" + std::to_string(seat) + "/Player"));
        for (const char* part : { "Table/Board", "Table/HandName", "Balance", "TopUps", "ChatButton", "Captures", "Sound" })
            around.emplace_back(part, box(part));
        SeatView* seat = f.table->seats[size_t(winner)].Get();
        for (int32_t c = 2; c < 4; ++c)
        {
            SCOPED_TRACE("card " + std::to_string(c + 1));
            ASSERT_TRUE(seat->cards[size_t(c)]->get_activeInHierarchy());
            const tabletest::Box card = tabletest::WorldBox(seat->cards[size_t(c)]->get_transform().Get());
            EXPECT_TRUE(tabletest::Inside(card, tabletest::WorldBox(screen))) << "off the screen";
            for (const auto& [what, there] : around)
                EXPECT_TRUE(tabletest::Apart(card, there)) << "over " << what;
        }
    }
}

TEST(TableBScene, EverySeatCarriesThePartsTheControllerReaches)
{
    BSceneFixture f;
    ASSERT_EQ(f.table->seats.size(), size_t(kTableBSeatCount));
    EXPECT_EQ(f.table->cardLibrary->get_transform()->get_childCount(), 52);
    EXPECT_EQ(f.table->boardCards->get_transform()->get_childCount(), 5);
    for (const ScriptRef<SeatView>& seat : f.table->seats)
    {
        SCOPED_TRACE(seat->seatIndex);
        for (api::GameObject* part : { seat->cards[0].Get(), seat->cards[1].Get(), seat->cards[2].Get(), seat->cards[3].Get(), seat->cardBacks.Get(), seat->sitButton.Get(), seat->occupiedMarker.Get(),
                                       seat->timerNode.Get(), seat->winnerNode.Get(), seat->winnerBadge.Get(), seat->foldMarker.Get(), seat->betLabel.Get(),
                                       seat->chipStack.Get(), seat->chipPrefab.Get(), seat->chipSprites.Get() })
            EXPECT_TRUE(IsAlive(part));
        EXPECT_TRUE(IsAlive(seat->dealerAnchor.Get()));
        EXPECT_TRUE(IsAlive(seat->timerRing.Get()));
        EXPECT_TRUE(IsAlive(seat->avatar.Get()));
        EXPECT_EQ(seat->cardBacks->get_transform()->get_childCount(), 2);
        EXPECT_TRUE(IsAlive(FirstChildText(seat->betLabel.Get()).Get()));
        EXPECT_TRUE(IsAlive(FirstChildText(seat->sitButton.Get()).Get()));
    }
    // The top-up choices' amounts are on their label children.
    for (ui::Toggle* toggle : { f.table->topUpToggle1.Get(), f.table->topUpToggle2.Get(), f.table->topUpToggle3.Get() })
        EXPECT_TRUE(toggle->get_transform()->Find(ScriptStringNew(TCL::ChildLabel).Get()));
}

TEST(TableBScene, TheSceneStartsSeatsTheLocalPlayerAndShowsTheOwnCardsAndTheFlop)
{
    BSceneFixture f;
    LogCapture log;
    f.root->SetActive(true);
    f.scope.Frames(1, 0.1);
    EXPECT_EQ(TextOf(f.table->tableNameText.Get()), "Room");
    EXPECT_EQ(f.table->potViews.size(), 3u);

    auto seated = Command(TCL::CmdPlayerSat);
    seated->Put(std::string(TCL::KeyEvent), std::string(TCL::KeySeatNumber));
    seated->Put(std::string(TCL::CardRank2), std::string("me"));
    seated->Put(std::string(TCL::CardRank4), 1000.0);
    seated->Put(std::string(TCL::CardRank5), std::string("0"));
    seated->Put(std::string(TCL::CardRank8), 9000.0);
    f.table->OnExtensionResponse(std::any(seated), TCL::ExtMessageFormat);
    SeatView* own = f.table->seats[0].Get();
    EXPECT_TRUE(own->occupiedMarker->get_activeSelf());
    EXPECT_EQ(TextOf(own->nameLabel.Get()), "me");

    auto cards = Command(TCL::CmdOwnCards);
    const char* const ownCards[5] = { "0", "13", "4", "12", "3" };
    for (int k = 0; k < 5; ++k)
        cards->Put(std::to_string(k + 2), std::string(ownCards[k]));
    f.table->OnExtensionResponse(std::any(cards), TCL::ExtMessageFormat);
    EXPECT_EQ(own->cards[0]->GetComponent<ui::Image>()->get_sprite().Get(), f.Face(13, 4));
    EXPECT_EQ(own->cards[1]->GetComponent<ui::Image>()->get_sprite().Get(), f.Face(12, 3));

    auto flop = Command(TCL::CmdFlop);
    const char* const board[6] = { "1", "1", "6", "2", "11", "4" };
    for (int k = 0; k < 6; ++k)
        flop->Put(std::to_string(k + 2), std::string(board[k]));
    f.table->OnExtensionResponse(std::any(flop), TCL::ExtMessageFormat);
    ScriptRef<api::Transform> slots = f.table->boardCards->get_transform();
    const int32_t ranks[3] = { 1, 6, 11 }, suits[3] = { 1, 2, 4 };
    for (int j = 0; j < 5; ++j)
    {
        SCOPED_TRACE(j);
        ScriptRef<api::GameObject> slot = slots->GetChild(j)->get_gameObject();
        EXPECT_EQ(slot->get_activeSelf(), j < 3);
        if (j < 3)
        {
            EXPECT_EQ(slot->GetComponent<ui::Image>()->get_sprite().Get(), f.Face(ranks[j], suits[j]));
        }
    }
    std::vector<std::string> failures;
    for (const CapturedLog& entry : log.Entries())
        if (entry.type == kLogTypeException || entry.message.find("Exception") != std::string::npos)
            failures.push_back(entry.message);
    EXPECT_EQ(failures, std::vector<std::string>{});
}

// A hand won without a showdown writes every seat's name whole at its size: a long one, measured
// with a font of the game's metrics, stays in its name box and on its plate (its box shrinks and
// wraps it), where the seat's sitting wrote it cut.
using TableBSceneNames = tabletest::GameFontFixture;

TEST_F(TableBSceneNames, AHandWonWritesALongNameWholeAndItStaysOnThePlate)
{
    BSceneFixture f;
    f.root->SetActive(true);
    f.scope.Frames(1, 0.1);
    const std::string name = "bot2@Royal Flush";
    auto seated = Command(TCL::CmdPlayerSat);
    seated->Put(std::string(TCL::KeyEvent), std::string(TCL::KeySeatNumber));
    seated->Put(std::string(TCL::CardRank2), name);
    seated->Put(std::string(TCL::CardRank4), 1000.0);
    seated->Put(std::string(TCL::CardRank5), std::string("3"));
    seated->Put(std::string(TCL::CardRank8), 9000.0);
    f.table->OnExtensionResponse(std::any(seated), TCL::ExtMessageFormat);
    SeatView* seat = f.table->seats[3].Get();
    ASSERT_NE(TextOf(seat->nameLabel.Get()), name) << "the sitting writes the name cut";

    auto won = Command(TCL::CmdHandWon);
    won->Put(std::string(TCL::CardRank2), 3.0);
    won->Put(std::string(TCL::CardRank3), 1100.0);
    won->Put(std::string(TCL::CardRank4), 100.0);
    won->Put(std::string(TCL::CardRank5), 100.0);
    f.table->OnExtensionResponse(std::any(won), TCL::ExtMessageFormat);
    ui::Text* label = seat->nameLabel.Get();
    EXPECT_EQ(TextOf(label), name);
    EXPECT_EQ(label->get_fontSize(), 25);
    label->set_font(Font());
    const tabletest::Box drawn = tabletest::DrawnBox(label);
    EXPECT_GT(drawn.right, drawn.left) << "the name is drawn";
    EXPECT_TRUE(tabletest::Inside(drawn, tabletest::Grown(tabletest::WorldBox(label->get_transform().Get()), tabletest::kGlyphSlack))) << "the name's box";
    EXPECT_TRUE(tabletest::Inside(drawn, tabletest::WorldBox(seat->occupiedMarker->get_transform().Get()))) << "the plate";
}

// The turn's prompt is the answer's word over the call's amount, two lines: both lie in its box
// over the turn's buttons, clear of them. One line tall, the amount ran out of the box onto the
// buttons' edge.
TEST_F(TableBSceneNames, TheTurnPromptsTwoLinesLieInItsBoxOverTheButtons)
{
    BSceneFixture laidOut(false, true);
    laidOut.root->SetActive(true);
    laidOut.scope.Frames(1, 0.1);
    ui::Text* prompt = laidOut.table->turnPromptText.Get();
    prompt->set_font(Font());
    const std::string text = UpperCaseRoot(Localization::Get(TCL::LocCall)) + TCL::TextSeparator + "7,739";
    prompt->set_text(ScriptStringNew(text.c_str()).Get());
    const tabletest::DrawnLayout layout = tabletest::LaidOut(prompt);
    EXPECT_EQ(layout.lines, 2);
    EXPECT_EQ(layout.characters, int32_t(text.size())) << "every character is laid out";
    const tabletest::Box box = tabletest::WorldBox(prompt->get_transform().Get());
    EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(prompt), tabletest::Grown(box, tabletest::kGlyphSlack)));
    for (const char* button : { "Fold", "Call", "Raise" })
    {
        ScriptRef<api::Transform> node = laidOut.table->actionPanel->get_transform()->Find(ScriptStringNew(button).Get());
        ASSERT_TRUE(node) << button;
        EXPECT_TRUE(tabletest::Apart(tabletest::DrawnBox(prompt), tabletest::WorldBox(node.Get()))) << button;
    }
}

// The hand's number at the upper right ("#17") stands after its word ("Hand"), which shows only
// while a number does, on its line, on the screen and clear of the balance plate and the top-up
// panel over and under it: alone there, "#4" said nothing of what it counts.
TEST_F(TableBSceneNames, TheHandNumberStandsAfterItsCaption)
{
    const gametest::LoadedTexts texts("table_hand_caption,Hand\n");
    BSceneFixture f(false, true);
    f.root->SetActive(true);
    f.scope.Frames(1, 0.1);
    ui::Text* figure = f.table->handNumberText.Get();
    ScriptRef<api::Transform> caption = figure->get_transform()->Find(ScriptStringNew("Caption").Get());
    ASSERT_TRUE(caption) << "the hand's number has no caption";
    ScriptRef<ui::Text> word = caption->GetComponent<ui::Text>();
    ASSERT_TRUE(word);
    EXPECT_EQ(TextOf(word.Get()), "Hand");
    EXPECT_FALSE(caption->get_gameObject()->get_activeInHierarchy()) << "the word shows with no number";
    figure->set_font(Font());
    word->set_font(Font());
    api::Transform* screen = f.canvas->get_transform().Get();
    std::vector<std::pair<const char*, tabletest::Box>> around;
    for (const char* path : { "Balance", "TopUps" })
    {
        ScriptRef<api::Transform> node = screen->Find(ScriptStringNew(path).Get());
        ASSERT_TRUE(node) << path;
        around.emplace_back(path, tabletest::WorldBox(node.Get()));
    }
    for (const double hand : { 17.0, 123456.0 })
    {
        SCOPED_TRACE(hand);
        auto data = Command(TCL::CmdNewHand);
        data->Put(std::string(TCL::CardRank2), std::string("0"));
        data->Put(std::string(TCL::CardRank4), hand);
        f.table->OnExtensionResponse(std::any(data), TCL::ExtMessageFormat);
        f.scope.Frames(1, 0.1);
        ASSERT_EQ(TextOf(figure).rfind(TCL::NumberPrefix, 0), 0u) << "the number's own text changed: " << TextOf(figure);
        ASSERT_TRUE(caption->get_gameObject()->get_activeInHierarchy()) << "the number shows without its word";
        for (api::Transform* fitted : { figure->get_transform().Get(), caption.Get() })
            api::UI::LayoutRebuilder::ForceRebuildLayoutImmediate(static_cast<api::RectTransform*>(fitted));
        const tabletest::Box number = tabletest::DrawnBox(figure);
        const tabletest::Box before = tabletest::DrawnBox(word.Get());
        EXPECT_LE(before.right, number.left) << "the word does not stand before the number";
        EXPECT_LT(number.left - before.right, 8.0f) << "the word stands off from its number";
        EXPECT_TRUE(before.bottom < number.top && number.bottom < before.top) << "the word is not on the number's line";
        EXPECT_TRUE(tabletest::Inside(before, tabletest::WorldBox(screen))) << "the word off the screen";
        for (const auto& [what, box] : around)
        {
            EXPECT_TRUE(tabletest::Apart(before, box)) << what;
            EXPECT_TRUE(tabletest::Apart(number, box)) << what;
        }
    }
}

// The buy-in values' reply to the seat request opens the seat buy-in with the balance and the
// room's range (20 of its big stakes up to its top buy-in); the panel's close hides it through the
// table, and the buy-in dialog of the top-up button stays as it was.
TEST(TableBScene, TheBuyInValuesOpenTheSeatBuyInAndItsCloseHidesIt)
{
    BSceneFixture f;
    NetworkEvents::GetInstance()->Settings->SecondLow = 3000;
    f.root->SetActive(true);
    f.scope.Frames(1, 0.1);
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<api::Transform> panel = f.root->get_transform()->Find(ScriptStringNew("SeatBuyInPanel").Get());
    ASSERT_TRUE(panel) << "the scene holds the seat buy-in";
    ScriptRef<api::GameObject> shown = panel->Find(ScriptStringNew("Root").Get())->get_gameObject();
    ScriptRef<api::Transform> window = panel->Find(ScriptStringNew("Root/Window").Get());
    auto text = [&](const char* name) { return TextOf(window->Find(ScriptStringNew(name).Get())->GetComponent<ui::Text>().Get()); };

    f.table->sitPending = true;
    auto values = Command(TCL::CmdBuyInInfo);
    values->Put(std::string(TCL::CardRank2), 900.0);
    f.table->OnExtensionResponse(std::any(values), TCL::ExtMessageFormat);
    ASSERT_TRUE(FramesUntil(f.scope, [&] { return shown->get_activeInHierarchy(); }));
    EXPECT_TRUE(manager->IsPanelOpen(TCL::kSeatBuyInPanel));
    EXPECT_EQ(text("Balance"), "900");
    EXPECT_EQ(text("Minimum"), "400");
    EXPECT_EQ(text("Maximum"), "3,000");

    window->Find(ScriptStringNew("Close").Get())->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_TRUE(FramesUntil(f.scope, [&] { return !shown->get_activeSelf(); }));
    EXPECT_FALSE(manager->IsPanelOpen(TCL::kSeatBuyInPanel));
}

// The built table turns the screen to landscape on its way out through the interface layer's
// layout switcher: the local player who stood up and asked to leave is taken towards the lobby
// with landscape asked of the engine (the scene had no switcher, and the way out failed on it).
TEST(TableBScene, TheWayOutAfterStandingUpTurnsTheScreenThroughTheInterfaceLayersSwitcher)
{
    BSceneFixture f(true);
    gamecomponenttest::OrientationRequests orientations;
    ASSERT_TRUE(IsAlive(f.switcher.Get()));
    EXPECT_EQ(f.table->orientationSwitcher.Get(), f.switcher.Get());
    NetworkEvents* session = NetworkEvents::GetInstance();
    session->Leaving = false;
    GlobalSettings::leaveAfterStandUp = true;
    auto left = std::make_shared<LegacyDataObject>();
    left->Put(std::string(TCL::KeyEvent), std::string(TCL::CmdSeatLeft));
    left->Put(std::string(TCL::CardRank4), std::string("me"));
    f.table->OnExtensionResponse(std::any(left), TCL::ExtMessageFormat);
    EXPECT_TRUE(session->Leaving);
    EXPECT_EQ(GlobalSettings::nextScene, GameLiterals::Lobby::kLobbyScene);
    EXPECT_EQ(gamecomponenttest::OrientationRequests::Asked(), std::vector<int32_t>{ OrientationSwitcher::kScreenLandscapeLeft });
    session->Leaving = false;
    session->JoinedRoomId = -1;
    GlobalSettings::leaveAfterStandUp = false;
    GlobalSettings::nextScene.clear();
}
// A tap on a taken seat's plate opens the popup of the player sitting there, with the name and
// the balance the seat's reply gave; in remote-control mode the focus goes to the popup's close.
TEST(TableBScene, ATapOnATakenSeatOpensItsPlayersPopup)
{
    BSceneFixture f;
    LogCapture log;
    struct RemoteControl
    {
        RemoteControl() { GlobalSettings::inputFlag = true; }
        ~RemoteControl() { GlobalSettings::inputFlag = false; }
    } remote;
    f.root->SetActive(true);
    f.scope.Frames(1, 0.1);
    auto seated = Command(TCL::CmdPlayerSat);
    seated->Put(std::string(TCL::KeyEvent), std::string(TCL::KeySeatNumber));
    seated->Put(std::string(TCL::CardRank2), std::string("bob"));
    seated->Put(std::string(TCL::CardRank4), 800.0);
    seated->Put(std::string(TCL::CardRank5), std::string("4"));
    seated->Put(std::string(TCL::CardRank8), 5000.0);
    f.table->OnExtensionResponse(std::any(seated), TCL::ExtMessageFormat);
    SeatView* seat = f.table->seats[4].Get();
    ASSERT_TRUE(seat->occupiedMarker->get_activeSelf());
    ScriptRef<ui::Button> plate = seat->occupiedMarker->GetComponent<ui::Button>();
    ASSERT_TRUE(plate) << "a taken seat's plate takes taps";
    plate->get_onClick()->Invoke();
    TableViewB* popup = seat->infoView.Get();
    ASSERT_TRUE(IsAlive(popup)) << "the scene gives the seats their popup";
    EXPECT_TRUE(popup->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(TextOf(popup->infoNameText.Get()), "bob");
    EXPECT_EQ(TextOf(popup->infoBalanceText.Get()), "5,000");
    std::vector<std::string> failures;
    for (const CapturedLog& entry : log.Entries())
        if (entry.type == kLogTypeException || entry.message.find("Exception") != std::string::npos)
            failures.push_back(entry.message);
    EXPECT_EQ(failures, std::vector<std::string>{}) << "the focus place is found";
}

// The top-up choices colour their labels as one is chosen: the chosen one's label stands out, the
// others keep the common colour.
TEST(TableBScene, ChoosingATopUpMarksItsLabel)
{
    BSceneFixture f;
    f.root->SetActive(true);
    f.scope.Frames(1, 0.1);
    const api::Color common{ 115.0f / 255.0f, 101.0f / 255.0f, 173.0f / 255.0f, 1.0f };
    const api::Color chosen{ 181.0f / 255.0f, 231.0f / 255.0f, 247.0f / 255.0f, 1.0f };
    ui::Toggle* toggles[3] = { f.table->topUpToggle1.Get(), f.table->topUpToggle2.Get(), f.table->topUpToggle3.Get() };
    toggles[1]->set_isOn(true);
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const api::Color colour = toggles[i]->get_transform()->Find(ScriptStringNew(TCL::ChildLabel).Get())->GetComponent<ui::Text>()->get_color();
        const api::Color& expected = i == 1 ? chosen : common;
        EXPECT_NEAR(colour.r, expected.r, 1e-4);
        EXPECT_NEAR(colour.g, expected.g, 1e-4);
        EXPECT_NEAR(colour.b, expected.b, 1e-4);
    }
}

// The top-up panel shows folded: its caption over its top-up button, the three amounts hidden
// (they stood open whenever the panel showed, over the upper right seat's place). A tap on the
// caption opens them under the panel, a second folds them in again; a choice made while open
// stays chosen.
TEST(TableBScene, TheTopUpCaptionFoldsTheAmountsOutAndIn)
{
    BSceneFixture f;
    f.root->SetActive(true);
    f.scope.Frames(1, 0.1);
    f.table->topUpPanel->SetActive(true);
    ScriptRef<api::Transform> panel = f.table->topUpPanel->get_transform();
    auto amountsShown = [&] { return f.table->topUpToggle1->get_gameObject()->get_activeInHierarchy(); };
    EXPECT_FALSE(amountsShown()) << "the amounts show before their caption is tapped";
    ScriptRef<api::Transform> captionNode = panel->Find(ScriptStringNew("Caption").Get());
    ASSERT_TRUE(captionNode) << "the panel has no caption";
    ui::Button* caption = captionNode->GetComponent<ui::Button>().Get();
    ASSERT_NE(caption, nullptr);
    caption->get_onClick()->Invoke();
    EXPECT_TRUE(amountsShown());
    for (ui::Toggle* toggle : { f.table->topUpToggle1.Get(), f.table->topUpToggle2.Get(), f.table->topUpToggle3.Get() })
        EXPECT_TRUE(toggle->get_gameObject()->get_activeInHierarchy());
    f.table->topUpToggle3->set_isOn(true);
    caption->get_onClick()->Invoke();
    EXPECT_FALSE(amountsShown());
    EXPECT_TRUE(f.table->topUpToggle3->get_isOn()) << "folding the list in changed the choice";
    // The top-up button stays on the folded panel.
    EXPECT_TRUE(panel->Find(ScriptStringNew(TCL::ChildFocusTargetB).Get())->get_gameObject()->get_activeInHierarchy());
}

// The server's two notices show their messages; dismissing the top-up notice switches the top-up
// choices off and hides the charge line over the own seat, and dismissing the action notice (the
// buy-in panel gone with it) gives the remote control's focus back to the top-up button.
TEST(TableBScene, DismissingTheNoticesClearsTheTopUpChoicesAndFocusesTheTopUpButton)
{
    BSceneFixture f;
    struct RemoteControl
    {
        RemoteControl() { GlobalSettings::inputFlag = true; }
        ~RemoteControl() { GlobalSettings::inputFlag = false; }
    } remote;
    // The event system the remote control's focus moves in.
    f.scope.MakeObject("Events")->AddComponent<api::EventSystems::EventSystem>();
    f.root->SetActive(true);
    f.scope.Frames(1, 0.1);
    LogCapture log;
    UIManager* manager = UIManager::GetInstance();
    auto notice = [&](const char* text) {
        manager->messageCallback = nullptr;
        auto reply = Command(TCL::CmdNotice);
        reply->Put(std::string(TCL::CardRank2), std::string(text));
        f.table->OnExtensionResponse(std::any(reply), TCL::ExtMessageFormat);
        EXPECT_TRUE(bool(manager->messageCallback));
        return manager->messageCallback ? manager->messageCallback() : false;
    };
    f.table->topUpToggle2->set_isOn(true);
    f.table->chargeText->get_gameObject()->SetActive(true);
    EXPECT_TRUE(notice(TCL::CardRank2));
    for (ui::Toggle* toggle : { f.table->topUpToggle1.Get(), f.table->topUpToggle2.Get(), f.table->topUpToggle3.Get() })
        EXPECT_FALSE(toggle->get_isOn());
    EXPECT_FALSE(f.table->chargeText->get_gameObject()->get_activeSelf());

    EXPECT_TRUE(notice(TCL::LocActionNotice));
    ScriptRef<api::EventSystems::EventSystem> events = api::EventSystems::EventSystem::get_current();
    ASSERT_TRUE(IsAlive(events.Get()));
    ScriptRef<api::GameObject> focused = events->get_currentSelectedGameObject();
    ASSERT_TRUE(IsAlive(focused.Get()));
    EXPECT_EQ(Utf8(focused->get_name().Get()), TCL::ChildFocusTargetB);
    EXPECT_EQ(focused->get_transform()->get_parent().Get(), f.table->topUpPanel->get_transform().Get());
    std::vector<std::string> failures;
    for (const CapturedLog& entry : log.Entries())
        if (entry.type == kLogTypeException || entry.message.find("Exception") != std::string::npos)
            failures.push_back(entry.message);
    EXPECT_EQ(failures, std::vector<std::string>{});
}

// The hand snapshots open in the picture panel the scene places, from its captures button.
TEST(TableBScene, TheHandSnapshotsOpenInThePicturePanel)
{
    BSceneFixture f;
    f.root->SetActive(true);
    tabletest::ExpectHistoryOpensInPicturePanel(
        f.table->handHistory, [&] { tabletest::ClickCapturesButton(f.root.Get()); },
        [&](double seconds) {
            for (double t = 0.0; t < seconds; t += 0.05)
                f.scope.Frame(0.05);
        });
}

// The scene built for "alice", signed in on a local server and in its table room.
struct ServedBScene : ServedTableSession
{
    ScriptRef<api::GameObject> root;
    TableControllerB* table = nullptr;

    ServedBScene()
    {
        auto room = std::make_shared<RoomSettings>();
        room->Name = "Room";
        room->FirstLow = 10;
        room->FirstHigh = 20;
        NetworkEvents::GetInstance()->Settings = room;
        scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
        root = scope.MakeObject("Table1 Screen");
        root->SetActive(false);
        table = BuildTableBScreen(root.Get(), root.Get());
        root->SetActive(true);
        scope.Frames(1, 0.1);
    }
    ~ServedBScene()
    {
        table->RemoveServerListeners();
        GameKits::KillAllTweens();
        for (const char* pool : { TCL::PoolChipsA, TCL::PoolTableCards })
            if (GameKits::SpawnPool* made = GameKits::PoolRegistry::TryGet(pool))
                GameKits::PoolRegistry::Remove(made);
    }
    void Click(api::GameObject* under, const char* name)
    {
        ScriptRef<api::Transform> button = under->get_transform()->Find(ScriptStringNew(name).Get());
        ASSERT_TRUE(button) << "the scene places " << name;
        button->GetComponent<ui::Button>()->get_onClick()->Invoke();
    }
    float ChatScale() { return table->chatPanel->get_transform()->get_localScale().x; }
};

// The chat button at the top right opens the chat line (it grows from nothing), its send button
// carries the typed text to the table's room on the server and empties the line, and the chat
// button closes the line again.
TEST(TableBScene, TheChatLineOpensFromItsButtonAndSendsToTheRoom)
{
    ServedBScene f;
    EXPECT_EQ(f.ChatScale(), 0.0f) << "the chat line starts closed";
    f.Click(f.root.Get(), "ChatButton");
    for (int i = 0; i < 20; ++i)
        f.scope.Frame(0.05);
    EXPECT_NEAR(f.ChatScale(), 1.0f, 1e-3);
    f.table->chatInput->set_text(ScriptStringNew("hello table").Get());
    f.Click(f.table->chatPanel.Get(), "Send");
    EXPECT_TRUE(FramesUntil(f.scope, [&] {
        for (const std::string& message : f.server->LegacyRecord().messages)
            if (message.find("hello table") != std::string::npos)
                return true;
        return false;
    })) << "the server got the chat";
    EXPECT_EQ(Utf8(f.table->chatInput->get_text().Get()), "");
    f.Click(f.root.Get(), "ChatButton");
    for (int i = 0; i < 20; ++i)
        f.scope.Frame(0.05);
    EXPECT_NEAR(f.ChatScale(), 0.0f, 1e-3);
}

// The chat field's end of edit carries its line to the table's room when the edit ended with the
// submit key (Return, or the keypad's Enter), as the line stands; the same end of edit on a loss
// of focus sends nothing, so a line is never sent on blur nor twice.
TEST(TableBScene, TheChatFieldsSubmitSendsItsLineAndALossOfFocusDoesNot)
{
    gametest::InputScope keys;
    ServedBScene f;
    ui::InputField* field = f.table->chatInput.Get();
    field->set_text(ScriptStringNew("line one").Get());
    auto sent = [&] {
        size_t count = 0;
        for (const std::string& message : f.server->LegacyRecord().messages)
            count += message.find("line one") != std::string::npos ? 1 : 0;
        return count;
    };
    struct Step
    {
        int32_t key; // held as the edit ends; 0: none (the field lost the focus)
        size_t sentAfter;
    };
    const Step steps[] = { { 0, 0 }, { 13, 1 }, { 0, 1 }, { 271, 2 } };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.key);
        if (step.key != 0)
            keys.input.SetKeyState(step.key, true);
        field->get_onEndEdit()->Invoke(field->get_text().Get());
        if (step.key != 0)
            keys.input.SetKeyState(step.key, false);
        if (step.sentAfter > 0)
        {
            EXPECT_TRUE(FramesUntil(f.scope, [&] { return sent() >= step.sentAfter; })) << "the server got the line";
        }
        for (int i = 0; i < 10; ++i)
            f.scope.Frame(0.02);
        EXPECT_EQ(sent(), step.sentAfter);
        EXPECT_EQ(Utf8(field->get_text().Get()), "line one") << "the submit leaves the line as it stands";
    }
}
} // namespace tablecontrollerbscenetests
