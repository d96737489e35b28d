// The fourth room's test table: eight seats (name, amount, player and free-seat nodes, a main and
// a side stack with their texts on the first child, a chip row, the payout popup and text, two
// card images, the points badge, the round marker, the avatar), the deck's faces, the chip pool,
// the deal effect, the bet rows, the three option toggles with their labels, the winner panel and
// the room's texts. The local player "ann" is registered (room 3's table's reset).
#pragma once

#include "Game/Lobby/LobbyController.h"
#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Rooms/Room4/RoomController4Literals.h"
#include "Game/Rooms/Room3/Testing/Room3Table.h"
#include "Game/Services/SessionManager.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Platform/GameKits/Pool/SpawnPool.h"

#include <string>
#include <vector>

namespace room4testing
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace R4 = Game::Room4Literals;
using Game::RoomController4;
using Game::SeatView;
using room3testing::Errors;
using room3testing::Room3Table;

// Building one of these sets up the whole room, and its destructor undoes the process-wide state
// it touched: the lobby's mode, the avatar address, the banker seat, the network singleton and the
// room singleton. Two tables alive at once would overwrite each other's state. As the first
// member, scope is destroyed last, after the destructor's body has finished with the objects made
// through it.
struct Room4Table
{
    gametest::GameScope scope;
    RoomController4* room = nullptr;
    std::vector<ScriptRef<SeatView>> seats;
    ScriptRef<ui::Text> winnerText;
    GameKits::SpawnPool* pool = nullptr;
    ScriptRef<api::GameObject> chipPrefab;
    ScriptRef<ui::Toggle> toggles[3];
    // Avatars are asked of a port nothing listens on.
    std::string avatarBase = Game::SessionManager::avatarImageBase;

    // Makes a named object through the scope and hangs it under the parent; with a null parent it
    // stays where MakeObject leaves it. Nearly all of the table's nodes come through here.
    ScriptRef<api::GameObject> Child(const std::string& name, api::GameObject* parent)
    {
        ScriptRef<api::GameObject> child = scope.MakeObject(name.c_str());
        if (parent != nullptr)
            child->get_transform()->SetParent(parent->get_transform().Get(), false);
        return child;
    }
    // The text sits on a new child of the parent and not on the parent itself, so one parent can
    // carry several texts, as a seat does with its name and amount.
    ScriptRef<ui::Text> TextOn(const char* name, api::GameObject* parent) { return Child(name, parent)->AddComponent<ui::Text>(); }
    // A hidden object whose first child holds its text.
    ScriptRef<api::GameObject> Labelled(const char* name, api::GameObject* parent)
    {
        ScriptRef<api::GameObject> object = Child(name, parent);
        // The object has just been made, so this text becomes its child 0, which is the one
        // FirstChildText reads.
        TextOn("Text", object.Get());
        object->SetActive(false);
        return object;
    }
    // The amount goes on a child found by the name kToggleLabelName, as display text with its
    // separator, such as "1,000". A test that needs another option value has to change that label.
    ScriptRef<ui::Toggle> Toggle(const char* name, const char* amount)
    {
        ScriptRef<ui::Toggle> toggle = Child(name, nullptr)->AddComponent<ui::Toggle>();
        TextOn(R4::kToggleLabelName, toggle->get_gameObject().Get())->set_text(scriptapitest::Text(amount).Get());
        return toggle;
    }

