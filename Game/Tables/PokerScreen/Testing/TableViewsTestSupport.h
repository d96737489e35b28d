// The second table variant built in code for its tests: a connection manager over a client that
// keeps every request it is handed (or signed in to the local game server), the table's context (hub, component holder, model and view
// on one object) with seat records, and the table link, awake and started.
#pragma once

#include "Game/Network/ConnectionManager.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/Tables/PokerScreen/PlayerSeatView.h"
#include "Game/Tables/PokerScreen/PokerTableModel.h"
#include "Game/Tables/PokerScreen/PokerTableScreen.h"
#include "Game/Tables/PokerScreen/PokerTableView.h"
#include "Game/Tables/PokerScreen/TableNetController.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "UI/Graphics/Image.h"
#include "ScriptApi/Core/GameObject.h"

#include <string>
#include <vector>

namespace tableviewstest
{
using tablescreentest::LoadedScenes;
using tablescreentest::RequestRecorder;

// count hidden card slots of the set, each on its own object (kept in loose, to go before the
// scope does).
inline std::vector<ScriptRef<Game::CardView>> MakeCardSlots(Game::CardSet* set, int count, std::vector<ScriptRef<OrvexEngine::GameObject>>& loose)
{
    namespace api = OrvexEngine;
    std::vector<ScriptRef<Game::CardView>> slots;
    for (int slot = 0; slot < count; ++slot)
    {
        ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew("Card").Get());
        loose.push_back(go);
        go->AddComponent<api::UI::Image>();
        ScriptRef<Game::CardView> view = go->AddComponent<Game::CardView>();
        view->image = go->GetComponent<api::UI::Image>();
        view->cardSet = ScriptRef<Game::CardSet>(set);
        go->SetActive(false);
        slots.push_back(view);
    }
    return slots;
}

// Each slot: "off" hidden, "down" its back, else the card's rank in the set.
inline std::vector<std::string> SlotsOf(const Game::SceneArray<Game::CardView>& cards)
{
    std::vector<std::string> slots;
    for (const auto& view : cards)
        slots.push_back(!view->get_gameObject()->get_activeSelf() ? "off" : view->IsFaceDown() ? "down" : std::to_string(view->GetRank()));
    return slots;
}

struct Table2
{
    tablescreentest::SceneLoadRecorder sceneLoads;
    gametest::GameScope scope;
    Game::ConnectionManager* manager = nullptr;
    RequestRecorder* client = nullptr;
    Game::MessageHub* hub = nullptr;
    Game::TableViews::PokerTableModel* model = nullptr;
    Game::TableViews::PokerTableView* view = nullptr;
    Game::TableViews::TableNetController* controller = nullptr;
    ::GameObject* controllerObject = nullptr;
    Game::UIManager* ui = nullptr;
    bool signedIn = false; // live: signed in and in the table room

    // livePort: the game server's port to sign in to as "dana" (the screens' connection); 0 keeps
    // the recording client.
    explicit Table2(bool withManager = true, bool start = true, int32_t livePort = 0)
    {
        ui = Game::UIManager::GetInstance();
        ui->messages.clear();
        ui->messageCallback = nullptr;
        ui->HideLoading(true);
        Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
        if (withManager)
            tablescreentest::OpenConnection(scope, livePort, manager, client, signedIn);
        hub = scope.AddScript<Game::MessageHub>(Game::MessageHubClass());
        ScriptRef<OrvexEngine::GameObject> context = hub->get_gameObject();
        context->AddComponent<Game::LazyComponentsBehaviour>();
        model = context->AddComponent<Game::TableViews::PokerTableModel>().Get();
        view = context->AddComponent<Game::TableViews::PokerTableView>().Get();
        controller = scope.AddScript<Game::TableViews::TableNetController>(Game::TableViews::TableNetControllerClass(), false, &controllerObject);
        if (start)
            Start();
    }
    void Start()
    {
        controllerObject->SetActive(true);
        scope.Frame(0.02);
    }
    // count seat records (seat numbers 1..count), the named players in the first seats.
    void Seats(int32_t count, std::vector<std::string> names = {})
    {
        ScriptRef<OrvexEngine::GameObject> context = hub->get_gameObject();
        for (int32_t i = 0; i < count; ++i)
        {
            ScriptRef<Game::TableViews::SeatModel> seat = context->AddComponent<Game::TableViews::SeatModel>();
            seat->seatNumber = i + 1;
            if (size_t(i) < names.size())
                seat->playerName = names[size_t(i)];
            model->seats.push_back(seat);
        }
    }
};

// The table with its screen on the context: count seat views of two hidden card slots each (a
// deck without pictures), seat n's card target at x = 100 n. Started or not as Table2.
struct Table2Screen : Table2
{
    Game::TableViews::PokerTableScreen* screen = nullptr;
    Game::CardSet* deck = nullptr;
    std::vector<ScriptRef<OrvexEngine::GameObject>> loose; // card objects, gone before the scope

    explicit Table2Screen(int32_t count = 6, bool start = false, int32_t livePort = 0) : Table2(true, start, livePort)
    {
        namespace api = OrvexEngine;
        ScriptRef<api::GameObject> context = hub->get_gameObject();
        screen = context->AddComponent<Game::TableViews::PokerTableScreen>().Get();
        deck = scope.AddScript<Game::CardSet>(gametest::GameClass("CardSet"));
        deck->entries = ScriptArrayNew(Game::CardEntryClass(), 52);
        for (int32_t suit = 1; suit <= 4; ++suit)
            for (int32_t rank = 1; rank <= 13; ++rank)
                deck->entries->At<Game::CardEntry*>(size_t(suit * 13 + rank - 14)) = Game::CardEntry::New(suit, rank).Detach();
        for (int32_t i = 0; i < count; ++i)
        {
            auto* seat = scope.AddScript<Game::TableViews::PlayerSeatView>(Game::TableViews::PlayerSeatViewClass());
            seat->cardTarget = scope.MakeObject("Target")->get_transform();
            seat->cardTarget->set_position(api::Vector3(float(100 * (i + 1)), 0.0f, 0.0f));
            seat->cards = CardSlots(2);
            screen->seatViews.push_back(ScriptRef<Game::TableViews::PlayerSeatView>(seat));
        }
    }
    ~Table2Screen()
    {
        for (const auto& go : loose)
            if (OrvexEngine::Object::op_Implicit(go.Get()))
                OrvexEngine::Object::DestroyImmediate(go.Get());
    }
    Table2Screen(const Table2Screen&) = delete;
    Table2Screen& operator=(const Table2Screen&) = delete;

    std::vector<ScriptRef<Game::CardView>> CardSlots(int count) { return MakeCardSlots(deck, count, loose); }
    Game::TableViews::PlayerSeatView* Seat(int32_t seat) { return screen->GetSeatView(seat); }
    std::vector<std::string> Slots(int32_t seat) { return SlotsOf(Seat(seat)->cards); }
};
} // namespace tableviewstest
