// The fifth room's reply handler on a six-seat table without a server: seats taken and left, the
// actions and their turn hand-off, the deals' cards and values, the showdown, the table helpers,
// and the replies that must end with one logged error rather than touch what the table lacks.
#include "Game/Rooms/Room5/RoomController5.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Tables/Shared/SeatOffsetTables.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyRoom.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace roomcontroller5repliestests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace F = GameLiterals::FifthRoom;
using Game::RoomController5;
using Game::SeatView;

// Exceptions count as errors here. No message is exempt, unlike in Failures, so a test that
// expects 0 from this count must not provoke the bets-opened line or a sound controller complaint.
size_t Errors(const LogCapture& logs)
{
    size_t count = 0;
    for (const CapturedLog& entry : logs.Entries())
        count += (entry.type == kLogTypeError || entry.type == kLogTypeException) ? 1 : 0;
    return count;
}
// Errors other than the bets-opened line, which the table logs at error level on purpose.
size_t Failures(const LogCapture& logs)
{
    // Two kinds of line are left out of the count. Searching with rfind from position 0 can match
    // at the start of the message alone, so the last condition is a prefix check on
    // "SoundController:". What does count is also printed, so that a wrong total can be read from
    // the test's output.
    size_t count = 0;
    for (const CapturedLog& entry : logs.Entries())
        if ((entry.type == kLogTypeError || entry.type == kLogTypeException) && entry.message != F::kBetsOpenedLog &&
            entry.message.rfind("SoundController:", 0) != 0)
        {
            ++count;
            std::printf("logged failure: %s\n", entry.message.c_str());
        }
    return count;
}
// Converts the label's script string to UTF-8 so it can be compared with plain literals. The
// reference is used unchecked, so the label must exist.
std::string Shown(const ScriptRef<ui::Text>& text) { return scriptapitest::Utf8(text->get_text()); }

// Six seats with every part the replies touch, five badges each, card faces for the codes 0 to
// 51, the table pool with a chip prefab, and "ann" as the local player (not seated).
struct Room5Table
{
    // Must stay the first member. Members are built in declaration order and destroyed in reverse,
    // so the script runtime is up before the initialiser of local asks for the registry singleton,
    // and it outlives the other members.
    gametest::GameScope scope;
    RoomController5* table = nullptr;
    ScriptRef<api::GameObject> faces;
    GameKits::SpawnPool* pool = nullptr;
    // The registry's own local player, not a copy: Reset writes to the object the registry
    // returns, and the tests read the effects of replies through this pointer.
    Game::LocalPlayerInfo* local = Game::PlayerRegistry::GetInstance()->GetLocalPlayer();
    // Shared with the global current table, so a test that loads more text into it changes what
    // the room reads from then on.
    std::shared_ptr<Game::LocalizationTable> texts = std::make_shared<Game::LocalizationTable>();

    // Makes an object through the scope and hangs it under the parent with its local placement
    // kept (the false). A null parent leaves it at the root.
    ScriptRef<api::GameObject> Child(const std::string& name, api::GameObject* parent)
    {
        ScriptRef<api::GameObject> child = scope.MakeObject(name.c_str());
        if (parent != nullptr)
            child->get_transform()->SetParent(parent->get_transform().Get(), false);
        return child;
    }
    ScriptRef<ui::Text> TextOn(const char* name, api::GameObject* parent) { return Child(name, parent)->AddComponent<ui::Text>(); }
    // Badges start hidden, so one found active after a reply was shown by that reply.
    ScriptRef<api::GameObject> Badge(const char* name, api::GameObject* parent)
    {
        ScriptRef<api::GameObject> badge = Child(name, parent);
        badge->SetActive(false);
        return badge;
    }

