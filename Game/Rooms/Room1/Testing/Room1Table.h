// The first room's test table: eight seats with both hands, value labels, bet nodes, chip stacks,
// seat nodes, results and turn marks; the card faces; the pooled card prefab, the pool, the card
// dealer and the room's buttons and labels. Shared by the room's test files.
#pragma once

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Rooms/Shared/Testing/RoomTableScope.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Testing/GameTestSupport.h"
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

namespace room1testing
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace R1 = Game::Room1Literals;
namespace DE = GameLiterals::DealEffects;
namespace TCL = GameLiterals::TableControllers;
using Game::RoomController1;
using Game::SeatView;

inline size_t Errors(const LogCapture& logs)
{
    size_t count = 0;
    for (const CapturedLog& entry : logs.Entries())
        count += (entry.type == kLogTypeError || entry.type == kLogTypeException) ? 1 : 0;
    return count;
}

// Eight seats with both hands, value labels, a bet node (its text two levels down), a chip stack,
// the free-seat and player nodes, a result node and a turn mark; the card faces of the clubs and
// the hidden face; the pooled card prefab, the pool, the card dealer and the room's buttons.
struct Room1Table : roomtesting::RoomTableScope
{
    RoomController1* room = nullptr;
    std::vector<ScriptRef<SeatView>> seats;
    ScriptRef<api::GameObject> faces;
    GameKits::SpawnPool* pool = nullptr;

    ScriptRef<ui::Selectable> Button(const char* name) { return Child(name, nullptr)->AddComponent<ui::Button>(); }

    Room1Table()
    {
        GameKits::KillAllTweens();
        Reset();
        faces = Child("Faces", nullptr);
        for (int32_t code = 0; code <= 12; ++code)
            Child(Game::dealsteps::DealtFaceName(code), faces.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        Child(DE::ChildHiddenCardFace, faces.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        for (int32_t i = 0; i < 8; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(gametest::GameClass("SeatView"));
            api::GameObject* at = seat->get_gameObject().Get();
            seat->cardRowA = Child("RowA", at);
            seat->cardRowB = Child("RowB", at);
            for (auto& label : seat->labelledMarkers)
            {
                label = Child("Value", at);
                TextOn("Text", label.Get());
            }
            seat->betLabel = Child("Bet", at);
            TextOn("Amount", Child("Frame", seat->betLabel.Get()).Get());
            seat->betLabel->SetActive(false);
            seat->chipStack = Child("Chips", at);
            seat->sitButton = Child("Sit", at);
            seat->occupiedMarker = Child("Player", at);
            seat->resultObject = Child("Result", at);
            // As in the built scene, the figure sits on a badge of its own that hides with an empty figure.
            seat->resultText = TextOn("ResultText", Child("Badge", seat->resultObject.Get()).Get());
            seat->turnHighlight = Child("Turn", at);
            seat->turnHighlight->SetActive(false);
            seat->nameLabel = TextOn("Name", at);
            seat->amountLabel = TextOn("Chips", at);
            seats.emplace_back(seat);
        }
        room = scope.AddScript<RoomController1>(gametest::GameClass("RoomController1"));
        room->seats = seats;
        room->cardFaces = faces;
        room->cardPrefab = Child("Card", nullptr);
        room->cardPrefab->AddComponent<ui::Image>();
        room->cardPrefab->SetActive(false);
        room->actionPanel = Child("Actions", nullptr);
        room->betTimerText = TextOn("Timer", nullptr);
        TextOn("Caption", room->betTimerText->get_gameObject().Get());
        room->seatInfoText = TextOn("SeatInfo", nullptr);
        room->roundNumberText = TextOn("Round", nullptr);
        room->balanceText = TextOn("Balance", nullptr);
        room->seatedButton = Button("Seated");
        room->twoCardButtonA = Button("TwoA");
        room->twoCardButtonB = Button("TwoB");
        room->insuranceButton = Button("Insurance");
        room->splitButton = Button("Split");
        room->bannerObject = Child("Banner", nullptr);
        room->bannerObject->AddComponent<ui::Image>();
        TextOn(R1::kBannerTextChild, room->bannerObject.Get());
        pool = GameKits::PoolRegistry::Create(scope.MakeObject("Pool").Get(), TCL::PoolDealtCards);
        // The seats' chip pool, as the room's scene has it: a seat's reset returns its chips there.
        GameKits::PoolRegistry::Create(scope.MakeObject("SeatChips").Get(), SeatView::ChipPoolName());
        room->cardDealer = ScriptRef<Game::Room1CardDealer>(scope.AddScript<Game::Room1CardDealer>(gametest::GameClass("Room1CardDealer")));
        room->cardDealer->cardPrefab = room->cardPrefab;
        // What the room's start reads and writes.
        // The input module alone (no event system beside it: it stays out of the frame's input).
        scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
        room->effectsOnIcon = Child("SoundOn", nullptr);
        room->effectsOffIcon = Child("SoundOff", nullptr);
        room->extraPanel = Child("Extra", nullptr);
        room->extraPanel->SetActive(false);
        room->infoColumnTextA = TextOn("InfoA", nullptr);
        room->infoColumnTextB = TextOn("InfoB", nullptr);
        room->minBetText = TextOn("MinBet", nullptr);
        room->maxBetText = TextOn("MaxBet", nullptr);
        room->roomNameText = TextOn("RoomName", nullptr);
        room->playerNameText = TextOn("PlayerName", nullptr);
        scope.Frame(0.02);
    }
    ~Room1Table()
    {
        GameKits::KillAllTweens();
        Reset();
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
        Game::UIManager::GetInstance()->messages.clear();
        Game::UIManager::GetInstance()->HideLoading(true);
    }

    void Reply(const std::string& json, const std::string& format = LegacyLiterals::kJsonFormat)
    {
        auto reply = std::make_shared<LegacyJsonObject>();
        reply->document.Parse(json.c_str());
        room->OnExtensionResponse(std::any(reply), format);
    }
    // Every seat's hand values and result hidden, as a round's end leaves them.
    void HideSeatMarks()
    {
        for (const ScriptRef<SeatView>& seat : seats)
        {
            seat->resultObject->SetActive(false);
            for (auto& label : seat->labelledMarkers)
                label->SetActive(false);
        }
    }
    // The bet node's text, two levels down.
    static ScriptRef<ui::Text> BetTextOf(SeatView& seat)
    {
        return seat.betLabel->get_transform()->GetChild(0)->GetChild(0)->get_gameObject()->GetComponent<ui::Text>();
    }
    static std::string Shown(const ScriptRef<ui::Text>& text) { return scriptapitest::Utf8(text->get_text()); }
    int32_t Cards(int32_t seat, bool first = true) const
    {
        return Game::dealsteps::ActiveChildCount((first ? seats[size_t(seat)]->cardRowA : seats[size_t(seat)]->cardRowB)->get_transform().Get());
    }
    int32_t TurnAt() const
    {
        for (size_t i = 0; i < seats.size(); ++i)
            if (seats[i]->turnHighlight->get_activeSelf())
                return int32_t(i);
        return -1;
    }
    void SeatLocalPlayer(int32_t seatIndex)
    {
        Reply("{\"_cmd\":\"SeatTaken\",\"seat\":" + std::to_string(seatIndex + 1) + ",\"amount\":500,\"name\":\"ann\"}");
    }
};
} // namespace room1testing
