// The third room's test table: eight seats (name, amount, player and free-seat nodes, a main and
// a side stack with their texts two levels down, chip and card rows, the payout popup and text,
// the turn marks; no animators: the test host has no animation module), the card dealer, the winner panel, the bet panel with
// its piles and chip templates, and the room's texts. The local player "ann" is registered.
#pragma once

#include "Game/Literals/SignInLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Room3/RoomController3.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/Rooms/Room3/Room3CardDealer.h"
#include "Game/Rooms/Shared/Testing/RoomTableScope.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "UI/Graphics/Image.h"

#include <memory>
#include <string>
#include <vector>

namespace room3testing
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace L = Game::RoomLiterals;
namespace R3 = Game::Room3Literals;
using Game::RoomController3;
using Game::SeatView;

// The room's error lines the capture holds.
inline size_t Errors(const LogCapture& logs)
{
    size_t count = 0;
    for (const CapturedLog& entry : logs.Entries())
        // The test host has no audio players: the sound controller's own line is not the room's.
        if ((entry.type == kLogTypeError || entry.type == kLogTypeException) && entry.message.rfind("SoundController:", 0) != 0)
            ++count;
    return count;
}

struct Room3Table : roomtesting::RoomTableScope
{
    RoomController3* room = nullptr;
    Game::RoomBetPanel* panel = nullptr;
    std::vector<ScriptRef<SeatView>> seats;
    ScriptRef<ui::Text> winnerText;

