// The second table variant built in code for its tests: a connection manager over a client that
// keeps every request it is handed, the table's context (hub, component holder, model and view
// on one object) with seat records, and the table link, awake and started.
#pragma once

#include "Game/Network/ConnectionManager.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/UIManager.h"
#include "Game/Table/Screens/Testing/TableScreenTestSupport.h"
#include "Game/TableViews/PokerTableModel.h"
#include "Game/TableViews/PokerTableView.h"
#include "Game/TableViews/TableNetController.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/GameObject.h"

#include <string>
#include <vector>

namespace tableviewstest
{
using tablescreentest::LoadedScenes;
using tablescreentest::RequestRecorder;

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

    explicit Table2(bool withManager = true, bool start = true)
    {
        ui = Game::UIManager::GetInstance();
        ui->messages.clear();
        ui->messageCallback = nullptr;
        ui->HideLoading(true);
        Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
        if (withManager)
        {
            manager = scope.AddScript<Game::ConnectionManager>(gametest::GameClass("ConnectionManager"));
            manager->SetConnectionKind(Game::kConnectionKindServerClient);
            auto recorder = std::make_unique<RequestRecorder>();
            client = recorder.get();
            manager->client = std::move(recorder);
        }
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
} // namespace tableviewstest
