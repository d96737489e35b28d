// The lobby's room list: list 1's build over 1,000 rooms whose rows exist already (each row
// found by name and its texts, status and stripe rewritten) followed by the sort by players
// (the table ordered and every row refilled in the new order), on the lobby screen the game
// builds from its kit, beside a plain loop over the same rows in the same run: the same child
// look-ups by name and text writes, `std::stable_sort` of the same keys, then the same writes
// row by row in the sorted order.
#include "Benchmarks/Common/RatioReporter.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Lobby/LobbyScreenScene.h"
#include "Game/Lobby/RoomRows.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Settings/Settings.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace lobbybenchmarks_detail
{
namespace api = OrvexEngine;

void RegisterBenchmarkClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterMonoTypes();
    RegisterSettingsClasses();
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterBenchmarkClasses);

constexpr int kRooms = 1000;

struct PlainRoom
{
    std::string name;
    int32_t players;
};

struct Bench
{
    std::unique_ptr<gametest::GameScope> scope;
    ScriptRef<api::GameObject> root;
    Game::LobbyController* lobby = nullptr;
    std::vector<PlainRoom> rooms;
};
Bench* s_Bench = nullptr;

void SetUp()
{
    s_Bench = new Bench();
    Bench& b = *s_Bench;
    b.scope = std::make_unique<gametest::GameScope>();
    // Built but never started: the build and the sort need only the screen's references.
    b.root = api::GameObject::New(ScriptStringNew("Lobby").Get());
    b.root->SetActive(false);
    b.lobby = Game::BuildLobbyScreen(b.root.Get(), b.root.Get());
    Game::LobbyController::currentGameKind = 1;
    auto table = std::make_shared<Game::TableDirectory1>();
    for (int i = 0; i < kRooms; ++i)
    {
        auto room = std::make_shared<Game::TableRecord1>();
        room->RoomName = "Room " + std::to_string(i);
        room->id = i;
        room->players = (i * 5) % 7;
        room->maxPlayers = 6;
        room->amountA = 10.0 * (i % 50 + 1);
        room->amountB = 2.0 * room->amountA;
        room->amountC = 100.0 * room->amountA;
        room->Host = "127.0.0.1";
        room->Port = 9339;
        table->Tables.Set(room->RoomName, room);
        b.rooms.push_back({ room->RoomName, room->players });
    }
    Game::NetworkEvents::GetInstance()->NameCatalogueA = table;
    // The rows made once: the measured builds find them all.
    b.lobby->BuildRoomList1();
}

int32_t RowCount() { return s_Bench->lobby->listContents[1]->get_childCount(); }

void BM_BuildAndSortByPlayers_ours(benchmark::State& state)
{
    Game::LobbyController* lobby = s_Bench->lobby;
    for (auto _ : state)
    {
        lobby->BuildRoomList1();
        lobby->SortByPlayers();
    }
    if (RowCount() != kRooms)
        state.SkipWithError("the build made rows");
}
BENCHMARK(BM_BuildAndSortByPlayers_ours)->Unit(benchmark::kMillisecond);

void WriteRow(Game::RoomRow& row, const std::string& name, ScriptString* amounts, ScriptString* players)
{
    row.nameText->set_text(ScriptStringNew(name.c_str()).Get());
    row.pairText->set_text(amounts);
    row.amountCText->set_text(amounts);
    row.playersText->set_text(players);
    row.markValueText->set_text(players);
    row.statusImage->get_transform()->GetChild(0)->GetComponent<api::UI::Text>()->set_text(players);
}

void BM_BuildAndSortByPlayers_peer(benchmark::State& state)
{
    api::Transform* parent = s_Bench->lobby->listContents[1].Get();
    ScriptRef<ScriptString> amounts = ScriptStringNew("10 / 20");
    ScriptRef<ScriptString> players = ScriptStringNew("3 / 6");
    std::vector<PlainRoom> keys = s_Bench->rooms;
    bool descending = true;
    for (auto _ : state)
    {
        for (const PlainRoom& room : s_Bench->rooms)
        {
            ScriptRef<api::Transform> found = parent->Find(ScriptStringNew(room.name.c_str()).Get());
            WriteRow(*found->GetComponent<Game::RoomRow1>().Get(), room.name, amounts.Get(), players.Get());
        }
        std::stable_sort(keys.begin(), keys.end(),
                         [descending](const PlainRoom& a, const PlainRoom& b) { return descending ? a.players > b.players : a.players < b.players; });
        descending = !descending;
        for (int32_t r = 0; r < int32_t(keys.size()); ++r)
        {
            ScriptRef<api::Transform> row = parent->GetChild(r);
            WriteRow(*row->GetComponent<Game::RoomRow1>().Get(), keys[size_t(r)].name, amounts.Get(), players.Get());
            row->get_gameObject()->set_name(ScriptStringNew(keys[size_t(r)].name.c_str()).Get());
        }
    }
    if (RowCount() != kRooms)
        state.SkipWithError("rows changed");
}
BENCHMARK(BM_BuildAndSortByPlayers_peer)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    const double ours = reporter.Time("BM_BuildAndSortByPlayers_ours");
    const double peer = reporter.Time("BM_BuildAndSortByPlayers_peer");
    if (ours > 0 && peer > 0)
        std::printf("%-28s %8.2f  (%.2f ms a build and sort of %d rows; the plain loop %.2f ms; target within 3x)\n", "Lobby.BuildAndSortByPlayers",
                    ours / peer, ours, kRooms, peer);
}
} // namespace lobbybenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &lobbybenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, &lobbybenchmarks_detail::PrintRatios, options);
}
