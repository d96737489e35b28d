// The banker table's handling of an eight-seat deal reply: table A on the scene the game builds
// from its kit reads the reply's command from its text, reads the text again into the deal's
// payload, and puts 16 card pictures on the seats and hides their 8 hand values; beside two
// RapidJSON DOM parses of the same text in the same run.
#include "Benchmarks/Common/RatioReporter.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Table/Controllers/TableControllerA.h"
#include "Game/Table/Controllers/TableControllerAScenes.h"
#include "Game/Testing/CanvasSceneClasses.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Settings/Settings.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "UI/Graphics/Image.h"

#include <rapidjson/document.h>

#include <any>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tableabenchmarks_detail
{
namespace api = OrvexEngine;

// The classes the game's scenes are made of, as the game's tests register them: the table kit
// builds canvas objects (renderers, groups), which a bare registration leaves unknown.
void RegisterBenchmarkClasses()
{
    gametest::RegisterCanvasSceneClasses();
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterBenchmarkClasses);

// Every seat dealt two cards; the local player ("me") is not among them.
constexpr const char kDealReply[] = R"({"_cmd":"dealCards","values":[1,2,3,4,5,6,7,8],"cards1":[0,1,2,3,4,5,6,7],)"
                                    R"("cards2":[8,9,10,11,12,13,14,15],"amounts":[0,0,0,0,0,0,0,0],)"
                                    R"("names":["ann","bob","cy","dee","eve","fay","gus","hal"]})";

struct Bench
{
    std::unique_ptr<gametest::GameScope> scope;
    ScriptRef<api::GameObject> root;
    Game::TableControllerA* table = nullptr;
    std::any reply;
    std::vector<ScriptRef<api::Sprite>> faces;
};
Bench* s_Bench = nullptr;

void SetUp()
{
    s_Bench = new Bench();
    Bench& b = *s_Bench;
    b.scope = std::make_unique<gametest::GameScope>();
    // Built but never started: the handler needs only the screen's references.
    b.root = api::GameObject::New(ScriptStringNew("Table").Get());
    b.root->SetActive(false);
    b.table = Game::BuildTableAScreen(b.root.Get(), b.root.Get());
    // The run has no content: each face of the card library gets a picture of its own.
    ScriptRef<api::Transform> library = b.table->cardSprites->get_transform();
    for (int32_t i = 0; i < library->get_childCount(); ++i)
    {
        b.faces.push_back(api::NewScriptObject<api::Sprite>());
        library->GetChild(i)->GetComponent<api::UI::Image>()->set_sprite(b.faces.back().Get());
    }
    Game::PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
    // The reply as the client hands it over: its JSON value, whose text it keeps once made.
    auto value = std::make_shared<LegacyJsonObject>();
    value->document.Parse(kDealReply);
    JsonValueToText(*value);
    b.reply = std::any(value);
}

bool SeatsDealt()
{
    for (const ScriptRef<Game::SeatView>& seat : s_Bench->table->seatViews)
        if (!seat->cards[1]->GetComponent<api::UI::Image>()->get_sprite())
            return false;
    return true;
}

void BM_DealReply_ours(benchmark::State& state)
{
    Game::TableControllerA* table = s_Bench->table;
    for (auto _ : state)
        table->OnExtensionResponse(s_Bench->reply, GameLiterals::TableA::LitFormatJson);
    if (!SeatsDealt())
        state.SkipWithError("the seats show no cards");
}
BENCHMARK(BM_DealReply_ours)->Unit(benchmark::kMicrosecond);

void BM_DealReply_peer(benchmark::State& state)
{
    const std::string text = JsonValueToText(*std::any_cast<std::shared_ptr<LegacyJsonObject>>(s_Bench->reply));
    for (auto _ : state)
    {
        rapidjson::Document command;
        command.Parse(text.c_str(), text.size());
        rapidjson::Document payload;
        payload.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(command["_cmd"].GetString());
        benchmark::DoNotOptimize(payload["names"].Size());
    }
}
BENCHMARK(BM_DealReply_peer)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    const double ours = reporter.Time("BM_DealReply_ours");
    const double peer = reporter.Time("BM_DealReply_peer");
    if (ours > 0 && peer > 0)
    {
        std::printf("%-28s %8.2f  (%.2f us the eight-seat deal reply; two DOM parses %.2f us; target within 4x)\n", "TableA.DealReply", ours / peer, ours,
                    peer);
        PrintTarget("eight-seat deal reply against two DOM parses (the peer does less)", ours / peer, TargetSense::kAtMost, 4.0);
    }
}
} // namespace tableabenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &tableabenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, &tableabenchmarks_detail::PrintRatios, options);
}