    // A stack whose text sits two levels down, hidden.
    ScriptRef<api::GameObject> Stack(const char* name, api::GameObject* parent)
    {
        ScriptRef<api::GameObject> stack = Child(name, parent);
        TextOn("Amount", Child("Frame", stack.Get()).Get());
        stack->SetActive(false);
        return stack;
    }
    Room3Table()
    {
        GameKits::KillAllTweens();
        Reset();
        for (int32_t i = 0; i < 8; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(gametest::GameClass("SeatView"));
            api::GameObject* at = seat->get_gameObject().Get();
            seat->get_transform()->set_localPosition(api::Vector3(float(100 * i), 0.0f, 0.0f));
            seat->nameLabel = TextOn("Name", at);
            seat->amountLabel = TextOn("Amount", at);
            seat->occupiedMarker = Child("Player", at);
            seat->occupiedMarker->SetActive(false);
            seat->sitButton = Child("Sit", at);
            seat->betLabel = Stack("Main", at);
            seat->extraNode2 = Stack("Side", at);
            seat->chipStack = Child("Chips", at);
            seat->cardRowA = Child("Cards", at);
            seat->resultObject = Child("Payout", at);
            seat->resultObject->SetActive(false);
            seat->payoutText = TextOn("PayoutText", seat->resultObject.Get());
            seat->turnHighlight = Child("Turn", at);
            seat->turnHighlight->SetActive(false);
            seat->actionImage = Child("Acting", at);
            seat->actionImage->SetActive(false);
            seat->denominationTemplates = Child("Denominations", at);
            seats.emplace_back(seat);
        }
        // The seats' chip pool, as the room's scene has it: a seat's reset returns its chips there.
        GameKits::PoolRegistry::Create(Child("SeatChips", nullptr).Get(), SeatView::ChipPoolName());
        room = RoomController3::GetInstance();
        room->seats = seats;
        room->cardFaces = Child("Faces", nullptr);
        room->cardPrefab = Child("Card", nullptr);
        room->cardPrefab->AddComponent<ui::Image>();
        room->cardPrefab->SetActive(false);
        room->cardDealView = ScriptRef<Game::Room3CardDealer>(scope.AddScript<Game::Room3CardDealer>(gametest::GameClass("Room3CardDealer")));
        room->cardDealView->cardPrefab = room->cardPrefab;
        room->potPlate = Child("PotPlate", nullptr);
        room->potText = TextOn("Pot", room->potPlate.Get());
        room->roundText = TextOn("Round", nullptr);
        room->countdownText = TextOn("Countdown", nullptr);
        TextOn("Label", room->countdownText->get_gameObject().Get());
        room->balanceText = TextOn("Balance", nullptr);
        room->playerNameText = TextOn("PlayerName", nullptr);
        room->roomInfoText = TextOn("RoomInfo", nullptr);
        room->historyFirstText = TextOn("HistoryFirst", nullptr);
        room->historySecondText = TextOn("HistorySecond", nullptr);
        room->minBetText = TextOn("MinBet", nullptr);
        room->maxBetText = TextOn("MaxBet", nullptr);
        room->chatInput = Child("Chat", nullptr)->AddComponent<ui::InputField>();
        room->quickChatInput = Child("QuickChat", nullptr)->AddComponent<ui::InputField>();
        room->turnMarker = Child("OwnTurn", nullptr);
        room->turnMarker->SetActive(false);
        room->winnerPanel = Child("Winner", nullptr);
        room->winnerPanel->AddComponent<ui::Image>();
        room->winnerPanel->SetActive(false);
        winnerText = TextOn(R3::kWinnerTextChild, room->winnerPanel.Get());
        room->actionButton = Child("Action", nullptr)->AddComponent<ui::Button>();
        room->soundOnIcon = Child("SoundOn", nullptr);
        room->soundOffIcon = Child("SoundOff", nullptr);
        room->specialKindObject = Child("Special", nullptr);
        room->specialKindObject->SetActive(false);
        room->infoBubble = ScriptRef<Game::BubbleView>(scope.AddScript<Game::BubbleView>(gametest::GameClass("BubbleView")));
        room->infoBubble->label = TextOn("Bubble", nullptr);

        panel = scope.AddScript<Game::RoomBetPanel>(gametest::GameClass("RoomBetPanel"));
        panel->panelRoot = Child("BetPanel", nullptr);
        panel->panelRoot->SetActive(false);
        panel->totalText = TextOn("Total", nullptr);
        panel->mainAreaMarker = Child("MainArea", nullptr);
        panel->sideAreaMarker = Child("SideArea", nullptr);
        panel->mainChipTemplates = Child("MainChips", nullptr);
        panel->sideChipTemplates = Child("SideChips", nullptr);
        for (int32_t thousands : { 1, 5, 10 })
        {
            const std::string name = std::string(R3::kChipNamePrefix) + std::to_string(thousands) + R3::kChipNameSuffix;
            Child(name, panel->mainChipTemplates.Get());
            Child(name, panel->sideChipTemplates.Get());
        }
        for (int32_t i = 0; i < 8; ++i)
        {
            panel->mainPiles.push_back(Child("MainPile", nullptr));
            panel->sidePiles.push_back(Child("SidePile", nullptr));
            panel->mainPiles.back()->get_transform()->set_localPosition(api::Vector3(float(10 * i), 5.0f, 0.0f));
        }
        room->betPanel = ScriptRef<Game::RoomBetPanel>(panel);
        // The input module alone (no event system beside it: it stays out of the frame's input).
        scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
        scope.Frame(0.02);
    }
    ~Room3Table()
    {
        GameKits::KillAllTweens();
        Reset();
        Game::NetworkEvents::GetInstance()->Settings.reset();
        Game::NetworkEvents::GetInstance()->RoomCaption.clear();
        Game::GlobalSettings::infoPairs.clear();
        Game::GlobalSettings::inputFlag = false;
        room->OnDestroy(); // the handlers its start added go again
        // The room is kept across scenes: it goes with the table, so that no later test's frames
        // run its update.
        api::Object::DestroyImmediate(room->get_gameObject().Get());
    }
    static void Reset()
    {
        Game::PlayerRegistry* registry = Game::PlayerRegistry::GetInstance();
        registry->GetPlayers().clear();
        Game::LocalPlayerInfo* local = registry->GetLocalPlayer();
        local->seated = false;
        local->SetOption2(false);
        local->SetNumber(-1);
        local->SetName("ann");
        local->Flag = true;
        local->SetAmount(0.0);
        registry->GetPlayers()["ann"] = registry->localPlayer;
        Game::UIManager::GetInstance()->messages.clear();
        Game::UIManager::GetInstance()->HideLoading(true);
    }

    void Reply(const std::string& json, const std::string& format = LegacyLiterals::kJsonFormat)
    {
        auto reply = std::make_shared<LegacyJsonObject>();
        reply->document.Parse(json.c_str());
        room->OnExtensionResponse(std::any(reply), format);
    }
    // A command with its fields (a JSON object's members after the command).
    void Command(const char* command, const std::string& fields = std::string())
    {
        Reply(std::string("{\"_cmd\":\"") + command + "\"" + (fields.empty() ? std::string() : "," + fields) + "}");
    }
    void Seat(int32_t seatIndex, const std::string& name, double amount)
    {
        Command(L::kRoomCmdPlayerSeated, "\"seatNumber\":" + std::to_string(seatIndex + 1) + ",\"amount\":" + std::to_string(amount) +
                                             ",\"playerName\":\"" + name + "\"");
    }
    static std::string Shown(const ScriptRef<ui::Text>& text) { return scriptapitest::Utf8(text->get_text()); }
    static std::string StackText(const ScriptRef<api::GameObject>& stack)
    {
        return Shown(stack->get_transform()->GetChild(0)->GetChild(0)->get_gameObject()->GetComponent<ui::Text>());
    }
    // Steps the frames for the seconds of game time.
    void Run(double seconds)
    {
        for (double t = 0.0; t < seconds; t += 0.05)
            scope.Frame(0.05);
    }
};
} // namespace room3testing