    Room5Table()
    {
        // Tweens are shared state outside any one table. Those left over from an earlier test go
        // before the singletons are cleared and new objects are built.
        GameKits::KillAllTweens();
        Reset();
        // Each row is a key and two language columns, and language 0 reads the first. The room
        // upper-cases some of these for its seat labels: "Call" is expected as "CALL" and "All in"
        // as "ALL IN", while "Your bet" is shown as written.
        texts->LoadText("key,a,b\nCheckPlaced,Check,\nCallPlaced,Call,\nBetPlaced,Bet,\nfold,Fold,\nFoldPlaced,Folded,\nroom5_allin,All in,\nroom5_your_bet,Your bet,\n");
        Game::Localization::CurrentTable = texts;
        Game::Localization::CurrentLanguage = 0;
        faces = Child("Faces", nullptr);
        // Makes 29 faces, codes 0 to 28, each with a new sprite of its own, so comparing sprite
        // pointers tells which face a card shows. Code 28 has a face too: the showdown test can
        // then tell a refused code from a face that is merely absent.
        for (int32_t code = 0; code <= 28; ++code)
            Child(Game::Room4FaceName(code), faces.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        // Registered under the room's table pool name, and kept here so that tests can ask which
        // chips are spawned or returned.
        pool = GameKits::PoolRegistry::Create(scope.MakeObject("Pool").Get(), F::kTablePool);
        ScriptRef<api::GameObject> chip = Child("Chip", nullptr);
        chip->AddComponent<ui::Image>();
        chip->SetActive(false);
        ScriptRef<api::GameObject> chipLooks = Child("ChipLooks", nullptr);
        for (int k = 0; k < 3; ++k)
            Child("Look", chipLooks.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        // The controller's object is switched on at the end of this constructor, after its seats,
        // panels, texts and pots have been wired.
        table = scope.AddScript<RoomController5>(gametest::GameClass("RoomController5"), false);
        for (int32_t i = 0; i < 6; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(gametest::GameClass("SeatView"));
            api::GameObject* at = seat->get_gameObject().Get();
            seat->nameLabel = TextOn("Name", at);
            seat->amountLabel = TextOn("Stack", at);
            seat->winText = TextOn("Won", at);
            seat->sitButton = Child("Sit", at);
            seat->occupiedMarker = Child("Player", at);
            seat->chipStack = Child("Chips", at);
            seat->timerRing = Child("Ring", at)->AddComponent<ui::Image>();
            seat->chipPrefab = chip;
            seat->chipSprites = chipLooks;
            // The bet label is a node with the text on a child. Its visibility is therefore
            // checked on the node and its amount through BetText.
            seat->betLabel = Child("Bet", at);
            TextOn("BetAmount", seat->betLabel.Get());
            seat->betLabel->SetActive(false);
            // Cards start hidden and carry an image, so a reply has to both set the face and
            // activate the object for a card to show.
            for (auto& card : seat->cards)
            {
                card = Child("Card", at);
                card->AddComponent<ui::Image>();
                card->SetActive(false);
            }
            for (auto& label : seat->labelledMarkers)
            {
                label = Child("Value", at);
                TextOn("Text", label.Get());
                label->SetActive(false);
            }
            seat->cardBacks = Child("Backs", at);
            seat->winnerNode = Child("Winner", at);
            seat->resultObject = Child("Result", at);
            seat->avatar = Child("Avatar", at)->AddComponent<ui::RawImage>();
            // Spreads the seats along x, 100 apart: index 3 sits at 300. No two seats share a
            // position.
            seat->get_transform()->set_localPosition(api::Vector3(100.0f * float(i), 0.0f, 0.0f));
            table->seats.emplace_back(seat);
            // Badges are matched to seats by index. Pushing one set in the same pass as its seat
            // keeps seatBadges[i] belonging to seats[i].
            Game::Room5SeatBadges badges;
            badges.bet = Badge("BetBadge", at);
            badges.call = Badge("CallBadge", at);
            badges.check = Badge("CheckBadge", at);
            badges.fold = Badge("FoldBadge", at);
            badges.allIn = Badge("AllInBadge", at);
            table->seatBadges.push_back(badges);
        }
        table->cardSprites = faces;
        table->actionPanel = Child("Actions", nullptr);
        table->preActionPanel = Child("PreActions", nullptr);
        // Hidden at the start, so that the seat-taken test can see the reply show it to a local
        // player who sits down.
        table->preActionPanel->SetActive(false);
        table->localBetText = TextOn("LocalBet", nullptr);
        table->localBetText->get_gameObject()->SetActive(false);
        table->balanceText = TextOn("Balance", nullptr);
        table->roundNumberText = TextOn("Round", nullptr);
        table->resultBanner = Child("Winner Panel", nullptr)->AddComponent<ui::Image>();
        table->resultText = TextOn(F::kWinnerTextChild, table->resultBanner->get_gameObject().Get());
        for (int k = 0; k < 3; ++k)
        {
            ScriptRef<Game::PotView> pot(scope.AddScript<Game::PotView>(gametest::GameClass("PotView")));
            pot->amountText = TextOn("PotAmount", pot->get_gameObject().Get());
            // Pots start with a readable "0" rather than an empty text, which is also what the
            // restore tests expect of a pot that received nothing.
            pot->amountText->set_text(ScriptStringNew("0").Get());
            pot->chipHolder = Child("PotChips", pot->get_gameObject().Get());
            table->potViews.push_back(pot);
        }
        // One frame of 0.02 s runs after the wired controller becomes active, so a test's first
        // reply does not meet a table that has yet to see a frame.
        table->get_gameObject()->SetActive(true);
        scope.Frame(0.02);
    }
    ~Room5Table()
    {
        // This body runs before the members are destroyed, so routines and tweens are stopped
        // while the labels, chips and pots they write to still exist. The global text table is
        // then released, and the shared players are put back for the next test.
        table->StopAllCoroutines();
        GameKits::KillAllTweens();
        Game::Localization::CurrentTable.reset();
        Reset();
    }
    // Static because it touches singletons alone. It runs at both ends of a table's life, so a
    // test neither inherits players, a seat or balances nor leaves them behind. The number -1
    // means not seated, the same value the table writes when the player stands up.
    static void Reset()
    {
        Game::PlayerRegistry* registry = Game::PlayerRegistry::GetInstance();
        registry->GetPlayers().clear();
        Game::LocalPlayerInfo* player = registry->GetLocalPlayer();
        player->seated = false;
        player->SetOption1(false);
        player->SetOption2(false);
        player->SetNumber(-1);
        player->SetAmount(0.0);
        player->SetAmount2(0.0);
        // The handler recognises the local player by this name, so the replies use "ann" wherever
        // they mean the local seat.
        player->SetName("ann");
        Game::UIManager::GetInstance()->HideLoading(true);
    }

    // Calls the handler directly and synchronously, so a reply's immediate effects can be checked
    // on the next line. std::any is read back by exact type, so the payload has to stay a shared
    // pointer to LegacyJsonObject. The parse result is not checked here, which lets a test pass a
    // document that is no object.
    void Reply(const std::string& json, const std::string& format = LegacyLiterals::kJsonFormat)
    {
        auto reply = std::make_shared<LegacyJsonObject>();
        reply->document.Parse(json.c_str());
        table->HandleExtensionResponse(std::any(reply), format);
    }
    // Time moves in steps of 0.02 s: 45 frames are 0.9 s, and the 80 used after most count-ups are
    // 1.6 s.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            scope.Frame(0.02);
    }
    // The local player seated at the index, as a taken seat leaves them.
    void SeatLocal(int32_t index, double chips)
    {
        // Being seated is recorded in four places that have to agree: the player's flag and
        // number, the table's chosen seat and the seat's stored name. They are written directly,
        // without a reply, so no buy-in leaves the balance and the name label stays empty.
        local->seated = true;
        local->SetNumber(index);
        local->SetAmount2(chips);
        table->chosenSeat = index;
        table->seats[size_t(index)]->storedName = "ann";
    }
    // Registers another player at a zero-based index. Option 1 is the folded flag. The chips are
    // left unset, so a stack amount found on the player later was written by the table.
    void AddPlayer(const char* name, int32_t index, bool folded = false)
    {
        auto player = std::make_shared<Game::PlayerInfo>(name);
        player->SetNumber(index);
        player->SetOption1(folded);
        Game::PlayerRegistry::GetInstance()->AddPlayer(player);
        table->seats[size_t(index)]->storedName = name;
    }
    // Seats are indexed from 0 here, while the seat, actor and next numbers in replies count from
    // 1: "seat":2 is Seat(1).
    SeatView& Seat(int index) { return *table->seats[size_t(index)]; }
    std::string Name(int index) { return Shown(Seat(index).nameLabel); }
    ui::Text* BetText(int index) { return Game::FirstChildText(Seat(index).betLabel.Get()).Get(); }
    // Looks the face up by its object name under the faces parent. The result is used unchecked,
    // so the code must be one of 0 to 28.
    api::Sprite* Face(int32_t code)
    {
        return faces->get_transform()->Find(ScriptStringNew(Game::Room4FaceName(code).c_str()).Get())->get_gameObject()->GetComponent<ui::Image>()->get_sprite().Get();
    }
    api::Sprite* CardSprite(int seat, int card) { return Seat(seat).cards[card]->GetComponent<ui::Image>()->get_sprite().Get(); }
    // Finds the seat whose turn clock is running, or -1 if none is. With more than one running,
    // the highest index is returned.
    int TimerSeat()
    {
        int running = -1;
        for (int s = 0; s < 6; ++s)
            if (Seat(s).timerSeconds > 0.0f)
                running = s;
        return running;
    }
};

// Six-entry lists in JSON.
std::string Six(const std::string& value) { return "[" + value + "," + value + "," + value + "," + value + "," + value + "," + value + "]"; }
// Builds an action reply with fixed call base and raise. The two lists are pasted in as they
// stand, so they must be valid JSON arrays. Action("CallPlaced", 2, 4, Six("0")) gives actor 2,
// next 4, callBase 50, raise 200, six bets of 0 and six stacks of 900; actor 2 is the seat at
// index 1.
std::string Action(const char* command, int actor, int next, const std::string& bets, const std::string& stacks = Six("900"))
{
    return std::string(R"({"_cmd":")") + command + R"(","actor":)" + std::to_string(actor) + R"(,"next":)" + std::to_string(next) +
           R"(,"callBase":50,"raise":200,"bets":)" + bets + R"(,"stacks":)" + stacks + "}";
}

// The same seat-taken reply is sent with one thing changed per case. What is ignored must be
// ignored quietly: a wrong format, a command in other letter case or a missing "_cmd" key leaves
// the seat empty and logs no error. An echo carries its command under "cmd", which is why it does
// not seat anyone.
TEST(RoomController5Replies, OnlyJsonRepliesWithACommandOfTheTableDoAnything)
{
    struct Case
    {
        const char* name;
        const char* json;
        const char* format;
        bool seated;
    } cases[] = {
        { "the command", R"({"_cmd":"SeatTaken","seat":2,"amount":500,"name":"bob"})", LegacyLiterals::kJsonFormat, true },
        { "another format", R"({"_cmd":"SeatTaken","seat":2,"amount":500,"name":"bob"})", "xml", false },
        { "another letter case", R"({"_cmd":"seattaken","seat":2,"amount":500,"name":"bob"})", LegacyLiterals::kJsonFormat, false },
        { "no command", R"({"seat":2,"amount":500,"name":"bob"})", LegacyLiterals::kJsonFormat, false },
        { "an echo of our own command", R"({"cmd":"SeatTaken","seat":2,"name":"bob"})", LegacyLiterals::kJsonFormat, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room5Table t;
        LogCapture logs;
        t.Reply(c.json, c.format);
        EXPECT_EQ(t.Seat(1).storedName, c.seated ? "bob" : "");
        EXPECT_EQ(Errors(logs), 0u);
    }
}

// One reply has to update the seat, the seat that held the name before, the stack's chips and the
// player. With a balance of 2000 and a buy-in of 500, the local player is left with 1500, while
// another player's buy-in leaves the local balance at 2000 and goes into the registry entry
// instead.
TEST(RoomController5Replies, ATakenSeatShowsItsPlayerOnThatSeatAlone)
{
    struct Case
    {
        const char* name;
        const char* player;
        double balanceAfter;
        // Also tells the two cases apart below: the player who is not added to the registry is the
        // local one, who must become seated and see the pre-action panel.
        bool registered;
    } cases[] = {
        { "the local player: the buy-in leaves the balance", "ann", 1500.0, false },
        { "another player joins the registry", "bob", 2000.0, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room5Table t;
        // The first amount is the balance away from the table; the second amount, checked further
        // down, is the chips on the seat.
        t.local->SetAmount(2000.0);
        t.Seat(4).storedName = c.player; // shown on another seat before
        t.Seat(4).occupiedMarker->SetActive(true);
        // The seat's stack holds a pooled chip and one the pool never spawned.
        api::Transform* stack = t.Seat(1).chipStack->get_transform().Get();
        ScriptRef<api::Transform> pooled = t.pool->Spawn(t.Seat(1).chipPrefab->get_transform().Get(), stack);
        ScriptRef<api::GameObject> foreign = t.scope.MakeObject("Foreign");
        foreign->get_transform()->SetParent(stack, false);
        // Capturing starts after the set-up, so the pool warnings looked for below can come from
        // the reply alone.
        LogCapture logs;
        t.Reply(std::string(R"({"_cmd":"SeatTaken","seat":2,"amount":500,"name":")") + c.player + R"(","avatar":"a7"})");
        EXPECT_TRUE(t.pool->IsDespawned(pooled.Get()));
        EXPECT_TRUE(foreign->get_activeSelf()) << "a chip the pool never spawned is skipped";
        EXPECT_FALSE(t.pool->IsDespawned(foreign->get_transform().Get()));
        EXPECT_FALSE(logs.Contains("is not an instance of this pool")) << "no despawn is asked of the pool for it";
        EXPECT_EQ(t.Seat(1).storedName, c.player);
        EXPECT_EQ(t.Name(1), c.player);
        EXPECT_EQ(Shown(t.Seat(1).amountLabel), Game::GameUtility::FormatNumber(500.0));
        EXPECT_TRUE(t.Seat(1).occupiedMarker->get_activeSelf());
        EXPECT_FALSE(t.Seat(1).sitButton->get_activeSelf());
        EXPECT_TRUE(t.table->seatBadges[1].occupied);
        EXPECT_EQ(t.Seat(4).storedName, "") << "the other seat holding the name is emptied";
        // The emptied seat does not offer its sit button in either case.
        EXPECT_FALSE(t.Seat(4).sitButton->get_activeSelf());
        EXPECT_DOUBLE_EQ(t.local->GetAmount(), c.balanceAfter);
        EXPECT_EQ(t.local->seated, !c.registered);
        EXPECT_EQ(t.table->preActionPanel->get_activeSelf(), !c.registered);
        Game::PlayerInfo* found = Game::PlayerRegistry::GetInstance()->FindPlayerByNumber(1);
        if (c.registered)
        {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->GetText1(), "a7");
            EXPECT_DOUBLE_EQ(found->GetAmount2(), 500.0);
        }
        else
        {
            EXPECT_EQ(t.local->GetNumber(), 1);
            EXPECT_DOUBLE_EQ(t.local->GetAmount2(), 500.0);
            // Once the local player sits, no seat may still offer to be taken, the vacated ones
            // included.
            for (int s = 0; s < 6; ++s)
                EXPECT_FALSE(t.Seat(s).sitButton->get_activeSelf()) << s;
        }
    }
}

// The refund is read from the seat's stack label, not from the player's stored chips: the player
// holds 700 in every case, yet a label of "0" or "-5" adds nothing. With "700" the balance goes
// from 1000 to 1700.
TEST(RoomController5Replies, TheLocalPlayerStandingUpGetsBackOnlyPositiveChips)
{
    struct Case
    {
        const char* stack;
        double balance;
    } cases[] = { { "700", 1700.0 }, { "0", 1000.0 }, { "-5", 1000.0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stack);
        Room5Table t;
        // Index 3 is the seat the reply calls 4.
        t.SeatLocal(3, 700.0);
        t.local->SetAmount(1000.0);
        t.AddPlayer("bob", 0);
        t.Seat(3).amountLabel->set_text(ScriptStringNew(c.stack).Get());
        t.Reply(R"({"_cmd":"SeatLeft","seat":4})");
        EXPECT_DOUBLE_EQ(t.local->GetAmount(), c.balance);
        EXPECT_FALSE(t.local->seated);
        EXPECT_EQ(t.local->GetNumber(), -1);
        EXPECT_EQ(t.table->chosenSeat, -1);
        EXPECT_EQ(t.Seat(0).storedName, "bob") << "a seat another player holds keeps its state";
        EXPECT_EQ(t.Seat(3).storedName, "");
    }
    // A fresh table without players: leaving an empty seat is a normal reply and must run through
    // without an error.
    Room5Table t;
    LogCapture logs;
    t.Reply(R"({"_cmd":"SeatLeft","seat":5})");
    EXPECT_EQ(Errors(logs), 0u) << "a seat without a registered player";
}

// Call, check, fold and all-in start no clock when the next seat is the actor, as 2 to 2 shows. A
// bet is different: 2 to 2 runs the ring at index 1. A next seat of 7 starts none, and an actor of
// 0 or 7 ends the reply before the hand-off, even though the next seat named is valid.
TEST(RoomController5Replies, AnActionHandsTheTurnOnUnlessTheNextSeatIsTheActor)
{
    struct Case
    {
        const char* command;
        int actor, next;
        int turn; // the seat whose ring runs afterwards, -1 none
    } cases[] = {
        { "CallPlaced", 2, 4, 3 }, { "CallPlaced", 2, 2, -1 }, { "CheckPlaced", 5, 6, 5 }, { "CheckPlaced", 5, 5, -1 },
        { "FoldPlaced", 1, 2, 1 }, { "FoldPlaced", 1, 1, -1 }, { "AllInPlaced", 3, 3, -1 }, { "BetPlaced", 2, 2, 1 },
        { "BetPlaced", 2, 7, -1 }, { "CallPlaced", 7, 1, -1 }, { "CallPlaced", 0, 1, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.actor) + " -> " + std::to_string(c.next));
        Room5Table t;
        LogCapture logs;
        t.Reply(Action(c.command, c.actor, c.next, Six("0")));
        // Three frames are 0.06 s, far less than the one-second wait of a round's first turn, so a
        // ring running now was started without that wait.
        t.Frames(3);
        EXPECT_EQ(t.TimerSeat(), c.turn);
        EXPECT_EQ(Failures(logs), 0u) << "an actor outside the six seats ends the reply quietly";
    }
}

// The round's first turn waits a second for the bets to fly to the pot; a turn handed on after
// an action starts at once, so the next player's ring runs with the server's clock.
TEST(RoomController5Replies, TheRoundsFirstTurnWaitsASecondAndAHandedOnTurnNone)
{
    // Each turn is looked at on both sides of the one-second mark, at 0.9 s and at 1.1 s. The
    // first look catches a delay that is missing or has crept into a hand-off, the second a ring
    // that was not started at all.
    struct Case
    {
        std::string reply;
        int turn;     // the seat whose ring runs
        bool delayed; // not yet 0.9 s after the reply
    };
    const Case cases[] = {
        { R"({"_cmd":"RoundStarted","pot":0,"names":[],"next":3})", 2, true },
        { R"({"_cmd":"BetsOpened","pot":0,"names":[],"next":5})", 4, true },
        { Action("CallPlaced", 2, 4, Six("0")), 3, false },
        { Action("FoldPlaced", 1, 2, Six("0")), 1, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply);
        Room5Table t;
        LogCapture logs;
        t.Reply(c.reply);
        t.Frames(45); // 0.9 s
        EXPECT_EQ(t.TimerSeat(), c.delayed ? -1 : c.turn);
        t.Frames(10); // 1.1 s
        EXPECT_EQ(t.TimerSeat(), c.turn);
    }
}

// The handler compares the reply's bet with the amount already shown on the seat. 300 against a
// shown 300 changes nothing, so the label reads CHECK and no chips fly; 300 against 100 is a real
// call. An empty text counts as 0, so a bet of 0 there is a check too.
TEST(RoomController5Replies, ACallThatChangesNoBetIsLabelledACheckAndMovesNoChips)
{
    struct Case
    {
        const char* name;
        const char* shownBet;
        double bet;
        const char* label;
        bool moved;
    } cases[] = {
        { "the bet already shown", "300", 300.0, "CHECK", false },
        { "no bet shown yet and none placed", "", 0.0, "CHECK", false },
        { "a new bet", "100", 300.0, "CALL", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room5Table t;
        t.AddPlayer("bob", 2);
        t.BetText(2)->set_text(ScriptStringNew(c.shownBet).Get());
        // The bet is cast to int because std::to_string of a double would write 300.000000. Actor
        // 3 is the seat at index 2, the one place in both lists that matters here.
        t.Reply(Action("CallPlaced", 3, 4, "[0,0," + std::to_string(int(c.bet)) + ",0,0,0]", "[0,0,800,0,0,0]"));
        EXPECT_EQ(t.Name(2), c.label);
        // Gives the chips 0.4 s to leave the pool before the spawned ones are counted.
        t.Frames(20);
        EXPECT_EQ(t.pool->SpawnedCount() > 0, c.moved);
        // The reply carries a stack of 800 in each case. When the bet is unchanged the table does
        // not store it, so the player keeps the 0 they were created with.
        EXPECT_EQ(Game::PlayerRegistry::GetInstance()->FindPlayerByNumber(2)->GetAmount2(), c.moved ? 800.0 : 0.0) << "the stack is kept only with a move";
        EXPECT_FALSE(Shown(ScriptRef<ui::Text>(t.BetText(2))).empty()) << "an empty bet text becomes the zero text";
    }
}

// A bet of 0 must leave the seat as it was: the name still reads "cara", the all-in mark stays off
// and the bet label stays hidden. With 400 all three change.
TEST(RoomController5Replies, AnAllInWithoutABetWritesNoLabelAndNoFlag)
{
    for (const int bet : { 0, 400 })
    {
        SCOPED_TRACE(bet);
        Room5Table t;
        t.Seat(1).nameLabel->set_text(ScriptStringNew("cara").Get());
        t.Reply(Action("AllInPlaced", 2, 3, "[0," + std::to_string(bet) + ",0,0,0,0]"));
        EXPECT_EQ(t.Name(1), bet > 0 ? "ALL IN" : "cara");
        EXPECT_EQ(t.Seat(1).allInMark, bet > 0);
        EXPECT_EQ(t.Seat(1).betLabel->get_activeSelf(), bet > 0);
    }
}

// The badge reply names the seat from 1, so "seat":3 is the local seat at index 2. Its clock stops
// for each of the five badges. The action panel goes away for call, check, fold and all-in but
// stays for a bet.
TEST(RoomController5Replies, BadgesShowOnTheirSeatAndTheLocalSeatsHideTheActionPanel)
{
    struct Case
    {
        const char* command;
        // A pointer to member, so that each row can name the badge it expects instead of needing a
        // branch in the loop.
        ScriptRef<api::GameObject> Game::Room5SeatBadges::*badge;
        bool hidesPanel;
    } cases[] = {
        { "BetBadgeShown", &Game::Room5SeatBadges::bet, false },     { "CallBadgeShown", &Game::Room5SeatBadges::call, true },
        { "CheckBadgeShown", &Game::Room5SeatBadges::check, true }, { "FoldBadgeShown", &Game::Room5SeatBadges::fold, true },
        { "AllInBadgeShown", &Game::Room5SeatBadges::allIn, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        Room5Table t;
        t.SeatLocal(2, 500.0);
        // The clock is set running first; otherwise the later check for 0 would hold without the
        // reply doing anything.
        t.Seat(2).StartTimer(10.0f);
        t.Reply(std::string(R"({"_cmd":")") + c.command + R"(","seat":3})");
        EXPECT_TRUE((t.table->seatBadges[2].*c.badge)->get_activeSelf());
        EXPECT_EQ(t.Seat(2).timerSeconds, 0.0f);
        EXPECT_EQ(t.table->actionPanel->get_activeSelf(), !c.hidesPanel);
    }
    Room5Table t;
    t.SeatLocal(2, 500.0);
    t.Reply(R"({"_cmd":"CallBadgeShown","seat":4})");
    EXPECT_TRUE(t.table->actionPanel->get_activeSelf()) << "another seat's badge leaves the panel";
}

// The lists are indexed by seat from 0, so the local player's entries are the second ones and
// bob's the fifth. Values are shown by their last digit: 17 becomes "7" and 4 stays "4". Bob's
// card codes are in the reply as well, and his cards must stay hidden.
TEST(RoomController5Replies, TheFirstDealShowsTheLocalCardsAndValuesModuloTen)
{
    Room5Table t;
    t.SeatLocal(1, 900.0);
    t.AddPlayer("bob", 4);
    t.Reply(R"({"_cmd":"InitialDeal","callBase":100,"raise":300,"firstValues":[0,17,0,0,5,0],"secondValues":[0,4,0,0,5,0],)"
            R"("cards1":[0,3,0,0,9,0],"cards2":[0,10,0,0,9,0],"cards3":[0,17,0,0,9,0],"stacks":[0,800,0,0,700,0],)"
            R"("bets":[0,100,0,0,0,0],"names":["","ann","","","bob",""]})");
    for (int k = 0; k < 3; ++k)
    {
        // The local cards were dealt as 3, 10 and 17, which is 3 + 7 * k for k from 0 to 2.
        EXPECT_EQ(t.CardSprite(1, k), t.Face(3 + 7 * k)) << k;
        EXPECT_TRUE(t.Seat(1).cards[k]->get_activeSelf()) << k;
        EXPECT_FALSE(t.Seat(4).cards[k]->get_activeSelf()) << "another player's cards stay hidden";
    }
    EXPECT_EQ(Shown(Game::FirstChildText(t.Seat(1).labelledMarkers[0].Get())), "7");
    EXPECT_EQ(Shown(Game::FirstChildText(t.Seat(1).labelledMarkers[1].Get())), "4");
    EXPECT_FALSE(t.Seat(1).cardBacks->get_activeSelf());
    EXPECT_EQ(Shown(t.Seat(1).amountLabel), "800") << "the stack as plain decimal text";
    EXPECT_EQ(Shown(t.Seat(4).amountLabel), "") << "no bet: the stack is not written";
    EXPECT_TRUE(t.table->localBetText->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Shown(t.table->localBetText), "Your bet" + std::string(F::kLocalBetSeparator) + "100");
    // Compared through the table's own minimum bet, so the expectation holds whatever that field
    // starts as: the reply's call base of 100 is raised by it.
    EXPECT_DOUBLE_EQ(t.table->callAmount, 100.0 + t.table->minimumBet);
    EXPECT_DOUBLE_EQ(t.table->minRaise, 300.0);
}

// The note under the table says the local player's bet in the betting round, as the hand goes:
// the first deal's ante, each of the seat's later bets, another seat's bet leaving it, none once
// the second betting round opens, the next bet there, and none after the table's reset.
TEST(RoomController5Replies, TheLocalBetNoteFollowsTheSeatsBetsInTheRound)
{
    // One table is carried through the whole hand, so the steps depend on their order and cannot
    // be run apart.
    Room5Table t;
    t.SeatLocal(1, 900.0);
    t.AddPlayer("bob", 4);
    const std::string names = R"("names":["","ann","","","bob",""])";
    // Ends with a comma because it is placed between the pot and the names in the final deal's
    // reply.
    const std::string deal4 = R"("firstValues":[0,1,0,0,0,0],"secondValues":[0,2,0,0,0,0],"cards1":[0,3,0,0,0,0],"cards2":[0,4,0,0,0,0],)"
                              R"("cards3":[0,5,0,0,0,0],"cards4":[0,6,0,0,0,0],)";
    // The bets in a reply are totals for the betting round, not additions. The seat at index 1
    // goes 10, 10 while another seat raises, 40, then 72. The final deal hides the note and the
    // count begins again, so the next bet of 20 is shown as 20 and not as 92.
    struct Step
    {
        const char* name;
        std::string reply;
        const char* note; // nullptr: hidden
    } steps[] = {
        { "the first deal's ante",
          R"({"_cmd":"InitialDeal","callBase":0,"raise":20,"firstValues":[0,1,0,0,0,0],"secondValues":[0,2,0,0,0,0],"cards1":[0,3,0,0,0,0],)"
          R"("cards2":[0,4,0,0,0,0],"cards3":[0,5,0,0,0,0],"stacks":[0,890,0,0,890,0],"bets":[0,10,0,0,10,0],)" + names + "}",
          "10" },
        { "another seat's raise", Action("BetPlaced", 5, 2, "[0,10,0,0,40,0]", "[0,890,0,0,860,0]"), "10" },
        { "the player's call", Action("CallPlaced", 2, 5, "[0,40,0,0,40,0]", "[0,860,0,0,860,0]"), "40" },
        { "the player's raise", Action("BetPlaced", 2, 5, "[0,72,0,0,40,0]", "[0,828,0,0,860,0]"), "72" },
        { "the second betting round", R"({"_cmd":"FinalDeal","pot":144,)" + deal4 + names + "}", nullptr },
        { "the player's bet there", Action("BetPlaced", 2, 5, "[0,20,0,0,0,0]", "[0,808,0,0,860,0]"), "20" },
        { "the table's reset", R"({"_cmd":"TableCleared"})", nullptr },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        t.Reply(step.reply);
        t.Frames(2);
        EXPECT_EQ(t.table->localBetText->get_gameObject()->get_activeSelf(), step.note != nullptr);
        if (step.note != nullptr)
        {
            EXPECT_EQ(Shown(t.table->localBetText), "Your bet" + std::string(F::kLocalBetSeparator) + step.note);
        }
    }
}

// A bets' collection still on its way when the hand is paid out (the showdown) or the table is
// reset leaves its pot off the felt: it landed after the payout and showed the hand's chips as a
// pot beside the winner's stack that holds them. A collection started after the payout shows.
TEST(RoomController5Replies, APotCollectedAfterTheHandsPayoutStaysOffTheFelt)
{
    // The collection is started with a wait of 1 s and the reply arrives after 0.2 s, while it is
    // still pending. The further 1.6 s are enough for it to land, so a pot still hidden then was
    // held back by the reply, not by time. The case with no reply shows that it would otherwise
    // appear.
    struct Case
    {
        const char* name;
        std::string between; // the reply while the collection waits (empty: none)
        bool shown;
    } cases[] = {
        { "nothing in between", "", true },
        { "the showdown", R"({"_cmd":"Showdown","winner":3,"noReveal":true,"pot":0,"winAmount":"10","names":["","","","dan","",""]})", false },
        { "the table's reset", R"({"_cmd":"TableCleared"})", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room5Table t;
        Game::PotView* pot = t.table->potViews[0].Get();
        // Hidden first, so that an active pot at the end means the collection showed it.
        pot->get_gameObject()->SetActive(false);
        t.table->StartCollectIntoPot(pot, 30.0, 1.0f);
        t.Frames(10);
        if (!c.between.empty())
            t.Reply(c.between);
        t.Frames(80);
        EXPECT_EQ(pot->get_gameObject()->get_activeSelf(), c.shown) << Shown(pot->amountText);
    }
    // After the payout the next collection shows its pot.
    Room5Table t;
    // Here the payout comes before the collection starts. A payout must cancel what was under way,
    // not the collections of the hand that follows.
    t.Reply(R"({"_cmd":"Showdown","winner":3,"noReveal":true,"pot":0,"winAmount":"10","names":["","","","dan","",""]})");
    Game::PotView* pot = t.table->potViews[1].Get();
    pot->get_gameObject()->SetActive(false);
    t.table->StartCollectIntoPot(pot, 30.0, 1.0f);
    t.Frames(120);
    EXPECT_TRUE(pot->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Shown(pot->amountText), "30");
}

// A showdown's winner is an index from 0, unlike the seats and actors of other replies: winner 0
// is Seat(0). The lists carry a seventh entry beyond the six seats. The first value 12 is shown as
// "2", and the seat whose status is "fold" keeps its cards hidden although codes were sent for it.
TEST(RoomController5Replies, TheShowdownRevealsCardsButLeavesTheNoCardCodeAndFoldedSeatsAndItsWinGoesWithTheHand)
{
    Room5Table t;
    t.AddPlayer("ann", 0);
    // Remembered to show that code 28 leaves the fourth card's image untouched rather than giving
    // it the face made for that code.
    api::Sprite* before = t.CardSprite(0, 3);
    t.Reply(R"({"_cmd":"Showdown","winner":0,"noReveal":false,"pot":0,"winAmount":"1500","firstValues":[12,3,0,0,0,0,0],)"
            R"("secondValues":[9,8,0,0,0,0,0],"cards1":[1,2,0,0,0,0,0],"cards2":[14,15,0,0,0,0,0],"cards3":[27,28,0,0,0,0,0],)"
            R"("cards4":[28,40,0,0,0,0,0],"statuses":["","fold","","","","",""],"names":["ann","bob","","","","",""]})");
    EXPECT_EQ(t.CardSprite(0, 0), t.Face(1));
    EXPECT_EQ(t.CardSprite(0, 2), t.Face(27));
    EXPECT_EQ(t.CardSprite(0, 3), before) << "code 28 is no card";
    EXPECT_FALSE(t.Seat(0).cards[3]->get_activeSelf());
    EXPECT_FALSE(t.Seat(1).cards[0]->get_activeSelf()) << "a folded seat shows nothing";
    EXPECT_EQ(Shown(Game::FirstChildText(t.Seat(0).labelledMarkers[0].Get())), "2");
    EXPECT_TRUE(t.Seat(0).winnerNode->get_activeSelf());
    EXPECT_FALSE(t.Seat(1).winnerNode->get_activeSelf());
    // The win amount arrives as text and is shown in the grouped number format.
    EXPECT_EQ(Shown(t.Seat(0).winText), Game::GameUtility::FormatNumber(1500.0));
    // The winner's mark and figure are this hand's: the table's reset for the next takes them down
    // (from the seat of a player still at the table too).
    t.Reply(R"({"_cmd":"TableCleared"})");
    t.scope.Frame(0.02);
    EXPECT_FALSE(t.Seat(0).winnerNode->get_activeInHierarchy()) << "the last hand's win of " << Shown(t.Seat(0).winText) << " still shows";
}

// With a pot of 0 the three pots all fly to the winner. With 800 the first two fly while the third
// stays to collect, and it ends at "800": the amount replaces its shown 250 and is not added to
// it.
TEST(RoomController5Replies, TheShowdownPotsGoToTheWinner)
{
    struct Case
    {
        const char* name;
        double pot;
        bool lastMoves;
    } cases[] = { { "no pot amount: every pot moves", 0.0, true }, { "a pot amount: the last pot collects it", 800.0, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room5Table t;
        for (const ScriptRef<Game::PotView>& pot : t.table->potViews)
            pot->amountText->set_text(ScriptStringNew("250").Get());
        t.Reply(std::string(R"({"_cmd":"Showdown","winner":3,"noReveal":true,"pot":)") + std::to_string(int(c.pot)) +
                R"(,"winAmount":"10","names":["","","","dan","",""]})");
        // The move routines are looked at straight after the reply, before a frame can run and
        // finish them.
        EXPECT_TRUE(t.table->potViews[0]->moveRoutine);
        EXPECT_TRUE(t.table->potViews[1]->moveRoutine);
        EXPECT_EQ(bool(t.table->potViews[2]->moveRoutine), c.lastMoves);
        t.Frames(80);
        if (!c.lastMoves)
        {
            EXPECT_EQ(Shown(t.table->potViews[2]->amountText), "800");
        }
    }
}

// The names and statuses have seven entries but the values and cards six. The empty seventh name
// means the hand is read as six seats; going by the length of the names would read a seventh value
// that is not there. Seat 5, the last one, must still be revealed.
TEST(RoomController5Replies, ASevenNameShowdownWithAnEmptyLastNameIsASixSeatOne)
{
    Room5Table t;
    LogCapture logs;
    t.Reply(R"({"_cmd":"Showdown","winner":1,"noReveal":false,"pot":0,"winAmount":"10","firstValues":[1,1,1,1,1,1],)"
            R"("secondValues":[1,1,1,1,1,1],"cards1":[1,1,1,1,1,1],"cards2":[1,1,1,1,1,1],"cards3":[1,1,1,1,1,1],"cards4":[1,1,1,1,1,1],)"
            R"("statuses":["","","","","","",""],"names":["a","b","c","d","e","f",""]})");
    EXPECT_EQ(Failures(logs), 0u);
    EXPECT_TRUE(t.Seat(5).cards[0]->get_activeSelf());
    EXPECT_TRUE(t.Seat(1).winnerNode->get_activeSelf());
}

// Actor 2 is the local seat at index 1, whose first card and value disappear with the fold. Actor
// 4 is bob at index 3, whose card and value stay. Both must end up flagged as folded and labelled
// so.
TEST(RoomController5Replies, AFoldHidesTheCardsOfTheLocalSeatOnly)
{
    for (const int actor : { 2, 4 })
    {
        SCOPED_TRACE(actor);
        Room5Table t;
        t.SeatLocal(1, 500.0);
        t.AddPlayer("bob", 3);
        // Both seats start with a card and a value showing, so the difference afterwards comes
        // from the fold.
        for (int s : { 1, 3 })
        {
            t.Seat(s).cards[0]->SetActive(true);
            t.Seat(s).labelledMarkers[0]->SetActive(true);
        }
        t.Reply(Action("FoldPlaced", actor, 6, Six("0")));
        const int seat = actor - 1;
        EXPECT_EQ(t.Seat(seat).cards[0]->get_activeSelf(), seat != 1);
        EXPECT_EQ(t.Seat(seat).labelledMarkers[0]->get_activeSelf(), seat != 1);
        // The local player was never added to the registry's list in this test, so the folded flag
        // is read from the local player object directly.
        Game::PlayerInfo* folded = seat == 1 ? static_cast<Game::PlayerInfo*>(t.local) : Game::PlayerRegistry::GetInstance()->FindPlayerByNumber(3);
        EXPECT_TRUE(folded->GetOption1()) << "the player at the seat is folded, the local player too";
        // The fold label reads the fold command's text, the room's key, not the older tables'.
        EXPECT_NE(Shown(t.Seat(seat).nameLabel).find("Folded"), std::string::npos) << Shown(t.Seat(seat).nameLabel);
    }
}

// Drives the bet update directly, with a seat index from 0, the bet and the stack. The parts share
// one table and run in order, so each begins with what the previous one left on the seats.
TEST(RoomController5Replies, TheSeatBetShowsTheBetOrReturnsTheChips)
{
    Room5Table t;
    t.AddPlayer("bob", 2);
    // A bet counts up from the shown amount; the stack from an empty text counts up from 0.
    t.BetText(2)->set_text(ScriptStringNew("100").Get());
    // The bet counts from 100 to 250 and the stack from 0 to 750. The label is shown at once,
    // while the final texts are checked after 1.6 s.
    t.table->UpdateSeatBet(2, 250.0, 750.0);
    EXPECT_TRUE(t.Seat(2).betLabel->get_activeSelf());
    t.Frames(80);
    EXPECT_EQ(Shown(ScriptRef<ui::Text>(t.BetText(2))), "250");
    EXPECT_EQ(Shown(t.Seat(2).amountLabel), "750");
    EXPECT_DOUBLE_EQ(Game::PlayerRegistry::GetInstance()->FindPlayerByNumber(2)->GetAmount2(), 750.0);

    // A bet of 0: the zero text, the node hidden, the pooled chips back.
    ScriptRef<api::Transform> chip = t.pool->Spawn(t.Seat(2).chipPrefab->get_transform().Get(), t.Seat(2).chipStack->get_transform().Get());
    t.table->UpdateSeatBet(2, 0.0, 750.0);
    EXPECT_EQ(Shown(ScriptRef<ui::Text>(t.BetText(2))), F::kZeroAmount);
    EXPECT_FALSE(t.Seat(2).betLabel->get_activeSelf());
    EXPECT_TRUE(t.pool->IsDespawned(chip.Get()));
    // Only the pool's chips: a child the pool did not spawn stays on the stack, and the pool is
    // not asked to take it back (it warned that the child is none of its instances).
    ScriptRef<api::GameObject> own = t.Child("Own", t.Seat(2).chipStack.Get());
    {
        // Captures in a block of its own so that the lines looked at come from this one update.
        LogCapture pooled;
        t.table->UpdateSeatBet(2, 0.0, 750.0);
        EXPECT_TRUE(own->get_activeSelf());
        EXPECT_FALSE(pooled.Contains("Own is not an instance")) << "the bet of 0 handed the pool a child it did not spawn";
    }

    // A seat without a player stores nothing and fails nothing.
    LogCapture logs;
    // Seat 5 has a seat view but no registered player, so there is nobody to store the 20 chips
    // on.
    t.table->UpdateSeatBet(5, 10.0, 20.0);
    EXPECT_EQ(Errors(logs), 0u);

    // A hidden stack label with no text gets the zero text (its count-up writes nothing there).
    t.Seat(3).amountLabel->set_text(ScriptStringNew("").Get());
    t.Seat(3).amountLabel->get_gameObject()->SetActive(false);
    t.table->UpdateSeatBet(3, 0.0, 500.0);
    t.Frames(80);
    EXPECT_EQ(Shown(t.Seat(3).amountLabel), F::kZeroAmount);
}

// The round's stacks come in the same batch as its last bet: the bet's count on the stack must
// not write the older amount over them when it ends.
TEST(RoomController5Replies, TheRoundsStacksStayOverTheLastBetsCount)
{
    // The call starts a count of the stack from 1,000 towards 800. After two frames the round
    // reset sets 1400 on the same label. After another 1.6 s the label must still read "1,400", so
    // the reset has to end the running count and not merely write over it.
    Room5Table t;
    t.AddPlayer("bob", 2);
    t.Seat(2).amountLabel->set_text(ScriptStringNew("1,000").Get());
    t.Reply(Action("CallPlaced", 3, 0, "[0,0,200,0,0,0]", "[0,0,800,0,0,0]"));
    t.Frames(2);
    t.Reply(R"({"_cmd":"RoundReset","names":["","","bob","","",""],"stacks":[0,0,1400,0,0,0]})");
    t.Frames(80);
    EXPECT_EQ(Shown(t.Seat(2).amountLabel), "1,400");
}

// The three labels start as "CALL". The two players still in the hand get their names back, the
// local one included although she is not in the registry's list, while the folded player's label
// is left as it is.
TEST(RoomController5Replies, RestoringNamesLeavesTheFoldedPlayersLabels)
{
    Room5Table t;
    t.AddPlayer("bob", 0);
    t.AddPlayer("cara", 4, true);
    t.SeatLocal(2, 100.0);
    for (int s : { 0, 2, 4 })
        t.Seat(s).nameLabel->set_text(ScriptStringNew("CALL").Get());
    t.table->RestoreSeatNames();
    EXPECT_EQ(t.Name(0), "bob");
    EXPECT_EQ(t.Name(2), "ann");
    EXPECT_EQ(t.Name(4), "CALL");
}

// Each bad reply must end with one logged failure: one, so that a single cause is not reported
// repeatedly, and not zero, so that it does not pass unnoticed. The cases cover seat numbers on
// both sides of 1 to 6, lists shorter than the index that is read, missing lists and a win amount
// that is not a number.
TEST(RoomController5Replies, ServerNumbersOutsideTheTableEndTheReplyWithOneError)
{
    struct Case
    {
        const char* name;
        std::string json;
    } cases[] = {
        { "a seat past the table", R"({"_cmd":"SeatTaken","seat":9,"amount":5,"name":"bob"})" },
        { "seat 0", R"({"_cmd":"SeatTaken","seat":0,"amount":5,"name":"bob"})" },
        { "a badge past the table", R"({"_cmd":"FoldBadgeShown","seat":7})" },
        { "a bets list shorter than the actor", Action("BetPlaced", 4, 5, "[0,0]") },
        { "no bets list", R"({"_cmd":"CallPlaced","actor":2,"next":3})" },
        { "a stacks list shorter than the names", R"({"_cmd":"RoundReset","names":["a","b","c"],"stacks":[1]})" },
        { "a deal without its card lists", R"({"_cmd":"Showdown","winner":0,"names":["a"],"statuses":[""],"winAmount":"1"})" },
        { "a winner past the table", R"({"_cmd":"Showdown","winner":6,"noReveal":true,"winAmount":"1","names":[]})" },
        { "a win amount that is no number", R"({"_cmd":"Showdown","winner":0,"noReveal":true,"winAmount":"lots","names":[]})" },
        { "a reply that is no object", R"([1,2])" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room5Table t;
        LogCapture logs;
        t.Reply(c.json);
        // A document that is an array has no command to look up, so it is ignored like a reply
        // without one, with no error. The other cases log one.
        EXPECT_EQ(Failures(logs), std::string(c.name) == "a reply that is no object" ? 0u : 1u);
    }
    // The steps before the failing one stay done.
    Room5Table t;
    // Two names but one stack: the first seat gets its 300 before the second seat's missing entry
    // stops the reply. The work already done is not rolled back.
    t.Reply(R"({"_cmd":"RoundReset","names":["a","b"],"stacks":[300]})");
    EXPECT_EQ(Shown(t.Seat(0).amountLabel), Game::GameUtility::FormatNumber(300.0));
}

TEST(RoomController5Replies, TheRoundCaptionBalanceAndWinnerPanel)
{
    Room5Table t;
    t.Reply(R"({"_cmd":"RoundNumber","round":12})");
    EXPECT_EQ(Shown(t.table->roundNumberText), std::string(F::kRoundCaption) + "12");
    // Of the three entries "cara" with 700 is shown: the first has an amount but no name, and bob
    // has an amount of 0.
    t.Reply(R"({"_cmd":"WinnerShown","names":["","bob","cara"],"amounts":[50,0,700]})");
    EXPECT_EQ(Shown(t.table->resultText), std::string("cara") + F::kWinnerSeparator + Game::GameUtility::FormatNumber(700.0));
    EXPECT_TRUE(t.table->resultBanner->get_gameObject()->get_activeSelf());
    // The balance arrives as text and the label counts to it, which is why it is read after 1.6 s.
    t.Reply(R"({"_cmd":"BalanceChanged","balance":"2500"})");
    t.Frames(80);
    EXPECT_EQ(Shown(t.table->balanceText), Game::GameUtility::FormatNumber(2500.0));
}
// The sender's name decides the seat. The local player's message appears while she is seated and
// nowhere when she is not; another player's goes to the seat of their registry entry; an unknown
// name reaches no seat.
TEST(RoomController5Replies, ARoomMessageShowsOnItsSendersSeat)
{
    struct Case
    {
        const char* sender;
        bool localSeated;
        int shownOn; // -1: nowhere
    } cases[] = { { "ann", true, 1 }, { "ann", false, -1 }, { "bob", false, 4 }, { "zed", true, -1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.sender) + (c.localSeated ? " (seated)" : ""));
        Room5Table t;
        for (int s = 0; s < 6; ++s)
        {
            // The shared table has no chat parts, so each seat is given its text and bubble here.
            t.Seat(s).chatText = t.TextOn("Chat", t.Seat(s).get_gameObject().Get());
            t.Seat(s).chatBubble = t.Child("Bubble", t.Seat(s).get_gameObject().Get())->AddComponent<ui::Image>();
        }
        if (c.localSeated)
            t.SeatLocal(1, 100.0);
        t.AddPlayer("bob", 4);
        t.table->OnRoomMessage("hello", c.sender, 7);
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ(Shown(t.Seat(s).chatText), s == c.shownOn ? "hello" : "") << s;
    }
}

// A limit below the number of seats cuts the list: 3 leaves three. A limit of 9 cannot add seats,
// and 0 is taken as no limit rather than as a table without seats.
TEST(RoomController5Replies, TheJoinedRoomsUserLimitTrimsTheSeats)
{
    struct Case
    {
        int32_t maxUsers;
        size_t seats;
    } cases[] = { { 3, 3 }, { 6, 6 }, { 9, 6 }, { 0, 6 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxUsers);
        Room5Table t;
        // Index 3 is the first seat to go under a limit of 3. The reference is taken before the
        // trim because afterwards the seat is no longer in the list.
        ScriptRef<SeatView> fourth = t.table->seats[3];
        // The joined room lives on a singleton, so it is reset right after the call and does not
        // reach the next case.
        Game::NetworkEvents::GetInstance()->JoinedRoom = std::make_shared<LegacyRoom>(5, "Table", c.maxUsers, 0, false, true, false, false);
        t.table->TrimSeats();
        Game::NetworkEvents::GetInstance()->JoinedRoom.reset();
        EXPECT_EQ(t.table->seats.size(), c.seats);
        // Destroyed objects are gone after the frame, so the seat's life is checked once one has
        // run.
        t.Frames(1);
        EXPECT_EQ(IsAlive(fourth.Get()), c.seats > 3) << "a seat past the limit is destroyed";
    }
    Room5Table t;
    t.table->TrimSeats();
    EXPECT_EQ(t.table->seats.size(), 6u) << "no joined room";
}
// ---- The table's opening ----

// A player at the seat index with the status text and stack, and two hidden card backs there.
void AddRestoredPlayer(Room5Table& t, const char* name, int32_t index, const char* status, double chips)
{
    // Unlike AddPlayer this leaves the seat's stored name empty, because the restore has to fill
    // the seat from the registry. The second text holds the status the restore turns into a label.
    auto player = std::make_shared<Game::PlayerInfo>(name);
    player->SetNumber(index);
    player->SetText2(status);
    player->SetAmount2(chips);
    Game::PlayerRegistry::GetInstance()->AddPlayer(player);
    // The holder and its three backs are all hidden, so the restore has to show both the holder
    // and the right backs.
    t.Seat(index).cardBacks->SetActive(false);
    for (int k = 0; k < 3; ++k)
        t.Child("Back", t.Seat(index).cardBacks.Get())->SetActive(false);
}
// True for exactly this picture: the holder and its first two backs active, the third hidden. It
// reads three children, so the seat must have been prepared by AddRestoredPlayer.
bool BacksShown(Room5Table& t, int index)
{
    api::Transform* backs = t.Seat(index).cardBacks->get_transform().Get();
    return t.Seat(index).cardBacks->get_activeSelf() && backs->GetChild(0)->get_gameObject()->get_activeSelf() &&
           backs->GetChild(1)->get_gameObject()->get_activeSelf() && !backs->GetChild(2)->get_gameObject()->get_activeSelf();
}

// Puts a room's state on the network singleton for the length of a scope and clears it on the way
// out. Create it after the table, whose scope starts the runtime; it is then also cleared before
// the table is torn down. A null info stands for a room without state.
struct RoomState
{
    explicit RoomState(std::shared_ptr<Game::RoomInfo> info, std::string caption = {})
    {
        Game::NetworkEvents::GetInstance()->RoomInfo = std::move(info);
        Game::NetworkEvents::GetInstance()->RoomCaption = std::move(caption);
    }
    ~RoomState()
    {
        Game::NetworkEvents::GetInstance()->RoomInfo.reset();
        Game::NetworkEvents::GetInstance()->RoomCaption.clear();
    }
};

// Status texts are matched exactly, letter case included: "bet" gives "+ BET", while "Bet" falls
// through to the player's name cut to 8. Every player who has not folded gets two card backs,
// since the first pot holds 300.
TEST(RoomController5Lifecycle, RestoringPlayersLabelsTheirStatusAndShowsCardBacksWhileAPotIsOn)
{
    struct Case
    {
        const char* status;
        const char* label; // the seat's name text after the restore; none: the cut name
        bool folded;
    } cases[] = {
        { "bet", "+ BET", false }, { "call", "CALL", false }, { "check", "CHECK", false }, { "allIn", "ALL IN", false },
        { "fold", "", true }, { "waiting", nullptr, false }, { "", nullptr, false }, { "Bet", nullptr, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        Room5Table t;
        RoomState room(std::make_shared<Game::RoomInfo>(Game::RoomInfo{ 12.0f, { 300.0, 0.0, 0.0 }, 100.0, 2000.0, 20.0, {} }));
        AddRestoredPlayer(t, "a-long-name", 3, c.status, 1250.0);
        // Given a number beforehand so that the later -1 proves the restore cleared it.
        t.local->SetNumber(2);
        t.table->RestoreTable();
        SeatView& seat = t.Seat(3);
        EXPECT_EQ(seat.storedName, "a-long-name");
        EXPECT_EQ(Shown(seat.amountLabel), Game::GameUtility::FormatNumber(1250.0));
        EXPECT_TRUE(seat.occupiedMarker->get_activeSelf());
        EXPECT_FALSE(seat.sitButton->get_activeSelf());
        EXPECT_EQ(seat.hasFolded, c.folded);
        if (!c.folded)
        {
            EXPECT_EQ(t.Name(3), c.label != nullptr ? std::string(c.label) : Game::GameUtility::TruncateText("a-long-name", 8));
        }
        EXPECT_EQ(BacksShown(t, 3), !c.folded) << "the first pot is on the table";
        EXPECT_EQ(t.local->GetNumber(), -1) << "the entering player is not seated";
        for (int s : { 0, 1, 2, 4, 5 })
            EXPECT_EQ(t.Name(s), "") << s;
    }
}

// Run with and without a room state on the same set-up, so that each value has a pair: what the
// state puts there, and what stays when it is absent. The player's seat, the balance and the room
// caption do not depend on the state and are expected alike in both runs.
TEST(RoomController5Lifecycle, TheRoomStateFillsPotsLimitsAndTextsAndItsAbsenceLeavesThem)
{
    for (const bool withState : { true, false })
    {
        SCOPED_TRACE(withState);
        Room5Table t;
        // The pots come from the container's children in order.
        ScriptRef<api::GameObject> container = t.Child("Pots", nullptr);
        std::vector<ScriptRef<Game::PotView>> pots;
        for (int k = 0; k < 3; ++k)
        {
            ScriptRef<Game::PotView> pot(t.scope.AddScript<Game::PotView>(gametest::GameClass("PotView")));
            pot->amountText = t.TextOn("PotAmount", pot->get_gameObject().Get());
            pot->amountText->set_text(ScriptStringNew("0").Get());
            pot->get_transform()->SetParent(container->get_transform().Get(), false);
            pots.push_back(pot);
        }
        // A fourth child without a pot component, which the collection of pots has to pass over.
        t.Child("NoPot", container.Get());
        t.table->potContainer = container;
        t.table->legendText = t.TextOn("Legend", nullptr);
        t.table->captionText = t.TextOn("Caption", nullptr);
        t.table->roomCaptionText = t.TextOn("RoomCaption", nullptr);
        // A distinct starting value: the state replaces it with 20, and without a state the 7 must
        // survive.
        t.table->minimumBet = 7.0;
        t.texts->LoadText("key,a,b\nCallPlaced,Call,\nroom5_legend_bet,Bet,\nroom5_legend_call,Call,\nroom5_legend_check,Check,\nroom5_legend_fold,Fold,\n");
        // A global that the table shows as the balance when it opens. It is set back to 0 at the
        // end of the test because it would otherwise carry over to later ones.
        Game::GlobalSettings::lastWinAmount = 4321.0;
        AddRestoredPlayer(t, "bob", 1, "call", 600.0);
        RoomState room(withState ? std::make_shared<Game::RoomInfo>(Game::RoomInfo{ 12.0f, { 300.0, 0.0, 50.0 }, 100.0, 2000.0, 20.0, {} })
                                 : nullptr,
                       "High stakes");
        t.table->RestoreTable();
        // The pots and the balance count up to their amounts, so the texts are read after 1.6 s.
        t.Frames(80);
        ASSERT_EQ(t.table->potViews.size(), 3u) << "a child without a pot view is no pot";
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(t.table->potViews[size_t(k)].Get(), pots[size_t(k)].Get());
        EXPECT_EQ(Shown(pots[0]->amountText), withState ? Game::GameUtility::FormatNumber(300.0) : "0");
        EXPECT_EQ(Shown(pots[1]->amountText), "0");
        EXPECT_EQ(Shown(pots[2]->amountText), withState ? Game::GameUtility::FormatNumber(50.0) : "0");
        EXPECT_EQ(t.table->minimumBet, withState ? 20.0 : 7.0);
        EXPECT_EQ(t.table->maxRaise, withState ? 2000.0 : 0.0);
        EXPECT_EQ(Shown(t.table->legendText), withState ? std::string("Bet") + F::kLegendSeparator + "Call" + F::kLegendSeparator + "Check" +
                                                              F::kLegendSeparator + "Fold"
                                                        : "");
        EXPECT_EQ(Shown(t.table->captionText), withState ? F::kCaptionLines : "");
        EXPECT_EQ(BacksShown(t, 1), withState) << "no room state, no pot on the table";
        EXPECT_EQ(Shown(t.table->balanceText), Game::GameUtility::FormatNumber(4321.0));
        EXPECT_EQ(Shown(t.table->roomCaptionText), "High stakes");
        EXPECT_EQ(t.Name(1), "CALL");
        // The turn length comes from the room state, 12 seconds here, and falls back to the room's
        // default without one.
        EXPECT_EQ(t.table->TurnSeconds(), withState ? 12.0f : F::kDefaultTurnSeconds);
    }
    Game::GlobalSettings::lastWinAmount = 0.0;
}

// A side pot restored with the main pot empty (its chips already paid out) is still collected.
TEST(RoomController5Lifecycle, EverySidePotThatHoldsChipsIsCollectedWithTheMainPotEmpty)
{
    // The amounts are 0, 40 and 50. A restore that stopped at an empty main pot would leave the
    // other two at "0", so each pot has to be judged by its own amount.
    Room5Table t;
    ScriptRef<api::GameObject> container = t.Child("Pots", nullptr);
    std::vector<ScriptRef<Game::PotView>> pots;
    for (int k = 0; k < 3; ++k)
    {
        ScriptRef<Game::PotView> pot(t.scope.AddScript<Game::PotView>(gametest::GameClass("PotView")));
        pot->amountText = t.TextOn("PotAmount", pot->get_gameObject().Get());
        pot->amountText->set_text(ScriptStringNew("0").Get());
        pot->get_transform()->SetParent(container->get_transform().Get(), false);
        pots.push_back(pot);
    }
    t.table->potContainer = container;
    RoomState room(std::make_shared<Game::RoomInfo>(Game::RoomInfo{ 12.0f, { 0.0, 40.0, 50.0 }, 100.0, 2000.0, 20.0, {} }), "Side pots");
    t.table->RestoreTable();
    t.Frames(80);
    EXPECT_EQ(Shown(pots[0]->amountText), "0");
    EXPECT_EQ(Shown(pots[1]->amountText), Game::GameUtility::FormatNumber(40.0));
    EXPECT_EQ(Shown(pots[2]->amountText), Game::GameUtility::FormatNumber(50.0));
}

// Kinds 14 and 17 show the game kind object; 3 and 0 do not. The stored effects setting is varied
// while the music setting stays on, which shows that the two mute flags are set from separate
// preferences.
TEST(RoomController5Lifecycle, StartShowsTheGameKindObjectAndTheStoredSoundSetting)
{
    struct Case
    {
        int32_t kind;
        const char* effects;
        bool kindShown;
    } cases[] = { { 14, "True", true }, { 17, "False", true }, { 3, "False", false }, { 0, "True", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // The table's scope starts the script runtime the singletons live in.
        Room5Table t;
        const gametest::SessionGameKind kind(c.kind);
        Game::CredentialStore* store = Game::CredentialStore::GetInstance();
        // The preferences belong to a singleton, so a copy is kept and put back at the end of the
        // case.
        const auto stored = store->values;
        store->values[Game::PreferenceSlot::EffectsOn] = c.effects;
        store->values[Game::PreferenceSlot::MusicOn] = "True";
        ScriptRef<api::GameObject> kindObject = t.Child("Kind", nullptr);
        kindObject->SetActive(false);
        t.table->gameKindObject = kindObject->get_transform();
        t.table->soundOnIcon = t.Child("SoundOn", nullptr);
        t.table->soundOffIcon = t.Child("SoundOff", nullptr);
        Game::UIManager* manager = Game::UIManager::GetInstance();
        // The manager outlives this table while the headers given to it below are owned by the
        // table's scope. Its own references are saved here and restored before the scope goes, or
        // it would keep pointing at destroyed objects.
        const ScriptRef<api::GameObject> parts[4] = { manager->headerObject1, manager->headerObject2, manager->headerObject3, manager->headerObject4 };
        for (ScriptRef<api::GameObject>* part : { &manager->headerObject1, &manager->headerObject2, &manager->headerObject3, &manager->headerObject4 })
            *part = t.Child("Header", nullptr);
        // The second header starts hidden and the other three shown, the reverse of what opening
        // the table must produce, so each of the four checks sees a change.
        manager->headerObject2->SetActive(false);
        // Called by hand because the icons, the kind object and the headers were attached after
        // the frame the shared table has already run.
        t.table->Start();
        const bool effectsOn = std::string(c.effects) == "True";
        EXPECT_EQ(kindObject->get_activeSelf(), c.kindShown);
        // The preference says effects on, the controller stores effects muted, so the expected
        // flag is the opposite.
        EXPECT_EQ(Game::SoundController::GetInstance()->effectsMuted, !effectsOn);
        EXPECT_FALSE(Game::SoundController::GetInstance()->musicMuted);
        EXPECT_EQ(t.table->soundOnIcon->get_activeSelf(), effectsOn);
        EXPECT_EQ(t.table->soundOffIcon->get_activeSelf(), !effectsOn);
        EXPECT_FALSE(manager->headerObject1->get_activeSelf());
        EXPECT_TRUE(manager->headerObject2->get_activeSelf());
        EXPECT_FALSE(manager->headerObject3->get_activeSelf());
        EXPECT_FALSE(manager->headerObject4->get_activeSelf());
        manager->headerObject1 = parts[0];
        manager->headerObject2 = parts[1];
        manager->headerObject3 = parts[2];
        manager->headerObject4 = parts[3];
        store->values = stored;
    }
}

// The fifth room's seat offsets are the table's points, an index the table lacks the seat's own
// place; a seat's bet chips land on its bet spot, their stack's own place (at the offsets' points
// four seats' chips lay past the screen's edges), risen by their stack's height, every seat its
// own.
TEST(RoomController5Replies, ABetsChipsLandOnTheSeatsBetSpot)
{
    // Runs one step past the seats at both ends. The negative index is answered here with the zero
    // point, because converting -1 to unsigned would ask the offset table for 4294967295.
    for (int32_t s = -1; s <= 6; ++s)
    {
        SCOPED_TRACE(s);
        const api::Vector3 expected = s < 0 ? api::Vector3(0.0f, 0.0f, 0.0f) : Game::SeatOffsetTableH::GetOffset(uint32_t(s));
        const api::Vector3 target = Game::RoomController5::ChipTargetForSeat(s);
        EXPECT_EQ(target.x, expected.x);
        EXPECT_EQ(target.y, expected.y);
        EXPECT_EQ(target.z, 0.0f);
    }
    // Pins one real offset. Without it the loop above would also pass if the table and the
    // function both returned zero throughout.
    EXPECT_EQ(Game::RoomController5::ChipTargetForSeat(0).x, 320.0f) << "the first seat's point is not the seat's own place";
    for (int32_t seat = 0; seat < 6; ++seat)
    {
        SCOPED_TRACE(seat);
        Room5Table t;
        t.AddPlayer("bob", seat);
        std::string bets = "[";
        // Writes 300 at the acting seat and 0 elsewhere: seat 2 gives [0,0,300,0,0,0].
        for (int32_t i = 0; i < 6; ++i)
            bets += std::string(i == 0 ? "" : ",") + (i == seat ? "300" : "0");
        bets += "]";
        // The actor is the index plus one and the next seat wraps round: index 0 hands on to 2,
        // and index 5 hands on to 1.
        t.Reply(Action("BetPlaced", seat + 1, (seat + 1) % 6 + 1, bets));
        t.Frames(60);
        const api::Vector3 target = Game::RoomController5::ChipRestForSeat(seat);
        EXPECT_EQ(target.x, 0.0f);
        EXPECT_EQ(target.y, 0.0f);
        api::Transform* stack = t.Seat(seat).chipStack->get_transform().Get();
        // Counts the active chips. Inactive children of the stack are skipped, as they are not
        // chips lying on the table.
        int32_t landed = 0;
        for (int32_t i = 0; i < stack->get_childCount(); ++i)
        {
            ScriptRef<api::Transform> chip = stack->GetChild(i);
            if (!chip->get_gameObject()->get_activeSelf())
                continue;
            ++landed;
            EXPECT_FLOAT_EQ(chip->get_localPosition().x, target.x);
            // Stacked up from the point (the tween's last step may land a float's width below it).
            EXPECT_GE(chip->get_localPosition().y, target.y - 1e-3f);
        }
        // Without this the position checks would pass on a stack with no active chips, since the
        // loop would have checked nothing.
        EXPECT_GT(landed, 0) << "no chips at the seat";
    }
}
} // namespace roomcontroller5repliestests