    // The order matters: leftovers of an earlier test go first, then the static values are set,
    // then the seats and the room's fields are filled, and only then does a frame run. The mode is
    // written to the lobby's static RoomMode.
    explicit Room4Table(int32_t mode = 2)
    {
        // Tweens still running from an earlier table would go on changing objects while this one
        // is being built.
        GameKits::KillAllTweens();
        Room3Table::Reset();
        Game::LobbyController::RoomMode = mode;
        // The earlier address is already kept in avatarBase, because member initialisers run
        // before this body. The destructor writes it back.
        Game::SessionManager::avatarImageBase = "http://127.0.0.1:9/";
        RoomController4::BankerSeat = 3;
        // SpawnChip draws from this pool. It is created under the name kChipPoolName, so code that
        // looks the pool up by that name gets the same one.
        pool = GameKits::PoolRegistry::Create(scope.MakeObject("ChipPool").Get(), R4::kChipPoolName);
        chipPrefab = Child("Chip", nullptr);
        chipPrefab->AddComponent<ui::Image>();
        // The template itself stays hidden; every seat shares this one object as its chip prefab.
        chipPrefab->SetActive(false);
        for (int32_t i = 0; i < 8; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(gametest::GameClass("SeatView"));
            api::GameObject* at = seat->get_gameObject().Get();
            seat->seatIndex = i;
            // Seats stand 100 units apart on the x axis (seat 0 at 0, seat 3 at 300, seat 7 at
            // 700), so a position tells which seat something moved to.
            seat->get_transform()->set_localPosition(api::Vector3(float(100 * i), 0.0f, 0.0f));
            seat->nameLabel = TextOn("Name", at);
            seat->amountLabel = TextOn("Amount", at);
            seat->occupiedMarker = Child("Player", at);
            // A seat starts free: the player node is hidden while the sit button stays as made. A
            // test fills a seat with Seat.
            seat->occupiedMarker->SetActive(false);
            seat->sitButton = Child("Sit", at);
            seat->betLabel = Labelled("Main", at);
            seat->extraNode2 = Labelled("Side", at);
            seat->chipStack = Child("Chips", at);
            seat->timerRing = Child("Ring", at)->AddComponent<ui::Image>();
            seat->chipPrefab = chipPrefab;
            seat->chipSprites = Child("ChipLooks", at);
            // Three chip looks, each with a sprite object of its own, so a test can tell by
            // identity which look was picked.
            for (int32_t look = 0; look < 3; ++look)
                Child("Look", seat->chipSprites.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
            seat->resultObject = Child("Payout", at);
            // Only the payout object is switched off; its text and caption are children and are
            // hidden along with it.
            seat->resultObject->SetActive(false);
            seat->payoutText = TextOn("PayoutText", seat->resultObject.Get());
            // The popup's caption, as the scene gives it: the paid one on every seat.
            ScriptRef<api::GameObject> caption = Child("Caption", seat->resultObject.Get());
            caption->AddComponent<ui::Text>();
            caption->AddComponent<Game::LocalizedText>()->Key = ScriptStringNew(Game::Room4Literals::kPaidCaption);
            for (int32_t card = 0; card < 2; ++card)
            {
                seat->cards[size_t(card)] = Child(card == 0 ? "Card1" : "Card2", at);
                seat->cards[size_t(card)]->AddComponent<ui::Image>();
                // Both cards start hidden, so a card that is showing was switched on after the
                // table was built.
                seat->cards[size_t(card)]->SetActive(false);
            }
            seat->labelledMarkers[0] = Labelled("Points", at);
            seat->extraBadge = Child("RoundMarker", at);
            seat->cardBacks = Child("Backs", at);
            Child("Back", seat->cardBacks.Get());
            seat->avatar = Child("Avatar", at)->AddComponent<ui::RawImage>();
            seat->denominationTemplates = Child("Denominations", at);
            // Appended in loop order, so seats[i] is the seat whose seatIndex is i. Seat and
            // SpawnChip take that same zero-based index.
            seats.emplace_back(seat);
        }
        // The room is a singleton rather than an object of this scope, which is why the destructor
        // has to clear and destroy it itself.
        room = RoomController4::GetInstance();
        room->seats = seats;
        room->deckFaces = Child("Faces", nullptr);
        // One child for each face code from 0 to 27, named by Room4FaceName and added in code
        // order. Each has a separate sprite, so a shown face can be traced back to its code.
        for (int32_t code = 0; code < 28; ++code)
            Child(Game::Room4FaceName(code), room->deckFaces.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        room->handDealView = ScriptRef<Game::Room4DealEffect>(scope.AddScript<Game::Room4DealEffect>(gametest::GameClass("Room4DealEffect")));
        room->handDealView->cardPrefab = Child("DealtCard", nullptr);
        room->handDealView->cardPrefab->SetActive(false);
        // The card prefab and the effect's own object both start hidden, so no deal is on show
        // before a test asks for one.
        room->handDealView->get_gameObject()->SetActive(false);
        room->ownCardBacksObject = Child("ShowHand", nullptr);
        room->ownCardBacksObject->SetActive(false);
        room->ownCardImage = Child("OwnCard", nullptr)->AddComponent<ui::Image>();
        room->potText = TextOn("Pot", nullptr);
        room->roomLabelText = TextOn("RoomLabel", nullptr);
        room->rulesText = TextOn("Rules", nullptr);
        room->resultText = TextOn("Result", nullptr);
        room->roomInfoText = TextOn("RoomInfo", nullptr);
        room->roundText = TextOn("Round", nullptr);
        room->countdownText = TextOn("Countdown", nullptr);
        room->playerNameText = TextOn("PlayerName", nullptr);
        room->balanceText = TextOn("Balance", nullptr);
        room->seatedPanel = Child("Seated", nullptr);
        room->seatedPanel->SetActive(false);
        room->betRowContainer = Child("BetRows", nullptr);
        // The rows are added in index order, so a row's place among the container's children
        // equals its index: 0, 1, 2.
        for (int32_t i = 0; i < 3; ++i)
        {
            Game::Room4BetRowView* row = Child("Row", room->betRowContainer.Get())->AddComponent<Game::Room4BetRowView>().Get();
            row->chipContainer = Child("RowChips", row->get_gameObject().Get());
            row->amountText = TextOn("RowAmount", row->get_gameObject().Get());
            row->index = i;
        }
        room->winnerPanel = Child("Winner", nullptr);
        room->winnerPanel->AddComponent<ui::Image>();
        room->winnerPanel->SetActive(false);
        // Kept in a field so tests can read it directly; the room is handed only the panel, and
        // the text is a child of it named by kWinnerTextChild.
        winnerText = TextOn(Game::Room3Literals::kWinnerTextChild, room->winnerPanel.Get());
        room->dealerMarker = Child("DealerMarker", nullptr);
        room->dealerMarker->SetActive(false);
        room->soundOnIcon = Child("SoundOn", nullptr);
        room->soundOffIcon = Child("SoundOff", nullptr);
        room->specialKindObject = Child("Special", nullptr);
        room->specialKindObject->SetActive(false);
        room->infoBubble = ScriptRef<Game::BubbleView>(scope.AddScript<Game::BubbleView>(gametest::GameClass("BubbleView")));
        room->infoBubble->label = TextOn("Bubble", nullptr);
        // Each toggle is stored twice, in the room's field and in the array, as the same object.
        // Switching toggles[1] therefore switches optionToggle2, the one labelled 500.
        toggles[0] = room->optionToggle1 = Toggle("Option1", "100");
        toggles[1] = room->optionToggle2 = Toggle("Option2", "500");
        toggles[2] = room->optionToggle3 = Toggle("Option3", "1,000");
        // The input module alone (no event system beside it: it stays out of the frame's input).
        scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
        // The first frame comes after the fields are filled, so the scripts' start-up finds a
        // finished table.
        scope.Frame(0.02);
    }
    // The body runs while the objects are still alive. It stops the tweens, clears the shared
    // network state and statics, then empties the room and destroys it. RoomMode goes to 0 and
    // BankerSeat to 3 whatever they were before; only the avatar address gets its earlier value
    // back.
    ~Room4Table()
    {
        GameKits::KillAllTweens();
        Room3Table::Reset();
        Game::NetworkEvents* network = Game::NetworkEvents::GetInstance();
        // These four belong to the network singleton and outlive the table. EnterRoom sets two of
        // them, and a room left joined here would still look joined to the next test.
        network->Settings.reset();
        network->RoomInfo.reset();
        network->RoomCaption.clear();
        network->JoinedRoom.reset();
        Game::LobbyController::RoomMode = 0;
        Game::SessionManager::avatarImageBase = avatarBase;
        RoomController4::BankerSeat = 3;
        room->OnDestroy(); // the handlers its start added go again
        room->seats.clear();
        room->captures.clear();
        room->betRows.clear();
        room->ownSeat = -1;
        room->dealerTotal = 0.0;
        room->revealDone = false;
        // The persistent room goes with the table: the next test (or table) makes its own.
        api::Object::DestroyImmediate(room->get_gameObject().Get());
    }

    // Hands the parsed text straight to the room's reply handler in the shape it gets from the
    // older client, a shared LegacyJsonObject inside std::any. No connection is involved, and the
    // effect of the call is there as soon as it returns, apart from what the room spreads over
    // frames.
    void Reply(const std::string& json, const std::string& format = LegacyLiterals::kJsonFormat)
    {
        auto reply = std::make_shared<LegacyJsonObject>();
        reply->document.Parse(json.c_str());
        room->OnExtensionResponse(std::any(reply), format);
    }
    // The fields are raw JSON members without braces or a leading comma. Command("x") sends
    // {"_cmd":"x"}, and with the fields "a":1 it sends {"_cmd":"x","a":1}.
    void Command(const char* command, const std::string& fields = std::string())
    {
        Reply(std::string("{\"_cmd\":\"") + command + "\"" + (fields.empty() ? std::string() : "," + fields) + "}");
    }
    // The index counts from 0 but the message counts from 1, so seat 2 is sent as seatNumber 3.
    // The name goes in unescaped and must hold no quote or backslash. The amount is written with
    // six decimals, 500 as 500.000000.
    void Seat(int32_t seatIndex, const std::string& name, double amount)
    {
        Command(Game::RoomLiterals::kRoomCmdPlayerSeated, "\"seatNumber\":" + std::to_string(seatIndex + 1) + ",\"amount\":" + std::to_string(amount) +
                                                              ",\"playerName\":\"" + name + "\",\"avatarId\":\"a.png\"");
    }
    // A chip of the room's pool on the seat's chip row.
    ScriptRef<api::Transform> SpawnChip(int32_t seatIndex)
    {
        // The index must be 0 to 7, as it is not checked. The chip becomes a child of the seat's
        // chipStack.
        return pool->Spawn(chipPrefab->get_transform().Get(), seats[size_t(seatIndex)]->chipStack->get_transform().Get());
    }
    static std::string Shown(const ScriptRef<ui::Text>& text) { return Room3Table::Shown(text); }
    static std::string FirstChildText(const ScriptRef<api::GameObject>& object)
    {
        // The object needs at least one child, and child 0 must carry the text. Objects made by
        // Labelled meet this.
        return Shown(object->get_transform()->GetChild(0)->get_gameObject()->GetComponent<ui::Text>());
    }
    // The room being entered: joined over the older client, with its state's seat count.
    static void EnterRoom(const std::string& seatCountText, bool joined = true, double minBuyIn = 0.0, double maxBuyIn = 0.0, double minBet = 0.0)
    {
        Game::NetworkEvents* network = Game::NetworkEvents::GetInstance();
        auto info = std::make_shared<Game::RoomInfo>();
        info->minBuyIn = minBuyIn;
        info->maxBuyIn = maxBuyIn;
        info->minBet = minBet;
        info->seatCountText = seatCountText;
        network->RoomInfo = info;
        // With joined false the room info is still set while the joined room is null, which gives
        // the state of knowing a room without being in it.
        network->JoinedRoom = joined ? std::make_shared<LegacyRoom>(7, "Room 4 tiles", 8, 0, false, true, false, false) : nullptr;
    }
    // Plays whole frames of 0.05 seconds, so the time is rounded up: Run(0.12) plays three frames,
    // 0.15 seconds in all. Zero or less plays none.
    void Run(double seconds)
    {
        for (double t = 0.0; t < seconds; t += 0.05)
            scope.Frame(0.05);
    }
};
} // namespace room4testing
