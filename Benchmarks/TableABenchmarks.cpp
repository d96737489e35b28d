// The banker table's handling of an eight-seat deal reply: table A on the scene the game builds
// from its kit parses the reply's text once, reads its command and then the deal's payload from
// it, and puts 16 card pictures on the seats and hides their 8 hand values; beside the same
// RapidJSON parse with the same field reads and seat updates on plain records, and (doing less)
// the DOM parse alone, in the same run.
#include "Benchmarks/Common/RatioReporter.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Tables/OlderClient/TableControllerA.h"
#include "Game/Tables/OlderClient/TableControllerAScenes.h"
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
#include <cstdint>
#include <type_traits>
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
        rapidjson::Document reply;
        reply.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(reply["_cmd"].GetString());
        benchmark::DoNotOptimize(reply["names"].Size());
    }
}
BENCHMARK(BM_DealReply_peer)->Unit(benchmark::kMicrosecond);

// The same handling in plain C++: the text parsed once, the command read from it, the log line
// made and written (to a null device's file stream, flushed as the engine's console flushes each
// line), the deal's fields read from the same parse, and for each seat its two card pictures
// taken from a plain card library (the face kept from the last reply checked by its name, as the
// table does) and put on the seat's card records hidden, its hand value's text written and
// hidden, and the local player's result shown or hidden.
struct PeerFace
{
    std::string name;
    const void* picture;
};
struct PeerSeat
{
    const void* cardPicture[2] = {};
    bool cardShown[2] = { true, true };
    std::string handValue;
    bool handValueShown = true;
};
struct PeerDeal
{
    std::vector<int32_t> values, cards1, cards2;
    std::vector<double> amounts;
    std::vector<std::string> names;
};
struct PeerTable
{
    std::vector<PeerSeat> seats;
    std::vector<PeerFace> library;        // as the card library's children
    std::vector<const PeerFace*> kept;    // per card, the face found last time
    std::string localName;
    bool resultShown = false;
    FILE* log = nullptr;
};

template<class T, class Get>
void PeerRead(const rapidjson::Value& root, const char* key, std::vector<T>& out, Get get)
{
    out.clear();
    const auto member = root.FindMember(key);
    if (member == root.MemberEnd() || !member->value.IsArray())
        return;
    for (const rapidjson::Value& element : member->value.GetArray())
        out.push_back(get(element));
}

const void* PeerCardPicture(PeerTable& table, int32_t card)
{
    const std::string name = Game::CardFaceName(card);
    const PeerFace*& face = table.kept[size_t(card)];
    if (face == nullptr || face->name != name)
    {
        face = nullptr;
        for (const PeerFace& f : table.library)
            if (f.name == name)
                face = &f;
    }
    return face != nullptr ? face->picture : nullptr;
}

void PeerHandle(PeerTable& table, PeerDeal& deal, const std::string& text)
{
    rapidjson::Document reply;
    reply.Parse(text.c_str(), text.size());
    if (!reply.IsObject())
        return;
    const rapidjson::Value& command = reply;
    const auto found = command.FindMember("_cmd");
    if (found == command.MemberEnd() || !found->value.IsString())
        return;
    const std::string name(found->value.GetString(), found->value.GetStringLength());
    const std::string line = GameLiterals::TableA::LitReplyLogPrefix + name;
    std::fwrite(line.data(), 1, line.size(), table.log);
    std::fputc('\n', table.log);
    // The engine's console flushes every line it prints; a line left in the stream's buffer
    // would not have been written yet.
    std::fflush(table.log);
    if (name != "dealCards")
        return;
    const rapidjson::Value& payload = reply;
    const auto asInt = [](const rapidjson::Value& v) { return v.IsInt() ? v.GetInt() : 0; };
    PeerRead(payload, "values", deal.values, asInt);
    PeerRead(payload, "cards1", deal.cards1, asInt);
    PeerRead(payload, "cards2", deal.cards2, asInt);
    PeerRead(payload, "amounts", deal.amounts, [](const rapidjson::Value& v) { return v.IsNumber() ? v.GetDouble() : 0.0; });
    PeerRead(payload, "names", deal.names,
             [](const rapidjson::Value& v) { return v.IsString() ? std::string(v.GetString(), v.GetStringLength()) : std::string(); });
    const auto at = [](const auto& list, size_t j) { return j < list.size() ? list[j] : typename std::decay_t<decltype(list)>::value_type(); };
    for (size_t j = 0; j < deal.names.size() && j < table.seats.size(); ++j)
    {
        PeerSeat& seat = table.seats[j];
        if (deal.names[j] == table.localName)
            table.resultShown = at(deal.amounts, j) > 0.0;
        const int32_t cards[2] = { at(deal.cards1, j), at(deal.cards2, j) };
        for (int c = 0; c < 2; ++c)
        {
            if (cards[c] == GameLiterals::TableA::kNoCard)
                continue;
            if (const void* picture = PeerCardPicture(table, cards[c]))
            {
                seat.cardPicture[c] = picture;
                seat.cardShown[c] = false;
            }
        }
        if (cards[0] == GameLiterals::TableA::kNoCard && cards[1] == GameLiterals::TableA::kNoCard)
            continue;
        seat.handValue = std::to_string(at(deal.values, j) % 10);
        seat.handValueShown = false;
    }
}

void BM_DealReply_fairPeer(benchmark::State& state)
{
    const std::string text = JsonValueToText(*std::any_cast<std::shared_ptr<LegacyJsonObject>>(s_Bench->reply));
    PeerTable table;
    table.seats.resize(s_Bench->table->seatViews.size());
    for (int32_t card = 0; card <= GameLiterals::TableA::kNoCard; ++card)
        table.library.push_back({ Game::CardFaceName(card), &table.library });
    table.kept.resize(table.library.size());
    table.localName = "me";
    table.log = std::fopen("/dev/null", "w");
    PeerDeal deal;
    for (auto _ : state)
    {
        PeerHandle(table, deal, text);
        benchmark::DoNotOptimize(table.seats.data());
    }
    std::fclose(table.log);
    if (table.seats[7].cardPicture[1] == nullptr || table.seats[7].handValue != "8")
        state.SkipWithError("the peer's seats show no cards");
}
BENCHMARK(BM_DealReply_fairPeer)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    const double ours = reporter.Time("BM_DealReply_ours");
    const double fair = reporter.Time("BM_DealReply_fairPeer");
    const double parses = reporter.Time("BM_DealReply_peer");
    if (ours > 0 && fair > 0)
    {
        std::printf("%-28s %8.2f  (%.2f us the eight-seat deal reply; the same parse and updates in plain C++ %.2f us; target within 4x)\n",
                    "TableA.DealReply", ours / fair, ours, fair);
        PrintTarget("eight-seat deal reply against the same parse and seat updates in plain C++", ours / fair, TargetSense::kAtMost, 4.0);
    }
    if (ours > 0 && parses > 0)
        std::printf("%-28s %8.2f  against one DOM parse alone, %.2f us (does less: no fields read, pictures or log line)\n", "", ours / parses,
                    parses);
}
} // namespace tableabenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &tableabenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, &tableabenchmarks_detail::PrintRatios, options);
}
